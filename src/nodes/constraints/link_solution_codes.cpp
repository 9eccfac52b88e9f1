// Link solution codes (dispatch of two- and three-link codes), the three-link point side, and the
// list and stack utilities of the same group.

#include "nodes/constraints/link_solution_codes.h"

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kReferenceKindCurve = 3;

ZRV2_h_node* as_end_link(ZRV2_ap_node* link) { return link != nullptr ? dynamic_cast<ZRV2_h_node*>(link) : nullptr; }

int equations_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->equation_count() : 0;
}

// The class of a link's constraint for the three-link point test: DISTANCE-like 0, angle-like 1,
// COINCIDENT 2, TANGENT 3, any other -1.
int constraint_class(const ZRV2_d_node* d) {
  if (d == nullptr) return -1;
  switch (d->kind) {
    case DISTANCE:
    case DIRECTED_DISTANCE:
      return 0;
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR:
      return 1;
    case COINCIDENT:
      return 2;
    case TANGENT:
      return 3;
    default:
      return -1;
  }
}

bool is_point_kind(const ZRV2_g_node* g) { return g != nullptr && g->kind() == kGKindPoint; }

}  // namespace

// ---- Two and three links ----

int ZRV2_ap_node::two_link_solution_code(ZRV2_ap_node* other, int force, int* code) {
  ZRV2_h_node* const l1 = as_end_link(this);
  ZRV2_h_node* const l2 = as_end_link(other);
  ZRV2_g_node* const node = owner_node();
  if (node == nullptr || l1 == nullptr || l2 == nullptr) return -1;
  if (node->kind() == kGKindEllipse) return zrv2_solution_code_ellipse_two_links(l1, l2, code);
  const bool free_circle = node->is_unconstrained_circle();
  if (free_circle && node->freedom_count == equations_of(l1) + equations_of(l2)) {
    for (ZRV2_h_node* link : {l1, l2}) {
      ZRV2_g_node* const partner = far_node(link);
      if (partner == nullptr || zrv2_is_internal_kind(partner->kind())) return -1;
    }
    for (ZRV2_h_node* link : {l1, l2}) {
      ZRV2_geometry* const g = far_node(link)->geometry_object();
      if (g != nullptr && g->reference_kind() == kReferenceKindCurve && code != nullptr) *code = 0;
    }
    return 0;
  }
  if (force != 0 || !free_circle || (l1->acts_on_circle_centre() != 0 && l2->acts_on_circle_centre() != 0))
    return zrv2_solution_code_two_links(l1, l2, 0, nullptr, code);
  return node->solution_code_circle_two_links(l1, l2, nullptr, code);
}

int ZRV2_ap_node::three_link_solution_code(ZRV2_ap_node* second, ZRV2_ap_node* third, int* code) {
  ZRV2_h_node* const l1 = as_end_link(this);
  ZRV2_h_node* const l2 = as_end_link(second);
  ZRV2_h_node* const l3 = as_end_link(third);
  ZRV2_g_node* const node = owner_node();
  if (node == nullptr || l1 == nullptr || l2 == nullptr || l3 == nullptr) return -1;
  if (node->kind() == kGKindEllipse) return zrv2_solution_code_ellipse_three_links(node, l1, l2, l3, code);
  if (node->kind() == kGKindPoint) return zrv2_three_link_point_side(l1, l2, l3, code, node->solve_state(), node->context);
  if (node->is_unconstrained_circle()) return node->solution_code_circle_three_links(l1, l2, l3, nullptr, 1, code);
  return -1;
}

int zrv2_three_link_point_side(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code,
                               ZRV2_solve_state* /*state*/, ZRV2_manager_globals* /*context*/) {
  ZRV2_resolve_record* first = nullptr;
  ZRV2_resolve_record* second = nullptr;
  int second_used = 0;
  if (!zrv2_three_link_chirality_records(l1, l2, l3, nullptr, &first, &second, &second_used, 1, code)) return 0;
  // PROVISIONAL: the resolve records and their point-line side test exist (resolve/resolve_record.h),
  // but nothing fills them from the links: zrv2_three_link_chirality_records only tests the
  // configuration, and the record of a link is built by a file-local step of the two-link codes
  // (build_link_record in resolve/solution_codes_one_two.cpp). The record of the third link (its own
  // orientation test for coincident point ends), the second record's pair comparison and the code
  // each gives are still to be written there; an accepted configuration is left to numerical solving.
  return -1;
}

bool zrv2_three_link_chirality_records(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_geometry* /*line*/,
                                       ZRV2_resolve_record** first, ZRV2_resolve_record** second, int* second_used,
                                       int /*ask_code*/, int* /*code*/) {
  if (first != nullptr) *first = nullptr;
  if (second != nullptr) *second = nullptr;
  if (second_used != nullptr) *second_used = 0;
  // The configuration the three-link test accepts: two links of one constraint class and a third of
  // another, three distinct other ends, the first two POINTs and the third a POINT, LINE or circle.
  const int c1 = constraint_class(constraint_of(l1));
  const int c2 = constraint_class(constraint_of(l2));
  const int c3 = constraint_class(constraint_of(l3));
  if (c1 < 0 || c1 != c2 || c3 < 0 || c3 == c1) return false;
  ZRV2_g_node* const e1 = far_node(l1);
  ZRV2_g_node* const e2 = far_node(l2);
  ZRV2_g_node* const e3 = far_node(l3);
  if (e1 == nullptr || e2 == nullptr || e3 == nullptr || e1 == e2 || e1 == e3 || e2 == e3) return false;
  if (!is_point_kind(e1) || !is_point_kind(e2)) return false;
  const int k3 = e3->kind();
  return k3 == kGKindPoint || k3 == kGKindLine || k3 == kGKindCircle || k3 == kGKindFixedRadiusCircle;
}

// ---- List and stack utilities ----

void zrv2_node_list_move_all(ZRV2_ap_node_list* list, ZRV2_ap_node_list* target) {
  if (list == nullptr || target == nullptr || list == target) return;
  // Collected first: each move takes the link out of the list being walked.
  ZRV2_stack<ZRV2_ap_node> links;
  for_all_links<ZRV2_ap_node>(list, [&](ZRV2_ap_node* link) { links.push(link); });
  // In list order (the oldest stack entry first); each link keeps its state in the target.
  for (std::size_t i = links.count(); i-- > 0;) links.at(i)->move_to_link_list(target);
}

void zrv2_push_front(zrv2_node_data_record* record, zrv2_node_data_record** head, ZRV2_node* node, void* data) {
  if (record == nullptr || head == nullptr) return;
  record->node = node;
  record->data = data;
  record->next = *head;
  *head = record;
}

zrv2_word_guard::~zrv2_word_guard() { zrv2_restore_word_guard(this); }

void zrv2_restore_word_guard(zrv2_word_guard* guard) {
  if (guard != nullptr && guard->word != nullptr) *guard->word = guard->saved;
}

void zrv2_stack_push(ZRV2_stack<ZRV2_node>& stack, ZRV2_node* item) { stack.push(item); }

// ---- The prune collector of the dimension system ----

void ZRV2_idimension_system::note_prune_change(ZRV2_d_node* node) {
  if (node != nullptr && released_recorder != nullptr) released_recorder->push(node);
}

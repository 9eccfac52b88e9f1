// Link solution codes (dispatch of two- and three-link codes), the three-link point side, and the
// list and stack utilities of the same group.

#include "nodes/constraints/link_solution_codes.h"

#include <cmath>

#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/closed_form_codes.h"

#include "evaluate/dimension_system.h"
#include "foundation/memo_cast.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_codes.h"
#include "sets/point_link_reduction.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kReferenceKindCurve = kReferenceFrameLike;

ZRV2_h_node* as_end_link(ZRV2_ap_node* link) { return link != nullptr ? zrv2_memo_cast<ZRV2_h_node>(link) : nullptr; }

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

using zrv2_node_reads::is_point;

double linear_of(const ZRV2_manager_globals* context) { return zrv2_linear_resolution(context); }

// The side of a record's point-like A against its LINE B: ZRV_HALF_SPACE_LEFT 1 when A lies to the
// left of the line's direction, ZRV_HALF_SPACE_RIGHT 2 to the right, 0 on the line within `linear`.
int side_code(const ZRV2_resolve_record* record, double linear) {
  const double offset = zrv2_signed_offset_from_line(record->geometry_a, record->geometry_b);
  if (offset > linear) return ZRV_HALF_SPACE_RIGHT;
  if (offset < -linear) return ZRV_HALF_SPACE_LEFT;
  return 0;
}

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
  if (node->kind() == kGKindPoint) {
    // A point is placed in closed form by three links only where two of them are members of one
    // equal-distance group (the point on the bisector of their partners) and the third places it
    // along that line; any other three links leave it to the numerical solve. The answer is the side
    // of the point against the line from the pair's first partner through its second, which the
    // placement keeps: the links go to the side test pair first, in the order they came.
    ZRV2_h_node* ordered[3] = {nullptr, nullptr, nullptr};
    if (!zrv2_point_links_reducible(l1, l2, l3, ordered)) return -1;
    return zrv2_three_link_point_side(ordered[0], ordered[1], ordered[2], code, node->solve_state(), node->context);
  }
  if (node->is_unconstrained_circle()) return node->solution_code_circle_three_links(l1, l2, l3, nullptr, 1, code);
  return -1;
}

int zrv2_three_link_point_side(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code, ZRV2_solve_state* state,
                               ZRV2_manager_globals* context) {
  ZRV2_g_node* const point = l1 != nullptr ? l1->owner_node() : nullptr;
  ZRV2_geometry* const own = point != nullptr ? point->geometry_object() : nullptr;
  if (own == nullptr) return 0;
  // The temporary line starts through the origin along (1, 0); the records are initial (no data).
  ZRV2_line line(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), state, context);
  ZRV2_resolve_record first(own, &line, nullptr);
  ZRV2_resolve_record* first_record = &first;
  ZRV2_resolve_record* second_record = nullptr;  // one line is measured against; no pair comparison
  int second_used = 0;
  int asked = -1;
  if (!zrv2_three_link_chirality_records(l1, l2, l3, &line, &first_record, &second_record, &second_used, 1, &asked))
    return 0;
  // The line through the two point ends: the side of the point against it is the chirality of the
  // triangle the point makes with them.
  if (first_record->geometry_b == &line) return side_code(first_record, linear_of(context));
  // The point ends coincide: the third link's own test has answered; an answer it could not give
  // leaves the side undecided and the code not valid.
  if (asked < 0) {
    if (code != nullptr) *code = 0;
    return 0;
  }
  return asked;
}

bool zrv2_three_link_chirality_records(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_geometry* line,
                                       ZRV2_resolve_record** first, ZRV2_resolve_record** second, int* second_used,
                                       int ask_code, int* code) {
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
  if (!is_point(e1) || !is_point(e2)) return false;
  const int k3 = e3->kind();
  if (k3 != kGKindPoint && k3 != kGKindLine && k3 != kGKindCircle && k3 != kGKindFixedRadiusCircle) return false;
  // Only the first record is filled: the two point ends give one line to measure against.
  (void)second;
  ZRV2_resolve_record* const record = first != nullptr ? *first : nullptr;
  ZRV2_geometry* const g1 = e1->geometry_object();
  ZRV2_geometry* const g2 = e2->geometry_object();
  ZRV2_g_node* const owner = l1->owner_node();
  ZRV2_geometry* const own = owner != nullptr ? owner->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr || own == nullptr) return false;
  ZRV2_vector_2d p1;
  ZRV2_vector_2d p2;
  g1->point_position(p1, 1);
  g2->point_position(p2, 1);
  const double apart = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (apart <= linear_of(owner->context)) {
    // The two point ends coincide: the first record is the third link's own, with its dimension data
    // (the record's half-space rule clears the orientation for a negative distance value), and that
    // constraint's own test answers the code when asked.
    ZRV2_d_node* const d3 = constraint_of(l3);
    if (record != nullptr)
      *record = ZRV2_resolve_record(own, e3->geometry_object(), d3 != nullptr ? d3->dimension_data() : nullptr);
    if (ask_code != 0 && code != nullptr) {
      int valid = 1;
      const int answer = zrv2_link_closed_form_code(l3, 1, &valid);
      *code = valid != 0 ? answer : -1;
    }
    return true;
  }
  // Otherwise the line runs from the first point end through the second, and the first record
  // measures the point against it.
  if (line != nullptr && line->kind() == kGKindLine)
    line->set_line_data(p1.x, p1.y, (p2.x - p1.x) / apart, (p2.y - p1.y) / apart);
  if (record != nullptr && line != nullptr) *record = ZRV2_resolve_record(own, line, nullptr);
  return true;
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

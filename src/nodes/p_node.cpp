#include "nodes/p_node.h"

#include <cstring>

#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr std::uint32_t kConstraintFixingFlags = 0x20u | 0x40u | 0x80u;
}  // namespace

ZRV2_p_node::ZRV2_p_node(ZRV2_p_node_list* list, ZRV2_ap_node* end_link_, ZRV2_manager_globals* context_)
    : ZRV2_s_node(list, nullptr), end_link(end_link_), context(context_) {
  status = saved_status = saved_status_2 = UNKNOWN;
  if (ZRV2_v_node* const c = constraint()) c->flags |= kConstraintHasHelpParameter;
}

ZRV2_p_node::~ZRV2_p_node() { delete[] equal_parameter_constraints; }

void ZRV2_p_node::erase() {
  if (is_application_made() && context != nullptr)
    ZRV_erased_node(ZRV_P_NODE, this, application_pointer, context);
  delete[] equal_parameter_constraints;
  equal_parameter_constraints = nullptr;
  ZRV2_node::erase();
}

ZRV2_idimension_system* ZRV2_p_node::dimension_system() {
  ZRV2_g_node* const g = owner_g_node();
  return g != nullptr ? g->dimension_system() : nullptr;
}

bool ZRV2_p_node::save_status() {
  public_status_saved_1 = public_status_saved_2 = public_status;
  saved_status = saved_status_2 = status;
  return true;
}

void ZRV2_p_node::toggle_help_parameter() {
  if (!is_application_made()) {
    fixity = fixity == 0 ? 2 : 0;
    return;
  }
  public_status_saved_2 = zrv2_p_node_public_code(this);
  if (fixity != 0) {
    fixity = 0;
  } else {
    fixity = 2;
    status = UNKNOWN;
  }
  public_status = zrv2_p_node_public_code(this);
  if (public_status != public_status_saved_2)
    zrv2_dispatch_p_status(public_status_saved_2, public_status, zrv2_status_option(context), application_pointer,
                           context);
  public_status_saved_1 = public_status_saved_2 = public_status;
}

void ZRV2_p_node::reset_status_copies() {
  flags &= ~kUnchangedByLastEvaluation;
  saved_status = saved_status_2 = status;
  public_status_saved_1 = public_status_saved_2 = public_status;
}

void ZRV2_p_node::save_status_1() {
  saved_status = status;
  public_status_saved_1 = public_status;
}

void ZRV2_p_node::report_status_change(int use_first) {
  if (!is_application_made()) return;
  const int old_status = use_first != 0 ? public_status_saved_1 : public_status_saved_2;
  if (old_status == public_status) return;
  zrv2_dispatch_p_status(old_status, public_status, zrv2_status_option(context), application_pointer, context);
}

void ZRV2_p_node::release_fixing() {
  fixing_link = nullptr;
  substitute_link = nullptr;
  if (ZRV2_v_node* const c = constraint()) c->clear_flags(kConstraintFixingFlags);
}

void ZRV2_p_node::set_label(const char* text) {
  label_.reset();
  if (text == nullptr) return;
  const std::size_t n = std::strlen(text);
  label_ = std::make_unique<char[]>(n + 1);
  std::memcpy(label_.get(), text, n + 1);
}

int ZRV2_p_node::equal_parameter_constraint_count() const {
  int n = 0;
  if (equal_parameter_constraints != nullptr)
    while (equal_parameter_constraints[n] != nullptr) ++n;
  return n;
}

void ZRV2_p_node::add_equal_parameter_constraint(ZRV2_d_node* c) {
  if (c == nullptr) return;
  const int n = equal_parameter_constraint_count();
  auto* grown = new ZRV2_d_node*[n + 2];
  for (int i = 0; i < n; ++i) grown[i] = equal_parameter_constraints[i];
  grown[n] = c;
  grown[n + 1] = nullptr;
  delete[] equal_parameter_constraints;
  equal_parameter_constraints = grown;
}

int ZRV2_p_node::remove_equal_parameter_constraint(ZRV2_d_node* c) {
  const int n = equal_parameter_constraint_count();
  for (int i = 0; i < n; ++i) {
    if (equal_parameter_constraints[i] != c) continue;
    for (int j = i; j < n; ++j) equal_parameter_constraints[j] = equal_parameter_constraints[j + 1];
    if (n == 1) {
      delete[] equal_parameter_constraints;
      equal_parameter_constraints = nullptr;
    }
    return 1;
  }
  return 0;
}

ZRV2_v_node* ZRV2_p_node::constraint() const { return end_link != nullptr ? end_link->node() : nullptr; }
ZRV2_v_node* ZRV2_p_node::fixing_constraint() const {
  return fixing_link != nullptr ? fixing_link->node() : nullptr;
}
ZRV2_v_node* ZRV2_p_node::substitute_constraint() const {
  return substitute_link != nullptr ? substitute_link->node() : nullptr;
}
ZRV2_g_node* ZRV2_p_node::owner_g_node() const {
  return owner_list != nullptr ? static_cast<ZRV2_p_node_list*>(owner_list)->owner : nullptr;
}

int zrv2_p_node_public_code(const ZRV2_p_node* node) {
  if (node == nullptr) return G_UNKNOWN;
  switch (node->fixity) {
    case 0: return G_FIXED;
    case 1: return G_FROZEN;
    case 2: break;
    default: return G_UNKNOWN;
  }
  switch (node->status) {
    case NON_ALGEBRAIC: return G_NON_ALGEBRAIC;
    case UNRESOLVED:
    case NOT_RESOLVABLE:
    case OVER_DEF: return G_OVER_DEFINED;
    case NOT_CONSISTENT_DIMENSIONS: return G_NOT_CONSISTENT_DIMENSIONS;
    case NOT_CONSISTENT_OTHER: return G_NOT_CONSISTENT_OTHER;
    case NOT_CONSISTENT_UNKNOWN: return G_NOT_CONSISTENT_UNKNOWN;
    case NOT_CHANGED: return G_NOT_CHANGED;
    case RESOLVED:
    case WELL_DEF: return G_WELL_DEFINED;
    case UNDER_DEF: return G_UNDER_DEFINED;
    default: return G_UNKNOWN;
  }
}

int zrv2_all_public_codes_unknown(const ZRV2_p_node* node) {
  return node != nullptr && node->public_status == 0 && node->public_status_saved_1 == 0 &&
                 node->public_status_saved_2 == 0
             ? 1
             : 0;
}

namespace {
// Calls `f` on every node of the list; `f` must not unlink nodes.
template <typename F>
void for_each_p_node(ZRV2_node_list* list, F f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    f(static_cast<ZRV2_p_node*>(n));
    n = n->next;
  } while (n != nullptr && n != list->head);
}
}  // namespace

void zrv2_report_list_status_changes(ZRV2_p_node_list* list, int use_first) {
  for_each_p_node(list, [use_first](ZRV2_p_node* p) { p->report_status_change(use_first); });
}

void zrv2_mark_list_unchanged(ZRV2_p_node_list* list) {
  for_each_p_node(list, [](ZRV2_p_node* p) { p->flags |= ZRV2_p_node::kUnchangedByLastEvaluation; });
}

ZRV2_p_node* zrv2_find_p_node_of_link(ZRV2_g_node* g, ZRV2_ap_node* link) {
  if (g == nullptr || link == nullptr) return nullptr;
  ZRV2_g_node* const original = g->get_original();
  ZRV2_p_node* found = nullptr;
  for_each_p_node(original != nullptr ? original->help_point_list() : nullptr, [&](ZRV2_p_node* p) {
    if (found == nullptr && p->end_link == link) found = p;
  });
  return found;
}

ZRV2_p_node* zrv2_find_p_node(ZRV2_g_node* g, ZRV2_v_node* constraint) {
  if (g == nullptr || constraint == nullptr) return nullptr;
  if ((constraint->flags & ZRV2_p_node::kConstraintHasHelpParameter) == 0) return nullptr;
  ZRV2_g_node* const original = g->get_original();
  ZRV2_p_node* found = nullptr;
  for_each_p_node(original != nullptr ? original->help_point_list() : nullptr, [&](ZRV2_p_node* p) {
    if (found == nullptr && p->constraint() == constraint) found = p;
  });
  return found;
}

ZRV2_p_node* zrv2_find_or_make_p_node(ZRV2_idimension_system*, ZRV2_ap_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr) return nullptr;
  if (ZRV2_p_node* const existing = zrv2_find_p_node_of_link(g, link)) return existing;
  if (g->help_points == nullptr) g->help_points = new ZRV2_p_node_list(g);
  return new ZRV2_p_node(g->help_points, link, g->context);
}

ZRV2_p_node* zrv2_find_fixed_p_node(ZRV2_p_node* node, int) {
  return node != nullptr && node->is_fixed() ? node : nullptr;
}

int zrv2_composed_phase(int phase) { return phase == 4 || phase == 5 || phase == 8 ? 1 : 0; }
int zrv2_phase_record_code(int phase) { return zrv2_composed_phase(phase) != 0 ? 5 : 2; }

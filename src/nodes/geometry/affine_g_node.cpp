// The affine group node: its claim of the group, the evaluation that maps it, and the failed claim.

#include "nodes/geometry/affine_g_node.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/affine_visitors.h"
#include "graph/search_maps.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "resolve/affine_frame.h"
#include "resolve/affine_placement.h"
#include "zrv/zrv_enums.h"

namespace {

// Points into the context itself, so the pointer is valid only as long as the context lives.
std::uint32_t* pool_of_context(ZRV2_manager_globals* context) {
  return context != nullptr ? &context->flag_pool : nullptr;
}

// Follows the constraint's first link, or that link's partner when `second` is set, to its owner.
// A gap at any step gives null, so callers need to test only the result.
ZRV2_g_node* end_node(ZRV2_d_node* d, int second) {
  ZRV2_h_node* link = d != nullptr ? d->first_link() : nullptr;
  if (link != nullptr && second != 0) link = link->partner;
  return link != nullptr ? link->owner_node() : nullptr;
}

}  // namespace

// The constraints are stored first because the claiming search starts from one of them and its
// visitor receives this node. RESOLVED is set last; evaluate_constraints does its full work only
// in that status.
ZRV2_affine_g_node::ZRV2_affine_g_node(ZRV2_node_list* list, ZRV2_d_node* x, ZRV2_d_node* y, ZRV2_d_node* first,
                                       ZRV2_d_node* z, int affine_code_, int affine_value_, int borrow,
                                       ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, statistics, context, 0, 0, 0, 0),
      affine_code(affine_code_),
      affine_value(affine_value_),
      borrow_first(borrow),
      first_constraint(first) {
  // 2-3.
  defining_constraints[0] = borrow != 0 || affine_code == kAffineLentFirstCode ? nullptr : first;
  defining_constraints[1] = z != nullptr ? z : x;
  defining_constraints[2] = y;
  configuration = 0;
  // 4.
  ZRV2_g_node* start = nullptr;
  // Tries y, then z or x, then `first`, moving on when a constraint has no first end node.
  for (int i = 2; i >= 0 && start == nullptr; --i)
    if (defining_constraints[i] != nullptr) start = end_node(defining_constraints[i], 0);
  if (start != nullptr) {
    ZRV2_affine_set_computing_object visitor(this, pool_of_context(this->context));
    start->search_recursive(&visitor, nullptr, 1, 1);
  }
  // 5.
  set_status(RESOLVED, 0);
}

ZRV2_d_node* ZRV2_affine_g_node::affine_defining_constraint(int index) {
  return index >= 0 && index < 3 ? defining_constraints[index] : nullptr;
}

// Searches upward from entry 0 and stops at the first non-null constraint, even if that one has no
// end node. This can be a different start from the constructor's, which searches downward from
// entry 2.
ZRV2_g_node* ZRV2_affine_g_node::first_end_node() {
  for (ZRV2_d_node* const d : defining_constraints)
    if (d != nullptr) return end_node(d, 0);
  return nullptr;
}

void ZRV2_affine_g_node::mark_changed(int flag) {
  for (ZRV2_d_node* const d : defining_constraints)
    if (d != nullptr) d->lower_status(NOT_CHANGED);
  ZRV2_g_node::mark_changed(flag);
}

// Returns 0 only when there is no start node; 1 means the search ran, even if nothing was pushed.
int ZRV2_affine_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const start = first_end_node();
  if (start == nullptr) return 0;
  ZRV2_affine_not_changed visitor(this, nullptr);
  ZRV2_stack<ZRV2_s_node> reached;
  start->search_recursive(&visitor, &reached, 1, 1);
  // The search collects general nodes, so the geometry test must come before the downcast.
  for (std::size_t i = reached.count(); i-- > 0;)
    if (ZRV2_s_node* const s = reached.at(i); s != nullptr && s->is_geometry_node())
      stack.push(static_cast<ZRV2_g_node*>(s));
  return 1;
}

void ZRV2_affine_g_node::reset_transforms() {
  if (ZRV2_g_node* const start = first_end_node()) start->reset_transforms();
}

void ZRV2_affine_g_node::mark_not_consistent_region() {
  const int code = not_consistent_code();
  for (ZRV2_d_node* const d : defining_constraints) {
    if (d == nullptr) continue;
    ZRV2_g_node* const a = end_node(d, 0);
    ZRV2_g_node* const b = end_node(d, 1);
    // A renormalise constraint is handled as a pair through its first end, and its own status is
    // not lowered here. Other constraints take the code themselves and pass it to both ends.
    if (d->is_renormalise() != 0) {
      if (a == nullptr) continue;
      ZRV2_stack<ZRV2_g_node> region;
      a->collect_not_changed_region(region);
      a->mark_pair_not_consistent(b, code);
      continue;
    }
    d->lower_status(code);
    if (a != nullptr) a->set_status(code, 0);
    if (b != nullptr) b->set_status(code, 0);
  }
}

// Acts on the lowest status found among the ends of the defining constraints. A result of 0 means
// that this lowest status was RESOLVED or that no placement could be computed; the other exits
// return 1, whether or not any member was moved.
int ZRV2_affine_g_node::evaluate_constraints(evaluate_record& record) {
  const int pass_flag = record.second_pass;
  // 1.
  if (status != RESOLVED) {
    mark_under_defined();
    return 1;
  }
  // 2.
  int m = UNKNOWN;
  // Missing ends do not count, and m stays UNKNOWN when there are none. The statuses are gathered
  // before mark_under_defined calls into the constraints and changes this node's own status.
  for (ZRV2_d_node* const d : defining_constraints) {
    if (d == nullptr) continue;
    for (int side = 0; side < 2; ++side)
      if (ZRV2_g_node* const g = end_node(d, side); g != nullptr && g->status < m) m = g->status;
  }
  // 3.
  mark_under_defined();
  // 4.
  if (m == NON_ALGEBRAIC) {
    // Statuses are written only on the second pass; the first pass returns 1 without touching
    // them. The failure branch below follows the same rule.
    if (pass_flag != 0) reset_defining_statuses();
    return 1;
  }
  // 5.
  if (m >= UNRESOLVED && m <= BETWEEN_SET_MEMBERS) {
    if (pass_flag != 0) mark_affine_failed();
    return 1;
  }
  // 6.
  if (m >= NOT_CONSISTENT_DIMENSIONS && m <= NOT_CHANGED) {
    mark_changed(1);
    return 1;
  }
  // 7.
  if (m == RESOLVED) return 0;
  // 8.
  ZRV2_affine_frame frame;
  // A refused value, a degenerate layout and an unsupported one all end here, before any member is
  // mapped.
  if (compute_placement(frame) <= 0) return 0;
  // 9.
  if (frame.identity != 0) return 1;
  // 10.
  if (record.argument != 0) mark_modified();
  // 11.
  ZRV2_g_node* const start = first_end_node();
  if (start == nullptr) return 1;
  // The frame is reduced to a plain matrix, and the search from the first end node carries it to
  // the members through the visitor.
  ZRV2_affine_map map;
  zrv2_affine_map_of_frame(frame, map);
  ZRV2_affine_data visitor(map, this);
  start->search_recursive(&visitor, nullptr, 1, 1);
  return 1;
}

// Only RESOLVED drops to UNDER_DEF, so a status already set for another reason survives. The
// constraints are notified before that change.
void ZRV2_affine_g_node::mark_under_defined() {
  notify_constraints_164();
  notify_constraints();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

void ZRV2_affine_g_node::notify_constraints() {
  for (ZRV2_d_node* const d : defining_constraints)
    if (d != nullptr) d->reactivate_ends();
}

// Counterpart of notify_equal_groups_2: this one deactivates the ends, that one activates them. In
// both, the ends are switched before the constraint's group is notified.
void ZRV2_affine_g_node::notify_equal_groups_1() {
  for (ZRV2_d_node* const d : defining_constraints) {
    if (d == nullptr) continue;
    d->deactivate_ends();
    d->equal_group_notify_1();
  }
}

void ZRV2_affine_g_node::notify_equal_groups_2() {
  for (ZRV2_d_node* const d : defining_constraints) {
    if (d == nullptr) continue;
    d->activate_ends();
    d->equal_group_notify_2();
  }
}

void ZRV2_affine_g_node::reset_defining_statuses() {
  for (ZRV2_d_node* const d : defining_constraints)
    if (d != nullptr) d->set_status(NON_ALGEBRAIC, 0);
}

// Uses the same context pool for its marks as the claiming search in the constructor, but starts
// from first_end_node.
void ZRV2_affine_g_node::mark_affine_failed() {
  ZRV2_g_node* const start = first_end_node();
  if (start == nullptr) return;
  ZRV2_affine_failed visitor(this, pool_of_context(context));
  start->search_recursive(&visitor, nullptr, 1, 1);
}

int ZRV2_affine_g_node::compute_placement(ZRV2_affine_frame& frame) {
  // 1.
  const bool lend = borrow_first != 0 || affine_code == kAffineLentFirstCode;
  // Entry 0 is filled only for this computation, so elsewhere the loops over the defining
  // constraints pass over a lent constraint.
  if (lend) defining_constraints[0] = first_constraint;
  // 2.
  ZRV2_affine_slot slots[3];
  int refused = 0;
  // A refusal ends the loop through its condition rather than by returning, so that the lent entry
  // is still cleared below. Slots keep the index of their constraint, and a null constraint leaves
  // its slot as constructed.
  for (int i = 0; i < 3 && refused == 0; ++i) {
    ZRV2_d_node* const d = defining_constraints[i];
    if (d == nullptr) continue;
    int kind = 0;
    double value = 0.0;
    if (d->target_value(&kind, &value) == 0) {
      refused = 1;
      continue;
    }
    ZRV2_g_node* const a = end_node(d, 0);
    ZRV2_g_node* const b = end_node(d, 1);
    slots[i].end_a = a != nullptr ? a->geometry_object() : nullptr;
    slots[i].end_b = b != nullptr ? b->geometry_object() : nullptr;
    slots[i].data = d->dimension_data();
    slots[i].value = value;
  }
  // 3. Entry 0 is empty again on every path.
  if (lend) defining_constraints[0] = nullptr;
  if (refused != 0) return 0;
  // 4.
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  const double relative = zrv2_relative_tolerance(context);
  return zrv2_compute_affine_placement(frame, slots, affine_code, affine_value, configuration, linear, angular,
                                       relative);
}

// The images of the two unit vectors are the columns of the matrix. A quarter turn sends (1, 0) to
// (0, 1) and (0, 1) to (-1, 0), giving a11 = 0, a21 = 1, a12 = -1, a22 = 0. This holds only while
// apply adds no translation, which would otherwise end up in both columns.
void zrv2_affine_map_of_frame(const ZRV2_affine_frame& frame, ZRV2_affine_map& out) {
  ZRV2_vector_2d image_x;
  ZRV2_vector_2d image_y;
  frame.apply(image_x, ZRV2_vector_2d(1.0, 0.0));
  frame.apply(image_y, ZRV2_vector_2d(0.0, 1.0));
  out.a11 = image_x.x;
  out.a21 = image_x.y;
  out.a12 = image_y.x;
  out.a22 = image_y.y;
  out.offset = ZRV2_vector_2d(0.0, 0.0);
}

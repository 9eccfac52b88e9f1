// Scalable group nodes: the group's claim, the evaluation that scales it, and the two variants'
// defining value.

#include "nodes/geometry/scalable_g_node.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "graph/scale_visitors.h"
#include "graph/search_maps.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/r_node.h"
#include "resolve/size_tests.h"
#include "sets/scaling_centre.h"
#include "zrv/zrv_enums.h"

namespace {

// A range test on the status values, so it relies on the numeric order of the enum: every status
// from NOT_CONSISTENT_DIMENSIONS to NOT_CHANGED counts.
bool not_consistent_or_not_changed(int s) { return s >= NOT_CONSISTENT_DIMENSIONS && s <= NOT_CHANGED; }

std::uint32_t* pool_of_context(ZRV2_manager_globals* context) {
  return context != nullptr ? &context->flag_pool : nullptr;
}

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

ZRV2_vector_2d reference_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  // The 1 asks for the transformed position, where the evaluation has put the geometry, not the
  // drawn one. Without a geometry the default-constructed vector is returned.
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// The centre that a pattern reference gives; false when none.
bool pattern_centre(ZRV2_g_node* reference, ZRV2_v_node* value_node, ZRV2_vector_2d* out) {
  ZRV2_g_node* centre = nullptr;
  // The point is asked for only once a centre has been found; both calls must succeed, otherwise
  // the caller falls back on its own centre.
  return zrv2_find_scaling_centre(reference, value_node, &centre) != 0 && zrv2_scaling_centre_point(centre, out) != 0;
}

}  // namespace

// ---- ZRV2_scalable_g_node ----

ZRV2_scalable_g_node::ZRV2_scalable_g_node(ZRV2_g_node* start_node_, ZRV2_node_list* list)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, start_node_ != nullptr ? start_node_->global_data : nullptr,
                  start_node_ != nullptr ? start_node_->context : nullptr, 0, 0, 0, 0),
      start_node(start_node_) {
  if (start_node != nullptr) {
    // The claim runs in the constructor, so the members already name this node as their resolving
    // group when keep_members_apart filters on it.
    ZRV2_scalable_set_computing_object visitor(this, pool_of_context(context));
    start_node->search_recursive(&visitor, nullptr, 1, 1);
  }
  // RESOLVED is one of the two statuses that evaluate_constraints accepts, so a fresh group is
  // ready to be scaled.
  set_status(RESOLVED, 0);
}

int ZRV2_scalable_g_node::evaluate_constraints(evaluate_record& record) {
  const int pass_flag = record.second_pass;
  // 1. The node's own evaluation leaves it UNDER_DEF; every compute pass re-places the members from
  // where closed form leaves them (the drawn size), so a node that scaled in an earlier pass scales
  // again. Only a node marked otherwise (not consistent, not changed) stands aside.
  if (status != RESOLVED && status != UNDER_DEF) {
    mark_under_defined();
    return 1;
  }
  // 2.
  const int s = defining_status(pass_flag);
  // A placement of no size is left for the other root before the scale is measured on it, while the
  // defining value is still set aside (the members are placed again as closed form placed them).
  if (s != NON_ALGEBRAIC && !not_consistent_or_not_changed(s) && s != RESOLVED) keep_members_apart(record);
  // This must stay below keep_members_apart: in the d-variant, notify_constraints switches the
  // ends of the defining constraint back on. The result of keep_members_apart is not read, so
  // scaling goes on whether or not a better root was found.
  mark_under_defined();
  // 3.
  if (s == NON_ALGEBRAIC) {
    // Only the second pass carries the failure over to the defining value node; in the first pass
    // the group just steps aside and reports success.
    if (pass_flag != 0) reset_defining_status();
    return 1;
  }
  // 4.
  if (not_consistent_or_not_changed(s)) {
    // The call is virtual, so the variant also lowers the status of its defining value node before
    // the group's own marking is done.
    if (pass_flag != 0) mark_changed(1);
    return 1;
  }
  // 5.
  if (s == RESOLVED) return 0;
  // 6.
  ZRV2_scale_record scale;
  // A plain base object ends here, since its compute_scale returns 0. Nothing has been scaled at
  // this point, so a failure leaves the members where they were placed.
  if (compute_scale(scale, record.choice_permitted) == 0 || has_defining_value() == 0) return 0;
  // 7.
  const double tolerance = zrv2_relative_tolerance(context);
  // The size already fits, so the walk is skipped and the group is not marked as modified. A
  // required 10 over a measured 10 gives 1 and stops here; 20 over 10 gives 2 and goes on.
  if (std::fabs(scale.factor - 1.0) < tolerance) return 1;
  // 8.
  if (record.argument != 0) mark_modified();
  // 9.
  if (start_node == nullptr) return 1;
  scale.constraint = defining_value_node();
  ZRV2_scale_data visitor(scale, this, pool_of_context(context));
  // Starts from the same node and with the same search arguments as the claim in the constructor,
  // now with a visitor that carries the factor, the centre and the defining value node.
  start_node->search_recursive(&visitor, nullptr, 1, 1);
  return 1;
}

void ZRV2_scalable_g_node::mark_under_defined() {
  notify_constraints_164();
  notify_constraints();
  // Only RESOLVED is lowered, so a not-consistent or not-changed mark set earlier survives this
  // call.
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

int ZRV2_scalable_g_node::compute_scale(ZRV2_scale_record&, int) { return 0; }

int ZRV2_scalable_g_node::defining_status(int) { return start_node != nullptr ? start_node->status : UNKNOWN; }

// ---- ZRV2_d_scalable_g_node ----

ZRV2_d_scalable_g_node::ZRV2_d_scalable_g_node(ZRV2_node_list* list, ZRV2_d_node* defining_constraint_,
                                               ZRV2_g_node* start_node_, ZRV2_g_node* centre_reference_)
    : ZRV2_scalable_g_node(start_node_, list),
      defining_constraint(defining_constraint_),
      centre_reference(centre_reference_) {}

ZRV2_g_node* ZRV2_d_scalable_g_node::first_end() const {
  ZRV2_h_node* const link = defining_constraint != nullptr ? defining_constraint->first_link() : nullptr;
  return link != nullptr ? link->owner_node() : nullptr;
}

ZRV2_g_node* ZRV2_d_scalable_g_node::second_end() const {
  ZRV2_h_node* const link = defining_constraint != nullptr ? defining_constraint->first_link() : nullptr;
  // The second end is reached through the partner of the constraint's first link; a missing link
  // or partner gives null, which callers have to test.
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

void ZRV2_d_scalable_g_node::mark_changed(int flag) {
  if (defining_constraint != nullptr) defining_constraint->lower_status(NOT_CHANGED);
  ZRV2_g_node::mark_changed(flag);
}

int ZRV2_d_scalable_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const a = first_end();
  ZRV2_g_node* const b = second_end();
  int result = a != nullptr ? a->collect_not_changed_region(stack) : 0;
  // The second end is collected even when the first one has already reported a result, because the
  // stack needs the regions of both.
  if (b != nullptr && b->collect_not_changed_region(stack) != 0) result = 1;
  return result;
}

void ZRV2_d_scalable_g_node::reset_transforms() {
  if (ZRV2_g_node* const a = first_end()) a->reset_transforms();
}

void ZRV2_d_scalable_g_node::mark_not_consistent_region() {
  const int code = not_consistent_code();
  // One code is read once and given to the constraint and to both its ends, so the three agree.
  if (defining_constraint != nullptr) defining_constraint->lower_status(code);
  if (ZRV2_g_node* const a = first_end()) a->mark_pair_not_consistent(second_end(), code);
}

void ZRV2_d_scalable_g_node::notify_constraints() {
  if (defining_constraint != nullptr) defining_constraint->reactivate_ends();
}

void ZRV2_d_scalable_g_node::notify_equal_groups_1() {
  if (defining_constraint == nullptr) return;
  // The ends go off before the equal group is told, and equal_groups_2 mirrors this by switching
  // them on before its own notification.
  defining_constraint->deactivate_ends();
  defining_constraint->equal_group_notify_1();
}

void ZRV2_d_scalable_g_node::notify_equal_groups_2() {
  if (defining_constraint == nullptr) return;
  defining_constraint->activate_ends();
  defining_constraint->equal_group_notify_2();
}

int ZRV2_d_scalable_g_node::compute_scale(ZRV2_scale_record& record, int) {
  if (defining_constraint == nullptr) return 0;
  // 1-2.
  double measured = 0.0;
  if (defining_constraint->measure_value(&measured) == 0) return 0;
  const double required = defining_constraint->required_value();
  // 3.
  const double r = linear_of(this);
  // Written as a negated >= so that a NaN fails too. A measured value near zero would make the
  // quotient below meaningless, and a required value near zero would collapse the group.
  if (!(std::fabs(required) >= r) || !(std::fabs(measured) >= r)) return 0;
  // Opposite signs would give a negative factor, which mirrors the group through the centre
  // instead of resizing it. Measured 10 and required 25 pass and give 2.5.
  if ((required < 0.0) != (measured < 0.0)) return 0;
  // 4.
  record.factor = required / measured;
  // 5.
  ZRV2_vector_2d centre;
  if (pattern_centre(centre_reference, defining_constraint, &centre)) {
    record.centre = centre;
  } else {
    // Without a pattern centre the group scales about the midpoint of the two ends: reference
    // points (0, 0) and (10, 4) give (5, 2).
    const ZRV2_vector_2d a = reference_of(first_end());
    const ZRV2_vector_2d b = reference_of(second_end());
    record.centre = ZRV2_vector_2d(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
  }
  return 1;
}

ZRV2_g_node* ZRV2_d_scalable_g_node::defining_end_node() { return first_end(); }

int ZRV2_d_scalable_g_node::defining_status(int pass_flag) {
  ZRV2_g_node* const a = first_end();
  ZRV2_g_node* const b = second_end();
  if (a == nullptr || b == nullptr) return UNKNOWN;
  // The lower status of the two ends speaks for the pair, so one end that failed is enough to stop
  // the scaling.
  const int found = a->status < b->status ? a->status : b->status;
  // With the flag set, both ends are brought to one status. A not-consistent status is first
  // turned into NOT_CHANGED, which the constraint takes as well.
  if (pass_flag != 0 && found < RESOLVED) {
    int s = found;
    if (not_consistent_or_not_changed(s)) {
      defining_constraint->set_status(NOT_CHANGED, 0);
      s = NOT_CHANGED;
    }
    a->set_status(s, 0);
    b->set_status(s, 0);
  }
  // Returns the status as found, not the settled one; evaluate_constraints treats both the same
  // way, since its test covers the whole range.
  return found;
}

ZRV2_v_node* ZRV2_d_scalable_g_node::defining_value_node() { return defining_constraint; }

void ZRV2_d_scalable_g_node::reset_defining_status() {
  if (defining_constraint != nullptr) defining_constraint->set_status(NON_ALGEBRAIC, 0);
}

// ---- ZRV2_r_scalable_g_node ----

ZRV2_r_scalable_g_node::ZRV2_r_scalable_g_node(ZRV2_node_list* list, ZRV2_r_node* defining_r_node_,
                                               ZRV2_g_node* start_node_)
    : ZRV2_scalable_g_node(start_node_, list), defining_r_node(defining_r_node_) {}

void ZRV2_r_scalable_g_node::mark_changed(int flag) {
  if (defining_r_node != nullptr) {
    // The measured geometry and the dimension are marked together, then the group itself.
    if (defining_r_node->geometry_node != nullptr) defining_r_node->geometry_node->set_status(NOT_CHANGED, 0);
    defining_r_node->lower_status(NOT_CHANGED);
  }
  ZRV2_g_node::mark_changed(flag);
}

int ZRV2_r_scalable_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const g = defining_end_node();
  return g != nullptr ? g->collect_not_changed_region(stack) : 0;
}

void ZRV2_r_scalable_g_node::reset_transforms() {
  if (ZRV2_g_node* const g = defining_end_node()) g->reset_transforms();
}

void ZRV2_r_scalable_g_node::mark_not_consistent_region() {
  const int code = not_consistent_code();
  // No dimension means no geometry to mark either, since the geometry is reached through it.
  if (defining_r_node == nullptr) return;
  defining_r_node->lower_status(code);
  if (defining_r_node->geometry_node != nullptr) defining_r_node->geometry_node->set_status(code, 0);
}

int ZRV2_r_scalable_g_node::compute_scale(ZRV2_scale_record& record, int) {
  ZRV2_g_node* const node = defining_end_node();
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  // Passing this test also proves that defining_r_node is not null, because defining_end_node
  // returns null without it; the code below uses it unchecked.
  if (g == nullptr) return 0;
  // 1.
  int kind = 0;
  double required = 0.0;
  defining_r_node->value_and_kind(&kind, &required);
  // 2.
  double size = 0.0;
  // These kinds are measured on the geometry; any other kind takes its current size from the
  // geometry's pattern value.
  if (kind == RADIUS || kind == MAJOR_RADIUS || kind == MINOR_RADIUS || kind == SET_SCALE_FACTOR) {
    if (zrv2_measure_size(kind, size, g) == 0) return 0;
  } else {
    size = g->pattern_value(1);
  }
  // 3.
  ZRV2_solve_state* const state = solve_state();
  const double size_tolerance = zrv2_size_tolerance(state);
  if (!(std::fabs(size) >= size_tolerance)) return 0;
  const double r = linear_of(this);
  const int geometry_kind = node->kind();
  // Circles and ellipses have a stricter limit than the general size tolerance: the linear
  // resolution applies to the current size, and the required size is tested as well.
  if (geometry_kind == kGKindEllipse && (std::fabs(size) < r || std::fabs(required) < r)) return 0;
  if (geometry_kind == kGKindCircle && (std::fabs(size) < r || !zrv2_is_positive_size(g, required))) return 0;
  // Guards the division below even when the size tolerance is zero.
  if (!(std::fabs(size) > 0.0)) return 0;
  // 4.
  record.factor = required / size;
  // 5.
  ZRV2_vector_2d centre;
  // No pattern reference is passed here, so the search has only the dimension to go by; failing
  // that, the geometry scales about its own reference point.
  record.centre = pattern_centre(nullptr, defining_r_node, &centre) ? centre : reference_of(node);
  return 1;
}

ZRV2_g_node* ZRV2_r_scalable_g_node::defining_end_node() {
  return defining_r_node != nullptr ? defining_r_node->geometry_node : nullptr;
}

int ZRV2_r_scalable_g_node::defining_status(int pass_flag) {
  ZRV2_g_node* const g = defining_end_node();
  if (g == nullptr) return UNKNOWN;
  const int s = g->status;
  // Only the dimension is changed here. The geometry keeps its status, which is returned as read,
  // so the caller still sees why the group stands aside.
  if (pass_flag != 0 && not_consistent_or_not_changed(s)) defining_r_node->set_status(NOT_CHANGED, 0);
  return s;
}

ZRV2_v_node* ZRV2_r_scalable_g_node::defining_value_node() { return defining_r_node; }

void ZRV2_r_scalable_g_node::reset_defining_status() {
  // Called from the second pass of evaluate_constraints when the geometry is NON_ALGEBRAIC, so the
  // dimension ends with the same status.
  if (defining_r_node != nullptr) defining_r_node->set_status(NON_ALGEBRAIC, 0);
}

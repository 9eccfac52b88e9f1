// Placement of a resolved geometry node in the compute phase: radius values, the placement from the
// governing constraints, the release of scaling constraints and the status the node takes.

#include "resolve/compute_placement.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"

int ZRV2_g_node::evaluate_constraints() {
  const zrv2_evaluation_request request = zrv2_make_evaluation_request(0, 0, 1, 0, 1);
  zrv2_evaluation_request copy = request;
  return evaluate_constraints(copy);
}

// PROVISIONAL: not built yet.
int ZRV2_g_node::evaluate_constraints(evaluate_record&) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::choose_solution(int*) { return -1; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>&, int, int) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::apply_r_node_value() { return 2; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::place_from_governing_constraints(int) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::angular_copy_ties_consistent() { return 1; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::apply_ellipse_radius_values() { return 2; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::follows_modified_dependence() { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::match_equal_radius(ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::match_equal_major_radius(ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::match_equal_minor_radius(ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::not_consistent_code() { return 8; }

int ZRV2_g_node::holds_constraint(ZRV2_v_node*) { return 0; }
// PROVISIONAL: spline node kinds are not built; no node is an interpolation condition.
int ZRV2_g_node::find_interp_condition(ZRV2_g_node*, int*, int) { return 0; }
// PROVISIONAL: spline node kinds are not built; nothing to mark.
void ZRV2_g_node::mark_interp_conditions_modified() {}

int ZRV2_g_node::is_settled_or_inconsistent() const {
  return (status >= 6 && status <= 9) || status == 11 || status == 12 ? 1 : 0;
}

int ZRV2_radius_freedom::evaluate_constraints(evaluate_record&) { return evaluate_constraints(); }

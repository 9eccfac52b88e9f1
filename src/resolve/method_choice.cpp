// Choosing the resolution method of a geometry node from the census of its active constraints.

#include "resolve/method_choice.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/constraint_census.h"

int ZRV2_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  support_relation = 5;
  if (node_out != nullptr) *node_out = this;
  return 0;  // PROVISIONAL: not built yet
}

int ZRV2_g_node::try_local_subdiagram_method(int) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::fallback_method(ZRV2_g_node**, int) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::circle_cluster_resolvable(int) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::circle_method_by_partners() { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::fixed_waits_for_curve_length() { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::ellipse_method(ZRV2_constraint_census&, ZRV2_g_node**) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::two_inputs_coincide(ZRV2_stack<ZRV2_h_node>*, int, int) { return 0; }  // PROVISIONAL: not built yet
// PROVISIONAL: not built yet
int ZRV2_g_node::inputs_coincide_for_profile(ZRV2_g_node*, ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*) { return 0; }
int ZRV2_g_node::radius_inputs_ready(ZRV2_constraint_census&) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::curve_method(ZRV2_constraint_census&, ZRV2_g_node**) { return 0; }  // PROVISIONAL: not built yet
int ZRV2_g_node::spline_method(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>*) { return 0; }  // PROVISIONAL: not built yet
// PROVISIONAL: not built yet
int ZRV2_g_node::spline_method_through_dependence(ZRV2_g_node**, ZRV2_stack<ZRV2_h_node>*) { return 0; }

int zrv2_two_spoke_pairs_distinct(ZRV2_stack<ZRV2_h_node>*) { return 0; }  // PROVISIONAL: not built yet
int zrv2_equal_pair_and_third(ZRV2_stack<ZRV2_h_node>&, ZRV2_h_node**, ZRV2_h_node**, ZRV2_h_node**) {
  return 0;  // PROVISIONAL: not built yet
}
int zrv2_equal_pair_of_two(ZRV2_constraint_census&) { return 0; }  // PROVISIONAL: not built yet
int zrv2_equal_pair_of_two_on_points(ZRV2_stack<ZRV2_h_node>&) { return 0; }  // PROVISIONAL: not built yet
bool zrv2_is_dependence_first_end(ZRV2_g_node*) { return false; }  // PROVISIONAL: not built yet

// The prune rule of equal-parameter groups.

#include "prune/equal_parameter_group_rules.h"

#include "nodes/heap.h"
#include "prune/over_definition_rules.h"

// PROVISIONAL: not built yet; no rule recognises a configuration, nothing changes and every rule
// answers 0.
int zrv2_prune_equal_parameter_groups(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_model_statistics*, std::int32_t*) {
  return 0;
}
bool zrv2_equal_parameter_group_order(ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap*) {
  return false;
}
int zrv2_prune_identical_curve_points(ZRV2_g_node*, ZRV2_d_node_list*) { return 0; }
bool zrv2_curve_meets_line_once(ZRV2_g_node*, ZRV2_g_node*, double, double, double) { return false; }
int zrv2_join_tangency_points(ZRV2_g_node*, ZRV2_d_node_list*, std::int32_t*) { return 0; }
int zrv2_join_tangency_point(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_d_node*,
                             ZRV2_d_node_list*, std::int32_t*) {
  return 0;
}
bool zrv2_is_closest_coincidence(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*) { return false; }
bool zrv2_has_mirrored_tangent_distance(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return false; }
bool zrv2_ellipse_has_equal_tangent_lengths(ZRV2_g_node*) { return false; }
int zrv2_prune_tangent_chain(ZRV2_g_node*, ZRV2_d_node_list*, std::int32_t*) { return 0; }
int zrv2_prune_equal_parameter_pairs(ZRV2_g_node*, ZRV2_d_node_list*) { return 0; }
int zrv2_prune_by_dependence(ZRV2_g_node*, ZRV2_g_node*, ZRV2_d_node_list*) { return 0; }
int zrv2_prune_by_identity_path(ZRV2_g_node*, ZRV2_g_node*, ZRV2_d_node*) { return 0; }
int zrv2_prune_coincidence_and_members(ZRV2_d_node*, int) { return 0; }

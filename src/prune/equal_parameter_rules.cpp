// The equal-parameter prune rules of points, lines, offsets and curve ends.

#include "prune/equal_parameter_rules.h"

#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"

// PROVISIONAL: not built yet; no rule recognises a configuration, nothing changes and every rule
// answers 0.
int zrv2_prune_equal_parameters(zrv2_equal_parameter_pass*, ZRV2_manager_globals*, ZRV2_model_statistics*) { return 0; }
int zrv2_prune_equal_parameter_finish(zrv2_equal_parameter_pass*) { return 0; }
int zrv2_prune_offset_equal_parameters(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_model_statistics*, std::int32_t*) {
  return 0;
}
int zrv2_prune_curve_equal_parameters(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_model_statistics*) { return 0; }
int zrv2_prune_equal_parameter_points(ZRV2_g_node*, zrv2_equal_parameter_pass*) { return 0; }
int zrv2_prune_equal_parameter_lines(ZRV2_g_node*, zrv2_equal_parameter_pass*) { return 0; }
int zrv2_prune_offset_circle_coincidences(ZRV2_g_node*, ZRV2_g_node_list*, ZRV2_d_node_list*, std::int32_t*) { return 0; }
int zrv2_prune_offset_distance_members(ZRV2_g_node*, ZRV2_g_node_list*, ZRV2_d_node_list*, std::int32_t*) { return 0; }
int zrv2_prune_fixed_curve_end_tangents(ZRV2_g_node*, ZRV2_g_node_list*, ZRV2_d_node_list*, std::int32_t*) { return 0; }

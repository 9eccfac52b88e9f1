#pragma once
// The equal-parameter prune rules: constraints whose help parameters on one curve are equal act at
// one point of the curve, so a point there lies on every geometry acting there, two lines tangent
// there are one line, and offset and curve-end configurations that say the same thing again are
// released (PRUNED 13) or joined into one equal-parameter group. The entry points are declared with
// the rest of the rule library (prune/over_definition_rules.h); these are their steps.

#include <cstdint>

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class zrv2_equal_parameter_pass;

// Point rule for group `group`: IDENTICAL between two points, or COINCIDENT of a point with the
// other geometries acting at the group's parameter. 1 when it added something.
int zrv2_prune_equal_parameter_points(ZRV2_g_node* group, zrv2_equal_parameter_pass* pass);
// Line rule for `group`: lines tangent at the group's parameter become IDENTICAL. 1 when added.
int zrv2_prune_equal_parameter_lines(ZRV2_g_node* group, zrv2_equal_parameter_pass* pass);
// Circle rule of an offset curve `offset`: a circle whose centre lies on the root and whose radius
// is the offset distance needs no coincidence with the offset. 1 when it released one.
int zrv2_prune_offset_circle_coincidences(ZRV2_g_node* offset, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                          std::int32_t* group_counter);
// Distance rule of an offset curve: an offset-distance member to a point on the root is implied.
int zrv2_prune_offset_distance_members(ZRV2_g_node* offset, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                       std::int32_t* group_counter);
// End-tangent rule of a fixed bounded curve. 1 when it joined something.
int zrv2_prune_fixed_curve_end_tangents(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                        std::int32_t* group_counter);

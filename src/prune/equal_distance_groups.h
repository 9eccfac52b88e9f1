#pragma once
// Sub-rules of the equal-distance group rule: geometries that equal distances force onto one
// another get an internal IDENTICAL. Each answers 1 when it added a constraint.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_model_statistics;

// Both end links of every active member: two movable lines at one distance on one side of a fixed line.
int zrv2_prune_equal_distances_fixed_lines(ZRV2_d_node_list* internal);
// One end link of a member joining a movable line X and a fixed line Y.
int zrv2_prune_equal_distances_from_fixed_line(ZRV2_h_node* link, ZRV2_d_node_list* internal);
// Midpoints of one point pair on a line K reached from two lines equidistant from K.
int zrv2_prune_equal_distances_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                         ZRV2_model_statistics* counts);
// From the first end link of a member joining a point P and a line L: a second point at the same
// distances from L and another line, on the same sides of both, is P.
int zrv2_prune_equal_distances_point_pairs(ZRV2_h_node* link, ZRV2_d_node_list* internal);
// Either per-end side code of the constraint is set.
int zrv2_d_node_has_help_parameter_data(ZRV2_d_node* d);

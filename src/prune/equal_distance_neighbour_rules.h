#pragma once
// Per-circle, per-list and per-point rules of the equal-distance family that the equal-distance
// dispatcher and the per-geometry passes reach through one-line forwarders. Each answers a positive
// value when it changed something.

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node_list;

int zrv2_circle_equal_radius_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_circle_equal_distance_set_rule(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_circle_coincidence_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_circle_coincidence_pass_one(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_circle_coincidence_pass_two(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_point_group_merge_rule(ZRV2_g_node* point, ZRV2_d_node_list* internal);

#pragma once
// The crosswise test of two splines tangent at their ends, by the end control points of each end
// (zrv2_spline_end_control_points gives them: the outer one first, the inner one second).

class ZRV2_g_node;

// 1 when the outer control points a1 and b1 are not in one positive identity class but a1 is with
// b2, or a2 with b1; 0 otherwise (also for null nodes).
int zrv2_end_control_points_crossed(ZRV2_g_node* a1, ZRV2_g_node* a2, ZRV2_g_node* b1, ZRV2_g_node* b2);

#pragma once
// What the graph searches ask of a spline geometry node about its interpolation conditions.

class ZRV2_g_node;

// 1 when the spline has a direction condition (a first-derivative or tangent interpolation
// condition, or a second-derivative one of notable size); 0 for other nodes.
int zrv2_spline_has_direction_condition(ZRV2_g_node* node);

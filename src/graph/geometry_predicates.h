#pragma once
// Small predicates on geometry nodes used across the graph analysis and the closed-form resolution.

class ZRV2_g_node;

// 1 for a public node whose geometry's reference kind is 3 (ellipse, parametric, spline, conic and
// the offset and copy curves); 0 otherwise and for null.
int zrv2_is_curve_node(ZRV2_g_node* node);

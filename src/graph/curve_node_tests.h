#pragma once
// Geometry-graph predicates on the shape of a node's geometry.

class ZRV2_g_node;

// 1 for a public node whose geometry's reference kind is 3 (ellipses and curves), else 0.
int zrv2_is_curve_node(ZRV2_g_node* node);

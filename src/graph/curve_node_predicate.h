#pragma once
// Geometry-graph predicate: a public node whose geometry is frame-like (reference kind 3: ellipse,
// parametric, spline, conic and the offset and copy curves).

class ZRV2_g_node;

int zrv2_is_curve_node(ZRV2_g_node* node);

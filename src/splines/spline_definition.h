#pragma once
// The defining points of a spline node and the test that two spline nodes have the same definition:
// what the correspondence and mirror tests of curve pairs compare. A spline node is a g_node that
// answers as_spline_g_node; its control points are its control-point g_nodes.

class ZRV2_g_node;
struct ZRV2_vector_2d;

// Defining points of `spline` relative to `other`: its interpolation conditions' g_nodes when both
// splines are interpolated, else its control points. 0 for null or a node that is not a spline.
int zrv2_spline_defining_point_count(ZRV2_g_node* spline, ZRV2_g_node* other);
// The index-th defining point; null out of range.
ZRV2_g_node* zrv2_spline_defining_point(ZRV2_g_node* spline, int index, ZRV2_g_node* other);
// ZRV2_spline_g_node::same_definition_as on the two spline nodes (splines/spline_services.cpp): 1 for
// one node, 0 when either is no spline or the definitions differ, else the curves' structural answer
// (2 for reversed knots).
int zrv2_spline_same_definition(ZRV2_g_node* a, ZRV2_g_node* b);
// The place of the index-th defining point: the condition's current target when `spline` is counted
// by its interpolation conditions (point conditions only), else its index-th control point
// (transformed). False out of range, for a derivative or curvature condition, or without the curve or
// condition to read it from.
bool zrv2_spline_defining_position(ZRV2_g_node* spline, int index, ZRV2_g_node* other, ZRV2_vector_2d& out);

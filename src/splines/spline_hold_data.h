#pragma once
// What the spline point hold of a dimension system reads of a spline node: its solving mode and
// dependence, its order, knots and parameter tolerance, the basis function of a control point and
// its interpolation points with their parameters.

class ZRV2_g_node;
class ZRV2_d_node;

// ZRV_BS_SOLVING_MODE_* of the spline node; ZRV_BS_SOLVING_MODE_STANDARD for any other node.
int zrv2_spline_solving_mode(ZRV2_g_node* spline);
// ZRV_BS_DEPENDENCE_* of the spline node.
int zrv2_spline_dependence(ZRV2_g_node* spline);
// Parameter tolerance of the spline geometry.
double zrv2_spline_parameter_tolerance(ZRV2_g_node* spline);
// Order n (degree + 1) and knot i (0 outside the knot vector).
int zrv2_spline_order(ZRV2_g_node* spline);
double zrv2_spline_knot(ZRV2_g_node* spline, int index);
// Value at parameter t of the basis function of control point i.
double zrv2_spline_basis_value(ZRV2_g_node* spline, int index, double t);
// Interpolation points: their number; point i (null out of range) with its parameter.
int zrv2_spline_interp_point_count(ZRV2_g_node* spline);
ZRV2_g_node* zrv2_spline_interp_point(ZRV2_g_node* spline, int index, double* parameter);
// The parameter of the constraint's help point on the spline; false when it has none there.
bool zrv2_spline_help_parameter(ZRV2_d_node* constraint, ZRV2_g_node* spline, double* parameter);

#pragma once
// Which control points of a spline move its curve at a parameter: the B-spline basis at a parameter
// is non-zero over one knot span only, so a control point outside that span's degree + 1 points
// cannot move the curve there.

class ZRV2_g_node;

// True when a control-point node of the spline node that influences its curve at parameter t is
// `driver` or shares its (positive) identity class. A parameter on a discontinuity of the curve also
// reaches `degree` points further on each side; an unbounded spline's parameter is first wrapped
// into its knot range and its indices run round. A node that is no spline, or a curve whose knots
// cannot be read, answers true: nothing can be excluded.
bool zrv2_spline_parameter_moved_by(ZRV2_g_node* spline, double t, ZRV2_g_node* driver);
// True when `driver` is one of the spline node's control-point nodes or shares the (positive)
// identity class of one. A spline driven otherwise (by its interpolation conditions, say) may move
// everywhere at once.
bool zrv2_spline_driven_by_control_point(ZRV2_g_node* spline, ZRV2_g_node* driver);

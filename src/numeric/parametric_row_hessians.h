#pragma once
// Second derivatives of the parametric rows' equations: the help-parameter index of a curve kind in a
// local block and the curvature of the foot condition in the curve parameter. The block kernels are
// members of ZRV2_derivative_context (numeric/derivative_context.h).

struct ZRV2_curve_point;
struct ZRV2_derivative_context;

// Index of a curve's help parameter in its 7 x 7 block: 3 for PARAMETRIC, SPLINE and CONIC, 4 for
// OFFSET_PARAMETRIC, 6 for OFFSET_ELLIPSE, 5 for ELLIPSE and every other kind.
int zrv2_help_parameter_index(int kind);
// d2/dt2 of (Q - P) . T for the first context's curve at the record, Q the second context's reference
// point: -P'' . T - 2 P' . K + (Q - P) . K'.
double zrv2_normal_condition_parameter_curvature(const ZRV2_derivative_context& curve,
                                                 const ZRV2_derivative_context& other, const ZRV2_curve_point& e);

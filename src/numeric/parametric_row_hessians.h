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

// Second derivatives of the singular tangent rows on curves into zeroed blocks, the help parameter at
// its index in the curve's block. One curve (P, curve G1 at the evaluation e, G2 a line or circle):
// blocks P-P (2 x 2), G1-G1, G2-G2 (3 x 3), P-G1 (2 x 7), P-G2 (2 x 3), G1-G2 (7 x 3); any other second
// geometry leaves them zero.
void zrv2_sing_tang_para_second_derivatives(const ZRV2_derivative_context& point, const ZRV2_derivative_context& first,
                                            const ZRV2_derivative_context& second, const ZRV2_curve_point& e,
                                            double (*pp)[7], double (*g1g1)[7], double (*g2g2)[7], double (*pg1)[7],
                                            double (*pg2)[7], double (*g1g2)[7]);
// Two curves, component 0 (x) or 1 (y) of P - (C1(s1) + C2(s2)) / 2: the blocks G1-G1 and G2-G2.
void zrv2_singular_parametric_second_derivatives(const ZRV2_derivative_context& first,
                                                 const ZRV2_derivative_context& second, const ZRV2_curve_point& e1,
                                                 const ZRV2_curve_point& e2, int component, double (*g1g1)[7],
                                                 double (*g2g2)[7]);

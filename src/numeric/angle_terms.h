#pragma once
// Equations that are angles between two directions or carry a direction from one geometry to
// another: the equal-relative-transform equations, the side-free tangency of circles and lines and
// the end-tangency angle forms of the curve rows. The derivative kernels are members of
// ZRV2_derivative_context.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
struct ZRV2_curve_point;

// The end-tangency window [-pi + 0.01, pi + 0.01], one step of 2 pi.
double zrv2_normalise_end_angle(double angle);
// The angle plus pi, less 2 pi when above pi + 0.01.
double zrv2_turn_half(double angle);
// The relative-transform window [-pi, pi], one step of 2 pi.
double zrv2_normalise_relative_angle(double angle);

// The equation code of a star row's state (1, 2, 3) and equation index for A's reference kind:
// 0, 1 coordinates, 2 point on line, 3 line angle, 4 frame angle; -1 when none.
int zrv2_relative_transform_code(ZRV2_geometry* a, int star_state, int equation);
// Codes 3 and 4.
bool zrv2_relative_transform_equation_is_angular(ZRV2_geometry* a, int star_state, int equation);
// The residual of the equation: B against the image of A under the relative transform of X.
double zrv2_relative_transform_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, ZRV2_dimension_data* data,
                                        int star_state, int equation);

// A TANGENT carrying flag 0x40 (bit 0x10 the internal form) between two circles or a line and a
// circle, in either order; 0 for other pairs or null arguments.
double zrv2_side_free_tangency_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data);

// The angle of the end curve's tangent against the other geometry, in the end-tangency window and
// multiplied by the angle scale of the other geometry's solve state.
double zrv2_end_tangent_angle(ZRV2_geometry* other, const ZRV2_curve_point& end, const ZRV2_curve_point& other_point,
                              ZRV2_dimension_data* data);
double zrv2_end_tangent_angle_selected(ZRV2_geometry* other, const ZRV2_curve_point& end,
                                       const ZRV2_curve_point& other_point, ZRV2_dimension_data* data, int u, int v,
                                       int w);
// (Q.p - P.p) . P.p' / |P.p'|.
double zrv2_curve_foot_value(const ZRV2_curve_point& p, const ZRV2_curve_point& q);
// The value when above the tolerance, else 1.
double zrv2_denominator_or_one(double tolerance, double value);
// Derivatives of u = unit(p1 - p2) with respect to p1.x, p1.y (out[0], out[1]) and p2.x, p2.y
// (out[2], out[3], their negatives); u is left undivided, with length 1, at or below the tolerance.
void zrv2_unit_direction_derivatives(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, double tolerance,
                                     ZRV2_vector_2d out[4]);

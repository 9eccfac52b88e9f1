#pragma once
// Curve measures of the loop hub: circular sweeps and arc areas, the Gauss-Legendre length and
// area integrals along a curve, and the parameter of a point on an ellipse.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// The anticlockwise angle from p to q about the centre, in [0, 2 pi).
double zrv2_sweep(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q);
// Signed area swept about `ref` by the anticlockwise arc from p to q of the circle (centre, r).
double zrv2_circle_arc_area(const ZRV2_vector_2d& centre, double r, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q,
                            const ZRV2_vector_2d& ref);
// The arc length (area false) or half the integral of cross(x - ref, x') (area true) of the curve's
// current shape from parameter a to b.
double zrv2_curve_integral(ZRV2_geometry* curve, double a, double b, const ZRV2_vector_2d& ref, bool area,
                           double tolerance);
// The rate at which the curve's length between parameters a and b grows when it is stretched
// across the unit direction at factor 1: the integral of cross(direction, x')^2 / |x'|.
double zrv2_curve_length_rate(ZRV2_geometry* curve, double a, double b, const ZRV2_vector_2d& direction,
                              double tolerance);
// The parameter in [0, 2 pi) of the point's projection direction on the ellipse.
double zrv2_ellipse_parameter_of_point(const ZRV2_vector_2d& point, ZRV2_geometry* ellipse);

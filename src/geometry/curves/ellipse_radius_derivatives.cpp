#include "geometry/curves/ellipse_radius_derivatives.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

int zrv2_ellipse_point_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d& point_major,
                                          ZRV2_vector_2d& point_minor, ZRV2_vector_2d* tangent_major,
                                          ZRV2_vector_2d* tangent_minor) {
  if (ellipse == nullptr) return 0;
  // PROVISIONAL: an OFFSET_ELLIPSE waits for the offset curves' evaluation of its radius
  // derivatives; it answers 0 like a kind without radii.
  if (ellipse->kind() != ELLIPSE) return 0;
  ZRV2_vector_2d u;
  ellipse->ellipse_direction(u, 1);
  const ZRV2_vector_2d n(-u.y, u.x);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  const double c = std::cos(t), s = std::sin(t);
  // X(t) = C + a cos t u + b sin t n.
  point_major.assign(c * u.x, c * u.y);
  point_minor.assign(s * n.x, s * n.y);
  if (tangent_major == nullptr || tangent_minor == nullptr) return 1;
  // T = X' / |X'| with X' = -a sin t u + b cos t n.
  const ZRV2_vector_2d d1(-a * s * u.x + b * c * n.x, -a * s * u.y + b * c * n.y);
  const double eps = ellipse->context != nullptr ? ellipse->context->relative_tolerance : 2.220446049250313e-15;
  double l = std::sqrt(d1.x * d1.x + d1.y * d1.y);
  if (!(l > eps)) l = 1.0;
  const ZRV2_vector_2d T(d1.x / l, d1.y / l);
  auto unit_derivative = [&](const ZRV2_vector_2d& dd1, ZRV2_vector_2d& out) {
    const double along = T.x * dd1.x + T.y * dd1.y;
    out.assign((dd1.x - along * T.x) / l, (dd1.y - along * T.y) / l);
  };
  unit_derivative(ZRV2_vector_2d(-s * u.x, -s * u.y), *tangent_major);
  unit_derivative(ZRV2_vector_2d(c * n.x, c * n.y), *tangent_minor);
  return 1;
}

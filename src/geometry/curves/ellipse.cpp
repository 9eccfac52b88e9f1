#include "geometry/curves/ellipse.h"

#include <cmath>

#include "geometry/curves/curve_members.h"
#include "interface/manager_globals.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

std::unique_ptr<ZRV2_parametric> ZRV2_ellipse::construct_with(void*, const ZRV2_vector_2d&, const ZRV2_vector_2d&,
                                                              double, double, ZRV2_solve_state*,
                                                              ZRV2_manager_globals*) {
  // PROVISIONAL: the ellipse class (own data, evaluation, transforms and its placement members) is
  // not built; no temporary ellipse is made, and callers find no candidates through one.
  return nullptr;
}

double ZRV2_ellipse::angle_of_point(ZRV2_geometry* ellipse, const ZRV2_vector_2d& v) {
  if (ellipse == nullptr) return 0.0;
  const double lin = ellipse->context != nullptr ? ellipse->context->linear_resolution : 0.0;
  if (ZRV2_vector_2d::length(v) < lin) return 0.0;
  ZRV2_vector_2d u;
  ellipse->ellipse_direction(u, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  if (!(a > zrv2_zero_length()) || !(b > zrv2_zero_length())) return 0.0;
  const double along = (v.x * u.x + v.y * u.y) / a;
  const double across = (-v.x * u.y + v.y * u.x) / b;
  double t = std::atan2(across, along);
  if (t < 0.0) t += kTwoPi;
  if (t >= kTwoPi) t -= kTwoPi;
  return t;
}

int zrv2_ellipse_extreme_points(ZRV2_geometry* ellipse, const ZRV2_vector_2d& u, ZRV2_vector_2d& first,
                                ZRV2_vector_2d& second) {
  if (ellipse == nullptr) return 0;
  ZRV2_vector_2d c, d;
  ellipse->ellipse_center(c, 1);
  ellipse->ellipse_direction(d, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  const ZRV2_vector_2d major(a * d.x, a * d.y);
  const ZRV2_vector_2d minor(-b * d.y, b * d.x);
  const double theta = std::atan2(ZRV2_vector_2d::dot(minor, u), ZRV2_vector_2d::dot(major, u));
  const double ct = std::cos(theta), st = std::sin(theta);
  const ZRV2_vector_2d offset(ct * major.x + st * minor.x, ct * major.y + st * minor.y);
  first = ZRV2_vector_2d(c.x + offset.x, c.y + offset.y);
  second = ZRV2_vector_2d(c.x - offset.x, c.y - offset.y);
  return 1;
}

double zrv2_offset_ellipse_parameter_of(ZRV2_geometry* offset_ellipse, const ZRV2_vector_2d& v,
                                        const ZRV2_vector_2d& centre) {
  if (offset_ellipse == nullptr) return 0.0;
  ZRV2_geometry* base = offset_ellipse->base_curve();
  if (base != nullptr && base != offset_ellipse) {
    // The base ellipse's normal through the point meets the base at the point's foot.
    ZRV2_vector_2d foot;
    const ZRV2_vector_2d p(centre.x + v.x, centre.y + v.y);
    if (zrv2_project_point_to_ellipse(foot, p, base) != 0)
      return ZRV2_ellipse::angle_of_point(base, ZRV2_vector_2d(foot.x - centre.x, foot.y - centre.y));
  }
  // Without a base ellipse the offset ellipse is read through its own axes.
  return ZRV2_ellipse::angle_of_point(offset_ellipse, v);
}

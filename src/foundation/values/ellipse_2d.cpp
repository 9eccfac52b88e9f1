/*
 * Converts between points and parameters of an ellipse. Membership goes there and back: a point is
 * turned into a parameter, the parameter into a curve point, and the two points are compared. The
 * arc test compares parameters and turns its distance tolerance into a parameter step by the speed
 * of the curve.
 */
#include "foundation/values/ellipse_2d.h"

#include <cmath>
#include <numbers>

namespace {
// Rounding can carry a ratio just past 1, where acos and asin answer NaN.
double clamp_unit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

// t moved by whole periods into [start, start + period).
double wrap_from(double t, double start, double period) {
  // fmod keeps the sign of its first argument, so a negative remainder needs one more period: t =
  // -1 from start 0 becomes about 5.28.
  double e = std::fmod(t - start, period);
  if (e < 0.0) e += period;
  return e + start;
}
}  // namespace

ZRV2_vector_2d& ZRV2_ellipse_2d::evaluate(ZRV2_vector_2d& point, double t, int order,
                                          ZRV2_vector_2d* derivatives) const {
  const ZRV2_vector_2d d = major_direction;
  const ZRV2_vector_2d n = minor_direction();
  const double ac = major_radius * std::cos(t);
  const double as = major_radius * std::sin(t);
  const double bc = minor_radius * std::cos(t);
  const double bs = minor_radius * std::sin(t);
  const ZRV2_vector_2d m = centre;
  point.x = m.x + ac * d.x + bs * n.x;
  point.y = m.y + ac * d.y + bs * n.y;
  if (derivatives == nullptr) return point;
  if (order >= 1) derivatives[0] = ZRV2_vector_2d(-as * d.x + bc * n.x, -as * d.y + bc * n.y);
  if (order >= 2) derivatives[1] = ZRV2_vector_2d(-(ac * d.x + bs * n.x), -(ac * d.y + bs * n.y));
  if (order > 2) derivatives[2] = ZRV2_vector_2d(as * d.x - bc * n.x, as * d.y - bc * n.y);
  return point;
}

double ZRV2_ellipse_2d::parameter_of(const ZRV2_vector_2d& point, double tolerance) const {
  ZRV2_vector_2d offset;
  ZRV2_vector_2d::difference(point, offset, centre);
  ZRV2_vector_2d u;
  ZRV2_vector_2d::unit(u, offset);
  const ZRV2_vector_2d n = minor_direction();
  const double p = major_direction.dot_vector(u);
  const double q = ZRV2_vector_2d::dot(u, n);
  const bool major_ok = major_radius > tolerance;
  const bool minor_ok = minor_radius > tolerance;
  // On the curve cos t is proportional to p / a and sin t to q / b; multiplying both by a b avoids
  // the divisions. With a = 2, b = 1 and an offset along (2, 1) the two arguments are equal,
  // giving pi / 4.
  if (major_ok && minor_ok) return std::atan2(major_radius * q, minor_radius * p);
  // Flat ellipse: the curve is a segment (or a point); read the parameter off the one live axis.
  if (major_ok) {
    const double t = std::acos(clamp_unit(major_direction.dot_vector(offset) / major_radius));
    // acos covers only 0 to pi, so the side of the major axis decides the sign.
    return q < 0.0 ? -t : t;
  }
  if (minor_ok) {
    const double t = std::asin(clamp_unit(ZRV2_vector_2d::dot(offset, n) / minor_radius));
    return p < 0.0 ? std::numbers::pi - t : t;
  }
  return std::atan2(q, p);
}

double ZRV2_ellipse_2d::angular_tolerance_at(double t, double tolerance) const {
  ZRV2_vector_2d point;
  ZRV2_vector_2d derivative[1];
  evaluate(point, t, 1, derivative);
  // On a circle of radius 10 a tolerance of 0.01 gives a step of 0.001.
  return tolerance / ZRV2_vector_2d::length(derivative[0]);
}

bool ZRV2_ellipse_2d::parameter_between(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3,
                                        double tolerance) const {
  const double period = 2.0 * std::numbers::pi;
  const double t1 = parameter_of(p1, tolerance);
  // Wrapping from t1 lets the arc run on across the jump of atan2: with t1 = 3 a raw t2 of -3
  // becomes about 3.28.
  const double t2 = wrap_from(parameter_of(p2, tolerance), t1, period);
  const double t3 = wrap_from(parameter_of(p3, tolerance), t1, period);
  const double delta = angular_tolerance_at(t3, tolerance);
  return t1 - delta < t3 && t3 < t2 + delta;
}

bool ZRV2_ellipse_2d::contains_point(const ZRV2_vector_2d& point, const ZRV2_tolerance_2d& tolerance,
                                     bool exact) const {
  ZRV2_vector_2d on_curve;
  evaluate(on_curve, parameter_of(point, tolerance.distance), 0, nullptr);
  return ZRV2_vector_2d::equals_within(on_curve, point, tolerance, exact);
}

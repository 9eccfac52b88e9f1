/*
 * Builds unit directions from raw coordinates and measures, compares and turns them. The setters
 * pass through one of two pair helpers, which differ on a zero input: one replaces it with (1, 0),
 * the other reports false so that the caller can choose. The angular tests take a cross or dot
 * product as the sine or cosine of the angle between two directions, so they count on both having
 * unit length.
 */
#include "foundation/values/direction_2d.h"

#include <cmath>

void zrv2_normalise_pair(double& x, double& y) {
  const double n = std::sqrt(x * x + y * y);
  if (n > 0.0) {
    x /= n;
    y /= n;
  } else {
    x = 1.0;
    y = 0.0;
  }
}

// Averaging cosines and sines finds the halfway turn without angle wrap-around. For (1, 0) and (0,
// 1) the mean (0.5, 0.5) has length 0.707 and becomes (0.707, 0.707), which is 45 degrees.
void zrv2_midway_rotation(double ac, double as, double bc, double bs, double shortest, double& c, double& s) {
  double mc = (ac + bc) / 2.0;
  double ms = (as + bs) / 2.0;
  const double n = std::sqrt(mc * mc + ms * ms);
  if (n > shortest) {
    mc /= n;
    ms /= n;
  } else {
    // Opposite rotations: the quarter turn from the first.
    mc = as;
    ms = -ac;
  }
  c = mc;
  s = ms;
}

bool zrv2_try_normalise_pair(double& x, double& y) {
  const double n = std::sqrt(x * x + y * y);
  // The negated test also turns away a NaN length, which n <= 0.0 would let through.
  if (!(n > 0.0)) return false;
  x /= n;
  y /= n;
  return true;
}

ZRV2_direction_2d& ZRV2_direction_2d::from_vector(ZRV2_direction_2d& out, const ZRV2_vector_2d& v, int already_unit) {
  return from_xy(out, v.x, v.y, already_unit);
}

ZRV2_direction_2d& ZRV2_direction_2d::from_xy(ZRV2_direction_2d& out, double x_value, double y_value,
                                              int already_unit) {
  if (already_unit != 1) zrv2_normalise_pair(x_value, y_value);
  out.x = x_value;
  out.y = y_value;
  return out;
}

void ZRV2_direction_2d::assign_xy(double x_value, double y_value, int keep) {
  if (keep == 0) zrv2_normalise_pair(x_value, y_value);
  x = x_value;
  y = y_value;
}

ZRV2_direction_2d& ZRV2_direction_2d::from_vector_or(ZRV2_direction_2d& out, const ZRV2_vector_2d& v,
                                                     const ZRV2_direction_2d& fallback) {
  double vx = v.x;
  double vy = v.y;
  if (zrv2_try_normalise_pair(vx, vy)) {
    out.x = vx;
    out.y = vy;
  } else {
    out = fallback;
  }
  return out;
}

double ZRV2_direction_2d::unit_and_length(const ZRV2_vector_2d& source, ZRV2_direction_2d& destination) {
  const double n = std::sqrt(source.x * source.x + source.y * source.y);
  if (n != 0.0) {
    const double sx = source.x;
    const double sy = source.y;
    destination.x = sx / n;
    destination.y = sy / n;
  }
  return n;
}

double ZRV2_direction_2d::angle(const ZRV2_direction_2d& d) { return std::atan2(d.y, d.x); }

double ZRV2_direction_2d::angle_to(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b) {
  // Both arguments carry the same product of the two lengths, so it cancels. From (1, 0) to (0, 1)
  // this is atan2(1, 0), a quarter turn.
  return std::atan2(a.x * b.y - b.x * a.y, b.x * a.x + a.y * b.y);
}

bool ZRV2_direction_2d::equals_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                      const ZRV2_tolerance_2d& tolerance, bool exact) {
  return ZRV2_vector_2d::equals_within(a, b, tolerance, exact);
}

bool ZRV2_direction_2d::is_parallel_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                           const ZRV2_tolerance_2d& tolerance) {
  // For unit directions this is the sine of the angle between them; squaring drops the sign, and
  // opposite directions pass as parallel too.
  const double c = a.cross(b);
  return c * c <= tolerance.angle_squared;
}

bool ZRV2_direction_2d::is_opposite_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                           const ZRV2_tolerance_2d& tolerance) {
  const double c = a.cross(b);
  // The sine is small near 0 and near 180 degrees alike; the sign of the dot product keeps the
  // second case.
  return c * c <= tolerance.angle_squared && a.dot(b) <= 0.0;
}

bool ZRV2_direction_2d::is_perpendicular_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                                const ZRV2_tolerance_2d& tolerance) {
  const double d = a.dot(b);
  return d * d <= tolerance.angle_squared;
}

void ZRV2_direction_2d::rotate_by_angle(double theta) { rotate_by(std::sin(theta), std::cos(theta)); }

ZRV2_direction_2d& ZRV2_direction_2d::rotated_by_angle(const ZRV2_direction_2d& source, ZRV2_direction_2d& destination,
                                                       double theta) {
  const ZRV2_direction_2d d = source;
  destination = d;
  destination.rotate_by_angle(theta);
  return destination;
}

void ZRV2_direction_2d::rotate_by(double sine, double cosine) {
  // The new x waits in a local because the next line still needs the old one. The length is not
  // restored, so sine and cosine must belong to one angle.
  const double nx = x * cosine - y * sine;
  y = x * sine + y * cosine;
  x = nx;
}

void ZRV2_direction_2d::reflect_across(const ZRV2_vector_2d& axis) {
  double ux = axis.x;
  double uy = axis.y;
  zrv2_normalise_pair(ux, uy);
  ZRV2_vector_2d v(x, y);
  v.reflect_across(ZRV2_vector_2d(ux, uy));
  x = v.x;
  y = v.y;
}

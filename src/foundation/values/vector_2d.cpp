/*
 * Plane vector arithmetic: lengths, unit vectors, angles, rotations, reflections, tolerance tests
 * and a matrix product. Normalising relies on zrv2_hypot and falls back to (1, 0) when there is no
 * direction, and the two mirror operations take their normals from unit. Angles run
 * counterclockwise here, opposite to the rotation pair of ZRV2_transform_2d.
 */
#include "foundation/values/vector_2d.h"

#include <cmath>

double zrv2_hypot(double a, double b) {
  const double abs_a = std::fabs(a);
  const double abs_b = std::fabs(b);
  // A NaN component must become m so that the result is NaN, never 0.
  const bool a_larger = abs_a > abs_b || std::isnan(abs_a);
  const double m = a_larger ? abs_a : abs_b;
  const double other = a_larger ? abs_b : abs_a;
  if (m == 0.0) return 0.0;
  // Dividing by the larger component keeps the squares from overflowing: for (3, 4) the ratio is
  // 0.75 and the result 4 * 1.25 = 5.
  const double ratio = other / m;
  return m * std::sqrt(1.0 + ratio * ratio);
}

ZRV2_vector_2d& ZRV2_vector_2d::unit(ZRV2_vector_2d& out, const ZRV2_vector_2d& v) {
  const double len = zrv2_hypot(v.x, v.y);
  // A NaN length fails this test too and yields (1, 0).
  if (len > 0.0) {
    out.x = v.x / len;
    out.y = v.y / len;
  } else {
    out.x = 1.0;
    out.y = 0.0;
  }
  return out;
}

int ZRV2_vector_2d::normalise() {
  const double len = zrv2_hypot(x, y);
  if (len > 0.0) {
    x /= len;
    y /= len;
    return 1;
  }
  x = 1.0;
  y = 0.0;
  return 0;
}

double ZRV2_vector_2d::angle(const ZRV2_vector_2d& v) {
  if (v.x == 0.0 && v.y == 0.0) return 0.0;
  return std::atan2(v.y, v.x);
}

void ZRV2_vector_2d::rotate_by_angle(double theta) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // The new x waits in nx because the y formula still needs the old one.
  const double nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}

ZRV2_vector_2d& ZRV2_vector_2d::rotated_by_angle(const ZRV2_vector_2d& source, ZRV2_vector_2d& destination,
                                                 double theta) {
  // The copy lets source and destination be the same object.
  const ZRV2_vector_2d v = source;
  destination = v;
  destination.rotate_by_angle(theta);
  return destination;
}

void ZRV2_vector_2d::reflect_across(const ZRV2_vector_2d& unit_axis) {
  const ZRV2_vector_2d u = unit_axis;
  ZRV2_vector_2d p;
  unit(p, ZRV2_vector_2d(u.y, -u.x));
  // The part along the axis is kept and the part along the normal p is negated. For u = (1, 0) and
  // (2, 3), along = 2 and w = -3, giving (2, -3). The axis must have unit length, or the result is
  // scaled.
  const double along = x * u.x + y * u.y;
  const double w = x * u.y - y * u.x;
  x = along * u.x - w * p.x;
  y = along * u.y - w * p.y;
}

void ZRV2_vector_2d::mirror_across_line(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& line_direction) {
  ZRV2_vector_2d n;
  unit(n, ZRV2_vector_2d(line_direction.y, -line_direction.x));
  // Twice the signed distance to the line, measured along n. The direction may have any non-zero
  // length, since n is normalised.
  const double k = 2.0 * (n.x * (line_point.x - x) + n.y * (line_point.y - y));
  x += k * n.x;
  y += k * n.y;
}

bool ZRV2_vector_2d::equals_within(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, const ZRV2_tolerance_2d& tolerance,
                                   bool exact) {
  if (exact) return distance(a, b) < zrv2_zero_length();
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  // Comparing squares spares the root; the test is strict, so a distance equal to the tolerance
  // fails.
  return dx * dx + dy * dy < tolerance.distance_squared;
}

bool ZRV2_vector_2d::is_unit_within(const ZRV2_vector_2d& v, double tolerance) {
  return tolerance > std::fabs(length(v) - 1.0);
}

ZRV2_vector_2d& zrv2_matrix_times_vector_2d(ZRV2_vector_2d& out, const double* column_major, int rows,
                                            const ZRV2_vector_2d& v) {
  if (column_major == nullptr || rows < 2) {
    // No 2 x 2 block to multiply by: answer the zero vector rather than read outside the storage.
    out.x = 0.0;
    out.y = 0.0;
    return out;
  }
  // Both components are read first so that out may be v itself.
  const double vx = v.x;
  const double vy = v.y;
  // Columns lie rows apart, so with 4 rows the block uses elements 0, 1, 4 and 5.
  out.x = column_major[0] * vx + column_major[rows] * vy;
  out.y = column_major[1] * vx + column_major[rows + 1] * vy;
  return out;
}

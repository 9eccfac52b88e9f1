/*
 * Computes the signed distance from a point to an ellipse, negative inside. The point is expressed
 * in the ellipse's axes and folded by symmetry into the first quadrant, longer semi-axis first.
 * Closed forms then handle points on an axis and bisection the rest, and the sign comes last from
 * the implicit equation. Null, another kind or non-finite input gives 0.
 */
#include "geometry/curves/ellipse_signed_offset.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

// Root s of (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1 by bisection; g is the value at s = 0.
double nearest_root(double r0, double z0, double z1, double g) {
  const double n0 = r0 * z0;
  // Here the second term is exactly 1, so the sum exceeds 1 and the root lies above; the sum falls
  // as s grows.
  double s0 = z1 - 1.0;
  double s1 = g < 0.0 ? 0.0 : std::hypot(n0, z1) - 1.0;
  double s = 0.0;
  for (int i = 0; i < 1100; ++i) {
    s = 0.5 * (s0 + s1);
    // The midpoint meets an end once no double lies between them.
    if (s == s0 || s == s1) break;
    const double q0 = n0 / (s + r0);
    const double q1 = z1 / (s + 1.0);
    const double value = q0 * q0 + q1 * q1 - 1.0;
    if (value > 0.0) {
      s0 = s;
    } else if (value < 0.0) {
      s1 = s;
    } else {
      break;
    }
  }
  return s;
}

// Distance from (y0, y1), both >= 0, to the ellipse with semi-axes e0 >= e1 > 0 on the axes.
double distance_first_quadrant(double e0, double e1, double y0, double y1) {
  if (y1 > 0.0) {
    if (y0 > 0.0) {
      const double z0 = y0 / e0;
      const double z1 = y1 / e1;
      const double g = z0 * z0 + z1 * z1 - 1.0;
      if (g == 0.0) return 0.0;
      const double r0 = (e0 / e1) * (e0 / e1);
      const double s = nearest_root(r0, z0, z1, g);
      const double x0 = r0 * y0 / (s + r0);
      const double x1 = y1 / (s + 1.0);
      return std::hypot(x0 - y0, x1 - y1);
    }
    return std::fabs(y1 - e1);
  }
  const double numer = e0 * y0;
  const double denom = e0 * e0 - e1 * e1;
  // With e0 = 2, e1 = 1, y0 = 1: 2 < 3, so the foot is (1.33, 0.75), 0.82 away, nearer than the
  // vertex at 1. A circle has denom 0 and skips this division.
  if (numer < denom) {
    const double q = numer / denom;
    const double x0 = e0 * q;
    const double x1 = e1 * std::sqrt(std::max(0.0, 1.0 - q * q));
    return std::hypot(x0 - y0, x1);
  }
  return std::fabs(y0 - e0);
}

}  // namespace

double zrv2_ellipse_signed_offset(const ZRV2_vector_2d& p, ZRV2_geometry* ellipse) {
  if (ellipse == nullptr || ellipse->kind() != ELLIPSE) return 0.0;
  ZRV2_vector_2d c, u;
  ellipse->ellipse_center(c, 1);
  ellipse->ellipse_direction(u, 1);
  u.normalise();
  double a = std::fabs(ellipse->ellipse_major_radius(1));
  double b = std::fabs(ellipse->ellipse_minor_radius(1));
  const ZRV2_vector_2d v(p.x - c.x, p.y - c.y);
  double y0 = std::fabs(v.x * u.x + v.y * u.y);
  double y1 = std::fabs(-v.x * u.y + v.y * u.x);
  if (!(std::isfinite(y0) && std::isfinite(y1) && std::isfinite(a) && std::isfinite(b))) return 0.0;
  // Swapping both pairs keeps r0 >= 1, which the bisection's upper bound needs.
  if (a < b) {
    std::swap(a, b);
    std::swap(y0, y1);
  }
  if (!(b > 0.0)) return std::hypot(std::max(0.0, y0 - a), y1);  // a segment of length 2a
  const double d = distance_first_quadrant(a, b, y0, y1);
  const double level = (y0 / a) * (y0 / a) + (y1 / b) * (y1 / b);
  return level < 1.0 ? -d : d;
}

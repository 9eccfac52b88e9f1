// Meetings of a circle and an ellipse, found by the tests themselves: the ellipse is walked by its own
// parameter (degrees) and a sign change of the distance from the circle's centre less the radius is
// bisected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace zrv_test {

struct Place {
  double x, y;
};

struct EllipseShape {
  Place centre;
  Place major;  // unit major direction
  double major_radius, minor_radius;
};

// The point at parameter t (degrees): the centre plus the major radius along the major direction and
// the minor radius along its left normal.
inline Place ellipse_point(const EllipseShape& e, double t) {
  const double degree = 3.141592653589793 / 180.0;
  const double s = std::sin(t * degree), k = std::cos(t * degree);
  const double u = e.major_radius * k, v = e.minor_radius * s;
  return {e.centre.x + u * e.major.x - v * e.major.y, e.centre.y + u * e.major.y + v * e.major.x};
}

// The meeting of the ellipse with the circle (centre c, radius r) whose parameter lies in [lo, hi].
inline Place circle_ellipse_meeting(const EllipseShape& e, Place c, double r, double lo, double hi) {
  const auto gap = [&](double t) {
    const Place p = ellipse_point(e, t);
    return std::hypot(p.x - c.x, p.y - c.y) - r;
  };
  EXPECT_LT(gap(lo) * gap(hi), 0.0) << "no single meeting in [" << lo << ", " << hi << "]";
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (gap(lo) * gap(mid) <= 0.0) hi = mid;
    else lo = mid;
  }
  return ellipse_point(e, 0.5 * (lo + hi));
}

}  // namespace zrv_test

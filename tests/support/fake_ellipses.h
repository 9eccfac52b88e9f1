// Ellipses for the fake application. A fake geometry of type ZRV_ELLIPSE keeps its centre in x, y, its
// major direction in dx, dy and its major radius in radius; the minor radii are kept in a side table
// that a test clears when it ends.
#pragma once

#include <cmath>
#include <map>

#include "support/fake_application.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

inline std::map<const FakeGeometry*, double>& ellipse_minor_radii() {
  static std::map<const FakeGeometry*, double> radii;
  return radii;
}

namespace fake_ellipse_callbacks {
inline FakeGeometry* fake(void* g) { return static_cast<FakeGeometry*>(g); }
inline void centre(double* p, void* g) {
  p[0] = fake(g)->x;
  p[1] = fake(g)->y;
}
inline void direction(double* d, void* g) {
  d[0] = fake(g)->dx;
  d[1] = fake(g)->dy;
}
inline double major(void* g) { return fake(g)->radius; }
inline double minor(void* g) { return ellipse_minor_radii()[fake(g)]; }
inline void set_major(double r, void* g) { fake(g)->radius = r; }
inline void set_minor(double r, void* g) { ellipse_minor_radii()[fake(g)] = r; }
}  // namespace fake_ellipse_callbacks

// The application answers the ellipse enquiries and takes new radii from the side table.
inline void install_ellipse_callbacks(FakeApplication& app) {
  app.table().ellipse_center = fake_ellipse_callbacks::centre;
  app.table().ellipse_direction = fake_ellipse_callbacks::direction;
  app.table().ellipse_major_radius = fake_ellipse_callbacks::major;
  app.table().ellipse_minor_radius = fake_ellipse_callbacks::minor;
  app.table().set_major_radius = fake_ellipse_callbacks::set_major;
  app.table().set_minor_radius = fake_ellipse_callbacks::set_minor;
}

// A fake ellipse at centre (cx, cy) with major direction (dx, dy) and the two radii.
inline FakeGeometry* add_ellipse(FakeApplication& app, double cx, double cy, double dx, double dy, double major,
                                 double minor) {
  FakeGeometry* const g = app.add_line(cx, cy, dx, dy);
  g->type = ZRV_ELLIPSE;
  g->radius = major;
  ellipse_minor_radii()[g] = minor;
  return g;
}

// The smallest distance from (x, y) to the ellipse centred at (cx, cy) with unit major direction
// (ux, uy) and radii a and b: a dense scan refined by golden sections.
inline double ellipse_distance(double cx, double cy, double ux, double uy, double a, double b, double x, double y) {
  constexpr double kTwoPi = 6.283185307179586;
  const auto px = [&](double t) { return cx + a * std::cos(t) * ux - b * std::sin(t) * uy; };
  const auto py = [&](double t) { return cy + a * std::cos(t) * uy + b * std::sin(t) * ux; };
  const int n = 4000;
  double best_t = 0.0, best = 1e300;
  for (int i = 0; i < n; ++i) {
    const double t = kTwoPi * i / n;
    const double d = std::hypot(px(t) - x, py(t) - y);
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double lo = best_t - kTwoPi / n, hi = best_t + kTwoPi / n;
  const double g = 0.6180339887498949;
  for (int i = 0; i < 100; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (std::hypot(px(m1) - x, py(m1) - y) < std::hypot(px(m2) - x, py(m2) - y)) hi = m2;
    else lo = m1;
  }
  const double t = 0.5 * (lo + hi);
  return std::hypot(px(t) - x, py(t) - y);
}

}  // namespace zrv_test

#pragma once
// A fixed clamped cubic spline for sketches against curves, with the test's own evaluation of it.

#include <cmath>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_sketch_spline {

constexpr double kTolerance = 1e-7;

// Cubic B-spline with clamped uniform knots 0 .. 3, by de Boor's algorithm.
struct Cubic {
  std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  std::vector<double> xy = {0, 0, 1, 2, 3, 2.5, 4, 0, 6, -1, 7, 1};
  double point(double u, int c) const {
    const int p = 3;
    const int n = static_cast<int>(xy.size() / 2);
    int k = p;
    while (k < n - 1 && u >= knots[static_cast<size_t>(k + 1)]) ++k;
    double d[4];
    for (int j = 0; j <= p; ++j) d[j] = xy[static_cast<size_t>(2 * (j + k - p) + c)];
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const double lo = knots[static_cast<size_t>(j + k - p)];
        const double hi = knots[static_cast<size_t>(j + 1 + k - r)];
        const double alpha = (u - lo) / (hi - lo);
        d[j] = (1.0 - alpha) * d[j - 1] + alpha * d[j];
      }
    return d[p];
  }
  // The parameter of the spline point nearest (x, y) by a signed measure f(u) minimised over [0, 3]:
  // a dense scan refined by golden sections.
  template <class F>
  double minimise(const F& f) const {
    const int n = 6000;
    double best_u = 0.0, best = 1e300;
    for (int i = 0; i <= n; ++i) {
      const double u = 3.0 * i / n;
      const double v = f(u);
      if (v < best) {
        best = v;
        best_u = u;
      }
    }
    double lo = std::fmax(0.0, best_u - 3.0 / n), hi = std::fmin(3.0, best_u + 3.0 / n);
    const double g = 0.6180339887498949;
    for (int i = 0; i < 100; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (f(m1) < f(m2)) hi = m2;
      else lo = m1;
    }
    return 0.5 * (lo + hi);
  }
  double distance_to(double x, double y) const {
    const auto f = [&](double u) { return std::hypot(point(u, 0) - x, point(u, 1) - y); };
    return f(minimise(f));
  }
};

}  // namespace zrv_sketch_spline

#pragma once
// Points of the plane as sketch tests measure them, and the moved starts they solve from.

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace zrv_test::plane {

struct Point {
  double x, y;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }

inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline Point unit(Point a) { return (1.0 / std::hypot(a.x, a.y)) * a; }
inline Point turned(Point a, double angle) {
  return {std::cos(angle) * a.x - std::sin(angle) * a.y, std::sin(angle) * a.x + std::cos(angle) * a.y};
}

// p moved by up to `amount`, differently per index i.
inline Point moved(Point p, int i, double amount, double phase) {
  return {p.x + amount * std::sin(1.7 * i + phase), p.y + amount * std::cos(2.3 * i + phase)};
}

// A moved start: how far each point is moved, and the phase of the moves.
struct Start {
  double amount;
  double phase;
};

// A curve as a test measures it: a point at parameter t and the range of t.
struct Curve {
  std::function<Point(double)> at;
  double lower = 0.0, upper = 1.0;
  bool closed = false;

  // The smallest distance from p to the curve: a dense scan refined by golden sections.
  double distance_to(Point p) const {
    const int n = 4000;
    const double span = upper - lower;
    double best_t = lower, best = 1e300;
    for (int i = 0; i <= n; ++i) {
      const double t = lower + span * i / n;
      const double d = dist(at(t), p);
      if (d < best) {
        best = d;
        best_t = t;
      }
    }
    double lo = best_t - span / n, hi = best_t + span / n;
    if (!closed) {
      lo = std::max(lo, lower);
      hi = std::min(hi, upper);
    }
    const double g = 0.6180339887498949;
    for (int i = 0; i < 200; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (dist(at(m1), p) < dist(at(m2), p)) hi = m2;
      else lo = m1;
    }
    return std::min(best, dist(at(0.5 * (lo + hi)), p));
  }
  // The smallest and largest signed distance of the curve from the line through q along unit d
  // (left positive): a tangent line touches the curve with one side only, at zero.
  std::pair<double, double> side_range(Point q, Point d) const {
    const int n = 20000;
    double low = 1e300, high = -1e300;
    for (int i = 0; i <= n; ++i) {
      const double s = cross(d, at(lower + (upper - lower) * i / n) - q);
      low = std::min(low, s);
      high = std::max(high, s);
    }
    return {low, high};
  }
};

}  // namespace zrv_test::plane

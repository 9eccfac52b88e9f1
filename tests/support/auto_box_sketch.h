#pragma once
// Automatic constraining and dimensioning sketches that cost the solver the most work for their
// size: ordinary points, lines and circles scattered over a 10 x 10 box and constrained with a
// linear tolerance as large as the box, so that nearly every pair is a candidate of nearly every
// kind; and a parametric curve whose application evaluator answers NaN beside a point, a line, a
// circle and a second such curve. Shared by the tests and the benchmarks.

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

// A small deterministic generator, so that every run scatters the same sketch.
class BoxScatter {
 public:
  explicit BoxScatter(std::uint64_t seed) : state_(seed) {}
  double uniform(double lo, double hi) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

inline constexpr double kBoxSize = 10.0;
inline constexpr double kBoxTolerance = 10.0;  // linear and angular tolerance of the box runs

class AutoBoxSketch {
 public:
  AutoBoxSketch() {
    h = new (memory_) ZRV_dimension_system(nullptr);
    app.enable_automatic_reports();
  }
  ~AutoBoxSketch() { ZRV_delete_dimension_system(h); }
  AutoBoxSketch(const AutoBoxSketch&) = delete;
  AutoBoxSketch& operator=(const AutoBoxSketch&) = delete;

  // Registers the table (after the test edited it) and adds `count` geometries, in turn a point, a
  // line and a circle, scattered over the box.
  void build(int count, std::uint64_t seed = 7) {
    app.register_with(h);
    BoxScatter r(seed);
    for (int i = 0; i < count; ++i) {
      FakeGeometry* g = nullptr;
      switch (i % 3) {
        case 0:
          g = app.add_point(r.uniform(0, kBoxSize), r.uniform(0, kBoxSize));
          break;
        case 1: {
          const double angle = r.uniform(0, 3.14159);
          g = app.add_line(r.uniform(0, kBoxSize), r.uniform(0, kBoxSize), std::cos(angle), std::sin(angle));
          break;
        }
        default:
          g = app.add_circle(r.uniform(0, kBoxSize), r.uniform(0, kBoxSize), r.uniform(0.5, 3.0));
          break;
      }
      geometries.push_back(g);
      nodes.push_back(ZRV_add_g(h, g));
    }
  }

  int autoconstrain(int mask = 0x3ff, double tolerance = kBoxTolerance) {
    return ZRV_autoconstrain(h, tolerance, tolerance, mask, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                             nullptr, 0);
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  FakeGeometry* geometry(ZRV2_g_node* n) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == n) return geometries[i];
    return nullptr;
  }

  FakeApplication app;
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometries;
  std::vector<ZRV2_g_node*> nodes;

 private:
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
};

// The evaluator of an application whose parametric curves answer NaN everywhere (limits [0, 1]);
// counts its calls.
namespace nan_curve_callbacks {
inline long& calls() {
  static long n = 0;
  return n;
}
inline int limits(double* upper, double* lower, void*) {
  *lower = 0.0;
  *upper = 1.0;
  return 1;
}
inline void evaluate(double* p, double* d1, double* d2, void*, double) {
  ++calls();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double* v : {p, d1, d2}) {
    if (v == nullptr) continue;
    v[0] = nan;
    v[1] = nan;
  }
}
inline void direction(double* d, void*) {
  d[0] = 1.0;
  d[1] = 0.0;
}
inline int no_discontinuities(void*) { return 0; }
}  // namespace nan_curve_callbacks

// Two parametric curves that answer NaN, with a point, a line and a circle, in the box.
inline void build_nan_curve_sketch(AutoBoxSketch& s) {
  FakeApplication& app = s.app;
  app.table().parametric_limits = nan_curve_callbacks::limits;
  app.table().parametric_evaluator = nan_curve_callbacks::evaluate;
  app.table().parametric_direction = nan_curve_callbacks::direction;
  app.table().parametric_n_discons = nan_curve_callbacks::no_discontinuities;
  s.build(3, 11);
  for (int i = 0; i < 2; ++i) {
    FakeGeometry* const g = app.add_point(1.0 + 3.0 * i, 2.0);
    g->type = ZRV_PARAMETRIC;
    s.geometries.push_back(g);
    s.nodes.push_back(ZRV_add_g(s.h, g));
  }
}

}  // namespace zrv_test

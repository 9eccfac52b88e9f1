#pragma once
// Shared pieces of the Newton tests: a context record and a test curve whose range, period and
// discontinuities are set by the test. The curve is the x axis, t -> (t, 0); each discontinuity i
// (numbered from 1) has its own tangents before and after.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/newton/bound_handler.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace newton_test {

constexpr double kPi = 3.141592653589793;
constexpr double kTolP = 1e-10;

struct Discon {
  double t;
  ZRV2_vector_2d before;
  ZRV2_vector_2d after;
};

class TestCurve : public ZRV2_geometry {
 public:
  TestCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, bool bounded, double lo, double hi)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), bounded_(bounded), lo_(lo), hi_(hi) {}

  void add_discontinuity(double t, ZRV2_vector_2d before, ZRV2_vector_2d after) {
    discons_.push_back({t, before, after});
  }
  void clear_discontinuities() { discons_.clear(); }
  void set_handler(ZRV2_SI_bound_handler* handler) { handler_ = handler; }

  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) point->assign(t, 0.0);
    if (d1 != nullptr) d1->assign(1.0, 0.0);
    if (d2 != nullptr) d2->assign(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = hi_;
    minimum = lo_;
    return bounded_;
  }
  double period() override { return hi_ - lo_; }
  int discontinuity_count() override { return static_cast<int>(discons_.size()); }
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int) override {
    const Discon& d = discons_.at(static_cast<std::size_t>(index));  // counted from 0, as the curves do
    if (parameter != nullptr) *parameter = d.t;
    if (point != nullptr) point->assign(d.t, 0.0);
    if (before != nullptr) *before = d.before;
    if (after != nullptr) *after = d.after;
  }
  double parameter_tolerance() override { return kTolP; }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    *out = handler_;
    return handler_ != nullptr ? 1 : 0;
  }

 private:
  bool bounded_;
  double lo_;
  double hi_;
  std::vector<Discon> discons_;
  ZRV2_SI_bound_handler* handler_ = nullptr;
};

class NewtonFixture : public ::testing::Test {
 protected:
  NewtonFixture() : context(nullptr, 1e-8, 1e-10) {
    state.size_tolerance = 1e-10;
    context.reset_statistics();  // statistics are frozen until a solving operation resets them
  }
  double stat(int entry) const { return context.statistic(entry); }

  ZRV2_manager_globals context;
  ZRV2_solve_state state;
};

// Whether some entry of values lies within tol of x.
inline bool contains_near(const std::vector<double>& values, double x, double tol) {
  for (double v : values) {
    if (std::fabs(v - x) < tol) return true;
  }
  return false;
}

inline const ZRV2_vector_2d kAlong(1.0, 0.0);
inline const ZRV2_vector_2d kUp(0.0, 1.0);

}  // namespace newton_test

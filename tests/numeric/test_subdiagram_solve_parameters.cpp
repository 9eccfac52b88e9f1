// Start values of help parameters on parametric curves: moving a parameter off a shared singular
// point.

#include <gtest/gtest.h>

#include <functional>

#include "geometry/objects/geometry.h"
#include "nodekinds/terms_fixture.h"
#include "numeric/subdiagram_strategy.h"

namespace {

using V = ZRV2_vector_2d;

// A kit-made parametric curve on [0, 1] given by its point and second derivative.
class ScriptedCurve : public ZRV2_geometry {
 public:
  ScriptedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, std::function<V(double)> point_,
                std::function<V(double)> second_)
      : ZRV2_geometry(kGKindParametric, nullptr, state, context, 1),
        point(std::move(point_)),
        second(std::move(second_)) {}
  void evaluate(double t, V* p, V* d1, V* d2, int, int) override {
    if (p != nullptr) *p = point(t);
    if (d1 != nullptr) *d1 = V(1.0, 0.0);
    if (d2 != nullptr) *d2 = second(t);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 1.0;
    minimum = 0.0;
    return true;
  }
  double parameter_tolerance() override { return 1e-3; }  // the nudge is 0.01

  std::function<V(double)> point;
  std::function<V(double)> second;
};

struct NudgeCase {
  const char* name;
  double t;
  bool other_singular;
  bool bad_below;  // the curve is singular at t - 0.01 and meets the other curve's point there
  bool bad_above;
  double expected;
};

class NudgeParameterTest : public terms_test::TermsFixture, public ::testing::WithParamInterface<NudgeCase> {
 protected:
  ZRV2_solve_state* state() { return &dimension_system.counts.solve_state; }
};

TEST_P(NudgeParameterTest, MovesOffASharedSingularPoint) {
  const NudgeCase& c = GetParam();
  state()->size_tolerance = 0.01;  // singular: second derivative of length 0.1 or less
  const V meet(2.0, 3.0);
  ScriptedCurve other(
      state(), context(), [&](double) { return meet; },
      [&](double) { return c.other_singular ? V(0.0, 0.0) : V(5.0, 0.0); });
  // Below t the curve sits at the meeting point when bad_below, above it when bad_above.
  ScriptedCurve curve(
      state(), context(),
      [&](double s) {
        return (s < c.t ? c.bad_below : s > c.t ? c.bad_above : true) ? meet : V(9.0, 9.0);
      },
      [&](double s) {
        return (s < c.t ? c.bad_below : s > c.t ? c.bad_above : true) ? V(0.0, 0.0) : V(5.0, 0.0);
      });
  EXPECT_NEAR(zrv2_nudge_parameter(c.t, 0.25, &curve, &other), c.expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Cases, NudgeParameterTest,
                         ::testing::Values(NudgeCase{"OtherCurveRegular", 0.5, false, true, false, 0.5},
                                           NudgeCase{"SingularBelowMovesUp", 0.5, true, true, false, 0.51},
                                           NudgeCase{"SingularAboveMovesDown", 0.5, true, false, true, 0.49},
                                           NudgeCase{"SingularOnBothSidesStays", 0.5, true, true, true, 0.5},
                                           NudgeCase{"RegularOnBothSidesStays", 0.5, true, false, false, 0.5},
                                           // At the range end the upper candidate is clamped back onto t itself.
                                           NudgeCase{"ClampedAtTheUpperEnd", 1.0, true, true, false, 1.0}),
                         [](const ::testing::TestParamInfo<NudgeCase>& info) { return std::string(info.param.name); });

}  // namespace

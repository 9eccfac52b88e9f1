// Curve sampling tests, the second-order tolerance and the tangency comparisons' refusal of
// incomplete records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "resolve/curve_sampling.h"
#include "resolve/resolve_record.h"
#include "resolve/size_tests.h"
#include "codes_fixture.h"

namespace codes_test {
namespace {

// A circular arc of radius r about the origin, parameter t at angle t, with one discontinuity at pi.
class ArcCurve : public ZRV2_geometry {
 public:
  ArcCurve(double r, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), r_(r) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(r_ * std::cos(t), r_ * std::sin(t));
    if (d1 != nullptr) *d1 = V(-r_ * std::sin(t), r_ * std::cos(t));
    if (d2 != nullptr) *d2 = V(-r_ * std::cos(t), -r_ * std::sin(t));
  }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, V*, V*, V*, int) override { *parameter = std::numbers::pi; }
  bool parameters_coincide(double a, double b) override { return std::fabs(a - b) < 1e-9; }

 private:
  double r_;
};

class CurveSamplingTest : public CodesFixture {
 protected:
  ZRV2_geometry* arc(double r) { return keep(std::make_unique<ArcCurve>(r, &state, ctx())); }
};

TEST_F(CurveSamplingTest, SecondOrderToleranceFollowsTheSizeTolerance) {
  // m = size / (5 x relative) and the bound is 2 x linear / m^2.
  const double m = state.size_tolerance / (5.0 * ctx()->relative_tolerance);
  const double bound = 2.0 * lin() / (m * m);
  EXPECT_TRUE(zrv2_within_second_order_tolerance(0.99 * bound, ctx(), &state));
  EXPECT_TRUE(zrv2_within_second_order_tolerance(-0.99 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_within_second_order_tolerance(1.01 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_within_second_order_tolerance(0.0, nullptr, &state));
}

// A size of at least one linear resolution is positive and one below minus it is not, whatever the
// zero-radius option; in between the geometry's zero-radius permission answers.
TEST_F(CurveSamplingTest, PositiveSizeAtTheLinearResolutionAndInBetween) {
  ZRV2_geometry* const g = arc(1.0);
  struct Case {
    double size;
    bool zero_allowed;
    bool positive;
  };
  const Case cases[] = {
      {1.0, false, true},   {lin(), false, true},       {lin(), true, true},        {0.5 * lin(), false, false},
      {0.0, true, true},    {-0.5 * lin(), true, true}, {-lin(), false, false},     {-2.0 * lin(), true, false},
      {std::nan(""), true, false},
  };
  for (const Case& c : cases) {
    ctx()->options->set(c.zero_allowed ? ZRV_OP_ALLOW_ZERO_RADIUS_ON : ZRV_OP_ALLOW_ZERO_RADIUS_OFF);
    EXPECT_EQ(zrv2_is_positive_size(g, c.size), c.positive) << c.size << " " << c.zero_allowed;
  }
}

TEST_F(CurveSamplingTest, CurvatureSmallnessFollowsTheSizeToleranceNotTheLinearTolerance) {
  // a = size tolerance / (5 x relative) and the bound is 2 x linear resolution / a^2. The linear
  // tolerance, 0 in every solve, is set far apart so that reading it moves the bound by orders of
  // magnitude (with 0 every curvature would count as small).
  state.size_tolerance = 1.0e-3;
  state.linear_tolerance = 1.0e-6;
  const double a = state.size_tolerance / (5.0 * ctx()->relative_tolerance);
  const double bound = 2.0 * lin() / (a * a);
  struct Case {
    double curvature;
    bool small;
  };
  const Case cases[] = {
      {0.0, true}, {0.99 * bound, true}, {-0.99 * bound, true}, {1.01 * bound, false}, {-1.01 * bound, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curvature);
    EXPECT_EQ(zrv2_curvature_is_small(c.curvature, ctx(), &state), c.small);
  }
  state.linear_tolerance = 0.0;
  EXPECT_FALSE(zrv2_curvature_is_small(1.01 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_curvature_is_small(0.0, nullptr, &state));
}

TEST_F(CurveSamplingTest, ArcSingularityAndStraightnessBySize) {
  ZRV2_geometry* big = arc(2.0);
  ZRV2_geometry* tiny = arc(1e-14);
  EXPECT_FALSE(big->is_singular_at(0.3));
  EXPECT_TRUE(tiny->is_singular_at(0.3));
  EXPECT_FALSE(big->is_straight_between(0.0, 1.0));
  EXPECT_TRUE(tiny->is_straight_between(0.0, 1.0));
  // A radius-1000 arc: the second derivative is large, so no span counts as straight.
  EXPECT_FALSE(arc(1000.0)->is_straight_between(0.0, 1e-9));
}

TEST_F(CurveSamplingTest, DiscontinuityIndexIsOneBased) {
  ZRV2_geometry* a = arc(1.0);
  EXPECT_EQ(a->find_discontinuity_at(std::numbers::pi), 1);
  EXPECT_EQ(a->find_discontinuity_at(0.5), 0);
  EXPECT_EQ(point(0.0, 0.0)->find_discontinuity_at(0.5), 0);
}

TEST_F(CurveSamplingTest, TangencyComparisonsRefuseIncompleteRecords) {
  ZRV2_geometry* e = arc(2.0);
  ZRV2_resolve_record no_data(e, line(0.0, 1.0, 1.0, 0.0), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record no_b(e, nullptr, data(ZRV_HALF_SPACE_LEFT), 1, 0.0, nullptr);
  EXPECT_EQ(zrv2_tangencies_coincide(&no_data, &no_b), 0);
  EXPECT_EQ(zrv2_tangencies_coincide(nullptr, nullptr), 0);
  EXPECT_FALSE(zrv2_tangency_away_from_discontinuity(&no_data, &no_b));
  EXPECT_FALSE(zrv2_tangency_away_from_discontinuity(nullptr, &no_b));
}

}  // namespace
}  // namespace codes_test

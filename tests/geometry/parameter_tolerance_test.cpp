// The parameter tolerance of a curve scales with the size of its parameter range.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/curves/ellipse.h"
#include "geometry/curves/parameter_tolerance.h"
#include "geometry_fixture.h"

namespace {

using V = ZRV2_vector_2d;

// A curve with given limits and nothing else.
class LimitedCurve : public ZRV2_geometry {
 public:
  LimitedCurve(double lo, double hi, ZRV2_solve_state* s, ZRV2_manager_globals* k)
      : ZRV2_geometry(PARAMETRIC, nullptr, s, k, 1), lo_(lo), hi_(hi) {}
  bool limits(double& hi, double& lo) override {
    hi = hi_;
    lo = lo_;
    return true;
  }

 private:
  double lo_, hi_;
};

class ParameterToleranceTest : public geometry_test::GeometryFixture {};

// The largest of the range's length and the two limits' magnitudes, times the relative tolerance.
TEST_F(ParameterToleranceTest, LargestOfRangeAndLimitsTimesTheRelativeTolerance) {
  const double rel = ctx()->relative_tolerance;
  ASSERT_GT(rel, 0.0);
  struct Case {
    double lo, hi, scale;
  } cases[] = {
      {0.0, 2.0, 2.0},    // the range
      {1.0, 5.0, 5.0},    // the upper limit beyond the range's length
      {-7.0, -3.0, 7.0},  // the lower limit's magnitude
      {-2.0, 3.0, 5.0},   // a range across zero
      {4.0, 4.0, 4.0},    // an empty range still has its position
  };
  for (const Case& c : cases) {
    LimitedCurve curve(c.lo, c.hi, &state, ctx());
    EXPECT_DOUBLE_EQ(zrv2_parameter_tolerance_of(&curve), c.scale * rel) << c.lo << " " << c.hi;
  }
  EXPECT_EQ(zrv2_parameter_tolerance_of(nullptr), 0.0);
  // The ellipse's own tolerance is that of its full turn.
  ZRV2_ellipse e(nullptr, V(1.0, 2.0), V(1.0, 0.0), 3.0, 1.0, &state, ctx());
  EXPECT_DOUBLE_EQ(e.parameter_tolerance(), 2.0 * 3.141592653589793 * rel);
}

}  // namespace

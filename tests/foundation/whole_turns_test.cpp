#include "foundation/values/whole_turns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
using zrv2_numeric::reduced_angle;

// Every value comes back in [-pi, pi] and a whole number of turns from where it was; near values keep
// the exact turn-by-turn result, far ones (which used to loop for ever) end.
TEST(WholeTurnsTest, AnglesComeBackWithinHalfATurnOfZero) {
  struct Case {
    double value;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {0.5, 0.5, 0.0},
      {kPi, kPi, 0.0},
      {-kPi, -kPi, 0.0},
      {kPi + 0.25, 0.25 - kPi, 1e-15},
      {-kPi - 0.25, kPi - 0.25, 1e-15},
      {0.3 + 5 * kTwoPi, 0.3, 1e-14},
      {-0.3 - 100 * kTwoPi, -0.3, 1e-12},
      {0.3 + 1000 * kTwoPi, 0.3, 1e-11},  // beyond the step count: by the remainder
      {1e12, std::remainder(1e12, kTwoPi), 1e-3},
  };
  for (const Case& c : cases) {
    const double r = reduced_angle(c.value);
    EXPECT_NEAR(r, c.expected, c.tolerance) << c.value;
    EXPECT_LE(std::fabs(r), kPi) << c.value;
  }
  // Near values: the same arithmetic as stepping one turn at a time.
  double stepped = 2.0 + 7 * kTwoPi;
  const double start = stepped;
  while (stepped > kPi) stepped -= kTwoPi;
  EXPECT_EQ(reduced_angle(start), stepped);
  // Values a host can store where one step changes nothing, and non-finite values.
  for (const double huge : {1e300, -1e300, std::numeric_limits<double>::max()}) {
    EXPECT_LE(std::fabs(reduced_angle(huge)), kPi) << huge;
  }
  EXPECT_TRUE(std::isnan(reduced_angle(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(reduced_angle(-std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(reduced_angle(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace

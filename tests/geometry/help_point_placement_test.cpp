#include "geometry/queries/help_point_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kTwoPi = 6.283185307179586;

TEST(CyclicCounterTest, PeriodThreeRunsTwoThreeOneTwo) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
  EXPECT_DOUBLE_EQ(zrv2_cycle_counter_fraction(counter), 2.0 / 3.0);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 1);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
}

TEST(CyclicCounterTest, DefaultPeriodRestartAndSetPosition) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 0);
  EXPECT_EQ(counter.period, 10);
  EXPECT_EQ(zrv2_cycle_counter_restart(counter, 7), 1);  // answers the old restart position
  EXPECT_EQ(counter.position, 7);
  zrv2_cycle_counter_next(counter);
  zrv2_cycle_counter_reset(counter);
  EXPECT_EQ(counter.position, 7);

  struct Case {
    int period, value, position;
  } cases[] = {{4, 6, 2}, {4, 8, 1}, {4, 3, 3}, {0, 5, 1}, {-2, 5, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(zrv2_cycle_counter_set_position(counter, c.period, c.value), 1);
    EXPECT_EQ(counter.period, c.period);
    EXPECT_EQ(counter.position, c.position) << c.period << " " << c.value;
  }
  zrv2_cycle_counter_set(counter, 5);
  EXPECT_EQ(counter.position, 1);
  EXPECT_EQ(counter.period, 5);
}

TEST(PlacementCodeTest, CodesKeepTheirNumbers) {
  EXPECT_EQ(kPlacementFailed, 0);
  EXPECT_EQ(kPlacementNoAgreement, 1);
  EXPECT_EQ(kPlacementOpposite, 2);
  EXPECT_EQ(kPlacementConsistent, 3);
}

class HelpPointsAgreeTest : public GeometryFixture {};

TEST_F(HelpPointsAgreeTest, CircleWithinOneDegreeLineAlwaysEllipseAcrossTwoPi) {
  ZRV2_circle circle(V(1.0, 1.0), 2.0, &state, ctx());
  auto at_degrees = [&](double degrees) {
    auto h = std::make_unique<ZRV2_help_vector>(ctx());
    const double a = degrees * kTwoPi / 360.0;
    h->set_position(V(1.0 + 2.0 * std::cos(a), 1.0 + 2.0 * std::sin(a)), &state);
    return h;
  };
  auto h0 = at_degrees(30.0);
  EXPECT_TRUE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(30.5).get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(32.0).get()));

  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  EXPECT_TRUE(zrv2_help_points_agree(&line, h0.get(), at_degrees(170.0).get()));
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(zrv2_help_points_agree(&point, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(nullptr, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), nullptr));

  ZRV2_geometry ellipse(ELLIPSE, nullptr, &state, ctx(), 1);
  ZRV2_help_parameter a(nullptr, 0.01, ctx());
  ZRV2_help_parameter b(nullptr, kTwoPi - 0.005, ctx());
  ZRV2_help_parameter c(nullptr, 0.05, ctx());
  EXPECT_TRUE(zrv2_help_points_agree(&ellipse, &a, &b));
  EXPECT_FALSE(zrv2_help_points_agree(&ellipse, &a, &c));
}

TEST(SetTwoHelpParametersTest, SetsBothAndAnswersThree) {
  ZRV2_help_parameter a;
  ZRV2_help_parameter b;
  EXPECT_EQ(zrv2_set_two_help_parameters(&a, &b, 0.25, 0.75), 3);
  EXPECT_DOUBLE_EQ(a.stored_parameter(), 0.25);
  EXPECT_DOUBLE_EQ(b.stored_parameter(), 0.75);
  EXPECT_EQ(zrv2_set_two_help_parameters(nullptr, &b, 0.1, 0.2), 3);
}

}  // namespace
}  // namespace geometry_test

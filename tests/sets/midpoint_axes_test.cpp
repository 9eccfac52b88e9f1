// A point placed at the crossing of the symmetry axes of two midpoint stars.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "resolve/config_fixture.h"
#include "sets/midpoint_axes.h"

namespace {

using config_test::ConfigFixture;

class MidpointAxesTest : public ConfigFixture {};

TEST_F(MidpointAxesTest, PointGoesToTheCrossingOfTwoPointAxes) {
  auto g = point(5, 5);
  auto e1 = point(0, 0);
  auto e2 = point(2, 0);  // axis x = 1
  auto e3 = point(0, 0);
  auto e4 = point(0, 4);  // axis y = 2
  ZRV2_transform_2d t;
  ASSERT_EQ(2, zrv2_place_on_two_symmetry_axes(g.get(), e1.get(), e2.get(), 0, e3.get(), e4.get(), 0, t));
  EXPECT_NEAR(-4.0, t.tx, 1e-12);
  EXPECT_NEAR(-3.0, t.ty, 1e-12);
}

TEST_F(MidpointAxesTest, LineBisectorModePicksTheAxis) {
  // Lines y = 0 and x = 0: internal bisector y = x or external y = -x (either way through the
  // origin); the point axis x = 1 crosses them at (1, 1) or (1, -1).
  auto g = point(3, 0.5);
  auto la = line(0, 0, 1, 0);
  auto lb = line(0, 0, 0, 1);
  auto e3 = point(0, 0);
  auto e4 = point(2, 0);
  double ys[2];
  for (int mode = 1; mode <= 2; ++mode) {
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_place_on_two_symmetry_axes(g.get(), la.get(), lb.get(), mode, e3.get(), e4.get(), 0, t));
    EXPECT_NEAR(-2.0, t.tx, 1e-12);
    ys[mode - 1] = 0.5 + t.ty;
    EXPECT_NEAR(1.0, std::fabs(ys[mode - 1]), 1e-12);
  }
  EXPECT_NEAR(0.0, ys[0] + ys[1], 1e-12);  // the two modes give the two bisectors
}

TEST_F(MidpointAxesTest, NoPlacementForParallelAxesOrMissingAxes) {
  auto g = point(5, 5);
  auto e1 = point(0, 0);
  auto e2 = point(2, 0);
  auto e3 = point(0, 3);
  auto e4 = point(2, 3);  // parallel axis x = 1
  auto same = point(0, 0);
  ZRV2_transform_2d t;
  EXPECT_EQ(0, zrv2_place_on_two_symmetry_axes(g.get(), e1.get(), e2.get(), 0, e3.get(), e4.get(), 0, t));
  EXPECT_EQ(0, zrv2_place_on_two_symmetry_axes(g.get(), e1.get(), same.get(), 0, e3.get(), e4.get(), 0, t));
  EXPECT_EQ(0, zrv2_place_on_two_symmetry_axes(g.get(), nullptr, e2.get(), 0, e3.get(), e4.get(), 0, t));
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
}

}  // namespace

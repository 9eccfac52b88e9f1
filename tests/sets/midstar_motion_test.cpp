// Prior motions of midpoint-star members follow their partners.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "resolve/config_fixture.h"
#include "sets/closed_form_placement.h"

namespace {

using config_test::ConfigFixture;
using V = ZRV2_vector_2d;

class MidstarMotionTest : public ConfigFixture {
 protected:
  // Moves the geometry in place; the test passes no motion to zrv2_midstar_prior_motion, only
  // geometries shifted this way.
  static void shift(ZRV2_geometry& g, double x, double y) {
    ZRV2_transform_2d t;
    t.translate(V(x, y));
    g.apply_transform(t, 0);
  }
};

TEST_F(MidstarMotionTest, CentreFollowsHalfOfOneMovedEndAndNothingWhenNoneMoved) {
  auto e1 = point(0, 0);
  auto centre = point(1, 0);
  auto e2 = point(2, 0);
  ZRV2_transform_2d out;
  // The leading 1 asks for the motion of the centre, which stays the middle geometry argument in
  // either mode.
  zrv2_midstar_prior_motion(1, e1.get(), centre.get(), e2.get(), out);
  EXPECT_TRUE(out.is_identity(1e-12, 1e-12));
  shift(*e1, 2.0, -4.0);
  // The centre takes the mean of the end motions: ((2, -4) + (0, 0)) / 2 = (1, -2).
  zrv2_midstar_prior_motion(1, e1.get(), centre.get(), e2.get(), out);
  EXPECT_NEAR(1.0, out.tx, 1e-12);
  EXPECT_NEAR(-2.0, out.ty, 1e-12);
}

TEST_F(MidstarMotionTest, EndFollowsTwiceTheCentreLessTheOtherEnd) {
  auto end = point(0, 0);
  auto centre = point(1, 0);
  auto other = point(2, 0);
  shift(*centre, 1.0, 1.0);
  shift(*other, 0.5, 0.0);
  ZRV2_transform_2d out;
  // With 0 the motion is for the first geometry, an end: 2 * (1, 1) - (0.5, 0) = (1.5, 2), which
  // keeps the centre midway.
  zrv2_midstar_prior_motion(0, end.get(), centre.get(), other.get(), out);
  EXPECT_NEAR(1.5, out.tx, 1e-12);
  EXPECT_NEAR(2.0, out.ty, 1e-12);
}

}  // namespace

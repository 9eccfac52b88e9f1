// One-geometry dimensions measure the current size of their geometry, so a radius residual follows
// the radius changes a solve makes.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "nodes/r_node.h"
#include "resolve/resolve_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

class MeasureSizeTest : public resolve_test::ResolveFixture {};

TEST_F(MeasureSizeTest, RadiusFollowsTheCurrentRadiusChange) {
  auto c = circle(0.0, 0.0, 2.0);
  double size = 0.0;
  ASSERT_TRUE(zrv2_measure_size(RADIUS, &size, c.get()));
  EXPECT_DOUBLE_EQ(size, 2.0);
  ZRV2_transform_2d grow;
  grow.rc1 = 0.5;
  c->set_transform_record(grow, 2);  // the record of the current phase
  ASSERT_TRUE(zrv2_measure_size(RADIUS, &size, c.get()));
  EXPECT_DOUBLE_EQ(size, 2.5);
  EXPECT_FALSE(zrv2_measure_size(DISTANCE, &size, c.get()));
  EXPECT_FALSE(zrv2_measure_size(RADIUS, nullptr, c.get()));
}

}  // namespace

// The circle-side decision of the alignment refresh, read from a constraint node's ends and data.

#include <gtest/gtest.h>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/d_node.h"
#include "resolve/circle_side_alignment.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

class CircleSideAlignmentTest : public StarTest {
 protected:
  // A DISTANCE node between a and b whose data records the given half space.
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, int half_space) {
    auto* const d =
        prepared(new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 0.0), a, b, &root()->d_list, DISTANCE, nullptr, 0));
    d->dimension_data()->set_alignment_attribute(half_space, 1, 0);
    return d;
  }
};

// The circle at (0, 2) lies right of the x axis (cross((0, 2), (1, 0)) < 0), so a recorded LEFT
// contradicts the positions and is stale: with explicit signs the third sign
// flips, the half space is swapped and the data marked; the agreeing half space leaves all alone.
TEST_F(CircleSideAlignmentTest, StaleHalfSpaceFlipsTheThirdSign) {
  ZRV2_g_node* const c = circle(0, 2, 1);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_d_node* const stale = distance(c, l, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(zrv2_circle_side_test(stale, 0x41), 1);
  EXPECT_EQ(zrv2_circle_side_alignment(stale, 0x41), 0x45);
  EXPECT_EQ(stale->dimension_data()->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
  EXPECT_TRUE(stale->dimension_data()->test_flag(0x400000u));
  EXPECT_EQ(zrv2_circle_side_test(stale, 0x45), 0);

  ZRV2_d_node* const agreeing = distance(c, l, ZRV_HALF_SPACE_RIGHT);
  EXPECT_EQ(zrv2_circle_side_test(agreeing, 0x41), 0);
  // Implicit signs are not flipped even when stale.
  ZRV2_d_node* const implicit = distance(c, l, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(zrv2_circle_side_alignment(implicit, 0x01), 0x01);
  // Two points: no circle, no test.
  ZRV2_d_node* const points = distance(point(0, 2), point(3, 3), ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(zrv2_circle_side_test(points, 0x41), 0);
  EXPECT_EQ(zrv2_circle_side_test(nullptr, 0x41), 0);
  EXPECT_EQ(zrv2_circle_side_alignment(nullptr, 0x41), 0x41);
}

}  // namespace

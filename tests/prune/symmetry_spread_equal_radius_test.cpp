// The equal-radius sub-rule of the symmetry spread, judged on its own right after the stars are set
// up. The lines A (x = -3) and B (x = 3) mirror each other about the fixed axis X (x = 0), and so do
// C (x = -1, parallel to A) and D (x = 1, parallel to B). The circle K1 touches A and C, K2 touches B
// and D: each fills a strip of width 2, so their radii are equal. The rule adds EQUAL_RADIUS between
// them and releases K2's tangency with B. When C and D are not mirror images nothing is known.

#include <gtest/gtest.h>

#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_spread.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SpreadEqualRadiusTest : public EqualDistanceSketch {};

TEST_F(SpreadEqualRadiusTest, CirclesInMirroredStripsGetEqualRadii) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored ? "C and D mirrored" : "C and D apart");
    const Node x = line(0, 0, 0, 1, true);
    const Node a = line(-3, 0, 0, 1);
    const Node b = line(3.2, 0, 0, 1);
    const Node c = line(-1, 0, 0, 1);
    const Node d = line(1.1, 0, 0, 1);
    const Node k1 = circle(-2, 1, 1);
    const Node k2 = circle(2.1, 1.2, 1.1);
    join(ZRV_PARALLEL, c, a);
    join(ZRV_PARALLEL, d, b);
    join(ZRV_TANGENT, k1, a);
    join(ZRV_TANGENT, k1, c);
    ZRV2_d_node* const k2_on_b = join(ZRV_TANGENT, k2, b);
    join(ZRV_TANGENT, k2, d);
    symmetric(a, b, x);
    if (mirrored) symmetric(c, d, x);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const star = star_of(a, b, x);
      ASSERT_NE(star, nullptr);
      ASSERT_FALSE(released(k2_on_b));
      ASSERT_EQ(added_between(EQUAL_RADIUS, k1, k2), 0);
      EXPECT_EQ(zrv2_prune_axis_symmetric_curves_equal_radius(star->third_spoke, &root()->internal_d_list),
                mirrored ? 1 : 0);
      EXPECT_EQ(added_between(EQUAL_RADIUS, k1, k2), mirrored ? 1 : 0);
      EXPECT_EQ(released(k2_on_b), mirrored);
    });
    restart();
  }
}

}  // namespace

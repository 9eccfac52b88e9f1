// Three points pairwise mirrored about three axes through one point O, each pair on a circle centred
// on its axis, and the lines from O through the three points mirrored as the points are. Two of the
// symmetries and the third point's line through O give the rest: the rule releases the three stars
// and the third point's incidence with its line through O. Without the circle of the third pair
// nothing follows.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/axis_symmetry_points.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SymmetricPointTripleTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  // A circle through a and b, its centre and one more of its points on the axis.
  Node pair_circle(Node a, Node b, Node axis, double cx, double cy, double r) {
    const Node c = circle(cx, cy, r);
    const Node centre = point(cx, cy);
    const Node on_axis = point(cx, cy + r);
    join(ZRV_COINCIDENT, a, c);
    join(ZRV_COINCIDENT, b, c);
    join(ZRV_CONCENTRIC, centre, c);
    join(ZRV_COINCIDENT, centre, axis);
    join(ZRV_COINCIDENT, on_axis, axis);
    join(ZRV_COINCIDENT, on_axis, c);
    return c;
  }
};

TEST_P(SymmetricPointTripleTest, ThreeMirroredPointsAboutConcurrentAxes) {
  const bool third_circle = GetParam();
  const Node o = point(0, 0);
  const Node a1 = line(0, 0, 0, 1);
  const Node a2 = line(0, 0, 0.866, -0.5);
  const Node a3 = line(0, 0, 0.866, 0.5);
  const Node p = point(-2, 3.4), q = point(2, 3.4), r = point(4, -0.1);
  const Node x = line(0, 0, -2, 3.4), y = line(0, 0, 2, 3.4), z = line(0, 0, 4, -0.1);
  for (const Node& l : {a1, a2, a3}) join(ZRV_COINCIDENT, o, l);
  for (const Node& l : {x, y, z}) join(ZRV_COINCIDENT, o, l);
  join(ZRV_COINCIDENT, p, x);
  ZRV2_d_node* const q_on_y = join(ZRV_COINCIDENT, q, y);
  ZRV2_d_node* const r_on_z = join(ZRV_COINCIDENT, r, z);
  pair_circle(p, q, a1, 0, 1, 3.4);
  pair_circle(q, r, a2, 1.7, -1, 3.4);
  if (third_circle) pair_circle(p, r, a3, 1.7, 1, 3.4);
  symmetric(p, q, a1);
  symmetric(q, r, a2);
  symmetric(p, r, a3);
  symmetric(x, y, a1);
  symmetric(y, z, a2);
  symmetric(x, z, a3);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(released(q_on_y));
    EXPECT_EQ(zrv2_prune_symmetric_point_triple(p.node) != 0, third_circle);
    // P's symmetries are read newest first: the pair (P, R) leads, so Q is the third point.
    EXPECT_EQ(released(q_on_y), third_circle);
    EXPECT_FALSE(released(r_on_z));
  });
}

INSTANTIATE_TEST_SUITE_P(ThirdCircle, SymmetricPointTripleTest, ::testing::Bool());

}  // namespace

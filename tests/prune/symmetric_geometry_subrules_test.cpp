// Sub-rules of the symmetric geometry rule on their smallest figures. A circle tangent to its own
// mirror image: from inside the two are one circle, from outside the first touches the axis. A point
// on a line parallel to the axis, with a second point of that line: the images of the two points lie
// on the mirrored parallel, so a line through both images at a given angle to the first line can
// only exist when the images are one point. A line across the axis that a mirrored circle touches is
// its own image, so it runs through the images of its points.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetric_geometry_rule.h"

namespace {

using zrv_test::EqualDistanceSketch;

constexpr double kHalfTurn = 3.14159265358979323846;

// G and N, radius 2, mirrored about the y axis and told tangent; G's centre at (-cx, 0).
struct TangencyCase {
  const char* name;
  double cx;
  bool g_on_axis_told;  // G told tangent to the axis
  int result;
  bool one_circle;    // G and N made one circle
  int axis_tangents;  // TANGENT (G, axis) added
};

class MirroredCircleTangencyTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TangencyCase> {};

TEST_P(MirroredCircleTangencyTest, CircleTangentToItsImage) {
  const TangencyCase c = GetParam();
  const Node x = line(0, 0, 0, 1);
  const Node g = circle(-c.cx, 0, 2);
  const Node n = circle(c.cx, 0, 2);
  join(ZRV_TANGENT, g, n);
  if (c.g_on_axis_told) join(ZRV_TANGENT, g, x);
  symmetric(g, n, x);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(g.node, n.node));
    const int tangents = added_between(TANGENT, g, x);
    EXPECT_EQ(zrv2_mirrored_circle_tangency(g.node, n.node, x.node, &root()->internal_d_list), c.result);
    EXPECT_EQ(same(g.node, n.node), c.one_circle);
    EXPECT_EQ(added_between(TANGENT, g, x) - tangents, c.axis_tangents);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, MirroredCircleTangencyTest,
                         ::testing::Values(TangencyCase{"from_outside_touches_the_axis", 2.1, false, 1, false, 1},
                                           TangencyCase{"from_inside_one_circle", 0.1, false, 1, true, 0},
                                           TangencyCase{"axis_contact_known_adds_nothing", 2.1, true, 0, false, 0}),
                         [](const ::testing::TestParamInfo<TangencyCase>& info) { return info.param.name; });

// G and D on L, parallel to the y axis X; N and E their images; T through N and E at an angle to L.
// An angle that keeps T parallel to L (zero or a half turn), rigid or not, only says again what the
// mirror says: it proves nothing, and a further angle between the same lines is still looked at.
// Before, a zero angle not called rigid made N and E one point although they stand 2 apart.
struct AngleCase {
  const char* name;
  int angles;    // ANGLE constraints between L and T (0, 1 or 2)
  double value;  // the first one's value (the second is a plain 0.3)
  bool rigid;    // the first one is rigid
  bool images_one;
};

class PointParallelTest : public EqualDistanceSketch, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(PointParallelTest, ImagesOnALineAtAnAngleToTheParallel) {
  const AngleCase c = GetParam();
  const Node x = line(0, 0, 0, 1);
  const Node l = line(-4, 0, 0, 1);
  const Node g = point(-4, 1);
  const Node d = point(-4, 3);
  const Node n = point(4, 1);
  const Node e = point(4.5, 3);
  const Node t = line(4, 1, 0.5, 2);
  join(ZRV_PARALLEL, l, x);
  join(ZRV_COINCIDENT, g, l);
  join(ZRV_COINCIDENT, d, l);
  join(ZRV_COINCIDENT, n, t);
  join(ZRV_COINCIDENT, e, t);
  ZRV2_d_node* const first = c.angles > 0 ? join(ZRV_ANGLE, l, t, c.value) : nullptr;
  if (c.angles > 1) join(ZRV_ANGLE, l, t, 0.3);
  symmetric(g, n, x);
  symmetric(d, e, x);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(n.node, e.node));
    if (c.rigid) first->d_flags |= ZRV2_d_node::kRigidDimension;
    EXPECT_EQ(zrv2_prune_symmetric_geometry_point_parallel(g.node, &root()->internal_d_list), c.images_one ? 1 : 0);
    EXPECT_EQ(same(n.node, e.node), c.images_one);
  });
}

INSTANTIATE_TEST_SUITE_P(Angle, PointParallelTest,
                         ::testing::Values(AngleCase{"no_angle", 0, 0.0, false, false},
                                           AngleCase{"plain_angle", 1, 0.3, false, true},
                                           AngleCase{"plain_zero_angle", 1, 0.0, false, false},
                                           AngleCase{"plain_half_turn", 1, kHalfTurn, false, false},
                                           AngleCase{"rigid_angle", 1, 0.3, true, true},
                                           AngleCase{"rigid_zero_angle_proves_nothing", 1, 0.0, true, false},
                                           AngleCase{"rigid_zero_angle_then_a_plain_one", 2, 0.0, true, true}),
                         [](const ::testing::TestParamInfo<AngleCase>& info) { return info.param.name; });

// A circle G mirrored about the y axis X touches L, which crosses X at right angles in P; Q on L has
// its image M about X. L is its own image, so it passes through M: the line T through P and M is L.
// Without G touching L the rule does not look at L.
class CirclePerpendicularTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(CirclePerpendicularTest, LineAcrossTheAxisThroughAMirroredPoint) {
  const bool g_touches_l = GetParam();
  const Node x = line(0, 0, 0, 1);
  const Node l = line(0, 3, 1, 0);
  const Node t = line(0, 3, 1, 0.1);
  const Node g = circle(-4, 1, 2), g2 = circle(4, 1, 2);
  const Node p = point(0, 3), q = point(-2, 3), m = point(2, 3);
  join(ZRV_PERPENDICULAR, l, x);
  if (g_touches_l) join(ZRV_TANGENT, g, l);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, p, x);
  join(ZRV_COINCIDENT, q, l);
  join(ZRV_COINCIDENT, p, t);
  join(ZRV_COINCIDENT, m, t);
  symmetric(g, g2, x);
  symmetric(q, m, x);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(l.node, t.node));
    EXPECT_EQ(zrv2_prune_symmetric_geometry_circle_perpendicular(g.node, &root()->internal_d_list),
              g_touches_l ? 1 : 0);
    EXPECT_EQ(same(l.node, t.node), g_touches_l);
  });
}

INSTANTIATE_TEST_SUITE_P(Tangency, CirclePerpendicularTest, ::testing::Bool());

}  // namespace

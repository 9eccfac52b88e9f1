// Equal distances on circles and between point pairs, on sketches built through the ZRV_ interface:
// chord points at one distance from a point of the circle are one point, points of a circle at one
// distance from a third are mirror images about its diameter, and two equal parallel segments whose
// joining lines do not cross make a parallelogram.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/constraints/symmetry_queries.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_geometry_tests.h"
#include "prune/equal_distance_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualDistancesOnCirclesTest : public EqualDistanceSketch {};

// P, Q and R on a circle, Q and R on one line through P at one group distance from P: a line meets
// the circle at most twice, so Q and R are one point and the repeated distance goes. The sketch
// solves with R on Q. On two different lines through P nothing is made one.
TEST_F(EqualDistancesOnCirclesTest, ChordPointsAtOneDistanceFromAPointOfTheCircleCoincide) {
  for (const bool one_line : {true, false}) {
    SCOPED_TRACE(one_line);
    const Node c = circle(0, 0, 5, true);
    const Node p = point(5, 0, true);
    const Node q = point(0.2, 4.9);
    const Node r = point(0.5, 4.8);
    const Node l = line(5, 0, -1, 1);
    join(ZRV_COINCIDENT, p, c);
    join(ZRV_COINCIDENT, q, c);
    join(ZRV_COINCIDENT, r, c);
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, q, l);
    if (one_line) {
      join(ZRV_COINCIDENT, r, l);
    } else {
      const Node l2 = line(5, 0, -1, -1);
      join(ZRV_COINCIDENT, p, l2);
      join(ZRV_COINCIDENT, r, l2);
    }
    join(ZRV_DISTANCE, p, q, 7.0);
    equal(p, q, p, r);
    set_up_and_prune();
    EXPECT_EQ(same(q.node, r.node), one_line);
    if (one_line) {
      evaluate();
      EXPECT_NEAR(distance(q.owner, r.owner), 0.0, 1e-6);
      EXPECT_NEAR(distance(p.owner, q.owner), 7.0, 1e-6);
      EXPECT_NEAR(std::hypot(q.owner->x, q.owner->y), 5.0, 1e-6);
    }
    for (ZRV2_g_node* g : all) ZRV_erase_g(h, g);
    all.clear();
  }
}

// Q and R on a circle at one group distance from its point P: mirror images about the diameter
// through P only when they start on opposite sides of it; an inscribed equilateral triangle (|QR| in
// the same group) has no preferred axis.
class DiameterMirrorTest : public EqualDistanceSketch, public ::testing::WithParamInterface<std::pair<double, bool>> {};

TEST_P(DiameterMirrorTest, PointsAtOneDistanceFromAPointOfTheCircleMirrorAboutItsDiameter) {
  const double r_angle = GetParam().first;
  const bool mirrored = GetParam().second;
  const Node c = circle(0, 0, 5, true);
  const Node o = point(0, 0);
  const Node p = point(5, 0);
  const Node q = point(5 * std::cos(2.0), 5 * std::sin(2.0));
  const Node r = point(5 * std::cos(r_angle), 5 * std::sin(r_angle));
  const Node l = line(0, 0, 1, 0);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, p, c);
  join(ZRV_COINCIDENT, q, c);
  join(ZRV_COINCIDENT, r, c);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, o, l);
  equal(p, q, p, r);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_symmetric_points_on_circle(c.node, &root()->internal_d_list), mirrored ? 1 : 0);
    EXPECT_EQ(zrv2_has_symmetry_between(q.node, r.node, l.node) != 0, mirrored);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, DiameterMirrorTest,
                         ::testing::Values(std::make_pair(-2.05, true), std::make_pair(2.3, false)));

TEST_F(EqualDistancesOnCirclesTest, InscribedEquilateralTriangleGetsNoMirror) {
  const Node c = circle(0, 0, 5, true);
  const Node o = point(0, 0);
  const Node p = point(5, 0);
  const Node q = point(5 * std::cos(2.1), 5 * std::sin(2.1));
  const Node r = point(5 * std::cos(-2.1), 5 * std::sin(-2.1));
  const Node l = line(0, 0, 1, 0);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, p, c);
  join(ZRV_COINCIDENT, q, c);
  join(ZRV_COINCIDENT, r, c);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, o, l);
  equal(p, q, p, r);
  equal(p, q, q, r);
  set_up_and_probe([&] { EXPECT_EQ(zrv2_symmetric_points_on_circle(c.node, &root()->internal_d_list), 0); });
}

// |AB| = |CD| with AB held parallel to CD: when the joining lines AC and BD do not cross between the
// points, ABDC is a parallelogram and AC gets parallel to BD; when they cross (the segments point
// opposite ways), nothing is added.
class EqualQuadrilateralTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualQuadrilateralTest, EqualParallelSegmentsMakeAParallelogramOnlyWhenTheSidesDoNotCross) {
  const bool crossing = GetParam();
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node c = crossing ? point(5, 3) : point(1, 3);
  const Node d = crossing ? point(1, 3) : point(5, 3);
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(0, 3, 1, 0);
  const Node ac = line(0, 0, c.owner->x, 3);
  const Node bd = line(4, 0, d.owner->x - 4, 3);
  for (const auto& [pt, ln] : {std::pair{a, l1}, {b, l1}, {c, l2}, {d, l2}, {a, ac}, {c, ac}, {b, bd}, {d, bd}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PARALLEL, l1, l2);
  equal(a, b, c, d);
  set_up_and_probe([&] {
    ZRV2_g_node* group = nullptr;
    root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
      if (g->as_equal_dist() != nullptr) group = g;
    });
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(zrv2_quadrilateral_parallels_in_group(group, &root()->internal_d_list), crossing ? 0 : 1);
    EXPECT_EQ(added_between(PARALLEL, ac, bd), crossing ? 0 : 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Crossing, EqualQuadrilateralTest, ::testing::Bool());

// A line through a point of the circle at the radius from a line through the centre touches the
// circle; without the radius in a group nothing is added.
class RadiusTangentTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(RadiusTangentTest, LineAtTheRadiusFromADiameterLineTouchesTheCircle) {
  const bool radius_in_group = GetParam();
  const Node c = circle(0, 0, 3);
  const Node o = point(0, 0);
  const Node p = point(0.1, 3);
  const Node m = line(0, 0, 1, 0, true);
  const Node t = line(0, 3, 1, 0.02);
  const Node a = point(10, 0, true);
  const Node b = point(10, 3.1);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, p, c);
  join(ZRV_COINCIDENT, p, t);
  join(ZRV_COINCIDENT, o, m);
  if (radius_in_group) {
    equal(c, o, m, t);
  } else {
    equal(a, b, m, t);
  }
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_tangent_lines_at_radius(c.node, &root()->internal_d_list), radius_in_group ? 1 : 0);
    EXPECT_EQ(zrv2_tangent_lines_at_radius(c.node, &root()->internal_d_list), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Radius, RadiusTangentTest, ::testing::Bool());

// X on C and its mirror image X' about a line L through C's centre; Y on C at one group distance
// from X and from X': Y lies on the axis, and a COINCIDENT says so. At a distance from X' of another
// group Y may stand anywhere on C.
class AxisPointTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(AxisPointTest, PointOfTheCircleEquallyFarFromMirrorImagesLiesOnTheAxis) {
  const bool one_group = GetParam();
  const Node c = circle(0, 0, 5);
  const Node o = point(0, 0);
  const Node l = line(0, 0, 0.01, 1);
  const Node x = point(-3, 4), xm = point(3.1, 3.9), y = point(0.2, -5);
  const Node a = point(10, 0, true), b = point(10, 6.3);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, o, l);
  for (const Node& pt : {x, xm, y}) join(ZRV_COINCIDENT, pt, c);
  symmetric(x, xm, l);
  equal(x, y, one_group ? xm : a, one_group ? y : b);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_axis_points_on_circle(c.node, &root()->internal_d_list), one_group ? 1 : 0);
    EXPECT_EQ(y.node->find_coincident_constraint(l.node, nullptr, nullptr) != 0, one_group);
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, AxisPointTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "one_group" : "two_groups";
});

// C's centre O lies on a circle X, and the gap between X and a circle D concentric with it is C's
// radius (one group): C touches D, and the rule adds the TANGENT once. Without the equality nothing
// is added.
class RadiusTangentCircleTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(RadiusTangentCircleTest, CircleAtTheRadiusFromACircleThroughTheCentreTouches) {
  const bool radius_in_group = GetParam();
  const Node c = circle(0, 0, 2);
  const Node o = point(0, 0);
  const Node x = circle(4, 0, 4.05);
  const Node d = circle(4.1, 0, 6.1);
  const Node a = point(10, 10, true), b = point(12.1, 10);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, o, x);
  join(ZRV_CONCENTRIC, x, d);
  if (radius_in_group) {
    equal(o, c, x, d);
  } else {
    equal(a, b, x, d);
  }
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_tangent_circles_at_radius(c.node, &root()->internal_d_list), radius_in_group ? 1 : 0);
    EXPECT_EQ(added_between(TANGENT, c, d), radius_in_group ? 1 : 0);
    EXPECT_EQ(zrv2_tangent_circles_at_radius(c.node, &root()->internal_d_list), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Radius, RadiusTangentCircleTest, ::testing::Bool());

// The position tests on which the rules tell sides apart.
TEST_F(EqualDistancesOnCirclesTest, PositionTestsTellRaysSidesAndCrossings) {
  const Node o = point(0, 0);
  const Node x = point(2, 0);
  const Node y = point(5, 0);
  const Node z = point(-3, 0);
  const Node near = point(1e-9, 0);
  EXPECT_TRUE(zrv2_same_ray_from_point(o.node, x.node, y.node));
  EXPECT_FALSE(zrv2_same_ray_from_point(o.node, x.node, z.node));
  EXPECT_FALSE(zrv2_same_ray_from_point(o.node, near.node, y.node));
  EXPECT_FALSE(zrv2_same_ray_from_point(nullptr, x.node, y.node));
  const Node l = line(0, 1, 1, 0);
  const Node above = point(3, 4);
  const Node below = point(3, -2);
  const Node on = point(7, 1);
  const Node also_above = point(-4, 2);
  EXPECT_TRUE(zrv2_on_opposite_sides_of_line(above.node, below.node, l.node));
  EXPECT_FALSE(zrv2_on_opposite_sides_of_line(above.node, also_above.node, l.node));
  EXPECT_TRUE(zrv2_on_opposite_sides_of_line(above.node, on.node, l.node));
  EXPECT_FALSE(zrv2_on_opposite_sides_of_line(above.node, nullptr, l.node));
}


// Equal circles C1 and C2 holding the mirrored points P and Q (about the vertical axis A); B on C1 and
// G on C2 at one group distance from E on A, on the line F through B and E across A; circles J and O
// touching C1 at B and C2 at G, their centres on a line R across A. G is B's mirror image, C2 is C1's
// and O is J's: the three symmetries are added. Points b and f of R at one group distance from Z (on A
// and R), with lines c through b and B and h through f and G parallel to A, make c and h mirror images
// too. With R not held across A nothing is added.
class MirroredCircleConfigurationTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredCircleConfigurationTest, MirroredPointPairsOfEqualCirclesMirrorTheirTangentCircles) {
  const bool across = GetParam();
  const Node axis = line(0, 0, 0, 1, true);
  const Node c1 = circle(-3, 0, 1), c2 = circle(3, 0.02, 1.01);
  join(ZRV_EQUAL_RADIUS, c1, c2);
  const Node p = point(-3, 1), q = point(3, 1);
  join(ZRV_COINCIDENT, p, c1);
  join(ZRV_COINCIDENT, q, c2);
  symmetric(p, q, axis);
  const Node b = point(-2, 0), e = point(0, 0), g = point(2, 0.01), f_line = line(-2, 0, 1, 0.01);
  join(ZRV_COINCIDENT, b, c1);
  join(ZRV_COINCIDENT, g, c2);
  join(ZRV_COINCIDENT, e, axis);
  for (const Node& pt : {b, e, g}) join(ZRV_COINCIDENT, pt, f_line);
  join(ZRV_PERPENDICULAR, f_line, axis);
  equal(b, e, e, g);
  const Node j = circle(-1, 0, 1), o = circle(1, 0.01, 1.02), nj = point(-1, 0), no = point(1, 0.01);
  join(ZRV_CONCENTRIC, nj, j);
  join(ZRV_CONCENTRIC, no, o);
  join(ZRV_TANGENT, c1, j);
  join(ZRV_TANGENT, c2, o);
  join(ZRV_COINCIDENT, b, j);
  join(ZRV_COINCIDENT, g, o);
  const Node r = line(-1, 0.02, 1, 0.01);
  join(ZRV_COINCIDENT, nj, r);
  join(ZRV_COINCIDENT, no, r);
  if (across) join(ZRV_PERPENDICULAR, r, axis);
  const Node z = point(0, 0.02), bb = point(-2.01, 0), ff = point(2.01, 0);
  join(ZRV_COINCIDENT, z, axis);
  for (const Node& pt : {z, bb, ff}) join(ZRV_COINCIDENT, pt, r);
  equal(z, bb, z, ff);
  const Node cl = line(-2, 0, 0.01, 1), hl = line(2, 0, -0.01, 1);
  for (const auto& [pt, ln] : {std::pair{bb, cl}, {b, cl}, {ff, hl}, {g, hl}}) join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PARALLEL, cl, axis);
  join(ZRV_PARALLEL, hl, axis);
  set_up_stars_and_probe([&] {
    for (const auto& [x, y] : {std::pair{b, g}, {c1, c2}, {j, o}, {cl, hl}})
      ASSERT_EQ(zrv2_has_symmetry_between(x.node, y.node, axis.node), 0);
    EXPECT_EQ(zrv2_mirrored_circle_configuration(c1.node, &root()->internal_d_list), across ? 1 : 0);
    for (const auto& [x, y] : {std::pair{b, g}, {c1, c2}, {j, o}, {cl, hl}})
      EXPECT_EQ(zrv2_has_symmetry_between(x.node, y.node, axis.node) != 0, across);
  });
}

INSTANTIATE_TEST_SUITE_P(CentreLine, MirroredCircleConfigurationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "across" : "free"; });

}  // namespace

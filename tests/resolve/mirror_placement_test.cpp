/*
 * Places geometries as mirror images about an axis, and places axes between two given partners,
 * then checks where they land. The placement calls only fill a transform; nothing moves until
 * apply_transform is called, so positions are read back after that step. The steps on a resolve
 * record answer 2 when they place and 0 when they do not, while the axis frame calls hand back a
 * point and a direction without a transform. Mirroring in the fixture's y axis negates x, which
 * gives the expected values.
 */
#include "resolve/mirror_placement.h"

#include "geometry/objects/copy_geometry.h"
#include "resolve/placement_fixture.h"
#include "resolve/resolve_record.h"

namespace {

using namespace placement_test;

// The axis is built by a member initialiser, which is possible because the base fixture is
// complete by then. A reflection in it takes (x, y) to (-x, y).
class MirrorPlacementTest : public PlacementFixture {
 protected:
  // The y axis.
  ZRV2_line* axis = line(0, 0, 0, 1);
};

// B's centre (3, 1) mirrors to (-3, 1) both ways. The full mirror also takes A's radius from 1 to
// 2, while the record step leaves it at 1.
TEST_F(MirrorPlacementTest, FullMirrorOfACircleCopiesTheRadiusSpokeStepMovesTheCentreOnly) {
  ZRV2_circle* b = circle(3, 1, 2);
  ZRV2_circle* a = circle(-5, 4, 1);
  ZRV2_transform_2d t;
  a->transform_to_mirror_of(b, axis, 0, t);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -3, 1);
  EXPECT_NEAR(a->circle_radius(1), 2.0, 1e-12);

  ZRV2_circle* c = circle(-5, 4, 1);
  ZRV2_resolve_record r(c, b, nullptr);
  ZRV2_transform_2d u;
  EXPECT_EQ(r.mirror_point_about(axis, u), 2);
  c->apply_transform(u, 0);
  expect_point(ref_point(c), -3, 1);
  EXPECT_NEAR(c->circle_radius(1), 1.0, 1e-12);
}

TEST_F(MirrorPlacementTest, FullMirrorOfAnEllipseMatchesBothRadii) {
  TestCurve* b = curve(ELLIPSE, 3, 1, 0.5, 4, 2);
  TestCurve* a = curve(ELLIPSE, -1, -1, 2.0, 3, 1);
  ZRV2_transform_2d t;
  a->transform_to_mirror_of(b, axis, 1, t);
  // The size entries are increments and not ratios: 4 - 3 = 1 for the major radius and 2 - 1 = 1
  // for the minor.
  EXPECT_NEAR(t.rc1, 1.0, 1e-12);
  EXPECT_NEAR(t.rc2, 1.0, 1e-12);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -3, 1);
  // The mirror of direction (cos 0.5, sin 0.5) in the y axis.
  const V d = ref_direction(a);
  expect_point(d, -std::cos(0.5), std::sin(0.5));
  EXPECT_NEAR(a->ellipse_major_radius(1), 4.0, 1e-12);
  EXPECT_NEAR(a->ellipse_minor_radius(1), 2.0, 1e-12);
}

TEST_F(MirrorPlacementTest, LinePlacementHonoursTheAlignment) {
  // The image runs through (-2, 0) along (-0.707, 0.707). Alignment 1 takes that direction,
  // alignment 2 its reverse, and both lie on the same line.
  ZRV2_line* b = line(2, 0, 1, 1);  // through (2, 0) at 45 degrees
  for (int alignment : {1, 2}) {
    ZRV2_line* a = line(5, 5, 1, 0);
    ZRV2_resolve_record r(a, b, nullptr);
    ZRV2_transform_2d t;
    a->place_line_as_mirror(b, axis, alignment, t);
    a->apply_transform(t, 0);
    const double sign = alignment == 2 ? -1.0 : 1.0;
    expect_point(ref_direction(a), sign * -std::sqrt(0.5), sign * std::sqrt(0.5));
    EXPECT_LT(distance_to_line(a, V(-2, 0)), 1e-9);
  }
}

// The point (4, 2) mirrors to (-4, 2), and the line is shifted until it passes through that
// position. The distance to the line is checked because its reference point may lie anywhere along
// it.
TEST_F(MirrorPlacementTest, PositionOnlyMirrorOfALineKeepsItsDirection) {
  ZRV2_point* b = point(4, 2);
  ZRV2_line* a = line(1, 1, 1, 2);
  const V before = ref_direction(a);
  ZRV2_transform_2d t;
  a->move_to_mirror_position_of(b, axis, t);
  a->apply_transform(t, 0);
  expect_point(ref_direction(a), before.x, before.y);
  EXPECT_LT(distance_to_line(a, V(-4, 2)), 1e-9);
}

TEST_F(MirrorPlacementTest, CurveSpokeStepPassesOnlyForAMirrorImage) {
  // A flat curve (zero minor size) has a mirror image sampled at the same parameters.
  TestCurve* b = curve(PARAMETRIC, 3, 1, 0.3, 2, 0);
  TestCurve* a = curve(PARAMETRIC, 7, -2, 1.0, 2, 0);
  ZRV2_resolve_record r(a, b, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.mirror_curve_about(axis, t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -3, 1);
  EXPECT_TRUE(a->mirror_matches_at_samples(b, axis));

  // A curve of another size is moved all the same but does not match.
  TestCurve* c = curve(PARAMETRIC, 7, -2, 1.0, 3, 0);
  ZRV2_resolve_record s(c, b, nullptr);
  ZRV2_transform_2d u;
  // An answer of 0 does not mean an untouched transform: u already holds the move. A caller that
  // wants A left in place must look at the answer before applying it.
  EXPECT_EQ(s.mirror_curve_about(axis, u), 0);
  EXPECT_FALSE(u.is_identity(kAng, kLin));
}

TEST_F(MirrorPlacementTest, AxisFrameOfCrossingAndParallelLines) {
  ZRV2_line* receiver = line(5, 0, 0, 1);
  V p;
  V d;
  // For crossing lines the frame is their intersection and the normalised sum of their directions,
  // here (1, 0) + (0, 1). The receiver at x = 5 plays no part in it.
  receiver->symmetry_axis_frame(line(0, 0, 1, 0), line(0, 0, 0, 1), &p, &d);
  expect_point(p, 0, 0);
  expect_point(d, std::sqrt(0.5), std::sqrt(0.5));

  // Same direction: where the receiver meets the first line, along the first line.
  receiver->symmetry_axis_frame(line(0, 1, 1, 0), line(0, -1, 1, 0), &p, &d);
  expect_point(p, 5, 1);
  expect_point(d, 1, 0);
  // Opposite directions: the negated perpendicular of the first direction.
  receiver->symmetry_axis_frame(line(0, 1, 1, 0), line(0, -1, -1, 0), &p, &d);
  expect_point(p, 5, 1);
  expect_point(d, 0, 1);
  // Parallel to the receiver as well: the receiver's own point.
  receiver->symmetry_axis_frame(line(1, 0, 0, 1), line(-1, 0, 0, 1), &p, nullptr);
  expect_point(p, 5, 0);
}

TEST_F(MirrorPlacementTest, AxisFrameOfOpposedVerticalLinesKeepsTheSmallBisectorComponent) {
  // The directions miss being exactly opposed by a cross product of 4e-8, far above this
  // resolution, so they count as crossing and the bisector is used.
  context.angular_resolution = 1e-12;
  ZRV2_line* receiver = line(5, 0, 1, 0);
  V d;
  receiver->symmetry_axis_frame(line(0, 0, 1e-8, -1), line(1, 0, 3e-8, 1), nullptr, &d);
  // h = ((1e-8 + 3e-8) / 2, (1e-16 - 9e-16) / 4).
  EXPECT_NEAR(d.x, 1.0, 1e-12);
  // h is (2e-8, -2e-16), so its unit vector has y = -1e-8. Adding the two y components near 1
  // would lose a part this small to rounding.
  EXPECT_NEAR(d.y, -1e-8, 1e-14);
  receiver->symmetry_axis_frame(line(0, 0, 1e-8, 1), line(1, 0, 3e-8, -1), nullptr, &d);
  EXPECT_NEAR(d.y, 1e-8, 1e-14);
}

TEST_F(MirrorPlacementTest, AxisBetweenPointsIsThePerpendicularBisector) {
  ZRV2_line* a = line(0, 5, 1, 0);
  ZRV2_point* b = point(1, 1);
  ZRV2_point* c = point(3, 3);
  // Two records share the axis as A and hold one partner each as B. The step runs on the first and
  // takes the second as argument.
  ZRV2_resolve_record r(a, b, nullptr);
  ZRV2_resolve_record s(a, c, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_axis_between_points(s, t), 2);
  a->apply_transform(t, 0);
  EXPECT_LT(distance_to_line(a, V(2, 2)), 1e-9);
  // The midpoint is (2, 2), and the bisector must be perpendicular to (1, 1).
  expect_point(ref_direction(a), std::sqrt(0.5), -std::sqrt(0.5));
  EXPECT_TRUE(b->is_symmetric_position(c, a, 1e-9));

  // Coincident points leave the axis direction as it is.
  ZRV2_line* e = line(0, 5, 1, 0);
  ZRV2_transform_2d u;
  e->rotate_axis_between_points(point(1, 1), point(1, 1), 0, u);
  EXPECT_TRUE(u.is_identity(kAng, kLin));
}

TEST_F(MirrorPlacementTest, AxisBetweenLinesAndCurves) {
  // Lines at 0 and 90 degrees through (1, 1): the axis goes through (1, 1) on a bisector.
  ZRV2_line* b = line(1, 1, 1, 0);
  ZRV2_line* c = line(1, 1, 0, 1);
  ZRV2_line* a = line(-3, 0, 1, 0.2);
  ZRV2_resolve_record r(a, b, nullptr);
  ZRV2_resolve_record s(a, c, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_axis_between_lines(s, t), 2);
  a->apply_transform(t, 0);
  EXPECT_LT(distance_to_line(a, V(1, 1)), 1e-9);
  EXPECT_TRUE(b->is_symmetric_direction(c, a, 1e-9));

  // Two flat curves that mirror each other in x = 2, and one that does not.
  TestCurve* first = curve(PARAMETRIC, 0, 1, 0.0, 1, 0);
  // The image of (0, 1) with angle 0 in x = 2 is (4, 1) with angle pi, which is exactly this
  // curve.
  TestCurve* second = curve(PARAMETRIC, 4, 1, kPi, 1, 0);
  // This local line hides the fixture's axis of the same name.
  ZRV2_line* axis = line(0, -3, 1, 1);
  ZRV2_resolve_record rc(axis, first, nullptr);
  ZRV2_resolve_record sc(axis, second, nullptr);
  ZRV2_transform_2d u;
  EXPECT_EQ(rc.place_axis_between_curves(sc, u), 2);
  axis->apply_transform(u, 0);
  EXPECT_LT(distance_to_line(axis, V(2, 7)), 1e-9);
  // Size 2 against size 1 cannot be a mirror pair, so the answer is 0.
  ZRV2_resolve_record sd(axis, curve(PARAMETRIC, 4, 1, kPi, 2, 0), nullptr);
  ZRV2_transform_2d w;
  EXPECT_EQ(rc.place_axis_between_curves(sd, w), 0);
}

TEST_F(MirrorPlacementTest, NullArgumentsPlaceNothing) {
  // The record has neither geometry, and the axis is missing in one call, yet each step answers 0
  // and leaves t at identity.
  ZRV2_resolve_record r(nullptr, nullptr, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.mirror_point_about(axis, t), 0);
  EXPECT_EQ(r.mirror_curve_about(nullptr, t), 0);
  EXPECT_EQ(r.place_axis_between_curves(r, t), 0);
  EXPECT_TRUE(t.is_identity(kAng, kLin));
}

}  // namespace

/*
 * Exercises the contact predicates that work on bare geometry, without constraint records. The
 * tests build shapes through the fixture, pass raw pointers to a predicate and compare its answer
 * with 1 or 0. The unique_ptrs keep ownership, so the shapes must stay in scope until the call
 * returns. GoogleTest constructs a fresh fixture for each test, so no solve state or tolerance
 * carries over. Missing or degenerate input answers 0 in the cases here, except that a point on
 * the line counts as not on the same side.
 */
#include "resolve/contact_configuration.h"

#include <gtest/gtest.h>

#include "config_fixture.h"

namespace config_test {
namespace {

class ContactGeometryTest : public ConfigFixture {};

// Only the position across the normal counts. The centres at x = 2 and x = 3 agree although their
// y values 1 and -4 differ in sign, x = -3 is across, and x = 0 lies on the normal and belongs to
// neither side.
TEST_F(ContactGeometryTest, CentresSameSideAcrossTheNormalThroughAPoint) {
  auto k = point(0.0, 0.0);
  auto l = line(0.0, 5.0, 1.0, 0.0);  // normal through k is the y axis
  auto g = circle(2.0, 1.0, 1.0);
  auto h_same = circle(3.0, -4.0, 0.5);
  auto h_other = circle(-3.0, 2.0, 0.5);
  auto h_on = circle(0.0, 7.0, 0.5);
  EXPECT_EQ(g->centres_same_side_across(h_same.get(), k.get(), l.get()), 1);
  EXPECT_EQ(g->centres_same_side_across(h_other.get(), k.get(), l.get()), 0);
  EXPECT_EQ(g->centres_same_side_across(h_on.get(), k.get(), l.get()), 0);
  EXPECT_EQ(g->centres_same_side_across(nullptr, k.get(), l.get()), 0);
}

// The predicate is a negated one, so 0 means strictly the same side: heights 2 and 0.5 give 0,
// while 2 with -1 or with 0 gives 1.
TEST_F(ContactGeometryTest, PointsNotSameSideCountsAPointOnTheLine) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto above = point(1.0, 2.0);
  auto above2 = point(-4.0, 0.5);
  auto below = point(3.0, -1.0);
  auto on = point(7.0, 0.0);
  EXPECT_EQ(above->points_not_same_side(above2.get(), l.get()), 0);
  EXPECT_EQ(above->points_not_same_side(below.get(), l.get()), 1);
  EXPECT_EQ(above->points_not_same_side(on.get(), l.get()), 1);
}

TEST_F(ContactGeometryTest, RadiusMatchesDistanceWithinLinearResolution) {
  auto c = circle(0.0, 0.0, 5.0);
  auto k = point(0.0, 0.0);
  auto g = point(3.0, 4.0);
  // Moving y by 5e-7 lengthens the distance 5 by about 4/5 of that, 4e-7, which is inside the
  // fixture's linear resolution of 1e-6. The far point is about 0.08 off.
  auto g_near = point(3.0, 4.0 + 5e-7);
  auto g_far = point(3.0, 4.1);
  EXPECT_EQ(c->radius_matches_distance(k.get(), g.get()), 1);
  EXPECT_EQ(c->radius_matches_distance(k.get(), g_near.get()), 1);
  EXPECT_EQ(c->radius_matches_distance(k.get(), g_far.get()), 0);
}

TEST_F(ContactGeometryTest, SameProjectionOrderNeedsTheSameMiddleMember) {
  const V u(1.0, 0.0), w(0.0, 1.0);
  auto t = point(0.0, 0.0), g1 = point(1.0, 9.0), g2 = point(2.0, -3.0);  // order t, g1, g2 along u
  auto g3 = point(5.0, 0.0), g4 = point(5.0, 1.0), g5 = point(5.0, 2.0);  // order g3, g4, g5 along w
  EXPECT_EQ(t->same_projection_order(g1.get(), g2.get(), g3.get(), g4.get(), g5.get(), u, w), 1);
  // Along w the values become 0, 1, -1, so g3 is in the middle while the first triple still has g1
  // there.
  auto g5_low = point(5.0, -1.0);  // g3 in the middle now
  EXPECT_EQ(t->same_projection_order(g1.get(), g2.get(), g3.get(), g4.get(), g5_low.get(), u, w), 0);
}

TEST_F(ContactGeometryTest, LinesLeanApartAboutANormal) {
  auto l0 = line(0.0, 0.0, 1.0, 0.0);  // normal (0, -1)
  auto left = line(0.0, 0.0, 1.0, 2.0);
  auto right = line(0.0, 0.0, -1.0, 2.0);
  auto left2 = line(3.0, 0.0, 1.0, 3.0);
  auto along_normal = line(0.0, 0.0, 0.0, 1.0);
  EXPECT_EQ(l0->lines_lean_apart(left.get(), right.get()), 1);
  // The directions (1, 2) and (1, 3) differ in angle but fall on the same side of the vertical
  // normal, so they do not lean apart.
  EXPECT_EQ(l0->lines_lean_apart(left.get(), left2.get()), 0);
  EXPECT_EQ(l0->lines_lean_apart(left.get(), along_normal.get()), 0);
  EXPECT_EQ(l0->lines_lean_apart(left.get(), left.get()), 0);  // parallel pair
}

// One straddling pair is enough. The lines cross at the origin: a and b lie at -1 and 2 on g1,
// while c and d, at 1 and 3 on g2, do not straddle it.
TEST_F(ContactGeometryTest, PairsStraddleTheIntersectionOfTwoLines) {
  auto g1 = line(0.0, 0.0, 1.0, 0.0), g2 = line(0.0, 0.0, 0.0, 1.0);
  auto a = point(-1.0, 0.0), b = point(2.0, 0.0), c = point(0.0, 1.0), d = point(0.0, 3.0);
  EXPECT_EQ(zrv2_pairs_straddle_intersection(g1.get(), a.get(), b.get(), g2.get(), c.get(), d.get()), 1);
  // Passing b twice makes a pair that cannot straddle, which leaves the answer to the pair on g2.
  EXPECT_EQ(zrv2_pairs_straddle_intersection(g1.get(), b.get(), b.get(), g2.get(), c.get(), d.get()), 0);
  auto e = point(0.0, -2.0);
  EXPECT_EQ(zrv2_pairs_straddle_intersection(g1.get(), b.get(), b.get(), g2.get(), c.get(), e.get()), 1);
  auto parallel = line(0.0, 1.0, 1.0, 0.0);
  EXPECT_EQ(zrv2_pairs_straddle_intersection(g1.get(), a.get(), b.get(), parallel.get(), c.get(), d.get()), 0);
}

// Compares the distance g to k1 with the distance k2 to k3: both are 5 at first, then 5 against
// 5.1.
TEST_F(ContactGeometryTest, EqualPointDistancesAndMissingGeometry) {
  auto g = point(0.0, 0.0), k1 = point(3.0, 4.0), k2 = point(10.0, 0.0), k3 = point(10.0, 5.0);
  EXPECT_EQ(zrv2_equal_point_distances(g.get(), k1.get(), k2.get(), k3.get()), 1);
  auto k3_off = point(10.0, 5.1);
  EXPECT_EQ(zrv2_equal_point_distances(g.get(), k1.get(), k2.get(), k3_off.get()), 0);
  EXPECT_EQ(zrv2_equal_point_distances(g.get(), nullptr, k2.get(), k3.get()), 0);
}

TEST_F(ContactGeometryTest, MirrorAnglePairNeedsOppositeTurnsAndNonZeroLegs) {
  // Angle at g from k1 to k2 and its mirror image in the y axis at k3 from k4 to k5.
  auto g = point(1.0, 0.0), k1 = point(3.0, 0.0), k2 = point(1.0, 2.0);
  // The legs at g, (2, 0) and (0, 2), have cross product 4; those at k3, (-2, 0) and (0, 2), have
  // -4. Equal size with opposite sign is the mirrored turn.
  auto k3 = point(-1.0, 0.0), k4 = point(-3.0, 0.0), k5 = point(-1.0, 2.0);
  EXPECT_EQ(zrv2_mirror_angle_pair(g.get(), k1.get(), k2.get(), k3.get(), k4.get(), k5.get()), 1);
  // The same turning sense is no mirror image.
  auto k5_turned = point(-1.0, -2.0);
  EXPECT_EQ(zrv2_mirror_angle_pair(g.get(), k1.get(), k2.get(), k3.get(), k4.get(), k5_turned.get()), 0);
  // A zero-length first leg.
  auto k1_on_g = point(1.0, 0.0), k4_on_k3 = point(-1.0, 0.0);
  // Both first legs are zero, so they match each other, yet a leg without direction defines no
  // angle and the answer must be 0.
  EXPECT_EQ(zrv2_mirror_angle_pair(g.get(), k1_on_g.get(), k2.get(), k3.get(), k4_on_k3.get(), k5.get()), 0);
  EXPECT_EQ(zrv2_mirror_angle_pair(g.get(), k1.get(), k2.get(), nullptr, k4.get(), k5.get()), 0);
}

TEST_F(ContactGeometryTest, PointProjectsToParameterByNewtonFromTheStart) {
  ArcCurve arc(&state, ctx(), 2.0);
  // The point lies at distance 4 on the ray at angle 0.5, so its foot on the circle of radius 2 is
  // at parameter 0.5. That is also the arc's lower limit, and the start 0.3 lies below it.
  const V p(4.0 * std::cos(0.5), 4.0 * std::sin(0.5));
  EXPECT_EQ(zrv2_point_projects_to_parameter(&arc, p, 0.3, 0.5), 1);
  EXPECT_EQ(zrv2_point_projects_to_parameter(&arc, p, 0.3, 0.9), 0);
  EXPECT_EQ(zrv2_point_projects_to_parameter(nullptr, p, 0.3, 0.5), 0);
  // Comparisons with NaN are false, so a convergence test that only rejects large values would let
  // this point through.
  EXPECT_EQ(zrv2_point_projects_to_parameter(&arc, V(std::nan(""), 0.0), 0.3, 0.5), 0);
}

}  // namespace
}  // namespace config_test

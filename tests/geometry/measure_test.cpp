/*
 * Checks closed-form measurements between pairs of points, lines and circles whose answers can be
 * worked out by hand, along with the sign arithmetic behind signed distances. A fixture builds the
 * geometries from plain numbers, and the tests pass them as raw pointers to free functions or to
 * methods of the geometry itself. Failure travels apart from the measured number: through a zero
 * return in one family of calls and through an optional failed flag in the other. Further tests
 * cover how two directions lie to each other, by quadrant, relation and orientation.
 */
#include "geometry/queries/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/pair_orientation.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// The geometries are made directly from coordinates with the fixture's state and context, with no
// application object loaded. Each test owns them through unique_ptr, so they must outlive the
// calls that take their raw pointers.
class MeasureTest : public GeometryFixture {
 protected:
  std::unique_ptr<ZRV2_point> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(V(px, py), V(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
};

TEST_F(MeasureTest, LinesMeasureOnlyWhenParallel) {
  // Line b runs opposite to a, yet still counts as parallel: only its offset of 3 matters, not its
  // sense or its base point at x = 5.
  auto a = line(0, 0, 1, 0), b = line(5, 3, -1, 0), c = line(0, 0, 1, 1);
  double out = -1.0;
  EXPECT_EQ(zrv2_measure_distance_or_angle(0, out, a.get(), b.get()), 1);
  EXPECT_NEAR(out, 3.0, 1e-12);
  out = -1.0;
  EXPECT_EQ(zrv2_measure_distance_or_angle(0, out, a.get(), c.get()), 0);
  // Crossing lines asked for a distance overwrite the result with 0, so the return value alone
  // tells this from lines that coincide.
  EXPECT_EQ(out, 0.0);
  // Asked for an angle the crossing lines do measure.
  EXPECT_EQ(zrv2_measure_distance_or_angle(1, out, a.get(), c.get()), 1);
  EXPECT_NEAR(out, kPi / 4, 1e-12);
}

TEST_F(MeasureTest, PointLikePairsMeasureWhicheverKindIsAsked) {
  auto p = point(1, 2), q = point(4, 6);
  auto l = line(0, -1, 0, 1);
  // The radius of 9 puts p inside the circle; the expected 5 is hypot(3, 4) from the centre, so
  // the radius plays no part.
  auto c = circle(4, 6, 9);
  for (int kind : {0, 1}) {
    double out = 0.0;
    EXPECT_EQ(zrv2_measure_distance_or_angle(kind, out, p.get(), q.get()), 1);
    EXPECT_NEAR(out, 5.0, 1e-12);
    EXPECT_EQ(zrv2_measure_distance_or_angle(kind, out, l.get(), p.get()), 1);
    EXPECT_NEAR(out, 1.0, 1e-12);
    EXPECT_EQ(zrv2_measure_distance_or_angle(kind, out, c.get(), p.get()), 1);  // centre to point
    EXPECT_NEAR(out, 5.0, 1e-12);
  }
  // A circle is point-like: its centre's distance from the line, not the gap to its rim.
  auto small = circle(4, 0, 1);
  double out = 0.0;
  EXPECT_EQ(zrv2_measure_distance_or_angle(0, out, small.get(), l.get()), 1);
  EXPECT_NEAR(out, 4.0, 1e-12);
}

TEST_F(MeasureTest, UnsupportedPairIsAFailureNotAZeroDistance) {
  auto l = line(0, 0, 1, 0);
  auto number = ZRV2_geometry::construct_internal(NUMBER, &state, ctx());
  double out = 42.0;
  EXPECT_EQ(zrv2_measure_distance_or_angle(0, out, l.get(), number.get()), 0);
  // Unlike crossing lines, an unsupported pair leaves the result untouched, so a caller must test
  // the return value before reading it.
  EXPECT_EQ(out, 42.0);
  int failed = 0;
  // Here the measurement is the return value itself, and 0.0 is also a valid distance; only the
  // failed flag separates the two.
  EXPECT_EQ(l->measure_dimension(number.get(), DISTANCE, nullptr, &failed), 0.0);
  EXPECT_EQ(failed, 1);
  l->measure_dimension(number.get(), IDENTICAL, nullptr, &failed);
  EXPECT_EQ(failed, 1);
}

TEST_F(MeasureTest, AnglesAreAnticlockwiseInAFullTurn) {
  // The length 2 and the base point (3, 3) of the third line must not affect its angle; only its
  // direction counts.
  auto x_axis = line(0, 0, 1, 0), down = line(0, 0, 0, -1), up = line(3, 3, 0, 2);
  EXPECT_NEAR(zrv2_measure_direction_angle(x_axis.get(), down.get()), 3 * kPi / 2, 1e-12);
  EXPECT_NEAR(zrv2_measure_direction_angle(x_axis.get(), up.get()), kPi / 2, 1e-12);
  for (int kind : {ANGLE, PARALLEL, PERPENDICULAR}) {
    // PARALLEL and PERPENDICULAR give the same raw direction angle as ANGLE, not the deviation
    // from 0 or a quarter turn.
    EXPECT_NEAR(x_axis->measure_dimension(down.get(), kind, nullptr), 3 * kPi / 2, 1e-12);
  }
  // The arguments act as sine and cosine. A tiny negative sine with cosine -1 gives -pi, which a
  // full turn brings to pi.
  EXPECT_NEAR(zrv2_full_turn_angle(-1e-300, -1.0), kPi, 1e-12);
  EXPECT_NEAR(zrv2_full_turn_angle(-1.0, 0.0), 3 * kPi / 2, 1e-12);
}

TEST_F(MeasureTest, DirectMeasurementByKind) {
  auto c1 = circle(0, 0, 5), c2 = circle(1, 0, 3), far = circle(20, 0, 2);
  // Coincident circles: centre distance + (r1 - r2).
  EXPECT_NEAR(c1->measure_dimension(c2.get(), COINCIDENT, nullptr), 3.0, 1e-12);
  // The radius difference keeps its sign, 5 - 3 = 2, and so changes sign when the pair is
  // exchanged.
  EXPECT_NEAR(c1->measure_dimension(c2.get(), EQUAL_RADIUS, nullptr), 2.0, 1e-12);
  EXPECT_NEAR(c2->measure_dimension(c1.get(), EQUAL_RADIUS, nullptr), -2.0, 1e-12);
  EXPECT_NEAR(c1->measure_dimension(far.get(), CONCENTRIC, nullptr), 20.0, 1e-12);
  // The gap between the rims is 20 - 5 - 2 = 13, where CONCENTRIC above takes the centres alone.
  EXPECT_NEAR(c1->measure_dimension(far.get(), DISTANCE, nullptr), 13.0, 1e-12);
  // Along a direction: the absolute projection of the closest-point difference.
  const V slanted(1.0, 1.0);
  // The closest points differ by (13, 0). The direction has length sqrt(2) and must be normalised,
  // otherwise the projection would be 13.
  EXPECT_NEAR(c1->measure_dimension(far.get(), TANGENT, &slanted), 13.0 / std::sqrt(2.0), 1e-12);
  auto p = point(0, 4);
  auto l = line(0, 0, 1, 0);
  EXPECT_NEAR(p->measure_dimension(l.get(), NORMAL, nullptr), 4.0, 1e-12);
}

TEST_F(MeasureTest, CanMeasureByKindAndPair) {
  auto c = circle(0, 0, 1);
  auto l = line(0, 0, 1, 0);
  auto pattern = ZRV2_geometry::construct_internal(CIRCULAR_PATTERN, &state, ctx());
  EXPECT_TRUE(c->can_measure(l.get(), DISTANCE));
  // ANGLE is accepted even against a pattern, which TANGENT refuses; a null partner is refused
  // even for ANGLE.
  EXPECT_TRUE(c->can_measure(pattern.get(), ANGLE));
  EXPECT_FALSE(c->can_measure(pattern.get(), TANGENT));
  EXPECT_FALSE(c->can_measure(l.get(), SYMMETRIC));
  EXPECT_FALSE(c->can_measure(nullptr, ANGLE));
}

TEST_F(MeasureTest, DirectionQuadrantAndRelation) {
  auto base = line(0, 0, 1, 0);
  const struct {
    double dx, dy;
    int quadrant, relation;
  } cases[] = {
      {1, 0, 1, 1}, {-1, 0, 2, 2}, {0, 1, 1, -1}, {0, -1, 3, -2},
      {1, 1, 1, 0}, {-1, 1, 2, 0}, {1, -1, 3, 0}, {-1, -1, 4, 0},
  };
  // Quadrants are not numbered anticlockwise: 1 and 2 lie on the left of the base or along it, 3
  // and 4 on its right, with 2 and 4 pointing backwards. Relation is 1 for the same direction, 2
  // for opposite, -1 and -2 for a quarter turn left and right, and 0 for anything oblique.
  for (const auto& c : cases) {
    auto other = line(2, 2, c.dx, c.dy);
    EXPECT_EQ(base->direction_quadrant(other.get()), c.quadrant) << c.dx << ", " << c.dy;
    EXPECT_EQ(base->direction_relation(other.get()), c.relation) << c.dx << ", " << c.dy;
  }
}

TEST_F(MeasureTest, SignedResidualsFollowTheDecodedSigns) {
  // Code 1: s1 = -1, s2 = +1, s3 = +1; code 2: s1 = +1, s2 = -1, s3 = -1.
  EXPECT_DOUBLE_EQ(zrv2_signed_residual(10, 2, 7, 1, 0), (10 - 7 - 2) * 1.0);
  // Code 1 yields 1 and code 2 yields 15; the last argument changes neither.
  EXPECT_DOUBLE_EQ(zrv2_signed_residual(10, 2, 7, 1, 1), (10 - 7 - 2) * 1.0);
  EXPECT_DOUBLE_EQ(zrv2_signed_residual(10, 2, 7, 2, 0), (-10 - 7 + 2) * -1.0);
  EXPECT_DOUBLE_EQ(zrv2_signed_residual(10, 2, 7, 2, 1), (-10 - 7 + 2) * -1.0);

  auto c = circle(0, 0, 2);
  auto p = point(5, 0);
  auto l = line(0, 3, 1, 0);
  // Not inverted, code 4 (all +1): (r - d)(-1) = d - r.
  EXPECT_NEAR(c->circle_signed_distance(p.get(), 4, 0), 3.0, 1e-12);
  // To a line: the distance to the foot, inverted with code 6 (all -1): (-d - r)(+1).
  EXPECT_NEAR(c->circle_signed_distance(l.get(), 6, 1), -5.0, 1e-12);

  EXPECT_DOUBLE_EQ(zrv2_signed_circle_offset(c.get(), 1.5, 4, 0), (2 - 1.5) * -1.0);
  // A point counts as a circle of radius 0, and the last argument 1 turns the subtracted 1.5 into
  // an added one, giving -1.5.
  EXPECT_DOUBLE_EQ(zrv2_signed_circle_offset(p.get(), 1.5, 4, 1), (0 + 1.5) * -1.0);
  // Code 5: s1 = +1, s2 = +1, s3 = -1.
  EXPECT_DOUBLE_EQ(zrv2_signed_radius_residual(c.get(), 3, 5, 5, 0), -3 - 2 + 5);
  // Setting the last argument reverses the signs of the radius 2 and of the 5 but not of the 3, so
  // the result goes from 0 to -6.
  EXPECT_DOUBLE_EQ(zrv2_signed_radius_residual(c.get(), 3, 5, 5, 1), -3 + 2 - 5);
}

TEST(MeasureSmallFunctionsTest, Combinations) {
  EXPECT_EQ(zrv2_smaller_magnitude(-2, 3), -2);
  EXPECT_EQ(zrv2_smaller_magnitude(2, -2), -2);  // a tie answers b
  // The combinations 10 ± 3 ± 4 are 17, 11, 9 and 3, and the smallest is returned.
  EXPECT_DOUBLE_EQ(zrv2_min_signed_combination(10, 3, 4), 3.0);
  // The last argument picks the test: with 1 the answer is true for s1 s3 = +1, with 0 it is true
  // for s2 s3 = -1.
  EXPECT_TRUE(zrv2_signs_agree(4, 1));   // s1 s3 = +1
  EXPECT_FALSE(zrv2_signs_agree(4, 0));  // s2 s3 = +1
  EXPECT_TRUE(zrv2_signs_agree(7, 0));   // s2 s3 = -1
}

// The orientation of a pair: 1 when the reference directions run the same way, 2 when they run
// opposite ways, whatever the quarter they turn by; nothing without both geometries.
TEST_F(MeasureTest, PairOrientationTellsSameFromOppositeDirections) {
  struct Case {
    double dx, dy;
    int orientation;
  };
  // The perpendicular (0, 1) has no component along the base and is counted with the same sense,
  // 1.
  const Case cases[] = {{1, 0, 1}, {1, 1, 1}, {1, -1, 1}, {-1, 0, 2}, {-1, 1, 2}, {-1, -1, 2}, {0, 1, 1}};
  auto base = line(0, 0, 1, 0);
  for (const Case& c : cases) {
    auto other = line(2, 3, c.dx, c.dy);
    EXPECT_EQ(zrv2_pair_orientation(base.get(), other.get()), c.orientation) << c.dx << ", " << c.dy;
  }
  EXPECT_EQ(zrv2_pair_orientation(base.get(), nullptr), 0);
  EXPECT_EQ(zrv2_pair_orientation(nullptr, base.get()), 0);
}

}  // namespace
}  // namespace geometry_test

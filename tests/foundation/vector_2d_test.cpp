/*
 * Checks the 2D value types: vectors, directions, boxes and ellipses, along with a few free helper
 * functions. Most operations write into a caller's output object and also hand back a result,
 * which goes straight into ExpectVec or ExpectBox together with hand-worked numbers. Outputs are
 * reused from one step to the next within a test, so a stale value can show up as a mismatch.
 * Several tests also carry one object through a chain of changes, and there the expected numbers
 * depend on the order of the statements.
 */
#include "foundation/values/box_2d.h"
#include "foundation/values/direction_2d.h"
#include "foundation/values/ellipse_2d.h"
#include "foundation/values/vector_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kEps = 1e-12;

// The tolerance is absolute, so it suits components of ordinary size; results near 1e200 are
// divided down before they are compared.
void ExpectVec(const ZRV2_vector_2d& v, double x, double y, double tol = kEps) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// Bounds go in the order xmin, xmax, ymin, ymax, not as two corners. The valid flag is compared as
// a number, so a non-zero value other than 1 fails.
void ExpectBox(const ZRV2_box_2d& b, double xmin, double xmax, double ymin, double ymax, int valid) {
  EXPECT_DOUBLE_EQ(b.xmin, xmin);
  EXPECT_DOUBLE_EQ(b.xmax, xmax);
  EXPECT_DOUBLE_EQ(b.ymin, ymin);
  EXPECT_DOUBLE_EQ(b.ymax, ymax);
  EXPECT_EQ(b.valid, valid);
}
}  // namespace

TEST(Vector2dTest, LengthIsOverflowSafeAndExact) {
  EXPECT_EQ(ZRV2_vector_2d::length({3, -4}), 5.0);
  EXPECT_EQ(ZRV2_vector_2d::length({0, 0}), 0.0);
  // Squaring 1e200 gives 1e400, beyond the range of a double, so a plain root of the sum of
  // squares would return infinity here.
  const double big = ZRV2_vector_2d::length({1e200, 1e200});
  ASSERT_TRUE(std::isfinite(big));
  EXPECT_NEAR(big / 1e200, std::sqrt(2.0), 1e-15);
  // The opposite end of the range: 1e-200 squared underflows to zero, and a plain formula would
  // lose the length entirely.
  EXPECT_NEAR(zrv2_hypot(1e-200, 1e-200) / 1e-200, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(ZRV2_vector_2d::distance({1e300, 0}, {-1e300, 0}), 2e300, 1e285);
  // A NaN component is not taken for zero.
  EXPECT_TRUE(std::isnan(zrv2_hypot(std::numeric_limits<double>::quiet_NaN(), 0.0)));
}

TEST(Vector2dTest, ZeroVectorNormalisesToXAxis) {
  // Filled with 7s so that an output left unwritten cannot pass for (1, 0).
  ZRV2_vector_2d out(7, 7);
  ExpectVec(ZRV2_vector_2d::unit(out, {0, 0}), 1, 0);
  ZRV2_vector_2d z(0, 0);
  // The return value 0 reports that there was no direction to keep, yet the vector is still set to
  // the x axis.
  EXPECT_EQ(z.normalise(), 0);
  ExpectVec(z, 1, 0);
  ZRV2_vector_2d v(3, 4);
  EXPECT_EQ(v.normalise(), 1);
  ExpectVec(v, 0.6, 0.8);
  ZRV2_vector_2d huge(1e300, 1e300);
  EXPECT_EQ(huge.normalise(), 1);
  ExpectVec(huge, std::sqrt(0.5), std::sqrt(0.5));
  ZRV2_direction_2d perp;
  // The flag 1 keeps the components at (0, 0). Had they been normalised to (1, 0) first, the
  // clockwise turn would give (0, -1) instead of (1, 0).
  ZRV2_direction_2d::perpendicular(ZRV2_direction_2d(0, 0, 1), perp);
  ExpectVec(perp, 1, 0);
}

TEST(Vector2dTest, ArgumentOrdersPlaceOutputWhereDocumented) {
  const ZRV2_vector_2d a(5, 7), b(2, 3);
  ZRV2_vector_2d out;
  // difference(a, out, b) = a - b: the output sits between the operands.
  ExpectVec(ZRV2_vector_2d::difference(a, out, b), 3, 4);
  ExpectVec(ZRV2_vector_2d::sum(a, out, b), 7, 10);
  // scaled_into takes the output first and the factor before the vector; scaled, below, takes
  // vector, output, factor.
  ExpectVec(ZRV2_vector_2d::scaled_into(out, 2, a), 10, 14);
  ExpectVec(ZRV2_vector_2d::scaled(a, out, 3), 15, 21);
  ExpectVec(ZRV2_vector_2d::divided(a, out, 2), 2.5, 3.5);
  ExpectVec(ZRV2_vector_2d::negated(out, a), -5, -7);
  ExpectVec(ZRV2_vector_2d::perpendicular(ZRV2_vector_2d(1, 2), out), 2, -1);
  ExpectVec(ZRV2_vector_2d(1, 2).left_perpendicular_of(out), -2, 1);
  ExpectVec(ZRV2_vector_2d::unit_of(ZRV2_vector_2d(0, -2), out), 0, -1);
  ExpectVec(ZRV2_vector_2d::rotated_by_angle(ZRV2_vector_2d(1, 0), out, kPi / 2), 0, 1);
  ExpectVec(ZRV2_vector_2d::copy(out, b), 2, 3);
  ExpectVec(ZRV2_vector_2d::set(out, -1, 9), -1, 9);
  // 15 - 14 = 1; swapping the operands would give -1, so this pins the sign as well as the size.
  EXPECT_EQ(ZRV2_vector_2d::cross(a, b), 5 * 3 - 7 * 2);
  EXPECT_EQ(ZRV2_vector_2d::dot(a, b), 31);
  // Outputs may alias inputs.
  ZRV2_vector_2d c(1, 2);
  // Writing x before reading the old x would give (2, -2), so the inputs must be read before the
  // output is stored.
  ExpectVec(ZRV2_vector_2d::perpendicular(c, c), 2, -1);
  // Negation flips the sign bit of zero.
  ZRV2_vector_2d::negated(out, ZRV2_vector_2d(0.0, 1.0));
  // An ordinary comparison cannot tell -0.0 from 0.0, hence the look at the sign bit.
  EXPECT_TRUE(std::signbit(out.x));
}

TEST(Vector2dTest, AnglesAndTurns) {
  EXPECT_EQ(ZRV2_vector_2d::angle({0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(ZRV2_vector_2d::angle({-1, 0}), kPi);
  ZRV2_vector_2d v(1, 0);
  v.rotate_by_angle(kPi / 2);  // counter-clockwise
  ExpectVec(v, 0, 1);
  v.turn_clockwise();
  ExpectVec(v, 1, 0);
  v.turn_counterclockwise();
  ExpectVec(v, 0, 1);
  ZRV2_direction_2d d(1, 0);
  // Sine 1 and cosine 0 make a quarter turn; read the other way round, they would leave d at (1,
  // 0).
  d.rotate_by(1.0, 0.0);  // sine first
  ExpectVec(d, 0, 1);
  // The angle is signed, running from the first direction to the second: counter-clockwise is
  // positive, and the swapped pair below gives the negative.
  EXPECT_NEAR(ZRV2_direction_2d::angle_to(ZRV2_direction_2d(1, 0), ZRV2_direction_2d(0, 1)), kPi / 2, kEps);
  EXPECT_NEAR(ZRV2_direction_2d::angle_to(ZRV2_direction_2d(0, 1), ZRV2_direction_2d(1, 0)), -kPi / 2, kEps);
}

TEST(Vector2dTest, ReflectionMirrorAndScale) {
  ZRV2_vector_2d v(2, 3);
  v.reflect_across(ZRV2_vector_2d(1, 0));
  ExpectVec(v, 2, -3);
  ZRV2_vector_2d w(1, 0);
  w.reflect_across(ZRV2_vector_2d(std::sqrt(0.5), std::sqrt(0.5)));
  ExpectVec(w, 0, 1);
  // Mirror in the line x = 1 (direction not normalised).
  ZRV2_vector_2d p(3, 5);
  // The point lies 2 to the right of the line, so x becomes 1 - 2 = -1. The direction's length of
  // 4 must cancel out.
  p.mirror_across_line(ZRV2_vector_2d(1, 0), ZRV2_vector_2d(0, 4));
  ExpectVec(p, -1, 5);
  ZRV2_vector_2d q(3, 1);
  q.scale_about(2, ZRV2_vector_2d(1, 1));
  ExpectVec(q, 5, 1);
  ZRV2_direction_2d d(1, 1);
  d.reflect_across(ZRV2_vector_2d(0, 0));  // zero axis stands for (1, 0)
  ExpectVec(d, std::sqrt(0.5), -std::sqrt(0.5));
}

TEST(Vector2dTest, ToleranceTests) {
  const ZRV2_tolerance_2d tol = ZRV2_tolerance_2d::make(1e-3, 1e-2);
  // The points are about 7.07e-4 apart, below the first tolerance of 1e-3. With the last argument
  // true, the same pair is rejected below.
  EXPECT_TRUE(ZRV2_vector_2d::equals_within({0, 0}, {5e-4, 5e-4}, tol, false));
  EXPECT_FALSE(ZRV2_vector_2d::equals_within({0, 0}, {1e-3, 0}, tol, false));  // strict
  EXPECT_FALSE(ZRV2_vector_2d::equals_within({0, 0}, {5e-4, 5e-4}, tol, true));
  // 1 + 1e-17 rounds to exactly 1 in a double, so these two points are identical.
  EXPECT_TRUE(ZRV2_vector_2d::equals_within({1, 1}, {1, 1 + 1e-17}, tol, true));
  EXPECT_TRUE(ZRV2_vector_2d::is_zero_within({9e-4, 0}, tol));
  EXPECT_TRUE(ZRV2_vector_2d::is_unit_within({0.6, 0.8}, 1e-12));
  EXPECT_FALSE(ZRV2_vector_2d::is_unit_within({0, 0}, 0.5));
  // The tilt of 0.005 lies between the two tolerances, so the parallel check passes only if it
  // uses the second one, 1e-2.
  const ZRV2_direction_2d x(1, 0), y(0, 1), almost_x(1, 0.005), minus_x(-1, 0.005);
  EXPECT_TRUE(ZRV2_direction_2d::is_parallel_within(x, almost_x, tol));
  EXPECT_FALSE(ZRV2_direction_2d::is_parallel_within(x, y, tol));
  EXPECT_TRUE(ZRV2_direction_2d::is_opposite_within(x, minus_x, tol));
  EXPECT_FALSE(ZRV2_direction_2d::is_opposite_within(x, almost_x, tol));
  EXPECT_TRUE(ZRV2_direction_2d::is_perpendicular_within(x, y, tol));
  EXPECT_FALSE(ZRV2_direction_2d::is_perpendicular_within(x, almost_x, tol));
}

TEST(Vector2dTest, MatrixBlockTimesVectorReadsColumnMajor) {
  // 3 x 2 column-major: column 0 = (1, 2, 99), column 1 = (3, 4, 99).
  const double data[] = {1, 2, 99, 3, 4, 99};
  ZRV2_vector_2d out;
  // The stride 3 steps over the 99s: 1 * 1 + 3 * 10 = 31 and 2 * 1 + 4 * 10 = 42.
  ExpectVec(zrv2_matrix_times_vector_2d(out, data, 3, {1, 10}), 31, 42);
  // Since out still holds (31, 42), the zeros show that a null matrix writes a result.
  ExpectVec(zrv2_matrix_times_vector_2d(out, nullptr, 3, {1, 10}), 0, 0);
}

TEST(Direction2dTest, ConstructionNormalisesUnlessFlagged) {
  ZRV2_direction_2d d;
  ExpectVec(ZRV2_direction_2d::from_xy(d, 3, 4, 1), 3, 4);
  ExpectVec(ZRV2_direction_2d::from_xy(d, 3, 4, 0), 0.6, 0.8);
  ExpectVec(ZRV2_direction_2d::from_vector(d, {0, 0}, 0), 1, 0);
  d.assign_xy(3, 4, 2);  // any non-zero keep flag skips normalisation
  ExpectVec(d, 3, 4);
  ExpectVec(ZRV2_direction_2d::from_vector_or(d, {0, 0}, ZRV2_direction_2d(0, 1)), 0, 1);
  ExpectVec(ZRV2_direction_2d::from_vector_or(d, {0, 5}, ZRV2_direction_2d(1, 0)), 0, 1);
  ZRV2_direction_2d kept(0, 1);
  EXPECT_EQ(ZRV2_direction_2d::unit_and_length({0, 0}, kept), 0.0);
  ExpectVec(kept, 0, 1);  // unchanged for zero
  EXPECT_EQ(ZRV2_direction_2d::unit_and_length({-3, 4}, kept), 5.0);
  ExpectVec(kept, -0.6, 0.8);
  double px = 0, py = 0;
  // The try form reports failure and leaves a zero pair alone, while zrv2_normalise_pair turns the
  // same pair into (1, 0).
  EXPECT_FALSE(zrv2_try_normalise_pair(px, py));
  EXPECT_EQ(px, 0.0);
  zrv2_normalise_pair(px, py);
  EXPECT_EQ(px, 1.0);
  ZRV2_direction_2d p;
  ExpectVec(ZRV2_direction_2d(1, 2).perpendicular_of(p), 2 / std::sqrt(5.0), -1 / std::sqrt(5.0));
  ExpectVec(ZRV2_direction_2d(1, 2).left_perpendicular_of(p), -2 / std::sqrt(5.0), 1 / std::sqrt(5.0));
}

TEST(Box2dTest, EmptyBoxIsReplacedByFirstPoint) {
  ZRV2_box_2d b;
  // An empty box has its minimum above its maximum and valid 0, so the first point replaces both
  // bounds.
  ExpectBox(b, 1e6, -1e6, 1e6, -1e6, 0);
  b.add_point({2, 3});
  ExpectBox(b, 2, 2, 3, 3, 1);
  // The second argument is the full side: 2 reaches 1 either way from the centre, giving -1 as the
  // lower bounds.
  b.add_square({0, 0}, 2);
  ExpectBox(b, -1, 2, -1, 3, 1);
  // The circle reaches 2 from its centre, as 1 times 2 gives: xmax = 10 + 2 and ymin = 0 - 2.
  b.add_circle({10, 0}, 1, 2);
  ExpectBox(b, -1, 12, -2, 3, 1);
  b.make_all();
  ExpectBox(b, -1e6, 1e6, -1e6, 1e6, 1);
  ZRV2_box_2d c;
  ZRV2_box_2d::from_corners(c, {3, -1}, {1, 2});
  ExpectBox(c, 1, 3, -1, 2, 1);
}

TEST(Box2dTest, UnionRules) {
  const ZRV2_box_2d empty;
  const ZRV2_box_2d a(0, 1, 0, 1), b(2, 3, -1, 0);
  ZRV2_box_2d out;
  ExpectBox(ZRV2_box_2d::united(out, empty, a), 0, 1, 0, 1, 1);
  ExpectBox(ZRV2_box_2d::united(out, b, empty), 2, 3, -1, 0, 1);
  ExpectBox(ZRV2_box_2d::united(out, a, b), 0, 3, -1, 1, 1);
  // Here out still holds the valid union from the step before, so two empty inputs must reset it.
  ExpectBox(ZRV2_box_2d::united(out, empty, empty), 1e6, -1e6, 1e6, -1e6, 0);
  ZRV2_box_2d in_place = a;
  in_place.unite(empty);
  ExpectBox(in_place, 0, 1, 0, 1, 1);
  ZRV2_box_2d from_empty;
  from_empty.unite(b);
  ExpectBox(from_empty, 2, 3, -1, 0, 1);
  // add_box takes an invalid box's bounds too.
  ZRV2_box_2d grown = a;
  // xmin drops from 0 to -5 although the added box has valid 0, and the grown box stays valid.
  grown.add_box(ZRV2_box_2d(-5, -4, 0, 0, 0));
  ExpectBox(grown, -5, 1, 0, 1, 1);
}

TEST(Box2dTest, IntersectionTouchingAndSeparated) {
  const ZRV2_box_2d unit(0, 1, 0, 1);
  ZRV2_box_2d out;
  // Boxes that share just the corner (1, 1) do intersect, and the result is a valid box of zero
  // size.
  EXPECT_TRUE(ZRV2_box_2d::intersect(out, unit, ZRV2_box_2d(1, 2, 1, 2)));
  ExpectBox(out, 1, 1, 1, 1, 1);
  // Overlap in y is not enough: the gap from 1 to 1.5 in x makes the call fail and resets out to
  // the empty box.
  EXPECT_FALSE(ZRV2_box_2d::intersect(out, unit, ZRV2_box_2d(1.5, 2, 0, 1)));
  ExpectBox(out, 1e6, -1e6, 1e6, -1e6, 0);
}

TEST(Box2dTest, ShapeAndContainment) {
  ZRV2_box_2d b(0, 4, 0, 2);
  // The shorter side grows about its centre: y is centred on 1 and takes half of 4 either way,
  // giving -1 to 3.
  b.make_square();
  ExpectBox(b, 0, 4, -1, 3, 1);
  ZRV2_box_2d s(0, 2, 0, 4);
  s.scale_about_centre(2);
  ExpectBox(s, -1, 3, -2, 6, 1);
  ZRV2_box_2d invalid;
  invalid.scale_about_centre(2);
  ExpectBox(invalid, 1e6, -1e6, 1e6, -1e6, 0);
  EXPECT_EQ(ZRV2_box_2d(0, 4, 0, 1).extent(), 4.0);
  EXPECT_EQ(ZRV2_box_2d(0, 4, 0, 1).min_extent(), 1.0);
  const ZRV2_box_2d u(0, 1, 0, 1);
  ZRV2_vector_2d corner;
  ExpectVec(u.lower_right(corner), 1, 0);
  ExpectVec(u.upper_left(corner), 0, 1);
  EXPECT_TRUE(u.contains_point({1, 1}));
  EXPECT_FALSE(u.strictly_contains({1, 0.5}));
  EXPECT_TRUE(u.strictly_contains_xy(0.5, 0.5));
  EXPECT_TRUE(u.contains_point_within({1.05, 0.5}, 0.1));
  // 1.1 sits exactly on the widened edge 1 + 0.1 and is rejected, so the tolerance comparison is
  // strict.
  EXPECT_FALSE(u.contains_point_within({1.1, 0.5}, 0.1));
  EXPECT_TRUE(u.contains_box_within(ZRV2_box_2d(-0.05, 1, 0, 1), 0.1));
  EXPECT_FALSE(u.contains_box_within(ZRV2_box_2d(-0.1, 1, 0, 1), 0.1));
  EXPECT_TRUE(u.contains_box_inside(ZRV2_box_2d(0.2, 0.8, 0.2, 0.8), 0.1));
  // The tolerance is now an inward margin, and a box exactly 0.1 from the edge does not qualify.
  EXPECT_FALSE(u.contains_box_inside(ZRV2_box_2d(0.1, 0.8, 0.2, 0.8), 0.1));
}

TEST(Ellipse2dTest, EvaluationAndParameter) {
  const ZRV2_ellipse_2d e({0, 0}, ZRV2_direction_2d(1, 0), 2, 1);
  ZRV2_vector_2d p, d[3];
  // The point is (2 cos t, sin t). The count 3 asks for three derivatives, and d[0] holds the
  // first derivative, not the point.
  ExpectVec(e.evaluate(p, kPi / 2, 3, d), 0, 1);
  ExpectVec(d[0], -2, 0);
  ExpectVec(d[1], 0, -1);
  ExpectVec(d[2], 2, 0);
  e.evaluate(p, 0, 1, d);
  ExpectVec(d[0], 0, 1);
  EXPECT_NEAR(e.parameter_of({0, 1}, 1e-9), kPi / 2, kEps);
  // A rotated, shifted ellipse: parameter round-trips.
  const ZRV2_ellipse_2d r({1, -2}, ZRV2_direction_2d(1, 1), 3, 0.5);
  // These parameters stay between -pi and pi, so they can be compared directly without removing
  // whole turns.
  for (double t : {-2.5, -1.0, 0.3, 1.7, 3.0}) {
    r.evaluate(p, t, 0, nullptr);
    EXPECT_NEAR(r.parameter_of(p, 1e-9), t, 1e-12) << t;
  }
  // At parameter 0 the curve moves at speed 1, the minor radius, so a distance of 0.1 matches an
  // angle of 0.1; dividing by the major radius would give 0.05.
  EXPECT_NEAR(e.angular_tolerance_at(0, 0.1), 0.1, kEps);
  const ZRV2_tolerance_2d tol = ZRV2_tolerance_2d::make(1e-6, 1e-6);
  EXPECT_TRUE(e.contains_point({2, 0}, tol, false));
  EXPECT_FALSE(e.contains_point({2.1, 0}, tol, false));
  // Between: from (2, 0) counter-clockwise to (-2, 0), (0, 1) lies between and (0, -1) does not.
  EXPECT_TRUE(e.parameter_between({2, 0}, {-2, 0}, {0, 1}, 1e-9));
  EXPECT_FALSE(e.parameter_between({2, 0}, {-2, 0}, {0, -1}, 1e-9));
}

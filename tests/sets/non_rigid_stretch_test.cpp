// Closed-form scale factors of non-rigid sets: member values, point and line distances stretched
// along the scaling direction, and the angle between two stretched lines.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "sets/non_rigid_set.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kLin = 1e-6;
constexpr double kAng = 1e-8;
constexpr double kSize = 1e-9;
constexpr double kRel = 2.220446049250313e-15;

V unit(double x, double y) {
  V v(x, y);
  v.normalise();
  return v;
}

TEST(NonRigidScaleFactor, FromConstraintAndValueNode) {
  struct Case {
    double v, m;
    int ok;
    double f;
  } constraint_cases[] = {
      {10.0, 5.0, 1, 2.0},         // plain ratio
      {-10.0, 5.0, 1, 2.0},        // magnitudes only
      {5.0, 5.0 + 1e-12, 1, 1.0},  // equal within the size tolerance
      {1e-9, 5.0, 0, 0.0},         // required value degenerate
      {5.0, 1e-9, 0, 0.0},         // measured value degenerate
      {NAN, 5.0, 0, 0.0},
  };
  for (const Case& c : constraint_cases) {
    double f = -7.0;
    ASSERT_EQ(c.ok, zrv2_scale_from_constraint_values(c.v, c.m, kLin, kSize, &f)) << c.v << " " << c.m;
    if (c.ok != 0) {
      EXPECT_DOUBLE_EQ(c.f, f);
    }
  }
  double f = 0.0;
  ASSERT_EQ(1, zrv2_scale_from_value_node(-2.0, 4.0, kLin, &f));
  EXPECT_DOUBLE_EQ(-0.5, f);  // a value node keeps the sign
  ASSERT_EQ(1, zrv2_scale_from_value_node(3.0, 3.0 + 1e-8, kLin, &f));
  EXPECT_DOUBLE_EQ(1.0, f);
  EXPECT_EQ(0, zrv2_scale_from_value_node(0.0, 4.0, kLin, &f));
  EXPECT_EQ(0, zrv2_scale_from_value_node(1.0, 1.0, kLin, nullptr));
}

TEST(UniScalableStretch, PointDistance) {
  const V u(1.0, 0.0);
  double s = 0.0;
  // Separation (3, 4): stretching the 3 along u by 2 gives the distance sqrt(52).
  ASSERT_EQ(1, zrv2_stretch_for_point_distance(V(0, 0), V(3, 4), u, std::sqrt(52.0), 5.0, kLin, kSize, &s));
  EXPECT_NEAR(2.0, s, 1e-12);
  // Points that differ only across u cannot be changed: factor 1.
  ASSERT_EQ(1, zrv2_stretch_for_point_distance(V(0, 0), V(0, 4), u, 6.0, 4.0, kLin, kSize, &s));
  EXPECT_DOUBLE_EQ(1.0, s);
  // A required distance below the separation across u is out of reach.
  EXPECT_EQ(0, zrv2_stretch_for_point_distance(V(0, 0), V(3, 4), u, 3.0, 5.0, kLin, kSize, &s));
  // Required equal to measured: factor 1.
  ASSERT_EQ(1, zrv2_stretch_for_point_distance(V(0, 0), V(3, 4), u, 5.0, 5.0, kLin, kSize, &s));
  EXPECT_DOUBLE_EQ(1.0, s);
  EXPECT_EQ(0, zrv2_stretch_for_point_distance(V(0, 0), V(3, 4), u, 0.0, 5.0, kLin, kSize, &s));
}

TEST(UniScalableStretch, LineDistance) {
  const V u(1.0, 0.0);
  double s = 0.0;
  // Line y = x through the origin, point (2, 0): 2 along u and 2 across it; a stretch by 2 makes the
  // perpendicular distance 8 / sqrt(20).
  const double target = 8.0 / std::sqrt(20.0);
  const double m = std::sqrt(2.0);
  ASSERT_EQ(1,
            zrv2_stretch_for_line_distance(V(0, 0), unit(1, 1), V(2, 0), u, target, m, target, kLin, kAng, kSize, &s));
  EXPECT_NEAR(2.0, s, 1e-12);
  // The point lies on the line's negative side: a target on the other side flips the stretch.
  ASSERT_EQ(1,
            zrv2_stretch_for_line_distance(V(0, 0), unit(1, 1), V(2, 0), u, target, m, -target, kLin, kAng, kSize, &s));
  EXPECT_NEAR(-2.0, s, 1e-12);
  // A target beyond the distance across u fails.
  EXPECT_EQ(0, zrv2_stretch_for_line_distance(V(0, 0), unit(1, 1), V(2, 0), u, 3.0, m, 3.0, kLin, kAng, kSize, &s));
  // A line across u keeps its direction: the distance scales directly.
  ASSERT_EQ(1, zrv2_stretch_for_line_distance(V(0, 0), V(0, 1), V(2, 0), u, 4.0, 2.0, 4.0, kLin, kAng, kSize, &s));
  EXPECT_NEAR(2.0, s, 1e-12);
  // A line along u: the stretch leaves the distance alone.
  ASSERT_EQ(1, zrv2_stretch_for_line_distance(V(0, 0), V(1, 0), V(2, 3), u, 4.0, 3.0, 4.0, kLin, kAng, kSize, &s));
  EXPECT_DOUBLE_EQ(1.0, s);
}

// The factor that makes lines d1, d2 stretched along u meet at the angle of g1, g2.
TEST(UniScalableStretch, AngleBetweenLines) {
  const V u(1.0, 0.0);
  struct Case {
    V d1, d2;
    double stretch;  // the stretch that produced the target lines
  } cases[] = {
      {unit(1, 1), unit(1, -1), 2.0},  // both oblique, slopes of opposite sign
      {unit(1, 1), unit(2, 1), 1.5},   // same-sign slopes: the root nearer the current state
      {V(0, 1), unit(1, 1), 3.0},      // first line across u
      {unit(1, 2), V(1, 0), 0.5},      // second line along u
      {unit(3, 1), unit(-1, 2), 1.7},
  };
  for (const Case& c : cases) {
    const V g1 = unit(c.d1.x * c.stretch, c.d1.y);
    const V g2 = unit(c.d2.x * c.stretch, c.d2.y);
    double s = 0.0;
    ASSERT_EQ(1, zrv2_stretch_for_angle(c.d1, c.d2, g1, g2, u, 1.0, 0.5, kAng, kRel, &s)) << c.stretch;
    EXPECT_NEAR(c.stretch, s, 1e-9);
    // Orientation of the lines does not matter.
    V flipped = g2;
    flipped.scale_by(-1.0);
    ASSERT_EQ(1, zrv2_stretch_for_angle(c.d1, c.d2, g1, flipped, u, 1.0, 0.5, kAng, kRel, &s));
    EXPECT_NEAR(c.stretch, s, 1e-9);
  }
  double s = 0.0;
  // Parallel placed lines, parallel targets, one line across and the other along u: no factor.
  EXPECT_EQ(0, zrv2_stretch_for_angle(unit(1, 1), unit(1, 1), V(1, 0), V(0, 1), u, 1.0, 0.5, kAng, kRel, &s));
  EXPECT_EQ(0, zrv2_stretch_for_angle(unit(1, 1), unit(1, -1), V(1, 0), V(1, 0), u, 1.0, 0.5, kAng, kRel, &s));
  EXPECT_EQ(0, zrv2_stretch_for_angle(V(0, 1), V(1, 0), unit(1, 1), unit(1, -1), u, 1.0, 0.5, kAng, kRel, &s));
  // Required and measured values agree: factor 1.
  ASSERT_EQ(1, zrv2_stretch_for_angle(unit(1, 1), unit(1, -1), V(1, 0), V(0, 1), u, 0.5, 0.5, kAng, kRel, &s));
  EXPECT_DOUBLE_EQ(1.0, s);
}

}  // namespace

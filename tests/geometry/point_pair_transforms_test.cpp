/*
 * Checks the functions that build a transform from matching points and directions, then the
 * jiggle, a tiny repeatable motion computed from a step number. Builders write into a transform
 * passed by the caller, and most results are judged by where they send known points and not by
 * their coefficients. The jiggle tests recompute the expected shift, turn and scale from the same
 * constants. Those amplitudes depend on the context's linear resolution and the solve state's size
 * tolerance, so a record must keep links to both.
 */
#include "geometry/analysis/point_pair_transforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/scale_trf_base.h"
#include "geometry/analysis/jiggle.h"
#include "geometry_fixture.h"

namespace geometry_test {
namespace {

// apply_exact works in place, so the point is taken by value and the caller's point can be mapped
// again.
ZRV2_vector_2d mapped(const ZRV2_transform_2d& t, ZRV2_vector_2d p) {
  t.apply_exact(p);
  return p;
}

TEST(PointPairTransformTest, RigidFromPointDirectionsMapsPointAndDirection) {
  const double h = std::sqrt(0.5);
  ZRV2_transform_2d t;
  zrv2_rigid_transform_from_point_directions(t, {1.0, 2.0}, {1.0, 0.0}, {-3.0, 4.0}, {h, h});
  expect_near(mapped(t, {1.0, 2.0}), -3.0, 4.0);
  expect_near(mapped(t, {2.0, 2.0}), -3.0 + h, 4.0 + h);  // p1 + d1 goes to p2 + d2
  EXPECT_TRUE(t.has_no_scale());
  // A rigid motion keeps sizes, so neither radius change may be set.
  EXPECT_EQ(t.rc1, 0.0);
  EXPECT_EQ(t.rc2, 0.0);
}

// A line has no sense, so (0.6, 0.8) and (-0.6, -0.8) already agree. The result is the pure
// translation (3, -3) with c = 1 and s = 0.
TEST(PointPairTransformTest, LineDirectionsMatchWithoutSense) {
  ZRV2_transform_2d t;
  zrv2_rigid_transform_from_lines(t, {1.0, 1.0}, {0.6, 0.8}, {4.0, -2.0}, {-0.6, -0.8});
  EXPECT_NEAR(t.c, 1.0, 1e-15);
  EXPECT_NEAR(t.s, 0.0, 1e-15);
  expect_near(mapped(t, {1.0, 1.0}), 4.0, -2.0);
  // The oriented form turns half a turn instead.
  zrv2_rigid_transform_from_point_directions(t, {1.0, 1.0}, {0.6, 0.8}, {4.0, -2.0}, {-0.6, -0.8});
  EXPECT_NEAR(t.c, -1.0, 1e-15);
}

// The start pair is 2 apart and the target pair 4. A rigid motion cannot change that distance, so
// it puts q1 at (1, 3) on the way to (1, 5), while the iso form scales by 4 / 2 = 2 and reaches
// it.
TEST(PointPairTransformTest, RigidPairsMatchTheFirstPointOnlyIsoPairsMatchBoth) {
  const ZRV2_vector_2d p1(0.0, 0.0), q1(2.0, 0.0), p2(1.0, 1.0), q2(1.0, 5.0);
  ZRV2_transform_2d rigid;
  zrv2_rigid_transform_from_point_pairs(rigid, p1, q1, p2, q2);
  expect_near(mapped(rigid, p1), 1.0, 1.0);
  expect_near(mapped(rigid, q1), 1.0, 3.0);  // towards q2, at the old distance 2
  ZRV2_transform_2d iso;
  zrv2_iso_transform_from_point_pairs(iso, p1, q1, p2, q2);
  expect_near(mapped(iso, p1), 1.0, 1.0);
  expect_near(mapped(iso, q1), 1.0, 5.0);
  EXPECT_NEAR(zrv2_scale_first_factor(iso), 2.0, 1e-15);
}

// The start points are 0 apart and the targets 1, so the length ratio would divide by zero. The
// factor falls back to 1, and the first point still lands on its target.
TEST(PointPairTransformTest, IsoPairsWithCoincidentStartPointsStayFinite) {
  ZRV2_transform_2d iso;
  zrv2_iso_transform_from_point_pairs(iso, {1.0, 1.0}, {1.0, 1.0}, {3.0, 0.0}, {4.0, 0.0});
  expect_near(mapped(iso, {1.0, 1.0}), 3.0, 0.0);
  EXPECT_EQ(zrv2_scale_first_factor(iso), 1.0);
}

TEST(PointPairTransformTest, IsoFromDirectionsAndExplicitParts) {
  ZRV2_transform_2d t;
  zrv2_iso_transform_from_point_directions(t, {1.0, 0.0}, {1.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}, 3.0);
  expect_near(mapped(t, {1.0, 0.0}), 0.0, 0.0);
  // This point is one unit along the start direction, so it ends 3 units along (0, 1).
  expect_near(mapped(t, {2.0, 0.0}), 0.0, 3.0);
  // The given parts are stored as they stand and replace what t held, hence the exact comparisons.
  zrv2_make_iso_transform(t, {5.0, 6.0}, 0.6, 0.8, 1.5);
  EXPECT_EQ(t.c, 0.6);
  EXPECT_EQ(t.s, 0.8);
  EXPECT_EQ(t.tx, 5.0);
  EXPECT_EQ(t.ty, 6.0);
  EXPECT_EQ(zrv2_scale_first_factor(t), 1.5);
}

// The relative transform applied after a has to equal b. Since a doubles lengths and b keeps them,
// it has to halve them. The three sample points are not collinear, so agreement on them fixes the
// whole map.
TEST(PointPairTransformTest, RelativeTransformUndoesTheFirst) {
  ZRV2_transform_2d a;
  ZRV2_transform_2d b;
  zrv2_make_iso_transform(a, {1.0, -2.0}, 0.6, 0.8, 2.0);
  zrv2_rigid_transform_from_point_directions(b, {0.0, 0.0}, {1.0, 0.0}, {3.0, 3.0}, {0.0, 1.0});
  ZRV2_transform_2d rel;
  zrv2_relative_transform(rel, a, b, 1e-12, 2.220446049250313e-15);
  for (const ZRV2_vector_2d p : {ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.5, -0.5), ZRV2_vector_2d(-4.0, 2.0)}) {
    const ZRV2_vector_2d expected = mapped(b, p);
    expect_near(mapped(rel, mapped(a, p)), expected.x, expected.y, 1e-12);
  }
}

// ---- Jiggle ----

class JiggleTest : public GeometryFixture {
 protected:
  // The record keeps pointers to the fixture's context and state, so it must not outlive the test.
  ZRV2_jiggle record(int rotate, int scale, int translate, double factor) {
    return ZRV2_jiggle{rotate, scale, translate, ctx(), &state, factor};
  }
  // This is the base length of the jiggle. The expected shifts and size amplitudes are multiples
  // of it.
  double a() const { return std::sqrt(ctx()->linear_resolution * state.size_tolerance / 2.220446049250313e-15); }
};

TEST_F(JiggleTest, StepsTranslateAndRotateByTheFixedConstants) {
  const ZRV2_jiggle j = record(1, 0, 1, 1.0);
  const double theta0 = 1.192837465 / 21959.04834;
  struct Step {
    double n, vx, vy;
  };
  // Over these steps the x multiple is n + 1 and the y multiple is 2 - n, so the shift changes
  // direction as well as length. At n = 2 the y part vanishes.
  const Step steps[] = {
      {0.0, 1.23456789, 2.0 * 1.87654321}, {1.0, 2.0 * 1.23456789, 1.87654321}, {2.0, 3.0 * 1.23456789, 0.0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.n);
    ZRV2_transform_2d t;
    zrv2_jiggle_transform(j, t, s.n);
    EXPECT_NEAR(t.tx, a() * s.vx, 1e-13);
    EXPECT_NEAR(t.ty, a() * s.vy, 1e-13);
    EXPECT_NEAR(t.rotation_angle(0.0), (s.n + 1.0) * theta0, 1e-15);
    EXPECT_TRUE(t.has_no_scale());
  }
  // Equal steps must give bit-identical transforms, so the comparison has no tolerance. A random
  // or stateful jiggle would fail here.
  ZRV2_transform_2d again;
  ZRV2_transform_2d first;
  zrv2_jiggle_transform(j, first, 1.0);
  zrv2_jiggle_transform(j, again, 1.0);
  EXPECT_EQ(first.c, again.c);
  EXPECT_EQ(first.s, again.s);
  EXPECT_EQ(first.tx, again.tx);
  EXPECT_EQ(first.ty, again.ty);
}

TEST_F(JiggleTest, RotationIsAboutTheCentreAndScalesWithTheFactor) {
  const ZRV2_jiggle j = record(1, 0, 1, 2.0);
  const ZRV2_vector_2d centre(10.0, -3.0);
  ZRV2_transform_2d t;
  // The centre must move by the translation alone. A turn about the origin would carry (10, -3)
  // about 0.001 further, far beyond the tolerance.
  zrv2_jiggle_transform_about(j, t, 0.0, centre);
  const ZRV2_vector_2d v = j.translation(0.0);
  EXPECT_NEAR(v.x, 2.0 * a() * 1.23456789, 1e-13);
  expect_near(mapped(t, centre), centre.x + v.x, centre.y + v.y, 1e-12);
  EXPECT_NEAR(t.rotation_angle(0.0), 2.0 * 1.192837465 / 21959.04834, 1e-15);
}

TEST_F(JiggleTest, OnlyScaleOneScalesAndTheFactorStaysOutOfIt) {
  // The record's factor 5 is absent from the expected scale, although it does multiply the
  // translation.
  const double k = 1.0 + 0.42379533 / (21959.04834 * 2.0 * M_PI);
  ZRV2_transform_2d t;
  // A scale flag of 2 gives no scaling, so the flag is not a plain yes or no.
  zrv2_jiggle_transform(record(0, 2, 0, 5.0), t, 0.0);
  EXPECT_TRUE(t.has_no_scale());
  zrv2_jiggle_transform(record(0, 1, 1, 5.0), t, 0.0);
  EXPECT_NEAR(zrv2_scale_first_factor(t), k, 1e-15);
  EXPECT_NEAR(t.tx, k * 5.0 * a() * 1.23456789, 1e-13);  // scaling comes after the translation
}

TEST_F(JiggleTest, SizeAmplitudesAndOptionalOutputs) {
  const ZRV2_jiggle j = record(1, 0, 1, 3.0);
  double d1 = 0.0, d2 = 0.0, d3 = 0.0;
  // Step 1 doubles all three amplitudes. The factor 3 multiplies the two lengths but not the scale
  // amplitude, which is reported although the scale flag is 0.
  j.size_amplitudes(1.0, &d1, &d2, &d3);
  EXPECT_NEAR(d1, a() * 2.0 * 3.0 * 1.92837465, 1e-13);
  EXPECT_NEAR(d2, a() * 2.0 * 3.0 * 1.564378219, 1e-13);
  EXPECT_NEAR(d3, 2.0 * 0.42379533 / (21959.04834 * 2.0 * M_PI), 1e-18);
  double only = -1.0;
  ZRV2_transform_2d t;
  // Null outputs are skipped, so a caller can ask for one size only.
  j.transform_with_sizes(t, 0.0, nullptr, &only, nullptr);
  EXPECT_NEAR(only, a() * 3.0 * 1.564378219, 1e-13);
}

TEST_F(JiggleTest, UniScalableJiggleStretchesAlongTheDirectionAndMovesTheCentre) {
  const ZRV2_jiggle j = record(0, 0, 0, 1.0);  // flags are not consulted
  const ZRV2_vector_2d centre(2.0, 1.0);
  ZRV2_transform_2d t;
  // The direction has length 3 on purpose: it gives only the axis of the stretch, and its length
  // must not enter the factor.
  j.uni_scalable_transform_about(t, 0.0, centre, {0.0, 3.0});
  const ZRV2_vector_2d v = j.translation(0.0);
  expect_near(mapped(t, centre), 2.0 + v.x, 1.0 + v.y, 1e-12);
  // Across the direction nothing stretches; along it by the scale step.
  const ZRV2_vector_2d across = mapped(t, {3.0, 1.0});
  const ZRV2_vector_2d along = mapped(t, {2.0, 2.0});
  // Subtracting the moved centre removes the translation, and taking the length removes the turn,
  // leaving the pure stretch of a unit offset.
  EXPECT_NEAR(std::hypot(across.x - 2.0 - v.x, across.y - 1.0 - v.y), 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(along.x - 2.0 - v.x, along.y - 1.0 - v.y), ZRV2_jiggle::scale_step(0.0), 1e-12);
  EXPECT_NEAR(t.rotation_angle(0.0), 1.192837465 / 21959.04834, 1e-15);
}

TEST_F(JiggleTest, MissingLinksGiveNoMotion) {
  ZRV2_jiggle j = record(1, 1, 1, 1.0);
  // Without the solve state no amplitude can be computed, so the transform is the identity and the
  // sizes are 0, even with every flag on.
  j.solve_state = nullptr;
  ZRV2_transform_2d t;
  zrv2_jiggle_transform(j, t, 0.0);
  EXPECT_EQ(t.c, 1.0);
  EXPECT_EQ(t.s, 0.0);
  EXPECT_EQ(t.tx, 0.0);
  EXPECT_EQ(t.ty, 0.0);
  EXPECT_TRUE(t.has_no_scale());
  double d1 = -1.0;
  j.size_amplitudes(0.0, &d1, nullptr, nullptr);
  EXPECT_EQ(d1, 0.0);
}

}  // namespace
}  // namespace geometry_test

#include "resolve/sized_circle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "config_fixture.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"

namespace config_test {
namespace {

class SizedCircleTest : public ConfigFixture {
 protected:
  // Centre and radius of circle c after the transform t placed so far.
  static V moved_centre(ZRV2_geometry* c, const ZRV2_transform_2d& t) {
    V centre;
    c->circle_center(centre, 1);
    ZRV2_vector_2d move;
    t.translation(move);
    return V(centre.x + move.x, centre.y + move.y);
  }
};

TEST_F(SizedCircleTest, LinePairWeightIsOne) { EXPECT_DOUBLE_EQ(zrv2_pair_weight_lines(), 1.0); }

TEST_F(SizedCircleTest, RecordSignsExplicitReadsTheDataFlagWord) {
  auto c = circle(0.0, 0.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, ctx(), c.get(), l.get());
  ZRV2_resolve_record bare(c.get(), l.get(), nullptr);
  ZRV2_resolve_record r(c.get(), l.get(), &data);
  EXPECT_EQ(zrv2_record_signs_explicit(&bare), 0);
  EXPECT_EQ(zrv2_record_signs_explicit(&r), 0);
  data.set_flag(0x40);
  EXPECT_EQ(zrv2_record_signs_explicit(&r), 1);
  EXPECT_EQ(zrv2_record_signs_explicit(nullptr), 0);
}

TEST_F(SizedCircleTest, ResizeOntoThePointPartnerTakesTheDistanceAsRadius) {
  auto a = circle(1.0, 1.0, 0.5);
  auto g = point(3.0, 3.0);
  ZRV2_resolve_record r(a.get(), g.get(), nullptr, 1, -2.5, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resize_for_distance(g.get(), &r, t), 2);
  const V c = moved_centre(a.get(), t);
  EXPECT_NEAR(c.x, 3.0, 1e-12);
  EXPECT_NEAR(c.y, 3.0, 1e-12);
  EXPECT_NEAR(t.rc1, 2.0, 1e-12);
  // A zero distance is no usable size for a circle that does not allow zero radius.
  ZRV2_resolve_record zero(a.get(), g.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t0;
  if (!a->allow_zero_radius()) {
    EXPECT_EQ(zrv2_resize_for_distance(g.get(), &zero, t0), 0);
  }
  // NaN value and missing geometry.
  ZRV2_resolve_record nan_value(a.get(), g.get(), nullptr, 1, std::nan(""), nullptr);
  EXPECT_EQ(zrv2_resize_for_distance(g.get(), &nan_value, t0), 0);
  EXPECT_EQ(zrv2_resize_for_distance(nullptr, &r, t0), 0);
  EXPECT_EQ(zrv2_resize_for_distance(g.get(), nullptr, t0), 0);
}

TEST_F(SizedCircleTest, ResizeAgainstACircleKeepsTheCentrePartner) {
  // Circle A concentric with G at (0, 0) must stay at distance 1 outside circle B of radius 2 at
  // (6, 0): signs s1 = -1, s2 = +1, s3 = +1 give radius = d - b - value = 6 - 2 - 1.
  auto a = circle(0.5, 0.0, 1.0);
  auto g = point(0.0, 0.0);
  auto b = circle(6.0, 0.0, 2.0);
  ZRV2_resolve_record r(a.get(), b.get(), nullptr, 1, 1.0, nullptr);
  r.help_point_flags = 0x40 | 2 | 4;
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resize_for_distance(g.get(), &r, t), 2);
  const V c = moved_centre(a.get(), t);
  EXPECT_NEAR(c.x, 0.0, 1e-12);
  EXPECT_NEAR(c.y, 0.0, 1e-12);
  EXPECT_NEAR(1.0 + t.rc1, 3.0, 1e-12);
}

TEST_F(SizedCircleTest, ExplicitSignsRejectTheWrongSideOfALine) {
  state.phase = 1;  // the work copy's move shows in a solve phase only
  auto a = circle(1.0, 3.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto above = point(0.0, 3.0);
  auto below = point(0.0, -3.0);
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, ctx(), a.get(), l.get());
  data.set_flag(0x40);
  ZRV2_resolve_record r(a.get(), l.get(), &data, 1, 0.5, nullptr);
  r.help_point_flags = 0x40 | 2 | 4;
  // Without the negative-side bit the side value must be true: (s - P) x d > -lin, i.e. below a
  // line running along +x.
  ZRV2_transform_2d t1;
  EXPECT_EQ(zrv2_resize_for_distance(above.get(), &r, t1), 0);
  EXPECT_DOUBLE_EQ(t1.rc1, 0.0);
  ZRV2_transform_2d t2;
  EXPECT_EQ(zrv2_resize_for_distance(below.get(), &r, t2), 2);
  data.set_flag(0x10);
  ZRV2_transform_2d t3;
  EXPECT_EQ(zrv2_resize_for_distance(below.get(), &r, t3), 0);
  ZRV2_transform_2d t4;
  ASSERT_EQ(zrv2_resize_for_distance(above.get(), &r, t4), 2);
  // Radius = distance to the line - value.
  EXPECT_NEAR(1.0 + t4.rc1, 2.5, 1e-9);
}

// The checked resize applies the resize to the circle and keeps it only when the dimension holds
// there; with strict chirality a DISTANCE whose half space the new positions contradict is refused.
TEST_F(SizedCircleTest, CheckedResizeRefusesAContradictedHalfSpaceUnderStrictChirality) {
  state.phase = 1;
  struct Case {
    const char* name;
    bool strict;
    int half_space;  // the data's attribute; 0 left unset
    int result;
  };
  const Case cases[] = {
      {"chirality not strict", false, 0, 2},
      {"strict, no half space recorded", true, 0, 0},
      // The half space the positions give this pair (circle above a line running along +x) is RIGHT.
      {"strict, the half space the positions give", true, ZRV_HALF_SPACE_RIGHT, 2},
      {"strict, the other half space", true, ZRV_HALF_SPACE_LEFT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx()->options->set(c.strict ? ZRV_OP_CHIRALITY_STRICT_ON : ZRV_OP_CHIRALITY_STRICT_OFF);
    auto a = circle(1.0, 3.0, 1.0);
    auto l = line(0.0, 0.0, 1.0, 0.0);
    auto g = point(0.0, 3.0);
    ZRV2_dimension_data data(nullptr, ZRV2_dimension::construct_with_value(DISTANCE, 0.5), DISTANCE, ctx(), a.get(),
                             l.get());
    data.set_flag(ZRV2_dimension_data::kValued | 0x40 | 0x10);
    if (c.half_space != 0) data.set_alignment_attribute(c.half_space, 1, 0);
    ZRV2_resolve_record r(a.get(), l.get(), &data, 1, 0.5, nullptr);
    r.help_point_flags = 0x40 | 2 | 4;
    EXPECT_EQ(g->resize_for_distance_checked(&r), c.result);
    // The circle was moved onto the point and resized to 0.5 off the line either way.
    V centre;
    a->circle_center(centre, 1);
    EXPECT_NEAR(centre.x, 0.0, 1e-12);
    EXPECT_NEAR(a->circle_radius(1), 2.5, 1e-9);
  }
  ctx()->options->set(ZRV_OP_CHIRALITY_STRICT_OFF);
}

TEST_F(SizedCircleTest, CircleThroughAPointTangentToALine) {
  // Point (0, 2), line y = 0: the smallest circle has radius 1 and touches once.
  auto p = point(0.0, 2.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto small = circle(0.0, 0.5, 0.5);
  ZRV2_resolve_record r1(small.get(), p.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(small.get(), l.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_circle_point_line(&r2, 1, 0, t), 1);
  V c = moved_centre(small.get(), t);
  EXPECT_NEAR(c.x, 0.0, 1e-9);
  EXPECT_NEAR(c.y, 1.0, 1e-9);
  EXPECT_NEAR(0.5 + t.rc1, 1.0, 1e-9);

  // A radius that is still feasible is kept: two centres, picked by bit 0 of the code and `reversed`.
  auto big = circle(1.0, 3.0, 3.0);
  ZRV2_resolve_record b1(big.get(), p.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record b2(big.get(), l.get(), nullptr, 1, 0.0, nullptr);
  const double j = std::sqrt(8.0);
  struct Case {
    int solution;
    int reversed;
    double x;
  } cases[] = {{1, 0, j}, {2, 0, -j}, {1, 1, -j}, {2, 1, j}};
  for (const Case& k : cases) {
    ZRV2_transform_2d tb;
    ASSERT_EQ(b1.place_circle_point_line(&b2, k.solution, k.reversed, tb), 2);
    c = moved_centre(big.get(), tb);
    EXPECT_NEAR(c.x, k.x, 1e-9);
    EXPECT_NEAR(c.y, 3.0, 1e-9);
    EXPECT_NEAR(tb.rc1, 0.0, 1e-12);
  }
  ZRV2_transform_2d tz;
  EXPECT_EQ(b1.place_circle_point_line(nullptr, 1, 0, tz), 0);
  EXPECT_EQ(b1.place_circle_point_line(&b2, 0, 0, tz), 0);
}

TEST_F(SizedCircleTest, CircleTangentToTwoCrossingLines) {
  auto lx = line(0.0, 0.0, 1.0, 0.0);
  auto ly = line(0.0, 0.0, 0.0, 1.0);
  auto a = circle(3.0, 2.0, 1.0);
  ZRV2_resolve_record r1(a.get(), lx.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), ly.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_circle_between_lines(&r2, t), 2);
  const V c = moved_centre(a.get(), t);
  const double radius = 1.0 + t.rc1;
  EXPECT_GT(radius, 0.0);
  EXPECT_NEAR(std::fabs(c.y), radius, 1e-9);
  EXPECT_NEAR(std::fabs(c.x), radius, 1e-9);
}

TEST_F(SizedCircleTest, CircleBetweenParallelLinesTakesHalfTheGap) {
  auto l1 = line(0.0, 0.0, 1.0, 0.0);
  auto l2 = line(0.0, 4.0, -1.0, 0.0);
  auto a = circle(5.0, 1.0, 0.5);
  ZRV2_resolve_record r1(a.get(), l1.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), l2.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_circle_between_lines(&r2, t), 2);
  const V c = moved_centre(a.get(), t);
  EXPECT_NEAR(c.x, 5.0, 1e-9);
  EXPECT_NEAR(c.y, 2.0, 1e-9);
  EXPECT_NEAR(0.5 + t.rc1, 2.0, 1e-9);
}

TEST_F(SizedCircleTest, PairWeightOfTwoPointReferences) {
  // Signs s1 = -1, s3 = +1: the signed distance of the unit circle at the origin is d - 1.
  const unsigned flags = 0x40 | 2 | 4;
  auto a = circle(0.0, 0.0, 1.0);
  auto record = [&](ZRV2_geometry* b) {
    ZRV2_resolve_record r(a.get(), b, nullptr);
    r.help_point_flags = flags;
    return r;
  };
  auto p3 = point(3.0, 0.0), p4 = point(0.0, 4.0), p_on = point(0.0, 1.0), p5 = point(5.0, 0.0);
  auto p3_again = point(3.0, 0.0);
  ZRV2_resolve_record r3 = record(p3.get()), r4 = record(p4.get()), r_on = record(p_on.get());
  ZRV2_resolve_record r5 = record(p5.get()), r3_again = record(p3_again.get());
  ASSERT_NEAR(r3.signed_distance(), 2.0, 1e-12);
  ASSERT_NEAR(r4.signed_distance(), 3.0, 1e-12);
  // Both beyond lin: |cos(2 atan(|o - u| / l))| with u = 2, o = 3, l = 5.
  EXPECT_NEAR(zrv2_pair_weight_points(&r3, &r4), std::fabs(std::cos(2.0 * std::atan(1.0 / 5.0))), 1e-12);
  // Only the second beyond lin: |sin(4 atan(o / (u + l)))| with u = 0, o = 3, l = |(0,1) - (3,0)|.
  EXPECT_NEAR(zrv2_pair_weight_points(&r_on, &r3), std::fabs(std::sin(4.0 * std::atan(2.0 / std::sqrt(10.0)))), 1e-12);
  // Coincident references outside the freedom analysis: 0.
  EXPECT_EQ(zrv2_pair_weight_points(&r3, &r3_again), 0.0);
  // Aligned pair with o = l + u: degenerate, -1 only during the freedom analysis.
  EXPECT_GE(zrv2_pair_weight_points(&r3, &r5), 0.0);
  state.analysis_flags[0] = 1;
  EXPECT_EQ(zrv2_pair_weight_points(&r3, &r5), -1.0);
  EXPECT_NE(zrv2_pair_weight_points(&r3, &r3_again), 0.0);
  state.analysis_flags[0] = 0;
  EXPECT_EQ(zrv2_pair_weight_points(nullptr, &r4), 0.0);
}

// The weight of a point record (R1) and a line record (R2) on one circle, over the line y = 0. With
// the signs s1 = -1, s3 = +1 each signed distance is the gap outside the circle's rim.
TEST_F(SizedCircleTest, PairWeightOfAPointAndALineReference) {
  const unsigned flags = 0x40 | 2 | 4;
  auto l = line(0.0, 0.0, 1.0, 0.0);
  struct Case {
    const char* name;
    V centre;
    V p;
    double weight;
  };
  const Case cases[] = {
      // Point on the rim (a = 0), circle clear of the line (gap b = 1, x = 3): 1 - b / x.
      {"point on the rim, circle off the line", V(0, 2), V(0, 3), 1.0 - 1.0 / 3.0},
      // a = 2, x = (b - 2) / a = -0.5 is above lin - 1: cos(atan(x) + pi / 4).
      {"point off the rim, beside the circle", V(0, 2), V(3, 2), std::cos(std::atan(-0.5) + std::atan(1.0))},
      // a = 1, x = (1 - 4) / 1 = -3 is below lin - 1: 1.
      {"point off the rim, above the circle", V(0, 2), V(0, 4), 1.0},
      // The circle crosses the line (e = -1, b = 0.5); the rim point on the far side gives x = -0.5:
      // x / b + 1 = 0, the near one x = 1.5 > 0: 1.
      {"crossing circle, rim point beyond the line", V(0, 0.5), V(0, -0.5), 0.0},
      {"crossing circle, rim point on its side", V(0, 0.5), V(0, 1.5), 1.0},
      // Rim point on a circle touching the line: a = b = 0.
      {"touching circle", V(0, 1), V(0, 2), 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = circle(c.centre.x, c.centre.y, 1.0);
    auto p = point(c.p.x, c.p.y);
    ZRV2_resolve_record to_point(a.get(), p.get(), nullptr);
    ZRV2_resolve_record to_line(a.get(), l.get(), nullptr);
    to_point.help_point_flags = flags;
    to_line.help_point_flags = flags;
    EXPECT_NEAR(to_point.pair_weight_point_line(&to_line), c.weight, 1e-12);
  }
  auto a = circle(0.0, 2.0, 1.0);
  ZRV2_resolve_record bare(a.get(), nullptr, nullptr);
  EXPECT_EQ(bare.pair_weight_point_line(&bare), 0.0);
}

// The pair classification adds 4 to the two-record code when the two signed distances leave the
// circle smaller than the gap they allow: read as -(d + r) (signs s1 = s3 = +1) both distances are
// negative and every radius is that small; read as the gap d - r outside the rim they are not.
TEST_F(SizedCircleTest, PairClassificationMarksACircleSmallerThanItsDistancesAllow) {
  auto a = circle(0.0, 1.0, 1.0);
  auto p = point(-2.0, 0.0);
  auto q = point(2.5, 0.0);
  struct Case {
    const char* name;
    unsigned flags;
    int added;
  };
  const Case cases[] = {
      {"distances as gaps outside the rim", 0x40 | 2 | 4, 0},
      {"distances through the far side of the rim", 0x40 | 1 | 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_resolve_record r1(a.get(), p.get(), nullptr);
    ZRV2_resolve_record r2(a.get(), q.get(), nullptr);
    r1.help_point_flags = c.flags;
    r2.help_point_flags = c.flags;
    const int code = r1.solution_code(&r2, 0, nullptr);
    EXPECT_EQ(r1.classify_circle_pair(&r2), code + c.added);
  }
}

// The point-line classification: 3, one more when the two-record code is even, 4 more when the
// line runs through the centre (c = r + gap vanishes), 2 less when the centre's side of the line and
// the sign of c disagree. The line runs along +x; the distances are gaps outside the rim.
TEST_F(SizedCircleTest, PointLineClassificationReadsTheCentresSide) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto p = point(3.0, 5.0);
  struct Case {
    const char* name;
    double centre_y;
    int added;
  };
  const Case cases[] = {
      {"centre above the line: cross(O - L, w) < 0 against c > 0", 2.0, -2},
      {"centre below the line: both positive", -2.0, 0},
      {"centre on the line: c = 0 counts negative", 0.0, 4 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = circle(0.0, c.centre_y, 1.0);
    ZRV2_resolve_record r1(a.get(), p.get(), nullptr);
    ZRV2_resolve_record r2(a.get(), l.get(), nullptr);
    r1.help_point_flags = 0x40 | 2 | 4;
    r2.help_point_flags = 0x40 | 2 | 4;
    const int code = r1.solution_code(&r2, 0, nullptr);
    EXPECT_EQ(r1.classify_circle_line(&r2), 3 + (code % 2 == 0 ? 1 : 0) + c.added);
  }
}

TEST_F(SizedCircleTest, OppositeCoincidentLinesCollapseTheCircleAtTheFoot) {
  auto l1 = line(0.0, 0.0, 1.0, 0.0);
  auto l2 = line(5.0, 0.0, -1.0, 0.0);
  auto a = circle(3.0, 2.0, 1.0);
  ZRV2_resolve_record r1(a.get(), l1.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), l2.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  const int result = r1.place_circle_between_lines(&r2, t);
  if (!a->allow_zero_radius()) {
    EXPECT_EQ(result, 0);
    EXPECT_DOUBLE_EQ(t.rc1, 0.0);  // a size that is not positive leaves the radius alone
    return;
  }
  ASSERT_EQ(result, 2);
  const V c = moved_centre(a.get(), t);
  EXPECT_NEAR(c.x, 3.0, 1e-12);
  EXPECT_NEAR(c.y, 0.0, 1e-12);
  EXPECT_NEAR(t.rc1, -1.0, 1e-12);
}

TEST_F(SizedCircleTest, TwoPointsTooFarApartClampTheRadius) {
  // Points 10 apart, a unit circle asked to stay 1 outside each: radius 1 cannot reach, so the
  // radius becomes the bound F = (d - m1 - m2) / 2 = 4 and both distances become 5.
  const unsigned flags = 0x40 | 2 | 4;
  auto p1 = point(0.0, 0.0), p2 = point(10.0, 0.0);
  auto a = circle(5.0, 3.0, 1.0);
  ZRV2_resolve_record r1(a.get(), p1.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record r2(a.get(), p2.get(), nullptr, 1, 1.0, nullptr);
  r1.help_point_flags = r2.help_point_flags = flags;
  ZRV2_transform_2d t;
  const int result = r1.place_circle_two_points(&r2, 1, 0, t);
  EXPECT_NEAR(r1.value, 5.0, 1e-12);
  EXPECT_NEAR(r2.value, 5.0, 1e-12);
  if (result != 0) {
    EXPECT_NEAR(t.rc1, 3.0, 1e-12);
    const V c = moved_centre(a.get(), t);
    EXPECT_NEAR(std::hypot(c.x, c.y), 5.0, 1e-9);
    EXPECT_NEAR(std::hypot(c.x - 10.0, c.y), 5.0, 1e-9);
  } else {
    EXPECT_DOUBLE_EQ(t.rc1, 0.0);
  }
  ZRV2_transform_2d tz;
  EXPECT_EQ(r1.place_circle_two_points(nullptr, 1, 0, tz), 0);
}

}  // namespace
}  // namespace config_test

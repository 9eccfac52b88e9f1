#include "resolve/pattern_placement.h"

#include "resolve/pattern_angles.h"
#include "resolve/placement_fixture.h"
#include "resolve/resolve_record.h"

namespace {

using namespace placement_test;

class PatternPlacementTest : public PlacementFixture {
 protected:
  TestPatternData data{&context};
};

// ---- member placements ----

TEST_F(PatternPlacementTest, PointMemberGoesToItsCircularImage) {
  struct Case {
    int k;
    int sense;
    double x, y;
  };
  const Case cases[] = {{1, 1, 0, 2}, {3, 1, 0, -2}, {1, -1, 0, -2}, {-2, 1, -2, 0}};
  for (const Case& c : cases) {
    ZRV2_circular_pattern* pattern = circular(0, 0, kPi / 2, c.sense);
    ZRV2_point* b = point(2, 0);
    ZRV2_point* a = point(5, 5);
    TestPatternData d(&context);
    d.set(b, a, c.k);
    ZRV2_resolve_record r(a, b, &d, 1, 0.0, pattern);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.translate_to_circular_position(t), 2);
    a->apply_transform(t, 0);
    expect_point(ref_point(a), c.x, c.y);
  }
  // Without a step count nothing is placed.
  ZRV2_point* a = point(5, 5);
  ZRV2_resolve_record r(a, point(2, 0), &data, 1, 0.0, circular(0, 0, 1.0));
  ZRV2_transform_2d t;
  EXPECT_EQ(r.translate_to_circular_position(t), 0);
  EXPECT_EQ(r.place_as_circular_image(t), 0);
  EXPECT_TRUE(t.is_identity(kAng, kLin));
}

TEST_F(PatternPlacementTest, LineMemberIsTurnedThenCarriedThroughTheImage) {
  ZRV2_circular_pattern* pattern = circular(0, 0, kPi / 2);
  ZRV2_line* b = line(2, 0, 0, 1);
  for (int word : {1, 2}) {
    ZRV2_line* a = line(5, 5, 1, 1);
    TestPatternData d(&context);
    d.set(b, a, 1);
    d.set_half_space(word);
    ZRV2_resolve_record r(a, b, &d, 1, 0.0, pattern);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_as_circular_image(t), 2);
    a->apply_transform(t, 0);
    // The image of B is the line through (0, 2) along (-1, 0); RIGHT reverses the direction.
    EXPECT_LT(distance_to_line(a, V(0, 2)), 1e-9) << word;
    expect_point(ref_direction(a), word == 2 ? 1.0 : -1.0, 0.0);
  }
  // The configuration codes 2 and 4 both say the member directions are reversed (4: and both lines
  // pass the centre); 1 and 3 keep them.
  for (int word : {1, 2, 3, 4}) {
    ZRV2_line* a = line(5, 5, 1, 1);
    TestPatternData d(&context);
    d.set(b, a, 1);
    d.set_half_space(word);
    ZRV2_resolve_record r(a, b, &d, 1, 0.0, pattern);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_line_as_circular_image(t), 2);
    a->apply_transform(t, 0);
    EXPECT_LT(distance_to_line(a, V(0, 2)), 1e-9) << word;
    expect_point(ref_direction(a), word % 2 == 0 ? 1.0 : -1.0, 0.0);
  }
}

TEST_F(PatternPlacementTest, CurveMemberPassesTheImageTestOnlyWhenItFits) {
  ZRV2_circular_pattern* pattern = circular(0, 0, kPi / 2);
  TestCurve* b = curve(PARAMETRIC, 3, 0, 0.0, 2, 1);
  TestCurve* a = curve(PARAMETRIC, -4, 6, 2.0, 2, 1);
  data.set(b, a, 1);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_curve_as_circular_image(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), 0, 3);
  EXPECT_EQ(b->matches_circular_image(a, pattern, 1), 1);

  TestCurve* c = curve(PARAMETRIC, -4, 6, 2.0, 3, 1);
  data.set(b, c, 1);
  ZRV2_resolve_record s(c, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d u;
  EXPECT_EQ(s.place_curve_as_circular_image(u), 0);
}

TEST_F(PatternPlacementTest, LinearImagesOfPointsLinesAndCurves) {
  ZRV2_linear_pattern* pattern = linear(1, 0, 2);
  ZRV2_point* b = point(1, 1);
  ZRV2_point* a = point(-3, 4);
  data.set(b, a, 3);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.translate_point_to_linear_image(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), 7, 1);

  // A line member across the pattern direction.
  ZRV2_line* bl = line(1, 0, 0, 1);
  ZRV2_line* al = line(0, 5, 0, 1);
  data.set(bl, al, 2);
  ZRV2_resolve_record rl(al, bl, &data, 1, 0.0, pattern);
  ZRV2_transform_2d tl;
  EXPECT_EQ(rl.place_line_as_linear_image(tl), 2);
  al->apply_transform(tl, 0);
  EXPECT_LT(distance_to_line(al, V(5, -3)), 1e-9);

  // A curve member is turned parallel and shifted by k steps.
  TestCurve* bc = curve(PARAMETRIC, 0, 0, 0.0, 2, 1);
  TestCurve* ac = curve(PARAMETRIC, 5, 5, 1.0, 2, 1);
  data.set(bc, ac, 1);
  ZRV2_resolve_record rc(ac, bc, &data, 1, 0.0, pattern);
  ZRV2_transform_2d tc;
  EXPECT_EQ(rc.place_curve_as_linear_image(tc), 2);
  ac->apply_transform(tc, 0);
  expect_point(ref_point(ac), 2, 0);
  expect_point(ref_direction(ac), 1, 0);
}

TEST_F(PatternPlacementTest, LineMemberAlongAPatternParallelToTheOtherMember) {
  state.size_tolerance = 1e-9;
  ZRV2_linear_pattern* pattern = linear(1, 0, 2);
  ZRV2_line* b = line(0, 1, 1, 0);
  ZRV2_line* a = line(0, 5, 1, 0);
  data.set(b, a, 2);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_line_as_linear_image(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), 0, 1);
}

TEST_F(PatternPlacementTest, AlignedLineMemberIsPlacedWithItsTurnedDirection) {
  ZRV2_linear_pattern* pattern = linear(1, 0, 2);
  ZRV2_line* b = line(1, 0, 0, 1);
  ZRV2_line* a = line(0, 5, 1, 1);
  data.set(b, a, 2);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.align_then_place_line_as_linear_image(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_direction(a), 0, 1);
  EXPECT_LT(distance_to_line(a, V(5, 0)), 1e-9);
}

TEST_F(PatternPlacementTest, AngleRecordThenLinearPattern) {
  // The angle record turns A so that the x axis is A turned by a quarter turn: A points down.
  ZRV2_linear_pattern* pattern = linear(1, 0, 2);
  ZRV2_line* b = line(1, 0, 0, 1);
  ZRV2_line* a = line(0, 5, 1, 1);
  data.set(b, a, 1);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_resolve_record angle(a, line(0, 0, 1, 0), nullptr, 1, kPi / 2, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_by_angle_then_pattern(angle, t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_direction(a), 0, -1);
  EXPECT_LT(distance_to_line(a, V(3, 0)), 1e-9);
}

TEST_F(PatternPlacementTest, TwoDimensionalPatternMembers) {
  ZRV2_line* first = line(0, 0, 1, 0);
  ZRV2_line* second = line(0, 0, 0, 1);
  ZRV2_patt2d pattern(nullptr, first, second, &state, &context);
  pattern.set_patt2d_values(2, 3);
  ZRV2_circle* b = circle(1, 1, 2);
  struct Case {
    int m1, m2;
    double x, y;
  };
  for (const Case& c : {Case{2, 1, 5, 4}, Case{0, 0, 1, 1}, Case{-1, 2, -1, 7}}) {
    ZRV2_circle* a = circle(9, 9, 1);
    TestPatternData d(&context);
    d.set(b, a, c.m1, c.m2);
    ZRV2_resolve_record r(a, b, &d, 1, 0.0, &pattern);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_patt2d_circle(t), 2);
    a->apply_transform(t, 0);
    expect_point(ref_point(a), c.x, c.y);
    EXPECT_NEAR(a->circle_radius(1), 2.0, 1e-12);
  }
  ZRV2_line* bl = line(1, 1, 1, 1);
  ZRV2_line* al = line(0, -4, 1, 0);
  data.set(bl, al, 1, 1);
  ZRV2_resolve_record rl(al, bl, &data, 1, 0.0, &pattern);
  ZRV2_transform_2d tl;
  ASSERT_EQ(rl.place_patt2d_line(tl), 2);
  al->apply_transform(tl, 0);
  EXPECT_LT(distance_to_line(al, V(3, 4)), 1e-9);
  expect_point(ref_direction(al), std::sqrt(0.5), std::sqrt(0.5));
}

TEST_F(PatternPlacementTest, DirectStepMotionsAndImages) {
  ZRV2_circular_pattern* c = circular(1, 1, kPi / 3);
  expect_point(zrv2_circular_image_point(V(3, 1), c, 3), -1, 1);
  ZRV2_point* p = point(3, 1);
  p->rotate_by_pattern_steps(c, 3);
  expect_point(ref_point(p), -1, 1);
  ZRV2_linear_pattern* l = linear(0, 1, 0.5);
  expect_point(zrv2_linear_image_point(V(3, 1), l, -4), 3, -1);
  ZRV2_point* q = point(3, 1);
  q->translate_by_pattern_steps(l, -4);
  expect_point(ref_point(q), 3, -1);
}

// ---- pattern placed from its members ----

TEST_F(PatternPlacementTest, CircularCentreFromTwoMembers) {
  struct Case {
    double step;
    int k;
    V p1, p2;
    bool circles;
    double x, y;
  };
  const Case cases[] = {
      {kPi / 2, 1, V(1, 0), V(0, 1), false, 0, 0},   // apex of the isosceles triangle
      {kPi / 2, 2, V(1, 0), V(-1, 0), false, 0, 0},  // half turn: the midpoint
      {kPi / 2, 1, V(2, 2), V(2, 2), false, 2, 2},   // coincident points: the midpoint
      {kPi / 2, 1, V(2, 2), V(2, 2), true, 2, 2},    // coincident circles: the first centre
      {0.0, 1, V(1, 1), V(3, 1), true, 1, 1},        // circles with no step: the first centre
  };
  for (const Case& c : cases) {
    ZRV2_circular_pattern* pattern = circular(5, 5, c.step);
    ZRV2_geometry* g1 = c.circles ? static_cast<ZRV2_geometry*>(circle(c.p1.x, c.p1.y, 1)) : point(c.p1.x, c.p1.y);
    ZRV2_geometry* g2 = c.circles ? static_cast<ZRV2_geometry*>(circle(c.p2.x, c.p2.y, 1)) : point(c.p2.x, c.p2.y);
    ZRV2_transform_2d t;
    ASSERT_EQ(pattern->place_circular_centre(g1, g2, c.k, t), 2);
    pattern->apply_transform(t, 0);
    expect_point(ref_point(pattern), c.x, c.y);
  }
  // Points apart with no step cannot be placed; a line member is not point-like.
  ZRV2_circular_pattern* pattern = circular(5, 5, 0.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(pattern->place_circular_centre(point(1, 1), point(3, 1), 1, t), 0);
  EXPECT_EQ(pattern->place_circular_centre_if_point_like(line(0, 0, 1, 0), point(3, 1), 1, t), 0);
  EXPECT_EQ(pattern->place_circular_centre_if_point_like(point(0, 0), point(3, 1), 0, t), 0);
}

TEST_F(PatternPlacementTest, CircularPatternFromPointMembersCarriesOneOntoTheOther) {
  ZRV2_circular_pattern* pattern = circular(3, 1, 0.3);
  ZRV2_point* b = point(1, 0);
  ZRV2_point* c = point(0, 1);
  data.set(b, c, 2);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_circular_from_points(t), 2);
  pattern->apply_transform(t, 0);
  EXPECT_LT(std::fabs(V::cross(V(ref_point(pattern).x - 0.5, ref_point(pattern).y - 0.5), V(1, 1))), 1e-9);
  expect_point(zrv2_circular_image_point(V(1, 0), pattern, 2), 0, 1);

  // Coincident members away from the centre: a zero step.
  ZRV2_circular_pattern* other = circular(3, 1, 0.3);
  ZRV2_point* d = point(1, 0);
  data.set(b, d, 1);
  ZRV2_resolve_record s(other, b, &data, 1, 0.0, d);
  ZRV2_transform_2d u;
  ASSERT_EQ(s.place_circular_from_points(u), 2);
  EXPECT_NEAR(u.rc1, -0.3, 1e-15);
}

TEST_F(PatternPlacementTest, CoincidentLineMembersPullTheStepToWholeTurns) {
  for (double offset : {0.0, 5e-9}) {
    ZRV2_circular_pattern* pattern = circular(0, 0, 2.0);
    ZRV2_line* b = line(1, 0, 0, 1);
    ZRV2_line* c = line(1 + offset, 0, 0, 1);
    TestPatternData d(&context);
    d.set(b, c, 3);
    d.set_half_space(ZRV_HALF_SPACE_LEFT);
    ZRV2_resolve_record r(pattern, b, &d, 1, 0.0, c);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_circular_from_lines(t), offset == 0.0 ? 2 : 1);
    EXPECT_NEAR(2.0 + t.rc1, 2.0 * kPi / 3.0, 1e-12);
  }
}

TEST_F(PatternPlacementTest, CircularPatternFromLineMembers) {
  // B and its image C three steps later about (0, 0) with step 0.5: the centre starts off the axis.
  ZRV2_circular_pattern* pattern = circular(0.7, -0.2, 0.45);
  ZRV2_line* b = line(2, 0, 0, 1);
  ZRV2_line* c = line(2 * std::cos(1.5), 2 * std::sin(1.5), -std::sin(1.5), std::cos(1.5));
  data.set(b, c, 3);
  data.set_half_space(ZRV_HALF_SPACE_LEFT);
  // Code 1 keeps the first direction: the step is the turn between the two directions.
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_circular_from_lines(t), 2);
  EXPECT_NEAR(0.45 + t.rc1, 0.5, 1e-12);

  // A current step many turns away goes to the nearest step of the same turn; a step a host stored
  // far beyond any turn count (it overflowed an int count of turns before) still gives a finite change
  // of at most half a step turn.
  struct Case {
    double current;
    double expected;  // the new step, or NaN when only finiteness is asked
  };
  const Case cases[] = {
      {0.45 + 2000 * kPi / 3, 0.5 + 2000 * kPi / 3},
      {0.45 - 3000 * kPi / 3, 0.5 - 3000 * kPi / 3},
      {1e300, std::nan("")},
      {-1e300, std::nan("")},
  };
  for (const Case& k : cases) {
    ZRV2_circular_pattern* turned = circular(0.7, -0.2, k.current);
    ZRV2_resolve_record s(turned, b, &data, 1, 0.0, c);
    ZRV2_transform_2d u;
    ASSERT_EQ(s.place_circular_from_lines(u), 2) << k.current;
    ASSERT_TRUE(std::isfinite(u.rc1)) << k.current;
    if (std::isnan(k.expected)) EXPECT_LE(std::fabs(u.rc1), kPi / 3 + 1e-9) << k.current;
    else EXPECT_NEAR(k.current + u.rc1, k.expected, 1e-9) << k.current;
  }
}

TEST_F(PatternPlacementTest, AngleBetweenDirectionsWithTheFlagIsNeverNegative) {
  ZRV2_circular_pattern* pattern = circular(0, 0, 1.0);
  double out = 0.0;
  for (int k : {-3, -2, -1, 1, 2, 3}) {
    for (int code : {0, 1, 2}) {
      ASSERT_EQ(zrv2_pattern_angle_between_directions(line(0, 0, 1, 0), line(0, 0, 1, 2), code, k, pattern, out, 1), 1);
      EXPECT_GE(out, -kLin) << k << " " << code;
    }
  }
  EXPECT_EQ(zrv2_pattern_angle_between_directions(line(0, 0, 1, 0), line(0, 0, 0, 1), 1, 0, pattern, out, 1), 0);
  // Lines through the centre with code 3: the anticlockwise turn divided by |k|.
  ASSERT_EQ(zrv2_pattern_angle_between_directions(line(0, 0, 1, 0), line(0, 0, 0, 1), 3, 2, pattern, out, 0), 1);
  EXPECT_NEAR(out, kPi / 4, 1e-12);
}

TEST_F(PatternPlacementTest, LinearPatternFromMembers) {
  ZRV2_linear_pattern* pattern = linear(0, 1, 1.0);
  ZRV2_point* b = point(1, 1);
  ZRV2_point* c = point(7, 1);
  data.set(b, c, 3);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_linear_from_points(t), 2);
  pattern->apply_transform(t, 0);
  expect_point(ref_direction(pattern), 1, 0);
  EXPECT_NEAR(pattern->pattern_value(1), 2.0, 1e-12);

  ZRV2_linear_pattern* second = linear(1, 0.1, 1.0);
  ZRV2_line* bl = line(1, 0, 0, 1);
  ZRV2_line* cl = line(7, 3, 0, 1);
  data.set(bl, cl, 3);
  ZRV2_resolve_record rl(second, bl, &data, 1, 0.0, cl);
  ZRV2_transform_2d tl;
  ASSERT_EQ(rl.place_linear_from_members(tl), 2);
  second->apply_transform(tl, 0);
  // The members' separation along the pattern direction over three steps.
  const V d = ref_direction(second);
  EXPECT_NEAR(second->pattern_value(1) * 3 * d.x / std::hypot(d.x, d.y), 6.0, 1e-9);
}

TEST_F(PatternPlacementTest, LinearPatternFromTwoLineRecordsRecoversDirectionAndStep) {
  // Pattern direction p = (cos 0.3, sin 0.3), step 1.5; C is B moved by -k p s.
  const V p(std::cos(0.3), std::sin(0.3));
  const double s = 1.5;
  ZRV2_linear_pattern* pattern = linear(1, 0, 1.0);
  ZRV2_line* b = line(0, 0, 0, 1);
  ZRV2_line* c = line(-2 * s * p.x, -2 * s * p.y, 0, 1);
  ZRV2_line* b2 = line(0, 0, 1, 1);
  ZRV2_line* c2 = line(-3 * s * p.x, -3 * s * p.y, 1, 1);
  data.set(c, b, 2);
  TestPatternData data2(&context);
  data2.set(c2, b2, 3);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_resolve_record r2(pattern, b2, &data2, 1, 0.0, c2);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_linear_by_line_records(r2, t), 2);
  pattern->apply_transform(t, 0);
  expect_point(ref_direction(pattern), p.x, p.y);
  EXPECT_NEAR(pattern->pattern_value(1), s, 1e-9);
  // Parallel first members cannot fix a direction.
  ZRV2_resolve_record r3(pattern, c, &data, 1, 0.0, b);
  EXPECT_EQ(r.place_linear_from_line_records(r3, t), 0);
}

TEST_F(PatternPlacementTest, CentreOnTheMembersAxisAndPlacementsThroughARecord) {
  ZRV2_circular_pattern* pattern = circular(3, -1, 0.2);
  data.set_half_space(ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(pattern, line(1, 0, 0, 1), &data, 1, 0.0, line(0, 1, -1, 0));
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_circular_centre_on_axis(t), 2);
  pattern->apply_transform(t, 0);
  expect_point(ref_point(pattern), 1, 1);

  // The centre follows a record onto a point, then the step is measured from the members.
  ZRV2_circular_pattern* moved = circular(4, 4, 0.2);
  ZRV2_point* b = point(2, 0);
  ZRV2_point* c = point(0, 2);
  TestPatternData d(&context);
  d.set(b, c, 1);
  ZRV2_resolve_record members(moved, b, &d, 1, 0.0, c);
  ZRV2_resolve_record onto(moved, point(0, 0), nullptr);
  ZRV2_transform_2d u;
  ASSERT_EQ(members.place_circular_by_offset_and_members(onto, u), 2);
  moved->apply_transform(u, 0);
  expect_point(ref_point(moved), 0, 0);
  EXPECT_NEAR(moved->pattern_value(1), kPi / 2, 1e-12);

  // A linear pattern turned by an angle record, then its step measured.
  ZRV2_linear_pattern* lp = linear(1, 0, 1.0);
  ZRV2_point* lb = point(0, 0);
  ZRV2_point* lc = point(0, 6);
  TestPatternData e(&context);
  e.set(lb, lc, 3);
  ZRV2_resolve_record lmembers(lp, lb, &e, 1, 0.0, lc);
  ZRV2_resolve_record angle(lp, line(0, 0, 1, 0), nullptr, 1, -kPi / 2, nullptr);
  ZRV2_transform_2d w;
  ASSERT_EQ(lmembers.place_linear_by_angle_and_members(angle, w), 2);
  lp->apply_transform(w, 0);
  expect_point(ref_direction(lp), 0, 1);
  EXPECT_NEAR(lp->pattern_value(1), 2.0, 1e-12);
}

TEST_F(PatternPlacementTest, PatternThenSecondRecord) {
  // A is turned by the pattern angle; the second record's member then goes to its pattern image.
  ZRV2_circular_pattern* pattern = circular(0, 0, kPi / 2);
  ZRV2_line* b = line(2, 0, 0, 1);
  ZRV2_line* a = line(5, 5, 1, 1);
  data.set(b, a, 1);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  ZRV2_resolve_record r2(a, b, &data, 1, 0.0, pattern);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_by_pattern_then_record(r2, t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_direction(a), -1, 0);
  EXPECT_LT(distance_to_line(a, V(0, 2)), 1e-9);
}

TEST_F(PatternPlacementTest, CentreAtTheCrossingOfTwoMemberAxes) {
  // Two pairs of line members, each pair turned by three steps of 0.5 about (1, 2).
  const V o(1, 2);
  const auto turned = [&](double px, double py, double dx, double dy, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const V p(o.x + c * (px - o.x) - s * (py - o.y), o.y + s * (px - o.x) + c * (py - o.y));
    return line(p.x, p.y, c * dx - s * dy, s * dx + c * dy);
  };
  ZRV2_circular_pattern* pattern = circular(4, -3, 0.4);
  ZRV2_line* b = line(3, 2, 0, 1);
  ZRV2_line* c = turned(3, 2, 0, 1, 1.5);
  ZRV2_line* b2 = line(1, 5, 1, 0);
  ZRV2_line* c2 = turned(1, 5, 1, 0, 1.5);
  data.set(b, c, 3);
  data.set(b2, c2, 3);
  data.set_half_space(ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_resolve_record r2(pattern, b2, &data, 1, 0.0, c2);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_circular_by_line_records(r2, t, 0), 2);
  pattern->apply_transform(t, 0);
  expect_point(ref_point(pattern), 1, 2);
  EXPECT_NEAR(pattern->pattern_value(1), 0.5, 1e-12);
  // With the step kept only the centre moves.
  ZRV2_circular_pattern* kept = circular(4, -3, 0.4);
  ZRV2_resolve_record rk(kept, b, &data, 1, 0.0, c);
  ZRV2_resolve_record rk2(kept, b2, &data, 1, 0.0, c2);
  ZRV2_transform_2d u;
  ASSERT_EQ(rk.place_circular_by_axes(rk2, u, 1), 2);
  EXPECT_EQ(u.rc1, 0.0);
  // Point members are refused.
  ZRV2_resolve_record rp(kept, point(0, 0), &data, 1, 0.0, point(1, 0));
  EXPECT_EQ(rp.place_circular_by_line_records(r2, u, 0), 0);
}

TEST_F(PatternPlacementTest, CircularPatternFromCurveMembers) {
  // C is B turned by three steps of 0.5 about (1, 2).
  ZRV2_circular_pattern* pattern = circular(4, -3, 0.4);
  TestCurve* b = curve(PARAMETRIC, 3, 2, 0.2, 2, 1);
  const double c15 = std::cos(1.5);
  const double s15 = std::sin(1.5);
  TestCurve* c = curve(PARAMETRIC, 1 + 2 * c15, 2 + 2 * s15, 1.7, 2, 1);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_circular_from_curves(t), 0);  // no step count yet
  data.set(b, c, 3);
  ASSERT_EQ(r.place_circular_from_curves(t), 2);
  pattern->apply_transform(t, 0);
  EXPECT_NEAR(pattern->pattern_value(1), 0.5, 1e-12);
  expect_point(ref_point(pattern), 1, 2);
}

// ---- step measurement and configuration codes ----

TEST_F(PatternPlacementTest, StepMeasurementsAndTheirStore) {
  ZRV2_circular_pattern* pattern = circular(0, 0, 0.1);
  ZRV2_point* a = point(2, 0);
  ZRV2_point* b = point(0, 2);
  data.set(a, b, 1);
  ZRV2_resolve_record r(a, b, &data, 1, 0.0, pattern);
  double out = 0.0;
  ASSERT_EQ(r.circular_step_value(out), 1);
  EXPECT_NEAR(out, kPi / 2, 1e-12);
  ASSERT_EQ(r.apply_circular_step(), 1);
  EXPECT_NEAR(pattern->pattern_value(0), kPi / 2, 1e-12);

  ZRV2_linear_pattern* lp = linear(1, 0, 1.0);
  ZRV2_line* la = line(0, 0, 1, 1);
  ZRV2_line* lb = line(4, 0, 1, 1);
  data.set(la, lb, 2);
  ZRV2_resolve_record rl(la, lb, &data, 1, 0.0, lp);
  ASSERT_EQ(rl.linear_step_value(out), 1);
  EXPECT_NEAR(out, 2.0, 1e-12);
  // Parallel to the pattern and not identical: no measurement.
  ZRV2_line* pa = line(0, 0, 1, 0);
  ZRV2_line* pb = line(0, 1, 1, 0);
  data.set(pa, pb, 1);
  ZRV2_resolve_record rp(pa, pb, &data, 1, 0.0, lp);
  EXPECT_EQ(rp.measure_linear_step(out), 0);
}

// The step measurements' fall-backs: a member on the centre keeps the current step, no step count
// measures nothing, identical lines along the pattern measure the offset of their reference points.
TEST_F(PatternPlacementTest, StepMeasurementsFallBackWhereTheConfigurationIsDegenerate) {
  double out = -1.0;
  {
    ZRV2_circular_pattern* pattern = circular(0, 0, 0.3);
    ZRV2_point* on_centre = point(0, 0);
    ZRV2_point* b = point(0, 2);
    data.set(on_centre, b, 1);
    ZRV2_resolve_record r(on_centre, b, &data, 1, 0.0, pattern);
    ASSERT_EQ(r.circular_step_value(out), 1);
    EXPECT_NEAR(out, 0.3, 1e-12);
    ZRV2_resolve_record no_steps(b, point(2, 0), &data, 1, 0.0, pattern);
    out = -1.0;
    EXPECT_EQ(no_steps.circular_step_value(out), 0);
    EXPECT_EQ(out, -1.0);
  }
  ZRV2_linear_pattern* lp = linear(1, 0, 1.0);
  {
    ZRV2_point* a = point(0, 0);
    ZRV2_point* b = point(6, 2);
    data.set(a, b, 2);
    ZRV2_resolve_record r(a, b, &data, 1, 0.0, lp);
    ASSERT_EQ(r.linear_step_value(out), 1);
    EXPECT_NEAR(out, 3.0, 1e-12);  // the step along the direction, per step
  }
  {
    ZRV2_line* a = line(0, 1, 1, 0);
    ZRV2_line* b = line(4, 1, -1, 0);
    data.set(a, b, 1);
    ZRV2_resolve_record r(a, b, &data, 1, 0.0, lp);
    ASSERT_EQ(r.linear_step_value(out), 1);
    EXPECT_NEAR(out, 4.0, 1e-12);
  }
}

TEST_F(PatternPlacementTest, CircularLineConfigurationCodes) {
  struct Case {
    V pb, db, pc, dc;
    int k;
    int expected;  // stored code
  };
  // Step pi/2 about (0, 0).
  const Case cases[] = {
      {V(1, 0), V(0, 1), V(0, 1), V(-1, 0), 1, 1},  // centre on the same side of both
      {V(1, 0), V(0, 1), V(0, 1), V(1, 0), 1, 2},   // opposite sides
      {V(0, 0), V(1, 0), V(0, 0), V(0, 1), 1, 3},   // both through the centre, turned by the step
      {V(0, 0), V(1, 0), V(0, 0), V(0, -1), 1, 4},  // both through the centre, reversed
  };
  for (const Case& c : cases) {
    ZRV2_circular_pattern* pattern = circular(0, 0, kPi / 2);
    ZRV2_line* b = line(c.pb.x, c.pb.y, c.db.x, c.db.y);
    ZRV2_line* cl = line(c.pc.x, c.pc.y, c.dc.x, c.dc.y);
    TestPatternData d(&context);
    d.set(b, cl, c.k);
    ZRV2_resolve_record r(pattern, b, &d, 1, 0.0, cl);
    EXPECT_EQ(r.deduce_circular_line_alignment(), 0);
    EXPECT_EQ(d.alignment_attribute(2), c.expected);
    EXPECT_EQ(r.deduce_circular_line_alignment_checked(), -1);
  }
  // The update switch of the solve state holds the write back.
  state.alignment_update = 0;
  ZRV2_resolve_record r(circular(0, 0, 1), line(1, 0, 0, 1), &data, 1, 0.0, line(0, 1, 1, 0));
  r.set_aligned_code();
  EXPECT_EQ(data.alignment_attribute(2), 0);
  state.alignment_update = 1;
  EXPECT_EQ(r.set_aligned_code_checked(), -1);
  EXPECT_EQ(data.alignment_attribute(2), 1);
}

TEST_F(PatternPlacementTest, PairChecksAndAxes) {
  ZRV2_line* axis = line(9, 9, 1, 0);
  axis->set_symmetry_axis_of(ZRV_HALF_SPACE_LEFT, line(1, 0, 0, 1), line(0, 1, -1, 0));
  expect_point(ref_point(axis), 1, 1);
  expect_point(ref_direction(axis), std::sqrt(0.5), std::sqrt(0.5));

  ZRV2_linear_pattern* lp = linear(1, 0, 1.0);
  ZRV2_resolve_record r(lp, line(0, 0, 0, 1), &data, 1, 0.0, line(1, 0, 0, 1));
  ZRV2_resolve_record across(lp, line(0, 0, 1, 1), &data, 1, 0.0, line(1, 0, 1, 1));
  ZRV2_resolve_record along(lp, line(0, 0, 1, 0), &data, 1, 0.0, line(0, 1, 1, 0));
  EXPECT_EQ(r.code_linear_line_pair(across), 0);
  EXPECT_EQ(r.check_linear_line_pair(r), -1);
  EXPECT_EQ(r.code_linear_line_pair(along), -1);
  ZRV2_resolve_record points(lp, point(0, 0), &data, 1, 0.0, point(1, 0));
  EXPECT_EQ(points.code_linear_line_pair(r), -1);

  ZRV2_resolve_record circular_line(line(0, 0, 1, 0), line(0, 1, 1, 0), &data, 1, 0.0, circular(0, 0, 1));
  EXPECT_EQ(circular_line.check_circular_pattern_line(), 0);
  EXPECT_EQ(r.check_circular_pattern_line(), -1);
  EXPECT_EQ(zrv2_resolve_nothing(&r, *std::make_unique<ZRV2_transform_2d>()), 0);
}

TEST_F(PatternPlacementTest, SideCodeAndAxisPairs) {
  ZRV2_circular_pattern* pattern = circular(0, 0, 1.0);
  ZRV2_resolve_record r(pattern, line(1, 0, 0, 1), &data, 1, 0.0, line(0, 1, 1, 0));
  EXPECT_EQ(r.deduce_circular_side(), 1);
  EXPECT_EQ(data.alignment_attribute(2), 2);
  ZRV2_resolve_record same(pattern, line(1, 0, 0, 1), &data, 1, 0.0, line(0, -1, 1, 0));
  EXPECT_EQ(same.deduce_circular_side(), 0);
  EXPECT_EQ(data.alignment_attribute(2), 1);

  // Axes of (x = 1, y = 1) and of a copy moved along x are parallel; a turned pair is not.
  ZRV2_resolve_record r1(pattern, line(1, 0, 0, 1), &data, 1, 0.0, line(0, 1, -1, 0));
  ZRV2_resolve_record r2(circular(5, 0, 1.0), line(6, 0, 0, 1), &data, 1, 0.0, line(5, 1, -1, 0));
  ZRV2_resolve_record r3(circular(5, 0, 1.0), line(6, 0, 1, 0), &data, 1, 0.0, line(5, 1, 0, 1));
  EXPECT_EQ(r1.code_circular_line_pair(r2), -1);
  EXPECT_EQ(r1.check_circular_line_pair(r3), 0);
  ZRV2_resolve_record points(pattern, point(1, 0), &data, 1, 0.0, point(0, 1));
  EXPECT_EQ(points.code_circular_line_pair(r1), -1);
}

TEST_F(PatternPlacementTest, RecordDrivenStepsRefuseWhatTheyDoNotHandle) {
  ZRV2_line* b = line(2, 0, 0, 1);
  ZRV2_line* a = line(5, 5, 1, 0);
  ZRV2_resolve_record r2(a, point(0, 0), nullptr);
  ZRV2_transform_2d t;
  // A linear pattern, a point member, or no step count: nothing placed and the second record intact.
  ZRV2_resolve_record by_linear(a, b, &data, 1, 0.0, linear(1, 0, 1));
  EXPECT_EQ(by_linear.place_line_member_by_distance_and_rotation(r2, t), 0);
  ZRV2_resolve_record by_point(point(1, 1), b, &data, 1, 0.0, circular(0, 0, 1));
  EXPECT_EQ(by_point.place_line_member_by_distance_and_rotation(r2, t), 0);
  ZRV2_resolve_record no_steps(a, b, &data, 1, 0.0, circular(0, 0, 1));
  EXPECT_EQ(no_steps.place_line_member_by_distance_and_rotation(r2, t), 0);
  EXPECT_EQ(r2.geometry_a, a);
  EXPECT_TRUE(t.is_identity(kAng, kLin));

  // The member code needs a circular pattern, and a second member parallel to the axis has none.
  ZRV2_resolve_record linear_member(linear(1, 0, 1), b, &data, 1, 0.0, line(0, 2, 1, 0));
  EXPECT_EQ(linear_member.code_circular_line_member(r2), -1);
  data.set_half_space(ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record member(circular(0, 0, 1), line(1, 0, 0, 1), &data, 1, 0.0, line(0, 1, -1, 0));
  ZRV2_resolve_record along_axis(point(3, 3), line(0, 5, 1, 1), nullptr);
  EXPECT_EQ(member.code_circular_line_member(along_axis), -1);
  ZRV2_resolve_record empty(nullptr, nullptr, nullptr);
  EXPECT_EQ(member.place_circular_by_axis_and_record(empty, 0, t), 0);
}

TEST(PatternAnglesTest, WrapsAndCorrections) {
  EXPECT_NEAR(zrv2_wrap_pm_pi(3 * kPi), kPi, 1e-12);
  EXPECT_NEAR(zrv2_wrap_pm_pi(-kPi), kPi, 1e-12);
  EXPECT_NEAR(zrv2_wrap_pm_pi(1e12), std::remainder(1e12, 2 * kPi), 1e-3);
  EXPECT_NEAR(zrv2_angle_2pi_guarded(-1, 0, 1e-12), 1.5 * kPi, 1e-12);
  EXPECT_EQ(zrv2_angle_2pi_guarded(1e-15, -1e-15, 1e-12), 0.0);
  EXPECT_NEAR(zrv2_angle_pm_pi(-1, -1, 1e-12), -0.75 * kPi, 1e-12);
  double out = 0.0;
  // 3 x 2.0 is 0.955 turns: pulled up to a whole turn.
  EXPECT_NEAR(zrv2_nearest_step_correction(2.0, 3, out), 3 * 2.0 / (2 * kPi), 1e-12);
  EXPECT_NEAR(2.0 + out, 2 * kPi / 3, 1e-12);
  // Exactly half way goes up.
  zrv2_nearest_step_correction(kPi, 1, out);
  EXPECT_NEAR(out, kPi, 1e-12);
  EXPECT_TRUE(zrv2_between(1, 2, 2));
  EXPECT_FALSE(zrv2_between(1, 2, 1));
  EXPECT_TRUE(zrv2_between(2, 1, 2));
  EXPECT_EQ(zrv2_abs_int(-7), 7);
  EXPECT_EQ(zrv2_abs_int(INT32_MIN), INT32_MAX);
}

}  // namespace

// Linear and circular patterns: values through the transform, images, distances and angle steps.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/direction_2d.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using geometry_test::expect_near;
using geometry_test::GeometryFixture;
using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

class PatternTest : public GeometryFixture {
 protected:
  PatternTest() {
    // Checks that are called without explicit tolerances have these context values to work with.
    // The angular one also enters the expected number in NormalisePatternAngle, so changing it can
    // change that result.
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-9;
  }
  int handle = 0;
};

TEST_F(PatternTest, LinearValueAndDirectionMoveThroughTheTransform) {
  ZRV2_linear_pattern p(&handle, V(1.0, 0.0), &state, ctx());
  p.set_pattern_value_data(2.0);
  EXPECT_EQ(p.reference_kind(), LINEAR_PATTERN);
  state.phase = 2;
  p.set_pattern_value(3.5, 0);
  // Flag 1 reads the value through the current transform, flag 0 the stored one. Setting 3.5 in
  // phase 2 therefore leaves the stored 2.0 as it was.
  EXPECT_DOUBLE_EQ(p.pattern_value(1), 3.5);
  EXPECT_DOUBLE_EQ(p.pattern_value(0), 2.0);
  p.apply_transform(geometry_test::quarter_turn_then(0.0, 0.0), 0);  // (1, 0) -> (0, -1)
  V d;
  expect_near(p.reference_direction(d, 1), 0.0, -1.0);
  // move_linear_pattern_to turns the direction onto the given one and sets the value.
  p.move_linear_pattern_to(V(-1.0, 0.0), 5.0, 0);
  expect_near(p.pattern_direction(d, 1), -1.0, 0.0);
  EXPECT_NEAR(p.pattern_value(1), 5.0, 1e-12);
  // Baking folds the moved position into the stored data, so value 5 and direction (-1, 0) must
  // read the same once the phase is back at 0.
  p.bake_transform();
  state.phase = 0;
  EXPECT_NEAR(p.pattern_value(1), 5.0, 1e-12);
  expect_near(p.pattern_direction(d, 1), -1.0, 0.0);
}

TEST_F(PatternTest, CopiedPatternStartsWithFlagZero) {
  ZRV2_circular_pattern c(&handle, V(1.0, 2.0), &state, ctx());
  // Both flags get non-zero values so that a copy which carried them over would show. Sense, turn
  // value, pattern value and centre must survive the copy.
  c.set_pattern_flag(6);
  c.set_sense(-1);
  c.set_circular_pattern_flag(3);
  c.set_turn_value(0.5);
  c.set_pattern_value_data(0.25);
  ZRV2_circular_pattern copy(c);
  EXPECT_EQ(copy.pattern_flag(), 0);
  EXPECT_EQ(copy.circular_pattern_flag(), 0);
  EXPECT_EQ(copy.pattern_sense(), -1);
  EXPECT_DOUBLE_EQ(copy.turn_value(), 0.5);
  EXPECT_DOUBLE_EQ(copy.pattern_value(0), 0.25);
  V m;
  expect_near(copy.reference_point(m, 0), 1.0, 2.0);
}

TEST_F(PatternTest, LinearImageIgnoresStepAndDistanceCheckTestsIt) {
  ZRV2_linear_pattern p(&handle, V(1.0, 0.0), &state, ctx());
  p.set_pattern_value_data(2.0);
  ZRV2_point a(V(0.0, 1.0), &state, ctx());
  ZRV2_point far(V(17.0, 1.0), &state, ctx());
  ZRV2_point step(V(4.0, 1.0), &state, ctx());
  ZRV2_point off(V(4.0, 1.1), &state, ctx());
  // The offset from a to far is 17 along the direction and 0 across it. 17 is no multiple of the
  // value 2, yet the image test passes because it looks at the offset across.
  EXPECT_TRUE(p.is_pattern_image(&a, &far, 1));
  // Two steps of 2 ask for an offset of 4: far, at 17, fails and step, at 4, passes.
  EXPECT_FALSE(p.pattern_distance_check(&a, &far, 2.0));
  EXPECT_TRUE(p.pattern_distance_check(&a, &step, 2.0));
  // Here the step length fits, but the point lies 0.1 off across the direction, far above the 1e-6
  // resolution.
  EXPECT_FALSE(p.is_pattern_image(&a, &off, 2));
  // Lines: parallel is enough for the image; the shifted line point must lie on the other line.
  ZRV2_line l1(V(0.0, 0.0), V(0.0, 1.0), &state, ctx());
  // Two steps take l1's point to (4, 0), which lies on x = 4; the 7 is merely a shift along the
  // line. One step reaches (2, 0), 2 short of it.
  ZRV2_line l2(V(4.0, 7.0), V(0.0, 1.0), &state, ctx());
  EXPECT_TRUE(p.is_pattern_image(&l1, &l2, 2));
  EXPECT_TRUE(p.pattern_distance_check(&l1, &l2, 2.0));
  EXPECT_FALSE(p.pattern_distance_check(&l1, &l2, 1.0));
  // A null member gives false, not a crash.
  EXPECT_FALSE(p.is_pattern_image(nullptr, &l2, 1));
}

// A line member is stepped by its line point and measured against whatever the second member is: a
// circle whose rim passes through the stepped point is one step on, whatever its centre's offset.
TEST_F(PatternTest, LinearDistanceCheckOfALineMeasuresFromTheSteppedLinePoint) {
  ZRV2_linear_pattern p(&handle, V(1.0, 0.0), &state, ctx());
  p.set_pattern_value_data(2.0);
  ZRV2_line line(V(0.0, 0.0), V(0.0, 1.0), &state, ctx());
  struct Case {
    const char* what;
    V centre;
    double radius;
    int n;
    bool expected;
  };
  // The steps take the line point to (4, 0), (2, 0) and (4, 0) in turn. The first two circles have
  // their near rim at x = 10 - 6 = 4, so the gaps are 0 and 2. In the last case the point falls on
  // the centre, 1 from the rim, so hitting the centre does not count.
  const Case cases[] = {
      {"rim through the stepped point", V(10.0, 0.0), 6.0, 2, true},
      {"rim one step short", V(10.0, 0.0), 6.0, 1, false},
      {"centre at the step, rim away", V(4.0, 0.0), 1.0, 2, false},
  };
  for (const Case& c : cases) {
    ZRV2_circle circle(c.centre, c.radius, &state, ctx());
    EXPECT_EQ(p.pattern_distance_check(&line, &circle, c.n, 1e-6, 1e-9), c.expected) << c.what;
  }
}

// Lines of a circular pattern are measured by the feet of the centre on them.
TEST_F(PatternTest, CircularDistanceCheckOfLinesUsesTheFeetOfTheCentre) {
  // The feet are (1, 3), (-1, 1) and (4, 1). Measuring to the stored line points instead would put
  // turned about 49 away and fail the first check.
  ZRV2_circular_pattern c(&handle, V(1.0, 1.0), &state, ctx());
  ZRV2_line near_line(V(1.0, 3.0), V(1.0, 0.0), &state, ctx());   // 2 from the centre
  ZRV2_line turned(V(-1.0, 50.0), V(0.0, 1.0), &state, ctx());     // 2 from the centre, point far off
  ZRV2_line farther(V(4.0, -7.0), V(0.0, 1.0), &state, ctx());     // 3 from the centre
  EXPECT_TRUE(c.pattern_distance_check(&near_line, &turned, 1, 1e-6, 1e-9));
  EXPECT_FALSE(c.pattern_distance_check(&near_line, &farther, 1, 1e-6, 1e-9));
}

TEST_F(PatternTest, CircularImageUsesFlagStepWithValueSign) {
  ZRV2_circular_pattern c(&handle, V(0.0, 0.0), &state, ctx());
  c.set_pattern_flag(6);
  // The flag sets the size of the step, 2 pi / 6, and the value gives just its sign: the magnitude
  // 0.5 plays no part.
  c.set_pattern_value_data(-0.5);  // step -pi/3
  ZRV2_point a(V(2.0, 0.0), &state, ctx());
  ZRV2_point minus60(V(2.0 * std::cos(-kPi / 3), 2.0 * std::sin(-kPi / 3)), &state, ctx());
  ZRV2_point plus60(V(2.0 * std::cos(kPi / 3), 2.0 * std::sin(kPi / 3)), &state, ctx());
  const double l = 1e-6, w = 1e-9;
  EXPECT_TRUE(c.is_pattern_image(&a, &minus60, 1, l, w));
  EXPECT_FALSE(c.is_pattern_image(&a, &plus60, 1, l, w));
  // Sense and the sign of the value multiply: -1 times -pi/3 is +pi/3, so the image of a moves
  // from minus60 to plus60.
  c.set_sense(-1);
  EXPECT_TRUE(c.is_pattern_image(&a, &plus60, 1, l, w));
  // Six steps come round to the start.
  EXPECT_TRUE(c.is_pattern_image(&a, &a, 6, l, w));
  EXPECT_TRUE(c.pattern_distance_check(&a, &plus60, 1, l, w));
  ZRV2_point nearer(V(1.0, 0.0), &state, ctx());
  // This point is on the same ray as a but at radius 1 instead of 2, and the distance check
  // compares radii.
  EXPECT_FALSE(c.pattern_distance_check(&a, &nearer, 1, l, w));
  // Lines must turn with the step.
  ZRV2_line l1(V(2.0, 0.0), V(1.0, 0.0), &state, ctx());
  // l1 runs through the centre while l2 passes 1 away from it, so the image test on lines rests on
  // their directions and leaves the distance to the other check.
  ZRV2_line l2(V(0.0, 2.0), V(std::cos(kPi / 3), std::sin(kPi / 3)), &state, ctx());
  EXPECT_TRUE(c.is_pattern_image(&l1, &l2, 1, l, w));
  c.set_sense(1);
  EXPECT_FALSE(c.is_pattern_image(&l1, &l2, 1, l, w));
}

TEST_F(PatternTest, NormalisePatternAngle) {
  ZRV2_circular_pattern c(&handle, V(0.0, 0.0), &state, ctx());
  struct Case {
    int sense;
    double angle;
    int n;
    double turn;
    double expected;
  };
  // The resolution is added to the turn value before dividing: 2 / (0.5 + 1e-9) is just under 4
  // and truncates to 3 whole turns. The third case is thus (pi + 6 pi) / 2 = 3.5 pi; without the
  // resolution it would be 4.5 pi.
  const double a = ctx()->angular_resolution;
  // The angle is multiplied by the sense, brought up by a full turn if negative, then shared among
  // the steps. Case one: -pi/2 becomes 3 pi/2. Case two: -pi/2 becomes 3 pi/2, and a third of that
  // is pi/2.
  for (const Case k : {Case{-1, kPi / 2, 1, 0.0, 3 * kPi / 2}, Case{1, -kPi / 2, 3, 0.0, kPi / 2},
                       Case{1, kPi, 2, 0.5, (kPi + std::trunc(2 / (a + 0.5)) * 2 * kPi) / 2}}) {
    c.set_sense(k.sense);
    c.set_turn_value(k.turn);
    EXPECT_NEAR(c.normalise_pattern_angle(k.angle, k.n), k.expected, 1e-12) << k.angle;
  }
  // Zero steps give 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(c.normalise_pattern_angle(1.0, 0), 0.0);
}

TEST_F(PatternTest, CircularCentreAndValueMoves) {
  ZRV2_circular_pattern c(&handle, V(1.0, 1.0), &state, ctx());
  c.set_pattern_value_data(0.5);
  EXPECT_EQ(c.reference_kind(), 0);
  EXPECT_EQ(c.as_circular_pattern(), &c);
  state.phase = 2;
  c.move_circular_pattern_to(V(3.0, -2.0), 0.75, 0);
  V m;
  expect_near(c.pattern_centre(m, 1), 3.0, -2.0);
  EXPECT_DOUBLE_EQ(c.pattern_value(1), 0.75);
  // Committing makes the moved centre and value the stored ones, so reads with flag 0 now return
  // them.
  c.commit_position();
  EXPECT_DOUBLE_EQ(c.pattern_value(0), 0.75);
  expect_near(c.pattern_centre(m, 0), 3.0, -2.0);
  ZRV2_transform_2d t(0.5, 0.0, 0.0, 1.0, V(1.0, 1.0));
  c.adjust_transform(t, 0);
  EXPECT_TRUE(t.is_identity_incl_sizes(1e-12, 1e-12));
}

}  // namespace

namespace {

class UniScalableSetTest : public PatternTest {};

TEST_F(UniScalableSetTest, ScaleFactorIsOneInPhaseZeroAndDirectionTurnsWithMotion) {
  auto set = ZRV2_uni_scalable_set::construct(&handle, &state, ctx(), 1);
  EXPECT_EQ(set->kind(), UNI_SCALABLE_SET);
  EXPECT_TRUE(set->is_internal());
  set->set_scaling_direction_data(V(1.0, 0.0));
  state.phase = 2;
  ZRV2_transform_2d t(V(0.0, 0.0), ZRV2_direction_2d(1.0, 0.0), 2.0, 0.0, V(0.0, 0.0));
  set->apply_transform(t, 0);
  // The factor is read while phase 2 is active, because phase 0 reports 1.0 even though the
  // applied stretch of 2 is still in place.
  const double factor = set->scale_factor(1);
  state.phase = 0;
  EXPECT_DOUBLE_EQ(set->scale_factor(1), 1.0);
  state.phase = 2;
  EXPECT_NEAR(factor, 2.0, 1e-12);
  set->apply_transform(geometry_test::quarter_turn_then(0.0, 0.0), 0);
  V d;
  expect_near(set->reference_direction(d, 1), 0.0, -1.0);
  // Without the commit the turned direction would live in the transform alone; afterwards phase 0
  // reads it as well.
  set->commit_position();
  state.phase = 0;
  expect_near(set->scaling_direction(d, 1), 0.0, -1.0);
}

}  // namespace

namespace {

TEST_F(PatternTest, Patt2dValuesMoveThroughBothRadiusChanges) {
  ZRV2_line d1(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  ZRV2_line d2(V(0.0, 0.0), V(0.0, 1.0), &state, ctx());
  ZRV2_patt2d p(&handle, &d1, &d2, &state, ctx());
  EXPECT_EQ(p.as_patt2d(), &p);
  p.set_patt2d_values(2.0, 3.0);
  state.phase = 2;
  p.set_patt2d_value_pair(2.5, 4.0, 0);
  double a = 0.0, b = 0.0;
  p.patt2d_values(a, b, 1);
  EXPECT_DOUBLE_EQ(a, 2.5);
  EXPECT_DOUBLE_EQ(b, 4.0);
  // Replacing the second value must leave the first alone, which the 2.5 read after the bake
  // confirms.
  p.set_patt2d_value_2(1.0, 0);
  p.patt2d_values(a, b, 1);
  EXPECT_DOUBLE_EQ(b, 1.0);
  state.phase = 0;
  p.patt2d_values(a, b, 1);
  EXPECT_DOUBLE_EQ(a, 2.0);
  EXPECT_DOUBLE_EQ(b, 3.0);
  // The phase has to return to 2 before the bake, since phase 0 reads the stored 2 and 3 and not
  // the moved 2.5 and 1.
  state.phase = 2;
  p.bake_transform();
  p.patt2d_values(a, b, 0);
  EXPECT_DOUBLE_EQ(a, 2.5);
  EXPECT_DOUBLE_EQ(b, 1.0);
  V u, v;
  // The directions come from the two lines given at construction, and changing the values does not
  // turn them.
  p.patt2d_directions(u, v, 1);
  expect_near(u, 1.0, 0.0);
  expect_near(v, 0.0, 1.0);
}

}  // namespace

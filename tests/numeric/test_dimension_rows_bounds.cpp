// Help-parameter bounds: limit snapping and clamping, fixing at a limit, periodic wrapping, holds at a
// corner and the push across it, pending jumps across a gap, jiggle clipping and the evaluation of a
// record that sits on a discontinuity. The curve is the x axis on [0, 6] with a corner at 2 (tangent
// (1, 0) before, (0, 1) after) and a smooth junction at 4.

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton_fixture.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/parametric_kernels.h"
#include "numeric/row_help_parameter.h"

namespace newton_test {
namespace {

class HelpParameterBoundsTest : public NewtonFixture {
 protected:
  HelpParameterBoundsTest() : curve(&state, &context, true, 0.0, 6.0), handler(&curve) {
    curve.add_discontinuity(2.0, kAlong, kUp);
    curve.add_discontinuity(4.0, kAlong, kAlong);
    handler.update_limits(context.relative_tolerance);
    curve.set_handler(&handler);
    record.curve = &curve;
    record.column = 0;
    ctx.parameter_scale = 4.0;
  }
  ZRV2_discontinuity* corner() { return handler.entry(1)->as_discontinuity(); }
  ZRV2_discontinuity* smooth() { return handler.entry(2)->as_discontinuity(); }
  zrv2_vector step_of(double column_step) {
    zrv2_vector x(1);
    x[0] = column_step;
    return x;
  }

  TestCurve curve;
  ZRV2_gen_bound_handler handler;
  ZRV2_row_help_parameter record;
  ZRV2_derivative_context ctx;
};

TEST_F(HelpParameterBoundsTest, AParameterOnTheUpperLimitTakesNoStepPastIt) {
  record.parameter = 6.0;
  zrv2_vector x = step_of(1e-12 * 4.0);
  int met = 0;
  zrv2_help_parameter_step_factor(record, ctx, x, met);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(met, 0);
}

TEST_F(HelpParameterBoundsTest, OnlyAParameterThatFixesAtALimitShortensTheStep) {
  int met = 0;
  record.parameter = 5.0;
  zrv2_vector x = step_of(2.0 * 4.0);
  EXPECT_EQ(zrv2_help_parameter_step_factor(record, ctx, x, met), 2.0);
  record.fix_at_limit = 1;
  EXPECT_DOUBLE_EQ(zrv2_help_parameter_step_factor(record, ctx, x, met), 0.5);
  // Fixed and held records never restrict the step.
  record.fixed = 1;
  EXPECT_EQ(zrv2_help_parameter_step_factor(record, ctx, x, met), 2.0);
}

TEST_F(HelpParameterBoundsTest, LimitsClampAndFixOnlyWithFixAtLimit) {
  const struct {
    double start, step;
    unsigned fix;
    double end;
    int end_code, answer;
  } cases[] = {
      {6.0 + 1e-12, 1.0, 0, 6.0, 2, 0},                                  // clamped, still a variable
      {6.0 + 1e-12, 1.0, 1, 6.0, 2, 1},                                  // clamped and fixed
      {-1e-12, -1.0, 1, 0.0, 1, 1},     {-1e-12, 1.0, 1, -1e-12, 0, 0},  // moving away from the limit: left alone
      {3.0, 1.0, 1, 3.0, 0, 0},
  };
  for (const auto& c : cases) {
    ZRV2_row_help_parameter r;
    r.curve = &curve;
    r.column = 0;
    r.parameter = c.start;
    r.fix_at_limit = c.fix;
    EXPECT_EQ(zrv2_help_parameter_check_bounds(r, ctx, step_of(c.step), 0), c.answer) << c.start;
    EXPECT_EQ(r.parameter, c.end) << c.start;
    EXPECT_EQ(r.end_code, c.end_code) << c.start;
    EXPECT_EQ(r.fixed, static_cast<unsigned>(c.answer)) << c.start;
    EXPECT_EQ(r.changed, static_cast<unsigned>(c.answer)) << c.start;
  }
}

TEST_F(HelpParameterBoundsTest, PeriodicParametersWrapUnlessNoWrap) {
  TestCurve closed(&state, &context, false, 0.0, 6.0);
  ZRV2_gen_bound_handler periodic(&closed);
  periodic.update_limits(context.relative_tolerance);
  closed.set_handler(&periodic);
  ZRV2_row_help_parameter r;
  r.curve = &closed;
  r.parameter = 6.5;
  EXPECT_EQ(zrv2_help_parameter_check_bounds(r, ctx, step_of(0.0), 0), 0);
  EXPECT_NEAR(r.parameter, 0.5, 1e-12);
  r.parameter = 6.5;
  r.no_wrap = 1;
  zrv2_help_parameter_check_bounds(r, ctx, step_of(0.0), 0);
  EXPECT_EQ(r.parameter, 6.5);
}

TEST_F(HelpParameterBoundsTest, ACornerHoldsTheStepAndThePushComesAfterTheAttemptLimit) {
  record.parameter = 1.0;
  zrv2_vector x = step_of(2.0 * 4.0);
  int met = 0;
  EXPECT_DOUBLE_EQ(zrv2_help_parameter_step_factor(record, ctx, x, met), 0.5);
  EXPECT_EQ(met, 1);
  EXPECT_EQ(record.placed, 1);
  EXPECT_EQ(record.discontinuity, corner());
  EXPECT_EQ(record.jump_pending, 1u);
  EXPECT_EQ(record.side, 1);

  // A line whose direction both corner tangents lie on one side of: the side check fails.
  ZRV2_line line(ZRV2_vector_2d(0, 5), ZRV2_vector_2d(1, -1), &state, &context);
  record.jump_pending = 0;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    zrv2_help_parameter_push_across(record, nullptr, &line, 1, nullptr);
    EXPECT_EQ(record.placed, 1) << attempt;
    EXPECT_EQ(record.counter, attempt);
  }
  zrv2_help_parameter_push_across(record, nullptr, &line, 1, nullptr);
  EXPECT_EQ(record.placed, 0);
  EXPECT_EQ(record.discontinuity, nullptr);
  EXPECT_EQ(corner()->user_count(), 0u);
  EXPECT_DOUBLE_EQ(record.parameter, 2.0 + 5.0 * kTolP);
  EXPECT_EQ(record.jump_pending, 1u);
  EXPECT_EQ(record.side, 0);
  EXPECT_EQ(record.counter, 3);
}

TEST_F(HelpParameterBoundsTest, AStraddlingLineKeepsTheHold) {
  zrv2_help_parameter_hold(record, corner());
  record.parameter = 2.0;
  ZRV2_line line(ZRV2_vector_2d(0, 5), ZRV2_vector_2d(1, 1), &state, &context);
  EXPECT_EQ(zrv2_help_parameter_check_side(record, nullptr, &line, 1, ZRV_PN_DEFAULT, nullptr, 0, nullptr), 1);
  record.attempt_limit = 0;
  zrv2_help_parameter_push_across(record, nullptr, &line, 1, nullptr);
  EXPECT_EQ(record.placed, 1);
  EXPECT_EQ(record.counter, 0);
  zrv2_help_parameter_release_hold(record);
  EXPECT_EQ(corner()->user_count(), 0u);
}

TEST_F(HelpParameterBoundsTest, RearmingHoldsARecordStandingOnACorner) {
  record.parameter = 2.0 + 0.5 * kTolP;
  zrv2_help_parameter_rearm_watch(record, 1);
  EXPECT_EQ(record.placed, 1);
  EXPECT_EQ(record.discontinuity, corner());
  EXPECT_EQ(record.attempt_limit, 2);
  zrv2_help_parameter_finalise(record);
  EXPECT_EQ(record.parameter, 2.0);

  ZRV2_row_help_parameter away;
  away.curve = &curve;
  away.parameter = 3.0;
  zrv2_help_parameter_rearm_watch(away, 0);
  EXPECT_EQ(away.placed, 0);
  EXPECT_EQ(away.attempt_limit, 0);  // no discontinuity crossing in this strategy
}

TEST_F(HelpParameterBoundsTest, APendingJumpCrossesTheGapOnce) {
  smooth()->set_value_above(4.5);
  record.parameter = 4.0;
  record.gap_discontinuity = smooth();
  zrv2_help_parameter_carry_out_jump(record);
  EXPECT_EQ(record.parameter, 4.5);
  EXPECT_EQ(record.gap_discontinuity, nullptr);
  zrv2_help_parameter_carry_out_jump(record);
  EXPECT_EQ(record.parameter, 4.5);
}

TEST_F(HelpParameterBoundsTest, AJiggleThatWouldLeaveTheCurveIsReversed) {
  record.parameter = 5.9;
  zrv2_vector x = step_of(0.5 * 4.0);
  zrv2_help_parameter_limit_step(record, ctx, x);
  EXPECT_NEAR(x[0], -0.5 * 4.0, 1e-12);
  x[0] = 0.05 * 4.0;
  zrv2_help_parameter_limit_step(record, ctx, x);
  EXPECT_NEAR(x[0], 0.05 * 4.0, 1e-12);
}

// A jiggle of a parameter standing on a discontinuity goes the size of its step towards the side the
// dimension asks for, whichever way the step pointed; without a side, or off a discontinuity, the
// step stays as it was; a fixed parameter is not touched.
TEST_F(HelpParameterBoundsTest, AJiggleOnADiscontinuityStepsToTheRequestedSide) {
  struct Case {
    const char* name;
    double t;
    std::uint32_t side;
    std::uint32_t fixed;
    double step;
    double expected;
  };
  const Case cases[] = {
      {"lower side, step up", 2.0, ZRV_PN_LOWER, 0, 0.3, -0.3},
      {"lower side, step down", 2.0, ZRV_PN_LOWER, 0, -0.3, -0.3},
      {"upper side, step down", 2.0, ZRV_PN_UPPER, 0, -0.3, 0.3},
      {"no side on the corner", 2.0, ZRV_PN_DEFAULT, 0, -0.3, -0.3},
      {"lower side off a discontinuity", 3.0, ZRV_PN_LOWER, 0, 0.3, 0.3},
      {"fixed", 2.0, ZRV_PN_LOWER, 1, 0.3, 0.3},
  };
  for (const Case& c : cases) {
    record.parameter = c.t;
    record.side_code = c.side;
    record.fixed = c.fixed;
    zrv2_vector x = step_of(c.step * 4.0);
    zrv2_help_parameter_limit_step(record, ctx, x);
    EXPECT_NEAR(x[0], c.expected * 4.0, 1e-12) << c.name;
  }
}

TEST_F(HelpParameterBoundsTest, EvaluationOnAndOffADiscontinuity) {
  ZRV2_curve_point out;
  record.parameter = 3.0;
  ASSERT_EQ(zrv2_help_parameter_evaluate(record, out), 1);
  EXPECT_EQ(out.point.x, 3.0);
  EXPECT_EQ(out.d1.x, 1.0);
  // On the corner with no side asked for: the corner's point on its current side.
  zrv2_help_parameter_set_on(record, corner());
  record.parameter = 2.0;
  zrv2_help_parameter_evaluate(record, out);
  EXPECT_EQ(out.point.x, 2.0);
  // Moved off it: the link is dropped and the curve evaluated.
  record.parameter = 3.0;
  zrv2_help_parameter_evaluate(record, out);
  EXPECT_EQ(record.discontinuity, nullptr);
  EXPECT_EQ(corner()->user_count(), 0u);
  EXPECT_EQ(out.point.x, 3.0);
  ZRV2_row_help_parameter none;
  EXPECT_EQ(zrv2_help_parameter_evaluate(none, out), 0);
}

TEST_F(HelpParameterBoundsTest, ADeletedDiscontinuityReleasesTheHold) {
  auto* d = new ZRV2_discontinuity(&curve, 1);
  zrv2_help_parameter_hold(record, d);
  EXPECT_EQ(record.placed, 1);
  delete d;
  EXPECT_EQ(record.discontinuity, nullptr);
  EXPECT_EQ(record.placed, 0);
}

TEST_F(HelpParameterBoundsTest, AnExplicitSideIsCheckedAgainstThatSidesTangent) {
  zrv2_help_parameter_hold(record, corner());
  record.parameter = 2.0;
  ZRV2_point on(ZRV2_vector_2d(2.0, 0.0), &state, &context);
  ZRV2_point above(ZRV2_vector_2d(2.0, 1.0), &state, &context);
  ZRV2_point ahead(ZRV2_vector_2d(3.0, 0.0), &state, &context);
  const struct {
    ZRV2_point* other;
    int side, holds;
  } cases[] = {
      {&on, ZRV_PN_UPPER, 1},
      {&on, ZRV_PN_LOWER, 1},
      {&above, ZRV_PN_UPPER, 0},  // along the upper tangent (0, 1): off the foot
      {&ahead, ZRV_PN_LOWER, 0},  // along the lower tangent (1, 0)
  };
  for (const auto& c : cases)
    EXPECT_EQ(zrv2_help_parameter_check_side(record, nullptr, c.other, 1, c.side, nullptr, 0, nullptr), c.holds)
        << c.side;
  // Lines must run along the chosen side's tangent.
  ZRV2_line along_upper(ZRV2_vector_2d(2.0, 0.0), ZRV2_vector_2d(0.0, 1.0), &state, &context);
  EXPECT_EQ(zrv2_help_parameter_check_side(record, nullptr, &along_upper, 1, ZRV_PN_UPPER, nullptr, 0, nullptr), 1);
  EXPECT_EQ(zrv2_help_parameter_check_side(record, nullptr, &along_upper, 1, ZRV_PN_LOWER, nullptr, 0, nullptr), 0);
  zrv2_help_parameter_release_hold(record);
  EXPECT_EQ(zrv2_help_parameter_check_side(record, nullptr, &above, 1, ZRV_PN_UPPER, nullptr, 0, nullptr), 1);
}

TEST_F(HelpParameterBoundsTest, ARecordHeldOpenAtACornerMeasuresThePlainDistance) {
  ZRV2_point p(ZRV2_vector_2d(2.0, 3.0), &state, &context);
  ZRV2_curve_point none, at;
  zrv2_help_parameter_hold(record, corner());
  record.parameter = 2.0;
  zrv2_help_parameter_evaluate(record, at);
  EXPECT_NEAR(zrv2_parametric_measure(&p, &curve, none, at, nullptr, &record, nullptr), 3.0, 1e-12);
  ZRV2_derivative_context cp(&p, 1e-8, 1e-10), cc(&curve, 1e-8, 1e-10);
  cp.parametric_derivatives(cc, none, at, nullptr, &record, 0, nullptr, nullptr, nullptr);
  EXPECT_NEAR(cp.derivatives[0], 0.0, 1e-12);
  EXPECT_NEAR(cp.derivatives[1], 1.0, 1e-12);
  EXPECT_NEAR(cc.derivatives[1], -1.0, 1e-12);
  EXPECT_EQ(cc.parameter_derivative, 1.0);
  // Released, the signed normal distance from the lower piece's tangent (1, 0) returns: cross((0, 3), T).
  zrv2_help_parameter_release_hold(record);
  EXPECT_NEAR(zrv2_parametric_measure(&p, &curve, none, at, nullptr, &record, nullptr), -3.0, 1e-12);
}

}  // namespace
}  // namespace newton_test

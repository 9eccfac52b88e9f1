// Newton problems on curves, curve measurement, help points on curve pairs, derivative conditions and
// the curve terms of equation rows, on curves answered in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_length_search.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/curves/curve_row_terms.h"
#include "geometry/curves/derivative_conditions.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/derivative_context.h"
#include "test_curve_newton_fixture.h"

namespace curve_newton_test {
namespace {

using CurveNewtonTest = CurveFixture;

// The trailing 1 and 2 are the same pair the tests hand to evaluate and to the curvature calls, so
// a record and a direct evaluation at t describe the curve in the same way.
ZRV2_curve_point record(ZRV2_geometry* g, double t) { return ZRV2_curve_point(g, t, 1, 2); }

// ---- Problems: residuals and their special answers ----

TEST_F(CurveNewtonTest, FootOnStraightLineHasWorkedResidualAndRoot) {
  // The line is P(t) = (t, 0) with unit tangent T = (1, 0). The residual (Q - P) . T at t = 0 is
  // (3, 4) . (1, 0) = 3, and its slope is minus the speed, -1, because T does not turn. The
  // residual is linear, so one Newton step, 0 - 3 / -1, lands on t = 3.
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  ZRV2_para_point_data problem(line.get(), V(3, 4));
  double f = 0.0, df = 0.0;
  ASSERT_EQ(problem.evaluate(f, df, 0.0), 1);
  EXPECT_DOUBLE_EQ(f, 3.0);
  EXPECT_DOUBLE_EQ(df, -1.0);
  ZRV2_newtraph_1D engine(&problem);
  double t = 0.0;
  ASSERT_EQ(engine.solve(t, 0.0, 0, ctx(), 0), 1);
  EXPECT_NEAR(t, 3.0, 1e-12);
}

// Pins down where a jump of 2 pi is removed. The single-curve residual is target minus tangent
// angle, brought back near zero. The pair residual is the plain difference of the two angles, so
// code that uses it must cope with values close to 2 pi.
TEST_F(CurveNewtonTest, DirectionResidualIsWrappedButPairResidualIsNot) {
  // A line whose tangent angle is -pi + 0.01.
  const double a = -kPi + 0.01;
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(std::cos(a), std::sin(a)));
  // Target minus angle is (pi - 0.01) - (-pi + 0.01) = 2 pi - 0.02, which wraps to -0.02.
  ZRV2_dir_point_data single(line.get(), kPi - 0.01);
  double f = 0.0, df = 0.0;
  single.evaluate(f, df, 0.0);
  EXPECT_NEAR(f, -0.02, 1e-12);

  // Pair with the flag clear: the second tangent (angle 0.01) is reversed to -pi + 0.01.
  const double b = kPi - 0.01;
  auto first = ClosedCurve::line(&state, ctx(), V(0, 0), V(std::cos(b), std::sin(b)));
  auto second = ClosedCurve::line(&state, ctx(), V(0, 0), V(std::cos(0.01), std::sin(0.01)));
  // F is first angle minus second angle: (pi - 0.01) - (-pi + 0.01) = 2 pi - 0.02, left as it is.
  ZRV2_dir_points_data pair(first.get(), second.get(), 0);
  ZRV2_nr2_eval r;
  ASSERT_EQ(pair.evaluate(r, 0.0, 0.0), 1);
  EXPECT_NEAR(r.F, 2.0 * kPi - 0.02, 1e-12);
}

// A line with direction (0, 0) has no tangent, curvature or radius. The problems must still return
// finite numbers with a slope that is not zero, since Newton's method divides by that slope.
TEST_F(CurveNewtonTest, DegenerateFirstDerivativeReducesResidualsToTheTarget) {
  auto still = ClosedCurve::line(&state, ctx(), V(1, 1), V(0, 0));
  double f = 0.0, df = 0.0;
  // With the curve's own curvature taken as 0, target minus value is the target itself, 0.7, and
  // the slope falls back to 1. The radius problem below behaves the same way with 5.
  ZRV2_curv_point_data curvature(still.get(), 0.7);
  curvature.evaluate(f, df, 0.3);
  EXPECT_DOUBLE_EQ(f, 0.7);
  EXPECT_DOUBLE_EQ(df, 1.0);
  ZRV2_radius_point_data radius(still.get(), 5.0);
  radius.evaluate(f, df, 0.3);
  EXPECT_DOUBLE_EQ(f, 5.0);
  EXPECT_DOUBLE_EQ(df, 1.0);
  // The foot problem replaces the speed by 1: f' = (Q - P) . dT - 1.
  ZRV2_para_point_data foot(still.get(), V(4, 5));
  // The unit tangent does not change along this curve, so the dT term drops out and only the -1 is
  // left.
  foot.evaluate(f, df, 0.0);
  EXPECT_DOUBLE_EQ(df, -1.0);
}

// The length between two parameters fixes only their difference. The second row supplies the
// missing equation, du + dv = 0, without which the 2 by 2 system would be singular.
TEST_F(CurveNewtonTest, LengthPairDrivesBothEndsOppositeWays) {
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(3, 4));  // speed 5
  ZRV2_curve_length_points_data problem(line.get(), 10.0);
  ZRV2_nr2_eval r;
  ASSERT_EQ(problem.evaluate(r, 0.0, 1.0), 1);
  // From 0 to 1 the length is 5 and the target is 10, so F = 5 - 10 = -5. Raising u shortens the
  // piece at rate 5, and raising v lengthens it at the same rate.
  EXPECT_NEAR(r.F, -5.0, 1e-9);
  EXPECT_NEAR(r.dFdu, -5.0, 1e-12);
  EXPECT_NEAR(r.dFdv, 5.0, 1e-12);
  // The scalar form keeps du + dv = 0 in the second row.
  EXPECT_EQ(r.G, 0.0);
  EXPECT_EQ(r.dGdu, 1.0);
  EXPECT_EQ(r.dGdv, 1.0);
  ZRV2_newtraph_2D engine(&problem);
  double u = 0.0, v = 0.0;
  // The first step solves -5 du + 5 dv = 5 with du + dv = 0, giving du = -0.5 and dv = 0.5. The
  // ends become -0.5 and 1.5, a distance of 2 in parameter and 10 in length, with the sum still 1.
  ASSERT_EQ(engine.solve(u, v, 0.0, 1.0, ctx()), 1);
  EXPECT_NEAR(v - u, 2.0, 1e-6);
  EXPECT_NEAR(u + v, 1.0, 1e-6);  // equal and opposite moves
}

// Each problem has two thresholds: a tight one for being converged and a looser one for a result
// that may still be accepted. The sample residuals sit on either side of each threshold, so
// swapping the two would fail here.
TEST_F(CurveNewtonTest, ConvergedIsTighterThanAcceptable) {
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  auto other = ClosedCurve::line(&state, ctx(), V(0, 0), V(0, 1));
  ZRV2_para_point_data foot(line.get(), V(0, 0));
  // Solve tolerance 1e-9, linear resolution 1e-6.
  EXPECT_EQ(foot.is_converged(5e-10), 1);
  EXPECT_EQ(foot.is_converged(5e-7), 0);
  EXPECT_EQ(foot.is_acceptable(5e-7), 1);
  EXPECT_EQ(foot.is_acceptable(5e-6), 0);
  ZRV2_pa_pa_int_data crossing(line.get(), other.get());
  // The pair values are chosen so that even their sum, 8e-10 or 8e-7, stays under the threshold it
  // is tested against.
  EXPECT_EQ(crossing.is_converged(4e-10, 4e-10), 1);
  EXPECT_EQ(crossing.is_converged(4e-7, 4e-7), 0);
  EXPECT_EQ(crossing.is_acceptable(4e-7, 4e-7), 1);
  // Angle-like residuals converge against eps and are acceptable against the angular resolution.
  ZRV2_para_line_data parallel(line.get(), V(), V(1, 0));
  EXPECT_EQ(parallel.is_converged(1e-12), 0);
  EXPECT_EQ(parallel.is_acceptable(1e-10), 1);
  double tol = 0.0;
  EXPECT_EQ(parallel.step_tolerance(tol), 1);
  // The step tolerance is ten times the double precision epsilon of about 2.22e-16. The return
  // value 1 tells that the problem supplies a tolerance of its own.
  EXPECT_DOUBLE_EQ(tol, 2.220446049250313e-15);
}

TEST_F(CurveNewtonTest, EllipseParameterStepIsLimitedToQuarterTurn) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  ZRV2_para_point_data on_ellipse(e.get(), V(5, 5));
  ZRV2_para_point_data on_line(line.get(), V(5, 5));
  double step = 0.0;
  // The return value tells whether a limit exists at all: 1 with step set to pi / 2 for the
  // ellipse, 0 for the line. Callers must test it before they use step.
  EXPECT_EQ(on_ellipse.max_step(step), 1);
  EXPECT_DOUBLE_EQ(step, 1.5707963267948966);
  EXPECT_EQ(on_line.max_step(step), 0);
}

// ---- Measurement ----

TEST_F(CurveNewtonTest, ProjectionFindsTheFootOnACircleArc) {
  // The foot lies on the ray from the centre through (3, 4): 2 * (0.6, 0.8) = (1.2, 1.6). The
  // opposite point of the circle also makes the residual zero, so the start 0.5 matters: it is
  // close to the wanted root at about 0.927.
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  V foot;
  double t = 0.0;
  ASSERT_TRUE(zrv2_project_point_to_curve(V(3, 4), 0.5, arc.get(), &foot, &t, nullptr));
  EXPECT_NEAR(t, std::atan2(4.0, 3.0), 1e-9);
  geometry_test::expect_near(foot, 1.2, 1.6, 1e-9);
}

// On failure the outputs are still written: the foot becomes the input point and the parameter
// becomes the start. The presets (9, 9) and 7 differ from both, so the checks show that they were
// overwritten.
TEST_F(CurveNewtonTest, FailedProjectionLeavesThePointAndTheStart) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  V foot(9, 9);
  double t = 7.0;
  EXPECT_FALSE(zrv2_project_point_to_curve(V(std::nan(""), 0.0), 0.25, arc.get(), &foot, &t, nullptr));
  EXPECT_TRUE(std::isnan(foot.x));
  EXPECT_EQ(t, 0.25);
  // A null curve is reported as a failure and is not dereferenced.
  EXPECT_FALSE(zrv2_project_point_to_curve(V(1, 1), 0.25, nullptr, &foot, &t, nullptr));
}

TEST_F(CurveNewtonTest, ParallelPointOnCircleArc) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(1, 1), 2.0);
  V p;
  double t = 0.0;
  // Tangent parallel to (0, 1): at angle 0 or pi; from 0.4 the nearer one.
  ASSERT_TRUE(zrv2_curve_point_parallel_to(V(0, 0), V(0, 1), 0.4, arc.get(), p, &t, nullptr));
  EXPECT_NEAR(std::fmod(std::fabs(t), kPi), 0.0, 1e-7);
  // The centre is (1, 1) and the radius 2, so both candidate points are 2 away from the centre in
  // x. The absolute value accepts either one.
  EXPECT_NEAR(std::fabs(p.x - 1.0), 2.0, 1e-7);
  double root = 0.0;
  // The tangent (-sin t, cos t) is parallel to (1, 0) where cos t = 0, and the root nearest to the
  // start 1.2 is pi / 2.
  ASSERT_TRUE(zrv2_solve_parallel_point(V(0, 0), V(1, 0), arc.get(), 1.2, root));
  EXPECT_NEAR(root, kPi / 2.0, 1e-7);
}

TEST_F(CurveNewtonTest, CurvatureAndRadiusAgainstClosedForms) {
  auto ccw = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0, 1.0);
  auto cw = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0, -1.0);
  auto e = ellipse(V(1, 1), 2.0, 1.0);
  auto parabola = ClosedCurve::parabola(&state, ctx());
  // Curvature carries a sign: positive for a counterclockwise circle, negative for a clockwise
  // one. The radius is its reciprocal with the same sign, so the clockwise circle gives -2. For
  // the parabola (t, t^2) the curvature is 2 / (1 + 4 t^2)^1.5, which is 2 at t = 0 and 2 / 5^1.5
  // at t = 1.
  struct Case {
    ZRV2_geometry* g;
    double t;
    double curvature;
  } cases[] = {
      {ccw.get(), 0.3, 0.5},
      {cw.get(), 0.3, -0.5},
      {e.get(), 0.0, 2.0},               // a / b^2
      {e.get(), kPi / 2.0, 0.25},        // b / a^2
      {e.get(), 7.0 * kPi / 2.0, 0.25},  // wrapped into [0, 2 pi)
      {parabola.get(), 0.0, 2.0},
      {parabola.get(), 1.0, 2.0 / std::pow(5.0, 1.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(zrv2_curve_curvature(c.g, c.t, 1, 2), c.curvature, 1e-9);
    EXPECT_NEAR(zrv2_curve_radius_of_curvature(c.g, c.t, 1, 2), 1.0 / c.curvature, 1e-8);
  }
}

// Curvature and radius are kept within finite limits, so a tiny circle or a straight curve yields
// a large or small number and not a division by zero. The tolerances are set first because the
// expected limits are derived from them.
TEST_F(CurveNewtonTest, CurvatureCapsAndLargestRadius) {
  state.size_tolerance = 1e-6;
  ctx()->linear_resolution = 1e-4;
  ctx()->angular_resolution = 1e-8;
  // r_max = d^2 / (8 tol) + tol / 2 with d = 1e4.
  auto any = ellipse(V(), 1.0, 1.0);
  // 1e4 squared is 1e8, and 1e8 / (8 * 1e-6) = 1.25e13. The 5e-7 term is smaller than the spacing
  // of doubles at that size, so the comparison allows an error of 1.
  EXPECT_NEAR(zrv2_largest_radius_of_curvature(any.get()), 1.25e13 + 5e-7, 1.0);
  auto tiny = ZRV2_circle::construct_from_centre_radius(V(0, 0), 1e-9, &state, ctx());
  // The true curvature would be 1 / 1e-9 = 1e9. It is cut to 1e6, the reciprocal of the size
  // tolerance 1e-6, and the radius is raised to 1e-6 to match.
  EXPECT_DOUBLE_EQ(zrv2_curve_curvature(tiny.get(), 0.0, 1, 2), 1e6);
  EXPECT_DOUBLE_EQ(zrv2_curve_radius_of_curvature(tiny.get(), 0.0, 1, 2), 1e-6);
  auto line = ZRV2_line::construct_from_point_direction(V(0, 0), V(1, 0), &state, ctx());
  // For a line object the curvature is exactly 0, while the radius is the largest allowed one and
  // not infinity.
  EXPECT_EQ(zrv2_curve_curvature(line.get(), 0.0, 1, 2), 0.0);
  EXPECT_NEAR(zrv2_curve_radius_of_curvature(line.get(), 0.0, 1, 2), 1.25e13, 1.0);
  // An ellipse with minor radius 0: curvature 0 except at the ends of its major axis.
  auto flat = ellipse(V(0, 0), 2.0, 0.0);
  EXPECT_EQ(zrv2_curve_curvature(flat.get(), 1.0, 1, 2), 0.0);
  EXPECT_DOUBLE_EQ(zrv2_curve_curvature(flat.get(), 0.0, 1, 2), 1e6);
  EXPECT_DOUBLE_EQ(zrv2_curve_curvature(flat.get(), kPi, 1, 2), 1e6);
  // A straight curve gives r_max.
  auto straight = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 1));
  EXPECT_NEAR(zrv2_curve_radius_of_curvature(straight.get(), 0.2, 1, 2), 1.25e13, 1.0);
}

// Value limits that leave no room for a step at any parameter.
class NoRoomLimits : public ZRV2_function_limits {
 public:
  // The status below ignores its arguments, so these bounds have no influence on it.
  NoRoomLimits() : ZRV2_function_limits(1.0, -1.0) {}
  int step_status(double, double, ZRV2_manager_globals*) override { return 2; }
};

TEST_F(CurveNewtonTest, ThirdDerivativeIsZeroWithoutRoomAndFiniteDifferenceOtherwise) {
  // The second derivative (0, 6 t) grows at a constant rate, so the difference quotient should
  // give 6 at any parameter. The tolerance of 1e-3 leaves room for rounding in the difference.
  auto cubic = ClosedCurve::cubic(&state, ctx(), 1.0);
  V d3;
  zrv2_third_derivative_estimate(cubic.get(), 0.5, d3);
  EXPECT_NEAR(d3.y, 6.0, 1e-3);  // D2 = (0, 6 t)
  NoRoomLimits limits;
  // The curve now refers to a local object, so the limits have to stay in scope for the next
  // estimate. d3 still holds about 6 from the first call, so the zeros below prove that the
  // function clears its output.
  cubic->set_handler(&limits);
  zrv2_third_derivative_estimate(cubic.get(), 0.5, d3);
  EXPECT_EQ(d3.x, 0.0);
  EXPECT_EQ(d3.y, 0.0);
}

TEST_F(CurveNewtonTest, DerivativeFrameOfACircle) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  V t, dt, d2t;
  // Null may be passed for outputs that are not wanted; here only the unit tangent and its first
  // two derivatives are taken. At t = 0 they are (0, 1), (-1, 0) and (0, -1). The radius 2 does
  // not appear because T has unit length.
  zrv2_evaluate_derivative_frame(arc.get(), 0.0, nullptr, nullptr, nullptr, &t, &dt, &d2t, 1);
  geometry_test::expect_near(t, 0.0, 1.0);
  geometry_test::expect_near(dt, -1.0, 0.0);  // T(t) = (-sin, cos): T' = (-cos, -sin)
  geometry_test::expect_near(d2t, 0.0, -1.0, 1e-3);
}

// ---- Help points on curve pairs ----

TEST_F(CurveNewtonTest, IntersectionOfTwoCurvesAndOfACurveWithALine) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  auto diagonal = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 1));
  auto h1 = help_on(arc.get()), h2 = help_on(diagonal.get());
  // The diagonal meets the circle twice, at angles pi / 4 and 5 pi / 4. The old help parameters
  // act as starts and select the first. The line's parameter is the square root of 2 because its
  // direction (1, 1) is not normalised: the point is t * (1, 1).
  h1->set_parameter(0.5);
  h2->set_parameter(1.0);
  auto o1 = help_on(arc.get()), o2 = help_on(diagonal.get());
  ASSERT_TRUE(
      zrv2_curve_intersection_help_points(arc.get(), h1.get(), diagonal.get(), h2.get(), o1.get(), o2.get(), nullptr));
  EXPECT_NEAR(parameter(*o1), kPi / 4.0, 1e-8);
  EXPECT_NEAR(parameter(*o2), std::sqrt(2.0), 1e-8);

  // The line y = 1 meets the circle where 2 sin t = 1, so t = pi / 6 and x is the square root of
  // 3. l2 is passed both as the old and as the new help point, so the call has to work when input
  // and output are the same object.
  auto line = ZRV2_line::construct_from_point_direction(V(0, 1), V(1, 0), &state, ctx());
  auto l2 = help_on(line.get());
  ASSERT_TRUE(
      zrv2_curve_intersection_help_points(arc.get(), h1.get(), line.get(), l2.get(), o1.get(), l2.get(), nullptr));
  EXPECT_NEAR(parameter(*o1), kPi / 6.0, 1e-8);
  geometry_test::expect_near(position(*l2), std::sqrt(3.0), 1.0, 1e-8);
}

TEST_F(CurveNewtonTest, IntersectionWithAnotherKindIsNotHandled) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  // The point lies on the circle, so the refusal is due to its kind and not to its position. The
  // help points double as outputs, and the check of 0.25 shows that a refused call leaves the
  // curve's parameter alone.
  auto point = ZRV2_point::construct_at(V(2, 0), &state, ctx());
  auto h1 = help_on(arc.get()), h2 = help_on(point.get());
  h1->set_parameter(0.25);
  EXPECT_FALSE(
      zrv2_curve_intersection_help_points(arc.get(), h1.get(), point.get(), h2.get(), h1.get(), h2.get(), nullptr));
  EXPECT_EQ(parameter(*h1), 0.25);
}

TEST_F(CurveNewtonTest, TangencyWithCircleCentredOnTheCurveUsesTheCurveNormal) {
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  // The centre (2, 0) lies on the line, so the foot of the centre is the centre itself, at
  // parameter 2. The direction from centre to foot then has zero length and cannot place the point
  // on the circle.
  auto circle = ZRV2_circle::construct_from_centre_radius(V(2, 0), 1.0, &state, ctx());
  auto h1 = help_on(line.get()), h2 = help_on(circle.get());
  h1->set_parameter(1.0);
  for (double side : {1.0, -1.0}) {
    h2->set_position(V(2.0, 0.8 * side), &state);
    auto o1 = help_on(line.get()), o2 = help_on(circle.get());
    ASSERT_TRUE(
        zrv2_curve_tangent_help_points(line.get(), h1.get(), circle.get(), h2.get(), o1.get(), o2.get(), nullptr));
    EXPECT_NEAR(parameter(*o1), 2.0, 1e-9);
    // The curve normal is (0, -1) or (0, 1); the circle point nearer the old help point wins.
    geometry_test::expect_near(position(*o2), 2.0, side, 1e-9);
  }
}

// With a radius of 1e-12 the circle is in effect a point. Its help point goes to the centre (3,
// 4), and the curve's end goes to the foot of that centre, at angle atan2(4, 3).
TEST_F(CurveNewtonTest, NormalWithTinyCircleUsesItsCentre) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  auto dot = ZRV2_circle::construct_from_centre_radius(V(3, 4), 1e-12, &state, ctx());
  auto h1 = help_on(arc.get()), h2 = help_on(dot.get());
  h1->set_parameter(0.5);
  auto o1 = help_on(arc.get()), o2 = help_on(dot.get());
  ASSERT_TRUE(zrv2_curve_normal_help_points(arc.get(), h1.get(), dot.get(), h2.get(), o1.get(), o2.get(), nullptr));
  geometry_test::expect_near(position(*o2), 3.0, 4.0);
  EXPECT_NEAR(parameter(*o1), std::atan2(4.0, 3.0), 1e-9);
}

// Covers three levels of freedom: both ends fixed by their lasting marks, one end fixed, and
// finally the solver that moves both parameters.
TEST_F(CurveNewtonTest, NormalOfTwoCurvesKeepsPlacedHelpPointsAndSolvesOtherwise) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  auto line = ClosedCurve::line(&state, ctx(), V(-5, 1), V(1, 0));
  auto h1 = help_on(arc.get()), h2 = help_on(line.get());
  h1->set_parameter(1.0);
  h2->set_parameter(3.0);
  auto o1 = help_on(arc.get()), o2 = help_on(line.get());
  h1->set_lasting_mark(1);  // both placed: nothing is solved
  h2->set_lasting_mark(1);
  ASSERT_TRUE(zrv2_curve_normal_help_points(arc.get(), h1.get(), line.get(), h2.get(), o1.get(), o2.get(), nullptr));
  EXPECT_EQ(parameter(*o1), 1.0);
  EXPECT_EQ(parameter(*o2), 3.0);
  // Only the parabola's end placed (t = 1, normal (2, -1)): the arc's end goes where its tangent is
  // parallel to that normal.
  auto parabola = ClosedCurve::parabola(&state, ctx());
  auto k1 = help_on(parabola.get()), k2 = help_on(arc.get());
  k1->set_parameter(1.0);
  k1->set_lasting_mark(1);
  k2->set_parameter(0.3);
  auto q1 = help_on(parabola.get()), q2 = help_on(arc.get());
  ASSERT_TRUE(
      zrv2_curve_normal_help_points(parabola.get(), k1.get(), arc.get(), k2.get(), q1.get(), q2.get(), nullptr));
  EXPECT_EQ(parameter(*q1), 1.0);
  V tangent;
  arc->evaluate(parameter(*q2), nullptr, &tangent, nullptr, 1, 2);
  // This is the cross product of the arc's tangent with the normal (2, -1). Zero means they are
  // parallel, whichever way the tangent points.
  EXPECT_NEAR(tangent.x * -1.0 - tangent.y * 2.0, 0.0, 1e-8);
  // The two-parameter problem itself: tangents perpendicular, segment normal to the line.
  double u = 0.0, v = 0.0;
  // The line runs along x, so a perpendicular arc tangent is vertical and the arc point is (2, 0)
  // or (-2, 0). The line's point must share its x. The checks use dot products, so they hold for
  // either solution.
  ASSERT_TRUE(zrv2_solve_curve_normal_pair(arc.get(), line.get(), 1.4, 4.0, u, v, nullptr));
  V pu, pv, du, dv;
  arc->evaluate(u, &pu, &du, nullptr, 1, 2);
  line->evaluate(v, &pv, &dv, nullptr, 1, 2);
  EXPECT_NEAR(du.x * dv.x + du.y * dv.y, 0.0, 1e-9);
  EXPECT_NEAR((pu.x - pv.x) * dv.x + (pu.y - pv.y) * dv.y, 0.0, 1e-9);
}

// Putting the line into the parabola gives t^2 - t + 1/4 = (t - 1/2)^2, a double root. The slope 2
// t is 1 there, equal to the slope of the line, and the line's own parameter is also 1/2.
TEST_F(CurveNewtonTest, TangentPointsOfTwoCurves) {
  // A parabola and the line y = x - 1/4 touch at t = 1/2.
  auto parabola = ClosedCurve::parabola(&state, ctx());
  auto line = ClosedCurve::line(&state, ctx(), V(0, -0.25), V(1, 1));
  double u = 0.0, v = 0.0;
  ASSERT_TRUE(zrv2_curve_tangent_points(parabola.get(), line.get(), 0.8, 0.2, u, v, nullptr));
  EXPECT_NEAR(u, 0.5, 1e-7);
  EXPECT_NEAR(v, 0.5, 1e-6);
}

TEST_F(CurveNewtonTest, TangencyFailingAtAnUpperLimitProjectsThatEnd) {
  // The segment (t, 0), t in [0, 1], would touch the circle about (3, 1) of radius 1 at t = 3.
  auto segment = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  // The limits object takes the upper value first and the lower second, the reverse of bounded. It
  // has to be attached to the curve before the solve, since that is how the solver learns where to
  // stop.
  segment->bounded(0.0, 1.0);
  ZRV2_para_limits limits(segment.get(), 1.0, 0.0);
  segment->set_handler(&limits);
  auto arc = ClosedCurve::circle(&state, ctx(), V(3, 1), 1.0);
  double u = 0.0, v = 0.0;
  ZRV2_bound_status status;
  // The result is false, yet u and v are meaningful: u stops at the limit 1 and v is the best
  // partner for that end.
  EXPECT_FALSE(zrv2_curve_tangent_points(segment.get(), arc.get(), 0.5, 4.0, u, v, &status));
  EXPECT_EQ(u, 1.0);
  // The end (1, 0) projected onto the arc.
  V q;
  arc->evaluate(v, &q, nullptr, nullptr, 1, 2);
  // From the centre (3, 1) towards (1, 0) the direction is (-2, -1) divided by the square root of
  // 5. One radius along it gives the expected point.
  geometry_test::expect_near(q, 3.0 - 2.0 / std::sqrt(5.0), 1.0 - 1.0 / std::sqrt(5.0), 1e-8);
}

// ---- Derivative conditions ----

TEST_F(CurveNewtonTest, EqualCurvatureWithALineFindsTheInflection) {
  auto cubic = ClosedCurve::cubic(&state, ctx(), 1.0);
  auto line = ZRV2_line::construct_from_point_direction(V(0, 0), V(1, 0), &state, ctx());
  auto h1 = help_on(cubic.get()), h2 = help_on(line.get());
  h1->set_parameter(0.2);
  auto o1 = help_on(cubic.get()), o2 = help_on(line.get());
  ASSERT_TRUE(zrv2_mixed_curvature_parameter(1, cubic.get(), h1.get(), line.get(), h2.get(), o1.get(), o2.get(),
                                             nullptr, 2, 2));
  EXPECT_NEAR(parameter(*o1), 0.0, 1e-6);
  // With the side already set the parameter is kept and the form succeeds without solving.
  ASSERT_TRUE(zrv2_mixed_curvature_parameter(1, cubic.get(), h1.get(), line.get(), h2.get(), o1.get(), o2.get(),
                                             nullptr, 0, 2));
  // o1 was near 0 after the solve above, so reading 0.2 shows that the old parameter of h1 was
  // copied to it.
  EXPECT_EQ(parameter(*o1), 0.2);
  ASSERT_TRUE(zrv2_value_curvature_parameter(1, cubic.get(), h1.get(), 3.0, o1.get(), nullptr, 1));
  EXPECT_EQ(parameter(*o1), 0.2);
}

TEST_F(CurveNewtonTest, ValueFormsReachTheirTargets) {
  auto parabola = ClosedCurve::parabola(&state, ctx());
  auto h = help_on(parabola.get());
  h->set_parameter(0.3);
  auto o = help_on(parabola.get());
  // Direction 45 degrees at t = 1/2; with the sign clear the target is turned by pi.
  ASSERT_TRUE(zrv2_value_direction_parameter(0, parabola.get(), h.get(), -3.0 * kPi / 4.0, o.get(), nullptr, 2));
  EXPECT_NEAR(parameter(*o), 0.5, 1e-8);
  // The derivative (1, 2 t) is parallel to (1, 3) when 2 t = 3, so t = 1.5.
  ASSERT_TRUE(zrv2_vector_first_derivative_parameter(1, parabola.get(), h.get(), V(1, 3), o.get(), nullptr, 2));
  EXPECT_NEAR(parameter(*o), 1.5, 1e-7);
  // The radius is (1 + 4 t^2)^1.5 / 2, which equals 2^1.5 / 2 when 4 t^2 = 1. Both t = 1/2 and t =
  // -1/2 satisfy this, so only the size of the parameter is checked.
  ASSERT_TRUE(zrv2_value_radius_parameter(1, parabola.get(), h.get(), std::pow(2.0, 1.5) / 2.0, o.get(), nullptr, 2));
  EXPECT_NEAR(std::fabs(parameter(*o)), 0.5, 1e-6);
}

TEST_F(CurveNewtonTest, FailedPairFormRestoresBothStarts) {
  // Two circles of different radii never have equal curvature.
  auto small = ClosedCurve::circle(&state, ctx(), V(0, 0), 1.0);
  auto large = ClosedCurve::circle(&state, ctx(), V(5, 0), 3.0);
  auto h1 = help_on(small.get()), h2 = help_on(large.get());
  h1->set_parameter(0.2);
  h2->set_parameter(2.5);
  auto o1 = help_on(small.get()), o2 = help_on(large.get());
  EXPECT_FALSE(
      zrv2_pair_curvature_parameters(1, small.get(), h1.get(), large.get(), h2.get(), o1.get(), o2.get(), nullptr));
  EXPECT_EQ(parameter(*o1), 0.2);
  EXPECT_EQ(parameter(*o2), 2.5);
}

TEST_F(CurveNewtonTest, CurveLengthSearchesOnBothSidesOfTheFixedParameter) {
  auto line = ClosedCurve::line(&state, ctx(), V(0, 0), V(3, 4));  // speed 5
  double t = 0.0;
  // A length of 10 at speed 5 spans 2 in parameter. The sign of the fourth argument chooses the
  // side of the fixed parameter 0, giving 2 or -2.
  ASSERT_EQ(zrv2_solve_curve_length_parameter(line.get(), 0.0, 10.0, 1.0, &t), 1);
  EXPECT_NEAR(t, 2.0, 1e-6);
  ASSERT_EQ(zrv2_solve_curve_length_parameter(line.get(), 0.0, 10.0, -1.0, &t), 1);
  EXPECT_NEAR(t, -2.0, 1e-6);
  double a = 1.0, b = 0.0;  // given in either order
  // The starts are already 1 apart, which is length 5. The larger value is passed first, and a - b
  // = 1 shows that the order is kept on return.
  ASSERT_EQ(zrv2_solve_curve_length_parameters(line.get(), 5.0, &a, &b), 1);
  EXPECT_NEAR(a - b, 1.0, 1e-6);
  // A null curve and a length that is not a number both return 0, without starting from unusable
  // input.
  EXPECT_EQ(zrv2_solve_curve_length_parameter(nullptr, 0.0, 10.0, 1.0, &t), 0);
  EXPECT_EQ(zrv2_solve_curve_length_parameter(line.get(), 0.0, std::nan(""), 1.0, &t), 0);
}

// ---- Curve terms of equation rows ----

TEST_F(CurveNewtonTest, RowTermsOfAPointOpposeTranslationsAndFlagBWritesNothing) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  auto point = ZRV2_point::construct_at(V(3, 1), &state, ctx());
  ZRV2_derivative_context cc(arc.get(), ctx()->linear_resolution, ctx()->angular_resolution);
  ZRV2_derivative_context pc(point.get(), ctx()->linear_resolution, ctx()->angular_resolution);
  const ZRV2_curve_point p = record(arc.get(), 0.4);
  const ZRV2_curve_point q = record(point.get(), 0.0);
  zrv2_curve_pair_distance_rows(cc, pc, p, q, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Without this check, two rows full of zeros would also pass the comparisons of opposite values.
  EXPECT_NE(cc.derivatives[0], 0.0);
  EXPECT_DOUBLE_EQ(cc.derivatives[0], -pc.derivatives[0]);
  EXPECT_DOUBLE_EQ(cc.derivatives[1], -pc.derivatives[1]);
  // The help-parameter derivative is the derivative of the foot residual.
  const double h = 1e-6;
  // A central difference of the residual checks the analytic derivative independently. The record
  // is rebuilt at each shifted parameter, so the point and its tangent move together.
  const double f0 = zrv2_curve_foot_residual(point.get(), arc.get(), record(arc.get(), 0.4 - h), V(3, 1), 0, 0, 0);
  const double f1 = zrv2_curve_foot_residual(point.get(), arc.get(), record(arc.get(), 0.4 + h), V(3, 1), 0, 0, 0);
  EXPECT_NEAR(cc.parameter_derivative, (f1 - f0) / (2 * h), 1e-6);

  auto other = ClosedCurve::circle(&state, ctx(), V(4, 0), 1.0);
  ZRV2_derivative_context oc(other.get(), ctx()->linear_resolution, ctx()->angular_resolution);
  // A nonzero entry is planted, and cc still holds the terms of the first call. Reading zeros
  // afterwards shows that with the second flag set the old contents are cleared, not merely left
  // without additions.
  oc.derivatives[0] = 7.0;
  zrv2_curve_pair_distance_rows(cc, oc, p, record(other.get(), 1.0), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  for (double d : cc.derivatives) EXPECT_EQ(d, 0.0);
  for (double d : oc.derivatives) EXPECT_EQ(d, 0.0);
  EXPECT_EQ(cc.parameter_derivative, 0.0);
}

// The rows and the residual functions compute the same equation separately. If one changes without
// the other, Newton steps would use a wrong slope; comparing them by central differences catches
// this for three kinds of partner.
TEST_F(CurveNewtonTest, RowHelpParameterDerivativesMatchTheResiduals) {
  auto arc = ClosedCurve::circle(&state, ctx(), V(0, 0), 2.0);
  auto parabola = ClosedCurve::parabola(&state, ctx());
  auto line = ZRV2_line::construct_from_point_direction(V(0, 1), V(0.6, 0.8), &state, ctx());
  const double lin = ctx()->linear_resolution, ang = ctx()->angular_resolution;
  const double h = 1e-6, t = 0.7, s = 0.3;
  // Against a line: F = cross(L, T).
  {
    ZRV2_derivative_context cc(arc.get(), lin, ang), lc(line.get(), lin, ang);
    const ZRV2_curve_point q = record(line.get(), 0.0);
    zrv2_curve_pair_distance_rows(cc, lc, record(arc.get(), t), q, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const double f0 = zrv2_curve_pair_angle_residual(line.get(), record(arc.get(), t - h), q, 0, 0, 0, nullptr);
    const double f1 = zrv2_curve_pair_angle_residual(line.get(), record(arc.get(), t + h), q, 0, 0, 0, nullptr);
    EXPECT_NEAR(cc.parameter_derivative, (f1 - f0) / (2 * h), 1e-6);
    // Rotation entries are stored in units of each context's own length scale, so they are
    // comparable only after multiplying by it. The rotation is entry 1 for the line and entry 2
    // for the curve.
    EXPECT_DOUBLE_EQ(lc.derivatives[1], cc.derivatives[2] * cc.length_scale / lc.length_scale);
  }
  // Tangent angle of two curves (flag a set): both help parameters move the residual.
  {
    ZRV2_derivative_context cc(arc.get(), lin, ang), oc(parabola.get(), lin, ang);
    const ZRV2_curve_point p = record(arc.get(), t), q = record(parabola.get(), s);
    zrv2_curve_pair_distance_rows(cc, oc, p, q, 1, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Each difference moves one parameter and holds the other, so the two help-parameter
    // derivatives are checked separately.
    auto f = [&](double a, double b) {
      return zrv2_curve_pair_angle_residual(parabola.get(), record(arc.get(), a), record(parabola.get(), b), 1, 0, 0,
                                            nullptr);
    };
    EXPECT_NEAR(cc.parameter_derivative, (f(t + h, s) - f(t - h, s)) / (2 * h), 1e-6);
    EXPECT_NEAR(oc.parameter_derivative, (f(t, s + h) - f(t, s - h)) / (2 * h), 1e-6);
    // Turning both curves by the same angle leaves the angle between their tangents unchanged, so
    // the rotation entries cancel.
    EXPECT_DOUBLE_EQ(oc.derivatives[2], -cc.derivatives[2]);
    EXPECT_GT(oc.parameter_step_limit, 0.0);
  }
  // Foot on another curve (flags clear): the other's help parameter enters through D1(other) . T.
  {
    ZRV2_derivative_context cc(arc.get(), lin, ang), oc(parabola.get(), lin, ang);
    zrv2_curve_pair_distance_rows(cc, oc, record(arc.get(), t), record(parabola.get(), s), 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    auto f = [&](double a, double b) {
      return zrv2_curve_pair_angle_residual(parabola.get(), record(arc.get(), a), record(parabola.get(), b), 0, 0, 0,
                                            nullptr);
    };
    EXPECT_NEAR(cc.parameter_derivative, (f(t + h, s) - f(t - h, s)) / (2 * h), 1e-6);
    EXPECT_NEAR(oc.parameter_derivative, (f(t, s + h) - f(t, s - h)) / (2 * h), 1e-6);
    EXPECT_DOUBLE_EQ(cc.derivatives[0], -oc.derivatives[0]);
  }
}

// With a zero first derivative there is no length to divide by. The tangent stays (0, 0), so the
// entries and the residual come out as exact zeros and not as NaN.
TEST_F(CurveNewtonTest, RowTermsWithZeroFirstDerivativeUseTheRawTangent) {
  auto still = ClosedCurve::line(&state, ctx(), V(1, 1), V(0, 0));
  auto point = ZRV2_point::construct_at(V(3, 1), &state, ctx());
  ZRV2_derivative_context cc(still.get(), ctx()->linear_resolution, ctx()->angular_resolution);
  ZRV2_derivative_context pc(point.get(), ctx()->linear_resolution, ctx()->angular_resolution);
  zrv2_curve_pair_distance_rows(cc, pc, record(still.get(), 0.0), record(point.get(), 0.0), 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_EQ(cc.derivatives[0], 0.0);
  EXPECT_EQ(cc.derivatives[1], 0.0);
  EXPECT_EQ(cc.parameter_derivative, 0.0);  // (C - P) . 0 - D1 . T with D1 = 0
  EXPECT_EQ(
      zrv2_curve_pair_angle_residual(point.get(), record(still.get(), 0.0), record(point.get(), 0.0), 0, 0, 0, nullptr),
      0.0);
}

TEST_F(CurveNewtonTest, AngleResidualsByTheOtherKind) {
  auto a = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 0));
  auto b = ClosedCurve::line(&state, ctx(), V(0, 0), V(0, 1));
  // The residual is the cross product of the unit tangents, (1, 0) x (0, 1) = 1, the sine of the
  // angle from the first to the second.
  EXPECT_DOUBLE_EQ(zrv2_curve_angle_residual(a.get(), b.get(), record(a.get(), 0), record(b.get(), 0), nullptr), 1.0);
  // A non-curve first is exchanged with the curve.
  auto circle = ZRV2_circle::construct_from_centre_radius(V(0, 2), 1.0, &state, ctx());
  // Against a circle: (C - P) . T with C = (0, 2), P = (0.5, 0), T = (1, 0).
  EXPECT_DOUBLE_EQ(
      zrv2_curve_angle_residual(circle.get(), a.get(), record(circle.get(), 0), record(a.get(), 0.5), nullptr), -0.5);
  // The unit tangent is (1, 1) divided by the square root of 2, and C - P = (0, 2), so the product
  // is 2 / sqrt(2) = sqrt(2). Unlike the case above, this fails if the tangent is not normalised.
  auto c = ClosedCurve::line(&state, ctx(), V(0, 0), V(1, 1));
  EXPECT_NEAR(zrv2_curve_angle_residual(circle.get(), c.get(), record(circle.get(), 0), record(c.get(), 0.0), nullptr),
              std::sqrt(2.0), 1e-12);
}

}  // namespace
}  // namespace curve_newton_test

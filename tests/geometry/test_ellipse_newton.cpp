// Ellipse Newton problems and drivers, ellipse measurement and the ellipse help-point members.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/containers/intersection_list.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/objects/point_line_circle.h"
#include "test_curve_newton_fixture.h"

namespace curve_newton_test {
namespace {

using EllipseNewtonTest = CurveFixture;

V point_of(ZRV2_geometry* e, double t) {
  V p;
  e->evaluate(t, &p, nullptr, nullptr, 1, 2);
  return p;
}
V tangent_of(ZRV2_geometry* e, double t) {
  V d;
  e->evaluate(t, nullptr, &d, nullptr, 1, 2);
  return d;
}
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y; }
double cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }

// ---- Projection drivers ----

TEST_F(EllipseNewtonTest, CentreProjectsToTheEndOfTheShorterAxis) {
  auto wide = ellipse(V(0, 0), 2.0, 1.0);
  int failed = 1;
  const double t = zrv2_ellipse_project_point(V(0, 0), wide.get(), &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_NEAR(t, kPi / 2.0, 1e-12);
  geometry_test::expect_near(point_of(wide.get(), t), 0.0, 1.0, 1e-12);
  // With b > a the shorter axis is the first one.
  auto tall = ellipse(V(0, 0), 1.0, 2.0);
  EXPECT_NEAR(zrv2_ellipse_project_point(V(0, 0), tall.get(), &failed), 0.0, 1e-12);
  // Off-centre ellipse: the start is the axis end with the larger x (here the same), then larger y.
  auto moved = ellipse(V(3, -2), 2.0, 1.0);
  const double s = zrv2_ellipse_project_point(V(3, -2), moved.get(), &failed);
  geometry_test::expect_near(point_of(moved.get(), s), 3.0, -1.0, 1e-12);
}

// From these starts Newton's method alone does not reach a foot; the projection then brackets a sign
// change about the start and bisects it, and lands on a foot: the point's offset from the curve is
// across the tangent there (the test's own measurement).
TEST_F(EllipseNewtonTest, ProjectionBisectsWhereNewtonFromTheStartFails) {
  auto e = ellipse(V(0, 0), 3.0, 1.0);
  struct Case {
    V x;
    double start;
  };
  for (const Case& c : {Case{V(-2.5, 0.25), 5.4}, Case{V(-2.25, -1.25), 0.9}}) {
    SCOPED_TRACE(::testing::Message() << c.x.x << ", " << c.x.y << " from " << c.start);
    ZRV2_ell_proj_point_data problem(c.x, e.get(), 0);
    ZRV2_newtraph_1D engine(&problem);
    double root = c.start;
    ASSERT_EQ(engine.solve(root, c.start, zrv2_curves::both_sides_forced(e->context), e->context, 0), 0);
    int failed = 1;
    const double t = zrv2_ellipse_project_parameter(c.x, c.start, e.get(), 0, &failed);
    EXPECT_EQ(failed, 0);
    const V p = point_of(e.get(), t);
    const V d = tangent_of(e.get(), t);
    const V off(c.x.x - p.x, c.x.y - p.y);
    EXPECT_NEAR(dot(off, d) / std::hypot(d.x, d.y), 0.0, 1e-6);
  }
}

TEST_F(EllipseNewtonTest, ProjectingAnEllipsePointFromItsParameterKeepsIt) {
  auto e = ellipse(V(1, 2), 3.0, 1.5, V(0.6, 0.8));
  for (double t0 : {0.3, 1.9, 4.0}) {
    int failed = 1;
    EXPECT_NEAR(zrv2_ellipse_project_parameter(point_of(e.get(), t0), t0, e.get(), 0, &failed), t0, 1e-12);
    EXPECT_EQ(failed, 0);
  }
}

TEST_F(EllipseNewtonTest, ProjectionOfAnOutsidePointIsNormal) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  const V x(3.0, 2.5);
  double t = 0.0;
  ASSERT_TRUE(zrv2_ellipse_try_project(t, x, e.get()));
  const V p = point_of(e.get(), t);
  EXPECT_NEAR(dot(V(x.x - p.x, x.y - p.y), tangent_of(e.get(), t)), 0.0, 1e-9);
  EXPECT_GT(p.x, 0.0);
  EXPECT_GT(p.y, 0.0);
  V foot;
  int failed = 1;
  ASSERT_EQ(zrv2_project_point_to_ellipse(foot, x, e.get(), &failed), 1);
  EXPECT_EQ(failed, 0);
  geometry_test::expect_near(foot, p.x, p.y, 1e-9);
}

// Distances are to the nearest foot, also where the projection's natural start is a stationary point
// that is not the nearest (the centre, and points on the long axis inside the evolute).
TEST_F(EllipseNewtonTest, DistancesAreToTheNearestFoot) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  EXPECT_NEAR(zrv2_distance_point_to_ellipse(V(0, 0), e.get()), 1.0, 1e-12);
  EXPECT_NEAR(zrv2_signed_distance_to_ellipse(V(0, 0), e.get()), -1.0, 1e-12);
  EXPECT_NEAR(zrv2_signed_distance_to_ellipse(V(3, 0), e.get()), 1.0, 1e-12);
  // From (1, 0) the squared distance to (2 cos t, sin t) is 3 cos^2 t - 4 cos t + 2, least at
  // cos t = 2/3: sqrt(2/3), nearer than the axis end (distance 1).
  EXPECT_NEAR(zrv2_distance_point_to_ellipse(V(1, 0), e.get()), std::sqrt(2.0 / 3.0), 1e-9);
  EXPECT_NEAR(zrv2_signed_distance_to_ellipse(V(1, 0), e.get()), -std::sqrt(2.0 / 3.0), 1e-9);
}

// ---- Two-ellipse problems ----

TEST_F(EllipseNewtonTest, IntersectionHalfAResolutionApartIsAcceptableNotConverged) {
  auto a = ellipse(V(0, 0), 2.0, 1.0);
  auto b = ellipse(V(1, 0), 2.0, 1.0);
  ZRV2_ell_ell_int_data problem(a.get(), b.get());
  const double half = ctx()->linear_resolution / 2.0;
  EXPECT_EQ(problem.is_acceptable(half, 0.0), 1);
  EXPECT_EQ(problem.is_converged(half, 0.0), 0);
  EXPECT_EQ(problem.is_converged(1e-16, 0.0), 1);
  ZRV2_newtraph_2D engine(&problem);
  double u = 0.0, v = 0.0;
  ASSERT_EQ(engine.solve(u, v, 1.2, 1.8, ctx()), 1);
  const V p = point_of(a.get(), u), q = point_of(b.get(), v);
  EXPECT_NEAR(p.x, 0.5, 1e-9);  // the crossings of two shifted copies lie on x = 1/2
  EXPECT_NEAR(q.y, p.y, 1e-9);
}

TEST_F(EllipseNewtonTest, CommonNormalOfTwoEllipsesFromTheGrid) {
  auto a = ellipse(V(0, 0), 2.0, 1.0);
  auto b = ellipse(V(5, 0), 1.0, 0.5);
  auto h1 = help_on(a.get()), h2 = help_on(b.get());
  ZRV2_bound_status status;
  ASSERT_TRUE(zrv2_ellipse_place_help_points(a.get(), b.get(), h1.get(), h2.get(), &status));
  // The nearest pair along the x axis: (2, 0) and (4, 0).
  geometry_test::expect_near(position(*h1), 2.0, 0.0, 1e-9);
  geometry_test::expect_near(position(*h2), 4.0, 0.0, 1e-9);
  EXPECT_EQ(status.code, ZRV2_NR_CONVERGED);
}

TEST_F(EllipseNewtonTest, PerpendicularPointsOfTwoEllipses) {
  auto a = ellipse(V(0, 0), 2.0, 1.0);
  auto b = ellipse(V(4, 3), 1.5, 1.0, V(0.0, 1.0));
  double u = 0.0, v = 0.0;
  ASSERT_TRUE(ZRV2_ellipse::solve_perpendicular_points(a.get(), b.get(), 0.8, 3.5, u, v));
  const V t1 = tangent_of(a.get(), u), t2 = tangent_of(b.get(), v);
  const V w(point_of(a.get(), u).x - point_of(b.get(), v).x, point_of(a.get(), u).y - point_of(b.get(), v).y);
  EXPECT_NEAR(dot(t1, t2), 0.0, 1e-9);
  EXPECT_NEAR(dot(w, t2), 0.0, 1e-9);
}

TEST_F(EllipseNewtonTest, StartGridKeepsOnlyNearlyParallelTangents) {
  auto a = ellipse(V(0, 0), 2.0, 1.0);
  auto b = ellipse(V(1, 4), 1.0, 3.0, V(0.6, 0.8));
  double u = -1.0, v = -1.0;
  zrv2_ellipse_pair_start_grid(a.get(), b.get(), u, v);
  V t1 = tangent_of(a.get(), u), t2 = tangent_of(b.get(), v);
  const double sine = cross(t1, t2) / (std::hypot(t1.x, t1.y) * std::hypot(t2.x, t2.y));
  EXPECT_LE(std::fabs(sine), 0.7);
  EXPECT_NEAR(std::fmod(u, 0.4), 0.0, 1e-12);
}

// ---- Offset ellipse cusps ----

TEST_F(EllipseNewtonTest, OffsetEllipseCuspsExistOnlyBetweenTheExtremeRadii) {
  auto base = ellipse(V(0, 0), 2.0, 1.0);
  OffsetEllipse near(base.get(), 0.6, &state, ctx());
  double cusps[4] = {0, 0, 0, 0};
  ASSERT_EQ(zrv2_offset_ellipse_cusps(&near, cusps), 4);
  const double o = cusps[0];
  // The base's radius of curvature (a^2 s^2 + b^2 c^2)^(3/2) / (a b) equals 0.6 there.
  const double s = std::sin(o), c = std::cos(o);
  EXPECT_NEAR(std::pow(4.0 * s * s + c * c, 1.5) / 2.0, 0.6, 1e-8);
  EXPECT_NEAR(cusps[1], kPi - o, 1e-15);
  EXPECT_NEAR(cusps[2], kPi + o, 1e-15);
  EXPECT_NEAR(cusps[3], 2.0 * kPi - o, 1e-15);
  OffsetEllipse far(base.get(), 0.4, &state, ctx());
  EXPECT_EQ(zrv2_offset_ellipse_cusps(&far, cusps), 0);
  near.side_ = 3;
  EXPECT_EQ(zrv2_offset_ellipse_cusps(&near, cusps), 0);
}

// ---- Measurement helpers ----

TEST_F(EllipseNewtonTest, LineThroughTheCentreCrossesAtZeroAndPi) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  double t = -1.0;
  ASSERT_TRUE(zrv2_ellipse_line_intersection(e.get(), V(-5, 0), V(1, 0), V(3, 0.1), &t, nullptr));
  EXPECT_NEAR(std::fabs(std::remainder(t, 2.0 * kPi)), 0.0, 1e-12);
  ASSERT_TRUE(zrv2_ellipse_line_intersection(e.get(), V(-5, 0), V(1, 0), V(-3, 0.1), &t, nullptr));
  EXPECT_NEAR(std::fabs(std::remainder(t, 2.0 * kPi)), kPi, 1e-12);
  // A slanted line: both crossings go to the list.
  auto slanted = ZRV2_line::construct_from_point_direction(V(0, 0.5), V(1, 0.2), &state, ctx());
  ZRV2_intersection_list list(e.get(), slanted.get());
  ASSERT_TRUE(zrv2_ellipse_line_intersection(e.get(), V(0, 0.5), V(1, 0.2), V(0, 0), &t, &list));
  ASSERT_EQ(list.count(), 2);
  for (int i = 0; i < 2; ++i) {
    V on_line;
    list.second_point(i)->position(on_line, &state, 1);
    EXPECT_NEAR(cross(V(on_line.x, on_line.y - 0.5), V(1, 0.2)), 0.0, 1e-12);
  }
  const V p = point_of(e.get(), t);
  EXPECT_NEAR(cross(V(p.x, p.y - 0.5), V(1, 0.2)), 0.0, 1e-12);
  // A line that misses.
  EXPECT_FALSE(zrv2_ellipse_line_intersection(e.get(), V(0, 3), V(1, 0), V(0, 0), &t, nullptr));
}

TEST_F(EllipseNewtonTest, TangentParametersParallelToADirection) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  // Tangent parallel to (1, 0) at pi/2 and 3 pi/2; the one nearer the line y = 5 is (0, 1).
  const double t = zrv2_ellipse_tangent_point_parallel(V(0, 5), V(1, 0), e.get());
  geometry_test::expect_near(point_of(e.get(), t), 0.0, 1.0, 1e-12);
  double near = 0.0;
  ASSERT_TRUE(zrv2_ellipse_tangent_parameter_near(V(1, 0), 4.5, e.get(), near));
  EXPECT_NEAR(near, 3.0 * kPi / 2.0, 1e-12);
  const double below = zrv2_ellipse_tangent_parameter_for_line(V(0, -5), V(1, 0), e.get());
  geometry_test::expect_near(point_of(e.get(), below), 0.0, -1.0, 1e-12);
}

// ---- Help-point members ----

TEST_F(EllipseNewtonTest, IntersectionWithACircle) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto circle = ZRV2_circle::construct_from_centre_radius(V(2, 0), 1.0, &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(circle.get());
  h1->set_parameter(0.4);
  ASSERT_TRUE(zrv2_ellipse_intersection_help_points(e.get(), h1.get(), circle.get(), h2.get(), h1.get(), h2.get()));
  const V p = point_of(e.get(), parameter(*h1));
  EXPECT_NEAR(std::hypot(p.x - 2.0, p.y), 1.0, 1e-9);
  geometry_test::expect_near(position(*h2), p.x, p.y, 1e-12);
}

TEST_F(EllipseNewtonTest, NormalWithAPointPlacesNothing) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto point = ZRV2_point::construct_at(V(7, 7), &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(point.get());
  h1->set_parameter(0.25);
  EXPECT_TRUE(zrv2_ellipse_locate_normal_help_points(e.get(), h1.get(), point.get(), h2.get(), h1.get(), h2.get()));
  EXPECT_TRUE(zrv2_ellipse_initial_normal_help_points(e.get(), point.get(), h1.get(), h2.get()));
  EXPECT_EQ(parameter(*h1), 0.25);
}

TEST_F(EllipseNewtonTest, PointAtTheCentreIsPlacedAtTheShorterAxis) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto point = ZRV2_point::construct_at(V(0, 0), &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(point.get());
  ASSERT_TRUE(zrv2_ellipse_place_help_points(e.get(), point.get(), h1.get(), h2.get(), nullptr));
  geometry_test::expect_near(position(*h1), 0.0, 1.0, 1e-12);
}

// The closest approach to a circle whose centre lies inside the evolute: the first projection of the
// centre (1, 0) stops at the stationary axis end (2, 0), 1 from the centre; the further starts reach
// the nearest foot, sqrt(2/3) away (cos t = 2/3), with either tangency selector.
TEST_F(EllipseNewtonTest, ClosestPointsToACircleTryFurtherStartsAroundTheEllipse) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto circle = ZRV2_circle::construct_from_centre_radius(V(1, 0), 0.25, &state, ctx());
  for (int selector : {0, 1}) {
    state.ellipse_tangency_selector = selector;
    auto h1 = help_on(e.get()), h2 = help_on(circle.get());
    ASSERT_TRUE(zrv2_ellipse_place_help_points(e.get(), circle.get(), h1.get(), h2.get(), nullptr));
    const V p = position(*h1);
    EXPECT_NEAR(std::hypot(p.x / 2.0, p.y), 1.0, 1e-12) << selector;  // on the ellipse
    EXPECT_NEAR(std::hypot(p.x - 1.0, p.y), std::sqrt(2.0 / 3.0), 1e-9) << selector;
    // The circle's help point is the foot of that point on the circle.
    const V q = position(*h2);
    EXPECT_NEAR(std::hypot(q.x - 1.0, q.y), 0.25, 1e-12) << selector;
    EXPECT_NEAR(cross(V(q.x - 1.0, q.y), V(p.x - 1.0, p.y)), 0.0, 1e-12) << selector;
  }
  state.ellipse_tangency_selector = 0;
}

TEST_F(EllipseNewtonTest, TangencyWithACircleCentredOnTheEllipseUsesTheOutwardNormal) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto circle = ZRV2_circle::construct_from_centre_radius(V(2, 0), 0.5, &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(circle.get());
  h1->set_parameter(0.1);
  h2->set_position(V(2.4, 0.1), &state);
  ASSERT_TRUE(
      zrv2_ellipse_locate_tangent_help_points(e.get(), h1.get(), circle.get(), h2.get(), h1.get(), h2.get(), nullptr));
  EXPECT_NEAR(std::remainder(parameter(*h1), 2.0 * kPi), 0.0, 1e-9);
  geometry_test::expect_near(position(*h2), 2.5, 0.0, 1e-9);  // keeps the outside
  h2->set_position(V(1.6, 0.1), &state);
  ASSERT_TRUE(
      zrv2_ellipse_locate_tangent_help_points(e.get(), h1.get(), circle.get(), h2.get(), h1.get(), h2.get(), nullptr));
  geometry_test::expect_near(position(*h2), 1.5, 0.0, 1e-9);
}

TEST_F(EllipseNewtonTest, TangencyWithALineAndNormalToALine) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto line = ZRV2_line::construct_from_point_direction(V(0, 3), V(1, 0), &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(line.get());
  h1->set_parameter(1.2);
  ASSERT_TRUE(
      zrv2_ellipse_locate_tangent_help_points(e.get(), h1.get(), line.get(), h2.get(), h1.get(), h2.get(), nullptr));
  EXPECT_NEAR(parameter(*h1), kPi / 2.0, 1e-12);
  geometry_test::expect_near(position(*h2), 0.0, 3.0, 1e-12);
  // NORMAL: the ellipse tangent perpendicular to the line, near the current parameter 0.3.
  h1->set_parameter(0.3);
  ASSERT_TRUE(zrv2_ellipse_locate_normal_help_points(e.get(), h1.get(), line.get(), h2.get(), h1.get(), h2.get()));
  EXPECT_NEAR(parameter(*h1), 0.0, 1e-12);
  geometry_test::expect_near(position(*h2), 2.0, 3.0, 1e-12);
}

TEST_F(EllipseNewtonTest, NormalWithACircleMeetsAtRightAngles) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto circle = ZRV2_circle::construct_from_centre_radius(V(3, 2), 1.0, &state, ctx());
  auto h1 = help_on(e.get()), h2 = help_on(circle.get());
  ASSERT_TRUE(zrv2_ellipse_place_normal_help_points(e.get(), circle.get(), h1.get(), h2.get()));
  const V p = point_of(e.get(), parameter(*h1));
  const V q = position(*h2);
  EXPECT_NEAR(std::hypot(q.x - 3.0, q.y - 2.0), 1.0, 1e-9);
  // The tangents are perpendicular (the ellipse's runs along the circle's radius at q) and the
  // segment from q to p is normal to the ellipse.
  const V radial(q.x - 3.0, q.y - 2.0);
  const V te = tangent_of(e.get(), parameter(*h1));
  EXPECT_NEAR(cross(te, radial), 0.0, 1e-9);
  EXPECT_NEAR(dot(V(p.x - q.x, p.y - q.y), te), 0.0, 1e-9);
}

TEST_F(EllipseNewtonTest, InitialNormalOfTwoEllipsesMeetsAtRightAngles) {
  auto a = ellipse(V(0, 0), 2.0, 1.0);
  auto b = ellipse(V(4, 1), 1.5, 1.0, V(0.8, 0.6));
  auto h1 = help_on(a.get()), h2 = help_on(b.get());
  ASSERT_TRUE(zrv2_ellipse_initial_normal_help_points(a.get(), b.get(), h1.get(), h2.get()));
  const double u = parameter(*h1), v = parameter(*h2);
  const V p = point_of(a.get(), u), q = point_of(b.get(), v);
  EXPECT_NEAR(dot(tangent_of(a.get(), u), tangent_of(b.get(), v)), 0.0, 1e-9);
  EXPECT_NEAR(dot(V(p.x - q.x, p.y - q.y), tangent_of(b.get(), v)), 0.0, 1e-9);
}

TEST_F(EllipseNewtonTest, FamilyMembersForwardToThePlacements) {
  auto e = ellipse(V(0, 0), 2.0, 1.0);
  auto point = ZRV2_point::construct_at(V(0, 3), &state, ctx());
  V on_e, on_p;
  ASSERT_EQ(zrv2_closest_points_to_ellipse(on_e, on_p, point.get(), e.get()), 1);
  geometry_test::expect_near(on_e, 0.0, 1.0, 1e-9);
  geometry_test::expect_near(on_p, 0.0, 3.0, 1e-12);
}

}  // namespace
}  // namespace curve_newton_test

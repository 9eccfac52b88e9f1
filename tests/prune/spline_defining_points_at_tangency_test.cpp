// Two splines built on their control points (DEPENDENCE) touch each other, the contact fixed at the
// start of each (the tangency's help parameter given as 0 on both), and each spline's first control
// point given on its spline at parameter 0. The two first control points are then both the contact
// point, so an identity between them is implied. No equal-parameter group ties anything here (every
// help parameter carries its own given value), so the equal-parameter group rules leave the identity
// alone; the rule of the defining points at tangency parameters releases it PRUNED, and the sketch
// solves from moved starts with the splines meeting at their first control points along one line.
// The test measures that itself: each spline is a clamped cubic over [0, 1], a Bezier segment that
// starts at its first control point along the second minus the first.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prune/flexible_spline_sketch.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class SplineDefiningPointsAtTangencyTest : public zrv_test::FlexibleSplineSketch {
 protected:
  // A dimension with help parameters `on_a` and `on_b` on its two geometries.
  FakeDimension* dimension(int type, FakeGeometry* a, FakeGeometry* b, double on_a = 0.0, double on_b = 0.0) {
    FakeDimension* const d = app.add_dimension(type, 0.0, a, b);
    d->has_parameters = true;
    d->parameters[0] = on_a;
    d->parameters[1] = on_b;
    return d;
  }
  // The help parameter of d on `curve`, given its current value.
  void give_parameter(ZRV2_g_node* curve, ZRV2_d_node* d) {
    ZRV2_p_node* const p = ZRV_parameter_node(h, &tokens[used++], curve, d);
    ASSERT_NE(p, nullptr);
    ZRV_fix_p(h, p);
  }
  // The sketch: y tangent to x, the contact given at x's start and at `contact_on_y` on y; each
  // spline's first control point given on its spline at its start; the identity of the two first
  // control points.
  struct Sketch {
    Spline x, y;
    ZRV2_d_node* tangent = nullptr;
    ZRV2_d_node* on_x = nullptr;
    ZRV2_d_node* on_y = nullptr;
    ZRV2_d_node* identity = nullptr;
  };
  Sketch build(const std::vector<double>& x_points, const std::vector<double>& y_points, double contact_on_y) {
    used = 0;
    Sketch s;
    s.x = spline(x_points, "x");
    s.y = spline(y_points, "y");
    if (s.x.node == nullptr || s.y.node == nullptr) return s;
    s.tangent = ZRV_add_d(h, dimension(ZRV_TANGENT, s.y.owner, s.x.owner, contact_on_y, 0.0), s.y.node, s.x.node);
    s.on_x = ZRV_add_d(h, dimension(ZRV_COINCIDENT, s.x.points[0], s.x.owner), s.x.point_nodes[0], s.x.node);
    s.on_y = ZRV_add_d(h, dimension(ZRV_COINCIDENT, s.y.points[0], s.y.owner), s.y.point_nodes[0], s.y.node);
    EXPECT_NE(s.tangent, nullptr);
    EXPECT_NE(s.on_x, nullptr);
    EXPECT_NE(s.on_y, nullptr);
    if (s.tangent == nullptr || s.on_x == nullptr || s.on_y == nullptr) return s;
    give_parameter(s.x.node, s.tangent);
    give_parameter(s.y.node, s.tangent);
    give_parameter(s.x.node, s.on_x);
    give_parameter(s.y.node, s.on_y);
    s.identity = constrain(ZRV_COINCIDENT, 0.0, s.x.points[0], s.x.point_nodes[0], s.y.points[0], s.y.point_nodes[0]);
    for (ZRV2_d_node* d : {s.tangent, s.on_x, s.on_y}) watcher.watch(d);
    return s;
  }
  int tokens[4] = {0, 0, 0, 0};
  int used = 0;
};

}  // namespace

// Drawn in place and from moved starts: the identity goes PRUNED in the rule of the defining points
// at tangency parameters (after the equal-parameter group rules, which have no group to read); the
// tangency stays; the incidences of the first control points, at the start of clamped splines, are
// PRUNED as implied. Every start ends with both splines leaving one point along one line.
TEST_F(SplineDefiningPointsAtTangencyTest, IdentityOfTheFirstControlPointsGoesAndTheSplinesTouchFromMovedStarts) {
  struct Case {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
  };
  const Case cases[] = {
      {"drawn in place", {0, 0, 1, 2, 3, 2, 4, 0}, {0, 0, -1, -2, -2, -1, -4, 0}},
      {"y's first control point moved", {0, 0, 1, 2, 3, 2, 4, 0}, {0.3, -0.2, -1, -2, -2, -1, -4, 0}},
      {"y's start direction turned", {0, 0, 1, 2, 3, 2, 4, 0}, {0, 0, -0.6, -2.2, -2, -1, -4, 0}},
      {"all moved", {0.1, 0.2, 1.3, 2.2, 3, 2, 4, 0}, {-0.4, 0.3, -0.7, -2.4, -2, -1, -4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sketch s = build(c.x, c.y, 0.0);
    ASSERT_NE(s.identity, nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(watcher.released_at_position(s.identity), tail(64));
    EXPECT_EQ(watcher.status(s.identity), PRUNED);
    EXPECT_EQ(watcher.released_at_position(s.tangent), -1);
    EXPECT_EQ(watcher.status(s.on_x), PRUNED);
    EXPECT_EQ(watcher.status(s.on_y), PRUNED);
    for (ZRV2_d_node* d : {s.identity, s.tangent, s.on_x, s.on_y}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // Both splines start at one point, along one line.
    const FakeGeometry* const p0 = s.x.points[0];
    const FakeGeometry* const q0 = s.y.points[0];
    EXPECT_LT(std::hypot(p0->x - q0->x, p0->y - q0->y), kTolerance);
    const double ux = s.x.points[1]->x - p0->x, uy = s.x.points[1]->y - p0->y;
    const double vx = s.y.points[1]->x - q0->x, vy = s.y.points[1]->y - q0->y;
    ASSERT_GT(std::hypot(ux, uy), 0.1);
    ASSERT_GT(std::hypot(vx, vy), 0.1);
    EXPECT_LT(std::fabs((ux * vy - uy * vx) / (std::hypot(ux, uy) * std::hypot(vx, vy))), kTolerance);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

// Near miss: the contact lies inside y (parameter 0.5), not at y's first control point, so the two
// first control points are not both the contact point and the rule keeps their identity.
TEST_F(SplineDefiningPointsAtTangencyTest, ContactAwayFromTheSecondDefiningPointKeepsTheIdentity) {
  const Sketch s = build({0, 0, 1, 2, 3, 2, 4, 0}, {0, 0, -1, -2, -2, -1, -4, 0}, 0.5);
  ASSERT_NE(s.identity, nullptr);
  evaluate();
  EXPECT_NE(watcher.released_at_position(s.identity), tail(64));
}

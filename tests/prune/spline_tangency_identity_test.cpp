// Two splines built on their control points (DEPENDENCE), tangent to each other, with the tangency's
// help parameter on x tied to that of x's first control point and held at 0, and y's first control
// point held on y at the tangency's help parameter on y. The tangency then puts both first control
// points on the contact point: an identity between them is implied and goes PRUNED in the tail. The
// incidence of y's first control point with y is not implied: its help parameter is the tangency's,
// which nothing gives, so it is what places the contact at y's start. The test measures the
// tangency from the control points itself (each spline is a clamped cubic over [0, 1], a Bezier
// segment: it starts at its first control point, along the second minus the first).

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

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class SplineTangencyIdentityTest : public zrv_test::FlexibleSplineSketch {
 protected:
  int tokens[3] = {0, 0, 0};
};

}  // namespace

// Drawn in place and from moved starts (y's first control point off x's, y's start direction turned,
// x's start direction turned, or several at once): the identity goes PRUNED where the equal-parameter
// groups are compared in the tail (y's first control point and the tangency with x share a parameter
// on y, and x is defined by x's first control point, identical to y's); the tangency and the incidence
// on y stay; the incidence on x, at the given parameter 0 of a clamped spline, is PRUNED as implied.
// Every start ends with both splines leaving one point along one line.
TEST_F(SplineTangencyIdentityTest, IdentityOfTangencyPointsIsPrunedAndTheSplinesTouchFromMovedStarts) {
  struct Case {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
  };
  const Case cases[] = {
      {"drawn in place", {0, 0, 1, 2, 3, 2, 4, 0}, {0, 0, -1, -2, -2, -1, -4, 0}},
      {"y's first control point moved", {0, 0, 1, 2, 3, 2, 4, 0}, {0.3, -0.2, -1, -2, -2, -1, -4, 0}},
      {"y's start direction turned", {0, 0, 1, 2, 3, 2, 4, 0}, {0, 0, -0.6, -2.2, -2, -1, -4, 0}},
      {"x's start direction turned", {0, 0, 1.5, 1.5, 3, 2, 4, 0}, {0, 0, -1, -2, -2, -1, -4, 0}},
      {"all moved", {0.1, 0.2, 1.3, 2.2, 3, 2, 4, 0}, {-0.4, 0.3, -0.7, -2.4, -2, -1, -4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline x = spline(c.x, "x");
    Spline y = spline(c.y, "y");
    ASSERT_NE(x.node, nullptr);
    ASSERT_NE(y.node, nullptr);
    // x's first control point lies on x at parameter 0 (its help parameter).
    ZRV2_d_node* const on_x =
        ZRV_add_d(h, dimension_at(ZRV_COINCIDENT, x.points[0], x.owner, 0.0), x.point_nodes[0], x.node);
    ASSERT_NE(on_x, nullptr);
    watcher.watch(on_x);
    ZRV2_p_node* const at_x = ZRV_parameter_node(h, &tokens[0], x.node, on_x);
    ASSERT_NE(at_x, nullptr);
    // The tangency of y with x, its help parameter on x tied to that of x's first control point and
    // held at 0.
    ZRV2_d_node* const tangent = ZRV_add_dp(h, dimension_at(ZRV_TANGENT, y.owner, x.owner, 0.0), y.node, at_x);
    ASSERT_NE(tangent, nullptr);
    watcher.watch(tangent);
    ZRV2_p_node* const tangent_on_x = ZRV_parameter_node(h, &tokens[1], x.node, tangent);
    ASSERT_NE(tangent_on_x, nullptr);
    ZRV_fix_p(h, tangent_on_x);
    // y's first control point lies on y at the tangency's help parameter on y.
    ZRV2_p_node* const tangent_on_y = ZRV_parameter_node(h, &tokens[2], y.node, tangent);
    ASSERT_NE(tangent_on_y, nullptr);
    ZRV2_d_node* const on_y =
        ZRV_add_dp(h, dimension_at(ZRV_COINCIDENT, y.points[0], y.owner, 0.0), y.point_nodes[0], tangent_on_y);
    ASSERT_NE(on_y, nullptr);
    watcher.watch(on_y);
    ZRV2_d_node* const identity =
        constrain(ZRV_COINCIDENT, 0.0, x.points[0], x.point_nodes[0], y.points[0], y.point_nodes[0]);
    ASSERT_NE(identity, nullptr);

    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // The rule loop settles: the point rule of the equal-parameter groups does not add again, pass
    // after pass, the coincidence of x's first control point with y that the duplicate rule releases
    // because y's own first control point, identical to it, already lies on y.
    EXPECT_LE(watcher.passes, 4);
    EXPECT_EQ(watcher.released_at_position(identity), tail(63));
    EXPECT_EQ(watcher.status(identity), PRUNED);
    EXPECT_EQ(watcher.status(on_x), PRUNED);
    EXPECT_EQ(watcher.released_at_position(tangent), -1);
    EXPECT_EQ(watcher.released_at_position(on_y), -1);
    for (ZRV2_d_node* d : {identity, tangent, on_x, on_y}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // Both splines start at one point, along one line.
    const FakeGeometry* const p0 = x.points[0];
    const FakeGeometry* const q0 = y.points[0];
    EXPECT_LT(std::hypot(p0->x - q0->x, p0->y - q0->y), kTolerance);
    const double ux = x.points[1]->x - p0->x, uy = x.points[1]->y - p0->y;
    const double vx = y.points[1]->x - q0->x, vy = y.points[1]->y - q0->y;
    ASSERT_GT(std::hypot(ux, uy), 0.1);
    ASSERT_GT(std::hypot(vx, vy), 0.1);
    EXPECT_LT(std::fabs((ux * vy - uy * vx) / (std::hypot(ux, uy) * std::hypot(vx, vy))), kTolerance);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

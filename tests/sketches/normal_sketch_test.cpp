// NORMAL constraints solved through the interface from moved starts: a line normal to a fixed circle
// and to a fixed ellipse, and a circle normal to a fixed circle. The test measures the result with its
// own geometry; the NORMAL's residual, the gap between the help points placed for it, is read before
// and after the solve.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "nodes/d_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

class NormalSketch : public ::testing::Test {
 protected:
  NormalSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~NormalSketch() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }
  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                         ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

// Distance from (x, y) to the line of a fake line geometry.
double off_line(const zrv_test::FakeGeometry* l, double x, double y) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}

TEST_F(NormalSketch, LineNormalToACircleGoesThroughItsCentre) {
  zrv_test::FakeGeometry* const c = app.add_circle(1.0, 1.0, 2.0);
  zrv_test::FakeGeometry* const l = app.add_line(4.0, 2.5, 1.0, 0.3);
  ZRV2_g_node* const nc = add(c, true);
  ZRV2_g_node* const nl = add(l, false);
  ZRV2_d_node* const normal = constrain(ZRV_NORMAL, 0.0, l, nl, c, nc);
  ASSERT_NE(normal, nullptr);
  // The NORMAL's residual is the gap between its help points: the line's distance to the centre.
  double residual = -1.0;
  ASSERT_NE(normal->constraint_error(&residual), 0);
  EXPECT_NEAR(residual, off_line(l, c->x, c->y), 1e-12);
  evaluate();
  EXPECT_NEAR(off_line(l, c->x, c->y), 0.0, kTolerance);
  EXPECT_EQ(ZRV_status_d(h, normal), D_SOLVED);
  ASSERT_NE(normal->constraint_error(&residual), 0);
  EXPECT_NEAR(residual, 0.0, kTolerance);
}

// The ellipse: centre (1, -0.5), major direction at 30 degrees, radii 4 and 2. The line ends through
// a point of the ellipse whose tangent is perpendicular to it.
TEST_F(NormalSketch, LineNormalToAnEllipseCrossesItAtRightAngles) {
  const double angle = 3.141592653589793 / 6.0, a = 4.0, b = 2.0;
  zrv_test::FakeGeometry* const e = app.add_line(1.0, -0.5, std::cos(angle), std::sin(angle));
  e->type = ZRV_ELLIPSE;
  e->radius = a;
  zrv_test::ellipse_minor_radii()[e] = b;
  zrv_test::FakeGeometry* const l = app.add_line(3.5, 2.0, 0.6, 0.8);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const nl = add(l, false);
  ZRV2_d_node* const normal = constrain(ZRV_NORMAL, 0.0, l, nl, e, ne);
  ASSERT_NE(normal, nullptr);
  evaluate();
  // In the ellipse's frame, the tangent at eccentric angle t is (-a sin t, b cos t); the two angles
  // where it is perpendicular to the line; one of those points must lie on the line.
  const double ux = std::cos(angle), uy = std::sin(angle);
  const double n = std::hypot(l->dx, l->dy);
  const double qx = (l->dx * ux + l->dy * uy) / n, qy = (-l->dx * uy + l->dy * ux) / n;
  const double t = std::atan2(b * qy, a * qx);
  double best = 1e300;
  for (const double s : {t, t + 3.141592653589793}) {
    const double px = a * std::cos(s), py = b * std::sin(s);
    const double x = e->x + px * ux - py * uy, y = e->y + px * uy + py * ux;
    best = std::fmin(best, off_line(l, x, y));
  }
  EXPECT_NEAR(best, 0.0, kTolerance);
  EXPECT_EQ(e->x, 1.0);
  EXPECT_EQ(ZRV_status_d(h, normal), D_SOLVED);
}

// A circle of radius 4 (held by a RADIUS) normal to a fixed circle of radius 3 crosses it at right
// angles: the distance between the centres is 5.
TEST_F(NormalSketch, CircleNormalToACircleCrossesItAtRightAngles) {
  zrv_test::FakeGeometry* const fixed = app.add_circle(0.0, 0.0, 3.0);
  zrv_test::FakeGeometry* const moving = app.add_circle(6.5, 1.5, 3.2);
  ZRV2_g_node* const nf = add(fixed, true);
  ZRV2_g_node* const nm = add(moving, false);
  ZRV2_r_node* const radius = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 4.0, moving, nullptr), nm);
  ZRV2_d_node* const normal = constrain(ZRV_NORMAL, 0.0, moving, nm, fixed, nf);
  ASSERT_NE(radius, nullptr);
  ASSERT_NE(normal, nullptr);
  evaluate();
  EXPECT_NEAR(moving->radius, 4.0, kTolerance);
  EXPECT_NEAR(std::hypot(moving->x, moving->y), 5.0, kTolerance);
  EXPECT_EQ(ZRV_status_d(h, normal), D_SOLVED);
}

}  // namespace

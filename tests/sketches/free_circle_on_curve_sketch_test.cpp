// A circle whose radius is left free, touching a fixed curve (an ellipse, a spline) and passing
// through a fixed point, solved through the interface from starts moved away from every answer; the
// test measures the rim and the contact with its own evaluation of the curve.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

// The extreme distances from (x, y) to a closed curve point(t), t in [lo, hi]: the nearest (sign 1)
// or the farthest (sign -1), by a dense scan refined by golden sections.
template <class Curve>
double extreme_distance(const Curve& curve, double lo_t, double hi_t, double x, double y, double sign) {
  const auto f = [&](double t) {
    double px = 0.0, py = 0.0;
    curve(t, px, py);
    return sign * std::hypot(px - x, py - y);
  };
  const int n = 6000;
  double best_t = lo_t, best = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double t = lo_t + (hi_t - lo_t) * i / n;
    if (f(t) < best) {
      best = f(t);
      best_t = t;
    }
  }
  double lo = std::fmax(lo_t, best_t - (hi_t - lo_t) / n), hi = std::fmin(hi_t, best_t + (hi_t - lo_t) / n);
  const double g = 0.6180339887498949;
  for (int i = 0; i < 100; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (f(m1) < f(m2)) hi = m2;
    else lo = m1;
  }
  return sign * f(0.5 * (lo + hi));
}

class FreeCircleOnCurveSketch : public ::testing::Test {
 protected:
  FreeCircleOnCurveSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~FreeCircleOnCurveSketch() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }

  ZRV2_g_node* fixed(ZRV2_g_node* node) {
    ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_g_node* free_node(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, 0.0, a, b), na, nb), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void clear_free() {
    for (std::size_t i = 1; i < nodes.size(); ++i) ZRV_erase_g(h, nodes[i]);
    nodes.resize(1);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

struct Start {
  double cx, cy, r;
};

}  // namespace

// The ellipse of centre (1, -0.5), major direction at 30 degrees, radii 4 and 2, and the point (8, 4):
// the circle ends through the point with the ellipse touching its rim, from outside or from inside.
TEST_F(FreeCircleOnCurveSketch, CircleThroughAPointTouchingAnEllipse) {
  const double ux = std::cos(kPi / 6.0), uy = std::sin(kPi / 6.0);
  zrv_test::FakeGeometry* const ellipse = app.add_line(1.0, -0.5, ux, uy);
  ellipse->type = ZRV_ELLIPSE;
  ellipse->radius = 4.0;
  zrv_test::ellipse_minor_radii()[ellipse] = 2.0;
  ZRV2_g_node* const ne = fixed(ZRV_add_g(h, ellipse));
  const auto curve = [&](double t, double& x, double& y) {
    x = 1.0 + 4.0 * std::cos(t) * ux - 2.0 * std::sin(t) * uy;
    y = -0.5 + 4.0 * std::cos(t) * uy + 2.0 * std::sin(t) * ux;
  };
  for (const Start s : {Start{6.0, 1.0, 0.7}, Start{9.0, 5.0, 0.3}, Start{3.0, 5.0, 2.0}, Start{-4.0, 3.0, 1.0}}) {
    SCOPED_TRACE("start " + std::to_string(s.cx) + ", " + std::to_string(s.cy));
    zrv_test::FakeGeometry* const p = app.add_point(8.0, 4.0);
    ZRV2_g_node* const np = fixed(ZRV_add_g(h, p));
    zrv_test::FakeGeometry* const c = app.add_circle(s.cx, s.cy, s.r);
    ZRV2_g_node* const nc = free_node(c);
    constrain(ZRV_TANGENT, c, nc, ellipse, ne);
    constrain(ZRV_COINCIDENT, p, np, c, nc);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GT(c->radius, 0.0);
    EXPECT_NEAR(std::hypot(c->x - p->x, c->y - p->y), c->radius, kTolerance);
    const double near = extreme_distance(curve, 0.0, 2.0 * kPi, c->x, c->y, 1.0);
    const double far = extreme_distance(curve, 0.0, 2.0 * kPi, c->x, c->y, -1.0);
    EXPECT_NEAR(std::fmin(std::fabs(near - c->radius), std::fabs(far - c->radius)), 0.0, kTolerance);
    clear_free();
  }
}

// A circle touching an ellipse and a line and passing through a point, asked whether its three
// contacts leave it blocked. While the ellipse is free its value is open and the circle waits; once
// the ellipse is fixed the answer comes from solving the circle's own neighbourhood: that solve
// succeeds with the line fixed or free and fails when a held radius over-defines the circle. With
// all three partners fixed the sketch solves to the circle centred (0, 3.5) of radius 1.5 touching
// the ellipse at (0, 2).
TEST_F(FreeCircleOnCurveSketch, ThreeContactsWithAnEllipseWaitForItsValueThenForTheLocalSolve) {
  struct Case {
    const char* what;
    bool ellipse_fixed;
    bool line_fixed;
    double radius;  // a radius the circle is held to besides, 0 for none
    int blocked;
  };
  const Case cases[] = {
      {"free ellipse", false, true, 0.0, 1},
      {"fixed ellipse and line", true, true, 0.0, 0},
      {"fixed ellipse, free line", true, false, 0.0, 0},
      {"fixed ellipse and line, held radius", true, true, 0.7, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const ellipse = app.add_line(0.0, 0.0, 1.0, 0.0);
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = 3.0;
    zrv_test::ellipse_minor_radii()[ellipse] = 2.0;
    ZRV2_g_node* const ne = k.ellipse_fixed ? fixed(ZRV_add_g(h, ellipse)) : free_node(ellipse);
    zrv_test::FakeGeometry* const l = app.add_line(0.0, 5.0, 1.0, 0.0);
    ZRV2_g_node* const nl = k.line_fixed ? fixed(ZRV_add_g(h, l)) : free_node(l);
    zrv_test::FakeGeometry* const p = app.add_point(1.5, 3.5);
    ZRV2_g_node* const np = fixed(ZRV_add_g(h, p));
    zrv_test::FakeGeometry* const c = app.add_circle(0.3, 3.2, 0.9);
    ZRV2_g_node* const nc = free_node(c);
    ZRV2_d_node* const ds[3] = {ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, c, ellipse), nc, ne),
                                ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, c, l), nc, nl),
                                ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p, c), np, nc)};
    if (k.radius > 0.0) {
      ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, k.radius, c), nc), nullptr);
    }
    ZRV2_h_node* links[3];
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(ds[i], nullptr);
      links[i] = ds[i]->first_link()->owner_node() == nc ? ds[i]->first_link() : ds[i]->second_link();
    }
    EXPECT_EQ(nc->three_constraint_circle_blocked(links[0], links[1], links[2]), k.blocked);
    if (k.blocked == 0 && k.line_fixed) {
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(c->x, 0.0, kTolerance);
      EXPECT_NEAR(c->y, 3.5, kTolerance);
      EXPECT_NEAR(c->radius, 1.5, kTolerance);
      EXPECT_NEAR(std::hypot(c->x - p->x, c->y - p->y), c->radius, kTolerance);
      EXPECT_NEAR(5.0 - c->y, c->radius, kTolerance);
    }
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
  }
}

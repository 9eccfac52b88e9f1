// Points, lines and circles placed against a fixed ellipse through the interface, each from starts
// moved away from the answer; the test measures the result with its own geometry of the ellipse.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

using zrv_test::ellipse_minor_radii;

// The fixed ellipse as the test measures it: centre (1, -0.5), major direction at 30 degrees, radii 4
// and 2.
struct Ellipse {
  double cx = 1.0, cy = -0.5, angle = kPi / 6.0, a = 4.0, b = 2.0;
  double ux() const { return std::cos(angle); }
  double uy() const { return std::sin(angle); }
  double px(double t) const { return cx + a * std::cos(t) * ux() - b * std::sin(t) * uy(); }
  double py(double t) const { return cy + a * std::cos(t) * uy() + b * std::sin(t) * ux(); }
  // Zero on the ellipse, scaled to a length near the curve.
  double on_curve(double x, double y) const {
    const double p = (x - cx) * ux() + (y - cy) * uy();
    const double q = -(x - cx) * uy() + (y - cy) * ux();
    return (std::sqrt((p / a) * (p / a) + (q / b) * (q / b)) - 1.0) * std::fmin(a, b);
  }
  // Distance from the centre to the tangent line whose unit normal is (nx, ny).
  double support(double nx, double ny) const {
    const double p = nx * ux() + ny * uy();
    const double q = -nx * uy() + ny * ux();
    return std::sqrt(a * a * p * p + b * b * q * q);
  }
  // The smallest distance from (x, y) to the ellipse.
  double distance_to(double x, double y) const {
    return zrv_test::ellipse_distance(cx, cy, ux(), uy(), a, b, x, y);
  }
};

class EllipseTangencySketch : public ::testing::Test {
 protected:
  EllipseTangencySketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
    ellipse = app.add_line(shape.cx, shape.cy, shape.ux(), shape.uy());
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = shape.a;
    ellipse_minor_radii()[ellipse] = shape.b;
    ellipse_node = fixed(ellipse);
  }
  ~EllipseTangencySketch() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_g_node* free_node(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                 ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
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
  Ellipse shape;
  zrv_test::FakeGeometry* ellipse = nullptr;
  ZRV2_g_node* ellipse_node = nullptr;
};

}  // namespace

// A point on the ellipse at a distance from a fixed point, and a point at a distance from the ellipse
// on a fixed line: each lands where both conditions hold.
TEST_F(EllipseTangencySketch, PointsOnAndAtADistanceFromTheEllipse) {
  const double starts[][2] = {{6.0, 3.0}, {-2.0, 4.0}, {3.0, -4.0}};
  for (const auto& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    zrv_test::FakeGeometry* const anchor = app.add_point(shape.px(0.7), shape.py(0.7) + 1.5);
    zrv_test::FakeGeometry* const p = app.add_point(s[0], s[1]);
    ZRV2_g_node* const np = free_node(p);
    constrain(ZRV_COINCIDENT, 0.0, p, np, ellipse, ellipse_node);
    constrain(ZRV_DISTANCE, 1.5, p, np, anchor, fixed(anchor));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(shape.on_curve(p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(p->x - anchor->x, p->y - anchor->y), 1.5, kTolerance);
    clear_free();
  }
  for (const auto& s : starts) {
    SCOPED_TRACE("offset start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    // The vertical line x = 1 through the centre: a point on it 0.75 from the ellipse.
    zrv_test::FakeGeometry* const line = app.add_line(1.0, 0.0, 0.0, 1.0);
    zrv_test::FakeGeometry* const p = app.add_point(s[0], s[1]);
    ZRV2_g_node* const np = free_node(p);
    constrain(ZRV_COINCIDENT, 0.0, p, np, line, fixed(line));
    constrain(ZRV_DISTANCE, 0.75, p, np, ellipse, ellipse_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(p->x, 1.0, kTolerance);
    EXPECT_NEAR(shape.distance_to(p->x, p->y), 0.75, kTolerance);
    clear_free();
  }
}

// A line through a fixed point tangent to the ellipse, and a circle of radius 1 tangent to the ellipse:
// measured as the line's distance from the centre against the ellipse's support, and the circle
// centre's distance from the ellipse against the radius.
TEST_F(EllipseTangencySketch, LinesAndCirclesTangentToTheEllipse) {
  const double turns[] = {0.3, -1.0, 2.2};
  for (double turn : turns) {
    SCOPED_TRACE("line turn " + std::to_string(turn));
    zrv_test::FakeGeometry* const through = app.add_point(8.0, 1.0);
    zrv_test::FakeGeometry* const line = app.add_line(7.0, -1.0, std::cos(turn), std::sin(turn));
    ZRV2_g_node* const nl = free_node(line);
    constrain(ZRV_COINCIDENT, 0.0, through, fixed(through), line, nl);
    constrain(ZRV_TANGENT, 0.0, line, nl, ellipse, ellipse_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double n = std::hypot(line->dx, line->dy);
    const double nx = -line->dy / n, ny = line->dx / n;
    EXPECT_NEAR(std::fabs((through->x - line->x) * nx + (through->y - line->y) * ny), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs((shape.cx - line->x) * nx + (shape.cy - line->y) * ny), shape.support(nx, ny), kTolerance);
    clear_free();
  }
  const double starts[][2] = {{1.0, 3.0}, {-4.0, 3.5}, {6.0, -2.0}};
  for (const auto& s : starts) {
    SCOPED_TRACE("circle start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    zrv_test::FakeGeometry* const c = app.add_circle(s[0], s[1], 0.6);
    ZRV2_g_node* const nc = free_node(c);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, c), nc), nullptr);
    constrain(ZRV_TANGENT, 0.0, c, nc, ellipse, ellipse_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(c->radius, 1.0, kTolerance);
    EXPECT_NEAR(shape.distance_to(c->x, c->y), 1.0, kTolerance);
    clear_free();
  }
}

// A circle of radius 1 tangent to the ellipse keeps the side of the ellipse it starts on: a start
// inside gives a circle touching the ellipse from inside, a start outside one touching it from
// outside. Alone, and with a fixed line that it also touches (the line y = 0.5 crosses the ellipse).
TEST_F(EllipseTangencySketch, TangentCirclesKeepTheirSideOfTheEllipse) {
  struct Start {
    double x, y;
    bool with_line;
  };
  const Start starts[] = {{0.0, -0.4, false}, {2.0, 0.3, false}, {1.0, -2.0, false},
                          {1.0, 3.0, false},  {0.0, -0.4, true}, {2.0, 0.3, true},
                          {1.0, -2.0, true},  {-4.0, 1.5, true}, {6.0, 3.0, true}};
  for (const Start& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s.x) + ", " + std::to_string(s.y) + (s.with_line ? " with line" : ""));
    const bool inside = shape.on_curve(s.x, s.y) < 0.0;
    zrv_test::FakeGeometry* const c = app.add_circle(s.x, s.y, 0.6);
    ZRV2_g_node* const nc = free_node(c);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, c), nc), nullptr);
    constrain(ZRV_TANGENT, 0.0, c, nc, ellipse, ellipse_node);
    if (s.with_line) {
      zrv_test::FakeGeometry* const line = app.add_line(0.0, 0.5, 1.0, 0.0);
      constrain(ZRV_TANGENT, 0.0, c, nc, line, fixed(line));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_g(h, nc), s.with_line ? G_WELL_DEFINED : G_UNDER_DEFINED);
    EXPECT_NEAR(c->radius, 1.0, kTolerance);
    EXPECT_NEAR(shape.distance_to(c->x, c->y), 1.0, kTolerance);
    EXPECT_EQ(shape.on_curve(c->x, c->y) < 0.0, inside);
    if (s.with_line) {
      // Touching the line on the side the centre started on.
      EXPECT_NEAR(c->y - 0.5, s.y > 0.5 ? 1.0 : -1.0, kTolerance);
    }
    clear_free();
  }
}

// A free ellipse symmetric to the fixed one about a fixed line, from starts moved, turned and resized:
// the mirror image of every sampled point of the fixed ellipse lies on the solved one, whose radii are
// the fixed ellipse's.
TEST_F(EllipseTangencySketch, EllipseMirroredOverAnAxisTakesTheMirroredShape) {
  const double starts[][4] = {{-3.0, 4.0, 0.2, 3.5}, {-1.0, 6.0, 1.0, 4.5}, {2.0, 9.0, -0.7, 2.5}};
  for (const auto& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    // The axis y = 3.
    zrv_test::FakeGeometry* const axis = app.add_line(0.0, 3.0, 1.0, 0.0);
    ZRV2_g_node* const na = fixed(axis);
    zrv_test::FakeGeometry* const e2 = app.add_line(s[0], s[1], std::cos(s[2]), std::sin(s[2]));
    e2->type = ZRV_ELLIPSE;
    e2->radius = s[3];
    ellipse_minor_radii()[e2] = 1.5;
    ZRV2_g_node* const n2 = free_node(e2);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, ellipse, e2), ellipse_node, n2, na), nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_g(h, n2), G_WELL_DEFINED);
    Ellipse solved;
    solved.cx = e2->x;
    solved.cy = e2->y;
    solved.angle = std::atan2(e2->dy, e2->dx);
    solved.a = e2->radius;
    solved.b = ellipse_minor_radii()[e2];
    EXPECT_NEAR(solved.a, shape.a, kTolerance);
    EXPECT_NEAR(solved.b, shape.b, kTolerance);
    for (double t = 0.0; t < 6.28; t += 0.7) {
      const double mx = shape.px(t), my = 6.0 - shape.py(t);
      EXPECT_NEAR(solved.on_curve(mx, my), 0.0, kTolerance) << t;
    }
    clear_free();
  }
}

// A point on a fixed line that crosses the ellipse, and a free circle of radius 0.25, each kept 0.5 from
// the ellipse, stay on the side of the ellipse they start on: inside starts end inside, outside starts
// outside. The circle's gap is measured from its rim: its centre lies 0.75 from the ellipse.
TEST_F(EllipseTangencySketch, GeometryAtADistanceStaysOnItsSideOfTheEllipse) {
  struct Start {
    double x, y, radius;  // radius 0: a point on the line x = 1
  };
  const Start starts[] = {{1.0, 0.3, 0.0},  {1.0, -5.0, 0.0}, {1.0, 4.0, 0.0},   {1.0, -1.2, 0.0},
                          {1.0, 0.3, 0.25}, {1.0, 4.5, 0.25}, {0.0, -1.4, 0.25}, {-1.0, -6.0, 0.25}};
  for (const Start& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s.x) + ", " + std::to_string(s.y) + " radius " + std::to_string(s.radius));
    const bool inside = shape.on_curve(s.x, s.y) < 0.0;
    const bool circle = s.radius > 0.0;
    zrv_test::FakeGeometry* const g = circle ? app.add_circle(s.x, s.y, s.radius) : app.add_point(s.x, s.y);
    ZRV2_g_node* const ng = free_node(g);
    if (circle) {
      ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, s.radius, g), ng), nullptr);
    } else {
      zrv_test::FakeGeometry* const line = app.add_line(1.0, 0.0, 0.0, 1.0);  // through the centre
      constrain(ZRV_COINCIDENT, 0.0, g, ng, line, fixed(line));
    }
    constrain(ZRV_DISTANCE, 0.5, g, ng, ellipse, ellipse_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    if (!circle) {
      EXPECT_NEAR(g->x, 1.0, kTolerance);
    }
    EXPECT_EQ(shape.on_curve(g->x, g->y) < 0.0, inside);
    EXPECT_NEAR(shape.distance_to(g->x, g->y), 0.5 + s.radius, kTolerance);
    clear_free();
  }
}

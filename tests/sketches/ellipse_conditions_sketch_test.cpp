// Ellipses held by five conditions (through points, at distances from points, tangent to lines and
// circles) solved through the interface from moved starting positions; the test measures the
// conditions on the ellipse the application holds afterwards with its own geometry.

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

using zrv_test::ellipse_minor_radii;

zrv_test::FakeGeometry* add_ellipse(zrv_test::FakeApplication& app, double cx, double cy, double angle, double a,
                                    double b) {
  zrv_test::FakeGeometry* const g = app.add_line(cx, cy, std::cos(angle), std::sin(angle));
  g->type = ZRV_ELLIPSE;
  g->radius = a;
  ellipse_minor_radii()[g] = b;
  return g;
}
constexpr double kTolerance = 1e-7;

struct Shape {
  double cx, cy;  // centre
  double angle;   // of the major direction
  double a, b;    // radii along the major and the minor direction
  double ux() const { return std::cos(angle); }
  double uy() const { return std::sin(angle); }
  double x(double t) const { return cx + a * std::cos(t) * ux() - b * std::sin(t) * uy(); }
  double y(double t) const { return cy + a * std::cos(t) * uy() + b * std::sin(t) * ux(); }
};

// The ellipse as the application holds it.
struct Held {
  double cx, cy, ux, uy, a, b;
  explicit Held(const zrv_test::FakeGeometry* g)
      : cx(g->x), cy(g->y), ux(g->dx), uy(g->dy), a(g->radius), b(ellipse_minor_radii()[g]) {
    const double n = std::hypot(ux, uy);
    ux /= n;
    uy /= n;
  }
  // Zero on the ellipse: the ellipse's implicit equation, scaled to a length near the curve.
  double on_curve(double x, double y) const {
    const double p = (x - cx) * ux + (y - cy) * uy;
    const double q = -(x - cx) * uy + (y - cy) * ux;
    const double s = std::sqrt((p / a) * (p / a) + (q / b) * (q / b));
    return (s - 1.0) * std::fmin(a, b);
  }
  double px(double t) const { return cx + a * std::cos(t) * ux - b * std::sin(t) * uy; }
  double py(double t) const { return cy + a * std::cos(t) * uy + b * std::sin(t) * ux; }
  // Distance from the centre to the tangent line of the ellipse whose unit normal is (nx, ny).
  double support(double nx, double ny) const {
    const double p = nx * ux + ny * uy;
    const double q = -nx * uy + ny * ux;
    return std::sqrt(a * a * p * p + b * b * q * q);
  }
  // The smallest distance from (x, y) to the ellipse.
  double distance_to(double x, double y) const { return zrv_test::ellipse_distance(cx, cy, ux, uy, a, b, x, y); }
};

class EllipseConditionsSketch : public ::testing::Test {
 protected:
  EllipseConditionsSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~EllipseConditionsSketch() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, zrv_test::FakeGeometry* ellipse, ZRV2_g_node* ellipse_node,
                 zrv_test::FakeGeometry* other, ZRV2_g_node* other_node) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, ellipse, other), ellipse_node, other_node), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

const Shape kTarget{1.0, -0.5, kPi / 6.0, 4.0, 2.0};

}  // namespace

// Five fixed points of a known ellipse fix it: from starts moved in place, size and turn (up to 45
// degrees, where the major axis stays the major axis), the ellipse the application holds passes
// through all five and is the known one.
TEST_F(EllipseConditionsSketch, FivePointsFixTheEllipse) {
  struct Start {
    double cx, cy, angle, a, b;
  };
  const Start starts[] = {{0.0, 0.0, 0.0, 3.0, 1.5}, {3.0, 2.0, 0.9, 6.0, 1.0}, {-2.0, 1.0, -0.2, 1.0, 0.5}};
  const double ts[5] = {0.3, 1.4, 2.5, 3.9, 5.2};
  for (const Start& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s.cx) + ", " + std::to_string(s.cy) + " turn " + std::to_string(s.angle));
    nodes.clear();
    zrv_test::FakeGeometry* const e = add_ellipse(app, s.cx, s.cy, s.angle, s.a, s.b);
    ZRV2_g_node* const ne = ZRV_add_g(h, e);
    nodes.push_back(ne);
    std::vector<zrv_test::FakeGeometry*> points;
    for (double t : ts) {
      zrv_test::FakeGeometry* const p = app.add_point(kTarget.x(t), kTarget.y(t));
      points.push_back(p);
      constrain(ZRV_COINCIDENT, 0.0, e, ne, p, fixed(p));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const Held held(e);
    for (const zrv_test::FakeGeometry* p : points) EXPECT_NEAR(held.on_curve(p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(held.cx, kTarget.cx, kTolerance);
    EXPECT_NEAR(held.cy, kTarget.cy, kTolerance);
    EXPECT_NEAR(std::fmax(held.a, held.b), kTarget.a, kTolerance);
    EXPECT_NEAR(std::fmin(held.a, held.b), kTarget.b, kTolerance);
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
  }
}

// Three points and two tangent lines; four points and a tangent circle; four points and a point at a
// distance: each condition holds on the solved ellipse, measured in the test.
TEST_F(EllipseConditionsSketch, PointsWithTangentLinesCirclesAndDistances) {
  const Shape& k = kTarget;
  // Tangent lines of the known ellipse at parameters 0.8 and 4.4, and a circle of radius 1 touching
  // it from outside at parameter 2.7 (its centre outside the start too: a tangent circle keeps the
  // side of the ellipse it starts on); a point 1.5 away from the ellipse along its normal at 5.5.
  auto tangent_line = [&](double t, double out[4]) {
    const double dx = -k.a * std::sin(t) * k.ux() - k.b * std::cos(t) * k.uy();
    const double dy = -k.a * std::sin(t) * k.uy() + k.b * std::cos(t) * k.ux();
    out[0] = k.x(t);
    out[1] = k.y(t);
    out[2] = dx;
    out[3] = dy;
  };
  auto outside = [&](double t, double distance, double out[2]) {
    double l[4];
    tangent_line(t, l);
    const double n = std::hypot(l[2], l[3]);
    out[0] = l[0] + distance * l[3] / n;  // the clockwise normal points out of a counter-clockwise curve
    out[1] = l[1] - distance * l[2] / n;
  };
  enum Kind { kPoint, kLine, kCircle, kDistance };
  struct Condition {
    Kind kind;
    double t;
  };
  struct Case {
    const char* name;
    Condition conditions[5];
  };
  const Case cases[] = {
      {"three points, two lines", {{kPoint, 0.3}, {kLine, 0.8}, {kPoint, 2.5}, {kLine, 4.4}, {kPoint, 5.2}}},
      {"four points, a circle", {{kPoint, 0.3}, {kPoint, 1.4}, {kCircle, 2.7}, {kPoint, 3.9}, {kPoint, 5.2}}},
      {"four points, a distance", {{kPoint, 0.3}, {kPoint, 1.4}, {kPoint, 2.5}, {kPoint, 3.9}, {kDistance, 5.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nodes.clear();
    zrv_test::FakeGeometry* const e = add_ellipse(app, 0.5, 0.0, 0.35, 3.5, 2.4);
    ZRV2_g_node* const ne = ZRV_add_g(h, e);
    nodes.push_back(ne);
    struct Placed {
      Kind kind;
      zrv_test::FakeGeometry* g;
      double value;
    };
    std::vector<Placed> placed;
    for (const Condition& q : c.conditions) {
      if (q.kind == kPoint) {
        zrv_test::FakeGeometry* const p = app.add_point(k.x(q.t), k.y(q.t));
        constrain(ZRV_COINCIDENT, 0.0, e, ne, p, fixed(p));
        placed.push_back({kPoint, p, 0.0});
      } else if (q.kind == kLine) {
        double l[4];
        tangent_line(q.t, l);
        // The line's given point is moved along it, away from the contact.
        const double n = std::hypot(l[2], l[3]);
        zrv_test::FakeGeometry* const line = app.add_line(l[0] + 2.0 * l[2] / n, l[1] + 2.0 * l[3] / n, l[2], l[3]);
        constrain(ZRV_TANGENT, 0.0, e, ne, line, fixed(line));
        placed.push_back({kLine, line, 0.0});
      } else if (q.kind == kCircle) {
        double o[2];
        outside(q.t, 1.0, o);
        zrv_test::FakeGeometry* const circle = app.add_circle(o[0], o[1], 1.0);
        constrain(ZRV_TANGENT, 0.0, e, ne, circle, fixed(circle));
        placed.push_back({kCircle, circle, 1.0});
      } else {
        double o[2];
        outside(q.t, 1.5, o);
        zrv_test::FakeGeometry* const p = app.add_point(o[0], o[1]);
        constrain(ZRV_DISTANCE, 1.5, e, ne, p, fixed(p));
        placed.push_back({kDistance, p, 1.5});
      }
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const Held held(e);
    for (const Placed& p : placed) {
      switch (p.kind) {
        case kPoint:
          EXPECT_NEAR(held.on_curve(p.g->x, p.g->y), 0.0, kTolerance);
          break;
        case kLine: {
          // Tangent: the line's distance from the centre is the ellipse's support along its normal.
          const double nx = -p.g->dy, ny = p.g->dx;
          const double distance = std::fabs((held.cx - p.g->x) * nx + (held.cy - p.g->y) * ny);
          EXPECT_NEAR(distance, held.support(nx, ny), kTolerance);
          break;
        }
        case kCircle:
          EXPECT_NEAR(held.distance_to(p.g->x, p.g->y), p.g->radius, kTolerance);
          break;
        case kDistance:
          EXPECT_NEAR(held.distance_to(p.g->x, p.g->y), p.value, kTolerance);
          break;
      }
    }
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
  }
}

// Starts turned more than 45 degrees from the answer (where the start's major axis lies nearer the
// answer's minor axis): the evaluation either places the known ellipse or does not report success.
TEST_F(EllipseConditionsSketch, FivePointsFromStartsTurnedPastFortyFiveDegrees) {
  const double turns[] = {1.0, -1.2, kPi / 2.0};
  const double ts[5] = {0.3, 1.4, 2.5, 3.9, 5.2};
  for (double turn : turns) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    nodes.clear();
    zrv_test::FakeGeometry* const e = add_ellipse(app, 0.5, -0.2, kTarget.angle + turn, 3.6, 2.2);
    ZRV2_g_node* const ne = ZRV_add_g(h, e);
    nodes.push_back(ne);
    std::vector<zrv_test::FakeGeometry*> points;
    for (double t : ts) {
      zrv_test::FakeGeometry* const p = app.add_point(kTarget.x(t), kTarget.y(t));
      points.push_back(p);
      constrain(ZRV_COINCIDENT, 0.0, e, ne, p, fixed(p));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const Held held(e);
    for (const zrv_test::FakeGeometry* p : points) EXPECT_NEAR(held.on_curve(p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(held.cx, kTarget.cx, kTolerance);
    EXPECT_NEAR(held.cy, kTarget.cy, kTolerance);
    EXPECT_NEAR(std::fmax(held.a, held.b), kTarget.a, kTolerance);
    EXPECT_NEAR(std::fmin(held.a, held.b), kTarget.b, kTolerance);
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
  }
}

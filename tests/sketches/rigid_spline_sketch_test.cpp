// Splines with freedoms of their own held by points on them, solved through the ZRV_ functions from
// moved starts: a rigid cubic (it may move and turn, never change shape) and a flexible cubic whose
// control points are free. The test follows the transforms the application received (rigid) or the
// control points (flexible) and measures the curve itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};

// A cubic Bezier (clamped knots 0 0 0 0 1 1 1 1) by its control polygon.
struct Bezier {
  std::array<Point, 4> p;
  Point at(double t) const {
    const double s = 1.0 - t;
    const double b[4] = {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t};
    Point q{0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      q.x += b[k] * p[static_cast<std::size_t>(k)].x;
      q.y += b[k] * p[static_cast<std::size_t>(k)].y;
    }
    return q;
  }
  // The polygon moved by every transform the application received for `g`, in order.
  Bezier moved(const std::vector<zrv_test::TransformReport>& reports, const FakeGeometry* g) const {
    Bezier out = *this;
    for (const auto& r : reports) {
      if (r.geometry != g) continue;
      const auto& m = r.matrix;
      for (Point& q : out.p) q = {m[0] * q.x + m[1] * q.y + m[2], m[3] * q.x + m[4] * q.y + m[5]};
    }
    return out;
  }
  // The parameter of the curve point nearest q: a dense scan refined by golden sections.
  double foot(Point q) const {
    const auto f = [&](double t) {
      const Point c = at(t);
      return std::hypot(c.x - q.x, c.y - q.y);
    };
    const int n = 4000;
    double best_t = 0.0, best = 1e300;
    for (int i = 0; i <= n; ++i) {
      const double v = f(static_cast<double>(i) / n);
      if (v < best) best = v, best_t = static_cast<double>(i) / n;
    }
    double lo = std::max(0.0, best_t - 1.0 / n), hi = std::min(1.0, best_t + 1.0 / n);
    const double g = 0.6180339887498949;
    for (int i = 0; i < 200; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (f(m1) < f(m2)) hi = m2;
      else lo = m1;
    }
    const double t = 0.5 * (lo + hi);
    return f(t) < best ? t : best_t;
  }
  double distance_to(Point q) const {
    const Point c = at(foot(q));
    return std::hypot(c.x - q.x, c.y - q.y);
  }
  // The length of the control polygon's sides, which a rigid motion keeps.
  double side(int k) const {
    const Point a = p[static_cast<std::size_t>(k)], b = p[static_cast<std::size_t>(k + 1)];
    return std::hypot(b.x - a.x, b.y - a.y);
  }
};

// The shape of the sketches, and the same shape drawn turned and shifted away from it.
const Bezier kShape{{{{0.0, 0.0}, {1.0, 2.0}, {3.0, 2.5}, {4.0, 0.0}}}};
Bezier drawn_away(double angle, Point shift) {
  Bezier b = kShape;
  const double c = std::cos(angle), s = std::sin(angle);
  for (Point& q : b.p) q = {c * q.x - s * q.y + shift.x, s * q.x + c * q.y + shift.y};
  return b;
}

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  // A cubic Bezier spline drawn as `b`: rigid on control vectors, or flexible on free control-point
  // nodes kept in `cps`.
  ZRV2_g_node* spline(const Bezier& b, bool rigid, FakeGeometry*& owner, std::vector<FakeGeometry*>& cps) {
    owner = app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    std::vector<double> xy;
    std::vector<ZRV2_g_node*> cp_nodes;
    for (int k = 0; k < 4; ++k) {
      const Point q = b.p[static_cast<std::size_t>(k)];
      xy.push_back(q.x);
      xy.push_back(q.y);
      if (!rigid) {
        cps.push_back(app.add_point(q.x, q.y, "cp" + std::to_string(k)));
        cp_nodes.push_back(add(cps.back(), false));
      }
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = rigid ? ZRV_BS_RIGIDITY_RIGID : ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy.data();
    r.knots = knots;
    if (!rigid) {
      r.mask |= ZRV_BS_CP_G_NODES | ZRV_BS_DEPENDENCE;
      r.dependence = ZRV_BS_DEPENDENCE_CP;
      r.cp_g_nodes = cp_nodes.data();
    }
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  // A coincidence of point p with the curve; `at` >= 0 is the help parameter on the curve that the
  // application gives, as a host that knows where its point sits on the curve does.
  ZRV2_d_node* on(FakeGeometry* p, ZRV2_g_node* np, FakeGeometry* curve, ZRV2_g_node* nc, double at = -1.0) {
    zrv_test::FakeDimension* const fd = app.add_dimension(ZRV_COINCIDENT, 0.0, p, curve);
    if (at >= 0.0) {
      fd->has_parameters = true;
      fd->parameters[1] = at;
    }
    ZRV2_d_node* const d = ZRV_add_d(h, fd, np, nc);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace

// A rigid spline drawn turned and shifted off three points that lie on its shape, each point made
// coincident with it; points that are not fixed start off the shape, and "at distances" joins them to
// the others by their distances on the shape. Freedoms: the spline 3, a free point 2, against one per
// coincidence and one per distance:
//   three fixed points                  3 - 3          well defined
//   two fixed points and a free one     5 - 3          under defined (the spline and the point slide)
//   two fixed and one at distances      5 - 5          well defined
//   one fixed point of a triangle       7 - 6          under defined
//   a free triangle                     9 - 6          under defined
// Where the solver places the sketch the spline keeps its shape, comes onto every point, and every
// relation reports itself solved. The two rows with `placed` false are not placed: the application
// gives no help parameters, and a help parameter on a spline is not moved to the foot of a position
// set on it, so the coincidences' parameters start at the spline's start; Newton's first step runs
// them to the spline's ends, where they are held, and the group is judged by a Jacobian whose
// parameter columns are empty. Whatever is not met must then not report itself solved. The same
// sketches with the help parameters the application gives at the points' feet on the drawn spline
// (as a host that knows where its points sit does) are placed.
TEST(RigidSplineSketchTest, RigidSplineComesOntoPointsOnIt) {
  struct Case {
    const char* name;
    int fixed_points;
    bool at_distances;
    bool well_defined;
    bool placed;  // the solver places this sketch today
    double angle;
    Point shift;
    bool given = false;  // the application gives the help parameters at the points' feet on the drawn spline
  };
  const double on_shape[3] = {0.1, 0.5, 0.85};
  for (const Case& c :
       {Case{"three fixed points", 3, false, true, true, 0.15, {0.3, -0.2}},
        Case{"three fixed points, drawn further away", 3, false, true, true, -0.3, {-0.5, 0.4}},
        Case{"two fixed points and a free one", 2, false, false, true, 0.2, {0.25, 0.3}},
        Case{"one fixed point of a triangle", 1, true, false, true, 0.2, {0.25, 0.3}},
        Case{"two fixed points and one at distances", 2, true, true, false, 0.2, {0.25, 0.3}},
        Case{"a free triangle", 0, true, false, false, 0.2, {0.25, 0.3}},
        Case{"two fixed and one at distances, parameters given", 2, true, true, true, 0.2, {0.25, 0.3}, true},
        Case{"a free triangle, parameters given", 0, true, false, true, 0.2, {0.25, 0.3}, true}}) {
    SCOPED_TRACE(c.name);
    Sketch s;
    FakeGeometry* owner = nullptr;
    std::vector<FakeGeometry*> unused;
    const Bezier drawn = drawn_away(c.angle, c.shift);
    ZRV2_g_node* const spline = s.spline(drawn, true, owner, unused);
    ASSERT_NE(spline, nullptr);
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
    std::vector<ZRV2_d_node*> ons;
    for (int i = 0; i < 3; ++i) {
      const bool fixed = i < c.fixed_points;
      Point q = kShape.at(on_shape[i]);
      if (!fixed) q = {q.x + 0.4, q.y + 0.3};
      points.push_back(s.app.add_point(q.x, q.y, "p" + std::to_string(i)));
      point_nodes.push_back(s.add(points.back(), fixed));
      ons.push_back(s.on(points.back(), point_nodes.back(), owner, spline, c.given ? drawn.foot(q) : -1.0));
    }
    struct Distance {
      std::size_t a, b;
      double value;
      ZRV2_d_node* node;
    };
    std::vector<Distance> distances;
    if (c.at_distances)
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) {
          if (static_cast<int>(j) < c.fixed_points) continue;
          const Point a = kShape.at(on_shape[i]), b = kShape.at(on_shape[j]);
          const double value = std::hypot(a.x - b.x, a.y - b.y);
          ZRV2_d_node* const d = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, value, points[i], points[j]),
                                           point_nodes[i], point_nodes[j]);
          ASSERT_NE(d, nullptr);
          distances.push_back({i, j, value, d});
        }
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    const Bezier solved = drawn.moved(s.app.transforms, owner);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(solved.side(k), kShape.side(k), 1e-9) << "side " << k;
    bool all_held = true;
    for (std::size_t i = 0; i < 3; ++i) {
      const bool held = solved.distance_to({points[i]->x, points[i]->y}) < kTolerance;
      all_held = all_held && held;
      if (c.placed) {
        EXPECT_TRUE(held) << "point " << i;
      }
      if (held) {
        EXPECT_EQ(ZRV_status_d(s.h, ons[i]), D_SOLVED) << "point " << i;
      } else {
        EXPECT_NE(ZRV_status_d(s.h, ons[i]), D_SOLVED) << "point " << i;
      }
    }
    for (const Distance& d : distances) {
      const bool held = std::fabs(std::hypot(points[d.a]->x - points[d.b]->x, points[d.a]->y - points[d.b]->y) -
                                  d.value) < kTolerance;
      all_held = all_held && held;
      if (c.placed) {
        EXPECT_TRUE(held) << "distance " << d.a << d.b;
      }
      if (!held) {
        EXPECT_NE(ZRV_status_d(s.h, d.node), D_SOLVED) << "distance " << d.a << d.b;
      }
    }
    const int status = ZRV_status_g(s.h, spline);
    if (all_held) EXPECT_EQ(status, c.well_defined ? G_WELL_DEFINED : G_UNDER_DEFINED);
    else EXPECT_TRUE(status != G_WELL_DEFINED && status != G_UNDER_DEFINED) << status;
  }
}

// A point on a flexible spline whose four control points are free (eight freedoms against one
// condition, under defined): a fixed point off the curve, or a free point drawn off it. The curve
// the control points make must pass through the point, and the coincidence must report itself solved.
TEST(RigidSplineSketchTest, PointOnFlexibleSplineWithFreeControlPoints) {
  for (const bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed point" : "free point");
    Sketch s;
    FakeGeometry* owner = nullptr;
    std::vector<FakeGeometry*> cps;
    ZRV2_g_node* const spline = s.spline(kShape, false, owner, cps);
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(cps.size(), 4u);
    const Point foot = kShape.at(0.4);
    FakeGeometry* const p = s.app.add_point(foot.x + 0.3, foot.y + 0.5, "p");
    ZRV2_d_node* const d = s.on(p, s.add(p, fixed), owner, spline);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    Bezier solved;
    for (std::size_t k = 0; k < 4; ++k) solved.p[k] = {cps[k]->x, cps[k]->y};
    EXPECT_NEAR(solved.distance_to({p->x, p->y}), 0.0, kTolerance);
    if (fixed) {
      EXPECT_NEAR(p->x, foot.x + 0.3, 1e-12);
      EXPECT_NEAR(p->y, foot.y + 0.5, 1e-12);
    }
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(s.h, spline), G_UNDER_DEFINED);
  }
}

// A fixed rigid spline, a free point on it held on the fixed rail x = 1.5, and a free line touching
// the spline at the point's parameter (the tangency ties its parameter to the point's): the point
// sits where the spline crosses the rail and the line lies along the spline there. The line starts
// away from it, turned either way; the point at the answer or moved off it with its parameter.
TEST(RigidSplineSketchTest, LineTouchesAFixedRigidSplineAtAPointsParameter) {
  // The crossing with the rail, by bisection (x rises along the shape), and the tangent there.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 80; ++i) {
    const double m = 0.5 * (lo + hi);
    (kShape.at(m).x < 1.5 ? lo : hi) = m;
  }
  const double t_star = lo;
  const Point q = kShape.at(t_star);
  const Point ahead = kShape.at(t_star + 1e-6), behind = kShape.at(t_star - 1e-6);
  const double tx = ahead.x - behind.x, ty = ahead.y - behind.y, tn = std::hypot(tx, ty);
  struct Start {
    const char* name;
    double lx, ly, ldx, ldy;
    double dpx, dpy, dt;  // the point's and its parameter's start off the answer
  };
  const Start starts[] = {
      {"line above and turned", 0.5, 2.8, 1.0, 0.3, 0.0, 0.0, 0.0},
      {"line below and turned the other way", 2.0, 0.5, 1.0, -0.8, 0.0, 0.0, 0.0},
      {"point and parameter moved", 0.5, 2.8, 1.0, 0.3, -0.3, 0.2, -0.1},
  };
  for (const Start& c : starts) {
    SCOPED_TRACE(c.name);
    Sketch s;
    FakeGeometry* owner = nullptr;
    std::vector<FakeGeometry*> cps;
    ZRV2_g_node* const spline = s.spline(kShape, true, owner, cps);
    ASSERT_NE(spline, nullptr);
    ZRV_fix(s.h, spline);
    FakeGeometry* const rail = s.app.add_line(1.5, 0.0, 0.0, 1.0, "rail");
    ZRV2_g_node* const nr = s.add(rail, true);
    FakeGeometry* const p = s.app.add_point(q.x + c.dpx, q.y + c.dpy, "p");
    ZRV2_g_node* const np = s.add(p, false);
    ZRV2_d_node* const on = s.on(p, np, owner, spline, t_star + c.dt);
    ZRV2_d_node* const on_rail = ZRV_add_d(s.h, s.app.add_dimension(ZRV_COINCIDENT, 0.0, p, rail), np, nr);
    int token = 0;
    ZRV2_p_node* const at = ZRV_parameter_node(s.h, &token, spline, on);
    ASSERT_NE(at, nullptr);
    FakeGeometry* const line = s.app.add_line(c.lx, c.ly, c.ldx, c.ldy, "line");
    ZRV2_g_node* const nl = s.add(line, false);
    zrv_test::FakeDimension* const fd = s.app.add_dimension(ZRV_TANGENT, 0.0, line, owner);
    fd->has_parameters = true;
    fd->parameters[1] = t_star + c.dt;
    ZRV2_d_node* const touch = ZRV_add_dp(s.h, fd, nl, at);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : {on, on_rail, touch}) EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    EXPECT_NEAR(p->x, q.x, kTolerance);
    EXPECT_NEAR(p->y, q.y, kTolerance);
    const double n = std::hypot(line->dx, line->dy);
    EXPECT_NEAR(((q.x - line->x) * line->dy - (q.y - line->y) * line->dx) / n, 0.0, kTolerance);
    EXPECT_NEAR((tx * line->dy - ty * line->dx) / (tn * n), 0.0, 1e-7);
  }
}

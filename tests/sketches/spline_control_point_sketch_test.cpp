// Splines held by control-point nodes, and patterns of lines, solved through the ZRV_ functions from
// moved starts. The control points are free point nodes; the test measures where they went itself.
// Whatever the solver cannot place must not report itself solved or well defined.

#include <gtest/gtest.h>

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

constexpr double kTolerance = 1e-8;
constexpr double kPi = 3.14159265358979323846;

struct Sketch {
  Sketch() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  // A flexible clamped cubic over [0, 1] on four control-point nodes at `xy`, fixed when asked.
  struct Spline {
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
  };
  Spline spline(std::vector<double> xy, const std::string& name, bool fixed = false) {
    Spline c;
    c.owner = app.add_point(0, 0, name);
    c.owner->type = ZRV_SPLINE;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
      c.points.push_back(app.add_point(xy[i], xy[i + 1], name + std::to_string(i / 2)));
      c.point_nodes.push_back(add(c.points.back(), fixed));
    }
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = static_cast<int>(c.points.size());
    r.cp_vectors = xy.data();
    r.cp_g_nodes = c.point_nodes.data();
    r.knots = knots.data();
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_g_node* pattern(ZRV2_g_node* reference, double step) {
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, reference);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, step, nullptr), p), nullptr);
    return p;
  }
  ZRV2_d_node* relate(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, p);
    EXPECT_NE(node, nullptr);
    return node;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace

// One control point of a free flexible spline made coincident with a fixed point, for each end and
// an inner point: that point lands on the fixed point and reports its move, the constraint reports
// itself solved, the other control points stay where they were drawn, and the curve follows its
// moved control point (a clamped end passes through it). The spline's refresh after the solve used to
// wipe the control points' solved moves before they were reported, so nothing moved and the
// coincidence came back not consistent.
TEST(SplineControlPointSketchTest, ControlPointMovesOntoFixedPoint) {
  const std::vector<double> drawn = {0, 0, 1, 2, 3, 2, 4, 0};
  for (int moved : {0, 3, 1}) {
    SCOPED_TRACE("control point " + std::to_string(moved));
    Sketch s;
    FakeGeometry* const target = s.app.add_point(1.0, -1.0, "target");
    ZRV2_g_node* const nt = s.add(target, true);
    Sketch::Spline c = s.spline(drawn, "c");
    ASSERT_NE(c.node, nullptr);
    ZRV2_d_node* const d = s.constrain(ZRV_COINCIDENT, 0.0, target, nt, c.points[moved], c.point_nodes[moved]);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 4; ++i) {
      const double x = i == moved ? 1.0 : drawn[2 * i];
      const double y = i == moved ? -1.0 : drawn[2 * i + 1];
      EXPECT_NEAR(c.points[i]->x, x, kTolerance) << i;
      EXPECT_NEAR(c.points[i]->y, y, kTolerance) << i;
    }
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    const int status = ZRV_status_g(s.h, c.point_nodes[moved]);
    EXPECT_TRUE(status == G_WELL_DEFINED || status == G_UNDER_DEFINED) << status;
    if (moved == 0 || moved == 3) {
      double at[2] = {0.0, 0.0};
      ZRV_spline_evaluator(s.h, c.node, moved == 0 ? 0.0 : 1.0, 0, 0, at);
      EXPECT_NEAR(at[0], 1.0, kTolerance);
      EXPECT_NEAR(at[1], -1.0, kTolerance);
    }
  }
}

// A circular pattern of lines: l1 one step and l2 two steps round a fixed centre from the fixed l0,
// both started turned and shifted away from their places.
TEST(SplineControlPointSketchTest, CircularPatternOfLinesTurnsLines) {
  Sketch s;
  ZRV2_g_node* const nc = s.add(s.app.add_point(0.0, 0.0, "centre"), true);
  const double step = kPi / 4.0;
  // l0 passes through (5, 0) along (0, 1).
  FakeGeometry* const l0 = s.app.add_line(5.0, 0.0, 0.0, 1.0, "l0");
  FakeGeometry* const l1 = s.app.add_line(4.0, 3.0, -0.5, 0.9, "l1");
  FakeGeometry* const l2 = s.app.add_line(0.5, 4.5, -1.0, 0.2, "l2");
  ZRV2_g_node* const n0 = s.add(l0, true);
  ZRV2_g_node* const n1 = s.add(l1);
  ZRV2_g_node* const n2 = s.add(l2);
  ZRV2_g_node* const p = s.pattern(nc, step);
  ZRV2_d_node* const r1 = s.relate(l0, n0, l1, n1, p, 1);
  ZRV2_d_node* const r2 = s.relate(l1, n1, l2, n2, p, 1);
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  for (const auto& [l, k] : {std::pair{l1, 1.0}, std::pair{l2, 2.0}}) {
    SCOPED_TRACE(l->name);
    const double a = k * step;
    const double n = std::hypot(l->dx, l->dy);
    // Direction turned by k steps (either sense), and distance 5 from the centre along the turned normal.
    EXPECT_NEAR(std::fabs((l->dx * std::cos(a + kPi / 2) + l->dy * std::sin(a + kPi / 2)) / n), 1.0, 1e-9);
    EXPECT_NEAR(l->x * std::cos(a) + l->y * std::sin(a), 5.0, kTolerance);
  }
  EXPECT_EQ(ZRV_status_d(s.h, r1), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(s.h, r2), D_SOLVED);
}

// A linear pattern along a fixed line stepping 5 in x, between a spline on fixed control points and
// a spline whose control points start off their images: either the relations hold between the
// control points (three of the four, the fourth left free) or between the splines themselves. The
// related control points land on their images, measured here; whatever does not hold reports
// itself not solved.
TEST(SplineControlPointSketchTest, PatternedSplinesPlaceTheirControlPoints) {
  const std::vector<double> first = {4, 1, 5, 2, 6, 3, 7, 4};
  const std::vector<double> second = {9.3, 0.8, 10.1, 2.2, 10.8, 3.35, 12.2, 4.1};
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "relation between the splines" : "relations between control points");
    Sketch s;
    ZRV2_g_node* const axis = s.add(s.app.add_line(0, 0, 1, 0, "axis"), true);
    Sketch::Spline a = s.spline(first, "a", true);
    Sketch::Spline b = s.spline(second, "b");
    ASSERT_NE(a.node, nullptr);
    ASSERT_NE(b.node, nullptr);
    ZRV2_g_node* const p = s.pattern(axis, 5.0);
    std::vector<ZRV2_d_node*> relations;
    if (whole) relations.push_back(s.relate(a.owner, a.node, b.owner, b.node, p, 1));
    else
      for (int i = 0; i < 3; ++i)
        relations.push_back(s.relate(a.points[i], a.point_nodes[i], b.points[i], b.point_nodes[i], p, 1));
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    const int placed = whole ? 4 : 3;
    bool held = true;
    for (int i = 0; i < placed; ++i)
      held = held && std::fabs(b.points[i]->x - first[2 * i] - 5.0) < kTolerance &&
             std::fabs(b.points[i]->y - first[2 * i + 1]) < kTolerance;
    for (ZRV2_d_node* r : relations) {
      if (held) EXPECT_EQ(ZRV_status_d(s.h, r), D_SOLVED);
      else EXPECT_NE(ZRV_status_d(s.h, r), D_SOLVED);
    }
    EXPECT_TRUE(held);
    if (held) {
      EXPECT_NEAR(ZRV_pattern_value(s.h, p), 5.0, kTolerance);
    }
  }
}

// A flexible conic arc on three free control-point nodes, one of them made coincident with a fixed
// point: the control point goes onto the fixed point and the coincidence reports itself solved; the
// control points it does not hold stay where they were drawn.
TEST(SplineControlPointSketchTest, ConicControlPointCoincidenceSolves) {
  const double drawn[3][2] = {{0, 0}, {2, 3}, {4, 0}};
  for (int moved : {0, 1, 2}) {
    SCOPED_TRACE("control point " + std::to_string(moved));
    Sketch s;
    FakeGeometry* const target = s.app.add_point(-1.0, 0.5, "target");
    ZRV2_g_node* const nt = s.add(target, true);
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
    for (const auto& xy : drawn) {
      points.push_back(s.app.add_point(xy[0], xy[1]));
      point_nodes.push_back(s.add(points.back()));
    }
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = 0.3;
    r.cp_n = 3;
    r.cp_g_nodes = point_nodes.data();
    int status = -1;
    ZRV2_g_node* const conic = ZRV_add_conic_g(s.h, s.app.add_point(0, 0, "conic"), &r, &status);
    ASSERT_NE(conic, nullptr) << status;
    s.nodes.push_back(conic);
    ZRV2_d_node* const d = s.constrain(ZRV_COINCIDENT, 0.0, target, nt, points[moved], point_nodes[moved]);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 3; ++i) {
      if (i == moved) continue;
      EXPECT_NEAR(points[i]->x, drawn[i][0], kTolerance) << i;
      EXPECT_NEAR(points[i]->y, drawn[i][1], kTolerance) << i;
    }
    EXPECT_NEAR(points[moved]->x, -1.0, kTolerance);
    EXPECT_NEAR(points[moved]->y, 0.5, kTolerance);
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
  }
}

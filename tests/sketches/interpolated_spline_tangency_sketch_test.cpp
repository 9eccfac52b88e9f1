// Splines through interpolation points, tangent to a fixed line, solved through the ZRV_ functions
// from moved starts. The test measures the solved curve itself: it passes through its points at
// their parameters and runs along the line where it touches it.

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

constexpr double kTolerance = 1e-7;

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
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
  // A cubic through four point nodes at the fixed parameters 0 .. 3, of the given rigidity.
  void spline(const double (&xy)[8], int rigidity) {
    for (int i = 0; i < 4; ++i) {
      points[i] = app.add_point(xy[2 * i], xy[2 * i + 1], "p" + std::to_string(i));
      point_nodes[i] = add(points[i]);
    }
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION;
    r.rigidity = rigidity;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_g_nodes = point_nodes;
    double vectors[8];
    for (int i = 0; i < 8; ++i) vectors[i] = xy[i];
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    owner = app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    int status = -1;
    spline_node = ZRV_add_spline_g(h, owner, &r, &status);
    ASSERT_NE(spline_node, nullptr) << status;
    nodes.push_back(spline_node);
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The solved curve's point and first derivative at t.
  void at(double t, double* p, double* d) {
    double v[4] = {0, 0, 0, 0};
    ASSERT_EQ(ZRV_spline_evaluator(h, spline_node, t, 1, ZRV_DS_UPPER, v), ZRV_BS_STATUS_OK);
    p[0] = v[0];
    p[1] = v[1];
    d[0] = v[2];
    d[1] = v[3];
  }
  // Each point lies on the curve at its parameter.
  void expect_through_points() {
    for (int i = 0; i < 4; ++i) {
      double p[2], d[2];
      at(parameters[i], p, d);
      EXPECT_NEAR(p[0], points[i]->x, kTolerance) << "point " << i;
      EXPECT_NEAR(p[1], points[i]->y, kTolerance) << "point " << i;
    }
  }
  // The sine of the angle between the curve's tangent at t and the line.
  double turn_from(double t, const FakeGeometry* line) {
    double p[2], d[2];
    at(t, p, d);
    return (d[0] * line->dy - d[1] * line->dx) / (std::hypot(d[0], d[1]) * std::hypot(line->dx, line->dy));
  }
  static double off_line(double x, double y, const FakeGeometry* line) {
    return ((x - line->x) * line->dy - (y - line->y) * line->dx) / std::hypot(line->dx, line->dy);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  FakeGeometry* points[4] = {};
  ZRV2_g_node* point_nodes[4] = {};
  FakeGeometry* owner = nullptr;
  ZRV2_g_node* spline_node = nullptr;
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
};

}  // namespace

// A rigid curve through four points, the second held on a fixed line drawn at an angle to the curve:
// the curve turns about the held point until it runs along the line there, keeping its shape, and
// the application is told: the curve's own record and its points get the same turn about the held
// point. The turn used to stay inside the solver: the fixed copy that anchors the held point was
// made inside the curve's set, moved with it, and held nothing, so the tangency came back not
// consistent and nothing was reported.
TEST(InterpolatedSplineTangencySketchTest, RigidCurveTurnsOntoTheLineAtItsHeldPoint) {
  const double drawn[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  for (double angle : {0.3, -0.4}) {
    SCOPED_TRACE("line at " + std::to_string(angle));
    Sketch s;
    s.spline(drawn, ZRV_BS_RIGIDITY_RIGID);
    ASSERT_NE(s.spline_node, nullptr);
    double p1[2], tangent[2];
    s.at(1.0, p1, tangent);
    ZRV_fix(s.h, s.point_nodes[1]);
    FakeGeometry* const line = s.app.add_line(2.0, 1.0, std::cos(angle), std::sin(angle), "line");
    ZRV2_g_node* const nl = s.add(line, true);
    ZRV2_d_node* const d = s.constrain(ZRV_TANGENT, 0.0, s.owner, s.spline_node, line, nl);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(s.turn_from(1.0, line), 0.0, 1e-7);
    s.expect_through_points();
    // The motion reported for the curve's record (which started at the origin along x): a turn by
    // (c, s) and a shift that keeps the held point where it is and lays the drawn tangent there
    // along the line.
    const double c = s.owner->dx, sn = s.owner->dy;
    EXPECT_NEAR(std::hypot(c, sn), 1.0, 1e-12);
    EXPECT_NEAR(c * 2.0 - sn * 1.0 + s.owner->x, 2.0, kTolerance);
    EXPECT_NEAR(sn * 2.0 + c * 1.0 + s.owner->y, 1.0, kTolerance);
    const double tx = c * tangent[0] - sn * tangent[1], ty = sn * tangent[0] + c * tangent[1];
    EXPECT_NEAR((tx * line->dy - ty * line->dx) / std::hypot(tx, ty), 0.0, 1e-7);
    // The points went through the same motion.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(s.points[i]->x, c * drawn[2 * i] - sn * drawn[2 * i + 1] + s.owner->x, kTolerance) << i;
      EXPECT_NEAR(s.points[i]->y, sn * drawn[2 * i] + c * drawn[2 * i + 1] + s.owner->y, kTolerance) << i;
    }
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
  }
}

// A flexible curve through three fixed points and a fourth sliding on a fixed rail, tangent to a
// fixed line: the sliding point moves until the curve touches the line. Above the hump it rises;
// through the third point (held at the line's height) it sinks until the curve runs along the line
// at that point. The curve's constraints used to come back over-defined before any solve: the
// coincidences that tie the curve to its points measured each point against the curve's start, and
// the curve was refused a numerical solve for depending on fixed points; solved, the touching
// parameter was then put back to its start value before the check.
TEST(InterpolatedSplineTangencySketchTest, FlexibleCurveTouchesTheLineByItsSlidingPoint) {
  const double drawn[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  for (double height : {1.3, 1.0}) {
    SCOPED_TRACE("line at height " + std::to_string(height));
    Sketch s;
    s.spline(drawn, ZRV_BS_RIGIDITY_FLEXIBLE);
    ASSERT_NE(s.spline_node, nullptr);
    for (int i : {0, 2, 3}) ZRV_fix(s.h, s.point_nodes[i]);
    FakeGeometry* const rail = s.app.add_line(2.0, 0.0, 0.0, 1.0, "rail");
    ZRV2_g_node* const nr = s.add(rail, true);
    FakeGeometry* const line = s.app.add_line(0.0, height, 1.0, 0.0, "line");
    ZRV2_g_node* const nl = s.add(line, true);
    ZRV2_d_node* const on = s.constrain(ZRV_COINCIDENT, 0.0, s.points[1], s.point_nodes[1], rail, nr);
    ZRV2_d_node* const d = s.constrain(ZRV_TANGENT, 0.0, s.owner, s.spline_node, line, nl);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(s.points[1]->x, 2.0, kTolerance);
    s.expect_through_points();
    // The highest point of the curve lies on the line, where the curve runs along it: a dense scan,
    // then golden sections about the best sample.
    const auto height_at = [&](double t) {
      double p[2], v[2];
      s.at(t, p, v);
      return p[1];
    };
    const int n = 3000;
    double best_t = 0.0;
    for (int i = 0; i <= n; ++i)
      if (height_at(3.0 * i / n) > height_at(best_t)) best_t = 3.0 * i / n;
    double lo = std::fmax(0.0, best_t - 3.0 / n), hi = std::fmin(3.0, best_t + 3.0 / n);
    for (int i = 0; i < 80; ++i) {
      const double m1 = hi - 0.6180339887498949 * (hi - lo), m2 = lo + 0.6180339887498949 * (hi - lo);
      if (height_at(m1) > height_at(m2)) hi = m2;
      else lo = m1;
    }
    best_t = 0.5 * (lo + hi);
    EXPECT_NEAR(height_at(best_t), height, kTolerance);
    EXPECT_NEAR(s.turn_from(best_t, line), 0.0, 1e-5);
    EXPECT_EQ(ZRV_status_d(s.h, on), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
  }
}

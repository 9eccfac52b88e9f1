// A point held on a spline at a parameter and a line touching the spline at that same parameter
// (the tangency's parameter node is the point's): solved through the ZRV_ functions from moved
// starts, measured from the control points by the test itself.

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

// A start of the tie model.
struct TieStart {
  const char* name;
  double px, py, t;  // the point's start and its parameter's start (NaN: at the answer)
  double lx, ly, ldx, ldy;
};

class EqualParameterTieSketchTest : public zrv_test::FlexibleSplineSketch {
 protected:
  // A fixed curve on `cp`, a free point on it at parameter `t` held on the fixed rail x = 1.5, and a
  // free line touching the curve at the point's parameter.
  struct Model {
    FakeGeometry* p = nullptr;
    FakeGeometry* line = nullptr;
    ZRV2_d_node* on = nullptr;
    ZRV2_d_node* on_rail = nullptr;
    ZRV2_d_node* touch = nullptr;
  };
  Model build(const std::vector<double>& cp, double px, double py, double t, double lx, double ly, double ldx,
              double ldy) {
    Model m;
    Spline s = spline(cp, "s");
    EXPECT_NE(s.node, nullptr);
    if (s.node == nullptr) return m;
    for (ZRV2_g_node* n : s.point_nodes) ZRV_fix(h, n);
    FakeGeometry* const rail = app.add_line(1.5, 0.0, 0.0, 1.0, "rail");
    ZRV2_g_node* const nr = add(rail);
    ZRV_fix(h, nr);
    m.p = app.add_point(px, py, "p");
    ZRV2_g_node* const np = add(m.p);
    m.on = ZRV_add_d(h, dimension_at(ZRV_COINCIDENT, m.p, s.owner, t), np, s.node);
    EXPECT_NE(m.on, nullptr);
    ZRV2_p_node* const at = ZRV_parameter_node(h, &token, s.node, m.on);
    EXPECT_NE(at, nullptr);
    m.on_rail = constrain(ZRV_COINCIDENT, 0.0, m.p, np, rail, nr);
    m.line = app.add_line(lx, ly, ldx, ldy, "line");
    ZRV2_g_node* const nl = add(m.line);
    m.touch = ZRV_add_dp(h, dimension_at(ZRV_TANGENT, m.line, s.owner, t), nl, at);
    EXPECT_NE(m.touch, nullptr);
    return m;
  }
  // Builds the model from the start, solves it and measures the answer.
  void solve_and_check(const TieStart& start);
  int token = 0;
};

// A Bezier cubic's point and derivative at t.
void bezier(const std::vector<double>& c, double t, double* p, double* d) {
  const double u = 1.0 - t;
  const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  const double db[4] = {-3 * u * u, 3 * u * u - 6 * u * t, 6 * u * t - 3 * t * t, 3 * t * t};
  p[0] = p[1] = d[0] = d[1] = 0.0;
  for (int i = 0; i < 4; ++i) {
    p[0] += b[i] * c[2 * i];
    p[1] += b[i] * c[2 * i + 1];
    d[0] += db[i] * c[2 * i];
    d[1] += db[i] * c[2 * i + 1];
  }
}

// The curve's parameter where it crosses x = 1.5 (x rises along the curve), by bisection.
double crossing(const std::vector<double>& cp, double x) {
  double lo = 0, hi = 1, q[2], d[2];
  for (int i = 0; i < 80; ++i) {
    const double m = 0.5 * (lo + hi);
    bezier(cp, m, q, d);
    (q[0] < x ? lo : hi) = m;
  }
  return lo;
}

}  // namespace

// A fixed curve, a free point on it held on a fixed rail, and a free line touching the curve at the
// point's parameter: the point goes to the crossing with the rail and the line along the curve there.
void EqualParameterTieSketchTest::solve_and_check(const TieStart& c) {
  SCOPED_TRACE(c.name);
  const std::vector<double> cp = {0, 0, 1, 2, 3, 2, 4, 0};
  const double t_star = crossing(cp, 1.5);
  double q[2], d[2];
  bezier(cp, t_star, q, d);
  const bool at_answer = std::isnan(c.t);
  clear();
  const Model m = build(cp, at_answer ? q[0] : c.px, at_answer ? q[1] : c.py, at_answer ? t_star : c.t, c.lx, c.ly,
                        c.ldx, c.ldy);
  ASSERT_NE(m.touch, nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, m.on), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, m.on_rail), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, m.touch), D_SOLVED);
  EXPECT_NEAR(m.p->x, q[0], kTolerance);
  EXPECT_NEAR(m.p->y, q[1], kTolerance);
  EXPECT_NEAR(zrv_test::line_offset(m.line, q[0], q[1]), 0.0, kTolerance);
  EXPECT_NEAR((d[0] * m.line->dy - d[1] * m.line->dx) / std::hypot(d[0], d[1]), 0.0, 1e-7);
}

// The line is placed last, from its tangency at the parameter the group takes from the point: it
// turns onto the curve's tangent there (it was only moved until it touched the curve somewhere, and
// the tie was then found broken).
TEST_F(EqualParameterTieSketchTest, LineTouchesAFixedCurveWhereAPointHeldOnARailLies) {
  const double answer = std::nan("");
  const TieStart starts[] = {
      {"line above and turned", 0, 0, answer, 0.5, 2.5, 1.0, 0.3},
      {"line below and turned the other way", 0, 0, answer, 2.0, 0.5, 1.0, -0.8},
      {"line through the point, nearly along the curve", 0, 0, answer, 1.5, 1.425, 1.0, 0.7},
  };
  for (const TieStart& c : starts) solve_and_check(c);
}

// From moved starts of the point and its parameter: the point is placed from the curve and the rail.
// The group's absorption, tried while the curve looks for its method, had re-enabled the point's
// two open coincidences and pruned them when it was undone, so the point was left where it started.
TEST_F(EqualParameterTieSketchTest, PointMovedAlongTheRailToTheTiedParameter) {
  const TieStart starts[] = {
      {"point and parameter moved", 1.2, 1.0, 0.3, 0.5, 2.5, 1.0, 0.3},
      {"point below the curve, parameter past the answer", 1.5, 0.8, 0.6, 2.0, 0.5, 1.0, -0.8},
  };
  for (const TieStart& c : starts) solve_and_check(c);
}

// The point at the tied parameter lies on the line, and the over-definition pass adds that
// coincidence; a later rule then finds the coincidence implied by the two constraints acting at one
// parameter. Pruning it must not take the tie with it: with the tie kept the point, started at the
// answer, is placed on the curve and the rail (both were reported not solved while the pass dropped
// the tie).
TEST_F(EqualParameterTieSketchTest, TheTieSurvivesTheCoincidenceItImplies) {
  const std::vector<double> cp = {0, 0, 1, 2, 3, 2, 4, 0};
  const double t_star = crossing(cp, 1.5);
  double q[2], d[2];
  bezier(cp, t_star, q, d);
  const Model m = build(cp, q[0], q[1], t_star, 0.5, 2.5, 1.0, 0.3);
  ASSERT_NE(m.touch, nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, m.on), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, m.on_rail), D_SOLVED);
  EXPECT_NEAR(m.p->x, q[0], kTolerance);
  EXPECT_NEAR(m.p->y, q[1], kTolerance);
}

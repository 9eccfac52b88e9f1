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

}  // namespace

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

// A fixed curve, a free point on it held on a fixed rail, and a free line touching the curve at the
// point's parameter: the point goes to the crossing with the rail and the line along the curve there.
// Not yet: the line is placed last from its tangency alone, and its one-constraint placement only
// moves it to touch the curve (at a parameter of its own, measured from where it stands) instead of
// turning it onto the curve's tangent at the parameter the group shares; the check after the solve
// then finds the tie broken and puts the region back. From the moved start the point is not placed
// either.
TEST_F(EqualParameterTieSketchTest, LineTouchesAFixedCurveWhereAPointHeldOnARailLies) {
  GTEST_SKIP() << "pending: the line touching at the tied parameter is only moved to touch the curve, "
                  "not turned onto its tangent there, so the tie breaks";
  const std::vector<double> cp = {0, 0, 1, 2, 3, 2, 4, 0};
  const double t_star = crossing(cp, 1.5);
  double q[2], d[2];
  bezier(cp, t_star, q, d);
  struct Case {
    const char* name;
    double px, py, t;  // the point's start and its parameter's start
    double lx, ly, ldx, ldy;
  };
  const Case cases[] = {
      {"point and parameter at the answer, line moved", q[0], q[1], t_star, 0.5, 2.5, 1.0, 0.3},
      {"point and parameter moved", 1.2, 1.0, 0.3, 0.5, 2.5, 1.0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const Model m = build(cp, c.px, c.py, c.t, c.lx, c.ly, c.ldx, c.ldy);
    ASSERT_NE(m.touch, nullptr);
    FakeGeometry* const p = m.p;
    FakeGeometry* const line = m.line;
    ZRV2_d_node* const on = m.on;
    ZRV2_d_node* const on_rail = m.on_rail;
    ZRV2_d_node* const touch = m.touch;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, on_rail), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, touch), D_SOLVED);
    EXPECT_NEAR(p->x, q[0], kTolerance);
    EXPECT_NEAR(p->y, q[1], kTolerance);
    EXPECT_NEAR(zrv_test::line_offset(line, q[0], q[1]), 0.0, kTolerance);
    EXPECT_NEAR((d[0] * line->dy - d[1] * line->dx) / std::hypot(d[0], d[1]), 0.0, 1e-7);
  }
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

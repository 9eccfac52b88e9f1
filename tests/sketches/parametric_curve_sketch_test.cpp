// A point on an application curve, solved through the ZRV_ functions from a start off the curve: it
// lands on the curve inside the curve's parameter range, and never on the continuation of the
// curve's formula past its end.

#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_curves.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

// The fake curve is the parabola (u, u^2) with its vertex at the origin over [0, 1].
double off_curve(const zrv_test::FakeGeometry* p) { return p->y - p->x * p->x; }

}  // namespace

TEST(ParametricCurveSketchTest, PointOnTheCurveStaysInsideItsRange) {
  struct Case {
    double distance;  // from the fixed point at the origin
    double start_x, start_y;
    bool reachable;  // whether a point of the curve over [0, 1] lies at that distance
  };
  const Case cases[] = {
      {0.5, 0.9, 0.5, true},   // u^2 + u^4 = 0.25: u = 0.455
      {1.2, 0.2, 0.6, true},   // u = 0.916
      {2.0, 0.9, 0.9, false},  // only u = 1.249, beyond the end of the curve
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    zrv_test::ZrvSketch s;
    zrv_test::install_parabola_callbacks(s.app, 0.0, 1.0);
    s.app.register_with(s.h);
    zrv_test::FakeGeometry* const curve = s.app.add_point(0.0, 0.0, "parabola");
    curve->type = ZRV_PARAMETRIC;
    s.keep(curve, true);
    zrv_test::FakeGeometry* const origin = s.keep(s.app.add_point(0.0, 0.0, "origin"), true);
    zrv_test::FakeGeometry* const p = s.keep(s.app.add_point(c.start_x, c.start_y, "p"), false);
    ZRV2_d_node* const on = s.constrain(ZRV_COINCIDENT, 0.0, p, curve);
    ZRV2_d_node* const d = s.constrain(ZRV_DISTANCE, c.distance, origin, p);
    s.evaluate();
    const bool solved = ZRV_status_d(s.h, on) == D_SOLVED && ZRV_status_d(s.h, d) == D_SOLVED;
    if (c.reachable) {
      EXPECT_TRUE(solved);
      EXPECT_NEAR(off_curve(p), 0.0, kTolerance);
      EXPECT_NEAR(std::hypot(p->x, p->y), c.distance, kTolerance);
    }
    // Wherever the point went, a solved incidence puts it on the curve's own stretch.
    if (ZRV_status_d(s.h, on) == D_SOLVED) {
      EXPECT_GE(p->x, -kTolerance);
      EXPECT_LE(p->x, 1.0 + kTolerance);
      EXPECT_NEAR(off_curve(p), 0.0, kTolerance);
    }
  }
}

// An ellipse held on the centre of a fixed circle, turned by an angle to a fixed line and sized by
// one more distance, solved through the interface from moved starting positions; the test measures
// the result on the ellipse the application holds.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/ellipse_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

using Held = zrv_test::HeldEllipse;

class EllipseThreeLinkSketch : public zrv_test::EllipseSketchFixture {};

}  // namespace

// CONCENTRIC with a fixed circle, ANGLE 0.5 to a fixed line, DISTANCE 0.5 to a fixed point or line:
// the ellipse ends on the circle's centre, its major direction at the angle to the line, and the
// distance held.
TEST_F(EllipseThreeLinkSketch, ConcentricTurnedAndSized) {
  struct Start {
    double cx, cy, angle, a, b;
  };
  const Start starts[] = {{0.0, 0.0, 0.0, 3.0, 1.5}, {-1.0, 2.0, 1.2, 2.0, 1.2}, {3.5, -1.0, -0.3, 2.5, 1.0}};
  const double turn = 0.5;
  for (const Start& s : starts) {
    for (bool to_line : {true, false}) {
      SCOPED_TRACE(std::string(to_line ? "line" : "point") + " start " + std::to_string(s.cx) + ", " +
                   std::to_string(s.cy) + " turn " + std::to_string(s.angle));
      zrv_test::FakeGeometry* const c = app.add_circle(2.0, 1.0, 0.5);
      zrv_test::FakeGeometry* const base = app.add_line(0.0, -5.0, 1.0, 0.0);
      zrv_test::FakeGeometry* const e = add_ellipse(s.cx, s.cy, s.angle, s.a, s.b);
      zrv_test::FakeGeometry* const far = to_line ? app.add_line(9.0, 0.0, 0.0, 1.0) : app.add_point(6.0, 4.0);
      ZRV2_g_node* const nc = fixed(c);
      ZRV2_g_node* const nb = fixed(base);
      ZRV2_g_node* const nf = fixed(far);
      ZRV2_g_node* const ne = free_node(e);
      constrain(ZRV_CONCENTRIC, 0.0, e, ne, c, nc);
      constrain(ZRV_ANGLE, turn, e, ne, base, nb);
      constrain(ZRV_DISTANCE, 0.5, e, ne, far, nf);
      const Held held = solved_at(e, 2.0, 1.0);
      EXPECT_GT(held.b, kTolerance);
      // The major axis makes the angle with the base line (either sense of the axis).
      EXPECT_NEAR(std::fabs(held.uy), std::sin(turn), 1e-7);
      if (to_line) {
        EXPECT_NEAR(9.0 - (held.cx + held.support(1.0, 0.0)), 0.5, kTolerance);
      } else {
        EXPECT_NEAR(held.distance_to(6.0, 4.0), 0.5, 1e-6);
      }
      erase_all();
    }
  }
}

// CONCENTRIC with a fixed point P, ANGLE 0 to a fixed line through P, DISTANCE 0.5 to a fixed point
// Q off that line: the distance is not measured along an axis of the turned ellipse, so the ellipse
// keeps its shape and is scaled as a whole until the distance holds.
TEST_F(EllipseThreeLinkSketch, DistanceOffTheAxesScalesTheWholeEllipse) {
  struct Start {
    double angle, a, b;
  };
  const Start starts[] = {{0.4, 3.0, 1.5}, {1.1, 2.0, 1.6}, {-0.7, 2.0, 1.2}};
  for (const Start& k : starts) {
    SCOPED_TRACE("start turn " + std::to_string(k.angle));
    zrv_test::FakeGeometry* const p = app.add_point(1.0, 2.0);
    zrv_test::FakeGeometry* const l = app.add_line(1.0, 2.0, 1.0, 0.0);
    zrv_test::FakeGeometry* const q = app.add_point(3.0, 5.0);
    zrv_test::FakeGeometry* const e = add_ellipse(0.3, 1.4, k.angle, k.a, k.b);
    ZRV2_g_node* const np = fixed(p);
    ZRV2_g_node* const nl = fixed(l);
    ZRV2_g_node* const nq = fixed(q);
    ZRV2_g_node* const ne = free_node(e);
    constrain(ZRV_CONCENTRIC, 0.0, e, ne, p, np);
    constrain(ZRV_ANGLE, 0.0, e, ne, l, nl);
    constrain(ZRV_DISTANCE, 0.5, e, ne, q, nq);
    const Held held = solved_at(e, 1.0, 2.0);
    EXPECT_NEAR(held.uy, 0.0, 1e-7);
    EXPECT_NEAR(held.distance_to(3.0, 5.0), 0.5, 1e-6);
    EXPECT_NEAR(held.a / held.b, k.a / k.b, 1e-7);
    erase_all();
  }
}

// CONCENTRIC with a fixed circle, PARALLEL to a fixed base line and DISTANCE 0.5 to a fixed wall
// perpendicular to the base: the distance is measured along the major axis, so only the major radius
// changes and the minor one stays as it started. With an ANGLE instead of the PARALLEL (no direction
// class for the ellipse) the whole ellipse is scaled.
TEST_F(EllipseThreeLinkSketch, DistanceAcrossAnAxisLineResizesThatAxisOnly) {
  struct Start {
    double cx, cy, angle, a, b;
  };
  const Start starts[] = {{1.0, 0.5, 0.3, 3.0, 1.5}, {-2.0, 3.0, -0.6, 2.0, 1.2}, {4.0, -1.0, 1.0, 1.5, 1.0}};
  for (const Start& s : starts) {
    for (bool parallel : {true, false}) {
      SCOPED_TRACE(std::string(parallel ? "parallel" : "angle") + " start turn " + std::to_string(s.angle));
      zrv_test::FakeGeometry* const c = app.add_circle(2.0, 1.0, 0.5);
      zrv_test::FakeGeometry* const base = app.add_line(0.0, -5.0, 1.0, 0.0);
      zrv_test::FakeGeometry* const wall = app.add_line(9.0, 0.0, 0.0, 1.0);
      zrv_test::FakeGeometry* const e = add_ellipse(s.cx, s.cy, s.angle, s.a, s.b);
      ZRV2_g_node* const nc = fixed(c);
      ZRV2_g_node* const nb = fixed(base);
      ZRV2_g_node* const nw = fixed(wall);
      ZRV2_g_node* const ne = free_node(e);
      constrain(ZRV_PERPENDICULAR, 0.0, base, nb, wall, nw);
      constrain(ZRV_CONCENTRIC, 0.0, e, ne, c, nc);
      constrain(parallel ? ZRV_PARALLEL : ZRV_ANGLE, 0.0, e, ne, base, nb);
      constrain(ZRV_DISTANCE, 0.5, e, ne, wall, nw);
      const Held held = solved_at(e, 2.0, 1.0);
      EXPECT_NEAR(held.uy, 0.0, 1e-7);
      // On the circle's side of the wall, 0.5 away from it.
      EXPECT_NEAR(9.0 - (held.cx + held.support(1.0, 0.0)), 0.5, kTolerance);
      if (parallel) {
        EXPECT_NEAR(held.b, s.b, kTolerance);
      } else {
        EXPECT_NEAR(held.a / held.b, s.a / s.b, 1e-7);
      }
      erase_all();
    }
  }
}

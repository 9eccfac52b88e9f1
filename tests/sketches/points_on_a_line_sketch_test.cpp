// A DISTANCE between two points that lie on one line, solved through the interface: the free line
// keeps the direction of a fixed base, each point keeps a distance to its own fixed anchor, and the
// two points keep a distance along the line. The solve has to move the line and both points at once;
// the distance between the points is measured along the line, in the order the points have on it.
// The test measures the result with its own geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

using Sketch = zrv_test::ZrvSketch;
using zrv_test::off_line;

// Anchors P (0, 0) and Q (10, 0), a horizontal base; the line parallel to the base carries A at 3
// from P and B at 4 from Q, 5 apart. The one solution above the base: A (1.8, 2.4), B (6.8, 2.4).
TEST(PointsOnALineSketch, TwoPointsKeepTheirDistanceAlongAMovingLine) {
  struct Case {
    const char* name;
    double ax, ay, bx, by;  // starts of A and B
  };
  const Case cases[] = {
      {"close together", 3.0, 2.1, 3.5, 2.2},
      {"off the line, far apart", 1.0, 3.0, 8.0, 1.5},
      {"near the solution", 2.5, 2.1, 6.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sketch = std::make_unique<Sketch>();
    Sketch& k = *sketch;
    zrv_test::FakeGeometry* const p = k.keep(k.app.add_point(0.0, 0.0), true);
    zrv_test::FakeGeometry* const q = k.keep(k.app.add_point(10.0, 0.0), true);
    zrv_test::FakeGeometry* const base = k.keep(k.app.add_line(0.0, -5.0, 1.0, 0.0), true);
    zrv_test::FakeGeometry* const line = k.keep(k.app.add_line(0.0, 2.0, 1.0, 0.1), false);
    zrv_test::FakeGeometry* const a = k.keep(k.app.add_point(c.ax, c.ay), false);
    zrv_test::FakeGeometry* const b = k.keep(k.app.add_point(c.bx, c.by), false);
    k.constrain(ZRV_PARALLEL, 0.0, line, base);
    k.constrain(ZRV_COINCIDENT, 0.0, a, line);
    k.constrain(ZRV_COINCIDENT, 0.0, b, line);
    k.constrain(ZRV_DISTANCE, 3.0, p, a);
    k.constrain(ZRV_DISTANCE, 4.0, q, b);
    ZRV2_d_node* const apart = k.constrain(ZRV_DISTANCE, 5.0, a, b);
    k.evaluate();
    EXPECT_NEAR(off_line(line, a->x, a->y), 0.0, kTolerance);
    EXPECT_NEAR(off_line(line, b->x, b->y), 0.0, kTolerance);
    EXPECT_NEAR(line->dy / std::hypot(line->dx, line->dy), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(a->x - p->x, a->y - p->y), 3.0, kTolerance);
    EXPECT_NEAR(std::hypot(b->x - q->x, b->y - q->y), 4.0, kTolerance);
    EXPECT_NEAR(std::hypot(a->x - b->x, a->y - b->y), 5.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(k.h, apart), D_SOLVED);
  }
}

}  // namespace

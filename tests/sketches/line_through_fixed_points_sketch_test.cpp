// A free line held by a PARALLEL to a fixed base and a DISTANCE to a fixed anchor has one place on
// the side it starts on; a fixed point that happens to lie on that place is tied to the line by the
// analysis, one on the mirrored place across the anchor is not. A free point on the line keeps a
// distance to the fixed point on the place, so the solve fails if the line is pulled onto the
// other place. The test measures the result with its own geometry.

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

// Base y = -5 (fixed), anchor A (0, 0), fixed points B (7, 3) on the upper place and C (-4, -3) on
// the lower one. The line starts above the anchor, so it lands on y = 3 through B, and the point P on
// it sits 2 from B: (5, 3) or (9, 3).
TEST(LineThroughFixedPointsSketch, LineLandsOnItsOwnSideAndKeepsTheFixedPointThere) {
  struct Case {
    const char* name;
    double lx, ly, ldx, ldy;  // start of the line
    double px, py;            // start of P
  };
  const Case cases[] = {
      {"below the place, tilted", 0.0, 2.0, 1.0, 0.2, 4.0, 1.0},
      {"above the place, tilted the other way", 0.0, 4.5, 1.0, -0.3, 10.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sketch = std::make_unique<Sketch>();
    Sketch& k = *sketch;
    zrv_test::FakeGeometry* const base = k.keep(k.app.add_line(0.0, -5.0, 1.0, 0.0), true);
    zrv_test::FakeGeometry* const a = k.keep(k.app.add_point(0.0, 0.0), true);
    zrv_test::FakeGeometry* const b = k.keep(k.app.add_point(7.0, 3.0), true);
    k.keep(k.app.add_point(-4.0, -3.0), true);
    zrv_test::FakeGeometry* const line = k.keep(k.app.add_line(c.lx, c.ly, c.ldx, c.ldy), false);
    zrv_test::FakeGeometry* const p = k.keep(k.app.add_point(c.px, c.py), false);
    k.constrain(ZRV_PARALLEL, 0.0, line, base);
    k.constrain(ZRV_DISTANCE, 3.0, a, line);
    k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    ZRV2_d_node* const to_b = k.constrain(ZRV_DISTANCE, 2.0, p, b);
    k.evaluate();
    EXPECT_NEAR(line->dy / std::hypot(line->dx, line->dy), 0.0, kTolerance);
    EXPECT_NEAR(off_line(line, b->x, b->y), 0.0, kTolerance);
    EXPECT_NEAR(off_line(line, a->x, a->y), 3.0, kTolerance);
    EXPECT_NEAR(off_line(line, p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(p->x - b->x, p->y - b->y), 2.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(k.h, to_b), D_SOLVED);
  }
}

}  // namespace

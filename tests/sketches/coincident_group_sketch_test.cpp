// A group of three coincident points that can only move as one body, held by two distances from
// fixed points: solved through the interface from moved starts, all three points end at the one
// place both distances allow, and every constraint reports solved. The test measures the result with
// its own geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/fake_application.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

using Sketch = zrv_test::ZrvSketch;

double apart(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
  return std::hypot(a->x - b->x, a->y - b->y);
}

// Fixed P (0, 0) and Q (10, 0); A, B, C coincident, A at 6 from P and C at 8 from Q: the group lands
// at (3.6, 4.8), the solution on the side of the starts.
TEST(CoincidentGroupSketch, ThreeCoincidentPointsMoveAsOneBodyOntoBothDistances) {
  struct Case {
    const char* name;
    double ax, ay, bx, by, cx, cy;
  };
  const Case cases[] = {
      {"together, away from the solution", 2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
      {"spread apart", 1.0, 3.0, 5.0, 6.0, 4.0, 1.0},
      {"near the solution", 3.5, 4.7, 3.7, 4.9, 3.6, 4.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sketch = std::make_unique<Sketch>();
    Sketch& k = *sketch;
    zrv_test::FakeGeometry* const p = k.keep(k.app.add_point(0.0, 0.0), true);
    zrv_test::FakeGeometry* const q = k.keep(k.app.add_point(10.0, 0.0), true);
    zrv_test::FakeGeometry* const a = k.keep(k.app.add_point(c.ax, c.ay), false);
    zrv_test::FakeGeometry* const b = k.keep(k.app.add_point(c.bx, c.by), false);
    zrv_test::FakeGeometry* const cc = k.keep(k.app.add_point(c.cx, c.cy), false);
    ZRV2_d_node* const held[] = {
        k.constrain(ZRV_COINCIDENT, 0.0, a, b),
        k.constrain(ZRV_COINCIDENT, 0.0, b, cc),
        k.constrain(ZRV_DISTANCE, 6.0, p, a),
        k.constrain(ZRV_DISTANCE, 8.0, q, cc),
    };
    k.evaluate();
    for (const zrv_test::FakeGeometry* g : {a, b, cc}) {
      EXPECT_NEAR(g->x, 3.6, kTolerance);
      EXPECT_NEAR(g->y, 4.8, kTolerance);
    }
    EXPECT_NEAR(apart(p, a), 6.0, kTolerance);
    EXPECT_NEAR(apart(q, cc), 8.0, kTolerance);
    for (ZRV2_d_node* d : held) EXPECT_EQ(ZRV_status_d(k.h, d), D_SOLVED);
  }
}

}  // namespace

// Directed distances solved whole through the ZRV_ interface from moved starts: the test measures the
// distance along the measuring direction itself and reads the status the application is given.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

class DirectedDistanceSolvesTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceSolvesTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
  ZRV2_d_node* directed(Node a, Node b, double value, int kind, double dx, double dy, ZRV2_g_node* along) {
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, value, a.owner, b.owner);
    fd->directed_kind = kind;
    fd->direction[0] = dx;
    fd->direction[1] = dy;
    fd->direction_line = along;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // |(b - a) . u| for a unit u.
  static double along(const FakeGeometry* a, const FakeGeometry* b, double ux, double uy) {
    return std::fabs((b->x - a->x) * ux + (b->y - a->y) * uy);
  }
};

struct MeasureCase {
  const char* name;
  int kind;        // how the application measures the distance
  double ux, uy;   // the unit measuring direction that follows from it
};

// P held on the fixed line y = 0 at 4 from the fixed A at the origin, the fixed line R running along
// (0.6, 0.8). Solved as a plain distance P would stop at (4, 0), which measures 2.4 along (0.6, 0.8)
// and 3.2 across it: whatever the solver makes of the sketch, the distance reports solved only
// where it holds along its own direction.
TEST_F(DirectedDistanceSolvesTest, DirectedDistanceIsSolvedOnlyWhereItHoldsAlongItsDirection) {
  const MeasureCase cases[] = {
      {"fixed direction", ZRV_FIXED_DIRECTION, 0.6, 0.8},
      {"square to a line", ZRV_PERPENDICULAR_TO_LINE, -0.8, 0.6},
      {"along a line", ZRV_PARALLEL_TO_LINE, 0.6, 0.8},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    const Node a = point(0, 0, true);
    const Node ground = line(0, 0, 1, 0, true);
    const Node r = line(5, 5, 0.6, 0.8, true);
    const Node p = point(2.5, 0.3);
    join(ZRV_COINCIDENT, p, ground);
    ZRV2_d_node* const d = directed(a, p, 4.0, c.kind, 0.6, 0.8, r.node);
    evaluate();
    if (ZRV_status_d(h, d) == D_SOLVED) {
      EXPECT_NEAR(along(a.owner, p.owner, c.ux, c.uy), 4.0, 1e-6);
    }
  }
}

}  // namespace

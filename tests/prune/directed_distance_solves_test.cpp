// Directed distances solved whole through the ZRV_ interface from moved starts: the test measures the
// distance along the measuring direction itself and reads the status the application is given.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node_subclasses.h"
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
  int kind;       // how the application measures the distance
  double ux, uy;  // the unit measuring direction that follows from it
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

// P lies on its own line L, which is held parallel to the fixed line D (y = -5); the distance from
// the fixed A at the origin to P is measured along (0, 1), square to D. L already runs through P in
// the helper line's direction, so the rebuild lends L to P's helper line: a COINCIDENT joins them,
// P's own COINCIDENT with L is the support, and no direction constraint is added. From a start with
// L tilted and P low, the sketch solves to P at height 4 on a level L.
TEST_F(DirectedDistanceSolvesTest, EndsOwnLineInTheMeasuringDirectionIsReused) {
  const Node a = point(0, 0, true);
  const Node d_line = line(0, -5, 1, 0, true);
  const Node l = line(1, 1.5, 1, 0.1);
  const Node p = point(1, 1.5);
  ZRV2_d_node* const on = join(ZRV_COINCIDENT, p, l);
  ZRV2_d_node* const held = join(ZRV_PARALLEL, l, d_line);
  ZRV2_d_node* const d = directed(a, p, 4.0, ZRV_FIXED_DIRECTION, 0, 1, nullptr);

  set_up();
  ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->support_2, on);  // P's own COINCIDENT ties its helper line
  EXPECT_NE(made->support_1, nullptr);
  EXPECT_NE(made->support_1, on);  // A has no line to lend: a support of its own
  ZRV2_g_node* const h2 = made->second_end_node();
  int lent = 0, direction = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const c = v->as_d_node();
    if (c == nullptr) return;
    const bool h2_l = (c->first_end_node() == h2 && c->second_end_node() == l.node) ||
                      (c->first_end_node() == l.node && c->second_end_node() == h2);
    if (c->kind == COINCIDENT && h2_l) ++lent;
    if (c->kind == PARALLEL && (c->first_end_node() == d_line.node || c->second_end_node() == d_line.node)) ++direction;
  });
  EXPECT_EQ(lent, 1);
  EXPECT_EQ(direction, 0);
  zrv2_drop_cached_results(root());

  evaluate();
  EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NE(held->status, PRUNED);
  EXPECT_NEAR(p.owner->y - a.owner->y, 4.0, 1e-6);
  EXPECT_NEAR(l.owner->dy / std::hypot(l.owner->dx, l.owner->dy), 0.0, 1e-6);
  EXPECT_NEAR((p.owner->x - l.owner->x) * l.owner->dy - (p.owner->y - l.owner->y) * l.owner->dx, 0.0, 1e-6);
}

}  // namespace

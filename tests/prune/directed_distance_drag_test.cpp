// Dragging a point held by a directed distance through the ZRV_ interface: the point follows the
// pointer across the measuring direction and keeps the distance along it. The test measures the
// distance along the direction itself and reads the status the application is given.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;

class DirectedDistanceDragTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceDragTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
  // A general drag of one node by (tx, ty); the drag outcome.
  int drag(ZRV2_g_node* node, double tx, double ty) {
    const double shift[9] = {1, 0, tx, 0, 1, ty, 0, 0, 1};
    const double* transforms[] = {shift};
    const double values[] = {0.0};
    const int kinds[] = {ZRV_DT_GENERAL};
    ZRV2_g_node* nodes[] = {node};
    int outcome = -1;
    ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
    return outcome;
  }
};

struct MeasureCase {
  const char* name;
  int kind;       // how the application measures the distance
  double lx, ly;  // direction of the fixed reference line R
};

// P at 4 from the fixed A at the origin, measured along x (a fixed direction, square to a vertical
// line, or along a horizontal one), free across it. Dragged by (0.5, 2) and then by (0.5, 1) from
// its start, P cannot take the x the pointer asks for but follows it in y: it ends at (4, 3) and
// then (4, 2), the distance solved.
TEST_F(DirectedDistanceDragTest, PointFollowsThePointerAcrossItsDirectedDistance) {
  const MeasureCase cases[] = {
      {"fixed direction", ZRV_FIXED_DIRECTION, 1.0, 0.0},
      {"square to a line", ZRV_PERPENDICULAR_TO_LINE, 0.0, 1.0},
      {"along a line", ZRV_PARALLEL_TO_LINE, 1.0, 0.0},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    const Node a = point(0, 0, true);
    const Node r = line(7, 7, c.lx, c.ly, true);
    const Node p = point(4, 1);
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 4.0, a.owner, p.owner);
    fd->directed_kind = c.kind;
    fd->direction[0] = 1.0;
    fd->direction[1] = 0.0;
    fd->direction_line = r.node;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, p.node);
    ASSERT_NE(d, nullptr);
    evaluate();
    for (const double ty : {2.0, 1.0}) {
      SCOPED_TRACE(ty);
      EXPECT_EQ(drag(p.node, 0.5, ty), ZRV_DRAG_SUCCEEDED);
      EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      EXPECT_NEAR(std::fabs(p.owner->x - a.owner->x), 4.0, 1e-9);
      EXPECT_NEAR(p.owner->y, 1.0 + ty, 1e-9);
    }
  }
}

}  // namespace

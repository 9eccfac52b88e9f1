// Directed distances solved through the ZRV_ interface from moved starts: the test measures the
// distance along the measuring direction itself, and reads the statuses the application is given.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

class DirectedDistanceSketchTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceSketchTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
  ZRV2_d_node* directed(Node a, Node b, double value, int kind, double dx, double dy, ZRV2_g_node* along,
                        int sense = ZRV_ALIGNMENT_NOT_SPECIFIED) {
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, value, a.owner, b.owner);
    last = fd;
    fd->directed_kind = kind;
    fd->dd_alignment = sense;
    fd->direction[0] = dx;
    fd->direction[1] = dy;
    fd->direction_line = along;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  FakeDimension* last = nullptr;  // the application's record of the last directed distance
  void clear_sketch() {
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
  // (b - a) . u for a unit u.
  static double along(const FakeGeometry* a, const FakeGeometry* b, double ux, double uy) {
    return (b->x - a->x) * ux + (b->y - a->y) * uy;
  }
};

struct MeasureCase {
  const char* name;
  int kind;         // how the application measures the distance
  double ux, uy;    // the unit measuring direction that follows from it
  double solved_x;  // where P ends on the ground line, nearest its start
};

// P is held on the fixed ground line y = 0 and starts at (2.5, 0.3); A is fixed at the origin and
// R is a fixed line along (0.6, 0.8). The distance of 4 is measured along (0.6, 0.8), square to R
// or along R. As a plain distance P would stop at (4, 0); measured along its direction it has to
// go to 4 / 0.6 or to 4 / 0.8, and the distance reports solved there.
TEST_F(DirectedDistanceSketchTest, PointMovesUntilTheDistanceHoldsAlongItsDirection) {
  const MeasureCase cases[] = {
      {"fixed direction", ZRV_FIXED_DIRECTION, 0.6, 0.8, 4.0 / 0.6},
      {"square to a line", ZRV_PERPENDICULAR_TO_LINE, -0.8, 0.6, 4.0 / 0.8},
      {"along a line", ZRV_PARALLEL_TO_LINE, 0.6, 0.8, 4.0 / 0.6},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_sketch();
    const Node a = point(0, 0, true);
    const Node ground = line(0, 0, 1, 0, true);
    const Node r = line(5, 5, 0.6, 0.8, true);
    const Node p = point(2.5, 0.3);
    ZRV2_d_node* const on = join(ZRV_COINCIDENT, p, ground);
    ZRV2_d_node* const d = directed(a, p, 4.0, c.kind, 0.6, 0.8, r.node);
    evaluate();
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
    EXPECT_NEAR(std::fabs(along(a.owner, p.owner, c.ux, c.uy)), 4.0, 1e-6);
    EXPECT_NEAR(p.owner->y, 0.0, 1e-6);
    EXPECT_NEAR(p.owner->x, c.solved_x, 1e-6);
  }
}

// Horizontal and vertical distances between two free points, one of them pinned by a fixed point,
// the other by a plain distance to it: the two directed distances and the plain one fix the second
// point (3, 4) up to the sides the start gives. A second evaluation from the solved places keeps
// them.
TEST_F(DirectedDistanceSketchTest, HorizontalAndVerticalDistancesPlaceAPoint) {
  const Node origin = point(0, 0, true);
  const Node a = point(0.4, -0.3);
  const Node b = point(2.2, 3.1);
  ZRV2_d_node* const pin = join(ZRV_COINCIDENT, a, origin);
  ZRV2_d_node* const across = directed(a, b, 3.0, ZRV_FIXED_DIRECTION, 1, 0, nullptr);
  ZRV2_d_node* const up = directed(a, b, 4.0, ZRV_FIXED_DIRECTION, 0, 1, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    evaluate();
    for (ZRV2_d_node* d : {pin, across, up}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(a.owner->x, 0.0, 1e-6);
    EXPECT_NEAR(a.owner->y, 0.0, 1e-6);
    EXPECT_NEAR(b.owner->x, 3.0, 1e-6);
    EXPECT_NEAR(b.owner->y, 4.0, 1e-6);
  }
}

// The application changes the value of a horizontal distance between evaluations: the point follows
// to the new value, and the vertical distance next to it still holds.
TEST_F(DirectedDistanceSketchTest, ChangedValueMovesThePointAgain) {
  const Node origin = point(0, 0, true);
  const Node b = point(2.2, 3.1);
  ZRV2_d_node* const up = directed(origin, b, 4.0, ZRV_FIXED_DIRECTION, 0, 1, nullptr);
  ZRV2_d_node* const across = directed(origin, b, 3.0, ZRV_FIXED_DIRECTION, 1, 0, nullptr);
  evaluate();
  EXPECT_NEAR(b.owner->x, 3.0, 1e-6);
  last->value = 5.0;
  evaluate();
  for (ZRV2_d_node* d : {up, across}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(b.owner->x, 5.0, 1e-6);
  EXPECT_NEAR(b.owner->y, 4.0, 1e-6);
}

// A vertical distance from a fixed point to a circle of radius 2 held tangent to the fixed line
// x = -1 from the right: the distance runs to the circle's point nearest along the direction, its
// lowest, which ends 4 above the fixed point (not its highest, which would leave the lowest on the
// point itself).
TEST_F(DirectedDistanceSketchTest, DistanceToACircleIsMeasuredToItsExtremePoint) {
  const Node a = point(0, -5, true);
  const Node wall = line(-1, 0, 0, 1, true);
  const Node c = circle(1.3, 0.4, 2.0);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c.owner), c.node), nullptr);
  ZRV2_d_node* const on = join(ZRV_TANGENT, c, wall);
  ZRV2_d_node* const d = directed(a, c, 4.0, ZRV_FIXED_DIRECTION, 0, 1, nullptr);
  evaluate();
  EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
  EXPECT_NEAR(c.owner->x, 1.0, 1e-6);
  // The circle's lowest point, 2 below its centre, lies 4 above the point.
  EXPECT_NEAR(c.owner->y - 2.0 - a.owner->y, 4.0, 1e-6);
}

// A directed distance that contradicts the rest of the sketch: P on the fixed line x = 1 cannot be
// 4 from the origin measured horizontally. The distance is not reported solved, and P is not
// moved off its line to pretend otherwise.
TEST_F(DirectedDistanceSketchTest, ContradictedDirectedDistanceIsNotReportedSolved) {
  const Node a = point(0, 0, true);
  const Node wall = line(1, 0, 0, 1, true);
  const Node p = point(1.3, 2.0);
  join(ZRV_COINCIDENT, p, wall);
  ZRV2_d_node* const d = directed(a, p, 4.0, ZRV_FIXED_DIRECTION, 1, 0, nullptr);
  evaluate();
  EXPECT_NE(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NE(std::fabs(p.owner->x), 4.0);
}

struct SignedCase {
  const char* name;
  int kind;        // fixed direction (1, 0) or along the fixed line R through the origin along (1, 0)
  int sense;       // ZRV_ALIGNMENT_ALIGN: B lies 4 along the direction from A; ANTI_ALIGN: against it
  double start_x;  // B's start, on the side the sign does not ask for
  double solved_x;
};

// A signed directed distance keeps its side: B on the fixed line y = 2, A fixed at the origin, B
// started on the wrong side of A. As an unsigned distance B would stop at the nearer solution
// (-4 or 4, as it starts); signed, it crosses over to the side the sense asks for.
TEST_F(DirectedDistanceSketchTest, SignedDistanceCrossesToTheSideItsSenseAsks) {
  const SignedCase cases[] = {
      {"fixed direction, aligned", ZRV_FIXED_DIRECTION, ZRV_ALIGNMENT_ALIGN, -3.0, 4.0},
      {"fixed direction, against", ZRV_FIXED_DIRECTION, ZRV_ALIGNMENT_ANTI_ALIGN, 3.0, -4.0},
      {"along a line, aligned", ZRV_PARALLEL_TO_LINE, ZRV_ALIGNMENT_ALIGN, -3.0, 4.0},
      {"along a line, against", ZRV_PARALLEL_TO_LINE, ZRV_ALIGNMENT_ANTI_ALIGN, 3.0, -4.0},
  };
  for (const SignedCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_sketch();
    const Node a = point(0, 0, true);
    const Node r = line(0, 0, 1, 0, true);
    const Node rail = line(0, 2, 1, 0, true);
    const Node b = point(c.start_x, 2.2);
    ZRV2_d_node* const on = join(ZRV_COINCIDENT, b, rail);
    ZRV2_d_node* const d = directed(a, b, 4.0, c.kind, 1, 0, r.node, c.sense);
    evaluate();
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
    EXPECT_NEAR(b.owner->x, c.solved_x, 1e-6);
    EXPECT_NEAR(b.owner->y, 2.0, 1e-6);
  }
}

// The pattern step of a signed distance lives as long as the evaluation's kit-made nodes: a system
// torn down with them alive, or a distance erased between evaluations, leaves nothing reading what
// is gone (the sanitizer watches), and the sketch without the distance solves as before.
TEST_F(DirectedDistanceSketchTest, SignedDistanceErasedOrTornDownWithItsPatternStep) {
  const Node a = point(0, 0, true);
  const Node r = line(0, 0, 1, 0, true);
  const Node rail = line(0, 2, 1, 0, true);
  const Node b = point(-3.0, 2.2);
  ZRV2_d_node* const on = join(ZRV_COINCIDENT, b, rail);
  ZRV2_d_node* const d = directed(a, b, 4.0, ZRV_PARALLEL_TO_LINE, 1, 0, r.node, ZRV_ALIGNMENT_ANTI_ALIGN);
  evaluate();
  EXPECT_NEAR(b.owner->x, -4.0, 1e-6);
  ZRV_erase_d(h, d);
  b.owner->x = 1.5;
  evaluate();
  EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
  EXPECT_NEAR(b.owner->y, 2.0, 1e-6);
  EXPECT_NEAR(b.owner->x, 1.5, 1e-6);  // nothing holds it along the rail any more
  // A second signed distance, rebuilt by a set-up whose kit-made nodes the teardown meets.
  directed(a, b, 2.0, ZRV_FIXED_DIRECTION, 1, 0, nullptr, ZRV_ALIGNMENT_ALIGN);
  set_up();
}

// The pattern step is the evaluation's own: evaluating again makes no second one, and the
// application's list of geometry shows only its own nodes.
TEST_F(DirectedDistanceSketchTest, RepeatedEvaluationsLeaveOnlyTheApplicationsNodes) {
  const Node a = point(0, 0, true);
  const Node r = line(0, 0, 1, 0, true);
  const Node rail = line(0, 2, 1, 0, true);
  const Node b = point(-3.0, 2.2);
  join(ZRV_COINCIDENT, b, rail);
  directed(a, b, 4.0, ZRV_PARALLEL_TO_LINE, 1, 0, r.node, ZRV_ALIGNMENT_ANTI_ALIGN);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    evaluate();
    EXPECT_NEAR(b.owner->x, -4.0, 1e-6);
    EXPECT_EQ(ZRV_list_g_nodes(h, 0, nullptr, nullptr), 4);
    b.owner->x = -3.0;  // a new start for the next round
  }
}

}  // namespace

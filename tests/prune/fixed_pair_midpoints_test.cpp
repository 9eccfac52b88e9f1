// A point held on the symmetry axis of two fixed points and at a distance from a fixed line: the
// closed-form placement keeps the side of the line the point starts on, and the equal-distance rule
// that states "P as far from F1 as from F2" as such an axis does so too. Sketches are built through
// the ZRV_ interface from moved positions; the tests measure the solved geometry themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

class FixedPairMidpointsTest : public EqualDistanceSketch {
 protected:
  void clear() {
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
};

struct SideCase {
  const char* name;
  double ax, ay, bx, by;  // the two fixed points
  double ldx, ldy;        // direction of the fixed line through (0, 1)
  bool line_first;        // the DISTANCE runs from the line to the point
  double start_side;      // the point starts this far from the line along its left normal
};

// A MIDPOINT holds P on the axis of A and B; a DISTANCE of 2 to a fixed line leaves two places on the
// axis, one on each side. P ends on the side it started on, whatever the line's direction, the order
// of the distance's ends or the slope of the axis.
TEST_F(FixedPairMidpointsTest, PointOnTheAxisOfTwoFixedPointsKeepsItsSideOfTheLine) {
  const SideCase cases[] = {
      {"below", 0, 0, 6, 0, 1, 0, false, -4.3},
      {"above", 0, 0, 6, 0, 1, 0, false, 2.3},
      {"below, line reversed", 0, 0, 6, 0, -1, 0, false, -4.3},
      {"above, line reversed", 0, 0, 6, 0, -1, 0, false, 2.3},
      {"below, line first", 0, 0, 6, 0, 1, 0, true, -4.3},
      {"above, line reversed and first", 0, 0, 6, 0, -1, 0, true, 2.3},
      {"slanted axis, below", 0, 0, 6, 2, 1, 0, false, -3.1},
      {"slanted axis and line, above", -1, 0, 5, 1, 0.8, 0.6, true, 3.4},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const Node a = point(c.ax, c.ay, true);
    const Node b = point(c.bx, c.by, true);
    const Node l = line(0, 1, c.ldx, c.ldy, true);
    // Start off the axis, on the wanted side.
    const double len = std::hypot(c.ldx, c.ldy);
    const double nx = -c.ldy / len, ny = c.ldx / len;
    const Node p = point(2.5 + c.start_side * nx, 1 + c.start_side * ny);
    ZRV2_d_node* const m =
        ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, a.owner, b.owner), a.node, b.node, p.node);
    ASSERT_NE(m, nullptr);
    ZRV2_d_node* const d = c.line_first ? join(ZRV_DISTANCE, l, p, 2.0) : join(ZRV_DISTANCE, p, l, 2.0);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, m), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(distance(p.owner, a.owner), distance(p.owner, b.owner), 1e-7);
    const double offset = (p.owner->x - l.owner->x) * nx + (p.owner->y - l.owner->y) * ny;
    EXPECT_NEAR(std::fabs(offset), 2.0, 1e-7);
    EXPECT_GT(offset * c.start_side, 0.0) << "the point crossed the line";
  }
}

// Equal distances from P to two fixed points say P lies on their axis: the pass states it by a
// midpoint star and releases the member to the second point (and with it the group, left with one
// member); the sketch solves with P kept on its side of the line. With one of the two points free the pair is not a
// fixed pair: nothing goes.
TEST_F(FixedPairMidpointsTest, EqualDistancesToAFixedPairBecomeAMidpointAndTheSketchSolves) {
  for (const double start : {-3.3, 3.3}) {
    SCOPED_TRACE(start);
    struct Sketch {
      Node a, b, l, p;
      ZRV2_d_node *e, *d;
    };
    const auto build = [&] {
      clear();
      Sketch s;
      s.a = point(0, 0, true);
      s.b = point(6, 0, true);
      s.l = line(0, 1, 1, 0, true);
      s.p = point(2.4, 1 + start);
      s.e = equal(s.a, s.p, s.b, s.p);
      s.d = join(ZRV_DISTANCE, s.p, s.l, 2.0);
      return s;
    };
    // The pass alone.
    Sketch s = build();
    ZRV2_d_node *to_a = nullptr, *to_b = nullptr;
    set_up_and_probe([&] {
      to_a = zrv2_find_equal_d_node_between(s.p.node, s.a.node);
      to_b = zrv2_find_equal_d_node_between(s.p.node, s.b.node);
    });
    ASSERT_NE(to_a, nullptr);
    ASSERT_NE(to_b, nullptr);
    // The star holds the one equation of the pair; a group left with one open member has none.
    EXPECT_TRUE(s.p.node->is_midpoint_of(s.a.node, s.b.node));
    EXPECT_TRUE(released(to_a) && released(to_b));
    // The whole evaluation, afresh.
    s = build();
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, s.e), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, s.d), D_SOLVED);
    EXPECT_NEAR(distance(s.p.owner, s.a.owner), distance(s.p.owner, s.b.owner), 1e-7);
    EXPECT_NEAR(side(s.p.owner, s.l.owner), start > 0 ? -2.0 : 2.0, 1e-7);  // right-hand side positive
  }
  clear();
  const Node a = point(0, 0, true);
  const Node b = point(6, 0.5);
  const Node p = point(2.4, 3.1);
  equal(a, p, b, p);
  ZRV2_d_node *to_a = nullptr, *to_b = nullptr;
  set_up_and_probe([&] {
    to_a = zrv2_find_equal_d_node_between(p.node, a.node);
    to_b = zrv2_find_equal_d_node_between(p.node, b.node);
  });
  EXPECT_FALSE(p.node->is_midpoint_of(a.node, b.node));
  ASSERT_NE(to_a, nullptr);
  ASSERT_NE(to_b, nullptr);
  EXPECT_FALSE(released(to_a) || released(to_b));
}

}  // namespace

// The middle line: two level lines five apart and a line w held parallel to them, drawn off the
// middle and tilted, with one equality "distance l1-w = distance l2-w". The only place for w is the
// middle (2.5 from each), and the sketch is well defined. Both outer lines are fixed, or each is held
// through a fixed point and level by a fixed line, so their own offsets are solved in the same
// evaluation.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

class MiddleLineSketch : public zrv_test::EqualDistanceSketch {
 protected:
  // Distance of the line b from the parallel line a (fake lines keep a unit direction).
  static double gap(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
    return std::fabs((b->x - a->x) * a->dy - (b->y - a->y) * a->dx);
  }

  void solve_middle_line(bool outer_solved) {
    Node l1, l2;
    if (outer_solved) {
      const Node level = line(0, -10, 1, 0, true);
      l1 = line(0, 0.3, 1, 0.05);
      l2 = line(0, 4.6, 1, -0.04);
      join(ZRV_COINCIDENT, point(1, 0, true), l1);
      join(ZRV_COINCIDENT, point(-2, 5, true), l2);
      join(ZRV_PARALLEL, l1, level);
      join(ZRV_PARALLEL, l2, level);
    } else {
      l1 = line(0, 0, 1, 0, true);
      l2 = line(0, 5, 1, 0, true);
    }
    const Node w = line(0.5, 2.1, 1, 0.08);
    join(ZRV_PARALLEL, w, l1);
    ZRV2_d_node* const group = equal(l1, w, l2, w);

    const int answer = evaluate();
    const bool parallel = std::fabs(cross_directions(w.owner, l1.owner)) < 1e-8;
    const double d1 = gap(l1.owner, w.owner);
    const double d2 = gap(l2.owner, w.owner);
    // An unsolved model is never reported as solved.
    if (!parallel || std::fabs(d1 - d2) > 1e-6) {
      EXPECT_NE(ZRV_status_d(h, group), D_SOLVED);
      EXPECT_NE(ZRV_status_g(h, w.node), G_NOT_CHANGED);
      EXPECT_NE(ZRV_status_g(h, w.node), G_WELL_DEFINED);
    }
    EXPECT_EQ(answer, ZRV_FULL_EVAL);
    EXPECT_TRUE(parallel) << "cross " << cross_directions(w.owner, l1.owner);
    EXPECT_NEAR(std::fabs(l1.owner->y - l2.owner->y), 5.0, 1e-6);
    EXPECT_NEAR(d1, 2.5, 1e-6);
    EXPECT_NEAR(d2, 2.5, 1e-6);
    EXPECT_EQ(ZRV_status_d(h, group), D_SOLVED);
  }
};

// The tail makes l1 and l2 mirror images about w and the equality's two members go with it; the
// group, left without members, used to fail its measurement (w not yet parallel) and the whole
// cluster was given up with w left as drawn.
TEST_F(MiddleLineSketch, LineBetweenTwoFixedParallelsLandsInTheMiddle) { solve_middle_line(false); }

// With l1 and l2 solved too the model is cut in two: l2's copy, held to w by the group's member and
// its implied parallel, sits in the piece with w, l1 and the group's value, scaled to the distance
// the other piece gives between the fixed point on l1 and l2. The parallel used to count no
// equation, so the copy was not placed and the group's value never measured; and in the second
// pass that scaling followed the cut (flags left by the first pass's markers) and moved the other
// piece off its marker.
TEST_F(MiddleLineSketch, LineBetweenTwoSolvedParallelsLandsInTheMiddle) { solve_middle_line(true); }

}  // namespace

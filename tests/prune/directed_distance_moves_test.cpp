// A directed distance in a move-and-evaluate call that turns the fixed line its helper lines would
// take their direction from. The rebuild runs before the move reaches the line, so the line must be
// judged where the move puts it: a line no longer square to the measuring direction cannot hold the
// helper lines. The sketch goes through the ZRV_ interface; the test measures the result itself.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;

class DirectedDistanceMoveTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceMoveTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
};

// P, on its own line G held parallel to the fixed line F, lies at 4 from the fixed A measured along
// (0, 1); F runs along (1, 0), square to that direction. One move turns F a quarter turn about
// (5, 5) and shifts P by (0.5, -1.5). F then runs along (0, 1): G must follow it, P must stay at
// height 4 on G, and the distance keeps being measured along (0, 1), which no longer has F square to
// it.
TEST_F(DirectedDistanceMoveTest, FixedLineTurnedByTheMoveNoLongerHoldsTheHelperLines) {
  const Node a = point(0, 0, true);
  const Node f = line(5, 5, 1, 0, true);
  const Node p = point(1, 2.5);
  const Node g = line(1, 2.5, 1, 0.1);
  join(ZRV_COINCIDENT, p, g);
  join(ZRV_PARALLEL, g, f);
  FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 4.0, a.owner, p.owner);
  fd->directed_kind = ZRV_FIXED_DIRECTION;
  fd->direction[0] = 0.0;
  fd->direction[1] = 1.0;
  ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, p.node);
  ASSERT_NE(d, nullptr);
  evaluate();
  ASSERT_EQ(ZRV_status_d(h, d), D_SOLVED);
  ASSERT_NEAR(p.owner->y, 4.0, 1e-6);

  const double turn[9] = {0, -1, 10, 1, 0, 0, 0, 0, 1};
  const double shift[9] = {1, 0, 0.5, 0, 1, -1.5, 0, 0, 1};
  const double* transforms[] = {turn, shift};
  ZRV2_g_node* moved[] = {f.node, p.node};
  EXPECT_NE(ZRV_move_and_evaluate(h, 2, moved, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE), ZRV_M_AND_E_FAILED);
  EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(f.owner->dx, 0.0, 1e-9);  // F was turned as asked
  EXPECT_NEAR(std::fabs(f.owner->dy), 1.0, 1e-9);
  EXPECT_NEAR(cross_directions(g.owner, f.owner), 0.0, 1e-6);  // G follows F
  EXPECT_NEAR(side(p.owner, g.owner), 0.0, 1e-6);              // P stays on G
  EXPECT_NEAR(std::fabs(p.owner->y - a.owner->y), 4.0, 1e-6);  // measured along (0, 1)
}

}  // namespace

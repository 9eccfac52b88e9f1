// The over-definition rule loop ends on every model: a rule that reports a change on every pass
// (here forced by the observer) meets the loop's pass cap, and the evaluation still finishes.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/prune_fixture.h"

namespace {

// Reports a change for the midpoint-star rule (a position whose answer restarts the pass) on every
// pass, as a rule that cannot tell whether it changed anything would.
class AlwaysChanging : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    zrv_test::PassObserver::rule_ran(position, answer);
    return position == zrv2_loop_position(7) ? 1 : answer;
  }
};

class LoopTerminationTest : public zrv_test::PruneSketch {};

}  // namespace

TEST_F(LoopTerminationTest, ARuleThatAlwaysReportsAChangeMeetsThePassCap) {
  AlwaysChanging always;
  h->manager->root_system->prune_observer = &always;
  zrv_test::FakeGeometry* const a = app.add_point(0, 0);
  zrv_test::FakeGeometry* const b = app.add_point(4, 1);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_DISTANCE, 5.0, a, na, b, nb);
  evaluate();
  h->manager->root_system->prune_observer = nullptr;
  EXPECT_GT(always.passes, 1);
  EXPECT_LT(always.passes, 1000);
  // The model still solves once the loop has given up.
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 5.0, 1e-9);
}

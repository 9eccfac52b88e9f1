// The re-evaluation the profile component asks for: the model is solved from moved starts without an
// output step, the repeat rule leaves settled systems out on the third identical call while notes are
// pending elsewhere, and a system whose last evaluation was a move is resolved afresh.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "nodes/repeat_call_checkers.h"
#include "nodes/constraints/f_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class ProfileReEvaluationTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  // A fixed point at `fx` and a point started at `start` held at `distance` from it.
  struct Pair {
    ZRV2_g_node* fixed;
    ZRV2_g_node* free;
    ZRV2_d_node* d;
  };
  Pair pair(double fx, double sx, double sy, double distance) {
    Pair p{point(fx, 0), point(sx, sy), nullptr};
    ZRV_fix(h, p.fixed);
    p.d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, distance, nullptr, nullptr), p.fixed, p.free);
    EXPECT_NE(p.d, nullptr);
    return p;
  }
  double distance(const Pair& p) {
    double a[2], b[2];
    itf()->current_point_position(a, p.fixed);
    itf()->current_point_position(b, p.free);
    return std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  int re_evaluate(int n, ZRV2_g_node* const* nodes, int transform_only = 0) {
    int result = -1;
    EXPECT_EQ(itf()->profile_re_evaluate(n, nodes, ZRV_STANDARD_SOLVE, transform_only, 0, &result, 0), 0);
    return result;
  }
};

}  // namespace

TEST_F(ProfileReEvaluationTest, SolvesFromMovedStartsWithoutTellingTheApplication) {
  const Pair first = pair(0, 3, 4, 10.0);
  const Pair second = pair(100, 103, 4, 2.0);
  ZRV2_g_node* const all[] = {first.free, second.free};
  app.transforms.clear();
  EXPECT_EQ(re_evaluate(2, all), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(first), 10.0, 10 * r());
  EXPECT_NEAR(distance(second), 2.0, 10 * r());
  // The profile component reads the results through its interface: no output step ran.
  EXPECT_TRUE(app.transforms.empty());
  ZRV2_idimension_system* const s = first.free->dimension_system();
  EXPECT_EQ(s->cache_state, 1);
  // The cached resolution is taken up by the next call: an incremental re-evaluation.
  EXPECT_EQ(re_evaluate(2, all), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(s->evaluation_kind, kEvaluationReEvaluateAfterMove);
  EXPECT_NEAR(distance(first), 10.0, 10 * r());
}

TEST_F(ProfileReEvaluationTest, ThirdIdenticalCallLeavesOutSettledSystemsWhileNotesArePending) {
  const Pair first = pair(0, 3, 4, 10.0);
  const Pair second = pair(100, 103, 4, 2.0);
  ZRV2_g_node* const all[] = {first.free, second.free};
  ASSERT_EQ(re_evaluate(2, all), ZRV_FULL_EVAL);  // the call partitions the model first
  ZRV2_idimension_system* const a = first.free->dimension_system();
  ZRV2_idimension_system* const b = second.free->dimension_system();
  ASSERT_NE(a, b);

  // Notes that last until the next evaluate keep changes pending in the first system only.
  const auto call = [&] {
    a->change_state = kChangeEvaluateNotes;
    a->output_flag = b->output_flag = 0;  // a system that is re-evaluated sets it
    return re_evaluate(2, all);
  };
  EXPECT_EQ(call(), ZRV_FULLY_INCREMENTAL_EVAL);  // the second identical call: every system runs
  EXPECT_EQ(a->output_flag, 1);
  EXPECT_EQ(b->output_flag, 1);
  EXPECT_EQ(call(), ZRV_FULLY_INCREMENTAL_EVAL);  // the third: b is left out, counted as incremental
  EXPECT_EQ(m()->re_evaluate_checker->count, 3);
  EXPECT_EQ(a->output_flag, 1);
  EXPECT_EQ(b->output_flag, 0);

  // Without pending notes nothing is left out, however often the call repeats.
  a->change_state = 0;
  for (int i = 0; i < 3; ++i) {
    b->output_flag = 0;
    re_evaluate(2, all);
    EXPECT_EQ(m()->changes_pending, 0);
    EXPECT_EQ(b->output_flag, 1);
  }

  // A pending chirality request keeps a settled system in.
  for (int i = 0; i < 3; ++i) call();
  ASSERT_EQ(b->output_flag, 0);
  new ZRV2_f_node(second.d, nullptr, &b->f_list, b);
  call();
  EXPECT_EQ(b->output_flag, 1);
  EXPECT_NEAR(distance(second), 2.0, 10 * r());
}

TEST_F(ProfileReEvaluationTest, AfterAMoveTheSystemIsResolvedAfresh) {
  const Pair first = pair(0, 3, 4, 10.0);
  ZRV2_g_node* const all[] = {first.free};
  ASSERT_EQ(re_evaluate(1, all), ZRV_FULL_EVAL);
  ZRV2_idimension_system* const s = first.free->dimension_system();
  // A move of the free point leaves the system's last evaluation a move.
  const double shift[9] = {1, 0, 5, 0, 1, 5, 0, 0, 1};
  const double* const transforms[] = {shift};
  ZRV_move_and_evaluate(h, 1, all, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE);
  ASSERT_EQ(s->evaluation_kind, kEvaluationMove);
  EXPECT_EQ(re_evaluate(1, all), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(first), 10.0, 10 * r());
}

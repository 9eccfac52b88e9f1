// The over-definition pass driver: the order in which it runs the rule table, its restart
// discipline, the tail gate, aborts, and the class and identity numbering and releases it owns.

#include "evaluate/over_definition_pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// Records every rule run; answers a scripted value for chosen positions.
class RecordingObserver : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    positions.push_back(position);
    ++runs[position];
    if (on_rule) on_rule(position);
    const auto it = forced.find(position);
    if (it == forced.end()) return answer;
    const int value = it->second;
    if (once.count(position) != 0) forced.erase(it);
    return value;
  }
  int count(int position) const {
    const auto it = runs.find(position);
    return it == runs.end() ? 0 : it->second;
  }
  bool saw_tail() const {
    for (int p : positions)
      if (p > 100) return true;
    return false;
  }

  std::vector<int> positions;
  std::map<int, int> runs;
  std::map<int, int> forced;  // position -> answer to act on
  std::map<int, bool> once;   // forced only the first time
  std::function<void(int)> on_rule;
};

class OverDefinitionPassTest : public PartitionTest {
 protected:
  OverDefinitionPassTest() { root()->prune_observer = &observer; }
  ~OverDefinitionPassTest() override { root()->prune_observer = nullptr; }

  void abort_from_now() {
    ZRV_set_option(handle, ZRV_OP_ABORT_ON);
    app.abort_answer = 1;
  }

  RecordingObserver observer;
};

TEST_F(OverDefinitionPassTest, OnePassRunsTheLoopInTableOrderThenTheTail) {
  point(root(), 0, 0);
  point(root(), 3, 0);
  root()->prune_overconstrained(0);
  EXPECT_EQ(root()->prune_pass_count, 1);
  // The loop: every position 1-66 once and in order (L08 and L09 report their counts).
  std::vector<int> loop, tail;
  for (int p : observer.positions) (p > 100 ? tail : loop).push_back(p);
  ASSERT_EQ(loop.size(), 66u);
  for (int i = 0; i < 66; ++i) EXPECT_EQ(loop[i], i + 1);
  // Two unjoined points give two classes, so the tail runs: T01-T80, T81 only with passive sets.
  ASSERT_EQ(tail.size(), 80u);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(tail[i], 101 + i);
  EXPECT_EQ(root()->balance_extra, 2);
  EXPECT_EQ(root()->balance_reserved, 2);
}

TEST_F(OverDefinitionPassTest, RestartDisciplineOfTheOnceRulesAndTheTenPassLimit) {
  point(root(), 0, 0);
  // L34 changes the graph every time it runs: it drives passes 1-10, then is left out.
  observer.forced[34] = 1;
  // L44 reports one change, then is no longer run.
  observer.forced[44] = 1;
  observer.once[44] = true;
  root()->prune_overconstrained(0);
  // Passes 1-10 restart at L34, pass 11 runs on to L44 and restarts, pass 12 ends at L66.
  EXPECT_EQ(root()->prune_pass_count, 12);
  EXPECT_EQ(observer.count(34), 10);
  EXPECT_EQ(observer.count(44), 1);
  for (int once : {1, 2, 3, 4, 9, 13, 24, 28}) EXPECT_EQ(observer.count(once), 1) << "L" << once;
  EXPECT_EQ(observer.count(8), 12);  // every pass
  EXPECT_EQ(observer.count(35), 2);  // only the passes that got past L34
  EXPECT_EQ(observer.count(66), 1);
}

TEST_F(OverDefinitionPassTest, EmptyUnknownListSkipsTheTail) {
  root()->prune_overconstrained(0);
  EXPECT_EQ(root()->prune_pass_count, 1);
  EXPECT_EQ(observer.count(66), 1);
  EXPECT_FALSE(observer.saw_tail());
  EXPECT_EQ(root()->balance_extra, 0);
  EXPECT_EQ(root()->balance_reserved, 0);
  EXPECT_EQ(root()->renumber_identity_classes(), 0);
}

TEST_F(OverDefinitionPassTest, AnAbortBeforeTheLoopRunsNoRuleAndLeavesNoMark) {
  point(root(), 0, 0);
  abort_from_now();
  root()->prune_overconstrained(0);
  EXPECT_TRUE(observer.positions.empty());
  expect_clean();
}

TEST_F(OverDefinitionPassTest, AnAbortInTheTailSkipsTheRestAndTheFinalListHandling) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 0, 0);
  // A held COINCIDENT on the kit-made list: the final list handling would drop its end links.
  ZRV2_d_node* held = new ZRV2_d_node(nullptr, a, b, &root()->internal_d_list, COINCIDENT, nullptr, 0);
  held->d_flags |= ZRV2_d_node::kHeld;
  held->d_flags &= ~ZRV2_d_node::kIdentity;
  observer.on_rule = [&](int position) {
    if (position == 110) abort_from_now();
  };
  root()->prune_overconstrained(0);
  EXPECT_EQ(observer.positions.back(), 110);
  EXPECT_TRUE(held->first_link()->is_active());
  expect_clean();
}

TEST_F(OverDefinitionPassTest, FinalListHandlingDropsTheEndLinksOfHeldConstraints) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(root(), 2, 0);
  ZRV2_d_node* tangent = new ZRV2_d_node(nullptr, a, b, &root()->internal_d_list, TANGENT, nullptr, 0);
  ZRV2_d_node* distance = new ZRV2_d_node(nullptr, b, c, &root()->internal_d_list, DISTANCE, nullptr, 0);
  tangent->d_flags |= ZRV2_d_node::kHeld;
  distance->d_flags |= ZRV2_d_node::kHeld;
  root()->prune_overconstrained(0);
  EXPECT_FALSE(tangent->first_link()->is_active());
  EXPECT_TRUE(distance->first_link()->is_active());  // a DISTANCE keeps its links
}

// ---- Identity classes and class counts ----

TEST_F(OverDefinitionPassTest, IdentityClassesFollowListOrderThenTheResolvedList) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 1, 0);
  ZRV2_g_node* done = point(root(), 2, 0);
  done->move_to_list(&root()->resolved_list, nullptr);
  // New nodes go to the head: q comes before p.
  EXPECT_EQ(root()->renumber_identity_classes(), 4);
  EXPECT_EQ(q->identity_class, 1);
  EXPECT_EQ(p->identity_class, 2);
  EXPECT_EQ(done->identity_class, 3);
  // Fixed geometry is numbered first; the list numbering then goes on after the ids it took.
  p->fixity = kFixityFixed;
  root()->counts.fixed_geometries = 1;
  EXPECT_EQ(root()->renumber_identity_classes(), 5);
  EXPECT_EQ(q->identity_class, 2);
  EXPECT_EQ(p->identity_class, 3);
  EXPECT_EQ(done->identity_class, 4);
}

TEST_F(OverDefinitionPassTest, ClassCountsOfPointsAndCircles) {
  int first = -1, second = -1, third = -1;
  root()->number_geometry_classes(0, &first, &second, &third);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 0);
  point(root(), 0, 0);
  point(root(), 1, 0);
  circle(root(), 2.0);
  root()->number_geometry_classes(0, &first, &second, &third);
  EXPECT_EQ(first, 3);   // three location classes
  EXPECT_EQ(second, 1);  // one radius class
  EXPECT_EQ(third, 3);
  root()->store_class_counts(first, second, third);
  EXPECT_EQ(root()->balance_extra, 4);
  EXPECT_EQ(root()->balance_reserved, 3);
}

// ---- Release by solving class ----

TEST_F(OverDefinitionPassTest, ReleaseBySolvingClass) {
  ZRV2_g_node* fixed_a = point(root(), 0, 0, true);
  ZRV2_g_node* fixed_b = point(root(), 0, 0, true);
  ZRV2_g_node* frozen = point(root(), 0, 0);
  frozen->fixity = kFixityFrozen;
  ZRV2_g_node* free_a = point(root(), 1, 0);
  ZRV2_g_node* free_b = point(root(), 2, 0);
  ZRV2_d_node_list& k = root()->internal_d_list;
  ZRV2_d_node* between_fixed = new ZRV2_d_node(nullptr, fixed_a, fixed_b, &k, DISTANCE, nullptr, 0);
  ZRV2_d_node* satisfied = new ZRV2_d_node(nullptr, frozen, fixed_b, &k, COINCIDENT, nullptr, 0);
  ZRV2_d_node* valued = new ZRV2_d_node(nullptr, frozen, fixed_a, &k, DISTANCE, nullptr, 0);
  ZRV2_d_node* open = new ZRV2_d_node(nullptr, free_a, free_b, &k, DISTANCE, nullptr, 0);
  const int open_status = open->status;

  root()->release_by_solving_class(&k, nullptr);
  // Class 1 (both fixed): released, then BETWEEN_FIXED.
  EXPECT_EQ(between_fixed->status, BETWEEN_FIXED);
  EXPECT_FALSE(between_fixed->first_link()->is_active());
  // Class 2 (frozen), valueless and satisfied: kept active and held.
  EXPECT_EQ(satisfied->status, BETWEEN_FIXED);
  EXPECT_TRUE(satisfied->first_link()->is_active());
  EXPECT_TRUE(satisfied->test_flag(ZRV2_d_node::kHeld));
  // Class 2 with a value: released like class 1.
  EXPECT_EQ(valued->status, BETWEEN_FIXED);
  EXPECT_FALSE(valued->first_link()->is_active());
  // Class 3 (free ends): untouched.
  EXPECT_EQ(open->status, open_status);
  EXPECT_TRUE(open->first_link()->is_active());
}

TEST_F(OverDefinitionPassTest, ReleasedDistancesBetweenFixedLinesLeaveAnInternalParallel) {
  // Fixed lines: two parallel, one crossing; a frozen line parallel to the first makes class 2.
  ZRV2_g_node* base = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* above = line(root(), 0, 2, 1, 0, true);
  ZRV2_g_node* crossing = line(root(), 0, 0, 0, 1, true);
  ZRV2_g_node* frozen = line(root(), 0, 3, 1, 0);
  frozen->fixity = kFixityFrozen;
  ZRV2_g_node* p = point(root(), 0, 5, true);
  ZRV2_d_node_list& d = root()->d_list;
  ZRV2_d_node_list& k = root()->internal_d_list;
  // Class 1 (both fixed) is released without asking for a parallel; class 2 asks.
  ZRV2_d_node* fixed_pair = new ZRV2_d_node(nullptr, base, above, &d, DISTANCE, nullptr, 0);
  ZRV2_d_node* frozen_pair = new ZRV2_d_node(nullptr, base, frozen, &d, DISTANCE, nullptr, 0);
  ZRV2_d_node* not_parallel = new ZRV2_d_node(nullptr, crossing, frozen, &d, DISTANCE, nullptr, 0);
  ZRV2_d_node* point_line = new ZRV2_d_node(nullptr, p, frozen, &d, DISTANCE, nullptr, 0);
  const auto parallels = [&]() {
    std::vector<ZRV2_d_node*> found;
    k.for_each_flat([&](ZRV2_v_node* v) {
      if (ZRV2_d_node* c = v->to_d_node(); c != nullptr && c->kind == PARALLEL) found.push_back(c);
    });
    return found;
  };

  root()->release_by_solving_class(&d, &k);
  const std::vector<ZRV2_d_node*> made = parallels();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->first_end_node(), base);
  EXPECT_EQ(made[0]->second_end_node(), frozen);
  for (ZRV2_d_node* released : {fixed_pair, frozen_pair, not_parallel, point_line}) {
    EXPECT_EQ(released->status, BETWEEN_FIXED);
    EXPECT_FALSE(released->first_link()->is_active());
  }
  // The internal list's own release keeps the new PARALLEL: valueless and satisfied.
  root()->release_by_solving_class(&k, nullptr);
  EXPECT_TRUE(made[0]->first_link()->is_active());
  EXPECT_TRUE(made[0]->test_flag(ZRV2_d_node::kHeld));

  // Asked again, the existing PARALLEL stands for the pair: none is added.
  frozen_pair->activate_ends();
  EXPECT_EQ(frozen_pair->allows_fixed_parallel(), 0);
  root()->release_by_solving_class(&d, &k);
  EXPECT_EQ(parallels().size(), 1u);
}

// A distance between two free lines implies they are parallel: the pass adds an internal PARALLEL
// between them once, joining their direction classes; a point-line distance adds nothing.
TEST_F(OverDefinitionPassTest, DistanceBetweenFreeLinesAddsAnInternalParallel) {
  ZRV2_g_node* base = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* first = line(root(), 1, 1, 0.92, 0.39);
  ZRV2_g_node* second = line(root(), 2, 3, 0.88, 0.48);
  ZRV2_g_node* p = point(root(), 0, 5, true);
  ZRV2_d_node_list& d = root()->d_list;
  new ZRV2_d_node(nullptr, first, base, &d, ANGLE, nullptr, 0);
  new ZRV2_d_node(nullptr, p, second, &d, DISTANCE, nullptr, 0);
  new ZRV2_d_node(nullptr, first, second, &d, DISTANCE, nullptr, 0);

  root()->prune_overconstrained(0);
  std::vector<ZRV2_d_node*> parallels;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_d_node* c = v->to_d_node(); c != nullptr && c->kind == PARALLEL) parallels.push_back(c);
  });
  ASSERT_EQ(parallels.size(), 1u);
  EXPECT_EQ(parallels[0]->first_end_node(), first);
  EXPECT_EQ(parallels[0]->second_end_node(), second);
  EXPECT_NE(first->direction_class, 0);
  EXPECT_EQ(first->direction_class, second->direction_class);
}

}  // namespace

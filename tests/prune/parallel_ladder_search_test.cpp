// The ladder search across parallel lines, run on its own inside the over-definition pass of a
// sketch built through the ZRV_ interface: a parallelogram A-B-W-U with A, B on M, U, W on N, the
// rungs A-W and U-B on parallel lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/parallel_ladder_search.h"

namespace {

using zrv_test::EqualDistanceSketch;

class ParallelLadderSearchTest : public EqualDistanceSketch {
 protected:
  struct Figure {
    Node a, b, u, w, m, n, aw, ub;
  };
  Figure figure(bool rungs_parallel, bool rung_equality) {
    Figure s{point(0, 0),      point(4, 0),         point(1, 2),      point(5, 2.1),
             line(0, 0, 1, 0), line(1, 2, 1, 0.02), line(0, 0, 5, 2), line(1, 2, 3, -2)};
    for (const auto& [pt, ln] :
         {std::pair{s.a, s.m}, {s.b, s.m}, {s.u, s.n}, {s.w, s.n}, {s.a, s.aw}, {s.w, s.aw}, {s.u, s.ub}, {s.b, s.ub}})
      join(ZRV_COINCIDENT, pt, ln);
    join(ZRV_PARALLEL, s.m, s.n);
    if (rungs_parallel) join(ZRV_PARALLEL, s.aw, s.ub);
    equal(s.a, s.b, s.u, s.w);
    if (rung_equality) equal(s.a, s.w, s.u, s.b);
    return s;
  }
  struct Outcome {
    bool found = false;
    int steps = -1;
    std::size_t pairs = 0;
    ZRV2_d_node* top = nullptr;
    ZRV2_d_node* below = nullptr;
  };
  // The search from A towards U as the parallel-segment pass runs it: the ends of A-B and U-W are
  // the targets, M and N are closed, the pair stack starts with two entries.
  Outcome search(const Figure& s, const std::function<void(ZRV2_g_node*)>& before = nullptr,
                 const std::function<void(ZRV2_g_node*)>& after = nullptr) {
    Outcome out;
    set_up_and_probe([&] {
      ZRV2_manager_globals* const context = s.a.node->context;
      ZRV2_auto_reset_flag target(&context->flag_pool);
      ZRV2_auto_flag visited(&context->flag_pool);
      for (const Node& g : {s.a, s.b, s.u, s.w}) g.node->mark_identity_group(target, nullptr, nullptr);
      ZRV2_stack<ZRV2_g_node> entered;
      s.m.node->mark_identity_group(visited, &entered, nullptr);
      s.n.node->mark_identity_group(visited, &entered, nullptr);
      ZRV2_stack<ZRV2_d_node> pairs;
      ZRV2_d_node* const e = zrv2_find_equal_d_node_between(s.a.node, s.b.node);
      ZRV2_d_node* const f = zrv2_find_equal_d_node_between(s.u.node, s.w.node);
      pairs.push(e);
      pairs.push(f);
      if (before) before(s.a.node);
      out.steps = 0;
      out.found = zrv2_find_parallel_ladder(s.a.node, s.u.node, visited, target, pairs, 0, entered, &out.steps);
      if (after) after(s.a.node);
      out.pairs = pairs.count();
      out.top = pairs.at(0);
      out.below = pairs.at(1);
      for (std::size_t i = 0; i < entered.count(); ++i) visited.clear_mark(entered.at(i));
    });
    return out;
  }
};

TEST_F(ParallelLadderSearchTest, ParallelogramIsOneFreeStep) {
  const Figure s = figure(true, false);
  const Outcome o = search(s);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.steps, 1);
  EXPECT_EQ(o.pairs, 2u);
}

TEST_F(ParallelLadderSearchTest, StepWithEqualRungsRecordsTheMovingEndMemberFirst) {
  const Figure s = figure(true, true);
  ZRV2_d_node *aw = nullptr, *ub = nullptr;
  const Outcome o = search(s, [&](ZRV2_g_node*) {
    aw = zrv2_find_equal_d_node_between(s.a.node, s.w.node);
    ub = zrv2_find_equal_d_node_between(s.u.node, s.b.node);
  });
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.steps, 1);
  ASSERT_EQ(o.pairs, 4u);
  EXPECT_EQ(o.below, aw);
  EXPECT_EQ(o.top, ub);
}

// Without parallel rungs there is no step: the search fails and leaves the pair stack as it was.
TEST_F(ParallelLadderSearchTest, FailedSearchLeavesThePairStackAsItWas) {
  const Figure s = figure(false, true);
  const Outcome o = search(s);
  EXPECT_FALSE(o.found);
  EXPECT_EQ(o.steps, 0);
  EXPECT_EQ(o.pairs, 2u);
}

// The search spends the recursion budget: with the budget spent it answers false at once and notes
// the overflow, instead of recursing on.
TEST_F(ParallelLadderSearchTest, SpentRecursionBudgetEndsTheSearch) {
  const Figure s = figure(true, true);
  bool overflow = false;
  std::int32_t saved = 0;
  const Outcome o = search(
      s,
      [&](ZRV2_g_node* a) {
        ZRV2_idimension_system* const system = a->dimension_system();
        ASSERT_NE(system, nullptr);
        saved = system->recursion_budget;
        system->recursion_budget = -1;
      },
      [&](ZRV2_g_node* a) {
        ZRV2_idimension_system* const system = a->dimension_system();
        overflow = system->recursion_overflow != 0;
        system->recursion_budget = saved;
        system->recursion_overflow = 0;
      });
  EXPECT_FALSE(o.found);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(o.pairs, 2u);
}

TEST_F(ParallelLadderSearchTest, MarksWithoutBitsAndMissingPointsFindNothing) {
  const Figure s = figure(true, false);
  set_up_and_probe([&] {
    std::uint32_t full = 0xffffffffu;
    ZRV2_flag none(&full);
    ZRV2_auto_flag target(&s.a.node->context->flag_pool);
    ZRV2_stack<ZRV2_d_node> pairs;
    ZRV2_stack<ZRV2_g_node> entered;
    EXPECT_FALSE(zrv2_find_parallel_ladder(s.a.node, s.u.node, none, target, pairs, 0, entered, nullptr));
    EXPECT_FALSE(zrv2_find_parallel_ladder(nullptr, s.u.node, target, target, pairs, 0, entered, nullptr));
    EXPECT_EQ(pairs.count(), 0u);
    EXPECT_EQ(entered.count(), 0u);
    ZRV2_stack<ZRV2_h_node> links;
    EXPECT_EQ(zrv2_find_step_pair(links, nullptr, s.b.node, s.w.node, pairs), 0);
  });
}

}  // namespace

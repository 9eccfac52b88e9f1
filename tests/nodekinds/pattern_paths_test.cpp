// Pattern paths and pattern queries of geometry nodes over stand-in pattern stars.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "nodes/geometry/pattern_paths.h"
#include "nodes/geometry/star_services.h"
#include "nodekinds/queries_fixture.h"
#include "sets/pattern_node.h"
#include "support/pattern_nodes.h"

namespace {

// Checks how steps are summed along chains of pattern stars, and how the walks behave when no path
// exists, a limit is hit or the chain is very long. Most tests call build() first, which fills the
// shared pattern, instances and stars, then ask a query from one instance and compare the signed
// sum of multipliers it crossed. Queries that take a flag run in their own scope, so the check for
// leftover marks comes after the flag is gone. Collecting instances leaves numbers in
// order_number, which the tests set back to 0 by hand.
class PatternPathTest : public queries_test::QueriesTest {
 protected:
  // Four instances I0..I3 of a linear pattern, consecutive ones joined by a pattern star with
  // multipliers 1, 2 and 3.
  void build(int circular = 0, int instances = 0) {
    pattern = test_patterns::make_pattern_node(&dimension_system.counts, ctx(), circular, instances);
    for (int i = 0; i < 4; ++i) inst[i] = point(i, 0);
    // Classes 1 to 4 keep the instances apart: two nodes of equal class count as the same place,
    // and the path between them has step 0.
    number({inst[0], inst[1], inst[2], inst[3]});
    // The value counts positive from inst[i] to inst[i + 1] and negative the other way.
    for (int i = 0; i < 3; ++i) stars[i] = star(inst[i], inst[i + 1], pattern, PATTERN, i + 1.0);
  }
  ~PatternPathTest() override {
    // Null when a test works without a pattern, as the transform test does.
    if (pattern != nullptr) pattern->erase();
  }

  ZRV2_pattern_node* pattern = nullptr;
  ZRV2_g_node* inst[4] = {};
  star_pair stars[3] = {};
};

TEST_F(PatternPathTest, PathThreeSpokesApartAddsTheMultipliers) {
  build();
  int step = -1;
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_g_node> star_nodes;
  ASSERT_EQ(inst[0]->find_constraint_path(inst[3], pattern, &step, &nodes, &star_nodes, 0), 1);
  // 1 + 2 + 3, one multiplier per star crossed.
  EXPECT_EQ(step, 6);
  // One node per spoke, the target pushed first.
  EXPECT_EQ(graph_test::entries(nodes), (std::vector<ZRV2_g_node*>{inst[1], inst[2], inst[3]}));
  EXPECT_EQ(graph_test::entries(star_nodes), (std::vector<ZRV2_g_node*>{stars[0].star, stars[1].star, stars[2].star}));
  // Backwards the multipliers count negative.
  ASSERT_EQ(inst[3]->find_constraint_path(inst[1], pattern, &step, nullptr, nullptr, 0), 1);
  // From inst[3] back to inst[1]: -3 - 2. The stacks are optional, null here.
  EXPECT_EQ(step, -5);
  expect_no_marks();
}

TEST_F(PatternPathTest, SameClassNeedsNoWalkAndOtherOwnersGiveNoPath) {
  build();
  ZRV2_g_node* twin = point(0, 0);
  twin->identity_class = inst[0]->identity_class;
  int step = -1;
  EXPECT_EQ(inst[0]->find_constraint_path(twin, pattern, &step, nullptr, nullptr, 0), 1);
  // The step is written even without a walk, replacing the -1 set above.
  EXPECT_EQ(step, 0);
  ZRV2_g_node* other_owner = line();
  EXPECT_EQ(inst[0]->find_constraint_path(inst[3], other_owner, &step, nullptr, nullptr, 0), 0);
  EXPECT_EQ(inst[0]->find_constraint_path(nullptr, pattern, &step, nullptr, nullptr, 0), 0);
  expect_no_marks();
}

TEST_F(PatternPathTest, IdentityLinksAreWalkedWithoutChangingTheStep) {
  build();
  ZRV2_g_node* alias = point(3, 0);
  // Class 50 differs from the instances' 1 to 4, so only the identity link can lead to the alias.
  alias->identity_class = 50;
  identify(inst[3], alias);
  int step = 0;
  ASSERT_EQ(inst[0]->find_constraint_path(alias, pattern, &step, nullptr, nullptr, 0), 1);
  EXPECT_EQ(step, 6);
}

TEST_F(PatternPathTest, ExhaustedRecursionBudgetGivesUpAndSetsTheOverflowFlag) {
  build();
  dimension_system.recursion_budget = 100;  // one level of 76 fits, the second does not
  dimension_system.recursion_overflow = 0;
  int step = 0;
  EXPECT_EQ(inst[0]->find_constraint_path(inst[3], pattern, &step, nullptr, nullptr, 0), 0);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  // The first level takes 76 and leaves 24, too little for a second; giving up still hands the 76
  // back.
  EXPECT_EQ(dimension_system.recursion_budget, 100);
  expect_no_marks();
}

TEST_F(PatternPathTest, InstancesAreNumberedByAccumulatedStep) {
  build();
  ZRV2_stack<ZRV2_g_node> found;
  {
    ZRV2_auto_reset_flag flag(inst[1]);
    inst[1]->collect_pattern_instances(found, pattern, flag, 0, 0, nullptr);
  }
  EXPECT_EQ(found.count(), 4u);
  // Numbers are relative to the start, inst[1]: one star back gives -1, one forward 2, two forward
  // 2 + 3 = 5.
  EXPECT_EQ(inst[0]->order_number, -1);
  EXPECT_EQ(inst[1]->order_number, 0);
  EXPECT_EQ(inst[2]->order_number, 2);
  EXPECT_EQ(inst[3]->order_number, 5);
  for (ZRV2_g_node* g : inst) g->order_number = 0;
  expect_no_marks();
}

TEST_F(PatternPathTest, InstancesWithoutAPatternFollowTheKindMask) {
  build();
  ZRV2_stack<ZRV2_g_node> linear;
  {
    ZRV2_auto_reset_flag flag(inst[0]);
    inst[0]->collect_pattern_instances(linear, nullptr, flag, 1, 7, nullptr);
  }
  EXPECT_EQ(linear.count(), 4u);
  EXPECT_EQ(inst[3]->order_number, 0);  // no pattern given: no numbering
  ZRV2_stack<ZRV2_g_node> circular_only;
  {
    // Mask 2 does not admit this linear pattern, so the walk stays at its start and finds that
    // node alone.
    ZRV2_auto_reset_flag flag(inst[0]);
    inst[0]->collect_pattern_instances(circular_only, nullptr, flag, 2, 0, nullptr);
  }
  EXPECT_EQ(circular_only.count(), 1u);
  expect_no_marks();
}

TEST_F(PatternPathTest, ReferenceInstanceByStep) {
  build();
  EXPECT_EQ(zrv2_find_reference_node(inst[1], pattern, 2.0), inst[2]);
  EXPECT_EQ(zrv2_find_reference_node(inst[1], pattern, -1.0), inst[0]);
  // Seen from inst[1] the instances sit at -1, 0, 2 and 5; a step between two of them matches
  // nothing.
  EXPECT_EQ(zrv2_find_reference_node(inst[1], pattern, 4.0), nullptr);
  EXPECT_EQ(inst[1]->pattern_reference_node(pattern, 0.0), inst[1]);
  EXPECT_EQ(inst[1]->pattern_reference_node(line(), 0.0), nullptr);
  // Unlike a plain collection, this search clears the numbers it used.
  for (ZRV2_g_node* g : inst) EXPECT_EQ(g->order_number, 0);
  expect_no_marks();
}

TEST_F(PatternPathTest, CircularPathNeedsAKnownInstanceCount) {
  build(1, 0);
  int step = 0;
  int count = 0;
  EXPECT_EQ(inst[0]->find_circular_pattern_path(inst[2], &step, &count), 0);
  // The cast holds because build(1, 0) asked for a circular pattern; the count of 0 it was given
  // is why the first query failed.
  static_cast<ZRV2_circular_pattern_node*>(pattern)->set_instance_count(8);
  ASSERT_EQ(inst[0]->find_circular_pattern_path(inst[2], &step, &count), 1);
  // Multipliers 1 + 2; the instance count comes back separately.
  EXPECT_EQ(step, 3);
  EXPECT_EQ(count, 8);
}

TEST_F(PatternPathTest, SharedPatternAndPatternChain) {
  build();
  EXPECT_EQ(zrv2_share_pattern_node(inst[0], inst[3]), 1);
  ZRV2_g_node* loner = point(9, 9);
  EXPECT_EQ(zrv2_share_pattern_node(inst[0], loner), 0);
  ZRV2_stack<ZRV2_d_node> spokes;
  {
    ZRV2_auto_reset_flag flag(inst[0]);
    ASSERT_EQ(zrv2_find_pattern_chain(inst[0], inst[3], pattern, spokes, flag, nullptr), 1);
    EXPECT_EQ(spokes.count(), 3u);
    EXPECT_EQ(spokes.at(2), stars[0].at_first);  // the first step at the bottom
    // Checked while the flag is still alive, so it is the search itself that unmarked the nodes.
    for (ZRV2_g_node* g : inst) EXPECT_FALSE(flag.is_marked(g));
  }
  ZRV2_stack<ZRV2_d_node> none;
  ZRV2_auto_reset_flag flag(inst[0]);
  EXPECT_EQ(zrv2_find_pattern_chain(inst[0], loner, pattern, none, flag, nullptr), 0);
  // A failed search leaves no partial chain on the stack.
  EXPECT_EQ(none.count(), 0u);
}

// A pattern as long as a host may make it: the instance walk and the chain search hold their place
// on work stacks, not on the call stack, and leave no mark behind.
TEST_F(PatternPathTest, LongPatternIsWalkedWithoutDeepCalls) {
  constexpr int kInstances = 40000;
  // Stored in the fixture's member so that the destructor erases it; build() would add four
  // instances of its own.
  pattern = test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0);
  std::vector<ZRV2_g_node*> row;
  row.reserve(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    row.push_back(point(i, 0));
    row.back()->identity_class = i + 1;
  }
  for (int i = 0; i + 1 < kInstances; ++i) star(row[i], row[i + 1], pattern, PATTERN, 1.0);
  ZRV2_stack<ZRV2_g_node> found;
  {
    ZRV2_auto_reset_flag flag(row[0]);
    row[0]->collect_pattern_instances(found, pattern, flag, 0, 0, nullptr);
  }
  EXPECT_EQ(found.count(), static_cast<std::size_t>(kInstances));
  // Every multiplier is 1, so an instance's number equals its index in the row: 39999 for the
  // last.
  EXPECT_EQ(row[kInstances - 1]->order_number, kInstances - 1);
  EXPECT_EQ(row[kInstances / 2]->order_number, kInstances / 2);
  for (ZRV2_g_node* g : row) g->order_number = 0;
  ZRV2_stack<ZRV2_d_node> spokes;
  {
    ZRV2_auto_reset_flag flag(row[0]);
    ASSERT_EQ(zrv2_find_pattern_chain(row[0], row[kInstances - 1], pattern, spokes, flag, nullptr), 1);
  }
  // One spoke per step, so one fewer than the instances.
  EXPECT_EQ(spokes.count(), static_cast<std::size_t>(kInstances - 1));
  expect_no_marks();
}

TEST_F(PatternPathTest, TransformStepThroughAnEqualRelativeTransform) {
  ZRV2_g_node* owner = point(5, 5);
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  number({owner, a, b});
  // The star's value stays at 0, so the step of 1 or -1 below comes from the order of its ends,
  // not from a multiplier.
  star(a, b, owner, EQUAL_RELATIVE_TRANSFORM_END);
  int step = 0;
  ASSERT_EQ(a->transform_step_to(b, owner, &step, 0), 1);
  EXPECT_EQ(step, 1);
  ASSERT_EQ(b->transform_step_to(a, owner, &step, 0), 1);
  EXPECT_EQ(step, -1);
  EXPECT_EQ(a->transform_step_to(b, line(), &step, 0), 0);
  EXPECT_EQ(a->lies_on_transform_axis(owner), 0);
  // The owner is a plain point rather than a pattern, so there is no instance to find by step.
  EXPECT_EQ(a->pattern_reference_node(owner, 1.0), nullptr);
}

}  // namespace

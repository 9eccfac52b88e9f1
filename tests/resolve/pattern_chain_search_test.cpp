/*
 * Tests a search that walks from one node to another along pattern constraints and returns the
 * node a given number of instances away, or null. The fixture builds a short chain of points whose
 * links each report a signed step, and joins two of its nodes by an identity that adds no step.
 * The tests then vary what the walk may cross: the pattern it follows, the star state it asks for,
 * one excluded constraint and the recursion budget.
 */
#include <memory>

#include "resolve/pattern_chain_search.h"

#include "nodes/graph_walk_fixture.h"
#include "sets/pattern_node.h"
#include "support/pattern_nodes.h"

namespace {

// A PATTERN constraint of one pattern: its ends are `steps` instances apart, first to second.
class StepDNode : public ZRV2_d_node {
 public:
  StepDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_g_node* pattern_node, int step_count)
      : ZRV2_d_node(nullptr, a, b, list, PATTERN, nullptr, 0),
        first(a),
        second(b),
        pattern(pattern_node),
        steps(step_count) {}
  ZRV2_g_node* star_end_forward_2() override { return pattern; }
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override {
    return g == first ? second : g == second ? first : nullptr;
  }
  // The sign follows the direction of travel, so walking the chain backwards sums to a negative
  // offset: p3 to p0 gives -1 + 0 - 1 - 1 = -3.
  double pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) override {
    if (a == first && b == second) return steps;
    if (a == second && b == first) return -steps;
    return 0.0;
  }
  int star_in_state_1_or_3() override { return state_13; }
  int star_in_state_2_or_3() override { return state_23; }

  ZRV2_g_node* first;
  ZRV2_g_node* second;
  ZRV2_g_node* pattern;
  int steps;
  // With these defaults a star passes a search that asks for state 1 or 3 and fails one that asks
  // for state 2 or 3.
  int state_13 = 1;
  int state_23 = 0;
};

class PatternChainSearchTest : public graph_test::GraphTest {
 protected:
  // p0 -(+1)- p1 -(+1)- p2 = q2 -(+1)- p3 along the pattern.
  void build(ZRV2_pattern_node* pattern) {
    p0 = point(0, 0);
    p1 = point(1, 0);
    p2 = point(2, 0);
    // A separate node at the same place as p2. Since s23 starts here and not at p2, p3 can be
    // reached only through the identity.
    q2 = point(2, 0);
    p3 = point(3, 0);
    s01 = new StepDNode(p0, p1, &dims, pattern, 1);
    s12 = new StepDNode(p1, p2, &dims, pattern, 1);
    same = identify(p2, q2);
    s23 = new StepDNode(q2, p3, &dims, pattern, 1);
  }

  // Each holder must be declared before the reference bound to it, because members are initialised
  // in declaration order.
  test_patterns::pattern_holder linear_holder{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0)};
  ZRV2_pattern_node& linear_pattern = *linear_holder;
  test_patterns::pattern_holder ring_holder{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 1, 6)};
  ZRV2_pattern_node& ring = *ring_holder;
  ZRV2_g_node *p0 = nullptr, *p1 = nullptr, *p2 = nullptr, *q2 = nullptr, *p3 = nullptr;
  StepDNode *s01 = nullptr, *s12 = nullptr, *s23 = nullptr;
  ZRV2_d_node* same = nullptr;
};

TEST_F(PatternChainSearchTest, FindsTheNodeAtAnOffsetAcrossIdentities) {
  build(&linear_pattern);
  ZRV2_pattern_chain_search search(&linear_pattern, 0, 0);
  EXPECT_EQ(search.find(p0, 0, nullptr), p0);
  EXPECT_EQ(search.find(p0, 2, nullptr), p2);
  EXPECT_EQ(search.find(p0, 3, nullptr), p3);
  EXPECT_EQ(search.find(p3, -3, nullptr), p0);
  // The chain ends at offset 3 and a linear pattern does not wrap, so 5 and -1 both find nothing.
  EXPECT_EQ(search.find(p0, 5, nullptr), nullptr);
  EXPECT_EQ(search.find(p0, -1, nullptr), nullptr);
  // The identity is the only way to p3.
  EXPECT_EQ(search.find(p0, 3, same), nullptr);
  // p2 is reached through s01 and s12, before the identity, so excluding it changes nothing.
  EXPECT_EQ(search.find(p0, 2, same), p2);
  EXPECT_TRUE(search.stack.empty());
  expect_no_marks();
}

TEST_F(PatternChainSearchTest, CircularInstancesWrapRound) {
  build(&ring);
  ZRV2_pattern_chain_search search(&ring, 0, 0);
  // With six instances, 7 - 6 = 1 is p1 and -4 + 6 = 2 is p2.
  EXPECT_EQ(search.find(p0, 7, nullptr), p1);
  EXPECT_EQ(search.find(p0, -4, nullptr), p2);
  EXPECT_EQ(search.find(p0, 6, nullptr), p0);
  EXPECT_TRUE(ring.same_instance(-1, 5));
  EXPECT_FALSE(ring.same_instance(1, 2));
  test_patterns::pattern_holder no_count_holder{
      test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 1, 0)};
  ZRV2_pattern_node& no_count = *no_count_holder;
  // Instances 1 and 7 differ by six, but a circular pattern with a count of zero has no period to
  // wrap by.
  EXPECT_FALSE(no_count.same_instance(1, 7));
  EXPECT_FALSE(linear_pattern.same_instance(1, 7));
  expect_no_marks();
}

TEST_F(PatternChainSearchTest, OtherPatternsAndStarStatesAreNotCrossed) {
  build(&linear_pattern);
  ZRV2_pattern_chain_search other(&ring, 0, 0);
  EXPECT_EQ(other.find(p0, 1, nullptr), nullptr);
  // Bit 1 asks for a star in state 1 or 3, bit 2 for state 2 or 3.
  ZRV2_pattern_chain_search first_state(&linear_pattern, 0, 2);
  EXPECT_EQ(first_state.find(p0, 1, nullptr), p1);
  ZRV2_pattern_chain_search second_state(&linear_pattern, 0, 4);
  EXPECT_EQ(second_state.find(p0, 1, nullptr), nullptr);
  s01->state_23 = 1;
  EXPECT_EQ(second_state.find(p0, 1, nullptr), p1);
  std::int32_t step = 0;
  EXPECT_EQ(second_state.step_over(p1, s01, step), p0);
  EXPECT_EQ(step, -1);
  // The identity is crossed although this search asks for a star state, and it sets the step to 0,
  // replacing the -1 left by the call before.
  EXPECT_EQ(second_state.step_over(p2, same, step), q2);
  EXPECT_EQ(step, 0);
  expect_no_marks();
}

TEST_F(PatternChainSearchTest, ExhaustedBudgetStopsTheWalkAndSetsTheOverflowFlag) {
  build(&linear_pattern);
  dimension_system.recursion_budget = 100;
  dimension_system.recursion_overflow = 0;
  ZRV2_pattern_chain_search search(&linear_pattern, 0, 0);
  EXPECT_EQ(search.find(p0, 3, nullptr), nullptr);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  // The budget reads 100 again after the stopped walk, so one search does not use up the allowance
  // of the next.
  EXPECT_EQ(dimension_system.recursion_budget, 100);
  // A later search with budget to spare does not clear the flag.
  dimension_system.recursion_budget = 400000;
  EXPECT_EQ(search.find(p0, 3, nullptr), p3);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  expect_no_marks();
}

TEST_F(PatternChainSearchTest, NullArgumentsFindNothing) {
  ZRV2_pattern_chain_search search(nullptr, 0, 0);
  EXPECT_EQ(search.find(nullptr, 0, nullptr), nullptr);
  // Offset 0 normally returns the start node itself, but without a pattern even that match is
  // refused.
  EXPECT_EQ(search.find(point(), 0, nullptr), nullptr);
  expect_no_marks();
}

}  // namespace

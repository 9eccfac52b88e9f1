// The graph search framework: visiting order of both strategies, marks, records, the recursion
// budget and the steps of variables and equations.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "manager/auto_flag.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"

namespace {

using graph_test::GraphTest;

// Records the order of acceptance and every after_visit call.
class Recorder : public ZRV2_all_connected_data {
 public:
  using ZRV2_all_connected_data::ZRV2_all_connected_data;
  int accept_g_node(ZRV2_g_node* node) override {
    accepted.push_back(node);
    return 1;
  }
  int after_visit(ZRV2_g_node* node, ZRV2_ap_node* via) override {
    visits.push_back({node, via});
    return 0;
  }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return go_on; }
  struct Visit {
    ZRV2_g_node* node;
    ZRV2_ap_node* via;
  };
  std::vector<ZRV2_g_node*> accepted;
  std::vector<Visit> visits;
  int go_on = 0;
};

class SearchTest : public GraphTest {
 protected:
  std::uint32_t* pool() { return &ctx()->flag_pool; }
};

TEST_F(SearchTest, BothStrategiesVisitDepthFirstInOfferOrder) {
  // a - b - d and a - c - e: a offers its newest link first (c), so c's branch comes first.
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_g_node* d = point(3, 0);
  ZRV2_g_node* e = point(4, 0);
  join(a, b, DISTANCE);
  join(b, d, DISTANCE);
  join(a, c, DISTANCE);
  join(c, e, DISTANCE);
  const std::vector<ZRV2_g_node*> expected{a, c, e, b, d};

  Recorder recursive(pool());
  ZRV2_stack<ZRV2_s_node> record;
  EXPECT_EQ(a->search_recursive(&recursive, &record, 1, 1), 1);
  EXPECT_EQ(recursive.accepted, expected);
  // The record holds every node once; copied newest first, so the start ends on top.
  ASSERT_EQ(record.count(), 5u);
  EXPECT_EQ(record.at(0), a);
  expect_no_marks();

  Recorder explicit_stack(pool());
  ZRV2_stack<ZRV2_s_node> seen;
  a->search_with_stack(&explicit_stack, &seen, 1, nullptr);
  EXPECT_EQ(explicit_stack.accepted, expected);
  EXPECT_EQ(graph_test::sorted(graph_test::entries(seen)), graph_test::sorted(graph_test::entries(record)));
  expect_no_marks();
}

TEST_F(SearchTest, SecondReachCallsAfterVisitWithTheNewViaButDoesNotExpandAgain) {
  // Two constraints between a and b: the one crossed is not crossed back, the other is offered and
  // finds b marked.
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* first = join(a, b, DISTANCE);
  ZRV2_d_node* second = join(a, b, COINCIDENT);
  (void)first;
  Recorder visitor(pool());
  a->search_recursive(&visitor, nullptr, 1, 1);
  EXPECT_EQ(visitor.accepted, (std::vector<ZRV2_g_node*>{a, b}));
  // a's newest link (second) is followed first; from b, the first constraint leads back to a, which
  // is marked; then b's step ends; then a offers b again over the first constraint.
  ASSERT_EQ(visitor.visits.size(), 4u);
  EXPECT_EQ(visitor.visits[0].node, a);  // a reached again from b
  EXPECT_EQ(visitor.visits[1].node, b);
  EXPECT_EQ(visitor.visits[1].via, second->second_link());
  EXPECT_EQ(visitor.visits[2].node, b);  // b reached again over the other constraint
  EXPECT_EQ(visitor.visits[2].via, first->second_link());
  EXPECT_EQ(visitor.visits[3].node, a);
  EXPECT_EQ(visitor.visits[3].via, nullptr);
  expect_no_marks();
}

TEST_F(SearchTest, PreMarkedStartIsListedOnlyByTheExplicitStackSearch) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  join(a, b, DISTANCE);
  {
    Recorder visitor(pool());
    visitor.set_mark(a);
    ZRV2_stack<ZRV2_s_node> record;
    a->search_recursive(&visitor, &record, 1, 0);
    EXPECT_TRUE(record.empty());
    EXPECT_TRUE(visitor.accepted.empty());
    ASSERT_EQ(visitor.visits.size(), 1u);  // only after_visit on the start
    // Nodes pre-marked by the caller are not recorded, so their bit stays.
    EXPECT_TRUE(visitor.is_marked(a));
    visitor.mark->clear_mark(a);
    visitor.release_mark();
  }
  {
    Recorder visitor(pool());
    visitor.set_mark(a);
    ZRV2_stack<ZRV2_s_node> record;
    a->search_with_stack(&visitor, &record, 0, nullptr);
    ASSERT_EQ(record.count(), 1u);
    EXPECT_EQ(record.at(0), a);
    EXPECT_TRUE(visitor.accepted.empty());
    visitor.mark->clear_mark(a);
    visitor.release_mark();
  }
  expect_no_marks();
}

TEST_F(SearchTest, CallerMarkLearnsEveryMarkedNode) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  join(a, b, DISTANCE);
  {
    ZRV2_auto_reset_flag mark(pool());
    Recorder visitor(mark);
    a->search_recursive(&visitor, nullptr, 0, 0);  // the caller's mark clears the nodes
    EXPECT_EQ(mark.marked().count(), 2u);
  }
  expect_no_marks();
}

TEST_F(SearchTest, BudgetIsGivenBackAndOverflowOnlyEverSet) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  join(a, b, DISTANCE);
  const std::int32_t before = dimension_system.recursion_budget;
  Recorder visitor(pool());
  a->search_recursive(&visitor, nullptr, 1, 1);
  EXPECT_EQ(dimension_system.recursion_budget, before);
  EXPECT_EQ(dimension_system.recursion_overflow, 0);

  // With the budget already negative, the base visitor visits nothing at all.
  dimension_system.recursion_budget = 50;
  Recorder starved(pool());
  EXPECT_EQ(a->search_recursive(&starved, nullptr, 1, 1), 1);
  EXPECT_TRUE(starved.accepted.empty());
  EXPECT_TRUE(starved.visits.empty());
  EXPECT_EQ(dimension_system.recursion_budget, 50);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);

  // A later search that stays within the budget does not clear the flag.
  dimension_system.recursion_budget = before;
  Recorder again(pool());
  a->search_recursive(&again, nullptr, 1, 1);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  expect_no_marks();
}

TEST_F(SearchTest, LongChainIsCutAtTheBudgetUnlessTheVisitorGoesOnWithStacks) {
  // A chain of 300 points under a budget of 200 levels.
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i < 300; ++i) chain.push_back(point(i, 0));
  for (int i = 0; i + 1 < 300; ++i) join(chain[i], chain[i + 1], DISTANCE);
  const std::int32_t budget = 200 * kSearchBudgetPerLevel;

  dimension_system.recursion_budget = budget;
  Recorder cut(pool());
  ZRV2_stack<ZRV2_s_node> record;
  chain[0]->search_recursive(&cut, &record, 1, 1);
  EXPECT_EQ(cut.accepted.size(), 200u);
  EXPECT_EQ(record.count(), 200u);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  expect_no_marks();

  dimension_system.recursion_overflow = 0;
  Recorder whole(pool());
  whole.go_on = 1;
  ZRV2_stack<ZRV2_s_node> all;
  chain[0]->search_recursive(&whole, &all, 1, 1);
  EXPECT_EQ(whole.accepted, chain);
  EXPECT_EQ(all.count(), 300u);  // the explicit-stack part records onto the same record stack
  EXPECT_EQ(dimension_system.recursion_budget, budget);
  expect_no_marks();
}

TEST_F(SearchTest, ExplicitStackSearchHasNoDepthLimit) {
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i < 400; ++i) chain.push_back(point(i, 0));
  for (int i = 0; i + 1 < 400; ++i) join(chain[i], chain[i + 1], DISTANCE);
  dimension_system.recursion_budget = -1;  // not consulted
  Recorder visitor(pool());
  chain[0]->search_with_stack(&visitor, nullptr, 1, nullptr);
  EXPECT_EQ(visitor.accepted, chain);
  expect_no_marks();
}

TEST_F(SearchTest, VariablesAndEquationsAreEnteredOnlyWhenTheVisitorFollowsThem) {
  // x and y are terms of one equation; the search from x reaches y only through the equation.
  auto* x = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  auto* y = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  auto* equation = new ZRV2_e_node(&dims, 0.0);
  x->add_equation_term(equation, 1.0);
  y->add_equation_term(equation, -1.0);

  class Terms : public Recorder {
   public:
    using Recorder::Recorder;
    int follow_cf_node(ZRV2_ap_node*) override { return follow; }
    int accept_e_node(ZRV2_e_node* e) override {
      equations.push_back(e);
      return 1;
    }
    int follow = 0;
    std::vector<ZRV2_e_node*> equations;
  };
  {
    Terms base(pool());
    x->search_recursive(&base, nullptr, 1, 1);
    EXPECT_TRUE(base.equations.empty());
  }
  {
    Terms through(pool());
    through.follow = 1;
    ZRV2_stack<ZRV2_s_node> record;
    x->search_recursive(&through, &record, 1, 1);
    EXPECT_EQ(through.equations, (std::vector<ZRV2_e_node*>{equation}));
    EXPECT_EQ(graph_test::sorted(graph_test::entries(record)),
              graph_test::sorted(std::vector<ZRV2_s_node*>{x, y, equation}));
    EXPECT_EQ(equation->mark_word, 0u);
  }
  expect_no_marks();
}

TEST_F(SearchTest, NullArgumentsAndAnExhaustedPoolVisitNothing) {
  ZRV2_g_node* a = point();
  EXPECT_EQ(a->search_recursive(nullptr, nullptr, 1, 1), 1);
  a->search_with_stack(nullptr, nullptr, 1, nullptr);
  EXPECT_EQ(zrv2_search_recursive(nullptr, nullptr, nullptr, 1, 1), 1);

  const std::uint32_t saved = ctx()->flag_pool;
  ctx()->flag_pool = 0xFFFFFFFFu;
  Recorder visitor(pool());
  EXPECT_EQ(visitor.bit(), 0u);
  a->search_recursive(&visitor, nullptr, 1, 0);
  EXPECT_TRUE(visitor.accepted.empty());
  EXPECT_EQ(a->mark_word, 0u);
  ctx()->flag_pool = saved;
  expect_no_marks();
}

// A constraint between two members of one set is crossed only inside a set that may change shape:
// a rigid set holds its members to each other already, a scalable one does not. The plain visitor
// does not enter the set node itself, so from one member the other is reached only over that
// constraint.
TEST(SearchSetMembersTest, ConstraintInsideARigidSetIsNeverCrossed) {
  for (const bool rigid : {true, false}) {
    SCOPED_TRACE(rigid ? "rigid set" : "scalable set");
    zrv_test::FakeApplication app;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    ZRV2_idimension_system* const sys = h->manager->root_system;
    ZRV2_manager_globals* const ctx = h->manager->context;
    ZRV2_g_node* const a = ZRV_add_g(h, app.add_point(0, 0));
    ZRV2_g_node* const b = ZRV_add_g(h, app.add_point(1, 0));
    ZRV2_g_node* const outside = ZRV_add_g(h, app.add_point(5, 5));
    ZRV2_node_list dims;
    new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
    new ZRV2_d_node(nullptr, a, outside, &dims, DISTANCE, nullptr, 0);
    ZRV2_g_node* set = nullptr;
    if (rigid)
      set = new ZRV2_set_g_node(nullptr, &sys->unknown_list, &sys->statistics, ctx, 1);
    else
      set = new ZRV2_scalable_set_g_node(nullptr, &sys->unknown_list, &sys->statistics, ctx, 1);
    ASSERT_TRUE(sys->move_to_set(a, set));
    ASSERT_TRUE(sys->move_to_set(b, set));
    ASSERT_NE(dims.head, nullptr);
    EXPECT_EQ(static_cast<ZRV2_d_node*>(dims.head)->is_within_one_set() + static_cast<ZRV2_d_node*>(dims.head->next)->is_within_one_set(), 1);

    Recorder visitor(&ctx->flag_pool);
    a->search_recursive(&visitor, nullptr, 1, 1);
    const bool reached_b = std::find(visitor.accepted.begin(), visitor.accepted.end(), b) != visitor.accepted.end();
    const bool reached_outside =
        std::find(visitor.accepted.begin(), visitor.accepted.end(), outside) != visitor.accepted.end();
    EXPECT_EQ(reached_b, !rigid);
    EXPECT_TRUE(reached_outside);  // a constraint leaving the set is crossed in both
    EXPECT_EQ(ctx->flag_pool, 0u);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    ZRV_delete_dimension_system(h);
  }
}

}  // namespace

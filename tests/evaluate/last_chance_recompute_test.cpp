// The final phase of a last-chance solve: the nodes computed again from their resolution records
// after a successful attempt, walked in resolved-list order with the last-chance permission off.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "manager/auto_flag.h"
#include "numeric/last_chance_subdiag.h"
#include "resolve_fixture.h"

namespace evaluate_resolve_test {
namespace {

// A node whose computation is scripted and records the permission it saw.
class RecordingNode : public ScriptedNode {
 public:
  using ScriptedNode::ScriptedNode;
  int evaluate_constraints(evaluate_record& record) override {
    if (log != nullptr) log->push_back(this);
    if (system_seen != nullptr) permissions.push_back(system_seen->positions_current);
    pass_seen = record.second_pass;
    return computes;
  }
  std::vector<ZRV2_g_node*>* log = nullptr;
  ZRV2_idimension_system* system_seen = nullptr;
  std::vector<int> permissions;
  int computes = 1;
  int pass_seen = -1;
};

class LastChanceRecomputeTest : public ResolveFixture {
 protected:
  LastChanceRecomputeTest() : computed(std::make_unique<ZRV2_auto_reset_flag>(&m->context->flag_pool)) {
    s->compute_flag = computed.get();
  }
  ~LastChanceRecomputeTest() override {
    s->compute_flag = nullptr;
    computed.reset();  // clears its mark from the nodes while they live
    clear_lists();
  }
  // Resolved-list nodes in the given order.
  RecordingNode* node() {
    auto* n = new RecordingNode(app.add_point(0, 0), &s->unknown_list, kGKindPoint, &s->counts, m->context, 0, 0, 0, 0);
    // At the tail: the list keeps creation order.
    n->move_to_list(&s->resolved_list, nullptr);
    n->move_to_back();
    n->log = &order;
    n->system_seen = s;
    n->set_status(WELL_DEF, 0);
    return n;
  }

  std::unique_ptr<ZRV2_auto_reset_flag> computed;  // the compute pass's mark
  std::vector<ZRV2_g_node*> order;
};

TEST_F(LastChanceRecomputeTest, ListedNodesAreComputedAgainInResolvedOrderWithThePermissionOff) {
  RecordingNode* a = node();
  RecordingNode* b = node();
  RecordingNode* c = node();
  ASSERT_EQ(members(s->resolved_list), (std::vector<ZRV2_node*>{a, b, c}));
  ZRV2_lc_recompute_list list(&m->context->flag_pool, s);
  list.add(c);
  list.add(a);
  list.add(a);  // once only
  EXPECT_EQ(list.nodes.count(), 2u);
  ZRV2_auto_reset_flag earlier(&m->context->flag_pool);
  earlier.mark(b);

  s->positions_current = 1;
  EXPECT_TRUE(list.recompute(1, 0, earlier));
  EXPECT_EQ(order, (std::vector<ZRV2_g_node*>{a, c}));
  EXPECT_EQ(a->permissions, std::vector<int>{0});
  EXPECT_EQ(c->permissions, std::vector<int>{0});
  EXPECT_EQ(a->pass_seen, 1);
  EXPECT_EQ(s->positions_current, 1);
  EXPECT_TRUE(computed->is_marked(a));
  EXPECT_TRUE(computed->is_marked(c));
  EXPECT_FALSE(computed->is_marked(b));
  // The earlier node was told and lost the mark.
  EXPECT_FALSE(earlier.is_marked(b));
  list.clear();
  EXPECT_FALSE(list.contains(a));
}

TEST_F(LastChanceRecomputeTest, AFailedRecomputationIsUnderDefinedAndLosesTheComputedMark) {
  RecordingNode* a = node();
  RecordingNode* b = node();
  b->computes = 0;
  computed->mark(b);
  ZRV2_lc_recompute_list list(&m->context->flag_pool, s);
  list.add(a);
  list.add(b);
  ZRV2_auto_reset_flag earlier(&m->context->flag_pool);
  s->positions_current = 1;
  EXPECT_FALSE(list.recompute(0, 0, earlier));
  EXPECT_EQ(order, (std::vector<ZRV2_g_node*>{a, b}));
  EXPECT_TRUE(computed->is_marked(a));
  EXPECT_FALSE(computed->is_marked(b));
  EXPECT_EQ(b->status, UNDER_DEF);
  // No nested last chance was run: the permission stayed off during the walk and is back on.
  EXPECT_EQ(s->modes.size(), 0u);
  EXPECT_EQ(s->positions_current, 1);
}

TEST_F(LastChanceRecomputeTest, AnEmptyListComputesNothingAndReleasesTheEarlierNodes) {
  RecordingNode* a = node();
  RecordingNode* b = node();
  ZRV2_lc_recompute_list list(&m->context->flag_pool, s);
  ZRV2_auto_reset_flag earlier(&m->context->flag_pool);
  earlier.mark(a);
  earlier.mark(b);
  EXPECT_TRUE(list.recompute(0, 0, earlier));
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(earlier.is_marked(a));
  EXPECT_FALSE(earlier.is_marked(b));
}

TEST_F(LastChanceRecomputeTest, ExtraDependentsAreNotMadeUnderDefinedWhenTheyFail) {
  RecordingNode* failed = node();
  RecordingNode* a = node();
  RecordingNode* b = node();
  b->computes = 0;
  ZRV2_last_chance_subdiag sub(failed, m->context, &s->counts);
  EXPECT_TRUE(sub.recompute_extra_dependents(1, 0));  // nothing listed
  for (RecordingNode* n : {b, a}) {
    sub.extra_mark.mark(n);
    sub.extra_dependents.push(n);
  }
  s->all_computed = 1;
  s->positions_current = 1;
  EXPECT_FALSE(sub.recompute_extra_dependents(1, 0));
  EXPECT_EQ(order, (std::vector<ZRV2_g_node*>{a, b}));
  EXPECT_EQ(s->all_computed, 0);
  EXPECT_EQ(s->positions_current, 1);
  EXPECT_NE(b->status, UNDER_DEF);
  EXPECT_TRUE(computed->is_marked(a));
}

}  // namespace
}  // namespace evaluate_resolve_test

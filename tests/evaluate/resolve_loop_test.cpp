// Resolve loop of a dimension system: resolving single nodes and whole queues, pruning scaling
// constraints of stuck nodes, and the stuck-state strategies down to the numerical fallback.

#include "resolve_fixture.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"

using evaluate_resolve_test::in;
using evaluate_resolve_test::ResolveFixture;
using evaluate_resolve_test::ScriptedNode;

namespace {

// Runs the real resolve code of a dimension system against scripted nodes and subdiagrams, so each
// test decides which steps succeed. A test puts nodes straight into one of the system's lists,
// calls one resolve method on the system, and reads the outcome from the list each node ends in,
// its status and the subdiagram log. No test here sets script_passes, so resolve_more runs the
// inherited loop rather than the recording stub. The tests go from single nodes and queues,
// through pruning and the stuck state, to the all-numerical mode.
class ResolveLoopTest : public ResolveFixture {};

// A constraint that scales a set (the kind is irrelevant to the pruning).
class ScalingConstraint : public ZRV2_d_node {
 public:
  ScalingConstraint(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0) {}
  // This answer is what separates the constraint from a plain one of the same DISTANCE kind, so
  // the pruning test can tell that the kind plays no part.
  int is_scaling() override { return 1; }
};

}  // namespace

TEST_F(ResolveLoopTest, ResolveNodeFilesAFailureAsUnresolved) {
  ScriptedNode* placed = point(&s->unknown_list);
  placed->resolves = 1;
  ScriptedNode* stuck = point(&s->unknown_list);
  EXPECT_EQ(s->resolve_node(placed, 0), 1);
  EXPECT_EQ(s->resolve_node(stuck, 0), 1);
  // A null node also gives 1, as does the node that fails, so the return value does not tell
  // whether a node was placed; only the list does.
  EXPECT_EQ(s->resolve_node(nullptr, 0), 1);
  EXPECT_TRUE(in(s->resolved_list, placed));
  EXPECT_TRUE(in(s->unresolved_list, stuck));
}

TEST_F(ResolveLoopTest, ResolveAllOfListEmptiesTheListOneNodeAtATime) {
  ZRV2_ds_g_node_list queue(s);
  EXPECT_EQ(s->resolve_all_of_list(&queue), 0);
  EXPECT_EQ(s->resolve_all_of_list(nullptr), 0);
  ScriptedNode* a = point(&queue);
  a->resolves = 1;
  // Keeps resolves at 0, so the middle node fails; its neighbours must still be tried, once each.
  ScriptedNode* b = point(&queue);
  ScriptedNode* c = point(&queue);
  c->resolves = 1;
  EXPECT_EQ(s->resolve_all_of_list(&queue), 1);
  EXPECT_EQ(queue.head, nullptr);
  EXPECT_TRUE(in(s->resolved_list, a));
  EXPECT_TRUE(in(s->unresolved_list, b));
  EXPECT_TRUE(in(s->resolved_list, c));
  for (ScriptedNode* n : {a, b, c}) EXPECT_EQ(n->resolve_calls, 1);
}

TEST_F(ResolveLoopTest, PruneToResolveReleasesScalingConstraintsOnlyWithScalableSets) {
  ScriptedNode* stuck = point(&s->unresolved_list);
  ScriptedNode* other = point(&s->resolved_list);
  auto* scaling = new ScalingConstraint(stuck, other, &s->d_list);
  auto* plain = new ZRV2_d_node(nullptr, stuck, other, &s->d_list, DISTANCE, nullptr, 0);
  const int before = scaling->status;

  EXPECT_EQ(s->prune_to_resolve(), 0);
  EXPECT_EQ(scaling->status, before);
  EXPECT_TRUE(in(s->unresolved_list, stuck));

  // The count is set by hand without any set node, which shows that the counter alone opens the
  // way to pruning.
  s->counts.uni_scalable_sets = 1;
  EXPECT_EQ(s->prune_to_resolve(), 1);
  EXPECT_EQ(scaling->status, 13);  // PRUNED
  EXPECT_FALSE(scaling->first_link()->is_active());
  EXPECT_NE(plain->status, 13);
  EXPECT_TRUE(in(s->unknown_list, stuck));
  // The far end was already resolved, yet losing the constraint sends it back to unknown along
  // with the stuck node.
  EXPECT_TRUE(in(s->unknown_list, other));
}

TEST_F(ResolveLoopTest, StuckWithoutUnresolvedNodesOrWithAChainGivesUp) {
  // 7 is a value the call would not leave by itself, so reading 0 afterwards proves that the flag
  // was written.
  int aborted = 7;
  EXPECT_EQ(s->resolve_when_stuck(1, &aborted), 0);
  EXPECT_EQ(aborted, 0);
  point(&s->unresolved_list);
  // The ordinary point beside it could seed a subdiagram, but one chain in the list is enough to
  // stop before any is made.
  ScriptedNode* chain = node_of_kind(&s->unresolved_list, kGKindChain);
  EXPECT_EQ(s->resolve_when_stuck(1, &aborted), 0);
  EXPECT_TRUE(s->log.seeds.empty());
  EXPECT_TRUE(in(s->unresolved_list, chain));
}

TEST_F(ResolveLoopTest, StuckStrategiesEndInTwoNumericalTries) {
  struct Case {
    const char* name;
    int mode;
    int outcome;
    int expected;
    std::vector<int> tries;
    int hook_d_calls;
  };
  const Case cases[] = {
      {"standard, nothing solves", ZRV_STANDARD_SOLVE, 0, 0, {1, 0}, 1},
      {"relaxation, nothing solves", ZRV_RELAXATION_SOLVE, 0, 0, {1, 0}, 0},
      {"first try solves", ZRV_STANDARD_SOLVE, 1, 1, {1}, 1},
  };
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode* set = node_of_kind(&s->unresolved_list, kGKindScalableSet);
    point(&s->unresolved_list);
    set_mode(c.mode);
    // Each subdiagram returns this from analyse_and_solve: with 0 both tries run, with 1 the first
    // try ends the search.
    s->outcome = c.outcome;
    s->log = {};
    int aborted = 7;
    EXPECT_EQ(s->resolve_when_stuck(0, &aborted), c.expected);
    EXPECT_EQ(aborted, 0);
    // The set is told its kind in every mode; only outside relaxation it updates its members.
    EXPECT_EQ(set->set_kinds, std::vector<int>{0});
    EXPECT_EQ(set->hook_d_calls, c.hook_d_calls);
    std::vector<int> tries;
    // Several subdiagrams may be seeded within one try, so runs of equal values are merged: 1, 1,
    // 0, 0 becomes 1, 0.
    for (std::size_t i = 0; i < s->log.first_tries.size(); ++i)
      if (i == 0 || s->log.first_tries[i] != s->log.first_tries[i - 1]) tries.push_back(s->log.first_tries[i]);
    EXPECT_EQ(tries, c.tries);
    // Nodes left over from this case would be picked up as stuck nodes by the next one.
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unresolved_list)})
      while (list->head != nullptr) list->head->erase();
  }
}

TEST_F(ResolveLoopTest, AbortWhileStuckEndsQuietlyWithTheFlag) {
  set_option(ZRV2_option_table::ABORT, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  point(&s->unresolved_list);
  int aborted = 0;
  // The result is 0 as for an ordinary failure, so the caller can tell an abort only by the flag.
  EXPECT_EQ(s->resolve_when_stuck(0, &aborted), 0);
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(s->log.seeds.empty());
}

TEST_F(ResolveLoopTest, EmptyUnknownListEndsTheLoopAtOnce) {
  EXPECT_EQ(s->resolve_more(1), 1);
  EXPECT_TRUE(s->log.seeds.empty());
  EXPECT_EQ(s->unresolved_list.head, nullptr);
}

TEST_F(ResolveLoopTest, AllNumericalSendsEveryUnknownNodeToTheFallbackOnly) {
  m->context->all_numerical = 1;
  ScriptedNode* a = point(&s->unknown_list);
  // Would succeed if asked, so finding it unresolved below shows that resolve was skipped, not
  // that it failed.
  a->resolves = 1;
  ScriptedNode* b = point(&s->unknown_list);
  EXPECT_EQ(s->resolve_more(1), 1);
  EXPECT_EQ(a->resolve_calls, 0);  // no constructive resolution
  EXPECT_EQ(s->log.seeds.size(), 2u);
  for (int first_try : s->log.first_tries) EXPECT_EQ(first_try, 0);
  EXPECT_EQ(s->unknown_list.head, nullptr);
  EXPECT_TRUE(in(s->unresolved_list, a));
  EXPECT_TRUE(in(s->unresolved_list, b));
}

TEST_F(ResolveLoopTest, AllNumericalMarksUnconstrainedGivenNodesResolved) {
  m->context->all_numerical = 1;
  ScriptedNode* given = point(&s->unresolved_list);
  ScriptedNode* constrained = point(&s->unresolved_list);
  new ZRV2_d_node(nullptr, constrained, point(&s->resolved_list), &s->d_list, DISTANCE, nullptr, 0);
  // The count must match the length of both arrays that follow.
  s->drag_count = 2;
  s->moved_nodes = new ZRV2_g_node* [2] { given, constrained };
  s->move_codes = new std::int32_t[2]{ZRV_DT_GENERAL, ZRV_DT_GENERAL};
  ZRV2_g_node* dragged[2] = {given, constrained};
  EXPECT_EQ(s->resolve_geometries(2, dragged, 2, 0, 0), 1);
  // Its resolves is 0, so status 10 cannot come from the scripted resolve; it is set because no
  // constraint holds the node.
  EXPECT_EQ(given->status, 10);
  EXPECT_NE(constrained->status, 10);
}

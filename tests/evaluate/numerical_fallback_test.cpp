// Numerical fallback of a dimension system: which unresolved nodes seed a subdiagram, what each
// outcome of the solver does with the subdiagram and its geometry, when the fallback stops, and the
// last-chance attempt with its two tries.

#include "resolve_fixture.h"

#include "nodes/geometry/numerical_g_node.h"

using evaluate_resolve_test::in;
using evaluate_resolve_test::members;
using evaluate_resolve_test::ResolveFixture;
using evaluate_resolve_test::ScriptedNode;

namespace {

// Drives seek_numerical and try_last_chance against a scripted solver. A test puts scripted nodes
// on the fixture's lists, sets the answers the solver will give, makes the call, and then checks
// the result, the log and the list where each node ended up. Options, answers, log and lists are
// fixture state that carries over from one call to the next within a test, so the table-driven
// loops set or clear what the next case depends on.
class NumericalFallbackTest : public ResolveFixture {};

// Walks the list in order and returns null when it holds no numerical node. as_g_node can give
// null for a list member, so it is checked before as_numerical_g_node is asked.
ZRV2_g_node* first_numerical_node(ZRV2_node_list& list) {
  for (ZRV2_node* n : members(list))
    if (ZRV2_g_node* g = n->as_g_node(); g != nullptr && g->as_numerical_g_node() != nullptr) return g;
  return nullptr;
}

}  // namespace

TEST_F(NumericalFallbackTest, EmptyUnresolvedListTriesNothing) {
  EXPECT_EQ(s->seek_numerical(1, 0), 0);
  EXPECT_TRUE(s->log.seeds.empty());
}

// Each row sends one seed through one call. Outcome 1 alone is not enough: the option,
// requires_node or relaxation must also be set. With requires_node 1 the call returns 1, logs 'C'
// and moves the seed to the resolved list; with all three at 0 it returns 0, logs 'R' and the seed
// stays unresolved, or logs 'G' and the seed becomes unresolvable if final_flag is 1.
TEST_F(NumericalFallbackTest, OutcomesDecideWhatBecomesOfTheSeed) {
  struct Case {
    const char* name;
    int outcome;
    int solve_non_algebraic;
    int requires_node;
    int relaxation;
    int foa;
    int final_flag;
    int expected_result;
    char expected_action;  // 0: none
    bool numerical_node;   // a numerical node stands on the resolved list
    bool part_od_node;
    const char* seed_list;  // "unresolved", "resolved", "unresolvable"
  };
  // Rows are paired so that one input explains the difference. Outcome 7 has the option on and is
  // still treated as not solved, and the two outcome 3 rows differ only in foa, which turns 'C'
  // into 'R'.
  const Case cases[] = {
      {"not solved", 0, 0, 0, 0, 0, 0, 0, 'R', false, false, "unresolved"},
      {"undefined outcome", 7, 1, 0, 0, 0, 0, 0, 'R', false, false, "unresolved"},
      {"solved, option on", 1, 1, 0, 0, 0, 0, 1, 'C', true, false, "resolved"},
      {"solved, needs node", 1, 0, 1, 0, 0, 0, 1, 'C', true, false, "resolved"},
      {"solved, relaxation", 1, 0, 0, 1, 0, 0, 1, 'C', true, false, "resolved"},
      {"solved, not accepted", 1, 0, 0, 0, 0, 0, 0, 'R', false, false, "unresolved"},
      {"solved, not accepted, final", 1, 0, 0, 0, 0, 1, 0, 'G', false, false, "unresolvable"},
      {"over-definition analysed", 3, 1, 0, 0, 0, 0, 1, 'C', true, false, "resolved"},
      {"over-definition analysed, foa", 3, 1, 0, 0, 1, 0, 0, 'R', false, false, "unresolved"},
      {"partly over-defined", 2, 0, 0, 0, 0, 0, 0, 0, false, true, "unresolvable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode* seed = point(&s->unresolved_list);
    s->outcome = c.outcome;
    s->requires_node = c.requires_node;
    // Without this reset, seeds, actions and the deletion count would add up over the cases, and
    // the exact counts below would fail from the second case on.
    s->log = {};
    // Set explicitly in both directions, because a value left by the previous row would otherwise
    // decide this one.
    set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC,
               c.solve_non_algebraic ? ZRV_OP_SOLVE_NON_ALGEBRAIC_ON : ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
    set_mode(c.relaxation ? ZRV_RELAXATION_SOLVE : ZRV_STANDARD_SOLVE);
    s->set_foa_flag(c.foa);
    // Read before the call, because a numerical node takes its id from this counter and moves it
    // on by one.
    const int next = s->next_number;

    EXPECT_EQ(s->seek_numerical(1, c.final_flag), c.expected_result);

    ASSERT_EQ(s->log.seeds.size(), 1u);
    EXPECT_EQ(s->log.seeds[0], seed);
    // The whole vector is compared, so a second action fails the case too; an expected 0 becomes
    // an empty vector, not one holding a zero character.
    EXPECT_EQ(s->log.actions, c.expected_action ? std::vector<char>{c.expected_action} : std::vector<char>{});
    ZRV2_g_node* numerical = first_numerical_node(s->resolved_list);
    EXPECT_EQ(numerical != nullptr, c.numerical_node);
    if (numerical != nullptr) {
      EXPECT_EQ(numerical->get_id(), next);
      EXPECT_EQ(s->next_number, next + 1);
      EXPECT_EQ(s->log.deleted, 0);  // the numerical node owns it
    }
    // The partly over-defined row splits its result: this node stands on the resolved list while
    // the seed itself goes to the unresolvable list.
    bool part_od = false;
    for (ZRV2_node* n : members(s->resolved_list))
      part_od = part_od || dynamic_cast<ZRV2_part_od_sub_g_node*>(n) != nullptr;
    EXPECT_EQ(part_od, c.part_od_node);
    // When no node was made to take over the subdiagram, it must be deleted exactly once.
    if (!c.numerical_node && !c.part_od_node) {
      EXPECT_EQ(s->log.deleted, 1);
    }
    const std::string where = c.seed_list;
    ZRV2_node_list& expected = where == "resolved"       ? static_cast<ZRV2_node_list&>(s->resolved_list)
                               : where == "unresolvable" ? static_cast<ZRV2_node_list&>(s->unresolvable_list)
                                                         : static_cast<ZRV2_node_list&>(s->unresolved_list);
    EXPECT_TRUE(in(expected, seed));
    // Whatever the outcome, the seed is not handed back to the unknown list.
    EXPECT_TRUE(s->unknown_list.head == nullptr);
    // Clear the lists for the next case.
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unresolved_list),
          static_cast<ZRV2_node_list*>(&s->unresolvable_list)})
      while (list->head != nullptr) list->head->erase();
  }
}

// The balance figures describe the model: the equations a numerical solve takes are still its
// constraints, so an accepted subdiagram leaves a valid balance as it was (a balance asked after
// the evaluation equals a fresh one).
TEST_F(NumericalFallbackTest, AcceptedSubdiagramLeavesTheBalanceAlone) {
  point(&s->unresolved_list);
  s->outcome = 1;
  // Makes outcome 1 an accepted solve without relying on the option.
  s->requires_node = 1;
  s->freedoms = 3;
  s->balance_constraints = 10;
  s->balance_valid = 1;
  EXPECT_EQ(s->seek_numerical(1, 0), 1);
  EXPECT_EQ(s->balance_constraints, 10);
  EXPECT_EQ(s->balance_valid, 1);
}

// Five candidates, of which only the last qualifies: the others are ruled out by fixity, by status
// 10, by status 0 and by a kind that is not geometry.
TEST_F(NumericalFallbackTest, OnlyQualifyingNodesSeedASubdiagram) {
  ScriptedNode* fixed = point(&s->unresolved_list);
  fixed->fixity = kFixityFixed;
  ScriptedNode* resolved = point(&s->unresolved_list);
  resolved->set_status(10, 0);
  ScriptedNode* non_algebraic = point(&s->unresolved_list);
  non_algebraic->set_status(0, 0);
  ScriptedNode* chain = node_of_kind(&s->unresolved_list, kGKindNotGeometry);
  ScriptedNode* free_point = point(&s->unresolved_list);
  free_point->set_status(1, 0);

  EXPECT_EQ(s->seek_numerical(1, 0), 0);

  ASSERT_EQ(s->log.seeds.size(), 1u);
  EXPECT_EQ(s->log.seeds[0], free_point);
  // Skipped nodes keep their place, and so does the free point, since its subdiagram was not
  // accepted.
  for (ZRV2_g_node* g :
       {static_cast<ZRV2_g_node*>(fixed), static_cast<ZRV2_g_node*>(resolved), static_cast<ZRV2_g_node*>(non_algebraic),
        static_cast<ZRV2_g_node*>(chain), static_cast<ZRV2_g_node*>(free_point)})
    EXPECT_TRUE(in(s->unresolved_list, g));
}

TEST_F(NumericalFallbackTest, PartialAnalysisOnlyOnTheFinalLaterTry) {
  set_option(ZRV2_option_table::ANALYSE_OVERDEFINED, ZRV_OP_ANALYSE_OVERDEFINED_ON);
  struct Case {
    int first_try;
    int final_flag;
    int partial;
  };
  // All four combinations run with the analysis option on, so the option alone does not bring
  // partial analysis; only first_try 0 together with final_flag 1 does.
  for (const Case& c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{0, 0, 0}, Case{0, 1, 1}}) {
    point(&s->unresolved_list)->set_status(1, 0);
    s->log = {};
    s->seek_numerical(c.first_try, c.final_flag);
    ASSERT_EQ(s->log.partials.size(), 1u);
    EXPECT_EQ(s->log.partials[0], c.partial);
    EXPECT_EQ(s->log.analyse_over_defined[0], c.partial);
    EXPECT_EQ(s->log.first_tries[0], c.first_try);
    // A point left over from this case would be a second seed in the next one and break the
    // single-entry check.
    clear_lists();
  }
}

TEST_F(NumericalFallbackTest, StopsAtTheFirstAcceptedSubdiagram) {
  ScriptedNode* a = point(&s->unresolved_list);
  ScriptedNode* b = point(&s->unresolved_list);
  s->outcome = 1;
  s->requires_node = 1;
  EXPECT_EQ(s->seek_numerical(1, 0), 1);
  ASSERT_EQ(s->log.seeds.size(), 1u);
  // The candidates arrive reversed: the older node of the unresolved list is tried first.
  ZRV2_g_node* tried = s->log.seeds[0];
  EXPECT_TRUE(tried == a || tried == b);
  EXPECT_TRUE(in(s->resolved_list, tried));
  EXPECT_TRUE(in(s->unresolved_list, tried == a ? b : a));
}

// A result of 1 does not always mean an accepted subdiagram. Here the solve is refused, but the
// waiting node on the unknown list ends the call with 1 before the second candidate is tried; with
// an empty unknown list the same refusal gives 0.
TEST_F(NumericalFallbackTest, UnacceptedSolutionEndsTheCallWhenTheUnknownListHasWork) {
  point(&s->unresolved_list);
  point(&s->unresolved_list);
  point(&s->unknown_list);  // work for the constructive loop
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
  s->outcome = 1;  // solved, not accepted
  EXPECT_EQ(s->seek_numerical(1, 0), 1);
  EXPECT_EQ(s->log.seeds.size(), 1u);
}

TEST_F(NumericalFallbackTest, AllNumericalSwitchReturnsTheRemainingCandidatesToTheUnknownList) {
  m->context->all_numerical = 1;
  ScriptedNode* a = point(&s->unresolved_list);
  ScriptedNode* b = point(&s->unresolved_list);
  s->outcome = 1;
  s->requires_node = 1;
  EXPECT_EQ(s->seek_numerical(0, 0), 1);
  // The candidate that was not tried moves to the unknown list, whereas without the switch it
  // stays unresolved after an accepted solve.
  ZRV2_g_node* left = s->log.seeds[0] == a ? b : a;
  EXPECT_TRUE(in(s->unknown_list, left));
}

TEST_F(NumericalFallbackTest, AbortStopsBeforeTheFirstSubdiagram) {
  set_option(ZRV2_option_table::ABORT, ZRV_OP_ABORT_ON);
  // The option and the application's answer are both set for the abort to take effect.
  app.abort_answer = 1;
  ScriptedNode* a = point(&s->unresolved_list);
  ScriptedNode* given_up = point(&s->unresolvable_list);
  EXPECT_EQ(s->seek_numerical(1, 0), 0);
  EXPECT_TRUE(s->log.seeds.empty());
  // On abort the unresolvable node goes back to the unknown list, while the untried candidate
  // stays where it was.
  EXPECT_TRUE(in(s->unknown_list, given_up));
  EXPECT_TRUE(in(s->unresolved_list, a));
  EXPECT_EQ(m->context->abort_flag, 1);
}

// Answers 0 and 2 make the attempt return 1, but only 0 keeps positions_current at 1. Answer 1, or
// an undefined one, leads to a second run unless special geometry refuses it, which leaves the
// permission untouched. For {1, 2} the runs are logged as modes 1 and 0, the result is 1 and
// positions_current ends at 0.
TEST_F(NumericalFallbackTest, LastChanceOutcomes) {
  struct Case {
    const char* name;
    std::vector<int> outcomes;
    int special_geometry;
    int expected;
    std::vector<int> first_runs;
    int permission_after;
  };
  const Case cases[] = {
      {"solved", {0}, 0, 1, {1}, 1},
      {"gave up", {3}, 0, 0, {1}, 0},
      {"an extra dependent failed", {2}, 0, 1, {1}, 0},
      {"special geometry refuses the second run", {1}, 1, 0, {1}, 1},
      {"second run solved", {1, 0}, 0, 1, {1, 0}, 1},
      {"second run's recomputation failed", {1, 1}, 0, 1, {1, 0}, 0},
      {"second run's extra dependent failed", {1, 2}, 0, 1, {1, 0}, 0},
      {"second run gave up", {1, 3}, 0, 0, {1, 0}, 0},
      // An answer the run does not define gets the second run like a failed recomputation.
      {"an undefined first answer gets the second run, which gives up", {5}, 0, 0, {1, 0}, 0},
      {"an undefined first answer, second run solved", {5, 0}, 0, 1, {1, 0}, 1},
      {"a negative first answer, second run's extra dependent failed", {-1, 2}, 0, 1, {1, 0}, 0},
      {"an undefined first answer with special geometry stops", {7}, 1, 0, {1}, 1},
      {"an undefined second answer counts as given up", {1, 9}, 0, 0, {1, 0}, 0},
  };
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON);
  set_option(ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT, ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON);
  ScriptedNode* node = point(&s->resolved_list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases end with this at 0, which would make the next attempt be refused before any
    // run.
    s->positions_current = 1;
    s->modes.clear();
    s->start_rings.clear();
    s->outcomes_in.clear();
    s->last_chance_outcomes = c.outcomes;
    s->special_geometry_flag = c.special_geometry;
    s->scripted_start_ring = 4;
    EXPECT_EQ(s->try_last_chance(node, 0, 1, 0), c.expected);
    EXPECT_EQ(s->modes, c.first_runs);
    EXPECT_EQ(s->positions_current, c.permission_after);
    // The first run starts from {0, 3, 0}; the second gets the first run's record, whose start ring
    // is the first run's ring count less one.
    ASSERT_FALSE(s->start_rings.empty());
    EXPECT_EQ(s->start_rings[0], 0);
    EXPECT_EQ(s->outcomes_in[0], 3);
    if (s->start_rings.size() > 1) {
      // Only a first answer of exactly 1 hands on the scripted ring: {1, 0} gives start rings 0
      // and 4, while {5, 0} gives 0 and 0.
      EXPECT_EQ(s->start_rings[1], c.outcomes[0] == 1 ? 4 : 0);
      EXPECT_EQ(s->outcomes_in[1], 3);
    }
  }
}

TEST_F(NumericalFallbackTest, LastChanceNeedsCurrentPositionsAndTheOptionsOfTheEvaluationKind) {
  ScriptedNode* node = point(&s->resolved_list);
  s->last_chance_outcomes = {0};
  // Options off.
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON);
  set_option(ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT, ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON);
  // A drag needs the drag option.
  set_option(ZRV2_option_table::DRAG_RESOLVE_NOT_CONSISTENT, ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_OFF);
  s->evaluation_kind = kEvaluationDynamic;
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  set_option(ZRV2_option_table::DRAG_RESOLVE_NOT_CONSISTENT, ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON);
  // The only one of the six calls that reaches the solver. Its answer 0 leaves positions_current
  // at 1, so the next refusal is due to the evaluation kind alone.
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 1);
  // Never in automatic constraining, never without current positions, never for a null node.
  s->evaluation_kind = kEvaluationAutoconstrain;
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  s->evaluation_kind = kEvaluationEvaluate;
  s->positions_current = 0;
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  // Restored so that the null node is the only reason left for the last refusal.
  s->positions_current = 1;
  EXPECT_EQ(s->try_last_chance(nullptr, 0, 0, 0), 0);
  EXPECT_EQ(s->modes.size(), 1u);
}

TEST_F(NumericalFallbackTest, AfterAGiveUpNoFurtherLastChanceUntilPositionsAreCurrentAgain) {
  set_option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON);
  set_option(ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT, ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON);
  ScriptedNode* node = point(&s->resolved_list);
  // The first call takes the 3 and loses the permission. The second is refused without a run, so
  // the 0 is still waiting when positions_current is set again and the third call returns 1.
  s->last_chance_outcomes = {3, 0};
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 0);
  EXPECT_EQ(s->modes.size(), 1u);
  s->positions_current = 1;
  EXPECT_EQ(s->try_last_chance(node, 0, 0, 0), 1);
}

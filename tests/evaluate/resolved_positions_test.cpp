// The compute phase: plain and staged passes over the resolved geometry, the computation of one
// node, the jiggle before the passes with its circle spreading, and the status snapshot that the
// staged passes restore between stages.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/queries/help_point_placement.h"
#include "graph/split_g_node.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "partition_fixture.h"
#include "prune/spread_circles.h"
#include "prune/status_snapshot.h"
#include "prune/stepped_values.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

constexpr double kEps = 2.220446049250313e-15;

// A geometry node whose computation answers as scripted and records what it was given.
class ScriptedNode : public ZRV2_g_node {
 public:
  ScriptedNode(void* pointer, ZRV2_idimension_system* system, int kind, ZRV2_manager_globals* context, int answer)
      : ZRV2_g_node(pointer, &system->unknown_list, kind, &system->counts, context, 0, 0, 0, 0), answer(answer) {}
  using ZRV2_g_node::evaluate_constraints;
  int evaluate_constraints(evaluate_record& record) override {
    ++calls;
    last = record;
    ZRV2_idimension_system* const system = dimension_system();
    flag_live_during_call = system != nullptr && system->compute_flag != nullptr;
    if (clear_permit) record.permit = 0;
    statuses_seen.push_back(status);
    if (status_on_call >= 0) status = status_on_call;
    if (fail_calls > 0) {
      --fail_calls;
      return 0;
    }
    return answer;
  }
  int answer;
  int calls = 0;
  int fail_calls = 0;       // this many calls fail before the scripted answer holds
  int status_on_call = -1;  // status the node gives itself while computing (-1: none)
  bool clear_permit = false;
  bool flag_live_during_call = false;
  std::vector<int> statuses_seen;  // the node's status at the start of each call
  evaluate_record last;
};

// A plan with a scripted number of stages.
class ScriptedPlan : public ZRV2_stepped_values {
 public:
  ScriptedPlan(ZRV2_idimension_system* system, int stages) : ZRV2_stepped_values(system, 0, 1), stages(stages) {}
  bool has_steps() const override { return stages > 0; }
  void start() override {
    ++starts;
    stage = 0;
  }
  bool next_stage() override { return stage < stages ? (++stage, true) : false; }
  void rewind() override {
    ++rewinds;
    stage = 0;
  }
  int stages;
  int stage = 0;
  int starts = 0;
  int rewinds = 0;
};

class ResolvedPositionsTest : public PartitionTest {
 protected:
  ResolvedPositionsTest() { root()->solving_mode = ZRV_STANDARD_SOLVE; }

  ScriptedNode* scripted(int answer, double x = 0.0) {
    auto* node = new ScriptedNode(app.add_point(x, 0.0), root(), kGKindPoint, ctx(), answer);
    node->geometry_object()->load_from_owner();
    return node;
  }
  // Moves every unknown geometry to the resolved list, keeping the order.
  void resolve_all() { root()->unknown_list.transfer_all(&root()->resolved_list); }
  void abort_on_poll() {
    ctx()->options->set(ZRV_OP_ABORT_ON);
    app.abort_answer = 1;
  }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform(t);
    return ZRV2_vector_2d(t.tx, t.ty);
  }
};

TEST_F(ResolvedPositionsTest, EmptyResolvedListCompletesWithoutWork) {
  ScriptedNode* unknown = scripted(1);
  root()->all_computed = 0;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(root()->all_computed, 1);
  EXPECT_EQ(unknown->calls, 0);
}

TEST_F(ResolvedPositionsTest, PlainPassComputesInOrderAndMarksOnlyDuringThePass) {
  ScriptedNode* a = scripted(1);
  ScriptedNode* b = scripted(1);
  resolve_all();
  root()->positions_current = 0;
  EXPECT_TRUE(root()->compute_resolved(1, 7, 0));
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(b->calls, 1);
  EXPECT_EQ(root()->all_computed, 1);
  EXPECT_EQ(root()->positions_current, 1);
  // The first pass is not the second; the argument passes through.
  EXPECT_EQ(a->last.second_pass, 0);
  EXPECT_EQ(a->last.argument, 7);
  EXPECT_TRUE(a->flag_live_during_call);
  EXPECT_EQ(root()->compute_flag, nullptr);
  EXPECT_EQ(a->mark_word, 0u);
  EXPECT_EQ(ctx()->flag_pool, 0u);

  EXPECT_TRUE(root()->compute_resolved(0, 0, 0));
  EXPECT_EQ(a->last.second_pass, 1);
}

TEST_F(ResolvedPositionsTest, NodeThatCannotBeComputedClearsAllComputedAndStaysResolved) {
  ScriptedNode* a = scripted(1);
  ScriptedNode* b = scripted(0);
  resolve_all();
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(root()->all_computed, 0);
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(b->owner_list, &root()->resolved_list);
  EXPECT_EQ(root()->resolved_list.count(), 2);
}

TEST_F(ResolvedPositionsTest, FailedNodeIsMarkedUnderDefinedOnRequest) {
  ScriptedNode* a = scripted(0);
  a->status = RESOLVED;
  resolve_all();
  EXPECT_FALSE(root()->compute_node(a, 0, 0, 1));
  EXPECT_EQ(a->status, UNDER_DEF);
  ScriptedNode* b = scripted(0);
  b->status = RESOLVED;
  EXPECT_FALSE(root()->compute_node(b, 0, 0, 0));
  EXPECT_EQ(b->status, RESOLVED);  // first pass, not asked: left as it was
}

TEST_F(ResolvedPositionsTest, ChoiceFlagFollowsModeSwitchAndNodeFlag) {
  struct Case {
    int mode;
    int no_propagation;
    std::uint32_t node_flags;
    int expected;
  };
  const Case cases[] = {
      {ZRV_STANDARD_SOLVE, 0, 0, 1},     {ZRV_RELAXATION_SOLVE, 0, 0, 1}, {ZRV_WEIGHTED_STANDARD_SOLVE, 0, 0, 1},
      {ZRV_MINIMUM_MOVE_SOLVE, 0, 0, 0}, {ZRV_STANDARD_SOLVE, 1, 0, 0},   {ZRV_STANDARD_SOLVE, 0, 0x20, 0},
  };
  ScriptedNode* a = scripted(1);
  for (const Case& c : cases) {
    root()->solving_mode = c.mode;
    ctx()->no_tform_prop = c.no_propagation;
    a->flags = c.node_flags;
    EXPECT_TRUE(root()->compute_node(a, 0, 0, 0));
    EXPECT_EQ(a->last.choice_permitted, c.expected) << "mode " << c.mode << " switch " << c.no_propagation;
  }
  ctx()->no_tform_prop = 0;
}

TEST_F(ResolvedPositionsTest, ComputationFlagsFollowThePhase) {
  ScriptedNode* a = scripted(1);
  struct Case {
    int phase;
    int status;
    bool flagged;
  };
  const Case cases[] = {
      {5, RESOLVED, true}, {2, RESOLVED, true}, {6, RESOLVED, true}, {4, RESOLVED, false}, {5, UNRESOLVED, false}};
  for (const Case& c : cases) {
    root()->statistics.solve_state.phase = c.phase;
    a->status = c.status;
    a->flags = 0x40;
    root()->compute_node(a, 0, 0, 0);
    EXPECT_EQ((a->flags & 0x4) != 0, c.flagged) << "phase " << c.phase;
    EXPECT_EQ(a->flags & 0x40, 0u);
  }
}

TEST_F(ResolvedPositionsTest, AbortStopsThePassAtTheNextNode) {
  ScriptedNode* a = scripted(1);
  ScriptedNode* b = scripted(1);
  resolve_all();
  abort_on_poll();
  EXPECT_FALSE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(a->calls + b->calls, 0);
  EXPECT_EQ(root()->compute_flag, nullptr);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(ResolvedPositionsTest, StagedPassRunsOnePlainPassPerStageAndRestoresStatuses) {
  ScriptedNode* a = scripted(1);
  a->status = RESOLVED;
  a->status_on_call = UNDER_DEF;  // each stage must start from the status that resolution left
  resolve_all();
  auto* plan = new ScriptedPlan(root(), 3);
  root()->primary_steps = plan;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(a->calls, 3);
  EXPECT_EQ(a->statuses_seen, (std::vector<int>{RESOLVED, RESOLVED, RESOLVED}));
  EXPECT_EQ(root()->stage_count, 3);
  EXPECT_EQ(root()->staged_pass_running, 0);
  EXPECT_EQ(root()->all_computed, 1);
  EXPECT_EQ(plan->rewinds, 0);

  // Plain only: one pass, the plan untouched.
  a->calls = 0;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 1));
  EXPECT_EQ(a->calls, 1);
}

TEST_F(ResolvedPositionsTest, StagedPassRetriesPlainlyThenStagesAgainWithoutRejiggle) {
  ScriptedNode* a = scripted(1);
  a->fail_calls = 2;  // the first stage and the plain retry fail
  resolve_all();
  auto* plan = new ScriptedPlan(root(), 2);
  root()->primary_steps = plan;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  // Stage 1 fails (stages stop), plain retry fails, both stages run again and succeed.
  EXPECT_EQ(a->calls, 1 + 1 + 2);
  EXPECT_EQ(plan->rewinds, 1);
  EXPECT_EQ(plan->starts, 2);
  EXPECT_EQ(root()->all_computed, 1);
}

TEST_F(ResolvedPositionsTest, FallbackPlanRunsWhenThePrimaryLeavesANodeUncomputed) {
  ScriptedNode* a = scripted(1);
  a->fail_calls = 1;  // the plain pass fails once
  resolve_all();
  auto* fallback = new ScriptedPlan(root(), 2);
  root()->fallback_steps = fallback;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(fallback->starts, 1);
  EXPECT_EQ(a->calls, 1 + 2);
  EXPECT_EQ(root()->all_computed, 1);

  // Without steps the fallback plan is not used.
  a->calls = 0;
  a->fail_calls = 1;
  fallback->stages = 0;
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(root()->all_computed, 0);
}

// The plain pass runs first and changes the node's status; each stage of the fallback plan must
// still start from the status that resolution left, so the states are recorded even when only the
// fallback plan has steps.
TEST_F(ResolvedPositionsTest, FallbackStagesStartFromTheStatusesResolutionLeft) {
  ScriptedNode* a = scripted(1);
  a->status = RESOLVED;
  a->status_on_call = UNDER_DEF;
  a->fail_calls = 1;  // the plain pass fails once
  resolve_all();
  root()->fallback_steps = new ScriptedPlan(root(), 2);
  EXPECT_TRUE(root()->compute_resolved(1, 0, 0));
  EXPECT_EQ(a->statuses_seen, (std::vector<int>{RESOLVED, RESOLVED, RESOLVED}));
  EXPECT_EQ(root()->all_computed, 1);
}

TEST_F(ResolvedPositionsTest, StatusSnapshotRestoresStatusesAndLinkStates) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 1, 0);
  ZRV2_d_node* d = join(p, q);
  resolve_all();
  p->status = RESOLVED;
  p->underdefined_flags = 3;
  p->change_states[1] = 0;
  p->flags |= 1u;
  q->flags &= ~1u;
  const int d_status = d->status;
  ZRV2_status_snapshot snapshot;
  snapshot.capture(root());
  // The two points and the constraint between them.
  EXPECT_EQ(snapshot.node_count(), 3u);
  EXPECT_EQ(snapshot.link_count(), 2u);
  p->status = UNDER_DEF;
  p->underdefined_flags = -1;
  p->change_states[1] = 2;
  p->flags &= ~1u;
  q->flags |= 1u;
  d->status = NOT_RESOLVABLE;
  d->deactivate_ends();
  snapshot.restore();
  EXPECT_EQ(p->status, RESOLVED);
  EXPECT_EQ(p->underdefined_flags, 3);
  EXPECT_EQ(p->change_states[1], 0);
  EXPECT_EQ(p->flags & 1u, 1u);
  EXPECT_EQ(q->flags & 1u, 0u);
  EXPECT_EQ(d->status, d_status);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_TRUE(d->second_link()->is_active());
}

TEST_F(ResolvedPositionsTest, JiggleMovesFreeResolvedGeometryOnlyAndClearsOrderWords) {
  ZRV2_g_node* free_point = point(root(), 1, 1);
  ZRV2_g_node* fixed_point = point(root(), 2, 2, true);
  resolve_all();
  root()->compute_size_tolerance();
  root()->jiggle_resolved(1.0, nullptr);
  const ZRV2_vector_2d moved = position(free_point);
  EXPECT_TRUE(moved.x != 0.0 || moved.y != 0.0);
  EXPECT_EQ(position(fixed_point).x, 0.0);
  EXPECT_EQ(position(fixed_point).y, 0.0);
  EXPECT_EQ(free_point->order_number, 0);
  EXPECT_EQ(fixed_point->order_number, 0);
  EXPECT_EQ(ctx()->pass_switch, 0);
}

TEST_F(ResolvedPositionsTest, JiggleIsDeterministicAndRestartsTheDefaultCounter) {
  ZRV2_g_node* p = point(root(), 1, 1);
  resolve_all();
  root()->compute_size_tolerance();
  root()->jiggle_resolved(1.0, nullptr);
  const ZRV2_vector_2d first = position(p);
  p->reset_geometry_transforms();
  root()->jiggle_resolved(1.0, nullptr);
  EXPECT_DOUBLE_EQ(position(p).x, first.x);
  EXPECT_DOUBLE_EQ(position(p).y, first.y);
}

TEST_F(ResolvedPositionsTest, JiggleRestrictedToMarkedNodes) {
  ZRV2_g_node* marked = point(root(), 1, 1);
  ZRV2_g_node* other = point(root(), 2, 2);
  resolve_all();
  root()->compute_size_tolerance();
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  mark.mark(marked);
  root()->jiggle_resolved(1.0, &mark);
  EXPECT_NE(position(marked).x, 0.0);
  EXPECT_EQ(position(other).x, 0.0);
}

TEST_F(ResolvedPositionsTest, PeriodOfTheCounterIsSetForOneCompute) {
  root()->prepare_compute_with_period(3);
  EXPECT_EQ(root()->jiggle_counter()->period, 10);

  root()->use_secondary_counter = 1;
  root()->jiggle_step = 7;
  root()->prepare_compute_with_period(3);
  EXPECT_EQ(root()->secondary_jiggle_counter()->period, 3);
  EXPECT_EQ(root()->secondary_jiggle_counter()->position, 1);  // 7 mod 3
  root()->jiggle_step = 6;
  root()->prepare_compute_with_period(3);
  EXPECT_EQ(root()->secondary_jiggle_counter()->position, 1);  // 6 mod 3 is 0: 1
  root()->jiggle_step = 8;
  root()->prepare_compute_with_period(3);
  EXPECT_EQ(root()->secondary_jiggle_counter()->position, 2);
  root()->use_secondary_counter = 0;
}

// Circles that the jiggle gave the same counter position: the k-th one grows by k e.
TEST_F(ResolvedPositionsTest, SpreadCirclesGrowsEqualPositionsBySteps) {
  // A kit-made circle (a split copy of a free circle) at the shared position is no application
  // geometry and keeps its radius; it is met last.
  ZRV2_g_node* source = circle(root(), 1.0);
  ZRV2_g_node* kit_made = new ZRV2_split_g_node(source, &root()->unknown_list);
  kit_made->order_number = 3;
  std::vector<ZRV2_g_node*> circles;
  for (int i = 0; i < 4; ++i) circles.push_back(circle(root(), 1.0));
  ZRV2_g_node* fixed = circle(root(), 1.0);
  fixed->fixity = kFixityFixed;
  circles[0]->order_number = 3;
  circles[1]->order_number = 3;
  circles[2]->order_number = 5;  // alone at its position
  circles[3]->order_number = 3;
  fixed->order_number = 3;
  ZRV2_solve_state& state = root()->statistics.solve_state;
  state.size_tolerance = 1000.0 * kEps * 5.0;
  const double linear = ctx()->linear_resolution;
  const double e = std::max(2.0 * linear, state.size_tolerance);
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 10);
  zrv2_spread_circles(&root()->unknown_list, counter, 1.0, nullptr, ctx(), &state);
  const auto growth = [](ZRV2_g_node* g) { return g->geometry_object()->circle_radius(1) - 1.0; };
  // The list holds the newest node first: fixed, circles[3], [2], [1], [0].
  EXPECT_NEAR(growth(fixed), 0.0, 1e-12);
  EXPECT_NEAR(growth(circles[3]), 0.0, 1e-12);
  EXPECT_NEAR(growth(circles[2]), 0.0, 1e-12);
  EXPECT_NEAR(growth(circles[1]), e, 1e-12);
  EXPECT_NEAR(growth(circles[0]), 2.0 * e, 1e-12);
  EXPECT_NEAR(growth(kit_made), 0.0, 1e-12);
}

TEST_F(ResolvedPositionsTest, SpreadCirclesStopsAtTheBound) {
  // bound = sqrt(sigma r / eps) / (period e): with sigma tiny only k = 0 qualifies.
  ZRV2_g_node* a = circle(root(), 1.0);
  ZRV2_g_node* b = circle(root(), 1.0);
  a->order_number = b->order_number = 1;
  ZRV2_solve_state& state = root()->statistics.solve_state;
  state.size_tolerance = 1e-30;
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 10);
  zrv2_spread_circles(&root()->unknown_list, counter, 1.0, nullptr, ctx(), &state);
  EXPECT_NEAR(a->geometry_object()->circle_radius(1), 1.0, 1e-12);
  EXPECT_NEAR(b->geometry_object()->circle_radius(1), 1.0, 1e-12);
}

// Only circles that the jiggle perturbed (order word 1 .. period) are spread; a circle whose order
// word is 0 was not perturbed and keeps its radius however many share that word, and an order word
// outside the counter's period (stale, or negative) indexes no count and changes nothing.
TEST_F(ResolvedPositionsTest, SpreadCirclesSkipsCirclesWithoutAPosition) {
  ZRV2_solve_state& state = root()->statistics.solve_state;
  state.size_tolerance = 1000.0 * kEps * 5.0;
  const double e = std::max(2.0 * ctx()->linear_resolution, state.size_tolerance);
  struct Case {
    int position;
    double growth_of_oldest;  // the list holds the newest node first
  };
  for (const Case c : {Case{0, 0.0}, Case{11, 0.0}, Case{-3, 0.0}, Case{2, 2.0}}) {
    // The circles of an earlier case stay in the list at their position (none shared with case 2).
    std::vector<ZRV2_g_node*> circles;
    for (int i = 0; i < 3; ++i) circles.push_back(circle(root(), 1.0));
    for (ZRV2_g_node* g : circles) g->order_number = c.position;
    ZRV2_cyclic_counter counter;
    zrv2_cycle_counter_init(counter, 10);
    zrv2_separate_shared_positions(&root()->unknown_list, counter, 1.0, nullptr, ctx(), &state);
    EXPECT_NEAR(circles[0]->geometry_object()->circle_radius(1) - 1.0, c.growth_of_oldest * e, 1e-12) << c.position;
    EXPECT_NEAR(circles[2]->geometry_object()->circle_radius(1) - 1.0, 0.0, 1e-12) << c.position;
  }
}

// A point whose only constraint is an angular one to a line with no other constraint, both perturbed
// at one position: the point moves on to the next position (and is perturbed there). A second
// constraint on the line, or a different position, leaves the point at its position. With a period
// of 1 the next position wraps back to 1.
TEST_F(ResolvedPositionsTest, SeparationMovesAnAngularPointOnToTheNextPosition) {
  ZRV2_solve_state& state = root()->statistics.solve_state;
  state.size_tolerance = 1000.0 * kEps * 5.0;
  struct Case {
    bool line_has_second_link;
    int period;
    int point_position;
    int line_position;
    int expected_position;
  };
  // The nodes of a case stay in the list; earlier pairs no longer qualify in later cases.
  for (const Case c : {Case{false, 10, 3, 3, 4}, Case{true, 10, 3, 3, 3}, Case{false, 10, 4, 3, 4},
                       Case{false, 10, 10, 10, 1}, Case{false, 1, 1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.line_has_second_link << " " << c.period << " " << c.point_position);
    ZRV2_g_node* const p = point(root(), 1.0, 2.0);
    ZRV2_g_node* const l = line(root(), 0.0, 0.0, 1.0, 0.0);
    ZRV2_g_node* const other = point(root(), 5.0, 5.0);
    join(p, l, ANGLE);
    if (c.line_has_second_link) join(other, l, DISTANCE);
    p->order_number = c.point_position;
    l->order_number = c.line_position;
    ZRV2_cyclic_counter counter;
    zrv2_cycle_counter_init(counter, c.period);
    counter.position = c.period;
    zrv2_separate_shared_positions(&root()->unknown_list, counter, 1.0, nullptr, ctx(), &state);
    EXPECT_EQ(p->order_number, c.expected_position);
    EXPECT_EQ(counter.position, c.period);  // only copies of the counter advance
  }
}

// ---- Lines parallel to split copies of fixed lines, mirrored points, equal-distance pairs ----

// Each case starts from a fresh system; positions are given by hand as the jiggle would leave them.
class SharedPositionsTest : public ResolvedPositionsTest {
 protected:
  SharedPositionsTest() {
    root()->compute_size_tolerance();
    root()->statistics.solve_state.size_tolerance = 1000.0 * kEps * 5.0;
    zrv2_cycle_counter_init(counter, 10);
    counter.position = 7;
  }
  void separate() {
    zrv2_separate_shared_positions(&root()->unknown_list, counter, 1.0, nullptr, ctx(),
                                   &root()->statistics.solve_state);
  }
  // Runs the separation and checks whether g was perturbed, and then that it was perturbed as a
  // plain jiggle at `fraction` perturbs `reference`, a node made like g outside the list.
  void separate_and_compare(ZRV2_g_node* g, ZRV2_g_node* reference, double fraction, bool perturbed) {
    reference->geometry_object()->jiggle(fraction, 1.0);
    ASSERT_TRUE(moved(reference));
    separate();
    EXPECT_EQ(moved(g), perturbed);
    if (!perturbed) return;
    const ZRV2_vector_2d a = position(g);
    const ZRV2_vector_2d b = position(reference);
    EXPECT_NEAR(a.x, b.x, 1e-15);
    EXPECT_NEAR(a.y, b.y, 1e-15);
  }
  static bool moved(ZRV2_g_node* g) {
    const ZRV2_vector_2d v = position(g);
    return v.x != 0.0 || v.y != 0.0;
  }
  // The first end link of g whose constraint is of `kind`.
  static ZRV2_h_node* link_of_kind(ZRV2_g_node* g, int kind) {
    ZRV2_h_node* found = nullptr;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (found == nullptr && d != nullptr && d->kind == kind) found = link;
    });
    return found;
  }

  ZRV2_cyclic_counter counter;
};

// A test name made of a case's name: what is not a letter or a digit becomes '_'.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

struct ParallelCase {
  const char* name;
  bool original_fixed;
  bool original_kit_made;  // the source is itself a split copy of the fixed line
  bool same_list;
  int kind;
  bool perturbed;
};

class ParallelToSplitLineTest : public SharedPositionsTest, public ::testing::WithParamInterface<ParallelCase> {};

// A line PARALLEL to a split copy Q of a fixed application line: Q is perturbed at the position after
// the line's (the line at 3, Q at fraction 0.4), as a plain jiggle of Q's geometry would do it.
TEST_P(ParallelToSplitLineTest, CopyOfAFixedLineIsPerturbedAtTheNextPosition) {
  const ParallelCase& c = GetParam();
  ZRV2_g_node* const source = line(root(), 0.0, 1.0, 1.0, 0.0, c.original_fixed);
  ZRV2_g_node* original = source;
  if (c.original_kit_made) {
    original = new ZRV2_split_g_node(source, &root()->resolved_list);
    original->fixity = source->fixity;  // fixed as well, but no application geometry
  }
  ZRV2_g_node* const q = new ZRV2_split_g_node(original, c.same_list ? &root()->unknown_list : &root()->resolved_list);
  ZRV2_g_node* const reference = new ZRV2_split_g_node(original, &root()->resolved_list);
  ZRV2_g_node* const l = line(root(), 0.0, 0.0, 1.0, 0.0);
  join(l, q, c.kind);
  l->order_number = 3;
  q->order_number = 3;
  separate_and_compare(q, reference, 0.4, c.perturbed);
  EXPECT_FALSE(moved(l));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelToSplitLineTest,
                         ::testing::Values(ParallelCase{"fixed source", true, false, true, PARALLEL, true},
                                           ParallelCase{"free source", false, false, true, PARALLEL, false},
                                           ParallelCase{"kit-made source", true, true, true, PARALLEL, false},
                                           ParallelCase{"copy in another list", true, false, false, PARALLEL, false},
                                           ParallelCase{"perpendicular", true, false, true, PERPENDICULAR, false}),
                         case_name<ParallelCase>);

struct MirroredCase {
  const char* name;
  int axis_class;         // the line L on the point has direction class 7
  bool spoke_active;      // the point's SYMMETRY spoke link stays active
  bool star_side_active;  // the spoke's link at the star stays active
  bool through_identity;  // the spoke sits on a point identical with P, not on P
  bool perturbed;
};

class MirroredPointOnLineTest : public SharedPositionsTest, public ::testing::WithParamInterface<MirroredCase> {};

// A point held only by a COINCIDENT on a line L, mirrored across an axis perpendicular to L (its
// inactive SYMMETRY spoke, or that of a point it is identical with, reaching an axis of the opposite
// direction class): perturbed once more at fraction 0.5.
TEST_P(MirroredPointOnLineTest, PerturbedAtTheMiddleFraction) {
  const MirroredCase& c = GetParam();
  ZRV2_g_node* const p = point(root(), 1.0, 0.0);
  ZRV2_g_node* const l = line(root(), 0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const axis = line(root(), 0.0, 0.0, 0.0, 1.0);
  ZRV2_g_node* const image = point(root(), -1.0, 0.0);
  ZRV2_g_node* const reference = point(root(), 1.0, 0.0);
  reference->move_to_list(&root()->resolved_list, nullptr);
  l->direction_class = 7;
  axis->direction_class = c.axis_class;
  join(p, l, COINCIDENT);
  ZRV2_g_node* mirrored = p;
  ZRV2_d_node* identity = nullptr;
  if (c.through_identity) {
    mirrored = point(root(), 1.0, 0.0);
    identity = join(p, mirrored, COINCIDENT);
    identity->d_flags |= ZRV2_d_node::kIdentity;
  }
  auto* const symmetric =
      new ZRV2_symmetric_d_node(nullptr, mirrored, image, axis, &root()->internal_d_list, nullptr, 0);
  symmetric->prepare_for_resolution();
  ZRV2_h_node* const spoke = link_of_kind(mirrored, SYMMETRY);
  ASSERT_NE(spoke, nullptr);
  ASSERT_NE(spoke->partner, nullptr);
  // Only the COINCIDENT on L stays active at p (and whatever the case keeps).
  for (ZRV2_g_node* g : {p, mirrored})
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind != COINCIDENT && link->is_active()) link->deactivate();
    });
  if (identity != nullptr) {
    identity->first_link()->deactivate();
    identity->second_link()->activate();
  }
  spoke->partner->activate();
  if (c.spoke_active) spoke->activate();
  if (!c.star_side_active) spoke->partner->deactivate();
  p->order_number = 3;
  l->order_number = 3;
  separate_and_compare(p, reference, 0.5, c.perturbed);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirroredPointOnLineTest,
                         ::testing::Values(MirroredCase{"perpendicular axis", -7, false, true, false, true},
                                           MirroredCase{"parallel axis", 7, false, true, false, false},
                                           MirroredCase{"spoke still active", -7, true, true, false, false},
                                           MirroredCase{"star side inactive", -7, false, false, false, false},
                                           MirroredCase{"through an identical point", -7, false, true, true, true},
                                           MirroredCase{"through an identical point, parallel axis", 7, false, true,
                                                        true, false}),
                         case_name<MirroredCase>);

struct EqualPairCase {
  const char* name;
  int a_position;
  int b_position;
  bool member_active;  // the group's last member keeps its end links
  int links;           // 0: the points have no other link; 1: one DISTANCE each to the same class; 2: to
                       // different classes
  int expected_b;      // b's position afterwards
};

class EqualDistancePairTest : public SharedPositionsTest, public ::testing::WithParamInterface<EqualPairCase> {};

// The second point of an equal-distance group's last member, both ends inactive, at the first point's
// position while they move alike: it takes the counter's position (the next one when the counter
// stands at theirs) and is perturbed there.
TEST_P(EqualDistancePairTest, SecondPointTakesAnotherPosition) {
  const EqualPairCase& c = GetParam();
  ZRV2_g_node* const a = point(root(), 0.0, 0.0);
  ZRV2_g_node* const b = point(root(), 2.0, 0.0);
  ZRV2_g_node* const u = point(root(), 0.0, 5.0);
  ZRV2_g_node* const v = point(root(), 2.0, 5.0);
  auto* const group = new ZRV2_equal_dist(&root()->unknown_list, 1, &root()->counts, ctx());
  ZRV2_d_node* const member = zrv2_new_equal_dist_member(a, b, group, &root()->internal_d_list, nullptr);
  ASSERT_NE(member, nullptr);
  // The group is resolved: its member link no longer open.
  ASSERT_NE(group->last_member_link(), nullptr);
  group->last_member_link()->deactivate();
  group->status = RESOLVED;
  ASSERT_NE(zrv2_equal_group_last_member(group), nullptr);
  if (c.member_active) {
    member->activate_ends();
  } else {
    member->deactivate_ends();
  }
  if (c.links > 0) {
    join(a, u, DISTANCE);
    join(b, v, DISTANCE);
    u->identity_class = 21;
    v->identity_class = c.links == 1 ? 21 : 22;
  }
  a->order_number = c.a_position;
  b->order_number = c.b_position;
  u->order_number = v->order_number = 1;
  separate();
  EXPECT_EQ(b->order_number, c.expected_b);
  EXPECT_EQ(moved(b), c.expected_b != c.b_position);
  EXPECT_FALSE(moved(a));
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualDistancePairTest,
                         ::testing::Values(EqualPairCase{"apart", 3, 3, false, 0, 7},
                                           EqualPairCase{"at the counter", 7, 7, false, 0, 8},
                                           EqualPairCase{"different positions", 3, 4, false, 0, 4},
                                           EqualPairCase{"member active", 3, 3, true, 0, 3},
                                           EqualPairCase{"tied to one class", 3, 3, false, 1, 7},
                                           EqualPairCase{"tied to two classes", 3, 3, false, 2, 3}),
                         case_name<EqualPairCase>);

}  // namespace

// Full evaluation of one system: the list preparation, the size tolerance, the stepped-value plans,
// the pivoting-line marks, the satisfaction-check gate and the request classification that decides
// between reusing and rebuilding an evaluation.

#include <gtest/gtest.h>

#include <string>

#include "geometry/dimensions/dimension_data.h"
#include "numeric/evaluation_call_memory.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "partition_fixture.h"
#include "prune/stepped_values.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// Builds small models in the root system supplied by the partition fixture, calls one stage of the
// evaluation directly and reads the state it leaves behind. The stages share that system's node
// lists and its solve state, where the phase and the size tolerance are kept, so tests first plant
// values that differ from the expected result. The satisfaction checks also depend on two switches
// in the context, which must be set before the call. Request classification works on a separate
// memory object that stores one request and compares later ones with it.
constexpr double kEps = 2.220446049250313e-15;

class FullEvaluationTest : public PartitionTest {};

TEST_F(FullEvaluationTest, SizeToleranceFollowsTheModelExtent) {
  struct Case {
    double x, y;      // a second point; the first is at the origin
    double expected;  // the stored tolerance
  };
  // The tolerance is the larger side of the extent times 5 kEps, where kEps is ten times the
  // double epsilon. A side of 10 gives about 1.11e-13 and a side of 20 about 2.22e-13, so the
  // 1e-20 margin below is tight.
  const Case cases[] = {{10.0, 4.0, 10.0 * kEps * 5.0}, {-3.0, 20.0, 20.0 * kEps * 5.0}};
  for (const Case& c : cases) {
    ZRV2_idimension_system* s = root();
    ZRV2_g_node* a = point(s, 0.0, 0.0);
    ZRV2_g_node* b = point(s, c.x, c.y);
    EXPECT_NEAR(s->compute_size_tolerance(), c.expected, 1e-20);
    EXPECT_NEAR(s->statistics.solve_state.size_tolerance, c.expected, 1e-20);
    // Both points go before the next case, so that each extent is measured on its own pair.
    a->erase();
    b->erase();
  }
}

TEST_F(FullEvaluationTest, TinyModelKeepsThePreviousTolerance) {
  ZRV2_solve_state& state = root()->statistics.solve_state;
  // A recognisable value: if the call stored the tiny measured size, the exact comparison below
  // would fail.
  state.size_tolerance = 0.125;
  point(root(), ctx()->linear_resolution / 2.0, 0.0);
  const double answer = root()->compute_size_tolerance();
  EXPECT_DOUBLE_EQ(state.size_tolerance, 0.125);
  EXPECT_LE(answer, ctx()->linear_resolution);  // the measured size is answered
}

TEST_F(FullEvaluationTest, PrepareListsResetsTheModelForAnEvaluation) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 4, 3);
  ZRV2_d_node* d = join(p, q);
  // The statuses and the number 17 are planted so that each reset is visible; a fresh node or
  // counter might already hold the expected value.
  p->status = RESOLVED;
  d->status = RESOLVED;
  root()->next_number = 17;
  const double tolerance = root()->prepare_lists(0);
  EXPECT_EQ(p->status, UNRESOLVED);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_EQ(root()->next_number, 1);
  EXPECT_NE(root()->level_1_heap, nullptr);
  EXPECT_EQ(root()->biases_loaded, 1);
  // The preparation also answers the size tolerance: the points span 4 by 3, so the larger side
  // gives 4 * 5 kEps, about 4.44e-14.
  EXPECT_NEAR(tolerance, 4.0 * kEps * 5.0, 1e-20);
  // A second preparation replaces the heap.
  root()->prepare_lists(0);
  EXPECT_NE(root()->level_1_heap, nullptr);
}

// An equation that counts its bound preparations.
class CountingEquation : public ZRV2_e_node {
 public:
  using ZRV2_e_node::ZRV2_e_node;
  // Counting replaces the real preparation, so a skipped equation shows as 0 and one prepared
  // twice as 2.
  void activate_bound() override { ++prepared; }
  int prepared = 0;
};

TEST_F(FullEvaluationTest, PrepareListsPreparesEveryEquationsBound) {
  // One equation sits on the main list and one on the kit-made list, so a pass that walks a single
  // list leaves one counter at 0.
  auto* own = new CountingEquation(&root()->e_list, 1.0);
  auto* kit = new CountingEquation(&root()->internal_e_list, 2.0);
  root()->prepare_lists(0);
  EXPECT_EQ(own->prepared, 1);
  EXPECT_EQ(kit->prepared, 1);
  own->erase();
  kit->erase();
}

TEST_F(FullEvaluationTest, PrepareListsCountsNodesWithABias) {
  ZRV2_g_node* p = point(root(), 0, 0);
  point(root(), 1, 0);
  root()->prepare_lists(0);
  // The count after an ordinary preparation is the baseline; the check below is relative to it and
  // does not depend on how many nodes it already includes.
  const int plain = root()->statistics.valued_geometries;
  // A trial insertion keeps the biases loaded once; a bias set since then is counted.
  root()->evaluation_kind = kEvaluationAutodimension;
  p->set_value_state(2, 0.0);
  root()->prepare_lists(0);
  EXPECT_EQ(root()->statistics.valued_geometries, plain + 1);
}

TEST_F(FullEvaluationTest, SteppedPlansAreRebuiltUnderPhaseOne) {
  // The angles plan collects only where help points are counted; the lengths plan steps no angles
  // and so never collects: neither is made where it could hold no step.
  root()->statistics.solve_state.phase = 5;
  root()->make_stepped_plans(1);
  EXPECT_EQ(root()->primary_steps, nullptr);
  EXPECT_EQ(root()->fallback_steps, nullptr);
  // The caller's phase is back at 5 even when no plan was made.
  EXPECT_EQ(root()->statistics.solve_state.phase, 5);

  // The count is set by hand, with no help point in the model, because the count is what opens the
  // way to the primary plan.
  root()->counts.help_points = 1;
  root()->make_stepped_plans(1);
  ASSERT_NE(root()->primary_steps, nullptr);
  EXPECT_EQ(root()->primary_steps->fallback, 0);
  EXPECT_EQ(root()->primary_steps->primary, 1);
  EXPECT_EQ(root()->fallback_steps, nullptr);
  EXPECT_EQ(root()->statistics.solve_state.phase, 5);
  // An argument of 0 removes the plan left by the previous call and makes none in its place.
  EXPECT_EQ(root()->make_stepped_plans(0), 1);
  EXPECT_EQ(root()->primary_steps, nullptr);
  EXPECT_EQ(root()->fallback_steps, nullptr);
}

TEST_F(FullEvaluationTest, PivotingLinesAreHeldByOneCoincidentPoint) {
  // Each line below changes one condition. This one has a single coincident point and a free
  // direction, so it can turn about that point and is marked.
  ZRV2_g_node* pivoting = line(root(), 0, 0, 1, 0);
  join(pivoting, point(root(), 0, 0), COINCIDENT);
  // Two distinct points, (0, 1) and (2, 1), settle the direction, so nothing is left to pivot.
  ZRV2_g_node* twice = line(root(), 0, 1, 1, 0);
  join(twice, point(root(), 0, 1), COINCIDENT);
  join(twice, point(root(), 2, 1), COINCIDENT);
  // The last argument makes the line fixed, which rules out the mark despite its single coincident
  // point.
  ZRV2_g_node* fixed = line(root(), 0, 2, 1, 0, true);
  join(fixed, point(root(), 0, 2), COINCIDENT);
  ZRV2_g_node* distance = line(root(), 0, 3, 1, 0);
  join(distance, point(root(), 0, 3), DISTANCE);
  // The single coincidence here is with another line, not a point, so it does not count as a
  // pivot.
  ZRV2_g_node* to_line = line(root(), 0, 4, 1, 0);
  join(to_line, line(root(), 0, 5, 1, 0), COINCIDENT);
  // The geometry is moved to the resolved list before the marking, so the results below speak for
  // resolved lines.
  root()->unknown_list.transfer_all(&root()->resolved_list);
  root()->mark_pivoting_lines();
  EXPECT_NE(pivoting->flags & ZRV2_idimension_system::kPivotingLineFlag, 0u);
  EXPECT_EQ(twice->flags & ZRV2_idimension_system::kPivotingLineFlag, 0u);
  EXPECT_EQ(fixed->flags & ZRV2_idimension_system::kPivotingLineFlag, 0u);
  EXPECT_EQ(distance->flags & ZRV2_idimension_system::kPivotingLineFlag, 0u);
  EXPECT_EQ(to_line->flags & ZRV2_idimension_system::kPivotingLineFlag, 0u);
}

TEST_F(FullEvaluationTest, ChecksCopyTheSwitchUnlessSuppressed) {
  ctx()->check_constraints = 1;
  // Starts opposite to the context's value of 1, so a copy made despite the suppression would show
  // at once.
  root()->check_switch = 0;
  ctx()->skip_constraint_checks = 1;
  root()->check_evaluated_constraints(1, 1);
  EXPECT_EQ(root()->check_switch, 0);
  ctx()->skip_constraint_checks = 0;
  root()->check_evaluated_constraints(1, 1);
  EXPECT_EQ(root()->check_switch, 1);
  ctx()->check_constraints = 0;
  // The switch is 1 at this point, so reading 0 afterwards shows that the re-evaluation path
  // copies too, and that the copy can turn checking off as well as on.
  root()->check_re_evaluated_constraints(2);
  EXPECT_EQ(root()->check_switch, 0);
}

// Which resolved constraints each satisfaction pass checks: a COINCIDENT whose points stand apart
// warns when it is checked at level 2. The first pass skips a constraint with both end links
// inactive, the second checks it; neither checks an unresolved one, and level 1 does not warn.
TEST_F(FullEvaluationTest, SatisfactionPassesCheckTheResolvedConstraintsTheirTableNames) {
  // The points stand 3 apart in each row, so the constraint is violated throughout and the warning
  // depends on the gate alone. For example, inactive ends at level 2 give no warning in mode 1 but
  // do in mode 2. The last row uses OVER_DEF to show that a status other than UNRESOLVED is passed
  // over too.
  struct Case {
    const char* what;
    bool internal;   // on internal_d_list
    int status;
    bool links_active;
    int mode, level;
    bool warns;
  } cases[] = {
      {"second pass", false, RESOLVED, true, 2, 2, true},
      {"second pass, ends inactive", false, RESOLVED, false, 2, 2, true},
      {"first pass, level 2", false, RESOLVED, true, 1, 2, true},
      {"first pass, ends inactive", false, RESOLVED, false, 1, 2, false},
      {"first pass, level 1", false, RESOLVED, true, 1, 1, false},
      {"unresolved", false, UNRESOLVED, true, 2, 2, false},
      {"kit constraint, second pass", true, RESOLVED, false, 2, 2, true},
      {"kit constraint, first pass, ends inactive", true, RESOLVED, false, 1, 2, false},
      {"kit constraint, first pass", true, RESOLVED, true, 1, 2, true},
      {"kit constraint, unresolved", true, OVER_DEF, true, 2, 2, false},
  };
  ctx()->check_constraints = 1;
  ctx()->skip_constraint_checks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* const a = point(root(), 0, 0);
    ZRV2_g_node* const b = point(root(), 3, 0);
    ZRV2_d_node* const d = join(a, b, COINCIDENT);
    if (c.internal) d->move_to_list(&root()->internal_d_list, nullptr);
    d->status = c.status;
    // Both ends are switched off together; the table has no row with just one inactive.
    if (!c.links_active) {
      d->first_link()->deactivate();
      d->second_link()->deactivate();
    }
    // Capture starts after the model is built, so the text comes from the check alone. It must be
    // ended in the same round, since GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    root()->check_evaluated_constraints(c.mode, c.level);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("*** WARNING") != std::string::npos, c.warns) << written;
    // The constraint goes before the points it refers to, and the emptied model keeps its warning
    // out of the next row.
    d->erase();
    a->erase();
    b->erase();
  }
  ctx()->check_constraints = 0;
}

TEST_F(FullEvaluationTest, DiscardPutsTheModelBackUnevaluated) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 1, 0);
  ZRV2_g_node* r = point(root(), 2, 0);
  ZRV2_d_node* d = join(p, q);
  new ZRV2_d_node(nullptr, q, r, &root()->internal_d_list, COINCIDENT, nullptr, 0);  // kit-made
  // The three points are spread over the resolved, unresolved and unresolvable lists, so the
  // discard has to gather from each of them.
  p->move_to_list(&root()->resolved_list, nullptr);
  q->move_to_list(&root()->unresolved_list, nullptr);
  r->move_to_list(&root()->unresolvable_list, nullptr);
  p->status = RESOLVED;
  d->status = RESOLVED;
  root()->cache_state = 1;
  root()->change_state = kChangeNone;
  root()->evaluation_kind = kEvaluationEvaluate;
  root()->statistics.solve_state.phase = 4;
  root()->make_stepped_plans(1);
  root()->discard_evaluation();
  // All three points are back on the unknown list: discarding moves geometry and erases none of
  // it.
  EXPECT_EQ(root()->unknown_list.count(), 3);
  EXPECT_EQ(root()->resolved_list.count(), 0);
  EXPECT_EQ(root()->unresolved_list.count(), 0);
  EXPECT_EQ(root()->unresolvable_list.count(), 0);
  // The kit-made constraint is gone, while d on the main list survives and merely loses its
  // status.
  EXPECT_EQ(root()->internal_d_list.count(), 0);
  EXPECT_EQ(p->status, UNKNOWN);
  EXPECT_EQ(d->status, UNKNOWN);
  EXPECT_EQ(root()->cache_state, 0);
  EXPECT_EQ(root()->change_state, kChangeUnknown);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationNone);
  EXPECT_EQ(root()->statistics.solve_state.phase, 0);
  EXPECT_EQ(root()->level_1_heap, nullptr);
}

TEST_F(FullEvaluationTest, RequestClassificationIgnoresOrder) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(root(), 2, 0);
  ZRV2_g_node* ab[] = {a, b};
  ZRV2_g_node* ba[] = {b, a};
  ZRV2_g_node* ac[] = {a, c};
  ZRV2_g_node* abc[] = {a, b, c};
  ZRV2_g_node* a_null[] = {a, nullptr};
  ZRV2_evaluated_node_memory request;
  request.store(ZRV_STANDARD_SOLVE, 2, ab);
  // The answers are 0 for the same mode and nodes, 1 for the same nodes under another mode, and 2
  // for different nodes. Against the stored {a, b}, the request {b, a} gives 0, while {a, c}, {a,
  // b, c} and {a, null} give 2, as does an empty request.
  struct Case {
    int mode;
    int count;
    ZRV2_g_node* const* nodes;
    int expected;
  };
  const Case cases[] = {
      {ZRV_STANDARD_SOLVE, 2, ab, 0},      {ZRV_STANDARD_SOLVE, 2, ba, 0},     {ZRV_STANDARD_SOLVE, 2, ac, 2},
      {ZRV_STANDARD_SOLVE, 3, abc, 2},     {ZRV_STANDARD_SOLVE, 2, a_null, 2}, {ZRV_MINIMUM_MOVE_SOLVE, 2, ab, 1},
      {ZRV_STANDARD_SOLVE, 0, nullptr, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(request.compare(c.mode, c.count, c.nodes), c.expected) << "count " << c.count;
  // The comparisons must leave no marks behind: a flag still taken from the pool or still set on a
  // node could disturb the next user of the marks.
  EXPECT_EQ(ctx()->flag_pool, 0u);
  EXPECT_EQ(a->mark_word, 0u);
  // A memory that has stored nothing matches a standard solve with no nodes.
  ZRV2_evaluated_node_memory empty;
  EXPECT_EQ(empty.compare(ZRV_STANDARD_SOLVE, 0, nullptr), 0);
}

TEST_F(FullEvaluationTest, TransformResetReachesEveryGeometryList) {
  // A transform left on a geometry from the last solve would be handed to the application again.
  struct Case {
    const char* list;
    // A pointer to member lets each row name a list of whichever system root() returns.
    ZRV2_ds_g_node_list ZRV2_idimension_system::*member;
  };
  const Case cases[] = {
      {"unknown", &ZRV2_idimension_system::unknown_list},
      {"resolved", &ZRV2_idimension_system::resolved_list},
      {"unresolved", &ZRV2_idimension_system::unresolved_list},
  };
  const double tol = 1e-12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ZRV2_g_node* g = point(root(), 1.0, 2.0);
    // A new point starts on the unknown list, so the first row needs no move; the assertion after
    // this confirms the placement for each row.
    if (&(root()->*c.member) != &root()->unknown_list) g->move_to_list(&(root()->*c.member), nullptr);
    ASSERT_EQ(g->owner_list, &(root()->*c.member));
    ZRV2_transform_2d moved;
    moved.set_translation_xy(3.0, -1.0);
    // Records 0, 1 and 2 each get a shift of (3, -1), far outside the 1e-12 identity tolerance, so
    // a record the reset missed fails by its own index.
    for (int n = 0; n < 3; ++n) g->geometry_object()->set_transform_record(moved, n);
    EXPECT_EQ(root()->reset_transforms_and_data(), 1);
    for (int n = 0; n < 3; ++n) {
      ZRV2_transform_2d record;
      EXPECT_TRUE(g->geometry_object()->get_transform_record(n, record).is_identity(tol, tol)) << n;
    }
  }
}

// The data option a resolve gives a constraint (0 where the solution code of a frame-like geometry is
// not trusted) lasts through the transform reset into the compute pass.
TEST_F(FullEvaluationTest, TransformResetLeavesTheConstraintsDataOptions) {
  zrv_test::FakeDimension* const owner = app.add_dimension(ZRV_TANGENT, 0.0, nullptr);
  owner->has_help_point = true;
  ZRV2_g_node* const c = circle(root());
  ZRV2_g_node* const l = line(root(), 0, 1, 1, 0);
  auto* const d = new ZRV2_d_node(nullptr, c, l, &root()->d_list, TANGENT, owner, 0);
  // Without help-point data on the constraint, the reset would have nothing of that kind to go
  // through and the check on the option would prove little.
  ASSERT_GT(d->dimension_data()->help_point_count(), 0);
  d->set_data_option(0);
  EXPECT_EQ(root()->reset_transforms_and_data(), 1);
  EXPECT_EQ(d->data_option(), 0);
}

}  // namespace

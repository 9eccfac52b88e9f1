// The manager's analysis entries: where each runs (merging of partitions), what it resets, and how
// the constraint balance sums the systems.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <numbers>

#include "auto/autocon_request.h"
#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"
#include "nodes/repeat_call_checkers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Builds a live system with a fake application for each test and offers helpers that make
// partitions and nodes by hand. Tests set up a state with them, call one manager entry, then read
// back the number of systems, the owner of a node and the checkers to see what was merged or
// reset.
class ManagerAnalysisTest : public ::testing::Test {
 protected:
  ManagerAnalysisTest() {
    // Placement new puts the handle in the fixture's own aligned buffer, so it must never be
    // released with a plain delete; the destructor hands it to ZRV_delete_dimension_system
    // instead.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~ManagerAnalysisTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  // Moves the new system out of its initial place into the manager's list, next to the root, so it
  // counts in systems->count() and takes part in merges.
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(m());
    s->move_to_list(m()->systems, m()->root_system);
    return s;
  }
  // Puts the node straight into the given system's unknown list and passes that system's counts
  // with it. Both must belong to the same system.
  ZRV2_g_node* node_in(ZRV2_idimension_system* s) {
    return new ZRV2_g_node(app.add_point(0, 0), &s->unknown_list, kGKindPoint, &s->counts, m()->context, 0, 0, 0, 0);
  }
  // Existing checkers are discarded first because the two assignments would otherwise overwrite
  // the only pointers to them.
  void arm_checkers() {
    m()->discard_checkers();
    m()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
    m()->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  }
  // True only when both pointers are null; one surviving checker makes it false.
  bool checkers_dropped() const { return m()->re_evaluate_checker == nullptr && m()->dynamic_checker == nullptr; }
  // A system with valid balance figures whose summary stands for one rigid body of three freedoms.
  static void give_balance(ZRV2_idimension_system* s, int freedoms, int constraints) {
    // The valid mark makes constraint_balance take the figures below as they stand instead of
    // computing them from the model, which is empty here.
    s->balance_valid = 1;
    s->balance_freedoms = freedoms;
    s->balance_constraints = constraints;
    s->balance_correction = 0;
    s->dof_summary = ZRV2_dof_summary(0, 0, 0, 0, 0, 0, 1, 3, 0, 1, 0, 0);
  }

  // Members are destroyed after the destructor body has run, so the application is still alive
  // while the handle is being deleted.
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(ManagerAnalysisTest, AutoconstrainRunsOnTheMergedModelAndResetsTheCallState) {
  ZRV2_idimension_system* other = new_partition();
  ZRV2_g_node* g = node_in(other);
  arm_checkers();
  // The pool, the switch and the evaluation type get values other than the expected ones, so the
  // checks below prove a reset and not an untouched default.
  m()->context->flag_pool = 0x5;
  m()->context->pass_switch = 1;
  m()->last_evaluation_type = ZRV_FULL_EVAL;
  ZRV2_autocon_request request;
  EXPECT_EQ(m()->autoconstrain(request), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(g->dimension_system(), m()->root_system);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(m()->context->flag_pool, 0u);
  EXPECT_EQ(m()->context->pass_switch, 0);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
}

TEST_F(ManagerAnalysisTest, AbortBeforeAutoconstrainingLeavesThePartitions) {
  new_partition();
  // The fake's abort answer is paired with this option, which turns abort on for the system. The
  // count of 2 afterwards is the root plus the one partition.
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  ZRV2_autocon_request request;
  EXPECT_EQ(m()->autoconstrain(request), ZRV_AUTOCON_ABORTED);
  EXPECT_EQ(m()->systems->count(), 2);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
  EXPECT_EQ(m()->autodimension(), ZRV_AUTODIM_ABORTED);
  EXPECT_EQ(m()->systems->count(), 2);
}

TEST_F(ManagerAnalysisTest, AutodimensionMergesThePartitions) {
  ZRV2_g_node* g = node_in(new_partition());
  m()->autodimension();
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(g->dimension_system(), m()->root_system);
}

TEST_F(ManagerAnalysisTest, WholeModelDeductionDropsTheCheckersOnlyWhenItMerged) {
  arm_checkers();
  EXPECT_EQ(m()->deduce_constraints0(0.001, 0.001, ZRV_PARALLEL), 0);
  EXPECT_FALSE(checkers_dropped());  // one system: nothing merged
  // Although one geometry is named, the deduction covers the whole model: its partition is merged
  // into the root, leaving one system. A lone point gives no constraint, hence 0.
  ZRV2_g_node* g = node_in(new_partition());
  EXPECT_EQ(m()->deduce_constraints1(0.001, 0.001, ZRV_PARALLEL, g), 0);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(m()->deduce_constraints1(0.001, 0.001, ZRV_PARALLEL, nullptr), 0);
}

// Starts with five systems, the root and four partitions. Joining three of them removes two, which
// leaves 3.
TEST_F(ManagerAnalysisTest, DeductionAmongGeometriesMergesOnlyTheirSystems) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  ZRV2_idimension_system* s3 = new_partition();
  ZRV2_idimension_system* untouched = new_partition();
  ZRV2_g_node* a = node_in(s1);
  ZRV2_g_node* b = node_in(s2);
  ZRV2_g_node* c = node_in(s3);
  ZRV2_g_node* d = node_in(untouched);
  arm_checkers();
  // All three points stand at the origin, so a lies (trivially) midway between b and c.
  EXPECT_EQ(m()->deduce_constraints3(0.001, 0.001, ZRV_MIDPOINT, a, b, c), 1);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(a->dimension_system(), b->dimension_system());
  EXPECT_EQ(a->dimension_system(), c->dimension_system());
  EXPECT_EQ(d->dimension_system(), untouched);
  EXPECT_EQ(m()->systems->count(), 3);  // root, the merged one, the untouched one
  // MIDPOINT between two geometries relates them through any geometry: the whole model merges.
  EXPECT_EQ(m()->deduce_constraints2(0.001, 0.001, ZRV_MIDPOINT, a, d), 0);
  // The root, the merged system and the formerly untouched one have become one. The following call
  // has a null fourth geometry and answers 0.
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(m()->deduce_constraints4(0.001, 0.001, ZRV_EQUAL_DISTANCE, a, b, c, nullptr), 0);
}

TEST_F(ManagerAnalysisTest, BalanceSumsTheSystemsAndEvaluatesTheSummedSummary) {
  ZRV2_idimension_system* other = new_partition();
  give_balance(m()->root_system, 6, 2);
  give_balance(other, 4, 1);
  // The correction is taken off the constraints: 2 + 1 - 1 = 2, while the freedoms simply add up
  // to 6 + 4 = 10.
  other->balance_correction = 1;
  int f = -1, k = -1, t = -1;
  EXPECT_EQ(m()->constraint_balance(&f, &k, &t), ZRV_CONSBAL_SUCCEEDED);
  EXPECT_EQ(f, 10);
  EXPECT_EQ(k, 2);
  // Two rigid bodies of three freedoms summed: the summary of two geometries answers 3, not the sum
  // of the two single answers (6).
  EXPECT_EQ(t, 3);
}

TEST_F(ManagerAnalysisTest, BalanceWithoutFiguresComputesThem) {
  // The root has no valid figures: it computes them for its free point.
  node_in(m()->root_system);
  // Starting at -1 shows whether the call wrote each result, since 0 is a valid answer for the
  // constraints.
  int f = -1, k = -1, t = -1;
  EXPECT_EQ(m()->constraint_balance(&f, &k, &t), ZRV_CONSBAL_SUCCEEDED);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(k, 0);
  // The computed figures are kept on the system and marked valid.
  EXPECT_EQ(m()->root_system->balance_valid, 1);
}

TEST_F(ManagerAnalysisTest, SolverServicesRecordTheirStatistics) {
  ZRV2_manager_globals* c = m()->context;
  c->reset_statistics();
  // The two arguments land in statistics 20 and 21. Statistic 11 becomes 1 here and returns to 0
  // after the call with two zeros, so it reflects the latest call and is no running total.
  m()->note_last_chance(0, 3);
  EXPECT_EQ(c->statistic(20), 0);
  EXPECT_EQ(c->statistic(21), 3);
  EXPECT_EQ(c->statistic(11), 1);
  m()->note_last_chance(0, 0);
  EXPECT_EQ(c->statistic(11), 0);
  m()->note_numerical_used();
  EXPECT_EQ(c->statistic(10), 1);
}

// Three systems exist, but the root and the first partition are empty, so the count is 1 until the
// root gets a node.
TEST_F(ManagerAnalysisTest, CountsOnlySystemsHoldingTheModel) {
  new_partition();
  node_in(new_partition());
  EXPECT_EQ(m()->count_non_empty_systems(), 1);
  node_in(m()->root_system);
  EXPECT_EQ(m()->count_non_empty_systems(), 2);
}

TEST_F(ManagerAnalysisTest, ReseedingRepeatsTheRandomSequence) {
  m()->seed_randomiser(17);
  const int first = zrv2_random_int(m()->context, 1000000);
  const double second = zrv2_random_double(m()->context);
  // The draws after reseeding must come in the same order, integer then double, with the same
  // limit. The double is compared exactly because an identical sequence leaves no rounding
  // difference.
  m()->seed_randomiser(17);
  EXPECT_EQ(zrv2_random_int(m()->context, 1000000), first);
  EXPECT_EQ(zrv2_random_double(m()->context), second);
}

// The result is the current angle plus a whole number of turns. For current 0.1 and stored 0.3 + 3
// turns, the difference is 3 turns and 0.2, which rounds to 3, giving 0.1 + 3 turns.
TEST(ManagerWindingAngleTest, TakesTheTurnNearestTheStoredValue) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  // The resolution decides ties at half a turn: a stored value of exactly pi keeps 0, while pi +
  // 1e-6 exceeds the half turn by far more than 1e-11 and moves to a full turn.
  constexpr double r = 1e-11;
  struct Case {
    double current, stored, expected;
  } cases[] = {
      {0.1, 0.1, 0.1},
      {0.1, 0.1 + kTurn, 0.1 + kTurn},
      {0.1, 0.1 - 2 * kTurn, 0.1 - 2 * kTurn},
      {0.1, 0.3 + 3 * kTurn, 0.1 + 3 * kTurn},
      // Half a turn away rounds away from the current angle only beyond the resolution.
      {0.0, std::numbers::pi, 0.0},
      {0.0, std::numbers::pi + 1e-6, kTurn},
      {0.0, -std::numbers::pi - 1e-6, -kTurn},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ZRV2_manager::winding_angle_near(c.current, c.stored, r), c.expected, 1e-12)
        << c.current << " " << c.stored;
  // Values far outside any integer range stay finite.
  EXPECT_TRUE(std::isfinite(ZRV2_manager::winding_angle_near(0.0, 1e300, r)));
}

}  // namespace

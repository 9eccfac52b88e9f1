// System-wide node refreshes: the circle-choice refresh with its guards, the flagged-node count of
// the resolved list and the set-kind notice to the set nodes of a list.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/system_list_services.h"
#include "manager/stack.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kFlaggedStatistic = 19;
constexpr std::uint32_t kCountedFlag = 1u << 15;

// A geometry node whose solution choice and set hook are scripted and recorded.
class ScriptedNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int choose_solution(int*) override {
    ++choose_calls;
    return next_choice;
  }
  void set_member_hook_c(int set_kind) override { set_kinds.push_back(set_kind); }

  int next_choice = 0;
  int choose_calls = 0;
  std::vector<int> set_kinds;
};

class SystemRefreshesTest : public ::testing::Test {
 protected:
  SystemRefreshesTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    m = system->manager;
    s = m->root_system;
  }
  ~SystemRefreshesTest() override { ZRV_delete_dimension_system(system); }

  ScriptedNode* make_node(ZRV2_node_list* list, int kind, zrv_test::FakeGeometry* geometry) {
    return new ScriptedNode(geometry, list, kind, &s->counts, m->context, 0, 0, 0, 0);
  }
  // A resolved circle of the kind tied to `links` points by distances.
  ScriptedNode* make_linked_circle(int kind, int links) {
    zrv_test::FakeGeometry* c = app.add_circle(0, 0, 2);
    ScriptedNode* circle = make_node(&s->resolved_list, kind, c);
    for (int i = 0; i < links; ++i) {
      zrv_test::FakeGeometry* p = app.add_point(5.0 + i, 0);
      ZRV2_g_node* point = m->add_g(p, 0);
      EXPECT_NE(s->add_d(app.add_dimension(ZRV_DISTANCE, 3.0 + i, c, p), circle, point, 0), nullptr);
    }
    return circle;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_manager* m = nullptr;
  ZRV2_idimension_system* s = nullptr;
};

}  // namespace

TEST_F(SystemRefreshesTest, CircleChoicesAreChosenAgainOnlyWhenTheyQualify) {
  struct Case {
    const char* name;
    int kind;
    int links;
    int circles_counted;
    int choice;
    int next_choice;
    int expected_calls;
    int expected_choice;
  };
  const Case cases[] = {
      {"new choice without the bit is kept", kGKindCircle, 3, 1, 0x201, 0x002, 1, 0x002},
      {"new choice with the bit is dropped", kGKindCircle, 3, 1, 0x201, 0x202, 1, 0x201},
      {"choice without the bit is left alone", kGKindCircle, 3, 1, 0x001, 0x002, 0, 0x001},
      {"negative choice is left alone", kGKindCircle, 3, 1, -1, 0x002, 0, -1},
      {"two end links are not enough", kGKindCircle, 2, 1, 0x201, 0x002, 0, 0x201},
      {"four end links are too many", kGKindCircle, 4, 1, 0x201, 0x002, 0, 0x201},
      {"no circles counted: nothing runs", kGKindCircle, 3, 0, 0x201, 0x002, 0, 0x201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode* circle = make_linked_circle(c.kind, c.links);
    ASSERT_EQ(circle->end_links != nullptr ? circle->end_links->count() : 0, c.links);
    circle->solution_choice = c.choice;
    circle->next_choice = c.next_choice;
    s->statistics.circles = c.circles_counted;
    s->refresh_circle_choices();
    EXPECT_EQ(circle->choose_calls, c.expected_calls);
    EXPECT_EQ(circle->solution_choice, c.expected_choice);
    circle->solution_choice = 0;  // out of the way of the next case
  }
}

TEST_F(SystemRefreshesTest, CircleChoicesLeaveOtherKindsAndUnresolvedCirclesAlone) {
  s->statistics.circles = 1;
  ScriptedNode* point = make_node(&s->resolved_list, kGKindPoint, app.add_point(1, 1));
  ScriptedNode* unresolved = make_node(&s->unresolved_list, kGKindCircle, app.add_circle(0, 0, 1));
  for (ScriptedNode* g : {point, unresolved}) {
    g->solution_choice = 0x201;
    g->next_choice = 0x001;
  }
  s->refresh_circle_choices();
  EXPECT_EQ(point->choose_calls, 0);
  EXPECT_EQ(unresolved->choose_calls, 0);
  EXPECT_EQ(point->solution_choice, 0x201);
}

TEST_F(SystemRefreshesTest, FlaggedNodesAreCountedOnTheResolvedListOnly) {
  ZRV2_g_node* flagged = make_node(&s->resolved_list, kGKindPoint, app.add_point(0, 0));
  ZRV2_g_node* plain = make_node(&s->resolved_list, kGKindPoint, app.add_point(1, 0));
  ZRV2_g_node* waiting = make_node(&s->unknown_list, kGKindPoint, app.add_point(2, 0));
  flagged->flags |= kCountedFlag;
  waiting->flags |= kCountedFlag;
  (void)plain;
  m->context->reset_statistics();  // statistics take updates only inside a solving operation
  const double before = m->context->statistic(kFlaggedStatistic);
  s->count_flagged_nodes();
  EXPECT_DOUBLE_EQ(m->context->statistic(kFlaggedStatistic) - before, 1.0);
}

TEST_F(SystemRefreshesTest, SetNodesOfTheListAreToldTheirSetKind) {
  ZRV2_g_node_list list;
  ScriptedNode* scalable = make_node(&list, kGKindScalableSet, app.add_point(0, 0));
  ScriptedNode* uni = make_node(&list, kGKindUniScalableSet, app.add_point(1, 0));
  ScriptedNode* rigid = make_node(&list, kGKindSet, app.add_point(2, 0));
  ScriptedNode* point = make_node(&list, kGKindPoint, app.add_point(3, 0));
  ASSERT_EQ(scalable->kind(), kGKindScalableSet);
  s->update_unresolved_sets(&list);
  EXPECT_EQ(scalable->set_kinds, std::vector<int>{0});
  EXPECT_EQ(uni->set_kinds, std::vector<int>{1});
  EXPECT_EQ(rigid->set_kinds, std::vector<int>{2});
  EXPECT_TRUE(point->set_kinds.empty());
  s->update_unresolved_sets(nullptr);  // a null list is ignored
  for (ScriptedNode* g : {scalable, uni, rigid, point}) g->move_to_list(&s->unknown_list, nullptr);
}

TEST_F(SystemRefreshesTest, CopyGeometryReloadAnswersTrue) { EXPECT_TRUE(s->load_copy_geometry()); }

namespace {

// ---- Small entries of the evaluation phases ----

TEST_F(SystemRefreshesTest, TrialPhaseFollowsTheCurrentPhase) {
  const int expected[10] = {2, 2, 2, 2, 5, 5, 2, 2, 5, 2};
  for (int phase = 0; phase < 10; ++phase) {
    s->set_solve_phase(phase);
    EXPECT_EQ(s->trial_phase(), expected[phase]) << phase;
  }
  s->set_solve_phase(0);
}

TEST_F(SystemRefreshesTest, BiasesAreLoadedOnceDuringTrialInsertions) {
  ZRV2_g_node* biased = m->add_g(app.add_point(0, 0), 0);
  m->add_g(app.add_point(1, 0), 0);  // no record: reads as no bias
  biased->set_value_state(0, 2.5);
  s->evaluation_kind = kEvaluationAutodimension;
  s->biases_loaded = 1;
  EXPECT_EQ(s->load_transform_biases(), 1);  // loaded already: the record stays
  s->evaluation_kind = kEvaluationEvaluate;
  EXPECT_EQ(s->load_transform_biases(), 0);  // the application gives no bias
  EXPECT_EQ(biased->value_state_record(), nullptr);
  EXPECT_EQ(s->biases_loaded, 1);
  s->biases_loaded = 0;
  biased->set_value_state(2, 1.0);
  s->evaluation_kind = kEvaluationAutoconstrain;
  s->load_transform_biases();  // not loaded yet: loads even during a trial insertion
  EXPECT_EQ(s->biases_loaded, 1);
  EXPECT_EQ(biased->value_state_record(), nullptr);
}

TEST_F(SystemRefreshesTest, PatternHubsOfTheResolvedListWithoutPendingMoves) {
  ZRV2_stack<ZRV2_g_node> stack;
  ZRV2_g_node* hub = make_node(&s->resolved_list, kGKindCircularPattern, app.add_point(0, 0));
  ZRV2_g_node* moving = make_node(&s->resolved_list, kGKindCircularPattern, app.add_point(1, 0));
  make_node(&s->resolved_list, kGKindLinearPattern, app.add_point(2, 0));
  make_node(&s->unknown_list, kGKindCircularPattern, app.add_point(3, 0));
  moving->flags |= 0x20;
  EXPECT_EQ(zrv2_collect_pattern_hubs(s, stack), 0);  // no patterned constraints counted
  s->counts.patterned = 1;
  EXPECT_EQ(zrv2_collect_pattern_hubs(s, stack), 1);
  EXPECT_EQ(stack.at(0), hub);
  EXPECT_TRUE(zrv2_is_circular_pattern(hub));
  EXPECT_FALSE(zrv2_is_circular_pattern(nullptr));
  EXPECT_EQ(zrv2_collect_pattern_hubs(nullptr, stack), 0);
}

TEST_F(SystemRefreshesTest, MarkUnchangedOrRestoreClearsSplitFlags) {
  ZRV2_g_node* g = make_node(&s->resolved_list, kGKindPoint, app.add_point(0, 0));
  g->change_states[0] = 0;
  g->change_states[1] = 0;
  s->mark_unchanged_or_restore(&s->resolved_list, 0);
  EXPECT_EQ(zrv2_change_code_for_mode(g), 2);
  s->mark_unchanged_or_restore(nullptr, 1);  // ignored
}

}  // namespace

namespace {

int g_scaling_centre_asks = 0;
int answer_specified_centre(void*, ZRV2_g_node** centre) {
  ++g_scaling_centre_asks;
  if (centre != nullptr) *centre = nullptr;
  return ZRV_SCALING_CENTRE_SPECIFIED;
}

}  // namespace

// Splines that scale as a whole, uni-scalable ones included, take their owner's scaling centre when
// the set data are refreshed; a flexible or rigid spline is not asked and keeps the default.
TEST_F(SystemRefreshesTest, ScalingSplinesTakeTheOwnersCentreOnRefresh) {
  app.table().scaling_centre = answer_specified_centre;
  app.register_with(system);
  double cps[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double direction[2] = {1, 0};
  struct Case {
    int rigidity;
    int asked;
  };
  for (const Case c : {Case{ZRV_BS_RIGIDITY_SCALABLE, 1}, Case{ZRV_BS_RIGIDITY_UNI_SCALABLE, 1},
                       Case{ZRV_BS_RIGIDITY_FLEXIBLE, 0}, Case{ZRV_BS_RIGIDITY_RIGID, 0}}) {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_SCALE_DIRECTION;
    r.rigidity = c.rigidity;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    r.scale_direction = direction;
    int status = -1;
    ZRV2_spline_g_node* const spline =
        zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status));
    ASSERT_NE(spline, nullptr) << "rigidity " << c.rigidity << " status " << status;
    spline->scaling_centre_mode = ZRV_SCALING_CENTRE_DEFAULT;
    g_scaling_centre_asks = 0;
    EXPECT_EQ(zrv2_refresh_rigid_curve_data(spline), c.asked) << "rigidity " << c.rigidity;
    EXPECT_EQ(g_scaling_centre_asks, c.asked) << "rigidity " << c.rigidity;
    EXPECT_EQ(spline->scaling_centre_mode, c.asked != 0 ? ZRV_SCALING_CENTRE_SPECIFIED : ZRV_SCALING_CENTRE_DEFAULT)
        << "rigidity " << c.rigidity;
    // The system's refresh reaches the spline the same way.
    spline->scaling_centre_mode = ZRV_SCALING_CENTRE_DEFAULT;
    g_scaling_centre_asks = 0;
    ASSERT_NE(spline->dimension_system(), nullptr);
    spline->dimension_system()->refresh_set_data();
    EXPECT_EQ(spline->scaling_centre_mode, c.asked != 0 ? ZRV_SCALING_CENTRE_SPECIFIED : ZRV_SCALING_CENTRE_DEFAULT)
        << "rigidity " << c.rigidity;
    ZRV_erase_g(system, spline);
  }
  EXPECT_EQ(zrv2_refresh_rigid_curve_data(nullptr), 0);
}

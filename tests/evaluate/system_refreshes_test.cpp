// System-wide node refreshes: the circle-choice refresh with its guards, the flagged-node count of
// the resolved list, the set-kind notice to the set nodes of a list, the geometry reloads, the
// constraint-value and curve-data refreshes and the variable value.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/point_array.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "support/spline_records.h"
#include "zrv/zrv_add.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enquiry.h"
#include "evaluate/system_list_services.h"
#include "geometry/recording_provider.h"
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

// ---- Walks that reload geometry, refresh constraint values and curve data ----

namespace {

// A geometry node that records its reloads and can pose as an offset or copy node, or stand for a
// representative elsewhere.
class ReloadProbe : public ScriptedNode {
 public:
  using ScriptedNode::ScriptedNode;
  void reload_geometry(int reload_dependants, int refresh_limits) override {
    ++reloads;
    last_arguments[0] = reload_dependants;
    last_arguments[1] = refresh_limits;
  }
  int is_offset_g_node() override { return offset ? 1 : 0; }
  int is_copy_g_node() override { return copy ? 1 : 0; }
  ZRV2_g_node* get_representative() override { return representative != nullptr ? representative : this; }

  int reloads = 0;
  int last_arguments[2] = {0, 0};
  bool offset = false;
  bool copy = false;
  ZRV2_g_node* representative = nullptr;
};

// One probe per g list of the system (a point and a number each), an offset and a copy on the unknown
// list and a point on a list of its own that no walk of the system may reach.
struct ReloadModel {
  ReloadProbe* points[3];
  ReloadProbe* numbers[3];
  ReloadProbe* offset;
  ReloadProbe* copy;
  ReloadProbe* stranger;
  ZRV2_g_node_list other_list;

  void reset() {
    for (ReloadProbe* g : all()) g->reloads = 0;
  }
  std::vector<ReloadProbe*> all() {
    return {points[0], points[1], points[2], numbers[0], numbers[1], numbers[2], offset, copy, stranger};
  }
};

}  // namespace

class SystemReloadsTest : public SystemRefreshesTest {
 protected:
  SystemReloadsTest() {
    ZRV2_node_list* lists[3] = {&s->unknown_list, &s->resolved_list, &s->unresolved_list};
    for (int i = 0; i < 3; ++i) {
      model.points[i] = probe(lists[i], kGKindPoint, i);
      model.numbers[i] = probe(lists[i], kGKindNumber, 10 + i);
    }
    model.offset = probe(&s->unknown_list, kGKindPoint, 20);
    model.offset->offset = true;
    model.copy = probe(&s->resolved_list, kGKindPoint, 21);
    model.copy->copy = true;
    model.stranger = probe(&model.other_list, kGKindPoint, 22);
  }
  // Nodes off the system's lists go back to it, to be erased with it.
  ~SystemReloadsTest() override {
    while (model.other_list.head != nullptr) model.other_list.head->move_to_list(&s->unknown_list, nullptr);
    while (elsewhere.head != nullptr) elsewhere.head->move_to_list(&s->unknown_list, nullptr);
  }
  ReloadProbe* probe(ZRV2_node_list* list, int kind, double x) {
    return new ReloadProbe(app.add_point(x, 0), list, kind, &s->counts, m->context, 0, 0, 0, 0);
  }
  // A representative on no list of the system.
  ReloadProbe* representative(int kind, double x) { return probe(&elsewhere, kind, x); }

  ReloadModel model;
  ZRV2_g_node_list elsewhere;
};

// The reload flag: 0 every node, 1 internal kinds and geometry due for regeneration, 2 internal kinds
// and geometry not due (a point never is), any other value internal kinds only. Offset and copy nodes,
// and nodes off the three lists, never reload.
TEST_F(SystemReloadsTest, GeometryNodesOfTheThreeListsReloadWhenTheyQualify) {
  struct Case {
    int flag;
    bool points_reload;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.flag);
    model.reset();
    EXPECT_EQ(s->refresh_geometry_nodes(c.flag), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(model.points[i]->reloads, c.points_reload ? 1 : 0) << "list " << i;
      EXPECT_EQ(model.numbers[i]->reloads, 1) << "list " << i;
    }
    EXPECT_EQ(model.numbers[0]->last_arguments[0], 1);
    EXPECT_EQ(model.numbers[0]->last_arguments[1], 1);
    EXPECT_EQ(model.offset->reloads, 0);
    EXPECT_EQ(model.copy->reloads, 0);
    EXPECT_EQ(model.stranger->reloads, 0);
  }
}

// The manager's reload goes to the node a partition node stands for; the rules of the flag are the
// same, read on the representative.
TEST_F(SystemReloadsTest, ListReloadGoesToTheRepresentative) {
  ReloadProbe* const shared = representative(kGKindPoint, 30);
  ReloadProbe* const shared_number = representative(kGKindNumber, 31);
  model.points[1]->representative = shared;
  model.numbers[2]->representative = shared_number;
  struct Case {
    int kind;
    bool points_reload;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.kind);
    model.reset();
    shared->reloads = 0;
    shared_number->reloads = 0;
    ZRV2_auto_reset_flag seen(&m->context->flag_pool);
    EXPECT_EQ(s->reload_geometry_of_lists(&seen, c.kind), 1);
    EXPECT_EQ(model.points[1]->reloads, 0);  // stands for `shared`
    EXPECT_EQ(shared->reloads, c.points_reload ? 1 : 0);
    EXPECT_EQ(model.points[0]->reloads, c.points_reload ? 1 : 0);
    EXPECT_EQ(model.points[2]->reloads, c.points_reload ? 1 : 0);
    EXPECT_EQ(model.numbers[2]->reloads, 0);
    EXPECT_EQ(shared_number->reloads, 1);
    EXPECT_EQ(model.numbers[0]->reloads, 1);
    EXPECT_EQ(model.offset->reloads, 0);
    EXPECT_EQ(model.copy->reloads, 0);
    EXPECT_EQ(model.stranger->reloads, 0);
  }
  EXPECT_EQ(s->reload_geometry_of_lists(nullptr, 0), 1);  // without a visit mark every node reloads
  EXPECT_EQ(shared->reloads, 1);
}

// A real point node takes the application's moved position on the reload.
TEST_F(SystemRefreshesTest, ReloadedPointTakesTheApplicationsPosition) {
  zrv_test::FakeGeometry* moved = app.add_point(1, 2);
  zrv_test::FakeGeometry* held = app.add_point(3, 4);
  ZRV2_g_node* const point = m->add_g(moved, 0);
  ZRV2_g_node_list other;
  ZRV2_g_node* const outside = m->add_g(held, 0);
  outside->move_to_list(&other, nullptr);
  point->move_to_list(&s->unresolved_list, nullptr);
  moved->x = 7;
  held->x = 8;
  s->refresh_geometry_nodes(0);
  ZRV2_vector_2d p;
  point->geometry_object()->point_position(p, 0);
  EXPECT_DOUBLE_EQ(p.x, 7.0);
  outside->geometry_object()->point_position(p, 0);
  EXPECT_DOUBLE_EQ(p.x, 3.0);
  outside->move_to_list(&s->unknown_list, nullptr);
}

// Constraint values are read again from the application on d_list and r_list; the kit's own
// constraints are left as they are.
TEST_F(SystemRefreshesTest, DimensionNodesTakeTheApplicationsValues) {
  for (int operation = 0; operation < 2; ++operation) {
    SCOPED_TRACE(operation == 0 ? "refresh_dimension_nodes" : "refresh_value_nodes");
    zrv_test::FakeGeometry* a = app.add_point(0, 0);
    zrv_test::FakeGeometry* b = app.add_point(4, 0);
    zrv_test::FakeGeometry* c = app.add_circle(0, 5, 2);
    ZRV2_g_node* ga = m->add_g(a, 0);
    ZRV2_g_node* gb = m->add_g(b, 0);
    ZRV2_g_node* gc = m->add_g(c, 0);
    zrv_test::FakeDimension* distance = app.add_dimension(ZRV_DISTANCE, 4.0, a, b);
    zrv_test::FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 2.0, c);
    zrv_test::FakeDimension* internal = app.add_dimension(ZRV_DISTANCE, 5.0, a, c);
    ZRV2_d_node* const d = s->add_d(distance, ga, gb, 0);
    ZRV2_r_node* const r = s->add_r(radius, gc);
    ZRV2_d_node* const kit_made = s->add_d(internal, ga, gc, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(kit_made, nullptr);
    kit_made->move_to_list(&s->internal_d_list, nullptr);
    distance->value = 6.0;
    radius->value = 3.0;
    internal->value = 9.0;
    if (operation == 0) EXPECT_EQ(s->refresh_dimension_nodes(), 1);
    else s->refresh_value_nodes(0);
    EXPECT_DOUBLE_EQ(d->dimension_data()->cached_value(), 6.0);
    EXPECT_DOUBLE_EQ(r->dimension_data()->cached_value(), 3.0);
    EXPECT_DOUBLE_EQ(kit_made->dimension_data()->cached_value(), 5.0);
    kit_made->move_to_list(&s->d_list, nullptr);
  }
}

// The d_list flag of the value refresh: always 1 outside an evaluation; else by the kind of the call.
TEST_F(SystemRefreshesTest, ValueRefreshFlagFollowsTheCallAndTheEvaluation) {
  struct Case {
    int evaluation_kind;
    int cache_state;
    int call_kind;
    int flag;
  };
  const Case cases[] = {
      {kEvaluationNone, 2, 1, 1},           {kEvaluationNone, 2, 2, 1},
      {kEvaluationNone, 0, 6, 1},           {kEvaluationEvaluate, 0, 1, 0},
      {kEvaluationReEvaluate, 0, 5, 0},     {kEvaluationReEvaluateAfterMove, 0, 1, 0},
      {kEvaluationTransform, 0, 1, 1},      {kEvaluationDynamic, 0, 5, 1},
      {kEvaluationEvaluate, 1, 2, 0},       {kEvaluationEvaluate, 3, 4, 0},
      {kEvaluationEvaluate, 0, 2, 1},       {kEvaluationEvaluate, 4, 4, 1},
      {kEvaluationTransform, 0, 6, 0},      {kEvaluationEvaluate, 2, 0, 1},
      {kEvaluationEvaluate, 2, 3, 1},
  };
  for (const Case& c : cases) {
    s->evaluation_kind = c.evaluation_kind;
    s->cache_state = c.cache_state;
    EXPECT_EQ(s->value_refresh_flag(c.call_kind), c.flag)
        << "evaluation " << c.evaluation_kind << " cache " << c.cache_state << " call " << c.call_kind;
  }
  s->evaluation_kind = kEvaluationNone;
  s->cache_state = 0;
}

// The current value of a variable node, the same through the interface; no variable answers 0.
TEST_F(SystemRefreshesTest, VariableValueIsTheVariablesCurrentValue) {
  static int variable_object = 0;
  ZRV2_g_node* const v = ZRV_add_v(system, &variable_object);
  ASSERT_NE(v, nullptr);
  ZRV2_variable_g_node* const variable = dynamic_cast<ZRV2_variable_g_node*>(v->as_variable());
  ASSERT_NE(variable, nullptr);
  variable->value = 2.5;
  EXPECT_DOUBLE_EQ(s->variable_value(v), 2.5);
  EXPECT_DOUBLE_EQ(ZRV_value(system, v), 2.5);
  ZRV2_g_node* const point = m->add_g(app.add_point(0, 0), 0);
  EXPECT_DOUBLE_EQ(s->variable_value(point), 0.0);
  EXPECT_DOUBLE_EQ(s->variable_value(nullptr), 0.0);
}

namespace {

double first_control_x(ZRV2_g_node* curve, bool is_conic) {
  ZRV2_small_point_array points;
  if (is_conic) zrv2_read_conic_control_points(curve->geometry_object(), points);
  else zrv2_read_spline_control_points(curve->geometry_object(), points);
  return points.count() > 0 ? points[0].x : -1.0;
}

}  // namespace

// Curve data follow their control-point nodes on the refresh: refresh_curve_nodes for the unresolved
// and resolved lists, refresh_splines for splines on any of the three lists and only while splines
// are counted; a curve on another list, or a conic for the spline walk, keeps its data.
TEST_F(SystemRefreshesTest, CurvesTakeTheirControlPointNodesOnRefresh) {
  std::vector<ZRV2_g_node*> points;
  for (double x : {0.0, 1.0, 2.0, 3.0}) points.push_back(m->add_g(app.add_point(x, x == 0.0 ? 0.0 : 1.0), 0));
  double xy[8] = {0, 0, 1, 1, 2, 1, 3, 1};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data sr = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
  sr.mask = (sr.mask & ~ZRV_BS_CP_VECTORS) | ZRV_BS_CP_G_NODES;
  sr.cp_g_nodes = points.data();
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(system, app.add_point(0, 0), &sr, &status);
  ASSERT_NE(spline, nullptr) << status;
  ZRV_conic_data cr = zrv_test::bezier_conic_record(ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5, points.data());
  ZRV2_g_node* const conic = ZRV_add_conic_g(system, app.add_point(0, 0), &cr, &status);
  ASSERT_NE(conic, nullptr) << status;

  enum Operation { kCurves, kSplines };
  struct Case {
    const char* name;
    Operation operation;
    ZRV2_node_list* list;
    int splines_counted;
    bool spline_follows;
    bool conic_follows;
  };
  const Case cases[] = {
      {"curves on the resolved list", kCurves, &s->resolved_list, 1, true, true},
      {"curves on the unresolved list", kCurves, &s->unresolved_list, 1, true, true},
      {"curves on the unknown list are not walked", kCurves, &s->unknown_list, 1, false, false},
      {"splines on the unknown list", kSplines, &s->unknown_list, 1, true, false},
      {"splines on the resolved list", kSplines, &s->resolved_list, 1, true, false},
      {"splines on the unresolved list", kSplines, &s->unresolved_list, 1, true, false},
      {"no splines counted: nothing runs", kSplines, &s->unknown_list, 0, false, false},
  };
  double x = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spline->move_to_list(c.list, nullptr);
    conic->move_to_list(c.list, nullptr);
    s->statistics.splines = c.splines_counted;
    const double before_spline = first_control_x(spline, false);
    const double before_conic = first_control_x(conic, true);
    x += 0.5;
    ZRV2_transform_2d t;
    t.set_translation_xy(x, 0.0);
    points[0]->geometry_object()->set_transform_record(t, 0);
    if (c.operation == kCurves) s->refresh_curve_nodes();
    else s->refresh_splines();
    EXPECT_DOUBLE_EQ(first_control_x(spline, false), c.spline_follows ? x : before_spline);
    EXPECT_DOUBLE_EQ(first_control_x(conic, true), c.conic_follows ? x : before_conic);
  }
  points[0]->geometry_object()->set_transform_record(ZRV2_transform_2d(), 0);
  spline->move_to_list(&s->unknown_list, nullptr);
  conic->move_to_list(&s->unknown_list, nullptr);
}

// A profile loop's required length is read again from the profile component by both refreshes.
TEST_F(SystemRefreshesTest, ProfileLoopsTakeTheComponentsValueOnRefresh) {
  zrv_test::RecordingProvider provider;
  m->context->provider = &provider;
  int loop_handle = 0;
  provider.dimension_value_answer = 4.0;
  auto* const loop = static_cast<ZRV2_hxb_loop_d_node*>(s->new_hxb_loop_length(&loop_handle));
  ASSERT_NE(loop, nullptr);
  EXPECT_DOUBLE_EQ(loop->loop_value, 4.0);
  provider.dimension_value_answer = 6.0;
  EXPECT_EQ(s->refresh_dimension_nodes(), 1);
  EXPECT_DOUBLE_EQ(loop->loop_value, 6.0);
  provider.dimension_value_answer = 8.0;
  s->refresh_value_nodes(5);
  EXPECT_DOUBLE_EQ(loop->loop_value, 8.0);
  m->context->provider = nullptr;
}

// A representative that several partition nodes stand for reloads once per visit mark, also when the
// mark passes on to another walk of the same call; without partition copies it is not marked.
TEST_F(SystemReloadsTest, SharedRepresentativeReloadsOncePerMark) {
  ReloadProbe* const shared = representative(kGKindPoint, 30);
  ReloadProbe* const single = representative(kGKindPoint, 31);
  for (ReloadProbe* g : {model.points[0], model.points[1], model.points[2]}) {
    g->representative = shared;
    shared->add_partition_copy(g);
  }
  model.numbers[0]->representative = single;
  model.numbers[1]->representative = single;
  {
    ZRV2_auto_reset_flag seen(&m->context->flag_pool);
    s->reload_geometry_of_lists(&seen, 0);
    s->reload_geometry_of_lists(&seen, 0);
  }
  EXPECT_EQ(shared->reloads, 1);
  EXPECT_EQ(single->reloads, 4);  // two nodes, two walks, no copies recorded
}

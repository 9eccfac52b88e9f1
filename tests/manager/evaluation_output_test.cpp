// The manager's pre-evaluation and output steps over stacks of systems.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/partition_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/pattern_geometry.h"
#include "manager/manager.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "sets/non_rigid_set.h"
#include "nodes/geometry_collections.h"
#include "zrv/zrv.h"

namespace {

// Counts the transforms the application had received at each g_status report.
std::vector<std::size_t>* g_status_seen = nullptr;
const std::vector<zrv_test::TransformReport>* transforms_seen = nullptr;
ZRV_g_status_f original_g_status = nullptr;

// The pattern values the application was handed, by the geometry they were handed for.
struct PatternReport {
  void* g;
  double first, second;
  bool pair;
};
std::vector<PatternReport>* pattern_reports = nullptr;
void recording_pattern_value(void* g, double value) {
  if (pattern_reports != nullptr) pattern_reports->push_back({g, value, 0.0, false});
}
void recording_pattern_2d_value(void* g, double first, double second) {
  if (pattern_reports != nullptr) pattern_reports->push_back({g, first, second, true});
}

void recording_g_status(int old_status, int new_status, void* g) {
  if (g_status_seen != nullptr && transforms_seen != nullptr) g_status_seen->push_back(transforms_seen->size());
  if (original_g_status != nullptr) original_g_status(old_status, new_status, g);
}

// The geometries asked for a scaling centre, and the winding angles handed back.
std::vector<void*>* centre_asks = nullptr;
int answer_specified_centre(void* g, ZRV2_g_node** centre) {
  if (centre_asks != nullptr) centre_asks->push_back(g);
  if (centre != nullptr) *centre = nullptr;
  return ZRV_SCALING_CENTRE_SPECIFIED;
}
std::vector<double>* winding_reports = nullptr;
void recording_winding_angle(double angle, void*) {
  if (winding_reports != nullptr) winding_reports->push_back(angle);
}

class EvaluationOutputTest : public partition_test::PartitionTest {
 protected:
  ~EvaluationOutputTest() override {
    g_status_seen = nullptr;
    transforms_seen = nullptr;
    original_g_status = nullptr;
    pattern_reports = nullptr;
    centre_asks = nullptr;
    winding_reports = nullptr;
  }
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(manager());
    s->move_to_list(manager()->systems, root());
    return s;
  }
  // A solved point: moved by (dx, dy) and given a new public status.
  ZRV2_g_node* solved_point(ZRV2_idimension_system* s, double dx, double dy) {
    ZRV2_g_node* g = point(s);
    ZRV2_transform_2d t;
    t.set_translation_xy(dx, dy);
    g->geometry_object()->set_transform_record(t, 0);
    g->public_status = G_WELL_DEFINED;
    return g;
  }
};

TEST_F(EvaluationOutputTest, EveryTransformReachesTheApplicationBeforeAnyStatus) {
  ZRV2_idimension_system* p = new_partition();
  solved_point(p, 1.0, 0.0);
  solved_point(root(), 0.0, 2.0);
  std::vector<std::size_t> seen;
  g_status_seen = &seen;
  transforms_seen = &app.transforms;
  ZRV_frustum_function_table table;
  ZRV_enquire_frustum_functions(handle, &table);
  original_g_status = table.g_status;
  table.g_status = recording_g_status;
  ZRV_register_frustum_functions(handle, &table);
  p->set_solve_phase(1);

  ZRV2_stack<ZRV2_idimension_system> stack;
  stack.push(p);
  stack.push(root());
  manager()->output(&stack, 1);
  EXPECT_EQ(app.transforms.size(), 2u);
  EXPECT_EQ(seen, (std::vector<std::size_t>{2u, 2u}));
  // The geometry pass leaves each system idle with its phase kept as the previous one.
  EXPECT_EQ(p->solve_phase(), 0);
  EXPECT_EQ(p->previous_solve_phase, 1);
}

TEST_F(EvaluationOutputTest, AllSystemFormsPushTheListInOrder) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_stack<ZRV2_idimension_system> stack;
  manager()->push_all_systems(&stack);
  const std::vector<ZRV2_idimension_system*> listed = systems();
  ASSERT_EQ(stack.count(), 2u);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(stack.at(0), listed[1]);  // the last of the list ends on top
  EXPECT_EQ(stack.at(1), listed[0]);
  solved_point(p, 1.0, 1.0);
  manager()->output_all_systems(0);
  EXPECT_EQ(app.transforms.size(), 1u);
}

TEST_F(EvaluationOutputTest, TheDiagnosticCollectionIsFittedAfterTheOutput) {
  auto* holder = new ZRV2_g_node_collection_holder(nullptr, manager());
  manager()->diagnostic_collection = holder;  // owned by the manager from here
  ZRV2_g_node_collection_listnode* empty = holder->add_collection(nullptr);
  ASSERT_EQ(empty->fit_status, kFitNotComputed);
  manager()->output_all_systems(0);
  EXPECT_EQ(empty->fit_status, kFitNothingToFit);
}

TEST_F(EvaluationOutputTest, AGeometrySharedByTwoPartitionsIsReloadedOnce) {
  ZRV2_idimension_system* p = new_partition();
  zrv_test::FakeGeometry* fake = app.add_point(3.0, 4.0);
  ZRV2_g_node* shared = add(root(), fake, kGKindPoint, true);
  auto* copy = new ZRV2_part_g_node(shared, &p->unknown_list);
  shared->add_partition_copy(copy);
  const int before_one = fake->queries;
  shared->reload_geometry(1, 1);
  const int one_reload = fake->queries - before_one;
  ASSERT_GT(one_reload, 0);

  ZRV2_stack<ZRV2_idimension_system> stack;
  stack.push(root());
  stack.push(p);
  const int before = fake->queries;
  manager()->reload_geometry(&stack, 0);
  EXPECT_EQ(fake->queries - before, one_reload);
  EXPECT_EQ(ctx()->flag_pool, 0u);  // the shared mark was released
  EXPECT_EQ(shared->mark_word, 0u);
}

TEST_F(EvaluationOutputTest, PreparationKeepsCachedDataFlagsDuringAProfileCall) {
  ZRV2_g_node* g = point(root());
  ZRV2_geometry* geometry = g->geometry_object();
  ZRV2_stack<ZRV2_idimension_system> stack;
  stack.push(root());
  geometry->cache_inversion_answer(true);
  ctx()->cache_in_use = 1;
  manager()->prepare_systems(&stack, 0);
  ctx()->cache_in_use = 0;
  EXPECT_TRUE(geometry->inversion_answer_cached());
  manager()->prepare_systems(&stack, 0);
  EXPECT_FALSE(geometry->inversion_answer_cached());
}

TEST_F(EvaluationOutputTest, ValueRefreshFlagFollowsTheCallAndTheSystemState) {
  struct Case {
    int call_kind, evaluation_kind, cache_state, flag;
  };
  const Case cases[] = {
      {1, kEvaluationNone, 1, 1},  // a system never evaluated always refreshes fully
      {1, kEvaluationEvaluate, 0, 0}, {5, kEvaluationReEvaluateAfterMove, 0, 0},
      {5, kEvaluationMove, 0, 1},     {2, kEvaluationDynamic, 1, 0},
      {4, kEvaluationDynamic, 3, 0},  {4, kEvaluationDynamic, 0, 1},
      {6, kEvaluationMove, 0, 0},     {0, kEvaluationEvaluate, 1, 1},
  };
  for (const Case& c : cases) {
    root()->evaluation_kind = c.evaluation_kind;
    root()->cache_state = c.cache_state;
    EXPECT_EQ(root()->value_refresh_flag(c.call_kind), c.flag) << c.call_kind << " " << c.evaluation_kind;
  }
  root()->cache_state = 0;
}

TEST_F(EvaluationOutputTest, PatternValuesReachTheApplicationWithTheirSense) {
  std::vector<PatternReport> reports;
  pattern_reports = &reports;
  ZRV_frustum_function_table table;
  ZRV_enquire_frustum_functions(handle, &table);
  table.pattern_value_update = recording_pattern_value;
  table.pattern_2d_value_update = recording_pattern_2d_value;
  ZRV_register_frustum_functions(handle, &table);

  struct Case {
    const char* what;
    int kind;  // kGKindLinearPattern, kGKindCircularPattern or kGKindPatt2d
    double first, second;
    int sense;
    bool has_owner;
  };
  const Case cases[] = {
      {"linear", kGKindLinearPattern, 2.5, 0.0, 1, true},
      {"circular turning forward", kGKindCircularPattern, 0.7, 0.0, 1, true},
      {"circular turning back", kGKindCircularPattern, 0.7, 0.0, -1, true},
      {"two-direction", kGKindPatt2d, 1.5, -3.0, 1, true},
      {"no application geometry", kGKindLinearPattern, 4.0, 0.0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    void* const owner = c.has_owner ? static_cast<void*>(app.add_point(0, 0)) : nullptr;
    ZRV2_g_node* pattern = nullptr;
    if (c.kind == kGKindPatt2d) {
      pattern = ZRV_add_pattern_2d(handle, owner, line(root(), 0, 0, 1, 0), line(root(), 0, 0, 0, 1));
    } else {
      ZRV2_g_node* reference = c.kind == kGKindLinearPattern ? line(root(), 0, 0, 1, 0) : point(root(), 1, 1);
      pattern = ZRV_add_pattern(handle, owner, reference);
    }
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->kind(), c.kind);
    ZRV2_geometry* const geometry = pattern->geometry_object();
    if (c.kind == kGKindPatt2d) {
      geometry->set_patt2d_values(c.first, c.second);
    } else {
      geometry->set_pattern_value_data(c.first);
      if (c.kind == kGKindCircularPattern) static_cast<ZRV2_circular_pattern*>(geometry)->set_sense(c.sense);
    }

    manager()->output_all_systems(0);
    // Every pattern made by the cases so far reports again; only this case's is looked at.
    const PatternReport* mine = nullptr;
    int count = 0;
    for (const PatternReport& r : reports)
      if (owner != nullptr && r.g == owner) {
        mine = &r;
        ++count;
      }
    if (!c.has_owner) {
      for (const PatternReport& r : reports) EXPECT_NE(r.g, nullptr);
      continue;
    }
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mine->pair, c.kind == kGKindPatt2d);
    EXPECT_DOUBLE_EQ(mine->first, c.first * c.sense);
    if (mine->pair) {
      EXPECT_DOUBLE_EQ(mine->second, c.second);
    }
  }
}

TEST_F(EvaluationOutputTest, HelpPointsAreFrozenOnlyWhileTheOutputStepRuns) {
  // A distance from a fixed point to a circle whose owner placed its help point on the circle.
  // The output step places the help points (which freezes them for the rest of the step) and
  // then unfreezes them: left frozen, the next evaluation would report none.
  zrv_test::FakeGeometry* fc = app.add_circle(0.0, 0.0, 2.0);
  zrv_test::FakeGeometry* fp = app.add_point(6.0, 0.0);
  ZRV2_g_node* c = ZRV_add_g(handle, fc);
  ZRV2_g_node* p = ZRV_add_g(handle, fp);
  ZRV_fix(handle, p);
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp);
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  ZRV2_d_node* distance = ZRV_add_d(handle, d, c, p);
  ASSERT_NE(distance, nullptr);
  ZRV2_dimension_data* const data = distance->clear_help_points_reported();
  ASSERT_NE(data, nullptr);

  for (double value : {3.0, 2.5, 1.0}) {
    SCOPED_TRACE(value);
    d->value = value;
    data->set_flag(ZRV2_dimension_data::kHelpPointsReported);  // as a placement earlier in the call leaves it
    ZRV_evaluate(handle, 0, nullptr, 0);
    // Measured here: the circle's nearest point to the fixed point is `value` away.
    EXPECT_NEAR(std::hypot(fp->x - fc->x, fp->y - fc->y) - fc->radius, value, 1e-6);
    EXPECT_FALSE(data->test_flag(ZRV2_dimension_data::kHelpPointsReported));
  }
  // Placing by data freezes them; a second placement in the same step reports nothing new.
  distance->place_help_points_by_data();
  EXPECT_TRUE(data->test_flag(ZRV2_dimension_data::kHelpPointsReported));
}

// The passes no other case makes act: the set-data pass of the preparation (only sets that scale ask
// their owner for a centre), the arc-length pass of the output (a moved winding angle reaches the
// application) and the reload that ends the output when its flag is set.
TEST_F(EvaluationOutputTest, SetCentresArcLengthsAndTheClosingReloadActThroughTheManager) {
  std::vector<void*> asks;
  std::vector<double> windings;
  centre_asks = &asks;
  winding_reports = &windings;
  app.table().scaling_centre = answer_specified_centre;
  app.table().winding_angle_new_value = recording_winding_angle;
  app.register_with(handle);

  // Set data: a scalable, a uni-scalable and a rigid set, with a second system on the stack.
  ZRV2_idimension_system* p = new_partition();
  struct SetCase {
    int type;
    bool asked;
  };
  const SetCase set_cases[] = {{ZRV_SCALABLE_SET, true}, {ZRV_UNI_SCALABLE_SET, true}, {ZRV_SET, false}};
  std::vector<std::pair<zrv_test::FakeGeometry*, ZRV2_g_node*>> sets;
  for (const SetCase& c : set_cases) {
    zrv_test::FakeGeometry* owner = app.add_point(0, 0);
    owner->type = c.type;
    ZRV2_g_node* set = ZRV_add_g(handle, owner);
    ASSERT_NE(set, nullptr) << c.type;
    if (c.type != ZRV_SET) {
      ASSERT_NE(zrv2_as_non_rigid_set(set), nullptr);
      zrv2_as_non_rigid_set(set)->scaling_centre_mode = ZRV_SCALING_CENTRE_DEFAULT;
    }
    sets.emplace_back(owner, set);
  }
  ZRV2_stack<ZRV2_idimension_system> stack;
  stack.push(root());
  stack.push(p);
  manager()->prepare_systems(&stack, 0);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(set_cases[i].type);
    const bool asked = std::find(asks.begin(), asks.end(), sets[i].first) != asks.end();
    EXPECT_EQ(asked, set_cases[i].asked);
    if (ZRV2_non_rigid_set* scaling = zrv2_as_non_rigid_set(sets[i].second)) {
      EXPECT_EQ(scaling->scaling_centre_mode, ZRV_SCALING_CENTRE_SPECIFIED);
    }
  }

  // Arc lengths: a quarter arc whose winding angle the solve moved, and one it left alone.
  struct ArcCase {
    double kept, solved;
    bool reported;
  };
  const ArcCase arc_cases[] = {{1.0, 1.5, true}, {0.8, 0.8, false}};
  for (const ArcCase& c : arc_cases) {
    SCOPED_TRACE(c.solved);
    windings.clear();
    zrv_test::FakeGeometry* fa = app.add_point(2, 0);
    zrv_test::FakeGeometry* fb = app.add_point(0, 2);
    ZRV2_g_node* a = add(root(), fa, kGKindPoint, false);
    ZRV2_g_node* b = add(root(), fb, kGKindPoint, false);
    ZRV2_g_node* c_node = circle(root(), 2.0);
    auto* arc = new ZRV2_arc_length_d_node(nullptr, a, b, c_node, &root()->d_list,
                                           app.add_dimension(ARC_LENGTH, 3.0, fa, fb));
    auto* angle = static_cast<ZRV2_variable_g_node*>(root()->new_variable(nullptr));
    arc->angle_variable = angle;
    arc->winding_angle = c.kept;
    angle->value = c.solved;
    manager()->output_all_systems(0);
    EXPECT_EQ(windings.size(), c.reported ? 1u : 0u);
    if (c.reported && !windings.empty()) {
      EXPECT_EQ(windings[0], c.solved);
    }
    EXPECT_EQ(arc->winding_angle, c.solved);
    arc->angle_variable = nullptr;
  }

  // The closing reload: the output step reads the geometry once more only when asked.
  zrv_test::FakeGeometry* fake = app.add_point(3.0, 4.0);
  ZRV2_g_node* g = add(root(), fake, kGKindPoint, false);
  int before = fake->queries;
  g->reload_geometry(1, 1);
  const int one_reload = fake->queries - before;
  ASSERT_GT(one_reload, 0);
  ZRV2_stack<ZRV2_idimension_system> only_root;
  only_root.push(root());
  before = fake->queries;
  manager()->output(&only_root, 0);
  const int without = fake->queries - before;
  before = fake->queries;
  manager()->output(&only_root, 1);
  EXPECT_EQ(fake->queries - before, without + one_reload);
  EXPECT_EQ(ctx()->flag_pool, 0u);  // the reload's mark was released
}

}  // namespace

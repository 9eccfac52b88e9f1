// The drag step of one system: the entry variants that build drag types and flags, the drag set-up
// arrays (with the drag type of a pinned set and the hand-over of offset drags), the statuses the
// set-up keeps by cache state, the jiggle of the dragged geometry, the outcome of the trial pass,
// and the drag pass preparation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/drag_shared.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/e_node.h"
#include "nodes/r_node.h"
#include "partition_fixture.h"
#include "support/fake_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

constexpr double kTranslate[9] = {1, 0, 3, 0, 1, 4, 0, 0, 1};

// A system whose drag step only records how it was called.
class RecordingSystem : public ZRV2_idimension_system {
 public:
  RecordingSystem() : ZRV2_idimension_system(nullptr) {}
  int old_transform_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                 const double* values, const int* drag_types, int drag_request, int* out, int mode,
                                 int fixed_jiggle_, int dynamic, int reuse) override {
    ++calls;
    this->count = count;
    given_nodes.assign(nodes, nodes + (count > 0 ? count : 0));
    types.assign(drag_types, drag_types + (count > 0 && drag_types != nullptr ? count : 0));
    first_matrix = matrices != nullptr && count > 0 ? matrices[0] : nullptr;
    first_value = values != nullptr && count > 0 ? values[0] : -1.0;
    request = drag_request;
    this->mode = mode;
    flags = {fixed_jiggle_, dynamic, reuse};
    if (out != nullptr) *out = ZRV_DRAG_SUCCEEDED;
    return 1;
  }
  int calls = 0;
  int count = -1;
  std::vector<ZRV2_g_node*> given_nodes;
  std::vector<int> types;
  const double* first_matrix = nullptr;
  double first_value = 0.0;
  int request = -1;
  int mode = -1;
  std::vector<int> flags;  // fixed jiggle, dynamic, reuse
};

class DragEvaluationTest : public PartitionTest {
 protected:
  static ZRV2_transform_2d current(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform(t);
    return t;
  }
};

TEST_F(DragEvaluationTest, OlderEntriesTurnCircleValuesIntoRadiusDrags) {
  struct Case {
    const char* what;
    bool is_circle;
    bool with_matrix;
    double value;
    int type;
  };
  const Case cases[] = {
      {"circle with value and matrix", true, true, 2.0, 8},
      {"circle with value only", true, false, 2.0, ZRV_DT_RADIUS},
      {"circle value at the linear resolution is ignored", true, true, 1e-8, 9},
      {"circle value NaN is ignored", true, false, std::nan(""), 9},
      {"point with value", false, true, 2.0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSystem system;
    ZRV2_g_node* g = c.is_circle ? circle(root(), 1.0) : point(root(), 0, 0);
    ZRV2_g_node* nodes[] = {g};
    const double* matrices[] = {c.with_matrix ? kTranslate : nullptr};
    const double values[] = {c.value};
    int out = -1;
    EXPECT_EQ(system.transform_and_evaluate_by_values(1, nodes, matrices, values, ZRV_DRAG_SPECIFIC, &out,
                                                      ZRV_STANDARD_SOLVE, 0),
              1);
    ASSERT_EQ(system.types.size(), 1u);
    EXPECT_EQ(system.types[0], c.type);
    EXPECT_EQ(system.flags, (std::vector<int>{0, 0, 0}));  // not dynamic, no reuse
    EXPECT_EQ(system.request, ZRV_DRAG_SPECIFIC);
    EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
  }
}

TEST_F(DragEvaluationTest, EntryVariantsSetTheirFlags) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 1, 0);
  ZRV2_g_node* nodes[] = {p, q};
  const int types[] = {ZRV_DT_GENERAL, ZRV_DT_TRANSLATION};

  RecordingSystem dynamic;
  dynamic.dynamic_evaluate(2, nodes, nullptr, nullptr, types, nullptr, ZRV_DRAG_POSSIBLE, ZRV_MINIMUM_MOVE_SOLVE);
  EXPECT_EQ(dynamic.flags, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(dynamic.types, (std::vector<int>{ZRV_DT_GENERAL, ZRV_DT_TRANSLATION}));
  EXPECT_EQ(dynamic.mode, ZRV_MINIMUM_MOVE_SOLVE);
  dynamic.cache_state = 2;  // re-evaluating: not a dynamic step
  dynamic.dynamic_evaluate(2, nodes, nullptr, nullptr, types, nullptr, ZRV_DRAG_POSSIBLE, ZRV_MINIMUM_MOVE_SOLVE);
  EXPECT_EQ(dynamic.flags, (std::vector<int>{0, 0, 1}));

  // The mode entry hands one matrix to every node, with a fixed jiggle.
  RecordingSystem one;
  one.transform_and_evaluate_one_matrix(2, nodes, kTranslate, nullptr, ZRV_DRAG_POSSIBLE, nullptr, 1);
  EXPECT_EQ(one.count, 2);
  EXPECT_EQ(one.first_matrix, kTranslate);
  EXPECT_EQ(one.types, (std::vector<int>{9, 9}));
  EXPECT_EQ(one.flags, (std::vector<int>{1, 0, 0}));

  // Bad input reaches the drag step as an empty call.
  RecordingSystem empty;
  empty.transform_and_evaluate_by_values(-4, nodes, nullptr, nullptr, ZRV_DRAG_POSSIBLE, nullptr, 1, 0);
  EXPECT_EQ(empty.count, 0);
  empty.transform_and_evaluate_one_matrix(2, nullptr, kTranslate, nullptr, ZRV_DRAG_POSSIBLE, nullptr, 1);
  EXPECT_EQ(empty.count, 0);
}

TEST_F(DragEvaluationTest, PrepareDragFillsTheDragArrays) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* c = circle(root(), 1.0);
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  ZRV2_g_node* nodes[] = {p, c, l};
  const int types[] = {ZRV_DT_GENERAL, ZRV_DT_RADIUS, ZRV_DT_TRANSLATION};
  const double* matrices[] = {kTranslate, nullptr, nullptr};
  const double values[] = {7.0, 2.5, 9.0};
  int keep = -1;
  root()->set_evaluation_kind(kEvaluationNone);
  ASSERT_EQ(root()->prepare_drag(3, nodes, types, matrices, values, kEvaluationDynamic, 1, &keep), 1);
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationDynamic);
  ASSERT_EQ(root()->drag_count, 3);
  EXPECT_EQ(root()->moved_nodes[1], c);
  EXPECT_EQ(root()->move_codes[2], ZRV_DT_TRANSLATION);
  // Values are kept only for the types that take one.
  EXPECT_DOUBLE_EQ(root()->drag_values[0], 0.0);
  EXPECT_DOUBLE_EQ(root()->drag_values[1], 2.5);
  EXPECT_DOUBLE_EQ(root()->drag_values[2], 0.0);
  EXPECT_DOUBLE_EQ(root()->drag_transforms[0].tx, 3.0);
  EXPECT_DOUBLE_EQ(root()->drag_transforms[0].ty, 4.0);
  // A drag without matrix is an identity drag.
  EXPECT_EQ(p->flags & ZRV2_g_node::kIdentityDragFlag, 0u);
  EXPECT_NE(c->flags & ZRV2_g_node::kIdentityDragFlag, 0u);

  root()->free_move_records();
  EXPECT_EQ(root()->drag_count, 0);
  EXPECT_EQ(root()->moved_nodes, nullptr);
}

TEST_F(DragEvaluationTest, JiggleMovesByDragTypeAndAdvancesItsStep) {
  ZRV2_g_node* a = line(root(), 0, 0, 1, 0);
  ZRV2_g_node* b = line(root(), 0, 0, 0, 1);  // jiggled about the same point as a
  ZRV2_g_node* c = circle(root(), 2.0);
  ZRV2_g_node* nodes[] = {a, b, c};
  const int types[] = {ZRV_DT_TRANSLATION, ZRV_DT_TRANSLATION, ZRV_DT_RADIUS};
  const double values[] = {0.0, 0.0, 2.0};
  root()->set_evaluation_kind(kEvaluationNone);
  ASSERT_EQ(root()->prepare_drag(3, nodes, types, nullptr, values, kEvaluationTransform, 0, nullptr), 1);
  root()->statistics.solve_state.size_tolerance = 1e-6;

  root()->fixed_jiggle = 1;
  root()->jiggle_dragged(3, 0);
  const ZRV2_transform_2d ta = current(a);
  const ZRV2_transform_2d tb = current(b);
  EXPECT_DOUBLE_EQ(ta.c, 1.0);  // translation drags do not turn
  EXPECT_DOUBLE_EQ(ta.s, 0.0);
  EXPECT_TRUE(ta.tx != 0.0 || ta.ty != 0.0);
  EXPECT_DOUBLE_EQ(ta.tx, tb.tx);  // fixed jiggle: every node takes the same step
  EXPECT_DOUBLE_EQ(ta.ty, tb.ty);
  EXPECT_GT(c->geometry_object()->circle_radius(1), 2.0);  // a radius drag changes only the size
  EXPECT_DOUBLE_EQ(current(c).tx, 0.0);

  for (ZRV2_g_node* g : {a, b, c}) g->geometry_object()->reset_current_transform(0);
  root()->fixed_jiggle = 0;
  root()->jiggle_dragged(3, 0);
  EXPECT_TRUE(current(a).tx != current(b).tx || current(a).ty != current(b).ty);  // steps 1 and 2
}

}  // namespace

namespace {

TEST_F(DragEvaluationTest, DragTransformMetComparesWithWhereTheGeometryStands) {
  ZRV2_g_node* p = point(root(), 1, 1);
  ZRV2_transform_2d asked;
  asked.set_translation_xy(3, 4);
  EXPECT_FALSE(p->drag_transform_met(asked));
  p->geometry_object()->set_current_transform(asked, 0);
  EXPECT_TRUE(p->drag_transform_met(asked));

  // A circle turned about its centre stands where a pure translation would put it.
  ZRV2_g_node* c = circle(root(), 1.0);
  ZRV2_transform_2d turned;
  turned.set_rotation(0.5);
  c->geometry_object()->set_current_transform(turned, 0);
  ZRV2_transform_2d still;
  EXPECT_TRUE(c->drag_transform_met(still));
  // A line turned the same way does not.
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  l->geometry_object()->set_current_transform(turned, 0);
  EXPECT_FALSE(l->drag_transform_met(still));
  EXPECT_FALSE(l->has_dependent_shape());
}

// The drag pass returns over-defined and not-consistent one-geometry dimensions and equations
// (statuses OVER_DEF and 6-9) to RESOLVED and takes the last incremental evaluation's mark off
// them; the others keep status and mark, and a radius keeps the bits that describe it.
TEST_F(DragEvaluationTest, DragPassReturnsFailedValueNodesToResolvedWithoutTheirIncrementalMark) {
  ZRV2_idimension_system* const s = root();
  ZRV2_g_node* const c = circle(s, 2.0);
  constexpr std::uint32_t kKept = ZRV2_r_node::kSatisfiedInactive | ZRV2_r_node::kAlwaysSatisfied;
  struct Case {
    int status;
    bool returns;
  } cases[] = {{OVER_DEF, true}, {NOT_CONSISTENT_DIMENSIONS, true}, {NOT_CONSISTENT_UNKNOWN, true}, {NOT_CHANGED, true},
               {RESOLVED, false}, {UNRESOLVED, false}, {BETWEEN_SET_MEMBERS, false}, {UNDER_DEF, false}};
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.status);
    for (ZRV2_r_node_list* list : {&s->r_list, &s->internal_r_list}) {
      auto* const r = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, list, RADIUS, nullptr);
      r->status = c_.status;
      r->r_flags = ZRV2_r_node::kFlaggedBySystem | kKept;
      auto* const e = new ZRV2_e_node(list == &s->r_list ? &s->e_list : &s->internal_e_list, 1.0);
      e->status = c_.status;
      e->e_flags = ZRV2_e_node::kIncrementalMark;
      ASSERT_EQ(s->prepare_drag_pass(0, 0), 1);
      EXPECT_EQ(r->status, c_.returns ? RESOLVED : c_.status);
      EXPECT_EQ(e->status, c_.returns ? RESOLVED : c_.status);
      EXPECT_EQ(r->r_flags, c_.returns ? kKept : (ZRV2_r_node::kFlaggedBySystem | kKept));
      EXPECT_EQ(e->e_flags, c_.returns ? 0u : ZRV2_e_node::kIncrementalMark);
      r->erase();
      e->erase();
    }
  }
}

}  // namespace

namespace {

// The outcome of the trial pass: a computation that found the cached resolution invalid (4) leaves
// it reusable, everything computed again; geometry that could not be computed leaves it on trial
// (3), everything computed again; otherwise it is reusable as it stands.
TEST_F(DragEvaluationTest, TrialPassOutcomeGoesByWhatTheComputationFound) {
  ZRV2_idimension_system* const s = root();
  ZRV2_g_node* const a = point(s, 0, 0);
  ZRV2_g_node* const b = point(s, 1, 0);
  a->move_to_list(&s->resolved_list, nullptr);
  b->move_to_list(&s->resolved_list, nullptr);
  const struct {
    const char* what;
    int state;
    int all_computed;
    int settled;
    bool marked;
  } cases[] = {
      {"found invalid", 4, 1, 1, true},
      {"found invalid, not all computed", 4, 0, 1, true},
      {"not all computed", 0, 0, 3, true},
      {"all computed", 0, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (ZRV2_g_node* g : {a, b}) g->flags &= ~ZRV2_idimension_system::kModifiedFlag;
    s->incremental_state = c.state;
    s->all_computed = c.all_computed;
    zrv2_settle_trial_pass(*s);
    EXPECT_EQ(s->incremental_state, c.settled);
    for (ZRV2_g_node* g : {a, b}) EXPECT_EQ((g->flags & ZRV2_idimension_system::kModifiedFlag) != 0, c.marked);
  }
}

// With the drag record matched, the set-up goes by the cache state: a standing resolution (1) or
// one undone to its previous state (3) keeps the statuses it has and saves them as the previous
// ones, and is kept by the tidy-up; one undone to its initial state (2) takes the initial statuses
// back and saves them, or, when it was undone to its previous state before (previous cache state
// 3), takes the previous ones back too. The cache state is 1 afterwards.
TEST_F(DragEvaluationTest, MatchedSetUpGoesByTheCacheState) {
  ZRV2_idimension_system* const s = root();
  ZRV2_g_node* const p = point(s, 0, 0);
  ZRV2_g_node* nodes[] = {p};
  const int types[] = {ZRV_DT_GENERAL};
  const struct {
    const char* what;
    int cache;
    int previous;
    int status, saved, saved_2;  // the statuses afterwards
    int keep;
  } cases[] = {
      {"standing resolution", 1, 0, UNDER_DEF, UNDER_DEF, OVER_DEF, 1},
      {"undone to the previous state", 3, 0, UNDER_DEF, UNDER_DEF, OVER_DEF, 1},
      {"undone to the initial state", 2, 0, OVER_DEF, OVER_DEF, UNDER_DEF, 0},
      {"undone to the initial state after the previous", 2, 3, RESOLVED, OVER_DEF, UNDER_DEF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p->status = UNDER_DEF;         // now
    p->saved_status = RESOLVED;    // previous
    p->saved_status_2 = OVER_DEF;  // initial
    s->cache_state = c.cache;
    s->previous_cache_state = c.previous;
    s->set_evaluation_kind(kEvaluationDynamic);
    int keep = -1;
    ASSERT_EQ(s->prepare_drag(1, nodes, types, nullptr, nullptr, kEvaluationDynamic, 1, &keep), 1);
    EXPECT_EQ(keep, c.keep);
    EXPECT_EQ(s->cache_state, 1);
    EXPECT_EQ(p->status, c.status);
    EXPECT_EQ(p->saved_status, c.saved);
    EXPECT_EQ(p->saved_status_2, c.saved_2);
    ASSERT_EQ(s->drag_count, 1);
    EXPECT_EQ(s->moved_nodes[0], p);
    s->free_move_records();
  }
}

// A general drag of a free set (rigid or scalable) that holds exactly one fixed member, a point, is
// set up as a translation; a set held otherwise keeps its drag type.
TEST_F(DragEvaluationTest, GeneralDragOfASetPinnedByOnePointBecomesATranslation) {
  const struct {
    const char* what;
    int set_kind;
    bool set_fixed;
    int fixed_points;
    bool fixed_line;
    int type;
  } cases[] = {
      {"rigid set, one fixed point", ZRV_SET, false, 1, false, ZRV_DT_TRANSLATION},
      {"scalable set, one fixed point", ZRV_SCALABLE_SET, false, 1, false, ZRV_DT_TRANSLATION},
      {"no fixed member", ZRV_SET, false, 0, false, ZRV_DT_GENERAL},
      {"two fixed points", ZRV_SET, false, 2, false, ZRV_DT_GENERAL},
      {"one fixed line", ZRV_SET, false, 0, true, ZRV_DT_GENERAL},
      {"fixed set, one fixed point", ZRV_SET, true, 1, false, ZRV_DT_GENERAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = c.set_kind;
    ZRV2_g_node* const set = ZRV_add_g(handle, owner);
    ASSERT_NE(set, nullptr);
    for (int i = 0; i < 3; ++i) {
      ZRV2_g_node* const m = ZRV_add_g(handle, app.add_point(i, i * i));
      ASSERT_EQ(ZRV_move_to_set(handle, m, set), 1);
      if (i < c.fixed_points) ZRV_fix(handle, m);
    }
    if (c.fixed_line) {
      ZRV2_g_node* const l = ZRV_add_g(handle, app.add_line(0, 5, 1, 0));
      ASSERT_EQ(ZRV_move_to_set(handle, l, set), 1);
      ZRV_fix(handle, l);
    }
    if (c.set_fixed) ZRV_fix(handle, set);
    ZRV2_idimension_system* const s = system_of(set);
    ZRV2_g_node* nodes[] = {set};
    const int types[] = {ZRV_DT_GENERAL};
    s->set_evaluation_kind(kEvaluationNone);
    ASSERT_EQ(s->prepare_drag(1, nodes, types, nullptr, nullptr, kEvaluationDynamic, 1, nullptr), 1);
    ASSERT_EQ(s->drag_count, 1);
    EXPECT_EQ(s->move_codes[0], c.type);
    s->free_move_records();
  }
}

// An offset curve dragged as a whole hands its drag to the free curve it is an offset of, which gets
// a drag support record; an offset dragged by its distance, one whose root is dragged itself, and one
// whose root is not free (fixed, or a free member of a fixed set) stay dragged.
TEST_F(DragEvaluationTest, OffsetDragGoesToItsFreeRoot) {
  zrv_test::install_parabola_callbacks(app, -2, 2);
  zrv_test::install_offset_callbacks(app);
  app.register_with(handle);
  enum Root { kFree, kFixed, kInFixedSet };
  const struct {
    const char* what;
    Root root;
    int type;
    bool root_dragged;
    bool handed_over;
  } cases[] = {
      {"free root", kFree, ZRV_DT_GENERAL, false, true},
      {"free root, translation", kFree, ZRV_DT_TRANSLATION, false, true},
      {"offset distance", kFree, ZRV_DT_OFFSET_DISTANCE, false, false},
      {"root dragged too", kFree, ZRV_DT_GENERAL, true, false},
      {"fixed root", kFixed, ZRV_DT_GENERAL, false, false},
      {"root in a fixed set", kInFixedSet, ZRV_DT_GENERAL, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zrv_test::FakeGeometry* const curve = app.add_point(0, 0);
    curve->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const root_node = ZRV_add_g(handle, curve);
    ASSERT_NE(root_node, nullptr);
    if (c.root == kFixed) ZRV_fix(handle, root_node);
    if (c.root == kInFixedSet) {
      zrv_test::FakeGeometry* const owner = app.add_point(0, 0);
      owner->type = ZRV_SET;
      ZRV2_g_node* const set = ZRV_add_g(handle, owner);
      ASSERT_EQ(ZRV_move_to_set(handle, root_node, set), 1);
      ZRV_fix(handle, set);
      ASSERT_EQ(root_node->fixity, kFixityFree);
    }
    ZRV2_g_node* const offset = ZRV_add_offset_g(handle, zrv_test::add_offset_geometry(app, 0.5), root_node);
    ASSERT_NE(offset, nullptr);
    ZRV2_idimension_system* const s = system_of(offset);
    std::vector<ZRV2_g_node*> nodes = {offset};
    std::vector<int> types = {c.type};
    if (c.root_dragged) {
      nodes.push_back(root_node);
      types.push_back(ZRV_DT_GENERAL);
    }
    const std::vector<double> values(nodes.size(), 0.8);
    s->set_evaluation_kind(kEvaluationNone);
    ASSERT_EQ(s->prepare_drag(static_cast<int>(nodes.size()), nodes.data(), types.data(), nullptr, values.data(),
                              kEvaluationDynamic, 1, nullptr),
              1);
    ASSERT_EQ(s->drag_count, static_cast<int>(nodes.size()));
    EXPECT_EQ(s->moved_nodes[0], c.handed_over ? root_node : offset);
    EXPECT_EQ(s->move_codes[0], c.type);
    if (c.handed_over) {
      EXPECT_NE(root_node->support, nullptr);
    }
    EXPECT_EQ(ctx()->flag_pool, 0u);
    s->free_move_records();
  }
}

}  // namespace

// Evaluation preparation (reuse of the cached state or full set-up), the scaling-centre choice, the
// move-and-evaluate level offsets and the drag filter of set members.

#include "evaluate/evaluation_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "partition_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/r_node.h"
#include "profile/dependee_setup.h"
#include "prune/set_drag_admission.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

class EvaluationPreparationTest : public PartitionTest {};

struct PreparationCase {
  const char* name;
  int previous_kind;
  int cache_state;
  int kind;
  // expected
  int reuse_positions;
  int evaluation_kind;
  int cache_state_after;
  int reevaluation_flag;
};

TEST_F(EvaluationPreparationTest, ReuseOrFullPreparationByPreviousKind) {
  const PreparationCase cases[] = {
      // Nothing evaluated yet: full preparation, run as an evaluate.
      {"first evaluate", kEvaluationNone, 0, kEvaluationEvaluate, 0, kEvaluationEvaluate, 0, 0},
      // A re-evaluation after an evaluate reuses the cache and switches to state 2.
      {"re-evaluate after evaluate", kEvaluationEvaluate, 1, kEvaluationReEvaluate, 1, kEvaluationReEvaluate, 2, 1},
      // After an undo to the previous state (3) the positions stand for a re-evaluation too.
      {"re-evaluate after undo", kEvaluationReEvaluate, 3, kEvaluationReEvaluate, 1, kEvaluationReEvaluate, 2, 1},
      // A re-evaluation prepared already (state 2): reused, no switch.
      {"re-evaluate again", kEvaluationReEvaluate, 2, kEvaluationReEvaluate, 0, kEvaluationReEvaluate, 2, 0},
      // Kind 6 keeps cache state 1 and does not switch.
      {"re-evaluate after move", kEvaluationEvaluate, 1, kEvaluationReEvaluateAfterMove, 1,
       kEvaluationReEvaluateAfterMove, 1, 0},
      // After a dynamic evaluation nothing is reused: full preparation, run as kind 1.
      {"re-evaluate after drag", kEvaluationDynamic, 1, kEvaluationReEvaluate, 0, kEvaluationEvaluate, 0, 0},
      {"re-evaluate after transform", kEvaluationTransform, 1, kEvaluationReEvaluate, 0, kEvaluationEvaluate, 0, 0},
  };
  point(root(), 0, 0);
  for (const PreparationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_idimension_system* s = root();
    s->evaluation_kind = c.previous_kind;
    s->cache_state = c.cache_state;
    s->statistics.solve_state.reevaluation = 0;
    s->balance_valid = 1;
    s->freedoms_valid = 1;
    int reuse = -1;
    EXPECT_EQ(s->prepare_evaluation(c.kind, &reuse, 0), 1);
    EXPECT_EQ(reuse, c.reuse_positions);
    EXPECT_EQ(s->evaluation_kind, c.evaluation_kind);
    EXPECT_EQ(s->cache_state, c.cache_state_after);
    EXPECT_EQ(s->statistics.solve_state.reevaluation, c.reevaluation_flag);
    EXPECT_EQ(s->freedoms_valid, 0);
    if (c.evaluation_kind == kEvaluationEvaluate) {
      EXPECT_EQ(s->balance_valid, 0);
      EXPECT_EQ(s->change_state, kChangeUnknown);
      EXPECT_EQ(s->solve_phase(), 1);
    }
  }
  // A null reuse flag is allowed.
  EXPECT_EQ(root()->prepare_evaluation(kEvaluationEvaluate, nullptr, 0), 1);
}

TEST_F(EvaluationPreparationTest, PreparedReEvaluationTakesTheSavedStatusesBack) {
  ZRV2_g_node* g = point(root(), 0, 0);
  ZRV2_idimension_system* s = root();
  s->evaluation_kind = kEvaluationReEvaluate;
  s->cache_state = 2;
  g->status = UNDER_DEF;
  g->saved_status = WELL_DEF;
  int reuse = -1;
  ASSERT_EQ(s->prepare_evaluation(kEvaluationReEvaluate, &reuse, 0), 1);
  // Restored from the first copy, then saved again.
  EXPECT_EQ(g->status, WELL_DEF);
  EXPECT_EQ(g->saved_status, WELL_DEF);
}

TEST_F(EvaluationPreparationTest, AnAbortStopsThePreparationBeforeAnyChange) {
  root()->evaluation_kind = kEvaluationEvaluate;
  root()->cache_state = 1;
  ZRV_set_option(handle, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  int reuse = -1;
  EXPECT_EQ(root()->prepare_evaluation(kEvaluationReEvaluate, &reuse, 0), 0);
  EXPECT_EQ(reuse, -1);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationEvaluate);
  EXPECT_EQ(root()->cache_state, 1);
}

// ---- Scaling centres ----

zrv2_centre_candidate at(double x, double y) {
  zrv2_centre_candidate c;
  c.x = x;
  c.y = y;
  return c;
}
zrv2_centre_candidate anchored(double x, double y) {
  zrv2_centre_candidate c = at(x, y);
  c.anchored = true;
  return c;
}
zrv2_centre_candidate biased(double x, double y, double bias) {
  zrv2_centre_candidate c = at(x, y);
  c.biased = true;
  c.bias = bias;
  return c;
}
zrv2_centre_candidate constrained(double x, double y, int count) {
  zrv2_centre_candidate c = at(x, y);
  c.constraint_count = count;
  return c;
}

struct CentreCase {
  const char* name;
  std::vector<zrv2_centre_candidate> points;
  bool spline_based;
  int expected;
};

TEST(ScalingCentreChoice, PicksByAnchorThenBiasThenConstraintsThenPosition) {
  constexpr double kLinear = 1e-8;
  const CentreCase cases[] = {
      {"the one anchored point", {at(0, 0), anchored(5, 5), at(-3, 0)}, false, 1},
      {"two anchored points: the leftmost of them", {anchored(4, 0), at(-9, 0), anchored(1, 0)}, false, 2},
      {"the one greatest bias", {biased(0, 0, 2.0), biased(-5, 0, 7.0), biased(3, 0, 1.0)}, false, 1},
      {"equal biases: the leftmost", {biased(2, 0, 3.0), biased(-1, 0, 3.0), biased(0, 0, 3.0)}, false, 1},
      {"equal biases, x within resolution: the greater y",
       {biased(-1, 0, 3.0), biased(-1 + 0.5 * kLinear, 2, 3.0), biased(4, 9, 3.0)},
       false,
       1},
      {"the unique most constrained point", {constrained(-4, 0, 1), constrained(2, 0, 3), at(-9, 0)}, false, 1},
      {"tied constraints: the leftmost point with constraints",
       {constrained(3, 0, 2), at(-9, 0), constrained(-1, 0, 2)},
       false,
       2},
      {"a single point", {at(7, 7)}, false, 0},
      {"no filter: the leftmost point", {at(1, 1), at(-2, 0), at(0, 5)}, false, 1},
      {"an exact tie: the later member", {at(0, 0), at(0, 0)}, false, 1},
      {"spline based: the last remaining point", {at(-5, 0), at(3, 0), at(1, 0)}, true, 2},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zrv2_pick_scaling_centre(c.points.data(), c.points.size(), kLinear, c.spline_based), c.expected);
  }
  EXPECT_EQ(zrv2_pick_scaling_centre(nullptr, 0, kLinear, false), -1);
}

TEST(MoveLevelOffsets, ByGeometryKind) {
  // The numbers of moved geometry in a minimum-move move-and-evaluate are n + offset + 1.
  const struct {
    int kind;
    int offset;
  } cases[] = {{kGKindPoint, 10}, {kGKindLine, 10},    {kGKindCircle, 20}, {kGKindFixedRadiusCircle, 20},
               {kGKindChain, 0},  {kGKindEllipse, 30}, {kGKindSpline, 30}, {kGKindSet, 30}};
  for (const auto& c : cases) EXPECT_EQ(zrv2_move_level_offset(c.kind), c.offset) << c.kind;
}

// ---- Drag filter of set members ----

class SetDragFilterTest : public PartitionTest {};

TEST_F(SetDragFilterTest, NodesOutsideASetAreAlwaysAccepted) {
  zrv2_set_drag_admission filter;
  ZRV2_g_node* p = point(root(), 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(filter.admit(p, ZRV_DT_TRANSLATION), 1);
  EXPECT_EQ(filter.admit(nullptr, 0), 1);
  EXPECT_EQ(filter.entry_count(), 0u);
}

TEST_F(SetDragFilterTest, PositionDragsMustFixDifferentThings) {
  ZRV2_g_node* set = point(root(), 0, 0);  // stands for the set: only its identity matters here
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* same_place = point(root(), 0, 0);
  ZRV2_g_node* l1 = line(root(), 0, 0, 1, 0);
  ZRV2_g_node* l2 = line(root(), 0, 1, 1, 0);
  a->location_class = 3;
  same_place->location_class = 3;
  b->location_class = 4;
  l1->direction_class = 5;
  l2->direction_class = 5;

  zrv2_set_drag_admission filter;
  EXPECT_EQ(filter.admit_in_set(set, false, a, 0), 1);           // first slot
  EXPECT_EQ(filter.admit_in_set(set, false, same_place, 9), 0);  // same location as the first slot
  EXPECT_EQ(filter.admit_in_set(set, false, l1, 1), 1);          // a line takes the second slot
  EXPECT_EQ(filter.admit_in_set(set, false, l2, 1), 0);          // parallel to the line there
  EXPECT_EQ(filter.admit_in_set(set, false, b, 0), 1);           // both slots taken: unrecorded
  EXPECT_EQ(filter.admit_in_set(set, false, a, 7), 1);           // other drag types pass
  // A size-changing drag fills the size slot once; with both position slots filled, the set then
  // takes nothing more.
  EXPECT_EQ(filter.admit_in_set(set, false, a, 2), 1);
  EXPECT_EQ(filter.admit_in_set(set, false, b, 0), 0);
  EXPECT_EQ(filter.entry_count(), 1u);
}

TEST_F(SetDragFilterTest, ARigidSetTakesTwoPositionDragsAndOneSizeDragAtMost) {
  ZRV2_g_node* set = point(root(), 0, 0);
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(root(), 2, 0);
  a->identity_class = 1;
  b->identity_class = 2;
  c->identity_class = 3;
  zrv2_set_drag_admission filter;
  EXPECT_EQ(filter.admit_in_set(set, true, a, 8), 1);  // size slot
  EXPECT_EQ(filter.admit_in_set(set, true, b, 6), 0);  // a second size-changing drag
  EXPECT_EQ(filter.admit_in_set(set, true, a, 0), 1);
  EXPECT_EQ(filter.admit_in_set(set, true, b, 0), 1);
  EXPECT_EQ(filter.admit_in_set(set, true, c, 0), 0);  // both position slots filled in a SET
  // Another set keeps its own record.
  ZRV2_g_node* other = point(root(), 5, 5);
  EXPECT_EQ(filter.admit_in_set(other, true, c, 0), 1);
  EXPECT_EQ(filter.entry_count(), 2u);
}

TEST_F(SetDragFilterTest, AScalableSetAdmitsAThirdPointThatARigidSetRefuses) {
  ZRV2_g_node* set = point(root(), 0, 0);
  ZRV2_g_node* p[3] = {point(root(), 0, 0), point(root(), 1, 0), point(root(), 2, 0)};
  for (int i = 0; i < 3; ++i) p[i]->identity_class = i + 1;
  zrv2_set_drag_admission scalable;
  zrv2_set_drag_admission rigid;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scalable.admit_in_set(set, false, p[i], ZRV_DT_GENERAL), 1) << i;
    EXPECT_EQ(rigid.admit_in_set(set, true, p[i], ZRV_DT_GENERAL), i < 2 ? 1 : 0) << i;
  }
}

// Each case drags members of one set in turn; the answers follow the slots the earlier drags filled.
// Members: p1 and p2 share an identity class, p3 shares p1's location class, p4 and p5 share
// nothing; l1 and l2 share a direction class, l3 does not; n is a number node.
TEST_F(SetDragFilterTest, SlotsDecideEachFurtherDrag) {
  ZRV2_g_node* set = point(root(), 0, 0);
  ZRV2_g_node* p1 = point(root(), 0, 0);
  ZRV2_g_node* p2 = point(root(), 1, 0);
  ZRV2_g_node* p3 = point(root(), 2, 0);
  ZRV2_g_node* p4 = point(root(), 3, 0);
  ZRV2_g_node* p5 = point(root(), 4, 0);
  ZRV2_g_node* l1 = line(root(), 0, 0, 1, 0);
  ZRV2_g_node* l2 = line(root(), 0, 1, 1, 0);
  ZRV2_g_node* l3 = line(root(), 0, 0, 0, 1);
  ZRV2_g_node* n = add(root(), nullptr, kGKindNumber, false);
  p1->identity_class = p2->identity_class = 1;
  p3->identity_class = 3;
  p4->identity_class = 4;
  p5->identity_class = 5;
  p1->location_class = p3->location_class = 11;
  p2->location_class = 12;
  p4->location_class = 14;
  p5->location_class = 15;
  l1->direction_class = l2->direction_class = 5;
  l3->direction_class = 6;
  struct Drag {
    ZRV2_g_node* node;
    int code;
    int expected;
  };
  struct Case {
    const char* name;
    bool rigid;
    std::vector<Drag> drags;
  };
  const Case cases[] = {
      {"shared identity class", false, {{p1, 0, 1}, {p2, 0, 0}}},
      {"shared location class, translation code", false, {{p1, 0, 1}, {p3, 1, 0}}},
      {"code 9 is a position drag", false, {{p1, 9, 1}, {p3, 9, 0}}},
      {"code 7 passes unrecorded", false, {{p1, 0, 1}, {p2, 7, 1}, {p3, 0, 0}, {p4, 0, 1}}},
      {"a line after a line takes the first slot", true, {{l1, 0, 1}, {l3, 0, 1}, {p4, 0, 0}}},
      {"a line after both slots passes unrecorded", false, {{p1, 0, 1}, {l1, 0, 1}, {l3, 1, 1}, {p3, 0, 0}}},
      {"a parallel line is refused after a point", false, {{p1, 0, 1}, {l1, 0, 1}, {l2, 0, 0}}},
      {"a number node passes unrecorded", false, {{n, 0, 1}, {n, 0, 1}, {p1, 0, 1}, {p2, 0, 0}}},
      {"offset distance then scale factor", false, {{p1, 5, 1}, {p4, 6, 0}}},
      {"a full rigid set refuses a size drag", true, {{p1, 0, 1}, {p4, 0, 1}, {p5, 2, 0}}},
      {"a full scalable set takes one size drag", false, {{p1, 0, 1}, {p4, 0, 1}, {p5, 3, 1}, {p2, 4, 0}, {p5, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv2_set_drag_admission filter;
    for (std::size_t i = 0; i < c.drags.size(); ++i)
      EXPECT_EQ(filter.admit_in_set(set, c.rigid, c.drags[i].node, c.drags[i].code), c.drags[i].expected) << i;
  }
}

// Through the interface: admit finds the set that holds a member, any set kind, and a rigid SET
// refuses a third point where a scalable set takes it.
TEST_F(SetDragFilterTest, AdmitFindsTheHoldingSetOfEitherKind) {
  for (const int type : {ZRV_SET, ZRV_SCALABLE_SET}) {
    SCOPED_TRACE(type);
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = type;
    ZRV2_g_node* const set = ZRV_add_g(handle, s);
    ASSERT_NE(set, nullptr);
    ZRV2_g_node* corners[3];
    for (int i = 0; i < 3; ++i) {
      corners[i] = ZRV_add_g(handle, app.add_point(i, i * i));
      ASSERT_NE(corners[i], nullptr);
      ASSERT_EQ(ZRV_move_to_set(handle, corners[i], set), 1);
    }
    ZRV2_g_node* const outside = ZRV_add_g(handle, app.add_point(5, 5));
    zrv2_set_drag_admission filter;
    EXPECT_EQ(filter.admit(corners[0], ZRV_DT_GENERAL), 1);
    EXPECT_EQ(filter.admit(corners[1], ZRV_DT_GENERAL), 1);
    EXPECT_EQ(filter.admit(corners[2], ZRV_DT_GENERAL), type == ZRV_SET ? 0 : 1);
    EXPECT_EQ(filter.admit(outside, ZRV_DT_GENERAL), 1);
    EXPECT_EQ(filter.entry_count(), 1u);
  }
}

// The map of set entries grows before an insertion that would pass one entry per bucket, shrinks
// below a quarter load, and finds every entry across both rehashes.
TEST_F(SetDragFilterTest, EntryMapGrowsAndShrinksThroughItsPrimeTable) {
  std::vector<ZRV2_g_node*> sets;
  for (int i = 0; i < 30; ++i) sets.push_back(point(root(), i, 0));
  zrv2_set_drag_admission admission;
  EXPECT_EQ(admission.bucket_count(), 23u);
  for (int i = 0; i < 23; ++i) admission.insert(sets[i]);
  EXPECT_EQ(admission.bucket_count(), 23u);
  admission.insert(sets[23]);
  EXPECT_EQ(admission.bucket_count(), 53u);
  EXPECT_EQ(admission.entry_count(), 24u);
  for (int i = 0; i < 24; ++i) EXPECT_NE(admission.find(sets[i]), nullptr) << i;
  EXPECT_EQ(admission.find(sets[24]), nullptr);
  // 53 buckets: down to 13 entries keeps them (4 x 13 = 52 < 53 shrinks to the prime at 26, 53).
  for (int i = 0; i < 11; ++i) admission.remove(sets[i]);
  EXPECT_EQ(admission.entry_count(), 13u);
  EXPECT_EQ(admission.bucket_count(), 53u);
  for (int i = 11; i < 19; ++i) admission.remove(sets[i]);
  EXPECT_EQ(admission.entry_count(), 5u);
  EXPECT_EQ(admission.bucket_count(), 23u);
  for (int i = 19; i < 24; ++i) EXPECT_NE(admission.find(sets[i]), nullptr) << i;
  admission.remove(sets[29]);  // no entry: nothing changes
  EXPECT_EQ(admission.entry_count(), 5u);
}

}  // namespace

// ---- Steps of the set-up ----

namespace {

class SetupStepsTest : public PartitionTest {
 protected:
  static int count_kind(ZRV2_d_node_list& list, int kind) {
    int n = 0;
    list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* d = v->to_d_node();
      if (d != nullptr && d->kind == kind) ++n;
    });
    return n;
  }
};

TEST_F(SetupStepsTest, SimpleDependencesOnUnknownGeometryBecomeInternalDependences) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* resolved = point(root(), 2, 0);
  ZRV2_d_node* simple = join(a, b, SIMPLE_DEPENDENCE);
  ZRV2_d_node* kept = join(resolved, b, SIMPLE_DEPENDENCE);
  resolved->move_to_list(&root()->resolved_list, nullptr);  // its dependence stays as it is
  EXPECT_EQ(zrv2_replace_simple_dependences(root()), 1);
  EXPECT_EQ(simple->status, PRUNED);
  EXPECT_FALSE(simple->first_link()->is_active());
  EXPECT_NE(kept->status, PRUNED);
  ASSERT_EQ(count_kind(root()->internal_d_list, DEPENDENCE), 1);
  ZRV2_d_node* made = static_cast<ZRV2_v_node*>(root()->internal_d_list.head)->to_d_node();
  EXPECT_TRUE(made->test_flag(0x400u));
  EXPECT_EQ(made->first_end, a);
  EXPECT_EQ(made->second_end, b);
  EXPECT_EQ(zrv2_replace_simple_dependences(nullptr), 0);
}

TEST_F(SetupStepsTest, OneGeometryDimensionsOnFixedGeometryAreReleased) {
  ZRV2_g_node* fixed = add(root(), app.add_circle(0, 0, 1), kGKindCircle, true);
  ZRV2_g_node* free_circle = circle(root(), 2.0);
  ZRV2_r_node* on_fixed = new ZRV2_r_node(nullptr, fixed, &root()->r_list, RADIUS, nullptr);
  ZRV2_r_node* on_free = new ZRV2_r_node(nullptr, free_circle, &root()->r_list, RADIUS, nullptr);
  const int free_status = on_free->status;
  zrv2_release_fixed_one_geometry_dimensions(&root()->r_list);
  EXPECT_EQ(on_fixed->status, BETWEEN_FIXED);
  EXPECT_FALSE(on_fixed->end_link->is_active());
  EXPECT_EQ(on_free->status, free_status);
  EXPECT_TRUE(on_free->end_link->is_active());
  zrv2_release_fixed_one_geometry_dimensions(nullptr);
}

TEST_F(SetupStepsTest, NewClassNumbersFollowTheRenumbering) {
  EXPECT_EQ(root()->class_counter, 0);
  EXPECT_EQ(root()->location_class_counter, 0);
  EXPECT_EQ(root()->evaluation_type, 0);
  ZRV2_g_node* nodes[] = {point(root(), 0, 0), point(root(), 1, 0), line(root(), 0, 0, 1, 0), circle(root(), 1.0)};
  zrv2_analysis_setup(root());
  std::int32_t highest = 0;
  for (ZRV2_g_node* g : nodes) highest = std::max(highest, g->identity_class);
  ASSERT_GT(highest, 0);
  // Kit-made geometry made after the set-up takes numbers that no geometry has yet.
  const std::int32_t fresh = root()->new_class_number();
  EXPECT_GT(fresh, highest);
  EXPECT_EQ(root()->next_identity_class(), fresh + 1);
  // A renumbering of nothing leaves the counter alone.
  root()->set_next_identity_class(0);
  EXPECT_EQ(root()->class_counter, fresh);
  // Location and radius classes: above those of the last class numbering.
  root()->store_class_counts(2, 3, 9);
  EXPECT_GT(root()->new_shape_class_number(), 9);
}

// The analysis set-up starts every constraint of both lists without the marks (value-node flag bits
// 0 and 1) that a previous evaluation left; other bits stay.
TEST_F(SetupStepsTest, AnalysisSetupClearsThePerEvaluationConstraintFlags) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 3, 0);
  ZRV2_g_node* c = point(root(), 0, 4);
  ZRV2_d_node* given = new ZRV2_d_node(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  ZRV2_d_node* made = new ZRV2_d_node(nullptr, a, c, &root()->internal_d_list, DISTANCE, nullptr, 0);
  given->flags |= 0x7u;
  made->flags |= 0x3u;
  zrv2_analysis_setup(root());
  EXPECT_EQ(given->flags & 0x7u, 0x4u);
  EXPECT_EQ(made->flags & 0x3u, 0u);
}

// A minimum-move move-and-evaluate numbers the i-th moved geometry i + 1 as its level and n + f + 1
// as its solve value, n the unknown nodes and f by kind (points and lines 10, circles 20).
TEST_F(SetupStepsTest, MinimumMoveNumbersTheMovedGeometryByKind) {
  ZRV2_g_node* moved[] = {point(root(), 0, 0), line(root(), 0, 1, 1, 0), circle(root(), 2.0)};
  point(root(), 5, 5);
  point(root(), 6, 5);
  const int n = root()->unknown_list.count();
  ASSERT_EQ(n, 5);
  root()->evaluation_kind = kEvaluationMove;
  root()->solving_mode = ZRV_MINIMUM_MOVE_SOLVE;
  ASSERT_EQ(zrv2_pre_resolve_setup(root(), 3, moved, 0, 0), 1);
  const double expected[] = {n + 11.0, n + 11.0, n + 21.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moved[i]->level, i + 1) << i;
    EXPECT_EQ(moved[i]->cached_method_weight, expected[i]) << i;
  }
}

// After resolution the applied direction bits of every application constraint follow the pending
// ones (20 follows 18, 21 follows 19), both ways.
TEST_F(SetupStepsTest, PostResolveStepAppliesThePendingDirectionBits) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 3, 0);
  ZRV2_d_node* d = new ZRV2_d_node(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  ZRV2_dimension_data* const data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  data->set_flag(1u << 18);
  data->clear_flag(1u << 19);
  data->clear_flag(1u << 20);
  data->set_flag(1u << 21);
  EXPECT_EQ(zrv2_post_resolve_step(root()), 1);
  EXPECT_TRUE(data->test_flag(1u << 20));
  EXPECT_FALSE(data->test_flag(1u << 21));
  EXPECT_TRUE(data->test_flag(1u << 18));  // the pending bits stay
}

TEST_F(SetupStepsTest, BadArgumentsAreAnsweredWithoutWork) {
  EXPECT_EQ(zrv2_pre_resolve_setup(nullptr, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(zrv2_post_resolve_step(nullptr), 1);
  zrv2_analysis_setup(nullptr);
  EXPECT_EQ(zrv2_choose_scaling_centres_if_sets(nullptr), 0);
  // A negative count or a null array is taken as no given geometry.
  point(root(), 0, 0);
  EXPECT_EQ(zrv2_pre_resolve_setup(root(), -3, nullptr, 0, 0), 1);
  expect_clean();
}

}  // namespace

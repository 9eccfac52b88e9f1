// The manager's position-cache and status-snapshot services as the profile component reaches them:
// reuse marks, restoring and comparing positions, and the two status snapshots.

#include "manager/position_cache_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/caches/position_cache.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/recording_provider.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/position_cache_hook.h"
#include "manager/stack.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

class PositionCacheServicesTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }

  static ZRV2_vector_2d where(ZRV2_g_node* p) {
    ZRV2_vector_2d q;
    p->geometry_object()->point_position(q, 1);
    return q;
  }
  static ZRV2_geometry_position_cache* cache_of(ZRV2_g_node* g) { return g->geometry_object()->position_cache(); }
  // Moves a point by (dx, dy) in its present transform record, past its cache.
  static void shift(ZRV2_g_node* p, double dx, double dy) {
    p->geometry_object()->translate(ZRV2_vector_2d(dx, dy), 1);
  }
};

}  // namespace

TEST_F(PositionCacheServicesTest, MarkingNeedsBothStoresAndLeavesMarksAloneWithoutThem) {
  ZRV2_g_node* const p = point(1, 2);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  ASSERT_NE(cache_of(p), nullptr);
  cache_of(p)->keep_current_mark = 0;

  // Without the help-point store nothing is marked.
  void* const help_store = m()->context->position_store;
  m()->context->position_store = nullptr;
  EXPECT_FALSE(m()->mark_caches_in_use());
  EXPECT_EQ(cache_of(p)->keep_current_mark, 0);
  m()->context->position_store = help_store;
  // With both stores the free point, not yet solved, keeps its mark cleared; the profile interface
  // reads and writes the same byte.
  EXPECT_TRUE(m()->mark_caches_in_use());
  EXPECT_EQ(itf()->g_node_profile_mark(p), cache_of(p)->keep_current_mark);
  itf()->set_g_node_profile_mark(p, 7);
  EXPECT_EQ(cache_of(p)->keep_current_mark, 7);
  EXPECT_EQ(itf()->g_node_profile_mark(p), 7);
  EXPECT_EQ(itf()->g_node_profile_mark(nullptr), 0);

  EXPECT_TRUE(zrv2_unmark_node_caches(nullptr));
  EXPECT_TRUE(zrv2_unmark_help_point_caches(nullptr));
}

TEST_F(PositionCacheServicesTest, FixedPointKeepsItsMarkAndAFreeUnsolvedPointLosesIt) {
  ZRV2_g_node* const fixed = point(0, 0);
  ZRV2_g_node* const free = point(3, 4);
  ASSERT_EQ(itf()->set_g_node_fixed(fixed, 1), 0);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  cache_of(fixed)->keep_current_mark = 0;
  cache_of(free)->keep_current_mark = 0;

  EXPECT_EQ(itf()->invalidate_caches(), 0);
  EXPECT_EQ(cache_of(fixed)->keep_current_mark, 1);
  EXPECT_EQ(cache_of(free)->keep_current_mark, 0);

  // Once solved the free point keeps its mark too.
  ZRV2_g_node* const all[2] = {fixed, free};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ASSERT_GE(free->status, 10);
  ASSERT_LE(free->status, 12);
  EXPECT_EQ(itf()->invalidate_caches(), 0);
  EXPECT_EQ(cache_of(free)->keep_current_mark, 1);
}

TEST_F(PositionCacheServicesTest, ComparisonSeesAMoveAndRestoringPutsThePointBack) {
  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const q = point(-5, 7);
  // Nothing to compare or restore from yet.
  EXPECT_EQ(itf()->compare_caches(0, 0), 2);
  EXPECT_EQ(itf()->restore_from_caches_as(0, 0, 0), 2);

  ASSERT_EQ(itf()->capture_positions(1), 0);
  EXPECT_EQ(itf()->compare_caches(0, 0), 0);

  const double d = 100.0 * r();
  shift(p, d, 0.0);
  EXPECT_EQ(itf()->compare_caches(0, 0), 2);

  EXPECT_EQ(itf()->restore_from_caches_as(0, 0, 0), 0);
  EXPECT_NEAR(where(p).x, 1.0, r());
  EXPECT_NEAR(where(p).y, 2.0, r());
  EXPECT_NEAR(where(q).x, -5.0, r());
  EXPECT_NEAR(where(q).y, 7.0, r());
  EXPECT_EQ(itf()->compare_caches(0, 0), 0);

  // A move below the linear resolution is no difference.
  shift(q, 0.25 * r(), 0.0);
  EXPECT_EQ(itf()->compare_caches(0, 0), 0);
}

TEST_F(PositionCacheServicesTest, HelpPointComparisonKeepsStoredPositionsUntilTheEvaluationEnds) {
  point(0, 0);
  EXPECT_EQ(itf()->check_help_point_caches(0, 0), 2);
  EXPECT_EQ(m()->context->help_caches_rebased, 0);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  EXPECT_EQ(itf()->check_help_point_caches(0, 0), 0);  // no help points: nothing differs
  EXPECT_EQ(m()->context->help_caches_rebased, 1);
  itf()->end_evaluation(0);
  EXPECT_EQ(m()->context->help_caches_rebased, 0);
}

TEST_F(PositionCacheServicesTest, ParametricTransformServicesNeedTheGeometryStore) {
  point(0, 0);
  EXPECT_EQ(itf()->check_cached_curves(), 2);
  EXPECT_EQ(itf()->check_curve_caches(), 2);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  EXPECT_EQ(itf()->check_cached_curves(), 0);
  EXPECT_EQ(itf()->check_curve_caches(), 0);
  EXPECT_EQ(itf()->update_curves(), 0);
  EXPECT_EQ(itf()->update_curves_1(), 0);
}

// The second snapshot puts statuses back as they were taken (not only into the saved copies), and
// it is gone after one restore.
TEST_F(PositionCacheServicesTest, SecondStatusSnapshotReappliesStatusesOnce) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_d_node* const c = coincident(a, b);
  ASSERT_NE(c, nullptr);
  const int g_status = a->status;
  const int d_status = c->status;

  ASSERT_EQ(itf()->capture_states(), 0);
  a->status = g_status == 8 ? 9 : 8;
  c->status = d_status == 8 ? 9 : 8;
  EXPECT_EQ(itf()->restore_captured_states(), 0);
  EXPECT_EQ(a->status, g_status);
  EXPECT_EQ(c->status, d_status);
  EXPECT_EQ(itf()->restore_captured_states(), 2);
  // The manager's own services: the second restore finds no snapshot.
  ASSERT_TRUE(m()->take_status_snapshot());
  EXPECT_TRUE(m()->restore_status_snapshot_1());
  EXPECT_FALSE(m()->restore_status_snapshot_1());
}

// Starting the caches gives a rigid set a cache over its members, so that a re-base can fit the set's
// movement from them, and gives a parametric curve whose shape is its own a cache that keeps its
// transforms; a curve whose shape a DEPENDENCE sets is left to its owner (flag clear).
TEST_F(PositionCacheServicesTest, StartingTheCachesGivesSetsTheirMembersAndOwnShapesTheirTransforms) {
  zrv_test::FakeGeometry* const fs = app.add_point(0, 0);
  fs->type = ZRV_SET;
  ZRV2_g_node* const set = ZRV_add_g(h, fs);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(2, 0);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(ZRV_move_to_set(h, a, set), 1);
  ASSERT_EQ(ZRV_move_to_set(h, b, set), 1);
  zrv_test::FakeGeometry* const own = app.add_point(7, 7);
  own->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const free_curve = ZRV_add_g(h, own);
  zrv_test::FakeGeometry* const held = app.add_point(-7, 7);
  held->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const dependent_curve = ZRV_add_g(h, held);
  ZRV2_g_node* const defining = point(-7, 0);
  ASSERT_NE(free_curve, nullptr);
  ASSERT_NE(dependent_curve, nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), dependent_curve, defining), nullptr);

  ASSERT_EQ(itf()->capture_positions(1), 0);

  auto* const set_cache = dynamic_cast<ZRV2_set_position_cache*>(cache_of(set));
  ASSERT_NE(set_cache, nullptr);
  std::vector<ZRV2_geometry*> members;
  for (std::size_t i = 0; i < set_cache->members().count(); ++i) members.push_back(set_cache->members().at(i));
  EXPECT_EQ(members.size(), 2u);
  for (ZRV2_g_node* member : {a, b})
    EXPECT_NE(std::find(members.begin(), members.end(), member->geometry_object()->underlying_geometry()),
              members.end());
  // The members keep caches of their own.
  EXPECT_NE(cache_of(a), nullptr);
  EXPECT_NE(cache_of(b), nullptr);

  auto* const own_cache = dynamic_cast<ZRV2_parametric_position_cache*>(cache_of(free_curve));
  auto* const held_cache = dynamic_cast<ZRV2_parametric_position_cache*>(cache_of(dependent_curve));
  ASSERT_NE(own_cache, nullptr);
  ASSERT_NE(held_cache, nullptr);
  EXPECT_EQ(own_cache->shape_flag(), 1);
  EXPECT_TRUE(own_cache->holds_transforms());
  EXPECT_EQ(held_cache->shape_flag(), 0);
  EXPECT_FALSE(held_cache->holds_transforms());

  // A node that already has its cache keeps it; no store, no cache.
  ZRV2_geometry_position_cache* const before = cache_of(a);
  EXPECT_TRUE(zrv2_make_position_cache(a, zrv2_position_cache_list(m()->context)));
  EXPECT_EQ(cache_of(a), before);
  EXPECT_FALSE(zrv2_make_position_cache(point(5, 5), nullptr));
  EXPECT_FALSE(zrv2_make_position_cache(nullptr, zrv2_position_cache_list(m()->context)));
  ZRV2_stack<ZRV2_geometry> stack;
  EXPECT_FALSE(zrv2_collect_set_members_for_cache(nullptr, &stack, m()->context, 1));
  EXPECT_FALSE(zrv2_collect_set_members_for_cache(set->member_list(), nullptr, m()->context, 1));
  EXPECT_EQ(stack.count(), 0u);
}

// A geometry that reaches the model after the caches started gets its cache when it reloads from its
// owner, unless the reload runs with caching suspended.
TEST_F(PositionCacheServicesTest, ReloadFromTheOwnerMakesAMissingCacheUnlessCachingIsSuspended) {
  ASSERT_EQ(itf()->capture_positions(1), 0);
  ZRV2_g_node* const late = point(3, 4);
  ASSERT_NE(late, nullptr);
  if (cache_of(late) != nullptr) zrv2_unlink_and_delete_position_cache(cache_of(late));
  ASSERT_EQ(cache_of(late), nullptr);

  m()->context->cache_suspended = 1;
  late->reload_geometry(1, 1);
  EXPECT_EQ(cache_of(late), nullptr);
  m()->context->cache_suspended = 0;

  late->reload_geometry(1, 1);
  ASSERT_NE(cache_of(late), nullptr);
  // The new cache holds the reloaded position as the one a reset goes back to.
  shift(late, 2.0, 0.0);
  EXPECT_TRUE(m()->restore_positions_from_caches(0, 0, 0));
  EXPECT_NEAR(where(late).x, 3.0, r());
  EXPECT_NEAR(where(late).y, 4.0, r());
}

namespace {

// A provider whose evaluation mode the test sets; it records the arguments it was asked with.
class ModeProvider : public zrv_test::RecordingProvider {
 public:
  int evaluation_mode(int argument) override {
    asked.push_back(argument);
    return mode;
  }
  int mode = 0;
  std::vector<int> asked;
};

class HandBackTest : public PositionCacheServicesTest {
 protected:
  ~HandBackTest() override { itf()->set_provider(nullptr); }

  // A parametric curve of the profile component, captured, its cache holding its transforms.
  void SetUp() override {
    zrv_test::FakeGeometry* const fc = app.add_point(7, 7);
    fc->type = ZRV_PARAMETRIC;
    curve = ZRV_add_g(h, fc);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(itf()->capture_positions(1), 0);
    g = curve->geometry_object();
    zrv2_unlink_and_delete_position_cache(g->position_cache());
    ASSERT_TRUE(zrv2_position_cache_list(m()->context)->create_cache(g, nullptr, 1));
    cache = dynamic_cast<ZRV2_parametric_position_cache*>(g->position_cache());
    ASSERT_NE(cache, nullptr);
    system = curve->dimension_system();
    ASSERT_NE(system, nullptr);
  }

  ZRV2_transform_2d compose(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b) const {
    ZRV2_transform_2d out;
    return ZRV2_transform_2d::compose(a, out, b, m()->context->angular_resolution, m()->context->relative_tolerance);
  }
  static ZRV2_transform_2d shifted(double x, double y) {
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(x, y));
    return t;
  }
  void expect_same(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b) const {
    EXPECT_NEAR(a.c, b.c, 1e-12);
    EXPECT_NEAR(a.s, b.s, 1e-12);
    EXPECT_NEAR(a.tx, b.tx, r());
    EXPECT_NEAR(a.ty, b.ty, r());
  }

  ZRV2_g_node* curve = nullptr;
  ZRV2_geometry* g = nullptr;
  ZRV2_parametric_position_cache* cache = nullptr;
  ZRV2_idimension_system* system = nullptr;
  ModeProvider provider;
};

}  // namespace

// Unless the provider's mode is 1, the composite folded away before the move comes back as record 0
// (in move phase 4, whatever the present phase), and as record 2 too when the present phase
// composes it.
TEST_F(HandBackTest, CompositeComesBackAsTheMovesRecord) {
  ZRV2_solve_state* const state = g->solve_state;
  ASSERT_NE(state, nullptr);
  g->set_transform_record(shifted(4.0, -2.0), 0);
  g->set_transform_record(shifted(0.5, 3.0), 1);
  const ZRV2_transform_2d folded = compose(g->record(0), g->record(1));
  {
    ZRV2_scoped_phase move_phase(4, state, 1);
    ASSERT_TRUE(cache->save_composite());
  }
  struct Case {
    int present_phase;
    bool record_2_follows;
  };
  for (const Case& k : {Case{0, false}, Case{5, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(k.present_phase);
    g->set_transform_record(shifted(100.0, 100.0), 0);
    g->set_transform_record(shifted(-7.0, 1.0), 1);
    g->set_transform_record(shifted(9.0, 9.0), 2);
    state->phase = k.present_phase;
    EXPECT_TRUE(zrv2_hand_back_curve_transforms(system, 0));
    EXPECT_EQ(state->phase, k.present_phase);
    expect_same(compose(g->record(0), g->record(1)), folded);
    if (k.record_2_follows) expect_same(g->record(2), g->record(0));
    else expect_same(g->record(2), shifted(9.0, 9.0));
  }
  state->phase = 0;

  // A provider with another mode changes nothing in this.
  itf()->set_provider(&provider);
  provider.mode = 2;
  g->set_transform_record(shifted(100.0, 100.0), 0);
  EXPECT_TRUE(zrv2_hand_back_curve_transforms(system, 3));
  expect_same(compose(g->record(0), g->record(1)), folded);
  ASSERT_FALSE(provider.asked.empty());
  EXPECT_EQ(provider.asked.back(), 3);
  EXPECT_FALSE(zrv2_hand_back_curve_transforms(nullptr, 0));
}

// With the provider's mode 1 the cache restores: the records are reapplied (cleared) only when the
// argument asks for it and the geometry's reset flag is clear; otherwise the curve goes back to the
// captured base.
TEST_F(HandBackTest, ProviderModeOneRestoresThroughTheCache) {
  itf()->set_provider(&provider);
  provider.mode = 1;
  struct Case {
    int argument;
    int reset_flag;
    bool to_base;
  };
  for (const Case& k : {Case{0, 0, true}, Case{1, 1, true}, Case{1, 0, false}}) {
    SCOPED_TRACE(k.argument * 10 + k.reset_flag);
    g->set_reset_flag(k.reset_flag);
    g->set_transform_record(shifted(100.0, 100.0), 0);
    g->set_transform_record(shifted(-7.0, 1.0), 1);
    EXPECT_TRUE(zrv2_hand_back_curve_transforms(system, k.argument));
    expect_same(g->record(0), k.to_base ? cache->base_transform() : ZRV2_transform_2d());
    expect_same(g->record(1), ZRV2_transform_2d());
  }
}

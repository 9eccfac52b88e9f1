// The manager's position-cache and status-snapshot services as the profile component reaches them:
// reuse marks, restoring and comparing positions, and the two status snapshots.

#include "manager/position_cache_services.h"

#include <gtest/gtest.h>

#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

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
  static void shift(ZRV2_g_node* p, double dx, double dy) { p->geometry_object()->translate(ZRV2_vector_2d(dx, dy), 1); }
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
  EXPECT_FALSE(zrv2_mark_caches_in_use(m()));
  EXPECT_EQ(cache_of(p)->keep_current_mark, 0);
  m()->context->position_store = help_store;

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
}

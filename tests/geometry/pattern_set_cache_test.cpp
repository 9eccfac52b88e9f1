#include <gtest/gtest.h>

#include <cmath>

#include "geometry/caches/position_cache.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/dimensions/relative_transform.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry_fixture.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class PatternSetCacheTest : public GeometryFixture {
 protected:
  PatternSetCacheTest() { list = zrv2_start_position_caching(ctx()); }
  ~PatternSetCacheTest() override { zrv2_end_position_caching(ctx()); }
  ZRV2_position_cache_list* list;
};

// Capture, move, restore: patterns, uni-scalable sets and relative transforms give back exactly the
// doubles they had, and their records come back as the identity.
TEST_F(PatternSetCacheTest, CaptureMoveRestoreGivesBackTheSameDoubles) {
  ZRV2_linear_pattern linear(nullptr, V(0.6, 0.8), &state, ctx());
  linear.set_pattern_value_data(2.375);
  ZRV2_circular_pattern circular(nullptr, V(-1.5, 4.25), &state, ctx());
  circular.set_pattern_value_data(0.3125);
  ZRV2_uni_scalable_set set(nullptr, &state, ctx(), 1);
  set.set_scaling_direction(V(0.0, 1.0));
  ZRV2_relative_transform relative(nullptr, &state, ctx(), 1);
  relative.store_relative_transform(quarter_turn_then(0.5, -0.25));
  ZRV2_geometry* all[] = {&linear, &circular, &set, &relative};

  for (ZRV2_geometry* g : all) ASSERT_TRUE(list->create_cache(g, nullptr, 0)) << g->kind();
  ASSERT_TRUE(list->capture_all());
  for (ZRV2_geometry* g : all) {
    ASSERT_NE(g->position_cache(), nullptr) << g->kind();
    ASSERT_TRUE(g->position_cache()->capture_full(ctx(), &state)) << g->kind();
    g->set_transform_record(quarter_turn_then(3.0, 4.0), 0);
    g->set_transform_record(translation(9.0, 9.0), 1);
  }
  linear.set_linear_pattern_data(V(1.0, 0.0), 11.0);
  circular.set_circular_pattern_data(V(50.0, 50.0), 2.0);
  set.set_scaling_direction(V(1.0, 0.0));
  relative.store_relative_transform(translation(7.0, 7.0));

  for (ZRV2_geometry* g : all) {
    ASSERT_TRUE(g->position_cache()->restore_full(&state)) << g->kind();
    EXPECT_TRUE(g->record(0).is_identity(1e-15, 1e-15)) << g->kind();
    EXPECT_TRUE(g->record(1).is_identity(1e-15, 1e-15)) << g->kind();
  }
  V d;
  EXPECT_EQ(linear.pattern_value(0), 2.375);
  linear.pattern_direction(d, 0);
  EXPECT_EQ(d.x, 0.6);
  EXPECT_EQ(d.y, 0.8);
  EXPECT_EQ(circular.pattern_value(0), 0.3125);
  circular.pattern_centre(d, 0);
  EXPECT_EQ(d.x, -1.5);
  EXPECT_EQ(d.y, 4.25);
  set.scaling_direction(d, 0);
  EXPECT_EQ(d.x, 0.0);
  EXPECT_EQ(d.y, 1.0);
  const ZRV2_transform_2d expected = quarter_turn_then(0.5, -0.25);
  EXPECT_EQ(relative.value().tx, expected.tx);
  EXPECT_EQ(relative.value().ty, expected.ty);
}

// A pattern remembers its raw value together with the inverse's radius change of record 0 and its
// untransformed and initial values as they stand; a later capture moves only the raw copy. A fit of
// type 1 on equal directions is the pure size change; an offset fit only replaces the output's first
// radius change, whatever the output held.
TEST_F(PatternSetCacheTest, PatternAndOffsetCopiesAndFits) {
  ZRV2_transform_2d grown;
  grown.rc1 = 2.0;
  ZRV2_circular_pattern circular(nullptr, V(1.0, 2.0), &state, ctx());
  circular.set_pattern_value_data(10.0);
  circular.set_transform_record(grown, 0);
  ZRV2_linear_pattern linear(nullptr, V(0.0, 1.0), &state, ctx());
  linear.set_pattern_value_data(10.0);
  linear.set_transform_record(grown, 0);
  for (ZRV2_geometry* g : {static_cast<ZRV2_geometry*>(&circular), static_cast<ZRV2_geometry*>(&linear)}) {
    ASSERT_TRUE(list->create_cache(g, nullptr, 0));
    auto* cache = static_cast<ZRV2_data_position_cache*>(g->position_cache());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->untransformed_copy().size1, 10.0) << g->kind();
    EXPECT_EQ(cache->initial_copy().size1, 10.0) << g->kind();
    EXPECT_EQ(cache->raw_copy().size1, 8.0) << g->kind();
    EXPECT_EQ(g->pattern_value(0), 10.0) << g->kind();
    ZRV2_transform_2d fit;
    ASSERT_TRUE(cache->fit_transform(&fit, 1, nullptr, 0));
    EXPECT_NEAR(fit.rc1, 2.0, 1e-12) << g->kind();
    EXPECT_NEAR(fit.c, 1.0, 1e-12) << g->kind();
    EXPECT_NEAR(fit.s, 0.0, 1e-12) << g->kind();
    g->set_pattern_value_data(12.0);
    ASSERT_TRUE(cache->capture_positions(0));
    EXPECT_EQ(cache->untransformed_copy().size1, 10.0) << g->kind();
    EXPECT_EQ(cache->raw_copy().size1, 10.0) << g->kind();
  }
  ZRV2_offset_ellipse offset(nullptr, &state, ctx());
  offset.set_offset_data(3.0, 0);
  ZRV2_transform_2d shrunk;
  shrunk.rc1 = 1.0;
  offset.set_transform_record(shrunk, 0);
  ASSERT_TRUE(list->create_cache(&offset, nullptr, 0));
  EXPECT_NEAR(offset.offset_distance(0), 2.0, 1e-12);  // the initial copy written back
  ZRV2_transform_2d fit = quarter_turn_then(0.0, 0.0);
  ASSERT_TRUE(offset.position_cache()->fit_transform(&fit, 1, nullptr, 0));
  EXPECT_NEAR(fit.rc1, -1.0, 1e-12);
  EXPECT_EQ(fit.c, 0.0);
  EXPECT_EQ(fit.s, 1.0);
}

// A circular pattern whose integer flag is set keeps its fitted phase-4 position on a rebase even when
// profile-owned, unmarked and re-based without the keep-current flag; with the flag clear it goes back
// onto its raw copy like any other geometry.
TEST_F(PatternSetCacheTest, CircularPatternFlagKeepsThePhaseFourPositionOnRebase) {
  ZRV2_transform_2d moved;
  moved.tx = 3.0;
  moved.rc1 = 1.0;
  for (const int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    ZRV2_circular_pattern circular(nullptr, V(1.0, 2.0), &state, ctx());
    circular.set_pattern_value_data(10.0);
    circular.set_pattern_flag(flag);
    ASSERT_TRUE(list->create_cache(&circular, nullptr, 0));
    circular.set_transform_record(moved, 0);  // phase-4 centre (4, 2), value 11
    int handle = 0;
    circular.set_profile_handle(&handle);
    auto* cache = circular.position_cache();
    cache->keep_current_mark = 0;
    ASSERT_TRUE(cache->rebase(0, 0));
    state.phase = 4;
    V centre;
    circular.pattern_centre(centre, 1);
    const double value = circular.pattern_value(1);
    state.phase = 0;
    if (flag != 0) {
      expect_near(centre, 4.0, 2.0);
      EXPECT_NEAR(value, 11.0, 1e-12);
    } else {
      expect_near(centre, 1.0, 2.0);
      EXPECT_NEAR(value, 10.0, 1e-12);
    }
    circular.set_profile_handle(nullptr);
    zrv2_unlink_and_delete_position_cache(circular.position_cache());
  }
}

// A rebase of a uni-scalable set turned a quarter in phase 4 keeps it reporting that turned direction,
// and a stretch of its new record 0 (the solver growing the factor) runs along that direction, not
// across it.
TEST_F(PatternSetCacheTest, UniScalableSetRebaseStretchesAlongTheCurrentDirection) {
  ZRV2_uni_scalable_set set(nullptr, &state, ctx(), 1);
  set.set_scaling_direction(V(1.0, 0.0));
  ASSERT_TRUE(list->create_cache(&set, nullptr, 0));
  set.set_transform_record(quarter_turn_then(0.0, 0.0), 0);
  state.phase = 4;
  V current;
  set.scaling_direction(current, 1);
  ASSERT_NEAR(std::fabs(current.y), 1.0, 1e-12);
  auto* cache = set.position_cache();
  cache->keep_current_mark = 1;
  ASSERT_TRUE(cache->rebase(1, 0));
  V d;
  set.scaling_direction(d, 1);
  expect_near(d, current.x, current.y);
  state.phase = 0;
  set.scaling_direction(d, 0);
  expect_near(d, 1.0, 0.0);  // the own direction is the raw one again
  // Doubling the factor of record 0 moves the set's unit point along the scaling direction only:
  // record 1 is the identity here, and record 0 turns (1, 0) onto the current direction.
  ZRV2_transform_2d stretched = set.record(0);
  stretched.add_to_factor(1.0);
  V p(1.0, 0.0), q(1.0, 0.0);
  set.record(0).apply_to_point(p, 1e-15);
  stretched.apply_to_point(q, 1e-15);
  expect_near(p, current.x, current.y);
  expect_near(q, 2.0 * current.x, 2.0 * current.y);
  zrv2_unlink_and_delete_position_cache(set.position_cache());
}

}  // namespace
}  // namespace geometry_test

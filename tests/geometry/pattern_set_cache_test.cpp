#include <gtest/gtest.h>

#include "geometry/caches/position_cache.h"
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

}  // namespace
}  // namespace geometry_test

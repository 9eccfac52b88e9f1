/*
 * Checks the position caches of copy geometry, of variables and of value data, reached through the
 * list that starting position caching returns. A copy's cache keeps transform records and fits
 * through the cache of the geometry it copies, while a variable's cache works on one number and
 * its offsets. Many tests take the same path: set values, let the cache take them, overwrite them,
 * then restore or rebase and read back. The phase and the context's provider and cache_in_use
 * fields are shared state, so tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "geometry/caches/copy_geometry_position_cache.h"
#include "geometry/caches/position_cache.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/caches/variable_position_cache.h"
#include "geometry/dimensions/relative_transform.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "recording_provider.h"

namespace geometry_test {
namespace {

// The list pointer is valid only while caching runs. A test that ends caching itself must start it
// again and store the new pointer.
class CopyVariableCacheTest : public GeometryFixture {
 protected:
  CopyVariableCacheTest() { list = zrv2_start_position_caching(ctx()); }
  ~CopyVariableCacheTest() override { zrv2_end_position_caching(ctx()); }

  std::unique_ptr<ZRV2_variable> make_variable(double stored) {
    auto v = std::make_unique<ZRV2_variable>(nullptr, &state, ctx(), 1);
    v->set_stored_value(stored);
    return v;
  }
  // Supplies the scratch variable that the member function writes through, so a check can read an
  // offset in one expression.
  double offset(const ZRV2_variable& v, int n) {
    double out = 0.0;
    return v.offset(out, n);
  }

  ZRV2_position_cache_list* list;
};

// ---- Copy geometry ----

TEST_F(CopyVariableCacheTest, CopyGetsItsOwnCacheAndGivesBackItsRecords) {
  // The point gets its cache first, so the list counts 2 once the copy has added its own. The copy
  // is on the heap so that the test can destroy it before the body ends.
  ZRV2_point p(ZRV2_vector_2d(1.0, 2.0), &state, ctx());
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  auto copy = std::make_unique<ZRV2_copy_geometry>(p);  // offered to the list on construction
  auto* cache = dynamic_cast<ZRV2_copy_geometry_position_cache*>(copy->position_cache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(list->size(), 2);

  copy->set_transform_record(translation(0.5, -0.25), 0);
  copy->set_transform_record(quarter_turn_then(1.0, 1.0), 1);
  ASSERT_TRUE(cache->capture_full(ctx(), &state));
  // Both records change after the capture. Rebase and restore must leave them, so the 9 is still
  // there, and only restore_full brings back the captured ones.
  copy->set_transform_record(translation(9.0, 9.0), 0);
  copy->set_transform_record(translation(8.0, 8.0), 1);
  EXPECT_TRUE(cache->rebase(1, 1));  // no effect
  EXPECT_TRUE(cache->restore(1));    // no effect
  EXPECT_EQ(copy->record(0).tx, 9.0);
  ASSERT_TRUE(cache->restore_full(&state));
  EXPECT_EQ(copy->record(0).tx, 0.5);
  EXPECT_EQ(copy->record(0).ty, -0.25);
  EXPECT_EQ(copy->record(1).s, 1.0);
  EXPECT_EQ(copy->record(1).tx, 1.0);

  copy.reset();  // its cache leaves the list with it
  EXPECT_EQ(list->size(), 1);
  EXPECT_TRUE(list->capture_all());
}

TEST_F(CopyVariableCacheTest, CopyFitsThroughTheCopiedGeometrysCacheAndMovesBackOntoIt) {
  // The copy's own cache is not enough for a fit: it turns to the cache of p, and without one it
  // answers false.
  ZRV2_point p(ZRV2_vector_2d(1.0, 2.0), &state, ctx());
  ZRV2_copy_geometry uncached_copy(p);
  ZRV2_transform_2d out;
  EXPECT_FALSE(uncached_copy.position_cache()->fit_transform(&out, 1, nullptr, 0));  // p has no cache

  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  ZRV2_copy_geometry copy(p);
  auto* cache = copy.position_cache();
  EXPECT_FALSE(cache->fit_transform(nullptr, 1, nullptr, 0));
  // Record 0 moves the copy from (1, 2) to (4, 6), so the fit from the cached place to the current
  // one is the shift (3, 4).
  copy.set_transform_record(translation(3.0, 4.0), 0);
  ASSERT_TRUE(cache->fit_transform(&out, 0, nullptr, 0));
  EXPECT_NEAR(out.tx, 3.0, 1e-12);
  EXPECT_NEAR(out.ty, 4.0, 1e-12);

  // Moving back cancels that shift, and the copy read in phase 4 is at (1, 2) again.
  ASSERT_TRUE(cache->move_geometry_to_cache());
  ZRV2_vector_2d q;
  state.phase = 4;
  expect_near(copy.point_position(q, 1), 1.0, 2.0);
  state.phase = 0;

  copy.set_transform_record(translation(-2.0, 0.0), 0);
  ASSERT_TRUE(cache->restore_captured_position());
  EXPECT_TRUE(copy.record(0).is_identity(1e-12, 1e-12));
}

TEST_F(CopyVariableCacheTest, RetargetedCopyDropsTheCacheOfItsOldTarget) {
  // Neither point gets a cache, so the list size counts the copy's cache alone. It stays at 1 only
  // if retargeting drops the old cache when it makes the new one.
  ZRV2_point p1(ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_point p2(ZRV2_vector_2d(0.0, 1.0), &state, ctx());
  p2.set_transform_record(translation(5.0, 0.0), 0);
  auto copy = std::make_unique<ZRV2_copy_geometry>(p1);
  // Checked for null and nothing more: after set_target this pointer must not be used, as the
  // cache behind it has been dropped.
  ZRV2_geometry_position_cache* old_cache = copy->position_cache();
  ASSERT_NE(old_cache, nullptr);
  ASSERT_EQ(list->size(), 1);
  copy->set_target(&p2);
  ASSERT_EQ(list->size(), 1);
  auto* cache = dynamic_cast<ZRV2_copy_geometry_position_cache*>(copy->position_cache());
  ASSERT_NE(cache, nullptr);
  // The new cache starts from record 0 of p2, the shift by 5, and not from that of p1.
  EXPECT_EQ(cache->record_0_copy().tx, 5.0);
  copy.reset();
  EXPECT_EQ(list->size(), 0);
}

// ---- Variables ----

TEST_F(CopyVariableCacheTest, VariableCacheCreationUntransformsByOffsetZero) {
  // Creation takes offset 0 off the stored value: 5 - 1 = 4 goes to the untransformed and initial
  // copies and back into the variable, while the raw copy keeps 5.
  auto v = make_variable(5.0);
  v->set_offset(1.0, 0);
  ASSERT_TRUE(list->create_variable_cache(v.get()));
  auto* cache = dynamic_cast<ZRV2_variable_position_cache*>(v->position_cache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->variable(), v.get());
  EXPECT_EQ(cache->geometry(), nullptr);
  EXPECT_EQ(cache->geometry_kind(), NUMBER);
  EXPECT_DOUBLE_EQ(cache->untransformed_value(), 4.0);
  EXPECT_DOUBLE_EQ(cache->initial_value(), 4.0);
  EXPECT_DOUBLE_EQ(cache->raw_value(), 5.0);
  EXPECT_DOUBLE_EQ(v->stored_value(), 4.0);
  ASSERT_TRUE(list->create_variable_cache(v.get()));  // one cache per variable
  EXPECT_EQ(list->size(), 1);
  ZRV2_transform_2d out;
  // A single number has no rigid motion to fit, so the call is refused.
  EXPECT_FALSE(cache->fit_transform(&out, 1, nullptr, 0));
}

TEST_F(CopyVariableCacheTest, VariableCaptureMoveRestoreGivesBackTheSameDoubles) {
  // The values used here are exact in binary and the checks compare with EXPECT_EQ, since a
  // restore has to copy the numbers and not work them out again.
  auto v = make_variable(2.75);
  ASSERT_TRUE(list->create_variable_cache(v.get()));
  auto* cache = v->position_cache();
  v->set_offset(0.125, 1);
  v->set_offset(-0.5, 2);
  state.phase = 5;
  ASSERT_TRUE(cache->capture_full(ctx(), &state));
  v->set_stored_value(100.0);
  v->set_offset(7.0, 1);
  v->set_offset(7.0, 2);
  // Setting a value in phase 4 leaves a move total behind, which restore_full has to drop besides
  // putting back the value and the offsets. The phase then returns to 5, the one the capture was
  // made in.
  state.phase = 4;
  v->set_value(50.0, 1);  // a move total
  state.phase = 5;
  ASSERT_TRUE(cache->restore_full(&state));
  state.phase = 0;
  EXPECT_EQ(v->stored_value(), 2.75);
  EXPECT_EQ(offset(*v, 1), 0.125);
  EXPECT_EQ(offset(*v, 2), -0.5);
  EXPECT_EQ(offset(*v, 0), 0.0);
  EXPECT_FALSE(v->move_total_valid());
}

TEST_F(CopyVariableCacheTest, VariableRestoreAndRebaseSetOffsetsFromTheCopies) {
  auto v = make_variable(10.0);
  v->set_offset(2.0, 0);
  ASSERT_TRUE(list->create_variable_cache(v.get()));  // untransformed 8, raw 10, stored 8
  auto* cache = v->position_cache();
  // The raw 10 is stored and offset 1 becomes 8 - 10 = -2, so offset 0, still 2, leads back to 10.
  // restore(0) clears offset 0 instead, which leaves the value at the untransformed 8.
  ASSERT_TRUE(cache->restore(1));
  EXPECT_DOUBLE_EQ(v->stored_value(), 10.0);
  EXPECT_DOUBLE_EQ(offset(*v, 1), -2.0);
  EXPECT_DOUBLE_EQ(offset(*v, 0), 2.0);
  ASSERT_TRUE(cache->restore(0));
  EXPECT_DOUBLE_EQ(offset(*v, 0), 0.0);

  // Rebase keeps the current value (unowned), and offset 2 grows by the new offset 0.
  v->set_offset(3.0, 0);
  v->set_offset(1.0, 2);
  state.phase = 1;  // current value: 10 + offset 0 = 13
  // The value 13 has to survive with 10 stored and offset 1 at -2, so offset 0 becomes 13 - (10 -
  // 2) = 5. Offset 2 goes from 1 to 1 + 5 = 6.
  ASSERT_TRUE(cache->rebase(0, 1));
  state.phase = 0;
  EXPECT_DOUBLE_EQ(v->stored_value(), 10.0);
  EXPECT_DOUBLE_EQ(offset(*v, 1), -2.0);
  EXPECT_DOUBLE_EQ(offset(*v, 0), 5.0);
  EXPECT_DOUBLE_EQ(offset(*v, 2), 6.0);

  // The initial copy still holds the 8 from creation, as the restores and the rebase left it
  // alone, and going back to it also clears the offsets. The captured value is the raw 10.
  ASSERT_TRUE(cache->restore_initial_position(nullptr, 0));
  EXPECT_DOUBLE_EQ(v->stored_value(), 8.0);
  EXPECT_TRUE(v->offsets_negligible());
  v->set_stored_value(-1.0);
  ASSERT_TRUE(cache->restore_captured_position());
  EXPECT_DOUBLE_EQ(v->stored_value(), 10.0);
}

TEST_F(CopyVariableCacheTest, CacheOfADestroyedVariableAnswersTrueAndTouchesNothing) {
  // The cache outlives its variable, unlike that of a copy, so the pointer taken before the reset
  // stays usable. With nothing to act on, each call answers true, which keeps one orphaned cache
  // from making rebase_all or restore_all fail.
  auto v = make_variable(1.0);
  ASSERT_TRUE(list->create_variable_cache(v.get()));
  auto* cache = v->position_cache();
  v.reset();
  EXPECT_EQ(cache->variable(), nullptr);
  EXPECT_TRUE(cache->capture_positions(1));
  EXPECT_TRUE(cache->capture_full(ctx(), &state));
  EXPECT_TRUE(cache->restore(1));
  EXPECT_TRUE(cache->rebase(1, 1));
  EXPECT_TRUE(cache->restore_full(&state));
  EXPECT_TRUE(cache->restore_initial_position(nullptr, 1));
  EXPECT_TRUE(cache->restore_captured_position());
  EXPECT_TRUE(list->rebase_all(0, 0));
  EXPECT_TRUE(list->restore_all(1));  // a cache without geometry or variable is skipped
}

TEST_F(CopyVariableCacheTest, VariableCreatesItsCacheOnLoadAndResetsThroughIt) {
  auto v = make_variable(0.0);
  const double start = 6.5;
  // Loading creates the cache by itself, with 6.5 as the initial value.
  v->load_value(&start);
  ASSERT_NE(v->position_cache(), nullptr);
  v->set_stored_value(9.0);
  // The reset saves the full state before it writes 6.5: the test makes no full capture of its
  // own, and cache_restore_full still finds the 9.
  EXPECT_TRUE(v->cache_reset_to_initial());
  EXPECT_DOUBLE_EQ(v->stored_value(), 6.5);
  EXPECT_TRUE(v->cache_restore_full());
  EXPECT_DOUBLE_EQ(v->stored_value(), 9.0);
  v->set_stored_value(3.0);
  // From here the captured value is 3, so the reset below undoes the later 4.
  ASSERT_TRUE(list->capture_all());
  v->set_stored_value(4.0);
  EXPECT_TRUE(v->cache_reset_to_captured());
  EXPECT_DOUBLE_EQ(v->stored_value(), 3.0);

  zrv2_end_position_caching(ctx());  // the cache goes; the variable forgets it
  EXPECT_EQ(v->position_cache(), nullptr);
  // Without a cache a variable has nothing to reset to: all three answer false.
  EXPECT_FALSE(v->cache_reset_to_initial());
  EXPECT_FALSE(v->cache_reset_to_captured());
  EXPECT_FALSE(v->cache_restore_full());
  EXPECT_DOUBLE_EQ(v->stored_value(), 3.0);
  // The fixture's destructor will end caching once more, so it is started again here.
  list = zrv2_start_position_caching(ctx());
}

TEST_F(CopyVariableCacheTest, ClearMoveTotalsClearsBothTotalsAndFlags) {
  // Rolling the offsets puts the first total in the saved place, and the second set_value makes a
  // new current one, so both are there to be cleared.
  auto v = make_variable(1.0);
  state.phase = 4;
  v->set_value(3.0, 1);
  v->roll_offsets();  // saves the total
  v->set_value(4.0, 1);
  state.phase = 0;
  ASSERT_TRUE(v->move_total_valid());
  ASSERT_TRUE(v->saved_total_valid());
  v->clear_move_totals();
  EXPECT_FALSE(v->move_total_valid());
  EXPECT_FALSE(v->saved_total_valid());
  EXPECT_EQ(v->move_total(), 0.0);
  EXPECT_EQ(v->saved_move_total(), 0.0);
}

// ---- Value setters that keep cached copies in step ----

TEST_F(CopyVariableCacheTest, ValueSettersRefreshCachedCopiesOnlyDuringASyncedProfileCall) {
  zrv_test::RecordingProvider provider;
  ZRV2_circular_pattern pattern(nullptr, ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  // Set before the cache is created, so that its copies start at 10.
  pattern.set_pattern_value_data(10.0);
  ZRV2_relative_transform rt(nullptr, &state, ctx(), 1);
  ASSERT_TRUE(list->create_cache(&pattern, nullptr, 0));
  ASSERT_TRUE(list->create_cache(&rt, nullptr, 0));
  // static_cast makes no check at run time, so this relies on the list giving the pattern and the
  // relative transform a data cache.
  auto* pattern_cache = static_cast<ZRV2_data_position_cache*>(pattern.position_cache());
  auto* rt_cache = static_cast<ZRV2_data_position_cache*>(rt.position_cache());

  pattern.set_pattern_value_data(12.0);  // not a profile call: copies stay
  EXPECT_EQ(pattern_cache->initial_copy().size1, 10.0);

  // The provider and cache_in_use are both set for the length of the simulated call. The pattern
  // gets 12 again, the value it already has, and its copies still follow.
  ctx()->provider = &provider;
  ctx()->cache_in_use = 1;
  pattern.set_pattern_value_data(12.0);
  rt.set_relative_transform(translation(2.0, -1.0));
  ctx()->cache_in_use = 0;
  // The context holds only a pointer to the local provider and outlives it, so the pointer is
  // cleared before the body ends.
  ctx()->provider = nullptr;
  EXPECT_EQ(pattern_cache->initial_copy().size1, 12.0);
  EXPECT_EQ(pattern_cache->untransformed_copy().size1, 12.0);
  // The raw copy stays at 10; the setter refreshes the initial and untransformed copies.
  EXPECT_EQ(pattern_cache->raw_copy().size1, 10.0);
  EXPECT_EQ(rt_cache->initial_copy().transform.tx, 2.0);
  EXPECT_EQ(rt_cache->untransformed_copy().transform.ty, -1.0);
}

}  // namespace
}  // namespace geometry_test

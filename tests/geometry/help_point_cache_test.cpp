/*
 * Checks the caches that remember where a help point stood, so that it can be put back, rebased or
 * given a saved phase value. A cache is created in an array held by the context, takes its first
 * copies from the help point at that moment, and the two are linked in both directions; later
 * calls work on one cache or on the whole array. Creation therefore comes first, and a capture
 * before the restore that uses it. In phase 4 a help point's value is its base plus offsets 0 and
 * 1, and most expected numbers follow from that sum.
 */
#include "geometry/caches/help_point_position_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/containers/ptr_array.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

double offset_of(const ZRV2_help_point& h, int n) {
  double v = 0.0;
  h.parameter_offset(v, n);
  return v;
}
V voffset_of(const ZRV2_help_point& h, int n) {
  V v;
  h.vector_offset(v, n);
  return v;
}

class HelpPointCacheTest : public GeometryFixture {
 protected:
  // Help points declared in a test body are destroyed before the destructor ends the caching, so
  // caches have to cope with help points that are gone. Some tests end the caching themselves,
  // hence ending it twice must work.
  HelpPointCacheTest() { zrv2_start_position_caching(ctx()); }
  ~HelpPointCacheTest() override { zrv2_end_position_caching(ctx()); }
  ZRV2_ptr_array* array() { return zrv2_help_point_cache_array(ctx()); }
  V pos(const ZRV2_help_point& h, int apply = 1) {
    V p;
    return h.position(p, &state, apply);
  }
};

TEST_F(HelpPointCacheTest, CreationUntransformsByOffsetZeroAndRestoreReappliesIt) {
  ZRV2_help_parameter hp(ctx());
  hp.set_base_parameter(3.0);
  hp.set_parameter_offset(1.0, 0);
  ASSERT_TRUE(zrv2_help_caches_create(array(), &hp, &state));
  auto* cache = dynamic_cast<ZRV2_help_parameter_position_cache*>(hp.position_cache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->help_point, &hp);
  // The raw copy is the base as found, 3. Taking off offset 0 gives 3 - 1 = 2, which becomes the
  // initial copy.
  EXPECT_DOUBLE_EQ(cache->copies.raw, 3.0);
  EXPECT_DOUBLE_EQ(cache->copies.untransformed, 2.0);
  EXPECT_DOUBLE_EQ(cache->copies.initial, 2.0);
  EXPECT_DOUBLE_EQ(hp.stored_parameter(), 2.0);  // base := initial copy; offsets stay
  EXPECT_DOUBLE_EQ(offset_of(hp, 0), 1.0);

  // Flag 1 brings the base back to 3 and keeps offset 0; offset 1 becomes 2 - 3 = -1, the step
  // from there to the initial value. Flag 0 clears offset 0 as well.
  ASSERT_TRUE(cache->restore(1));
  EXPECT_DOUBLE_EQ(hp.stored_parameter(), 3.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 1), -1.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 0), 1.0);
  ASSERT_TRUE(cache->restore(0));
  EXPECT_DOUBLE_EQ(offset_of(hp, 0), 0.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 1), -1.0);

  // The vector cache works the same way on positions.
  ZRV2_help_vector hv(ctx());
  hv.set_base_position(V(5.0, 7.0));
  hv.set_vector_offset(V(1.0, 2.0), 0);
  ASSERT_TRUE(zrv2_help_caches_create(array(), &hv, &state));
  auto* vcache = dynamic_cast<ZRV2_help_vector_position_cache*>(hv.position_cache());
  ASSERT_NE(vcache, nullptr);
  expect_near(hv.stored_position(), 4.0, 5.0);
  ASSERT_TRUE(vcache->restore(1));
  expect_near(hv.stored_position(), 5.0, 7.0);
  expect_near(voffset_of(hv, 1), -1.0, -2.0);
  expect_near(voffset_of(hv, 0), 1.0, 2.0);
}

// Capture, move, restore: each restore puts back exactly the doubles it copied, clears the offsets and
// leaves state 2.
TEST_F(HelpPointCacheTest, CaptureMoveRestoreGivesBackTheSameDoubles) {
  struct Case {
    const char* name;
    bool (ZRV2_help_point_position_cache::*restore)();
    V expected;  // initial (0.125, -3.5), raw (0.625, -3.25), full in phase 4 (10.625, 16.75)
  };
  const Case cases[] = {
      {"initial", &ZRV2_help_point_position_cache::restore_initial_position, V(0.125, -3.5)},
      {"captured", &ZRV2_help_point_position_cache::restore_captured_position, V(0.625, -3.25)},
      {"full", &ZRV2_help_point_position_cache::restore_full, V(10.625, 16.75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_help_vector hv(ctx());
    hv.set_base_position(V(0.125, -3.5));
    ASSERT_TRUE(zrv2_help_caches_create(array(), &hv, &state));
    auto* cache = hv.position_cache();
    hv.set_base_position(V(0.625, -3.25));
    ASSERT_TRUE(cache->capture_positions(0));
    hv.set_vector_offset(V(4.0, 8.0), 0);
    hv.set_vector_offset(V(6.0, 12.0), 1);
    state.phase = 4;
    // The full copy is the value in the phase in force, so phase 4 is needed here: 0.625 + 4 + 6 =
    // 10.625 and -3.25 + 8 + 12 = 16.75. These fractions are exact in binary, which permits the
    // exact comparison below.
    ASSERT_TRUE(cache->capture_full());
    state.phase = 0;
    hv.set_base_position(V(100.0, 100.0));  // move
    hv.set_vector_offset(V(3.0, 3.0), 2);
    ASSERT_TRUE((cache->*c.restore)());
    EXPECT_EQ(hv.stored_position().x, c.expected.x);
    EXPECT_EQ(hv.stored_position().y, c.expected.y);
    for (int n = 0; n < 4; ++n) expect_near(voffset_of(hv, n), 0.0, 0.0, 0.0);
    EXPECT_EQ(hv.state_code(), 2);
    // The help vector ends with this pass of the loop while the array lives on, so its cache is
    // removed here, which also clears the link in the help point.
    zrv2_help_caches_delete_all(array());
    EXPECT_EQ(hv.position_cache(), nullptr);
  }
}

TEST_F(HelpPointCacheTest, RebaseKeepsTheCurrentValueOnlyWhenAskedOrMarked) {
  ZRV2_help_parameter hp(ctx());
  hp.set_base_parameter(2.0);
  ASSERT_TRUE(zrv2_help_caches_create(array(), &hp, &state));  // initial 2
  auto* cache = hp.position_cache();
  hp.set_base_parameter(3.0);
  ASSERT_TRUE(cache->capture_positions(0));  // raw 3
  hp.set_parameter_offset(0.5, 0);
  hp.set_parameter_offset(0.25, 2);

  // Not kept: offset 0 = raw - initial whatever the current value; offset 2 untouched without compose.
  cache->keep_current_mark = 0;
  // Raw is 3 and initial is 2, so offset 1 becomes 2 - 3 = -1 and offset 0 becomes 3 - 2 = 1, not
  // the 0.5 it held. The second argument decides whether offset 2 is rewritten too.
  ASSERT_TRUE(cache->rebase(0, 0));
  EXPECT_DOUBLE_EQ(hp.stored_parameter(), 3.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 1), -1.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 0), 1.0);
  EXPECT_DOUBLE_EQ(offset_of(hp, 2), 0.25);
  ASSERT_TRUE(cache->rebase(0, 1));
  EXPECT_DOUBLE_EQ(offset_of(hp, 2), 1.0);

  // Kept by the mark: offset 0 = current - initial, offset 2 = phase-5 value - initial.
  hp.set_parameter_offset(0.5, 0);
  // Offset 1 still holds -1 from the rebase above and counts in phase 4; left there, the current
  // value would be 2.5 instead of 3.5.
  hp.set_parameter_offset(0.0, 1);
  hp.set_parameter_offset(0.25, 2);
  cache->keep_current_mark = 1;
  state.phase = 4;  // current 3 + 0.5; phase 5: 3 + 0.25
  // Current 3.5 less initial 2 gives 1.5 for offset 0, and 3.25 less 2 gives 1.25 for offset 2.
  ASSERT_TRUE(cache->rebase(0, 1));
  EXPECT_EQ(state.phase, 4);  // the phase-5 read puts the phase back
  EXPECT_DOUBLE_EQ(offset_of(hp, 0), 1.5);
  EXPECT_DOUBLE_EQ(offset_of(hp, 2), 1.25);
  EXPECT_DOUBLE_EQ(offset_of(hp, 1), -1.0);
  state.phase = 0;
}

TEST_F(HelpPointCacheTest, PhaseValueSavedBeforeADragBecomesThePhaseFourValue) {
  // A help vector saves its value in the phase in force (here 0: the base position) ...
  ZRV2_help_vector hv(ctx());
  hv.set_base_position(V(1.0, 1.0));
  ASSERT_TRUE(zrv2_help_caches_create(array(), &hv, &state));
  hv.set_vector_offset(V(5.0, 0.0), 0);  // would show in phase 4
  // ... a help parameter always saves its phase-4 value.
  ZRV2_help_parameter hp(ctx());
  hp.set_base_parameter(1.0);
  ASSERT_TRUE(zrv2_help_caches_create(array(), &hp, &state));
  hp.set_parameter_offset(0.5, 0);
  hp.set_parameter_offset(0.25, 1);  // phase 4: 1 + 0.5 + 0.25

  // Saved are (1, 1), without offset 0, and 1 + 0.5 + 0.25 = 1.75. The bases then change, and
  // applying has to make phase 4 show the saved values again.
  ASSERT_TRUE(zrv2_help_caches_save_phase_values(array()));
  hv.set_base_position(V(2.0, 2.0));
  hp.set_base_parameter(4.0);
  ASSERT_TRUE(zrv2_help_caches_apply_phase_values(array()));
  EXPECT_EQ(state.phase, 0);
  state.phase = 4;
  expect_near(pos(hv), 1.0, 1.0);
  EXPECT_NEAR(hp.parameter(&state, 1), 1.75, 1e-15);
  state.phase = 0;
}

TEST_F(HelpPointCacheTest, CreateChoosesByImplementationAndNeverCachesTwice) {
  ZRV2_geometry curve(PARAMETRIC, nullptr, &state, ctx(), 1);
  ZRV2_help_point handle;
  handle.set_implementation(ZRV2_help_parameter::construct_on_curve(&curve, 0.5, ctx()));
  // A help point without an implementation gets the vector kind of cache; the handle above is
  // judged by the implementation set in it, not by its own type.
  ZRV2_help_point bare;
  ASSERT_TRUE(zrv2_help_caches_create(array(), &handle, &state));
  ASSERT_TRUE(zrv2_help_caches_create(array(), &bare, &state));
  EXPECT_NE(dynamic_cast<ZRV2_help_parameter_position_cache*>(handle.position_cache()), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_help_vector_position_cache*>(bare.position_cache()), nullptr);
  EXPECT_EQ(handle.position_cache()->solve_state, &state);

  auto* first = handle.position_cache();
  // Asking again for a cached help point succeeds but changes nothing: the same cache stays, and
  // the array keeps its two entries.
  EXPECT_TRUE(zrv2_help_caches_create(array(), &handle, &state));
  EXPECT_EQ(handle.position_cache(), first);
  EXPECT_EQ(zrv2_help_point_cache_position(&handle, array(), &state), array());
  EXPECT_EQ(array()->size(), 2);

  // Creation fails on a null array or help point, while the list-wide passes treat a null array
  // like an empty list and answer true.
  EXPECT_FALSE(zrv2_help_caches_create(nullptr, &bare, &state));
  EXPECT_FALSE(zrv2_help_caches_create(array(), nullptr, &state));
  ZRV2_help_vector other(ctx());
  EXPECT_EQ(zrv2_help_point_cache_position(&other, nullptr, &state), nullptr);
  EXPECT_EQ(other.position_cache(), nullptr);
  EXPECT_TRUE(zrv2_help_caches_capture_all(nullptr));
  EXPECT_TRUE(zrv2_help_caches_restore_all(nullptr, 1));
  EXPECT_TRUE(zrv2_help_caches_rebase_all(nullptr, 0, 0));
  zrv2_help_caches_delete_all(nullptr);
}

// A cache outlives its help point: the list-wide passes skip it (and still answer true); ending the
// caching deletes the caches and unlinks the help points that remain.
TEST_F(HelpPointCacheTest, CachesOfGoneHelpPointsAreSkippedAndEndingUnlinksTheRest) {
  auto gone = std::make_unique<ZRV2_help_vector>(ctx());
  ZRV2_help_vector kept(ctx());
  kept.set_base_position(V(1.0, 0.0));
  ASSERT_TRUE(zrv2_help_caches_create(array(), gone.get(), &state));
  ASSERT_TRUE(zrv2_help_caches_create(array(), &kept, &state));
  // The pointer is fetched while the link still exists. The array keeps the cache alive after the
  // help point goes, but only until the caching ends.
  auto* orphan = gone->position_cache();
  gone.reset();
  EXPECT_EQ(orphan->help_point, nullptr);

  EXPECT_TRUE(zrv2_help_caches_restore_all(array(), 1));
  EXPECT_TRUE(zrv2_help_caches_restore_all_by_state(array()));
  EXPECT_TRUE(zrv2_help_caches_rebase_all(array(), 1, 1));
  EXPECT_TRUE(zrv2_help_caches_capture_all(array()));
  EXPECT_TRUE(zrv2_help_caches_save_phase_values(array()));
  EXPECT_TRUE(zrv2_help_caches_apply_phase_values(array()));
  for (auto* cache : {orphan, kept.position_cache()}) {
    EXPECT_TRUE(cache->capture_full());
    EXPECT_TRUE(cache->restore_full());
  }
  // Cleared first so that the pass has something to change; marking reaches a cache without a help
  // point too.
  orphan->keep_current_mark = 0;
  ASSERT_TRUE(zrv2_help_caches_mark_all(array()));
  EXPECT_EQ(orphan->keep_current_mark, 1);

  zrv2_end_position_caching(ctx());
  EXPECT_EQ(kept.position_cache(), nullptr);
  EXPECT_EQ(ctx()->position_store, nullptr);
}

TEST_F(HelpPointCacheTest, RestoreByStateReappliesOnlyForTagZero) {
  ZRV2_help_parameter tagged(ctx());
  ZRV2_help_parameter untagged(ctx());
  // Both start with base 3, offset 0 at 1 and an initial copy of 2, so the tag alone makes the
  // difference: with tag 0 offset 0 stays 1, otherwise it is cleared.
  for (ZRV2_help_parameter* hp : {&tagged, &untagged}) {
    hp->set_base_parameter(3.0);
    hp->set_parameter_offset(1.0, 0);
    ASSERT_TRUE(zrv2_help_caches_create(array(), hp, &state));
  }
  untagged.set_tag(0);
  ASSERT_TRUE(zrv2_help_caches_restore_all_by_state(array()));
  EXPECT_DOUBLE_EQ(offset_of(tagged, 0), 0.0);
  EXPECT_DOUBLE_EQ(offset_of(untagged, 0), 1.0);
  EXPECT_DOUBLE_EQ(offset_of(tagged, 1), -1.0);
}

// Dimension ends give their help points a cache while the context keeps the array.
TEST_F(HelpPointCacheTest, DimensionEndsCacheTheirHelpPointsWhenPlaced) {
  zrv_test::FakeGeometry* fc = app.add_circle(0.0, 0.0, 2.0, "c");
  zrv_test::FakeGeometry* fp = app.add_point(5.0, 0.0, "p");
  ZRV2_circle circle(fc, &state, ctx());
  ZRV2_point point(fp, &state, ctx());
  circle.load_from_owner();
  point.load_from_owner();
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  d->help_point[1] = 0.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), &circle, 0, &point);
  data.reload_help_points();
  ZRV2_help_point* hp = data.first_end().help_point.get();
  ASSERT_NE(hp, nullptr);
  ASSERT_NE(hp->position_cache(), nullptr);
  EXPECT_EQ(hp->position_cache()->solve_state, &state);
  EXPECT_EQ(array()->size(), 1);
  // A second reload must still leave one entry in the array, so that caches do not pile up with
  // repeated placement.
  data.reload_help_points();
  EXPECT_EQ(array()->size(), 1);

  // Without the array nothing is cached.
  zrv2_end_position_caching(ctx());
  // The dimension end still gets its help point here, just without a cache, so code that uses the
  // link has to accept null.
  ZRV2_one_dimension_point plain(d, nullptr, DISTANCE, ctx(), &circle, 0, &point);
  plain.reload_help_points();
  EXPECT_EQ(plain.first_end().help_point->position_cache(), nullptr);
}

}  // namespace
}  // namespace geometry_test

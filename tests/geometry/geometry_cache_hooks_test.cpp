// The geometry's cache hooks: drag-start resets and full restore, and the transform operations that
// answer from the position cache while the context's profile-call flag is set.

#include <gtest/gtest.h>

#include "geometry/caches/position_cache.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "recording_provider.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

// Checks only the turn (c, s) and the shift (tx, ty); a scale or radius change in t would pass
// unnoticed.
void expect_translation(const ZRV2_transform_2d& t, double x, double y) {
  EXPECT_NEAR(t.c, 1.0, 1e-15);
  EXPECT_NEAR(t.s, 0.0, 1e-15);
  EXPECT_NEAR(t.tx, x, 1e-12);
  EXPECT_NEAR(t.ty, y, 1e-12);
}

// A point (5, 7) whose record 0 is a translation by (1, 2), cached: own data and initial and
// untransformed copies (4, 5), raw copy (5, 7), phase-4 position (5, 7).
class GeometryCacheHooksTest : public GeometryFixture {
 protected:
  // The record has to be in place before create_cache, because the cached copies are derived from
  // it: (5, 7) less the shift (1, 2) gives the own data (4, 5), and phase 4 then shows (4, 5) +
  // (1, 2) = (5, 7) again.
  GeometryCacheHooksTest() {
    list = zrv2_start_position_caching(ctx());
    point.set_transform_record(translation(1.0, 2.0), 0);
    list->create_cache(&point, nullptr, 0);
  }
  // Runs while both points are still alive, since members are destroyed after this body. Tests may
  // leave the flag set, so it is cleared first. A test that has already ended caching makes this
  // the second call.
  ~GeometryCacheHooksTest() override {
    ctx()->cache_in_use = 0;
    zrv2_end_position_caching(ctx());
  }
  // The guard holds the phase only for this call, so the position is read in the asked phase and
  // the test's own phase is back afterwards.
  V at_phase(ZRV2_geometry& g, int phase) {
    ZRV2_scoped_phase guard(phase, &state, 1);
    V q;
    return g.point_position(q, 1);
  }

  ZRV2_position_cache_list* list = nullptr;
  ZRV2_point point{V(5.0, 7.0), &state, ctx()};
  // Never given to create_cache, so it shows what each hook does for a geometry without a cache.
  ZRV2_point uncached{V(1.0, 1.0), &state, ctx()};
};

TEST_F(GeometryCacheHooksTest, DragStartResetsAndFullRestoreGiveBackTheSameDoubles) {
  ASSERT_NE(point.position_cache(), nullptr);
  point.set_transform_record(translation(3.0, 3.0), 1);
  point.set_point_data(V(0.125, -3.5));

  // The reset also saves the present state for cache_restore_full: own data (0.125, -3.5), record
  // 0 (1, 2) and record 1 (3, 3).
  ASSERT_TRUE(point.cache_reset_to_initial());
  expect_near(point.position(), 4.0, 5.0, 0.0);
  EXPECT_TRUE(point.record(0).is_identity(1e-15, 1e-15));
  EXPECT_TRUE(point.record(1).is_identity(1e-15, 1e-15));

  point.set_point_data(V(100.0, 100.0));  // the drag record is built on these positions
  point.set_transform_record(translation(9.0, 9.0), 0);
  ASSERT_TRUE(point.cache_restore_full());
  // Exact comparison on purpose: the saved doubles must come back bit for bit, which moving by a
  // transform and back could miss through rounding. The (100, 100) and (9, 9) written since the
  // reset must be gone.
  EXPECT_EQ(point.position().x, 0.125);
  EXPECT_EQ(point.position().y, -3.5);
  expect_translation(point.record(0), 1.0, 2.0);
  expect_translation(point.record(1), 3.0, 3.0);

  // A second round after a restore: the state is saved anew, and only the copy put in place
  // differs, (5, 7) instead of (4, 5).
  ASSERT_TRUE(point.cache_reset_to_captured());
  expect_near(point.position(), 5.0, 7.0, 0.0);  // the raw copy
  EXPECT_TRUE(point.record(0).is_identity(1e-15, 1e-15));
  ASSERT_TRUE(point.cache_restore_full());
  EXPECT_EQ(point.position().x, 0.125);
  expect_translation(point.record(0), 1.0, 2.0);
}

TEST_F(GeometryCacheHooksTest, HooksWithoutListOrCache) {
  uncached.set_transform_record(translation(2.0, 0.0), 0);
  // Without a cache a reset still answers true but changes nothing, so the record stays (2, 0).
  // Only the full restore reports that it had nothing to restore.
  EXPECT_TRUE(uncached.cache_reset_to_initial());
  EXPECT_TRUE(uncached.cache_reset_to_captured());
  EXPECT_FALSE(uncached.cache_restore_full());
  expect_translation(uncached.record(0), 2.0, 0.0);

  zrv2_end_position_caching(ctx());  // the point's cache goes with the list
  EXPECT_EQ(point.position_cache(), nullptr);
  EXPECT_TRUE(point.cache_reset_to_initial());
  EXPECT_FALSE(point.cache_restore_full());
  // Ending the caching does not bring the raw (5, 7) back; the own data stays at (4, 5).
  expect_near(point.position(), 4.0, 5.0, 0.0);
}

TEST_F(GeometryCacheHooksTest, FittedPhaseTransformComesFromTheCacheUnderAProfileCall) {
  point.set_transform_record(translation(10.0, 0.0), 0);
  point.set_transform_record(translation(0.0, 3.0), 2);
  ZRV2_transform_2d out;
  point.fitted_phase_transform(out);
  expect_translation(out, 10.0, 0.0);  // flag clear: the phase record

  ctx()->cache_in_use = 1;
  point.fitted_phase_transform(out);  // phase 0: fit in phase 4, (14, 5) from (4, 5)
  expect_translation(out, 10.0, 0.0);
  point.set_transform_record(translation(0.0, 6.0), 1);
  point.fitted_phase_transform(out);  // phase 4 includes record 1: (14, 11) from (4, 5)
  expect_translation(out, 10.0, 6.0);
  state.phase = 2;
  point.fitted_phase_transform(out);  // fit type 2: phase 5, record 2 after record 1
  // The shift is 6 from record 1 plus 3 from record 2; the 10 in record 0 plays no part in phase
  // 5.
  expect_translation(out, 0.0, 9.0);
  state.phase = 0;

  uncached.set_transform_record(translation(4.0, 4.0), 0);
  uncached.fitted_phase_transform(out);
  // With the flag set and no cache the stored (4, 4) is ignored, and the identity is actually
  // written, since out still held (0, 9).
  EXPECT_TRUE(out.is_identity(1e-15, 1e-15));
}

TEST_F(GeometryCacheHooksTest, StoredTransformPlacesTheCachedOrRawCopyUnderAProfileCall) {
  // The turn is clockwise, (x, y) to (y, -x), followed by the shift: (4, 5) goes to (5 + 10, -4) =
  // (15, -4), and (5, 7) to (17, -5).
  const ZRV2_transform_2d t = quarter_turn_then(10.0, 0.0);
  ctx()->cache_in_use = 1;
  // Flag 1: t takes the untransformed copy (4, 5) to where the point must show in phase 4.
  point.store_transform(t, 1);
  expect_near(at_phase(point, 4), 15.0, -4.0);
  // Flag 0: t takes the raw copy (5, 7).
  point.set_transform_record(translation(1.0, 2.0), 0);
  point.store_transform(t, 0);
  // The own data is still (4, 5), which t itself would take to (15, -4). The record stored must
  // therefore differ from t to show the point at (17, -5).
  expect_near(at_phase(point, 4), 17.0, -5.0);
  expect_near(point.position(), 4.0, 5.0, 0.0);  // own data untouched

  uncached.set_transform_record(translation(2.0, 0.0), 0);
  uncached.store_transform(t, 1);  // no cache: nothing stored
  expect_translation(uncached.record(0), 2.0, 0.0);

  ctx()->cache_in_use = 0;
  uncached.store_transform(translation(0.0, 5.0), 1);
  expect_translation(uncached.record(0), 0.0, 5.0);
}

TEST_F(GeometryCacheHooksTest, ResetPhaseRecordPutsBackTheUntransformedCopyUnderAProfileCall) {
  point.set_transform_record(translation(2.0, 0.0), 0);
  // Capturing again makes the untransformed copy (4, 5) - (2, 0) = (2, 5), different from the own
  // data, so the reset below has a visible effect.
  ASSERT_TRUE(point.position_cache()->capture_positions(0));  // raw (4, 5), untransformed (2, 5)
  point.set_transform_record(translation(0.0, 1.0), 1);

  point.reset_phase_record();  // flag clear: only the phase record
  EXPECT_TRUE(point.record(0).is_identity(1e-15, 1e-15));
  expect_translation(point.record(1), 0.0, 1.0);
  expect_near(point.position(), 4.0, 5.0, 0.0);

  ctx()->cache_in_use = 1;
  // Under the flag the reset reaches further: it overwrites the own data with (2, 5) and clears
  // record 1 as well as the phase record.
  point.reset_phase_record();
  expect_near(point.position(), 2.0, 5.0, 1e-15);
  EXPECT_TRUE(point.record(1).is_identity(1e-15, 1e-15));

  uncached.set_transform_record(translation(2.0, 0.0), 0);
  // Unlike store_transform, this still acts without a cache while the flag is set: the phase
  // record is cleared.
  uncached.reset_phase_record();
  EXPECT_TRUE(uncached.record(0).is_identity(1e-15, 1e-15));
}

// A cache standing for a parametric curve's, whose transforms-held answer the test chooses.
class HoldingCache : public ZRV2_geometry_position_cache {
 public:
  HoldingCache(ZRV2_geometry* g, bool holds) : ZRV2_geometry_position_cache(g), holds_(holds) {}
  bool capture_positions(int) override { return true; }
  bool rebase(int, int) override { return true; }
  bool restore(int) override { return true; }
  bool capture_full(ZRV2_manager_globals*, ZRV2_solve_state*) override { return true; }
  bool restore_initial_position(ZRV2_geometry*, int) override { return true; }
  bool restore_captured_position() override { return true; }
  bool restore_full(ZRV2_solve_state*) override { return true; }
  // Reports success without writing the transform, so an identity seen by the test cannot have
  // come from this fit.
  bool fit_transform(ZRV2_transform_2d*, int, ZRV2_geometry*, int) override { return true; }
  bool holds_transforms() const override { return holds_; }

 private:
  bool holds_;
};

class SyncProvider : public zrv_test::RecordingProvider {
 public:
  int sync = 0;
  int sync_mode() override { return sync; }
};

TEST_F(GeometryCacheHooksTest, RelativeTransformOfACachedParametricCurveIsTheIdentityUnlessSynced) {
  ZRV2_geometry curve(PARAMETRIC, nullptr, &state, ctx(), 1);
  // Passing the curve here is the only step that links the two. Declared after the curve, the
  // cache is destroyed before it.
  HoldingCache cache(&curve, true);
  curve.set_transform_record(translation(3.0, 0.0), 0);
  ZRV2_transform_2d out;
  struct Case {
    const char* name;
    int profile_call;
    bool provider;
    int sync;
    bool identity;
  };
  // The identity needs the flag set, a cache that holds transforms and no provider in sync;
  // otherwise the curve's record (3, 0) is the answer.
  const Case cases[] = {
      {"no profile call", 0, false, 0, false},
      {"no provider", 1, false, 0, true},
      {"provider not in sync", 1, true, 0, true},
      {"provider in sync", 1, true, 1, false},
  };
  SyncProvider provider;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx()->cache_in_use = static_cast<unsigned char>(c.profile_call);
    provider.sync = c.sync;
    ctx()->provider = c.provider ? &provider : nullptr;
    // Preset to a value that neither outcome expects, so a call that leaves out unwritten fails.
    out = translation(7.0, 7.0);
    curve.transform_relative_to(&point, out);
    if (c.identity) EXPECT_TRUE(out.is_identity(1e-15, 1e-15));
    else expect_translation(out, 3.0, 0.0);
  }
  // The context outlives the local provider and is used again in the fixture's destructor, so the
  // pointer must not be left behind.
  ctx()->provider = nullptr;

  // A cache that holds no transforms does not count.
  ZRV2_geometry other(PARAMETRIC, nullptr, &state, ctx(), 1);
  HoldingCache not_holding(&other, false);
  other.set_transform_record(translation(0.0, 2.0), 0);
  // Same flag and absent provider as the "no provider" case, which gave the identity; only the
  // transforms-held answer differs.
  ctx()->cache_in_use = 1;
  other.transform_relative_to(&point, out);
  expect_translation(out, 0.0, 2.0);
}

}  // namespace
}  // namespace geometry_test

/*
 * Checks the records in which a spline keeps copies of its control points, weights, knots and
 * scale direction. Each test builds a small quadratic through the fixture, or an empty spline,
 * changes the live data through the setters, then captures, restores, exchanges or swaps records
 * and compares both sides. Captures copy live data into a record, restores copy it back, and
 * exchanges trade the two. The fixture's shared state.phase matters throughout: it picks the
 * record for the phase calls and decides whether the current transform takes part.
 */
#include <gtest/gtest.h>

#include "foundation/newton/bspline.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/spline_data_snapshot.h"
#include "spline_fixture.h"

namespace spline_test {
namespace {

class SplineSnapshotTest : public SplineFixture {
 protected:
  std::unique_ptr<ZRV2_spline> bezier() { return make(3, {V(0, 0), V(1, 2), V(2, 0)}, {0, 0, 0, 1, 1, 1}); }
  // Reads the stored control point: the last argument 0 leaves the current transform out, so an
  // expected value shows what a restore really wrote. The result is returned by value because p is
  // local.
  V point(ZRV2_spline& s, int i) {
    V p;
    return s.spline_control_point(p, i, 0);
  }
};

TEST_F(SplineSnapshotTest, PhaseCodesSelectThreeRecords) {
  // Indexed by phase. The groups are not contiguous: phase 2 belongs with 5 and 6, while 3 and 4
  // fall back to record 1, so a simple range test on the phase would not reproduce this table.
  const int expected[10] = {1, 1, 2, 1, 1, 2, 2, 3, 3, 3};
  for (int phase = 0; phase < 10; ++phase)
    EXPECT_EQ(ZRV2_spline::phase_snapshot_number(phase), expected[phase]) << phase;
}

TEST_F(SplineSnapshotTest, PhaseRecordsAreSharedWithinTheirGroup) {
  auto s = bezier();
  // Saved in phase 5, restored in phase 6: one record.
  state.phase = 5;
  s->save_phase_snapshot();
  s->set_spline_control_point(1, V(9, 9));
  state.phase = 6;
  ASSERT_TRUE(s->restore_phase_snapshot());
  expect_point(point(*s, 1), 1, 2);
  // Phase 3 shares the record of phases 0, 1 and 4; phase 2 does not.
  state.phase = 3;
  s->set_spline_control_point(1, V(7, 7));
  s->save_phase_snapshot();
  s->set_spline_control_point(1, V(8, 8));
  state.phase = 0;
  ASSERT_TRUE(s->restore_phase_snapshot());
  expect_point(point(*s, 1), 7, 7);
  // Phase 2 has number 2 in the table above, so the (7, 7) just saved under number 1 must not show
  // up here.
  state.phase = 2;
  ASSERT_TRUE(s->restore_phase_snapshot());
  expect_point(point(*s, 1), 1, 2);  // as captured when the data were set
}

// A full capture rebuilds the record's B-spline data from its values (homogeneous points, degree
// order - 1); a light capture copies the values only and leaves that data as it was.
TEST_F(SplineSnapshotTest, OnlyAFullCaptureRebuildsTheRecordsCurve) {
  // The middle weight of 0.5 makes the homogeneous w*x differ from the plain x, so the checks can
  // tell the record's curve from its point array.
  auto s = make(3, {V(1, 0), V(1, 1), V(0, 1)}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
  ZRV2_spline_data_snapshot* const saved = s->saved_snapshot();
  ASSERT_NE(saved->curve(), nullptr);  // the data were set with recapture
  struct Case {
    bool full;
    double x;         // new x of control point 1 before the capture
    double curve_wx;  // w*x of the record curve's point 1 afterwards
    double record_x;  // the record's own point 1
  };
  // The rows run in order on one spline and depend on each other: the last light capture expects
  // 0.5 * 6.0 because the full capture in the row before left that point in the curve.
  const Case cases[] = {
      {false, 4.0, 0.5 * 1.0, 4.0},  // light: values follow, curve keeps the old point
      {true, 6.0, 0.5 * 6.0, 6.0},   // full: both follow
      {false, 2.0, 0.5 * 6.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full ? "full" : "light");
    s->set_spline_control_point(1, V(c.x, 1));
    if (c.full) s->capture_snapshot(saved, 0);
    else s->capture_saved_snapshot();
    const ZRV2_bspline_curve* const curve = saved->curve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->degree(), 2);
    EXPECT_EQ(curve->control_point_count(), 3);
    EXPECT_NEAR(curve->control_points()[1].x, c.curve_wx, 1e-12);
    EXPECT_NEAR(curve->control_points()[1].w, 0.5, 1e-12);
    expect_point(saved->points()[1], c.x, 1);
    // Both kinds of capture in the loop leave the structure flag at 0; it is set only by the call
    // with 1 below.
    EXPECT_EQ(saved->structure(), 0);
  }
  // A capture with structure records periodicity and rationality.
  s->capture_snapshot(saved, 1);
  EXPECT_EQ(saved->structure(), 1);
  EXPECT_EQ(saved->periodic(), 0);
  EXPECT_EQ(saved->rational(), 1);
}

TEST_F(SplineSnapshotTest, RestorePutsPointsBackWhateverTheWeightsBecame) {
  auto s = make(3, {V(1, 0), V(1, 1), V(0, 1)}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
  s->capture_saved_snapshot();
  // Points and weights have to come back together. If (1, 1) returned in homogeneous form as 0.5
  // while the weight stayed 4, it would read as 0.125.
  const double other[] = {3.0, 4.0, 5.0};
  s->set_spline_weights(other);
  s->set_spline_control_point(1, V(6, 6));
  s->set_spline_knot(3, 2.0);
  s->restore_saved_snapshot();
  expect_point(point(*s, 0), 1, 0);
  expect_point(point(*s, 1), 1, 1);
  expect_point(point(*s, 2), 0, 1);
  EXPECT_EQ(s->spline_weight(1), 0.5);
  EXPECT_EQ(s->spline_weight(0), 1.0);
  EXPECT_EQ(s->spline_knot(3), 1.0);
}

TEST_F(SplineSnapshotTest, LightCaptureBakesTheTransformOfItsTime) {
  auto s = bezier();
  state.phase = 1;
  // The last two numbers before the offset are cosine 1 and sine 0, so this is a pure shift by
  // (10, 0) and takes point 1 from (1, 2) to (11, 2).
  s->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, V(10, 0)), 0);
  s->capture_saved_snapshot();
  ZRV2_small_point_array saved;
  ASSERT_TRUE(s->snapshot_points(0, saved));
  expect_point(saved[1], 11, 2);
  ASSERT_TRUE(s->restore_base_snapshot());
  // Phase 0 keeps the current transform out of the reading, so 11 can only come from the restored
  // control points.
  state.phase = 0;
  expect_point(point(*s, 1), 11, 2);
}

TEST_F(SplineSnapshotTest, ExchangeSwapsDataAndStructureWithTheCreationRecord) {
  auto s = bezier();
  s->create_creation_snapshot();
  ASSERT_NE(s->creation_snapshot(), nullptr);
  EXPECT_EQ(s->creation_snapshot()->structure(), 1);
  EXPECT_EQ(s->creation_snapshot()->periodic(), 0);
  // Redefined as a periodic rational quadratic with other points.
  const V points[] = {V(5, 5), V(6, 7), V(7, 5)};
  const double weights[] = {1.0, 2.0, 1.0};
  const double knots[] = {0, 1, 2, 3, 4, 5};
  // The leading arguments make the spline periodic and rational, with order 3 and 3 points, hence
  // 3 + 3 = 6 knots. Both flags differ from the creation record, so the exchange has to move
  // structure as well as values.
  s->set_data(1, 1, 3, 3, points, weights, knots, 0);
  EXPECT_FALSE(s->has_bounds());
  s->creation_snapshot()->exchange();
  EXPECT_TRUE(s->has_bounds());
  EXPECT_EQ(s->spline_is_rational(), 0);
  expect_point(point(*s, 1), 1, 2);
  EXPECT_EQ(s->spline_knot(3), 1.0);
  ZRV2_spline_data_snapshot* record = s->creation_snapshot();
  EXPECT_EQ(record->periodic(), 1);
  EXPECT_EQ(record->rational(), 1);
  expect_point(record->points()[1], 6, 7);
  EXPECT_EQ(record->weights()[1], 2.0);
  EXPECT_EQ(record->knots()[5], 5.0);
}

TEST_F(SplineSnapshotTest, ExchangeWithTheSavedRecordKeepsStructure) {
  auto s = bezier();
  s->set_scaling_direction(V(0, 1));
  s->capture_saved_snapshot();
  s->set_spline_control_point(1, V(4, 4));
  s->set_scaling_direction(V(1, 0));
  // The scale direction travels with the points: the spline gets (0, 1) back and the record takes
  // the live (1, 0).
  s->exchange_saved_snapshot();
  expect_point(point(*s, 1), 1, 2);
  EXPECT_TRUE(s->has_bounds());
  V d;
  expect_point(s->spline_scale_direction(d), 0, 1);
  expect_point(s->saved_snapshot()->points()[1], 4, 4);
  expect_point(s->saved_snapshot()->scale_direction(), 1, 0);
}

TEST_F(SplineSnapshotTest, SwappingTwiceRestoresTheRecords) {
  auto s = bezier();
  ZRV2_spline_data_snapshot* saved = s->saved_snapshot();
  ZRV2_spline_data_snapshot* initial = s->initial_snapshot();
  // The two records change roles as objects, which is why pointers are compared here and not
  // contents.
  s->swap_saved_and_initial();
  EXPECT_EQ(s->saved_snapshot(), initial);
  EXPECT_EQ(s->initial_snapshot(), saved);
  s->swap_saved_and_initial();
  EXPECT_EQ(s->saved_snapshot(), saved);
  EXPECT_EQ(s->initial_snapshot(), initial);
}

TEST_F(SplineSnapshotTest, RecordsNeverCapturedAnswerFalse) {
  ZRV2_spline s(nullptr, &state, &context, 1);
  ZRV2_small_point_array points(2);
  EXPECT_FALSE(s.snapshot_points(0, points));
  EXPECT_FALSE(s.snapshot_points(1, points));
  EXPECT_FALSE(s.snapshot_points(5, points));
  EXPECT_FALSE(s.store_snapshot_points(0, points));
  EXPECT_FALSE(s.restore_base_snapshot());
  EXPECT_FALSE(s.restore_phase_snapshot());
  // These two calls are made without a result to check, so the point count afterwards shows that
  // they left the empty spline empty.
  s.restore_initial_snapshot();
  s.exchange_initial_snapshot();
  EXPECT_EQ(s.spline_control_point_count(), 0);
}

TEST_F(SplineSnapshotTest, StoredPointsReachTheSplineOnRestore) {
  auto s = bezier();
  ZRV2_small_point_array points(3);
  points[0] = V(1, 1);
  points[1] = V(2, 3);
  points[2] = V(3, 1);
  ASSERT_TRUE(s->store_snapshot_points(0, points));
  ZRV2_small_point_array back;
  ASSERT_TRUE(s->snapshot_points(0, back));
  expect_point(back[1], 2, 3);
  ASSERT_TRUE(s->restore_base_snapshot());
  expect_point(point(*s, 1), 2, 3);
  // A short array only overwrites its own points.
  ZRV2_small_point_array one(1);
  one[0] = V(-1, -1);
  ASSERT_TRUE(s->store_snapshot_points(1, one));
  ASSERT_TRUE(s->snapshot_points(1, back));
  ASSERT_EQ(back.count(), 3);
  expect_point(back[0], -1, -1);
  // Still the Bezier's own last point: the three points stored under number 0 did not reach record
  // 1.
  expect_point(back[2], 2, 0);
}

TEST_F(SplineSnapshotTest, CreationShapeCanBeSwitchedInAndOut) {
  auto s = bezier();
  s->create_creation_snapshot();
  s->set_spline_control_point(1, V(1, 6));
  V mid;
  s->evaluate(0.5, &mid, nullptr, nullptr, 0, 2);
  expect_point(mid, 1, 3);
  // A last argument of 0 switches the creation shape in and 1 switches it out. At u = 0.5 the
  // middle point counts half, so y is 0.5 * 2 = 1 for the creation shape and 0.5 * 6 = 3 for the
  // own one.
  s->use_creation_shape(0, 0, 0);
  s->evaluate(0.5, &mid, nullptr, nullptr, 0, 2);
  expect_point(mid, 1, 1);
  expect_point(point(*s, 1), 1, 6);  // the own data are untouched
  s->use_creation_shape(0, 0, 1);
  s->evaluate(0.5, &mid, nullptr, nullptr, 0, 2);
  expect_point(mid, 1, 3);
  // Replacing the creation record while its shape is in use returns to the own curve.
  s->use_creation_shape(0, 0, 0);
  s->create_creation_snapshot();
  EXPECT_EQ(s->active_curve(), s->own_curve());
}

}  // namespace
}  // namespace spline_test

/*
 * Tests how position caches capture, fold and put back the numbered transform records of curves
 * and sets, and how one motion is fitted to the records of several geometries. The cache tests
 * write the records by hand, create a cache through the shared list, call it and compare the
 * records afterwards. A parametric cache that holds transforms takes the inverse of record 0 as
 * its base, so record 0 must be set before the cache is created. The phase in the shared solve
 * state selects the record combined with record 1: record 0 in phase 4, record 2 in phase 5.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/values/scale_trf_base.h"
#include "geometry/caches/position_cache.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "manager/stack.h"
#include "resolve/transform_fit.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

// Five fields are compared one by one with an absolute tolerance, because composing and inverting
// transforms can leave rounding in the last digits. Where a record must come back exactly, the
// test compares fields with EXPECT_EQ instead.
void expect_same(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b, double tol = 1e-12) {
  EXPECT_NEAR(a.c, b.c, tol);
  EXPECT_NEAR(a.s, b.s, tol);
  EXPECT_NEAR(a.tx, b.tx, tol);
  EXPECT_NEAR(a.ty, b.ty, tol);
  EXPECT_NEAR(a.rc1, b.rc1, tol);
}

// The limits are a thousand times tighter than those of expect_same, so a record passes only if it
// was reset to the identity or cancelled almost exactly.
bool is_identity(const ZRV2_transform_2d& t) { return t.is_identity(1e-15, 1e-15); }

// Caching on the context stays open as long as the fixture lives. Geometries owned by a test body,
// and those owned by a derived fixture, are destroyed before the destructor here runs, so caching
// ends only after they are gone.
class TransformCacheTest : public GeometryFixture {
 protected:
  TransformCacheTest() { list = zrv2_start_position_caching(ctx()); }
  ~TransformCacheTest() override { zrv2_end_position_caching(ctx()); }

  std::unique_ptr<ZRV2_geometry> make(int kind) {
    return std::make_unique<ZRV2_geometry>(kind, nullptr, &state, ctx(), 1);
  }
  // The result is returned by value, so the local may serve as working storage. Argument order
  // matters: a turn and a translation do not commute, so swapping a and b changes the translation
  // part.
  ZRV2_transform_2d compose(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b) {
    ZRV2_transform_2d out;
    return ZRV2_transform_2d::compose(a, out, b, ctx()->angular_resolution, ctx()->relative_tolerance);
  }

  ZRV2_position_cache_list* list;
};

// ---- Parametric ----

TEST_F(TransformCacheTest, ParametricWithoutShapeFlagChangesNothingButStillFits) {
  auto curve = make(PARAMETRIC);
  curve->set_transform_record(translation(1.0, 2.0), 0);
  curve->set_transform_record(quarter_turn_then(3.0, 0.0), 1);
  ASSERT_TRUE(list->create_cache(curve.get(), nullptr, 0));
  auto* cache = dynamic_cast<ZRV2_parametric_position_cache*>(curve->position_cache());
  ASSERT_NE(cache, nullptr);
  // The last argument of create_cache was 0, which leaves this cache without transforms. The
  // capture, restore and rebase calls below must still report success while both records keep the
  // values set above.
  EXPECT_FALSE(cache->holds_transforms());
  EXPECT_TRUE(cache->capture_positions(1));
  EXPECT_TRUE(cache->capture_full(ctx(), &state));
  EXPECT_TRUE(cache->restore(0));
  EXPECT_TRUE(cache->restore(1));
  EXPECT_TRUE(cache->restore_captured_position());
  EXPECT_TRUE(cache->restore_initial_position(nullptr, 1));
  EXPECT_TRUE(cache->restore_full(&state));
  EXPECT_TRUE(cache->rebase(1, 1));
  EXPECT_TRUE(cache->save_composite());
  EXPECT_TRUE(cache->restore_composite());
  expect_same(curve->record(0), translation(1.0, 2.0));
  expect_same(curve->record(1), quarter_turn_then(3.0, 0.0));
  // Starts away from the identity, so the check after the call proves that fit_transform wrote its
  // output.
  ZRV2_transform_2d out = translation(5.0, 5.0);
  ASSERT_TRUE(cache->fit_transform(&out, 1, nullptr, 0));
  EXPECT_TRUE(is_identity(out));
  EXPECT_FALSE(cache->fit_transform(nullptr, 1, nullptr, 0));
}

TEST_F(TransformCacheTest, ParametricCaptureMoveRestoreGivesBackTheSameRecords) {
  auto curve = make(PARAMETRIC);
  const ZRV2_transform_2d r0 = translation(0.25, -1.5);
  const ZRV2_transform_2d r1 = quarter_turn_then(2.0, 3.0);
  const ZRV2_transform_2d r2 = translation(-7.0, 0.125);
  curve->set_transform_record(r0, 0);
  // The base is taken from record 0 as it stands at this call: the inverse of (0.25, -1.5) is
  // (-0.25, 1.5). Records 1 and 2 are set later and do not enter it.
  ASSERT_TRUE(list->create_cache(curve.get(), nullptr, 1));
  auto* cache = dynamic_cast<ZRV2_parametric_position_cache*>(curve->position_cache());
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->holds_transforms());
  expect_same(cache->base_transform(), translation(-0.25, 1.5));

  curve->set_transform_record(r1, 1);
  curve->set_transform_record(r2, 2);
  state.phase = 5;  // current record 2
  ASSERT_TRUE(cache->capture_full(ctx(), &state));
  // Overwrites both captured records so that restore_full has something to undo. The comparison
  // afterwards is exact, since records put back as stored pass through no rounding.
  curve->set_transform_record(translation(9.0, 9.0), 1);
  curve->set_transform_record(translation(8.0, 8.0), 2);
  ASSERT_TRUE(cache->restore_full(&state));
  state.phase = 0;
  EXPECT_EQ(curve->record(1).tx, r1.tx);
  EXPECT_EQ(curve->record(1).s, r1.s);
  EXPECT_EQ(curve->record(2).tx, r2.tx);
  EXPECT_EQ(curve->record(2).ty, r2.ty);

  // Unlike restore_full, this call clears records 0 and 1 to the identity.
  // restore_initial_position then writes the base, (-0.25, 1.5), into record 0.
  ASSERT_TRUE(cache->restore_captured_position());
  EXPECT_TRUE(is_identity(curve->record(1)));
  EXPECT_TRUE(is_identity(curve->record(0)));
  ASSERT_TRUE(cache->restore_initial_position(nullptr, 0));
  expect_same(curve->record(0), cache->base_transform());
}

TEST_F(TransformCacheTest, ParametricSaveAndRestoreCompositeFoldRecordOneAway) {
  auto curve = make(PARAMETRIC);
  curve->set_transform_record(translation(1.0, 0.0), 0);
  ASSERT_TRUE(list->create_cache(curve.get(), nullptr, 1));
  auto* cache = static_cast<ZRV2_parametric_position_cache*>(curve->position_cache());
  const ZRV2_transform_2d r0 = quarter_turn_then(4.0, -2.0);
  const ZRV2_transform_2d r1 = translation(0.5, 3.0);
  const ZRV2_transform_2d r2 = quarter_turn_then(-1.0, 1.0);
  for (int phase : {4, 5}) {
    SCOPED_TRACE(phase);
    // The records are written afresh on each pass, because the pass before left record 1 as the
    // identity and changed its partner.
    curve->set_transform_record(r0, 0);
    curve->set_transform_record(r1, 1);
    curve->set_transform_record(r2, 2);
    // Phase 4 pairs record 1 with record 0, phase 5 with record 2. The record left out is
    // therefore 2 - n, and it must keep its value.
    const int n = phase == 5 ? 2 : 0;
    // Taken before the cache is called, because the whole motion then moves into record n. The
    // product must come out the same although both factors have changed.
    const ZRV2_transform_2d before = compose(curve->record(n), curve->record(1));
    state.phase = phase;
    ASSERT_TRUE(cache->save_composite());
    ASSERT_TRUE(cache->restore_composite());
    state.phase = 0;
    EXPECT_TRUE(is_identity(curve->record(1)));
    expect_same(compose(curve->record(n), curve->record(1)), before);
    // the other record is untouched
    expect_same(curve->record(2 - n), n == 0 ? r2 : r0);
  }
}

TEST_F(TransformCacheTest, ParametricRebaseKeepsCompositeOrGoesBackByTheBase) {
  auto curve = make(PARAMETRIC);
  curve->set_transform_record(translation(2.0, 0.0), 0);
  ASSERT_TRUE(list->create_cache(curve.get(), nullptr, 1));
  auto* cache = static_cast<ZRV2_parametric_position_cache*>(curve->position_cache());
  ASSERT_TRUE(cache->rebase(0, 1));  // unowned: keeps the phase-4 composite (identity after capture)
  // Record 1 receives the base, the inverse of (2, 0), while records 0 and 2 stay at the identity.
  expect_same(curve->record(1), translation(-2.0, 0.0));
  EXPECT_TRUE(is_identity(curve->record(0)));
  EXPECT_TRUE(is_identity(curve->record(2)));

  int handle = 0;
  curve->set_profile_handle(&handle);
  // With a handle set and this mark at 0, rebase takes its other branch: records 0 and 2 become
  // (2, 0), which cancels the (-2, 0) in record 1.
  cache->keep_current_mark = 0;
  ASSERT_TRUE(cache->rebase(0, 1));
  expect_same(curve->record(0), translation(2.0, 0.0));
  expect_same(curve->record(2), translation(2.0, 0.0));
  // The handle is a local declared after the curve and dies first, so the curve must let go of its
  // address here.
  curve->set_profile_handle(nullptr);
}

TEST_F(TransformCacheTest, ParametricRestoreAndFitFollowTheBase) {
  auto curve = make(PARAMETRIC);
  curve->set_transform_record(translation(0.0, 3.0), 0);
  ASSERT_TRUE(list->create_cache(curve.get(), nullptr, 1));
  auto* cache = curve->position_cache();
  curve->set_transform_record(translation(1.0, 1.0), 1);
  curve->set_transform_record(translation(5.0, 5.0), 2);
  // Type 0 writes the base (0, -3) into record 0 and clears the other two records; type 1 below
  // clears them all.
  ASSERT_TRUE(cache->restore(0));
  expect_same(curve->record(0), translation(0.0, -3.0));
  EXPECT_TRUE(is_identity(curve->record(1)));
  EXPECT_TRUE(is_identity(curve->record(2)));
  ASSERT_TRUE(cache->restore(1));
  EXPECT_TRUE(curve->all_records_identity());

  // type 0: the phase-4 transform (record 0 after record 1) after the inverse of the base
  curve->set_transform_record(translation(1.0, 0.0), 0);
  curve->set_transform_record(translation(0.0, 2.0), 1);
  ZRV2_transform_2d out;
  // Translations simply add: (1, 0) and (0, 2) give (1, 2), and taking off the base (0, -3) gives
  // (1, 5).
  ASSERT_TRUE(cache->fit_transform(&out, 0, nullptr, 0));
  expect_same(out, translation(1.0, 5.0));
  // The phase is shared by the geometries of the fixture, so a fit has to leave it as it found it.
  EXPECT_EQ(state.phase, 0);
  auto point = std::make_unique<ZRV2_point>(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(cache->fit_transform(&out, 1, point.get(), 0));
}

// ---- Set ----

class SetCacheTest : public TransformCacheTest {
 protected:
  // The stack holds plain pointers while p1 and p2 keep ownership. Two points one unit apart give
  // a length and a direction, enough to show a translation, a turn or a scale.
  SetCacheTest() {
    p1 = std::make_unique<ZRV2_point>(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
    p2 = std::make_unique<ZRV2_point>(ZRV2_vector_2d(1.0, 0.0), &state, ctx());
    members.push(p1.get());
    members.push(p2.get());
  }
  ZRV2_set_position_cache* make_set_cache(ZRV2_geometry* set, const ZRV2_stack<ZRV2_geometry>* m) {
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(list->create_cache(set, const_cast<ZRV2_stack<ZRV2_geometry>*>(m), 0));
    return dynamic_cast<ZRV2_set_position_cache*>(set->position_cache());
  }

  std::unique_ptr<ZRV2_point> p1, p2;
  ZRV2_stack<ZRV2_geometry> members;
};

TEST_F(SetCacheTest, EmptyMemberListRebasesWithoutChange) {
  auto set = make(SET);
  set->set_transform_record(translation(1.0, 1.0), 1);
  auto* cache = make_set_cache(set.get(), nullptr);
  ASSERT_NE(cache, nullptr);
  // A set cache holds transforms even though make_set_cache passes 0 as the last argument, unlike
  // the parametric cache in the first test.
  EXPECT_TRUE(cache->holds_transforms());
  EXPECT_TRUE(cache->rebase(1, 1));
  expect_same(set->record(1), translation(1.0, 1.0));
}

TEST_F(SetCacheTest, MemberListKeepsTheCreatorsOrder) {
  auto set = make(SET);
  auto* cache = make_set_cache(set.get(), &members);
  ASSERT_EQ(cache->members().count(), 2u);
  EXPECT_EQ(cache->members().at(1), p1.get());  // oldest first, as given
  EXPECT_EQ(cache->members().at(0), p2.get());
}

TEST_F(SetCacheTest, RigidSetRefusesAScalingFitAndScalableSetTakesIt) {
  // p2 moves from (1, 0) to (2, 0) in phase 3 while p1 stays: a scale by 2 about the origin.
  p2->set_transform_record(translation(1.0, 0.0), 1);
  auto rigid = make(SET);
  auto* rigid_cache = make_set_cache(rigid.get(), &members);
  rigid->set_transform_record(translation(4.0, 4.0), 1);
  // The distance from p1 to p2 grows from 1 to 2, which no rigid motion can do. A failed rebase
  // must leave the set's own records untouched.
  EXPECT_FALSE(rigid_cache->rebase(0, 0));
  expect_same(rigid->record(1), translation(4.0, 4.0));
  EXPECT_TRUE(is_identity(rigid->record(0)));

  auto scalable = make(SCALABLE_SET);
  auto* scalable_cache = make_set_cache(scalable.get(), &members);
  ASSERT_TRUE(scalable_cache->rebase(0, 0));
  // Guards the next line, which reads the scale part only once the record is known to have one.
  ASSERT_FALSE(scalable->record(1).has_no_scale());
  EXPECT_NEAR(scalable->record(1).scale_part().factor(), 2.0, 1e-12);
}

TEST_F(SetCacheTest, RigidRebaseFitsRecordsAndHandsThemToCurveMembers) {
  auto curve = make(PARAMETRIC);
  members.push(curve.get());
  const ZRV2_transform_2d moved = translation(1.0, 2.0);     // phase 0 onto phase 3
  const ZRV2_transform_2d dragged = translation(0.0, -1.0);  // phase 3 onto phase 4
  // The casts give the braced list a single element type; without them the point and geometry
  // pointers would not deduce.
  for (ZRV2_geometry* g : {static_cast<ZRV2_geometry*>(p1.get()), static_cast<ZRV2_geometry*>(p2.get()), curve.get()}) {
    g->set_transform_record(moved, 1);
    g->set_transform_record(dragged, 0);
  }
  auto set = make(SET);
  auto* cache = make_set_cache(set.get(), &members);
  ASSERT_TRUE(cache->rebase(1, 0));
  expect_same(set->record(1), moved);
  expect_same(set->record(0), dragged);
  expect_same(curve->record(1), moved);

  // Profile-owned and unmarked without keep-current: record 0 is the inverse of record 1.
  int handle = 0;
  set->set_profile_handle(&handle);
  cache->keep_current_mark = 0;
  ASSERT_TRUE(cache->rebase(0, 1));
  expect_same(set->record(0), translation(-1.0, -2.0));
  expect_same(set->record(2), translation(-1.0, -2.0));
  expect_same(curve->record(0), translation(-1.0, -2.0));
  set->set_profile_handle(nullptr);
}

// ---- Transform fit ----

TEST_F(SetCacheTest, TransformFitRefusesSetsAndVerifiesEveryMember) {
  auto set = make(SET);
  ZRV2_stack<ZRV2_geometry> with_set;
  with_set.push(p1.get());
  with_set.push(set.get());
  ZRV2_transform_fit refused(with_set, ctx(), &state);
  EXPECT_FALSE(refused.prepared());
  ZRV2_transform_2d out = translation(3.0, 3.0);
  EXPECT_EQ(refused.fit(1, &out, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(is_identity(out));

  // p1 stays at the origin, p2 turns a quarter about it: the point anchor (p1) gives no translation,
  // the direction anchor (p1 to p2) the rotation.
  p1->set_transform_record(translation(0.0, 0.0), 1);
  p2->set_transform_record(quarter_turn_then(0.0, 0.0), 1);  // (1, 0) -> (0, -1)
  ZRV2_transform_fit fit(members, ctx(), &state);
  ASSERT_TRUE(fit.prepared());
  EXPECT_EQ(fit.point_anchor()->kind, 1);
  // The two anchors number their kinds separately: 3 stands here for a direction between two
  // points, but in the next test for a point where two lines cross.
  EXPECT_EQ(fit.direction_anchor()->kind, 3);
  // Seeded with -1, a value the checks below do not accept, so each flag must really be written.
  int moved = -1, rotated = -1, scaled = -1;
  ASSERT_EQ(fit.fit(1, &out, &moved, &rotated, &scaled), 1);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(rotated, 1);
  EXPECT_EQ(scaled, 0);
  ZRV2_vector_2d q(1.0, 0.0);
  out.apply_to_point(q, 1e-15);
  expect_near(q, 0.0, -1.0);

  // A member whose record disagrees with the fitted motion fails verification.
  auto p3 = std::make_unique<ZRV2_point>(ZRV2_vector_2d(5.0, 5.0), &state, ctx());
  // The new point keeps an identity record, but the quarter turn would take (5, 5) to (5, -5). Its
  // distance to p2 also changes, from about 6.4 to 7.8, so no other rigid motion fits either.
  members.push(p3.get());
  ZRV2_transform_fit mismatch(members, ctx(), &state);
  EXPECT_EQ(mismatch.fit(1, &out, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(state.phase, 0);
}

TEST_F(SetCacheTest, TransformFitOfCrossingLinesUsesTheirIntersectionAndNoSize) {
  ZRV2_line a(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_line b(ZRV2_vector_2d(2.0, 0.0), ZRV2_vector_2d(0.0, 1.0), &state, ctx());
  ZRV2_stack<ZRV2_geometry> lines;
  lines.push(&a);
  lines.push(&b);
  ZRV2_transform_fit fit(lines, ctx(), &state);
  ASSERT_TRUE(fit.prepared());
  EXPECT_EQ(fit.point_anchor()->kind, 3);
  // Scaling two crossing lines about their intersection leaves both unchanged, so they offer no
  // size to measure.
  EXPECT_EQ(fit.size_measure()->kind, 1);
  ZRV2_vector_2d p;
  // The first line is y = 1 and the second x = 2, so they meet at (2, 1).
  expect_near(fit.point_anchor()->point(p), 2.0, 1.0);
}

}  // namespace
}  // namespace geometry_test

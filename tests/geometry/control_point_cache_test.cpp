/*
 * Checks how the caches of splines and conics copy control points, fit rigid transforms between
 * those copies and put them back. TestSpline and TestConic hold plain points and store or count
 * what a cache asks of them, so a test can overwrite the data, call the cache and see what came
 * back. A cache holds a raw, an untransformed and an initial copy and, after capture_full, a full
 * one; changing the data between captures tells them apart. The fixture starts caching first,
 * because the list that creates caches comes from there. Results depend on the shared state.phase,
 * so tests that set it put it back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/caches/control_point_position_caches.h"
#include "geometry/caches/position_cache.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "manager/stack.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
using Points = std::vector<V>;

Points to_points(const ZRV2_small_point_array& a) { return Points(a.data(), a.data() + a.count()); }
// Replaces whatever out held, including its size; an empty p leaves out empty.
void from_points(const Points& p, ZRV2_small_point_array& out) {
  out.resize(0);
  out.resize(static_cast<int>(p.size()));
  for (int i = 0; i < out.count(); ++i) out[i] = p[static_cast<std::size_t>(i)];
}

// A spline that stores its control points; with keeps_snapshots it also keeps base and initial
// snapshots, otherwise it answers as a spline without them.
class TestSpline : public ZRV2_spline {
 public:
  TestSpline(Points p, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_spline(nullptr, state, context, 1), points(std::move(p)) {}

  int spline_control_point_count() override { return static_cast<int>(points.size()); }
  // Copies the stored point to out and leaves the transformed flag to finish_point, so the points
  // member itself stays as it was. The index must lie in 0 to points.size() - 1.
  V& spline_control_point(V& out, int index, int transformed) override {
    out = points[static_cast<std::size_t>(index)];
    return finish_point(out, transformed);
  }
  // The new count may differ from the old one. p must not point into points itself, since assign
  // may drop the old storage while it reads.
  void set_spline_control_points(const V* p, int count) override { points.assign(p, p + count); }

  // The argument which is the direct index into snapshots: 0 for base, 1 for initial. With
  // keeps_snapshots set the answer is true even for an empty snapshot, so a test has to fill both
  // before it creates a shape-clear cache.
  bool snapshot_points(int which, ZRV2_small_point_array& out) override {
    if (!keeps_snapshots) return ZRV2_spline::snapshot_points(which, out);
    from_points(snapshots[which], out);
    return true;
  }
  // Changes the snapshot alone; points keeps its value until something copies the snapshot over.
  bool store_snapshot_points(int which, const ZRV2_small_point_array& p) override {
    if (!keeps_snapshots) return ZRV2_spline::store_snapshot_points(which, p);
    snapshots[which] = to_points(p);
    return true;
  }
  // The call is counted before keeps_snapshots is looked at, so base_reloads also includes calls
  // passed on to the base class.
  bool restore_base_snapshot() override {
    ++base_reloads;
    if (!keeps_snapshots) return ZRV2_spline::restore_base_snapshot();
    points = snapshots[0];
    return true;
  }

  Points points;
  bool keeps_snapshots = false;
  Points snapshots[2];  // base, initial
  int base_reloads = 0;
};

// A conic that stores its control points and rho; with keeps_records it also keeps its two Bezier
// records.
class TestConic : public ZRV2_conic {
 public:
  TestConic(Points p, double r, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_conic(nullptr, state, context, 1), points(std::move(p)), rho(r) {}

  int conic_control_point_count() override { return static_cast<int>(points.size()); }
  V& conic_control_point(V& out, int index, int transformed) override {
    out = points[static_cast<std::size_t>(index)];
    return finish_point(out, transformed);
  }
  // Overwrites in place and cannot grow the list, so the index must be below the current count.
  void set_conic_control_point(int index, const V& p) override { points[static_cast<std::size_t>(index)] = p; }
  double conic_rho() override { return rho; }
  void set_conic_rho(double r) override { rho = r; }
  // Counting is enough here, as the tests only need to know how often a rebuild was asked for.
  void rebuild_conic() override { ++rebuilds; }

  // Records are numbered from 1, unlike the spline's snapshots, hence the index which - 1. Record
  // 1 feeds the raw copy and record 2 the untransformed one, each with its own rho.
  bool bezier_record(int which, ZRV2_small_point_array& out, double& r) override {
    if (!keeps_records) return ZRV2_conic::bezier_record(which, out, r);
    from_points(records[which - 1], out);
    r = record_rho[which - 1];
    return true;
  }
  bool store_bezier_record(int which, const ZRV2_small_point_array& p, double r) override {
    if (!keeps_records) return ZRV2_conic::store_bezier_record(which, p, r);
    records[which - 1] = to_points(p);
    record_rho[which - 1] = r;
    return true;
  }

  Points points;
  double rho;
  bool keeps_records = false;
  Points records[2];
  double record_rho[2] = {0.0, 0.0};
  int rebuilds = 0;
};

// A failed ASSERT_EQ leaves only this helper, not the calling test; it keeps the loop from reading
// past the shorter list. SCOPED_TRACE adds the point's index to a failure message.
void expect_points(const Points& got, const Points& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    expect_near(got[i], want[i].x, want[i].y, tol);
  }
}
void expect_points(const ZRV2_small_point_array& got, const Points& want, double tol) {
  expect_points(to_points(got), want, tol);
}
// Bit-for-bit equality: restores must give back exactly the doubles they took.
void expect_same_doubles(const Points& got, const Points& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
  }
}

// p is taken by value, so a caller can pass p0 or a captured list and still compare with the
// unchanged original afterwards.
Points mapped(const ZRV2_transform_2d& t, Points p) {
  for (V& v : p) t.apply_to_point(v, 1e-15);
  return p;
}

// The angle is in radians, as std::cos and std::sin expect.
ZRV2_transform_2d rotation_then(double angle, double tx, double ty) {
  return ZRV2_transform_2d(0.0, 0.0, std::cos(angle), std::sin(angle), V(tx, ty));
}

// Compares with == and no tolerance, because callers want to know that a record was copied back or
// left alone, not that it is close.
bool same_record(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b) {
  return a.c == b.c && a.s == b.s && a.tx == b.tx && a.ty == b.ty && a.rc1 == b.rc1;
}

// Caching runs for the whole test body. Objects local to a test are destroyed when the body
// returns, so their geometry is gone before the destructor ends caching.
class ControlPointCacheTest : public GeometryFixture {
 protected:
  ControlPointCacheTest() { list = zrv2_start_position_caching(ctx()); }
  ~ControlPointCacheTest() override { zrv2_end_position_caching(ctx()); }

  std::unique_ptr<TestSpline> spline(Points p) { return std::make_unique<TestSpline>(std::move(p), &state, ctx()); }
  // Creates the cache and returns it as a control point cache. The result is null when the
  // geometry has no cache or one of another kind, and a failed creation is reported without
  // stopping the test.
  ZRV2_control_point_position_cache* cache_of(ZRV2_geometry* g, int shape_flag) {
    EXPECT_TRUE(list->create_cache(g, nullptr, shape_flag));
    return dynamic_cast<ZRV2_control_point_position_cache*>(g->position_cache());
  }
  // The control points as read with the transform of a phase applied.
  Points in_phase(TestSpline& s, int phase) {
    // The scope object sets the phase for the reads below and gives the old one back on return, so
    // callers need not touch state.phase.
    ZRV2_scoped_phase scope(phase, &state, 1);
    Points out(s.points.size());
    for (std::size_t i = 0; i < out.size(); ++i) s.spline_control_point(out[i], static_cast<int>(i), 1);
    return out;
  }

  ZRV2_position_cache_list* list;
  // The points are not on one line and their gaps differ, so only one rigid motion carries them
  // onto a given target.
  const Points p0{{1.0, 2.0}, {4.0, 3.0}, {6.0, 0.0}, {7.5, -1.25}};
};

// ---- Creation ----

TEST_F(ControlPointCacheTest, CreationMapsByInverseRecordZeroAndWritesTheInitialCopyBack) {
  // Without snapshots the shape-clear cache reads the control points as the shape-set one does.
  for (int shape : {1, 0}) {
    SCOPED_TRACE(shape);
    auto s = spline(p0);
    // The record must be in place before cache_of, since creation reads it. Its inverse takes (1,
    // 2) to (0, 0) and (4, 3) to (3, 1), the first two entries of shifted.
    s->set_transform_record(translation(1.0, 2.0), 0);
    auto* cache = cache_of(s.get(), shape);
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(dynamic_cast<ZRV2_spline_position_cache*>(cache), nullptr);
    EXPECT_EQ(cache->shape_flag(), shape);
    const Points shifted{{0.0, 0.0}, {3.0, 1.0}, {5.0, -2.0}, {6.5, -3.25}};
    // The raw copy is taken as it is and must match exactly; the mapped copies have been through
    // arithmetic and get a tolerance.
    expect_same_doubles(to_points(cache->raw_copy().points), p0);
    expect_points(cache->untransformed_copy().points, shifted, 1e-12);
    expect_points(cache->initial_copy().points, shifted, 1e-12);
    expect_points(s->points, shifted, 1e-12);
    // Creation uses the inverse of the record but leaves the record alone, which is what makes the
    // phase 1 check below come out at p0.
    EXPECT_TRUE(same_record(s->record(0), translation(1.0, 2.0)));
    expect_points(in_phase(*s, 1), p0, 1e-12);  // record 0 on the new own data gives the old
  }
  // No record is set on the conic, so this part looks only at the cache type and at rho, which is
  // copied along with the points.
  auto c = std::make_unique<TestConic>(p0, 0.3, &state, ctx());
  auto* conic_cache = cache_of(c.get(), 0);
  ASSERT_NE(dynamic_cast<ZRV2_conic_position_cache*>(conic_cache), nullptr);
  EXPECT_EQ(conic_cache->raw_copy().rho, 0.3);
}

// ---- Capture and restore ----

TEST_F(ControlPointCacheTest, CaptureMoveRestoreGivesBackTheSameDoubles) {
  // The copies get different values: p0 at creation and p1 at capture. p2 is in none of them, so
  // finding p0 or p1 in the spline after it held p2 proves that a restore wrote it.
  auto s = spline(p0);
  auto* cache = cache_of(s.get(), 1);
  const Points p1{{0.1, 0.7}, {3.3, 1.0 / 3.0}, {5.9, -2.2}, {7.0, 1e-9}};
  const Points p2{{9.0, 9.0}, {8.0, 8.0}, {7.0, 7.0}, {6.0, 6.0}};
  s->points = p1;
  // This call refreshes the raw and untransformed copies; the initial copy stays at its creation
  // values.
  ASSERT_TRUE(cache->capture_positions(0));
  expect_same_doubles(to_points(cache->raw_copy().points), p1);
  expect_same_doubles(to_points(cache->initial_copy().points), p0);  // no also-initial flag

  // The records are set before capture_full because it keeps them together with the points.
  const ZRV2_transform_2d r1 = rotation_then(0.3, 1.0, -2.0);
  const ZRV2_transform_2d r2 = translation(0.5, 0.25);
  s->set_transform_record(r1, 1);
  s->set_transform_record(r2, 2);
  state.phase = 5;  // current record 2; the full copy is still the own data
  ASSERT_TRUE(cache->capture_full(ctx(), &state));
  expect_same_doubles(to_points(cache->full_copy().points), p1);

  // Points and both records are overwritten, so each of them has to come back from the full copy.
  s->points = p2;
  s->set_transform_record(translation(4.0, 4.0), 1);
  s->set_transform_record(translation(3.0, 3.0), 2);
  ASSERT_TRUE(cache->restore_full(&state));
  expect_same_doubles(s->points, p1);
  EXPECT_TRUE(same_record(s->record(1), r1));
  EXPECT_TRUE(same_record(s->record(2), r2));
  state.phase = 0;

  s->points = p2;
  ASSERT_TRUE(cache->restore_captured_position());
  expect_same_doubles(s->points, p1);
  EXPECT_TRUE(same_record(s->record(1), r1));  // no reset of the records

  // A null target means the cache's own geometry. The second argument picks the copy: 0 the
  // initial one, here p0, and 1 the untransformed one, here p1.
  ASSERT_TRUE(cache->restore_initial_position(nullptr, 0));
  expect_same_doubles(s->points, p0);
  ASSERT_TRUE(cache->restore_initial_position(nullptr, 1));
  expect_same_doubles(s->points, p1);  // record 0 is the identity: untransformed = raw

  // Into another spline; never into a geometry of another kind.
  auto other = spline(p2);
  ASSERT_TRUE(cache->restore_initial_position(other.get(), 0));
  expect_same_doubles(other->points, p0);
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(cache->restore_initial_position(&point, 0));
}

// Three values of rho mark the copies: 0.4 from creation stays in the initial copy, 0.6 from
// capture_positions goes to the raw and untransformed copies, and 0.7 goes to the full copy.
TEST_F(ControlPointCacheTest, ConicRestoresTheRhoCapturedWithEachCopy) {
  auto c = std::make_unique<TestConic>(p0, 0.4, &state, ctx());
  auto* cache = cache_of(c.get(), 0);
  c->rho = 0.6;
  ASSERT_TRUE(cache->capture_positions(0));
  c->rho = 0.7;
  ASSERT_TRUE(cache->capture_full(ctx(), &state));
  // A plain function pointer can hold these lambdas because they capture nothing; the cache and
  // the state are passed in instead.
  struct Case {
    const char* name;
    bool (*restore)(ZRV2_control_point_position_cache*, ZRV2_solve_state*);
    double rho;
  };
  const Case cases[] = {
      {"full", [](ZRV2_control_point_position_cache* k, ZRV2_solve_state* st) { return k->restore_full(st); }, 0.7},
      {"captured",
       [](ZRV2_control_point_position_cache* k, ZRV2_solve_state*) { return k->restore_captured_position(); }, 0.6},
      {"initial",
       [](ZRV2_control_point_position_cache* k, ZRV2_solve_state*) { return k->restore_initial_position(nullptr, 0); },
       0.4},
      {"untransformed",
       [](ZRV2_control_point_position_cache* k, ZRV2_solve_state*) { return k->restore_initial_position(nullptr, 1); },
       0.6},
      {"restore without reapply", [](ZRV2_control_point_position_cache* k, ZRV2_solve_state*) { return k->restore(0); },
       0.6},
      {"restore with reapply", [](ZRV2_control_point_position_cache* k, ZRV2_solve_state*) { return k->restore(1); },
       0.6},
  };
  // Rho is set to 0.9, a value in none of the copies, before each restore, so a restore that wrote
  // only the points would fail here. One test can hold these cases because a restore leaves the
  // copies the later ones need unchanged.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->rho = 0.9;
    ASSERT_TRUE(k.restore(cache, &state));
    EXPECT_EQ(c->rho, k.rho);
  }
}

// ---- Fits ----

TEST_F(ControlPointCacheTest, FitTransformOfTypeOneAndZeroCarriesTheCopiesOntoEachOther) {
  // After creation the spline holds the initial copy, that is p0 taken back by record 0, while the
  // raw copy is still p0.
  auto s = spline(p0);
  s->set_transform_record(rotation_then(0.4, 1.0, -3.0), 0);
  auto* cache = cache_of(s.get(), 1);
  const Points initial = to_points(cache->initial_copy().points);

  // type 1: raw copy onto the initial copy
  ZRV2_transform_2d out;
  ASSERT_TRUE(cache->fit_transform(&out, 1, nullptr, 0));
  expect_points(mapped(out, p0), initial, 1e-9);

  // types 0 and 2: initial copy onto the control points in phase 4 (record 0 after record 1) and 5
  s->set_transform_record(translation(0.5, 2.0), 1);
  // Record 0 now differs from the one used at creation. The initial copy stays fixed, so the fit
  // has to follow the records in force at the time of the call.
  s->set_transform_record(rotation_then(-1.1, 3.0, 0.0), 0);
  s->set_transform_record(rotation_then(2.0, -1.0, 1.0), 2);
  for (int type : {0, 2}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(cache->fit_transform(&out, type, nullptr, 0));
    // The fit reads the points in phase 4 or 5, and that must not leak into the shared state,
    // which was at 0 before the call.
    EXPECT_EQ(state.phase, 0);
    expect_points(mapped(out, initial), in_phase(*s, type == 0 ? 4 : 5), 1e-9);
  }

  // One control point moved on its own: no rigid motion fits; the output is left alone.
  s->points[1].x += 0.5;
  out = translation(7.0, 7.0);
  EXPECT_FALSE(cache->fit_transform(&out, 0, nullptr, 0));
  EXPECT_TRUE(same_record(out, translation(7.0, 7.0)));
}

// A null output or a geometry of another kind gives false. Type 3 gives true and still leaves the
// output untouched, so a true answer alone does not mean that something was written.
TEST_F(ControlPointCacheTest, FitTransformRefusesBadArgumentsAndShapeClearFitsTheIdentity) {
  auto s = spline(p0);
  auto* cache = cache_of(s.get(), 1);
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  ZRV2_transform_2d out = translation(7.0, 7.0);
  EXPECT_FALSE(cache->fit_transform(nullptr, 1, nullptr, 0));
  EXPECT_FALSE(cache->fit_transform(&out, 1, &point, 0));
  EXPECT_TRUE(same_record(out, translation(7.0, 7.0)));
  EXPECT_TRUE(cache->fit_transform(&out, 3, nullptr, 0));
  EXPECT_TRUE(same_record(out, translation(7.0, 7.0)));

  // With the shape flag clear the fit is the identity for types 0 to 2, although record 0 holds a
  // shift. The output is preset on each pass, so an identity left by the pass before cannot hide a
  // missing write.
  auto clear = spline(p0);
  clear->set_transform_record(translation(1.0, 0.0), 0);
  auto* clear_cache = cache_of(clear.get(), 0);
  for (int type : {0, 1, 2}) {
    out = translation(7.0, 7.0);
    ASSERT_TRUE(clear_cache->fit_transform(&out, type, nullptr, 0));
    EXPECT_TRUE(out.is_identity(1e-15, 1e-15));
  }
}

// ---- Restore and rebase ----

TEST_F(ControlPointCacheTest, RestoreWithShapeFlagSetFitsRecordOneAndShapeClearLeavesTheRecords) {
  // The raw copy has (1, 2) where the untransformed one has (0, 0). restore(1) puts the raw data
  // back and fits record 1 to bridge the two: phase 3 takes (1, 2) to (0, 0), and phase 4 goes on
  // through record 0 to (1, 2) again.
  auto s = spline(p0);
  s->set_transform_record(translation(1.0, 2.0), 0);
  auto* cache = cache_of(s.get(), 1);
  const Points untransformed = to_points(cache->untransformed_copy().points);

  ASSERT_TRUE(cache->restore(1));  // raw data; phase 3 shows the untransformed copy, phase 4 the raw one
  expect_same_doubles(s->points, p0);
  expect_points(in_phase(*s, 3), untransformed, 1e-12);
  expect_points(in_phase(*s, 4), p0, 1e-12);
  ASSERT_TRUE(cache->restore(0));  // record 0 the identity: phases 3 and 4 show the untransformed copy
  expect_points(in_phase(*s, 4), untransformed, 1e-12);
  EXPECT_TRUE(s->record(0).is_identity(1e-15, 1e-15));

  // With the shape flag clear, restore writes the chosen copy straight into the points, the
  // untransformed one for 0 and the raw one for 1. No fit is needed, so both records keep their
  // values.
  auto clear = spline(p0);
  clear->set_transform_record(translation(1.0, 2.0), 0);
  auto* clear_cache = cache_of(clear.get(), 0);
  const ZRV2_transform_2d r1 = rotation_then(0.5, 1.0, 1.0);
  clear->set_transform_record(r1, 1);
  clear->points = {{9.0, 9.0}, {9.0, 9.0}, {9.0, 9.0}, {9.0, 9.0}};
  ASSERT_TRUE(clear_cache->restore(0));
  expect_same_doubles(clear->points, untransformed);
  ASSERT_TRUE(clear_cache->restore(1));
  expect_same_doubles(clear->points, p0);
  EXPECT_TRUE(same_record(clear->record(1), r1));
  EXPECT_TRUE(same_record(clear->record(0), translation(1.0, 2.0)));
}

TEST_F(ControlPointCacheTest, RebaseWithShapeFlagSetKeepsThePhaseFourPositionOrGoesBackToRaw) {
  // After either rebase the points are raw and record 1 carries them to the untransformed copy.
  // The difference lies in record 0, which is fitted to hold the phase 4 position or to undo
  // record 1.
  auto s = spline(p0);
  // The snapshots are still empty when the cache is made. With the shape flag set the copies come
  // from the control points instead, and the rebase fills the snapshots later.
  s->keeps_snapshots = true;
  s->set_transform_record(translation(1.0, 2.0), 0);
  auto* cache = cache_of(s.get(), 1);
  const Points untransformed = to_points(cache->untransformed_copy().points);

  // A drag: phase 4 (record 0 after record 1) and phase 5 (record 2 after record 1) have moved on.
  s->set_transform_record(rotation_then(0.7, -2.0, 0.5), 0);
  s->set_transform_record(rotation_then(-0.2, 1.0, 1.0), 2);
  // Both positions are read before the rebase, which replaces the points and records they are
  // computed from.
  const Points phase4 = in_phase(*s, 4);
  const Points phase5 = in_phase(*s, 5);
  // The rebase takes the current position from the shared phase, so phase 4 is set by hand around
  // the call.
  state.phase = 4;
  ASSERT_TRUE(cache->rebase(0, 1));  // keep-current mark 1
  state.phase = 0;
  expect_same_doubles(s->points, p0);
  expect_points(in_phase(*s, 3), untransformed, 1e-9);
  expect_points(in_phase(*s, 4), phase4, 1e-9);
  expect_points(in_phase(*s, 5), phase5, 1e-9);
  // Rebase also stores the raw copy as the base snapshot and the untransformed copy as the initial
  // one.
  expect_same_doubles(s->snapshots[0], p0);
  expect_points(s->snapshots[1], untransformed, 0.0);

  // Profile-owned, unmarked, no keep-current flag: record 0 undoes record 1.
  int handle = 0;
  s->set_profile_handle(&handle);
  // With an owner and the mark at 0 the drag is given up: record 1 takes (1, 2) to (0, 0) and
  // record 0 takes it back to (1, 2), so phase 4 shows p0.
  cache->keep_current_mark = 0;
  state.phase = 4;
  ASSERT_TRUE(cache->rebase(0, 0));
  state.phase = 0;
  expect_points(in_phase(*s, 4), p0, 1e-9);
  expect_points(in_phase(*s, 5), phase5, 1e-9);  // record 2 untouched without the flag
  // The local handle dies before the spline does, as locals are destroyed in reverse order, so the
  // spline must not keep its address.
  s->set_profile_handle(nullptr);
}

TEST_F(ControlPointCacheTest, ShapeClearReadsAndWritesTheSnapshotsAndLeavesTheRecords) {
  // Base, initial and live points are three different sets, so each check shows which one the
  // cache read.
  const Points base{{0.0, 0.0}, {1.0, 0.0}};
  const Points initial{{0.5, 0.5}, {1.5, 0.5}};
  auto s = spline({{3.0, 3.0}, {4.0, 3.0}});
  s->keeps_snapshots = true;
  s->snapshots[0] = base;
  s->snapshots[1] = initial;
  auto* cache = cache_of(s.get(), 0);
  expect_same_doubles(to_points(cache->raw_copy().points), base);
  expect_same_doubles(to_points(cache->untransformed_copy().points), initial);
  expect_same_doubles(s->points, initial);  // the initial copy written back

  const ZRV2_transform_2d r0 = translation(2.0, 0.0);
  const ZRV2_transform_2d r1 = rotation_then(0.5, 0.0, 1.0);
  s->set_transform_record(r0, 0);
  s->set_transform_record(r1, 1);
  // Empty snapshots force the rebase to fill them from its own copies, and the moved points would
  // show any write to them.
  s->snapshots[0] = s->snapshots[1] = Points{};
  s->points = {{8.0, 8.0}, {9.0, 8.0}};
  const Points moved = s->points;
  ASSERT_TRUE(cache->rebase(0, 1));  // kept current: control points stay
  expect_same_doubles(s->points, moved);
  expect_same_doubles(s->snapshots[0], base);
  expect_same_doubles(s->snapshots[1], initial);

  int handle = 0;
  s->set_profile_handle(&handle);
  // Once the spline is owned and the mark is 0, the same call does write the points, from the raw
  // copy. Both records still stay as they were.
  cache->keep_current_mark = 0;
  ASSERT_TRUE(cache->rebase(0, 1));
  expect_same_doubles(s->points, base);
  EXPECT_TRUE(same_record(s->record(0), r0));
  EXPECT_TRUE(same_record(s->record(1), r1));
  s->set_profile_handle(nullptr);
}

TEST_F(ControlPointCacheTest, ConicShapeClearUsesItsBezierRecordsWithTheirRhoAndRebuildsAfterRebase) {
  // The live conic and its two records differ in points and in rho, 0.5, 0.25 and 0.75, so a
  // mix-up would show. Creation also writes the second record into the conic itself.
  auto c = std::make_unique<TestConic>(Points{{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}, 0.5, &state, ctx());
  c->keeps_records = true;
  c->records[0] = {{0.0, 0.0}, {1.0, 2.0}, {2.0, 0.0}};
  c->record_rho[0] = 0.25;
  c->records[1] = {{0.0, 1.0}, {1.0, 3.0}, {2.0, 1.0}};
  c->record_rho[1] = 0.75;
  auto* cache = cache_of(c.get(), 0);
  EXPECT_EQ(cache->raw_copy().rho, 0.25);
  EXPECT_EQ(cache->untransformed_copy().rho, 0.75);
  expect_same_doubles(c->points, c->records[1]);
  EXPECT_EQ(c->rho, 0.75);

  const Points first = c->records[0];
  const Points second = c->records[1];
  // Wiping the records leaves the cache's copies as the only source for what the rebase stores.
  c->records[0] = c->records[1] = Points{};
  c->record_rho[0] = c->record_rho[1] = 0.0;
  ASSERT_TRUE(cache->rebase(1, 0));
  expect_same_doubles(c->records[0], first);
  expect_same_doubles(c->records[1], second);
  EXPECT_EQ(c->record_rho[0], 0.25);
  EXPECT_EQ(c->record_rho[1], 0.75);
  // The count runs from construction, so creation and rebase together may ask for exactly one
  // rebuild.
  EXPECT_EQ(c->rebuilds, 1);
}

// ---- The cache list and sets ----

TEST_F(ControlPointCacheTest, RebaseAllAndEnquiryReachTheSplineCache) {
  auto s = spline(p0);
  s->set_transform_record(translation(1.0, 2.0), 0);
  ASSERT_TRUE(list->create_cache(s.get(), nullptr, 1));
  // Record 0 changes after the cache was made, so the phase 4 position differs from the cached one
  // and the rebase has something to keep.
  s->set_transform_record(rotation_then(0.3, 0.0, 0.0), 0);
  const Points phase4 = in_phase(*s, 4);
  // The phase stays at 4 through the enquiry as well, because that is the position it maps onto.
  state.phase = 4;
  EXPECT_TRUE(list->rebase_all(1, 0));
  ZRV2_transform_2d out;
  ASSERT_TRUE(zrv2_enquire_cached_transform(s.get(), s.get(), &out));
  state.phase = 0;
  expect_same_doubles(s->points, p0);
  expect_points(in_phase(*s, 4), phase4, 1e-9);
  // The enquiry carries the raw copy through the initial copy onto the phase-4 position.
  expect_points(mapped(out, p0), phase4, 1e-9);
}

TEST_F(ControlPointCacheTest, RigidSetReloadsTheBaseSnapshotOfSplineMembers) {
  auto p1 = std::make_unique<ZRV2_point>(V(0.0, 0.0), &state, ctx());
  auto p2 = std::make_unique<ZRV2_point>(V(1.0, 0.0), &state, ctx());
  auto s = spline(p0);
  s->keeps_snapshots = true;
  // Two points here against four live ones, so a reload shows in points as well as in
  // base_reloads.
  s->snapshots[0] = {{5.0, 5.0}, {6.0, 5.0}};
  ZRV2_stack<ZRV2_geometry> members;
  members.push(p1.get());
  members.push(p2.get());
  members.push(s.get());
  const ZRV2_transform_2d moved = translation(1.0, 2.0);
  const ZRV2_transform_2d dragged = translation(0.0, -1.0);
  // The casts give the elements one common type, without which the type of the braced list could
  // not be deduced.
  for (ZRV2_geometry* g : {static_cast<ZRV2_geometry*>(p1.get()), static_cast<ZRV2_geometry*>(p2.get()),
                           static_cast<ZRV2_geometry*>(s.get())}) {
    g->set_transform_record(moved, 1);
    g->set_transform_record(dragged, 0);
  }
  // base_reloads is not reset between passes, so SCALABLE_SET, which must add nothing, has to come
  // before SET, which adds one.
  for (int kind : {SCALABLE_SET, SET}) {
    SCOPED_TRACE(kind);
    // The set lives for one pass only, so each kind gets a cache of its own.
    ZRV2_geometry set(kind, nullptr, &state, ctx(), 1);
    ASSERT_TRUE(list->create_cache(&set, &members, 0));
    ASSERT_TRUE(set.position_cache()->rebase(1, 0));
    // Only a rigid set hands its records on, after the spline reloaded its base snapshot.
    EXPECT_EQ(s->base_reloads, kind == SET ? 1 : 0);
  }
  expect_same_doubles(s->points, s->snapshots[0]);
  // The members started with the same two records, so those handed on by the set equal the ones
  // the spline already had.
  EXPECT_TRUE(same_record(s->record(1), moved));
  EXPECT_TRUE(same_record(s->record(0), dragged));
}

}  // namespace
}  // namespace geometry_test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/caches/position_cache.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"

namespace geometry_test {
namespace {

// Caching spans the whole fixture lifetime. The base fixture is built first and destroyed last, so
// ctx() is valid in both calls, and geometries local to a test body are gone before caching ends.
class PositionCacheTest : public GeometryFixture {
 protected:
  PositionCacheTest() { list = zrv2_start_position_caching(ctx()); }
  ~PositionCacheTest() override { zrv2_end_position_caching(ctx()); }
  // Obtained from the context and handed back by ending the caching, so tests never delete it.
  ZRV2_position_cache_list* list;
};

TEST_F(PositionCacheTest, PointCreationUntransformsByRecordZeroAndKeepsTheRecord) {
  ZRV2_point p(ZRV2_vector_2d(5.0, 7.0), &state, ctx());
  p.set_transform_record(translation(1.0, 2.0), 0);
  // Creation undoes record 0 in the own data: (5, 7) - (1, 2) = (4, 5). The record stays, so
  // applying it again leads back to (5, 7), which the raw copy also holds.
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  // The cast also proves that the list chose the cache class that belongs to a point.
  auto* cache = dynamic_cast<ZRV2_point_position_cache*>(p.position_cache());
  ASSERT_NE(cache, nullptr);
  expect_near(cache->untransformed_copy().point, 4.0, 5.0);
  expect_near(cache->initial_copy().point, 4.0, 5.0);
  expect_near(cache->raw_copy().point, 5.0, 7.0);
  expect_near(p.position(), 4.0, 5.0);
  EXPECT_DOUBLE_EQ(p.record(0).tx, 1.0);
  EXPECT_DOUBLE_EQ(p.record(0).ty, 2.0);
}

// Capture, move, restore: every kind gives back exactly the doubles it had.
TEST_F(PositionCacheTest, CaptureMoveRestoreGivesBackTheSameDoubles) {
  ZRV2_point p(ZRV2_vector_2d(0.125, -3.5), &state, ctx());
  ZRV2_line l(ZRV2_vector_2d(1.0, 2.0), ZRV2_vector_2d(0.6, 0.8), &state, ctx());
  ZRV2_circle c(ZRV2_vector_2d(-2.0, 0.5), 1.75, &state, ctx());
  for (ZRV2_geometry* g :
       {static_cast<ZRV2_geometry*>(&p), static_cast<ZRV2_geometry*>(&l), static_cast<ZRV2_geometry*>(&c)})
    ASSERT_TRUE(list->create_cache(g, nullptr, 0));
  EXPECT_EQ(list->size(), 3);
  ASSERT_TRUE(list->capture_all());
  for (ZRV2_geometry* g :
       {static_cast<ZRV2_geometry*>(&p), static_cast<ZRV2_geometry*>(&l), static_cast<ZRV2_geometry*>(&c)}) {
    // The full capture comes before the records and data are overwritten below, since it is what
    // restore_full goes back to.
    ASSERT_TRUE(g->position_cache()->capture_full(ctx(), &state));
    g->set_transform_record(quarter_turn_then(3.0, 4.0), 0);
    g->set_transform_record(translation(9.0, 9.0), 1);
  }
  // The own data is spoiled as well as the records, so resetting the records alone could not pass.
  p.set_point_data(ZRV2_vector_2d(100.0, 100.0));
  l.set_line_data(7.0, 7.0, 0.0, 1.0);
  c.set_circle_data(ZRV2_vector_2d(50.0, 50.0), 9.0);
  for (ZRV2_geometry* g :
       {static_cast<ZRV2_geometry*>(&p), static_cast<ZRV2_geometry*>(&l), static_cast<ZRV2_geometry*>(&c)}) {
    ASSERT_TRUE(g->position_cache()->restore_full(&state));
    // Both records come back as identity, as they were at the capture, not just the own data.
    EXPECT_TRUE(g->record(0).is_identity(1e-15, 1e-15));
    EXPECT_TRUE(g->record(1).is_identity(1e-15, 1e-15));
  }
  // Exact comparison is intended. Undoing the turn and shift arithmetically could lose the last
  // bits of a value such as 0.8, while saved doubles come back unchanged.
  EXPECT_EQ(p.position().x, 0.125);
  EXPECT_EQ(p.position().y, -3.5);
  EXPECT_EQ(l.point().x, 1.0);
  EXPECT_EQ(l.direction().y, 0.8);
  ZRV2_vector_2d centre;
  c.circle_center(centre, 0);
  EXPECT_EQ(centre.x, -2.0);
  EXPECT_EQ(c.circle_radius(0), 1.75);
}

TEST_F(PositionCacheTest, RestoreWithAndWithoutReapply) {
  ZRV2_point p(ZRV2_vector_2d(5.0, 7.0), &state, ctx());
  p.set_transform_record(translation(1.0, 2.0), 0);
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  auto* cache = p.position_cache();
  // Own data is now the untransformed copy (4, 5); raw copy (5, 7).
  ASSERT_TRUE(cache->restore(1));
  expect_near(p.position(), 5.0, 7.0);
  ZRV2_vector_2d q;
  state.phase = 3;
  expect_near(p.point_position(q, 1), 4.0, 5.0);
  state.phase = 4;
  expect_near(p.point_position(q, 1), 5.0, 7.0);
  // Without reapply the shift is dropped: record 0 is the identity, and even phase 4 answers (4,
  // 5).
  ASSERT_TRUE(cache->restore(0));
  EXPECT_TRUE(p.record(0).is_identity(1e-15, 1e-15));
  expect_near(p.point_position(q, 1), 4.0, 5.0);
  state.phase = 0;
}

TEST_F(PositionCacheTest, RebaseKeepsPhaseFourPositionOnlyWhenMarkedOrUnowned) {
  ZRV2_point p(ZRV2_vector_2d(5.0, 7.0), &state, ctx());
  p.set_transform_record(translation(1.0, 2.0), 0);
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  auto* cache = p.position_cache();
  p.set_transform_record(translation(10.0, 0.0), 0);  // phase-4 position (14, 5)
  ZRV2_vector_2d q;
  // The own data returns to the raw copy (5, 7), yet the phase 4 position stays at (4, 5) + (10,
  // 0) = (14, 5), so the records must make up the difference.
  ASSERT_TRUE(cache->rebase(0, 0));
  state.phase = 4;
  expect_near(p.point_position(q, 1), 14.0, 5.0);
  state.phase = 0;
  expect_near(p.position(), 5.0, 7.0);

  int handle = 0;
  // With a profile handle set and the mark cleared, neither reason to keep the current position
  // holds, so re-basing puts the point back at (5, 7).
  p.set_profile_handle(&handle);
  cache->keep_current_mark = 0;
  ASSERT_TRUE(cache->rebase(0, 0));
  state.phase = 4;
  expect_near(p.point_position(q, 1), 5.0, 7.0);  // back onto the raw copy
  state.phase = 0;
  // The handle points at a local that is destroyed before p, so it is cleared while it is still
  // valid.
  p.set_profile_handle(nullptr);
}

TEST_F(PositionCacheTest, CircleInitialRestoreKeepsTheInitialInversion) {
  ZRV2_circle c(ZRV2_vector_2d(0.0, 0.0), 2.0, &state, ctx());
  // The inversion is set before the cache is created, so that it belongs to the initial state the
  // cache records.
  c.set_inverted(1);
  ASSERT_TRUE(list->create_cache(&c, nullptr, 0));
  auto* cache = dynamic_cast<ZRV2_circle_position_cache*>(c.position_cache());
  ASSERT_NE(cache, nullptr);
  // Both low bits of the word are set for a circle that was inverted at creation.
  EXPECT_EQ(cache->inversion_word() & 3u, 3u);
  c.set_inverted(0);
  // Restoring the initial position brings back the inversion along with centre and radius,
  // although it was switched off in between. The plain restore after it leaves the circle not
  // inverted, so the two calls are not interchangeable.
  ASSERT_TRUE(cache->restore_initial_position(nullptr, 0));
  EXPECT_TRUE(c.is_inverted());
  ASSERT_TRUE(cache->restore(0));
  EXPECT_FALSE(c.is_inverted());
}

TEST_F(PositionCacheTest, FitTransformRefusesOtherKindsAndNullOutput) {
  ZRV2_point p(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  ZRV2_line l(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  // A recognisable translation is put in first, so that a refused call can be seen to leave the
  // output alone.
  ZRV2_transform_2d out = translation(3.0, 3.0);
  // A point's cache cannot be fitted to a line, so the call answers false and writes nothing.
  EXPECT_FALSE(p.position_cache()->fit_transform(&out, 1, &l, 0));
  EXPECT_EQ(out.tx, 3.0);
  EXPECT_FALSE(p.position_cache()->fit_transform(nullptr, 1, nullptr, 0));
  // Selector 3 is accepted without another geometry, and tx still reads 3 afterwards.
  EXPECT_TRUE(p.position_cache()->fit_transform(&out, 3, nullptr, 0));
  EXPECT_EQ(out.tx, 3.0);
}

TEST_F(PositionCacheTest, LineFitTurnsRawDirectionOntoCachedOne) {
  ZRV2_line l(ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  // The quarter turn makes the raw and the untransformed copy differ in direction, so a fit that
  // only translated would fail the direction checks.
  l.set_transform_record(quarter_turn_then(0.0, 0.0), 0);
  ASSERT_TRUE(list->create_cache(&l, nullptr, 0));
  auto* cache = dynamic_cast<ZRV2_line_position_cache*>(l.position_cache());
  ZRV2_transform_2d t1;
  ASSERT_TRUE(cache->fit_transform(&t1, 1, nullptr, 1));
  // The fit leads from the raw copy to the untransformed one. Point and direction are checked
  // apart, because a direction takes the rotation only.
  ZRV2_vector_2d p = cache->raw_copy().point;
  t1.apply_to_point(p, 1e-15);
  expect_near(p, cache->untransformed_copy().point.x, cache->untransformed_copy().point.y);
  ZRV2_direction_2d d(cache->raw_copy().direction);
  t1.rotate_direction(d);
  EXPECT_NEAR(d.x, cache->untransformed_copy().direction.x, 1e-12);
  EXPECT_NEAR(d.y, cache->untransformed_copy().direction.y, 1e-12);
}

TEST_F(PositionCacheTest, GeometryAndCacheUnlinkEachOther) {
  auto* p = new ZRV2_point(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  ASSERT_TRUE(list->create_cache(p, nullptr, 0));
  // Deleting the cache has to clear the geometry's pointer and take the entry off the list.
  // Otherwise the later delete of the point would meet a dangling cache.
  zrv2_unlink_and_delete_position_cache(p->position_cache());
  EXPECT_EQ(p->position_cache(), nullptr);
  EXPECT_EQ(list->size(), 0);
  delete p;
}

// A cache that stands for a geometry of a given kind and records what the list asks of it.
class RecordingCache : public ZRV2_geometry_position_cache {
 public:
  RecordingCache(ZRV2_geometry* stands_for, int kind, std::vector<int>* rebased, bool ok, bool reset_flag)
      : ZRV2_geometry_position_cache(nullptr),
        stands_for_(stands_for),
        kind_(kind),
        rebased_(rebased),
        ok_(ok),
        reset_flag_(reset_flag) {}
  bool capture_positions(int also_initial) override {
    captures.push_back(also_initial);
    return ok_;
  }
  bool rebase(int, int) override {
    // The vector is shared by all caches of a test, which makes the order across caches visible.
    // Captures and restores are kept per cache, since there only the arguments matter.
    rebased_->push_back(kind_);
    return ok_;
  }
  bool restore(int reapply) override {
    restores.push_back(reapply);
    return ok_;
  }
  bool capture_full(ZRV2_manager_globals*, ZRV2_solve_state*) override { return true; }
  bool restore_initial_position(ZRV2_geometry*, int) override { return true; }
  bool restore_captured_position() override { return true; }
  bool restore_full(ZRV2_solve_state*) override { return true; }
  bool fit_transform(ZRV2_transform_2d*, int, ZRV2_geometry*, int) override { return true; }
  ZRV2_geometry* geometry() const override { return stands_for_; }
  int geometry_kind() const override { return kind_; }
  bool geometry_reset_flag() const override { return reset_flag_; }

  std::vector<int> captures;
  std::vector<int> restores;

 private:
  ZRV2_geometry* stands_for_;
  int kind_;
  // Borrowed from the test, so it has to be alive whenever the list re-bases.
  std::vector<int>* rebased_;
  bool ok_;
  bool reset_flag_;
};

// Re-basing takes simple geometry first, then curves, then sets, in list order within each pass; a
// failure does not stop the walk, and the list answers false at the end. Caches without a geometry
// are left out of rebase and restore, but are captured.
TEST_F(PositionCacheTest, ListWideOperationsVisitEveryCacheInTheirOrder) {
  // One point serves for every entry, because the reported kind, not the object, decides the pass.
  ZRV2_point stand_in(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  std::vector<int> rebased;
  struct Entry {
    ZRV2_geometry* geometry;
    int kind;
    bool ok;
    bool reset_flag;
  };
  // The kinds are mixed on purpose, so list order and pass order differ. The failing line comes up
  // in the first pass, where stopping early would lose the curves and sets, and the circle is the
  // entry without a geometry.
  const Entry entries[] = {{&stand_in, SET, true, false},      {&stand_in, SPLINE, true, true},
                           {&stand_in, POINT, true, false},    {&stand_in, LINE, false, true},
                           {nullptr, CIRCLE, true, false},     {&stand_in, SCALABLE_SET, true, false},
                           {&stand_in, PARAMETRIC, true, false}};
  std::vector<RecordingCache*> caches;
  for (const Entry& e : entries) {
    caches.push_back(new RecordingCache(e.geometry, e.kind, &rebased, e.ok, e.reset_flag));
    list->append(caches.back());
  }
  EXPECT_FALSE(list->rebase_all(0, 0));
  // List order survives within a pass: the spline was added before the parametric curve and the
  // set before the scalable set. The circle is absent.
  EXPECT_EQ(rebased, (std::vector<int>{POINT, LINE, SPLINE, PARAMETRIC, SET, SCALABLE_SET}));

  EXPECT_FALSE(list->restore_all_by_reset_flag());
  for (size_t i = 0; i < caches.size(); ++i) {
    SCOPED_TRACE(i);
    if (entries[i].geometry == nullptr) {
      EXPECT_TRUE(caches[i]->restores.empty());
    } else {
      // A raised reset flag asks for restore(0), which drops the transform, and a lowered one for
      // restore(1), which reapplies it.
      EXPECT_EQ(caches[i]->restores, (std::vector<int>{entries[i].reset_flag ? 0 : 1}));
    }
  }
  EXPECT_FALSE(list->capture_all());
  // Each cache, including the one without a geometry, is asked once and with 0, even though the
  // line's failure makes the whole call answer false.
  for (RecordingCache* c : caches) EXPECT_EQ(c->captures, (std::vector<int>{0}));
  EXPECT_TRUE(ZRV2_position_cache_list().rebase_all(0, 0));  // an empty list succeeds
}

// Kinds without a cache are no failure; a geometry that has a cache keeps it.
TEST_F(PositionCacheTest, CreateCacheSkipsKindsWithoutOneAndKeepsAnExistingCache) {
  ZRV2_point p(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  ZRV2_geometry number(NUMBER, nullptr, &state, ctx(), 0);
  // True here means only that nothing went wrong, so a caller has to look at position_cache() to
  // learn whether a cache exists.
  EXPECT_TRUE(list->create_cache(&number, nullptr, 0));
  EXPECT_EQ(number.position_cache(), nullptr);
  EXPECT_EQ(list->size(), 0);
  ASSERT_TRUE(list->create_cache(&p, nullptr, 0));
  ZRV2_geometry_position_cache* first = p.position_cache();
  EXPECT_TRUE(list->create_cache(&p, nullptr, 0));  // a geometry keeps the cache it has
  EXPECT_EQ(p.position_cache(), first);
  // The size shows that the repeated call did not add a second entry for the same geometry.
  EXPECT_EQ(list->size(), 1);
}


// The geometry queries a capture makes, in the order made.
std::vector<std::string> g_queries;

// Each override logs its name and then calls the real query, so answers are unchanged. The log
// fills only when the cache asks through the virtual methods and does not read the fields
// directly.
class QueriedLine : public ZRV2_line {
 public:
  using ZRV2_line::ZRV2_line;
  ZRV2_vector_2d& line_point(ZRV2_vector_2d& out, int transformed) override {
    g_queries.push_back("point");
    return ZRV2_line::line_point(out, transformed);
  }
  ZRV2_vector_2d& line_direction(ZRV2_vector_2d& out, int transformed) override {
    g_queries.push_back("direction");
    return ZRV2_line::line_direction(out, transformed);
  }
};

// The circle's centre logs the same word as the ellipse's, so the log has to be emptied between
// geometries.
class QueriedCircle : public ZRV2_circle {
 public:
  using ZRV2_circle::ZRV2_circle;
  ZRV2_vector_2d& circle_center(ZRV2_vector_2d& out, int transformed) override {
    g_queries.push_back("centre");
    return ZRV2_circle::circle_center(out, transformed);
  }
  double circle_radius(int transformed) override {
    g_queries.push_back("radius");
    return ZRV2_circle::circle_radius(transformed);
  }
};

// Both radii are logged under separate words, because their order relative to each other is part
// of what is checked.
class QueriedEllipse : public ZRV2_ellipse {
 public:
  using ZRV2_ellipse::ZRV2_ellipse;
  ZRV2_vector_2d& ellipse_center(ZRV2_vector_2d& out, int transformed) override {
    g_queries.push_back("centre");
    return ZRV2_ellipse::ellipse_center(out, transformed);
  }
  ZRV2_vector_2d& ellipse_direction(ZRV2_vector_2d& out, int transformed) override {
    g_queries.push_back("direction");
    return ZRV2_ellipse::ellipse_direction(out, transformed);
  }
  double ellipse_major_radius(int transformed) override {
    g_queries.push_back("major");
    return ZRV2_ellipse::ellipse_major_radius(transformed);
  }
  double ellipse_minor_radius(int transformed) override {
    g_queries.push_back("minor");
    return ZRV2_ellipse::ellipse_minor_radius(transformed);
  }
};

// A capture reads each kind's record in a fixed order, which an owner answering the queries sees:
// a line its direction, then its point; a circle its radius, then its centre; an ellipse its
// direction, minor radius, major radius, then its centre.
TEST_F(PositionCacheTest, CaptureAsksTheGeometryInTheRecordsOrder) {
  QueriedLine l(ZRV2_vector_2d(1.0, 2.0), ZRV2_vector_2d(0.6, 0.8), &state, ctx());
  QueriedCircle c(ZRV2_vector_2d(-2.0, 0.5), 1.75, &state, ctx());
  QueriedEllipse e(nullptr, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 3.0, 1.0, &state, ctx());
  const struct {
    const char* what;
    ZRV2_geometry* geometry;
    std::vector<std::string> order;
  } cases[] = {
      {"line", &l, {"direction", "point"}},
      {"circle", &c, {"radius", "centre"}},
      {"ellipse", &e, {"direction", "minor", "major", "centre"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(list->create_cache(k.geometry, nullptr, 0));
    ASSERT_NE(k.geometry->position_cache(), nullptr);
    // Creating the cache may already have asked the geometry, so the log is emptied to leave just
    // the queries of the capture below.
    g_queries.clear();
    ASSERT_TRUE(k.geometry->position_cache()->capture_positions(0));
    // Whole sequences are compared, so a repeated or extra query fails just as a wrong order does.
    EXPECT_EQ(g_queries, k.order);
  }
  // The log is global and outlives the test, so it is left empty.
  g_queries.clear();
}

}  // namespace
}  // namespace geometry_test

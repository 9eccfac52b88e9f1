/*
 * Exercises points, lines, circles and the copies that forward to them, built on the fixture's
 * shared state and context. A geometry holds its own data plus numbered transform records. A query
 * whose last argument is 1 applies the records that state.phase selects, while 0 answers from the
 * own data. Phase 0 applies none, so tests raise the phase before they expect a move or a radius
 * change to show. Loading, baking and committing are what bring new values into the own data.
 */
#include "geometry/objects/point_line_circle.h"

#include <cmath>

#include "geometry/objects/copy_geometry.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using PointLineCircleTest = GeometryFixture;

// A default-constructed geometry holds placeholders, here radius 1 and direction (1, 0), and takes
// the application's values only at load_from_owner. The checks before and after the load tell the
// two states apart.
TEST_F(PointLineCircleTest, OwnedGeometriesLoadFromTheApplication) {
  auto* fp = app.add_point(1.5, -2.0);
  auto* fl = app.add_line(0.0, 1.0, 3.0, 4.0);
  auto* fc = app.add_circle(2.0, 3.0, 4.5);
  auto point = ZRV2_point::construct_default(fp, &state, ctx());
  auto line = ZRV2_line::construct_default(fl, &state, ctx());
  auto circle = ZRV2_circle::construct_default(fc, &state, ctx());
  EXPECT_EQ(circle->radius(), 1.0);  // until loaded
  expect_near(line->direction(), 1.0, 0.0);
  point->load_from_owner();
  line->load_from_owner();
  circle->load_from_owner();
  ZRV2_vector_2d v;
  expect_near(point->point_position(v, 1), 1.5, -2.0);
  expect_near(line->line_point(v, 1), 0.0, 1.0);
  // The application gave direction (3, 4) of length 5, so the query answers (3/5, 4/5).
  expect_near(line->line_direction(v, 1), 0.6, 0.8);
  expect_near(circle->circle_center(v, 1), 2.0, 3.0);
  EXPECT_EQ(circle->circle_radius(1), 4.5);
  // The kind tells a caller which reference query to use: 0 goes with reference_point, as for the
  // circle's centre, and 1 with reference_direction, as for the line.
  EXPECT_EQ(point->reference_kind(), 0);
  EXPECT_EQ(line->reference_kind(), 1);
  EXPECT_EQ(circle->reference_kind(), 0);
  expect_near(circle->reference_point(v, 0), 2.0, 3.0);
  expect_near(line->reference_direction(v, 0), 0.6, 0.8);
}

TEST_F(PointLineCircleTest, InternalGeometryKeepsItsDataOnLoad) {
  auto line =
      ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(1.0, 1.0), ZRV2_vector_2d(3.0, 4.0), &state, ctx());
  // This line was built from explicit data and has no application object to read, so loading must
  // succeed as a no-op and not fall back to placeholder values.
  line->load_from_owner();
  expect_near(line->direction(), 3.0, 4.0);  // stored unchanged
  ZRV2_vector_2d d;
  expect_near(line->line_direction(d, 0), 0.6, 0.8);  // answered normalised
}

// Mirroring in the axis y = x swaps the coordinates, so point (0, 1) becomes (1, 0) and direction
// (1, 0) becomes (0, 1).
TEST_F(PointLineCircleTest, MirrorLineWorkedExample) {
  auto line =
      ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  // The square root of one half makes (h, h) a unit vector, so the axis direction needs no
  // normalising.
  const double h = std::sqrt(0.5);
  auto axis = ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(h, h), &state, ctx());
  auto mirror = ZRV2_line::construct_mirror(*line, *axis, &state, ctx());
  expect_near(mirror->point(), 1.0, 0.0);
  expect_near(mirror->direction(), 0.0, 1.0);
  EXPECT_TRUE(mirror->is_internal());
  // The same static call on the angular class has to build an angular line even though both of its
  // inputs are plain lines.
  auto angular = ZRV2_angular_line::construct_mirror(*line, *axis, &state, ctx());
  EXPECT_TRUE(angular->is_angular_line());
  EXPECT_FALSE(mirror->is_angular_line());
}

TEST_F(PointLineCircleTest, CircleRadiusAndSetRadiusPerPhase) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 2.0, &state, ctx());
  circle->set_radius(5.0, 0);  // phase 0: the whole difference goes to record 0
  // The record stores a difference and not the radius itself: 5 - 2 = 3.
  EXPECT_EQ(circle->record(0).rc1, 3.0);
  EXPECT_EQ(circle->circle_radius(1), 2.0);  // phase 0 applies nothing
  state.phase = 1;
  EXPECT_EQ(circle->circle_radius(1), 5.0);
  // The new difference is taken from the radius as currently transformed and added to what the
  // record holds: 6 - 5 = 1, so rc1 goes from 3 to 4.
  circle->set_radius(6.0, 0);
  EXPECT_EQ(circle->record(0).rc1, 4.0);
  EXPECT_EQ(circle->circle_radius(1), 6.0);
  // Committing moves the transformed radius, 2 + 4 = 6, into the own data, which is why the plain
  // accessor now answers it.
  circle->commit_position();
  EXPECT_EQ(circle->radius(), 6.0);
}

// The tangent is the unit radial direction (x, y) turned to (y, -x), which runs clockwise. The
// second point lies at distance 3, off the circle of radius 2, and shows that only its direction
// from the centre counts.
TEST_F(PointLineCircleTest, TangentOfCircleAtAPoint) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 2.0, &state, ctx());
  ZRV2_vector_2d t;
  expect_near(circle->tangent_at_point(t, ZRV2_vector_2d(2.0, 0.0)), 0.0, -1.0);
  expect_near(circle->tangent_at_point(t, ZRV2_vector_2d(0.0, 3.0)), 1.0, 0.0);
}

TEST_F(PointLineCircleTest, MovesOntoGivenData) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  point->move_to_point(ZRV2_vector_2d(4.0, 5.0), 0);
  // The move is stored as the difference (4 - 1, 5 - 1) = (3, 4), and at phase 0 it lands in
  // record 1.
  EXPECT_EQ(point->record(1).tx, 3.0);
  EXPECT_EQ(point->record(1).ty, 4.0);
  state.phase = 2;
  // The point already carries the translation (3, 4), so the second move has to start from the
  // transformed position for the result to be exactly (-1, 0).
  point->move_point_to(ZRV2_vector_2d(-1.0, 0.0), 0);
  ZRV2_vector_2d v;
  expect_near(point->point_position(v, 1), -1.0, 0.0);

  auto line =
      ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  line->move_line_to(ZRV2_vector_2d(2.0, 3.0), ZRV2_vector_2d(0.0, 1.0), 0);
  expect_near(line->line_point(v, 1), 2.0, 3.0);
  expect_near(line->line_direction(v, 1), 0.0, 1.0);
  // Baking writes the transformed point and direction into the own data, so the accessors that
  // ignore the records now give the target as well.
  line->bake_transform();
  expect_near(line->point(), 2.0, 3.0);
  expect_near(line->direction(), 0.0, 1.0);
  // The target direction need not be a unit: the rotation turns unit onto unit.
  line->move_line_to(ZRV2_vector_2d(2.0, 3.0), ZRV2_vector_2d(-3.0, 0.0), 0);
  expect_near(line->line_direction(v, 1), -1.0, 0.0);
  expect_near(line->line_point(v, 1), 2.0, 3.0);

  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 1.0, &state, ctx());
  // Position and radius change in one call. The radius is compared with a tolerance because it is
  // reached by adding a difference.
  circle->move_circle_to(ZRV2_vector_2d(5.0, 5.0), 2.5, 0);
  expect_near(circle->circle_center(v, 1), 5.0, 5.0);
  EXPECT_NEAR(circle->circle_radius(1), 2.5, 1e-12);
}

TEST_F(PointLineCircleTest, PositionRecordsAndCopyPositionFrom) {
  auto line =
      ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  // The quarter turn takes (1, 0) to (0, -1). Adding (0, 2) then gives the point (0, 1), while the
  // direction is only turned and stays (0, -1).
  line->set_transform_record(quarter_turn_then(0.0, 2.0), 3);
  ZRV2_position_record rec;
  line->position_record(rec, 3);
  expect_near(rec.point, 0.0, 1.0);
  expect_near(rec.direction, 0.0, -1.0);
  // The shape code tells a reader of the record which kind filled it: 1 for a line and 2 for a
  // circle. The same rec is reused for both, so the circle must overwrite the code.
  EXPECT_EQ(rec.shape_code, 1);
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0, 0.0), 1.0, &state, ctx());
  circle->position_record(rec, 0);
  EXPECT_EQ(rec.shape_code, 2);
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(), &state, ctx());
  state.phase = 1;
  auto source = ZRV2_point::construct_at(ZRV2_vector_2d(7.0, 8.0), &state, ctx());
  source->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  point->copy_position_from(*source);
  expect_near(point->position(), 7.0, 8.0);  // untransformed
}

TEST_F(PointLineCircleTest, AdjustTransformFoldsTheScale) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0, 0.0), 2.0, &state, ctx());
  state.phase = 1;
  ZRV2_transform_2d t;
  t.scale_about_origin(3.0);
  // The scale takes centre (1, 0) to (3, 0) and radius 2 to 6. The record's scale still reads as
  // identity afterwards, so the radius growth is not carried by the scale factor.
  circle->apply_adjusted_transform(t, 0);
  ZRV2_vector_2d c;
  expect_near(circle->circle_center(c, 1), 3.0, 0.0, 1e-9);
  EXPECT_NEAR(circle->circle_radius(1), 6.0, 1e-9);
  EXPECT_TRUE(circle->record(0).scale_is_identity_within(1e-12));  // an iso part stays, at factor 1
  auto angular =
      ZRV2_angular_line::construct_from_point_direction(ZRV2_vector_2d(), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_transform_2d u;
  u.rc1 = 4.0;
  // A line has no radius for the change of 4 to act on, so adjusting clears it from the transform
  // passed in, which is modified in place.
  angular->adjust_transform(u, 0);
  EXPECT_EQ(u.rc1, 0.0);
}

// A circle carried by a uniform scale (a member of a scalable set) measures its radius scaled, and
// setting a radius reaches exactly that radius through the scale; setting the radius it already has
// changes nothing.
TEST_F(PointLineCircleTest, RadiusFollowsAUniformScale) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0, 0.0), 2.0, &state, ctx());
  state.phase = 1;
  ZRV2_transform_2d t;
  t.scale_about_origin(3.0);
  circle->set_current_transform(t, 0);
  EXPECT_NEAR(circle->circle_radius(1), 6.0, 1e-12);
  EXPECT_EQ(circle->circle_radius(0), 2.0);
  // Asking for the present radius tests the starting point of the difference. Measured against the
  // own radius 2 instead of the scaled 6, the request would wrongly grow the circle.
  circle->set_radius(circle->circle_radius(1), 0);
  EXPECT_NEAR(circle->circle_radius(1), 6.0, 1e-12);
  circle->set_radius(7.5, 0);
  EXPECT_NEAR(circle->circle_radius(1), 7.5, 1e-12);
  ZRV2_vector_2d c;
  // Setting the radius leaves the scaled centre at (3, 0).
  expect_near(circle->circle_center(c, 1), 3.0, 0.0, 1e-12);
}

// ---- Copy geometry ----

TEST_F(PointLineCircleTest, CopyForwardsWithItsOwnTransform) {
  auto* fake = app.add_point(1.0, 2.0);
  auto point = ZRV2_point::construct_default(fake, &state, ctx());
  point->load_from_owner();
  auto copy = ZRV2_copy_geometry::construct_copy_of(*point);
  // Copying a copy links straight to the original point, so forwarding does not build up a chain.
  auto copy_of_copy = ZRV2_copy_geometry::construct_copy_of(*copy);
  EXPECT_EQ(copy_of_copy->target(), point.get());
  EXPECT_EQ(copy->underlying_geometry(), point.get());
  EXPECT_EQ(point->underlying_geometry(), point.get());
  EXPECT_EQ(copy->owner_bits(), 0u);
  EXPECT_FALSE(copy->has_application_owner());
  EXPECT_FALSE(copy->is_internal());  // what the target answers
  EXPECT_EQ(copy->kind(), POINT);

  state.phase = 2;
  copy->translate(ZRV2_vector_2d(5.0, 0.0), 0);
  ZRV2_vector_2d v;
  expect_near(copy->point_position(v, 1), 6.0, 2.0);
  expect_near(point->point_position(v, 1), 1.0, 2.0);
  point->translate(ZRV2_vector_2d(0.0, 1.0), 0);  // the target's records are not the copy's
  expect_near(copy->point_position(v, 1), 6.0, 2.0);
  // The copy's own shift of 5 is replaced by the target's shift of (0, 1), so (1, 2) reads as (1,
  // 3).
  copy->bake_transform();  // takes the target's records 0-2
  expect_near(copy->point_position(v, 1), 1.0, 3.0);
  // Moves live in the records, so the application's own point is untouched.
  EXPECT_EQ(fake->x, 1.0);
}

TEST_F(PointLineCircleTest, CopyOfCircleSetsRadiusInItsOwnRecord) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 2.0, &state, ctx());
  circle->set_transform_record(translation(1.0, 0.0), 1);
  state.phase = 3;
  auto copy = ZRV2_copy_geometry::construct_copy_of(*circle);
  ZRV2_vector_2d v;
  expect_near(copy->circle_center(v, 1), 1.0, 0.0);  // records came with the base data
  // The change goes into the copy's records alone, so the circle below still measures 2.
  copy->set_radius(3.0, 0);
  EXPECT_NEAR(copy->circle_radius(1), 3.0, 1e-12);
  EXPECT_EQ(circle->circle_radius(1), 2.0);
  EXPECT_EQ(copy->reference_kind(), 0);
  EXPECT_EQ(copy->scale_factor(1), 1.0);
  EXPECT_TRUE(copy->sync_from_target());
}

// A copy without a target stays usable: it reports no kind, refuses to sync, is its own underlying
// geometry and leaves the caller's output vector as it was.
TEST_F(PointLineCircleTest, EmptyAndRetargetedCopies) {
  auto empty = ZRV2_copy_geometry::construct_empty();
  EXPECT_EQ(empty->kind(), NOT_GEOMETRY);
  EXPECT_FALSE(empty->sync_from_target());
  ZRV2_vector_2d v(2.0, 2.0);
  expect_near(empty->point_position(v, 1), 2.0, 2.0);
  EXPECT_EQ(empty->underlying_geometry(), empty.get());
  empty->set_target(nullptr);  // ignored
  auto line =
      ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(0.0, 2.0), &state, ctx());
  empty->set_target(line.get());
  EXPECT_EQ(empty->kind(), LINE);
  expect_near(empty->line_direction(v, 1), 0.0, 1.0);
  auto other = ZRV2_copy_geometry::construct_copy_of(*line);
  // Unlike construct_copy_of, the direct setter keeps the given copy as the target and does not
  // follow it to the line.
  empty->set_target_direct(other.get());
  EXPECT_EQ(empty->target(), other.get());
}

}  // namespace
}  // namespace geometry_test

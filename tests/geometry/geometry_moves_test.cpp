/*
 * Checks the operations that move geometry: matching another object, mirroring, coincidence
 * transforms, solver increments, jiggle, affine and scaling maps, then bounding boxes and status
 * reports. Objects are built with known own data, an operation edits their transform record for
 * the current phase, and the getters called with flag 1 read the moved result. Edits to one object
 * accumulate in that record, so several tests chain steps on the same object while others build a
 * fresh one to start from rest. Expected values are mostly worked by hand from simple coordinates.
 */
#include "geometry/objects/geometry_moves.h"

#include <cmath>

#include "geometry/analysis/jiggle.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/dimensions/variable.h"
#include "geometry_fixture.h"
#include "graph/search_maps.h"
#include "numeric/derivative_context.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

class GeometryMovesTest : public GeometryFixture {
 protected:
  // Runs after the base constructor, which leaves the phase at 0. With phase 2, record 0 must
  // remain the identity, so a test can tell an edit written to the right record from one written
  // to the first.
  GeometryMovesTest() { state.phase = 2; }  // edits go to record 2
  std::unique_ptr<ZRV2_point> point(double x, double y) {
    return ZRV2_point::construct_at(ZRV2_vector_2d(x, y), &state, ctx());
  }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(px, py), ZRV2_vector_2d(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(x, y), r, &state, ctx());
  }
  // Scratch target for the getters that fill a vector by reference. A later call can overwrite it,
  // so a test that must keep a result while reading another declares a vector of its own.
  ZRV2_vector_2d v;
};

TEST_F(GeometryMovesTest, MakeIdenticalMovesPointsLinesAndCirclesInThePhaseRecord) {
  auto p = point(1.0, 2.0);
  auto q = point(4.0, 6.0);
  p->make_identical(q.get(), 0);
  expect_near(p->point_position(v, 1), 4.0, 6.0);
  expect_near(p->position(), 1.0, 2.0);  // own data untouched
  EXPECT_TRUE(p->record(0).is_identity(1e-15, 1e-15));
  EXPECT_FALSE(p->record(2).is_identity(1e-15, 1e-15));

  auto l = line(3.0, 1.0, 1.0, 0.0);
  auto m = line(0.0, 0.0, 0.0, 1.0);
  l->make_identical(m.get(), 1);
  expect_near(l->line_direction(v, 1), 0.0, 1.0);
  // Only x is compared: the partner is the line x = 0, and a line's reference point may sit
  // anywhere along it.
  EXPECT_NEAR(l->line_point(v, 1).x, 0.0, 1e-12);
  // A fresh line drops the turn made above, so the reversed direction below comes from the flag
  // alone.
  l = line(3.0, 1.0, 1.0, 0.0);
  l->make_identical(m.get(), 0);  // reverse sense
  expect_near(l->line_direction(v, 1), 0.0, -1.0);

  auto c = circle(0.0, 0.0, 1.0);
  auto d = circle(2.0, -1.0, 3.5);
  c->make_identical(d.get(), 0);
  expect_near(c->circle_center(v, 1), 2.0, -1.0);
  EXPECT_NEAR(c->circle_radius(1), 3.5, 1e-12);
  // The own radius is still 1; the growth of 2.5 shows only when the records are applied.
  EXPECT_EQ(c->radius(), 1.0);
}

TEST_F(GeometryMovesTest, MovesOntoAnotherGeometry) {
  auto c = circle(0.0, 0.0, 1.0);
  auto d = circle(2.0, 2.0, 4.0);
  // Moves the centre and leaves the size alone; match_radius below does the opposite, so the two
  // together equal a full match.
  c->move_reference_point_to(d.get());
  expect_near(c->circle_center(v, 1), 2.0, 2.0);
  EXPECT_NEAR(c->circle_radius(1), 1.0, 1e-12);
  c->match_radius(d.get());
  EXPECT_NEAR(c->circle_radius(1), 4.0, 1e-12);

  auto l = line(1.0, 1.0, 1.0, 0.0);
  auto g = line(5.0, 5.0, -1.0, 1.0);
  l->turn_parallel_to(g.get());  // nearer sense of (-1, 1) from (1, 0) is (1, -1)
  const double h = std::sqrt(0.5);
  expect_near(l->line_direction(v, 1), h, -h);
  expect_near(l->line_point(v, 1), 1.0, 1.0);  // turned about its own point
  l->turn_perpendicular_to(g.get());
  // The perpendicular to (-1, 1) is (1, 1) or (-1, -1). Comparing the magnitude and then x with y
  // accepts either sense.
  EXPECT_NEAR(std::fabs(l->line_direction(v, 1).x), h, 1e-12);
  EXPECT_NEAR(l->line_direction(v, 1).x, l->line_direction(v, 1).y, 1e-12);

  auto m = line(0.0, 0.0, 1.0, 0.0);
  m->move_to_identical(g.get());  // lines are identical in either sense: the nearer one is taken
  expect_near(m->line_direction(v, 1), h, -h);
  ZRV2_vector_2d p;
  m->line_point(p, 1);
  // With a unit direction the cross product is the signed distance of p from the line through (5,
  // 5), so zero means that p lies on it.
  EXPECT_NEAR(ZRV2_vector_2d::cross(ZRV2_vector_2d(p.x - 5.0, p.y - 5.0), ZRV2_vector_2d(-h, h)), 0.0, 1e-12);
}

TEST_F(GeometryMovesTest, MirrorsInAnAxis) {
  auto axis = line(0.0, 0.0, 1.0, 1.0);
  auto p = point(0.0, 0.0);
  auto g = point(3.0, 1.0);
  p->make_mirror_of(g.get(), axis.get(), 0);
  expect_near(p->point_position(v, 1), 1.0, 3.0);

  auto l = line(0.0, 1.0, 1.0, 0.0);
  l->apply_placement_transform(axis.get());  // mirrors itself: the line x = 1
  ZRV2_vector_2d d;
  l->line_direction(d, 1);
  // The magnitude leaves the sense of the mirrored line open; the line y = 1 becomes x = 1 in
  // either case.
  EXPECT_NEAR(std::fabs(d.y), 1.0, 1e-12);
  EXPECT_NEAR(l->line_point(v, 1).x, 1.0, 1e-12);
}

// The flag of a mirror move is the alignment of the mirrored line: 2 lays it against the mirrored
// direction, anything else along it; the line passes through the mirror image of the partner's point.
TEST_F(GeometryMovesTest, MirrorOfALineFollowsTheAlignmentFlag) {
  auto axis = line(0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5));  // y = x
  auto partner = line(3.0, 1.0, 1.0, 0.0);
  const struct {
    int flag;
    double direction_y;
  } cases[] = {{0, 1.0}, {1, 1.0}, {2, -1.0}};
  for (const auto& c : cases) {
    // Built anew for each flag, since a line already turned by the previous case would hide what
    // this flag does.
    auto l = line(0.0, 0.0, 1.0, 0.0);
    l->make_mirror_of(partner.get(), axis.get(), c.flag);
    ZRV2_vector_2d d;
    expect_near(l->line_direction(d, 1), 0.0, c.direction_y);
    EXPECT_NEAR(l->line_point(v, 1).x, 1.0, 1e-12) << c.flag;  // on x = 1, through (1, 3)
  }
}

TEST_F(GeometryMovesTest, CoincidenceTransformOfPointsAndLines) {
  auto p = point(1.0, 1.0);
  auto q = point(-2.0, 5.0);
  ZRV2_transform_2d t;
  // The result 1 says a transform was produced. It is the difference of the positions: (-2 - 1, 5
  // - 1) = (-3, 4).
  EXPECT_EQ(zrv2_coincidence_transform(t, p.get(), q.get(), nullptr, nullptr, 1), 1);
  EXPECT_NEAR(t.tx, -3.0, 1e-15);
  EXPECT_NEAR(t.ty, 4.0, 1e-15);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto m = line(0.0, 2.0, 0.0, 1.0);
  ZRV2_transform_2d u;
  EXPECT_EQ(zrv2_coincidence_transform(u, l.get(), m.get(), nullptr, nullptr, 0), 1);
  EXPECT_NEAR(u.s, 0.0, 1e-15);  // no turn without the flag: only the translation onto the foot
  // With no first geometry there is nothing to carry, and the answer is 0.
  EXPECT_EQ(zrv2_coincidence_transform(u, nullptr, m.get(), nullptr, nullptr, 0), 0);

  // A copy turned by 150 degrees: the line is turned the whole way, onto the copy's own sense, and
  // its point lands on the copy.
  const double c150 = std::cos(5.0 * M_PI / 6.0), s150 = std::sin(5.0 * M_PI / 6.0);
  // 150 degrees separates the two possible rules: turning to the nearer sense would need only 30
  // degrees the other way and would end on the opposite direction.
  auto turned = line(1.0, 2.0, c150, s150);
  ZRV2_transform_2d w;
  EXPECT_EQ(zrv2_coincidence_transform(w, l.get(), turned.get(), nullptr, nullptr, 1), 1);
  ZRV2_direction_2d d(1.0, 0.0);
  w.rotate_direction(d);
  EXPECT_NEAR(d.x, c150, 1e-12);
  EXPECT_NEAR(d.y, s150, 1e-12);
  ZRV2_vector_2d o(0.0, 0.0);
  w.apply_exact(o);
  // Signed distance of the moved origin from the line through (1, 2). Where it lands along that
  // line is left open.
  EXPECT_NEAR((o.x - 1.0) * s150 - (o.y - 2.0) * c150, 0.0, 1e-12);
}

TEST_F(GeometryMovesTest, IncrementsByKind) {
  auto c = circle(1.0, 1.0, 2.0);
  // The context names the geometry to move, a centre and a length; the length divides the turning
  // increment of a line.
  ZRV2_derivative_context dc{c.get(), ZRV2_vector_2d(0.0, 0.0), 1.0};
  const double two[] = {0.5, -0.5};
  zrv2_apply_geometry_increment(&dc, two, 2);  // count 2: translation only
  expect_near(c->circle_center(v, 1), 1.5, 0.5);
  EXPECT_NEAR(c->circle_radius(1), 2.0, 1e-12);
  const double three[] = {0.0, 0.0, 0.25};
  // The third increment is added to the radius: 2 + 0.25. The zeros keep the centre where the
  // previous call put it.
  zrv2_apply_geometry_increment(&dc, three, 3);
  EXPECT_NEAR(c->circle_radius(1), 2.25, 1e-12);

  auto p = point(0.0, 0.0);
  dc.geometry = p.get();
  zrv2_apply_geometry_increment(&dc, two, 2);
  expect_near(p->point_position(v, 1), 0.5, -0.5);
  zrv2_apply_geometry_increment(&dc, two, 1);  // too few increments: nothing
  expect_near(p->point_position(v, 1), 0.5, -0.5);

  // A line moves along its normal (y, -x) by -p0 and turns about the centre by -p1 / L.
  auto l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_derivative_context lc{l.get(), ZRV2_vector_2d(0.0, 0.0), 2.0};
  // For direction (1, 0) the normal (y, -x) is (0, -1), and moving by -0.75 along it raises the
  // line to y = 0.75.
  const double shift[] = {0.75, 0.0};
  zrv2_apply_geometry_increment(&lc, shift, 2);
  expect_near(l->line_point(v, 1), 0.0, 0.75);
  const double angle = 0.2;
  // The increment is -0.4, so with length 2 the turn is 0.4 / 2 = 0.2, the angle used for the
  // expected direction.
  const double turn[] = {0.0, -angle * 2.0};
  zrv2_apply_geometry_increment(&lc, turn, 2);
  ZRV2_transform_2d expected;
  // The expected direction goes through the transform class itself, so the sense of rotation
  // follows its convention. No translation is set, which lets apply_exact serve for a direction.
  expected.set_rotation_pair(std::cos(angle), std::sin(angle));
  ZRV2_vector_2d d(1.0, 0.0);
  expected.apply_exact(d);
  expect_near(l->line_direction(v, 1), d.x, d.y);

  // A missing context or increment array must be tolerated even though the count asks for work.
  EXPECT_NO_FATAL_FAILURE(zrv2_apply_geometry_increment(nullptr, two, 2));
  EXPECT_NO_FATAL_FAILURE(zrv2_apply_geometry_increment(&lc, nullptr, 2));
}

TEST_F(GeometryMovesTest, JiggleMovesAndResizesByKind) {
  auto c = circle(1.0, 2.0, 3.0);
  auto fixed = circle(1.0, 2.0, 3.0);
  fixed->set_kind(FIXED_RADIUS_CIRCLE);
  c->jiggle(0.0, 1.0);
  fixed->jiggle(0.0, 1.0);
  // Recomputes the amounts the two jiggle calls should have used, so the test checks how each kind
  // applies them without fixing their size.
  const ZRV2_jiggle j{1, 0, 1, ctx(), &state, 1.0};
  double d1 = 0.0;
  j.size_amplitudes(0.0, &d1, nullptr, nullptr);
  // A zero amplitude would let the radius check below pass even if jiggle never resized the
  // circle.
  ASSERT_GT(d1, 0.0);
  EXPECT_NEAR(c->circle_radius(1), 3.0 + d1, 1e-12);
  EXPECT_NEAR(fixed->circle_radius(1), 3.0, 1e-15);
  const ZRV2_vector_2d shift = j.translation(0.0);
  expect_near(fixed->circle_center(v, 1), 1.0 + shift.x, 2.0 + shift.y);  // rotation is about its centre
}

TEST_F(GeometryMovesTest, MapsOfTheSetSearches) {
  ZRV2_affine_map shear;
  shear.a12 = 1.0;  // (x, y) -> (x + y, y) + (1, 0)
  shear.offset = ZRV2_vector_2d(1.0, 0.0);
  auto p = point(1.0, 2.0);
  zrv2_apply_affine_map(shear, p.get(), 0);
  // x = 1 + 2 + 1 = 4, while y stays 2.
  expect_near(p->point_position(v, 1), 4.0, 2.0);
  auto l = line(0.0, 1.0, 0.0, 1.0);
  zrv2_apply_affine_map(shear, l.get(), 0);
  expect_near(l->line_point(v, 1), 2.0, 1.0);
  const double h = std::sqrt(0.5);
  // A direction takes the linear part without the offset: (0, 1) goes to (1, 1), which is then
  // brought to unit length.
  expect_near(l->line_direction(v, 1), h, h);

  ZRV2_scale_record scale;
  scale.factor = 2.0;
  scale.centre = ZRV2_vector_2d(1.0, 1.0);
  auto c = circle(2.0, 3.0, 1.5);
  zrv2_apply_scaling_map(scale, c.get(), 0);
  // Each coordinate is centre + factor * (value - centre): 1 + 2 * (2 - 1) = 3 and 1 + 2 * (3 - 1)
  // = 5. The radius only takes the factor, 1.5 * 2 = 3.
  expect_near(c->circle_center(v, 1), 3.0, 5.0);
  EXPECT_NEAR(c->circle_radius(1), 3.0, 1e-12);
  auto q = point(0.0, 0.0);
  zrv2_apply_scaling_map(scale, q.get(), 0);
  expect_near(q->point_position(v, 1), -1.0, -1.0);
}

TEST_F(GeometryMovesTest, BoundingBoxes) {
  auto c = circle(1.0, 1.0, 2.0);
  ZRV2_box_2d box;
  zrv2_extend_box_by_geometry(c.get(), box, 0);
  // Centre minus and plus radius, 1 - 2 and 1 + 2. These small whole numbers are exact in floating
  // point, so equality without a tolerance is fine.
  EXPECT_EQ(box.xmin, -1.0);
  EXPECT_EQ(box.ymin, -1.0);
  EXPECT_EQ(box.xmax, 3.0);
  EXPECT_EQ(box.ymax, 3.0);
  auto p = point(5.0, -4.0);
  zrv2_extend_box_by_geometry(p.get(), box, 0);
  EXPECT_EQ(box.xmax, 5.0);
  EXPECT_EQ(box.ymin, -4.0);
  // A null geometry adds nothing, and the box keeps the bound set by the point.
  zrv2_extend_box_by_geometry(static_cast<ZRV2_geometry*>(nullptr), box, 0);
  EXPECT_EQ(box.xmax, 5.0);
  // A number spans (v, v) and (-v, -v).
  ZRV2_variable number(nullptr, &state, ctx(), 1);
  // 7.5 exceeds every bound reached so far in magnitude, so all four sides have to move.
  number.set_stored_value(7.5);
  zrv2_extend_box_by_geometry(&number, box, 0);
  EXPECT_EQ(box.xmax, 7.5);
  EXPECT_EQ(box.ymax, 7.5);
  EXPECT_EQ(box.xmin, -7.5);
  EXPECT_EQ(box.ymin, -7.5);
}

TEST_F(GeometryMovesTest, StatusReportsAndSmallServices) {
  EXPECT_EQ(zrv2_underdefined_bits(-5), 0);
  EXPECT_EQ(zrv2_underdefined_bits(0), 0);
  // Only the low 20 bits survive: the input has 21 bits set. Values below zero count as no bits at
  // all.
  EXPECT_EQ(zrv2_underdefined_bits(0x1FFFFF), 0xFFFFF);

  auto* fp = app.add_point(0.0, 0.0);
  auto owned = ZRV2_point::construct_default(fp, &state, ctx());
  // An unchanged status is not reported, so the callback log stays empty.
  zrv2_report_g_status_change(3, 3, owned.get());
  EXPECT_TRUE(app.g_statuses.empty());
  zrv2_report_g_status_change(3, 4, owned.get());
  ASSERT_EQ(app.g_statuses.size(), 1u);
  EXPECT_EQ(app.g_statuses[0].object, fp);
  // Both values pass through the same masking before the callback sees them: -1 arrives as 0 and
  // the 21 set bits as 20.
  zrv2_report_underdefined_status_change(-1, 0x1FFFFF, owned.get());
  ASSERT_EQ(app.underdefined_statuses.size(), 1u);
  EXPECT_EQ(app.underdefined_statuses[0].old_status, 0);
  EXPECT_EQ(app.underdefined_statuses[0].new_status, 0xFFFFF);

  owned->make_profile_owned();  // no application handle any more
  zrv2_report_g_status_change(3, 5, owned.get());
  // The count is still the one from the earlier change. The statuses 3 and 5 differ, so the
  // missing handle alone keeps this call silent.
  EXPECT_EQ(app.g_statuses.size(), 1u);

  EXPECT_EQ(zrv2_identify_geometry_or_none(nullptr, ctx(), 0), NOT_GEOMETRY);

  auto spline = ZRV2_geometry::construct_internal(SPLINE, &state, ctx());
  EXPECT_EQ(spline->regenerate(1), 1);
  // Without a profile handle a help parameter passes unchanged.
  EXPECT_EQ(zrv2_profile_parameter_in(nullptr, owned.get(), 0.25), 0.25);
  // The outward direction does the same, here without a geometry either.
  EXPECT_EQ(zrv2_profile_parameter_out(nullptr, nullptr, 0.5), 0.5);
}

}  // namespace
}  // namespace geometry_test

// A free circle whose contact point with a point sits at a fixed parameter, placed with one more
// constraint; the test measures the placed circle: the contact point at that parameter and the second
// relation.

#include "sets/circle_parameter_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/queries/help_point_placement.h"
#include "resolve/compute_fixture.h"
#include "resolve/resolve_record.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"

namespace {

constexpr double kTol = 1e-9;
using V = ZRV2_vector_2d;

class CircleParameterPlacementTest : public compute_test::ComputeFixture {
 protected:
  // A record from the circle to `b` with the rim sense (implicit alignment code 1) and `value`.
  static ZRV2_resolve_record record(ZRV2_geometry* circle, ZRV2_geometry* b, ZRV2_dimension_data* data, double value) {
    ZRV2_resolve_record r(circle, b, data);
    r.value = value;
    r.a_first = 1;
    r.help_point_flags = 1;
    return r;
  }
};

// The circle starts at (1, -1) with radius 0.5; its contact with P = (3, 4) is held at one parameter,
// so the placed circle touches P where that parameter's point lies on it.
TEST_F(CircleParameterPlacementTest, ContactStaysAtItsParameterAndTheSecondConstraintHolds) {
  enum Second { kRimOnLine, kRimThroughPoint, kCentreOnLine, kCentreFromPoint };
  struct Case {
    const char* what;
    Second second;
    double value;
  };
  const Case cases[] = {
      {"tangent to the x-axis", kRimOnLine, 0.0},
      {"through (0, 0)", kRimThroughPoint, 0.0},
      {"centre on y = x - 3", kCentreOnLine, 0.0},
      {"centre 5 from (3, 0)", kCentreFromPoint, 5.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* c = circle(1, -1, 0.5);
    ZRV2_g_node* p = point(3, 4);
    ZRV2_geometry* const cg = c->geometry_object();
    zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 0.0, nullptr, nullptr);
    ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), cg, 0, p->geometry_object());
    const double t = std::numbers::pi / 2;
    zrv2_set_help_parameter(cg, &data, t);
    ZRV2_resolve_record held = record(cg, p->geometry_object(), &data, 0.0);
    ZRV2_g_node* far = nullptr;
    switch (k.second) {
      case kRimOnLine:
        far = line(0, 0, 1, 0);
        break;
      case kRimThroughPoint:
        far = point(0, 0);
        break;
      case kCentreOnLine:
        far = line(0, -3, std::sqrt(0.5), std::sqrt(0.5));
        break;
      case kCentreFromPoint:
        far = point(3, 0);
        break;
    }
    ZRV2_resolve_record other = record(cg, far->geometry_object(), nullptr, k.value);
    const int on_centre = k.second == kCentreOnLine || k.second == kCentreFromPoint ? 1 : 0;
    ZRV2_transform_2d out;
    ASSERT_EQ(zrv2_place_circle_parameter_value(held, other, on_centre, out), 2);
    cg->apply_transform(out, 0);
    V centre;
    cg->reference_point(centre, 1);
    const double r = cg->circle_radius(1);
    ASSERT_GT(r, 0.0);
    V contact;
    zrv2_dimension_point_position(contact, cg, &data);
    EXPECT_NEAR(std::hypot(contact.x - centre.x, contact.y - centre.y), r, kTol);
    EXPECT_NEAR(contact.x, 3.0, kTol);
    EXPECT_NEAR(contact.y, 4.0, kTol);
    switch (k.second) {
      case kRimOnLine:
        EXPECT_NEAR(std::fabs(centre.y), r, kTol);
        break;
      case kRimThroughPoint:
        EXPECT_NEAR(std::hypot(centre.x, centre.y), r, kTol);
        break;
      case kCentreOnLine:
        EXPECT_NEAR(centre.y, centre.x - 3.0, kTol);
        break;
      case kCentreFromPoint:
        EXPECT_NEAR(std::hypot(centre.x - 3.0, centre.y), 5.0, kTol);
        break;
    }
  }
}

TEST_F(CircleParameterPlacementTest, WithoutAPointPartnerOrDataNothingIsPlaced) {
  ZRV2_g_node* c = circle(1, -1, 0.5);
  ZRV2_g_node* p = point(3, 4);
  ZRV2_g_node* ground = line(0, 0, 1, 0);
  ZRV2_geometry* const cg = c->geometry_object();
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 0.0, nullptr, nullptr);
  ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), cg, 0, p->geometry_object());
  ZRV2_transform_2d out;
  ZRV2_resolve_record other = record(cg, ground->geometry_object(), nullptr, 0.0);
  zrv2_set_help_parameter(cg, &data, 0.3);
  // A line as the held partner, a missing partner, no data, a NaN value.
  ZRV2_resolve_record to_line = record(cg, ground->geometry_object(), &data, 0.0);
  EXPECT_EQ(zrv2_place_circle_parameter_value(to_line, other, 0, out), 0);
  ZRV2_resolve_record no_partner = record(cg, nullptr, &data, 0.0);
  EXPECT_EQ(zrv2_place_circle_parameter_value(no_partner, other, 0, out), 0);
  ZRV2_resolve_record no_data = record(cg, p->geometry_object(), nullptr, 0.0);
  EXPECT_EQ(zrv2_place_circle_parameter_value(no_data, other, 0, out), 0);
  ZRV2_resolve_record nan_value = record(cg, p->geometry_object(), &data, std::nan(""));
  EXPECT_EQ(zrv2_place_circle_parameter_value(nan_value, other, 0, out), 0);
  EXPECT_TRUE(out.is_identity(kTol, kTol));
}

// The circle meets an ellipse (centre (0, 0), radii 4 along x and 2) where its help point on the
// ellipse sits, held at a parameter (0 is the point (4, 0), pi / 2 the point (0, 2)): the placed
// circle passes through that point with its centre on the ellipse's normal there, on the side the
// second constraint leaves, and holds the second constraint.
TEST_F(CircleParameterPlacementTest, ContactHeldOnACurveKeepsTheCentreOnItsNormal) {
  enum Second { kRimOnLine, kRimThroughPoint, kCentreOnLine, kCentreFromPoint };
  struct Case {
    const char* what;
    double t;
    double cx, cy;  // the circle's start (radius 0.5)
    Second second;
    double x, y, dx, dy;  // the second partner: a point, or a line through (x, y) along (dx, dy)
    double value;
    int placed;
    double centre_x, centre_y, radius;  // worked out by hand along the normal
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {"outside, tangent to y = 6", std::numbers::pi / 2, 1, 5, kRimOnLine, 0, 6, 1, 0, 0.0, 2, 0, 4, 2},
      {"outside, through (2, 4)", std::numbers::pi / 2, 1, 5, kRimThroughPoint, 2, 4, 0, 0, 0.0, 2, 0, 4, 2},
      {"inside, centre on y = x + 1", std::numbers::pi / 2, 1, 5, kCentreOnLine, 0, 1, h, h, 0.0, 2, 0, 1, 1},
      {"nearer of two, centre 3 from (0, 7)", std::numbers::pi / 2, 1, 5, kCentreFromPoint, 0, 7, 0, 0, 3.0, 2, 0, 4,
       2},
      {"at t = 0, through (6, 2)", 0.0, 6, 1, kRimThroughPoint, 6, 2, 0, 0, 0.0, 2, 6, 0, 2},
      {"no place: centre 1 from (10, 2)", std::numbers::pi / 2, 1, 5, kCentreFromPoint, 10, 2, 0, 0, 1.0, 0, 0, 0, 0},
  };
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* c = circle(k.cx, k.cy, 0.5);
    ZRV2_g_node* e = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 4.0, 2.0), kGKindEllipse);
    ZRV2_geometry* const cg = c->geometry_object();
    ZRV2_geometry* const eg = e->geometry_object();
    zrv_test::FakeDimension* fd = app.add_dimension(ZRV_TANGENT, 0.0, nullptr, nullptr);
    ZRV2_one_dimension_point data(fd, nullptr, TANGENT, ctx(), eg, 0, cg);
    zrv2_set_help_parameter(eg, &data, k.t);
    data.first_end().placed = 1;  // held where it stands, not searched again
    data.first_end().help_point->set_lasting_mark(1);
    ZRV2_resolve_record held = record(cg, eg, &data, 0.0);
    ZRV2_g_node* far =
        k.second == kRimOnLine || k.second == kCentreOnLine ? line(k.x, k.y, k.dx, k.dy) : point(k.x, k.y);
    ZRV2_resolve_record other = record(cg, far->geometry_object(), nullptr, k.value);
    const int on_centre = k.second == kCentreOnLine || k.second == kCentreFromPoint ? 1 : 0;
    ZRV2_transform_2d out;
    ASSERT_EQ(zrv2_place_circle_parameter_value(held, other, on_centre, out), k.placed);
    if (k.placed == 0) {
      EXPECT_TRUE(out.is_identity(kTol, kTol));
      continue;
    }
    cg->apply_transform(out, 0);
    V centre;
    cg->reference_point(centre, 1);
    EXPECT_NEAR(centre.x, k.centre_x, kTol);
    EXPECT_NEAR(centre.y, k.centre_y, kTol);
    EXPECT_NEAR(cg->circle_radius(1), k.radius, kTol);
  }
  zrv_test::ellipse_minor_radii().clear();
}

// The contact held at the corner of a V: no single normal holds the centre, so the radius (1) stays and
// the centre keeps 1 from the corner, outside the V where its foot is the corner. A centre sqrt(3.4)
// from (2, -2) crosses that circle at (0.6, -0.8), whose foot is the corner, and at (0.8, -0.6),
// nearer the start but with its foot on the upper piece: the first is taken. A centre on y = -0.3 has
// both crossings with their feet on the pieces.
TEST_F(CircleParameterPlacementTest, ContactHeldAtACornerKeepsTheRadiusAndTheFootAtTheCorner) {
  zrv_test::install_v_curve_callbacks(app);
  app.register_with(system);
  struct Case {
    const char* what;
    bool from_point;
    int placed;
  };
  const Case cases[] = {{"centre from (2, -2)", true, 2}, {"centre on y = -0.3", false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* c = circle(0.85, -0.55, 1.0);
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_PARAMETRIC;
    ZRV2_g_node* v = add(owner, kGKindParametric);
    ZRV2_geometry* const cg = c->geometry_object();
    ZRV2_geometry* const vg = v->geometry_object();
    zrv_test::FakeDimension* fd = app.add_dimension(ZRV_TANGENT, 0.0, nullptr, nullptr);
    ZRV2_one_dimension_point data(fd, nullptr, TANGENT, ctx(), vg, 0, cg);
    zrv2_set_help_parameter(vg, &data, 0.0);
    data.first_end().placed = 1;
    data.first_end().help_point->set_lasting_mark(1);
    ZRV2_resolve_record held = record(cg, vg, &data, 0.0);
    ZRV2_g_node* far = k.from_point ? point(2, -2) : line(0, -0.3, 1, 0);
    ZRV2_resolve_record other = record(cg, far->geometry_object(), nullptr, k.from_point ? std::sqrt(3.4) : 0.0);
    ZRV2_transform_2d out;
    ASSERT_EQ(zrv2_place_circle_parameter_value(held, other, 1, out), k.placed);
    if (k.placed == 0) continue;
    cg->apply_transform(out, 0);
    V centre;
    cg->reference_point(centre, 1);
    EXPECT_NEAR(centre.x, 0.6, kTol);
    EXPECT_NEAR(centre.y, -0.8, kTol);
    EXPECT_NEAR(cg->circle_radius(1), 1.0, kTol);
  }
}

// The contact ray from P cannot reach a place that keeps the centre 1 from a point 10 behind P.
TEST_F(CircleParameterPlacementTest, NoPlaceWithAPositiveRadiusIsNotPlaced) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* p = point(0, 1);
  ZRV2_geometry* const cg = c->geometry_object();
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 0.0, nullptr, nullptr);
  ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), cg, 0, p->geometry_object());
  zrv2_set_help_parameter(cg, &data, std::numbers::pi / 2);
  ZRV2_resolve_record held = record(cg, p->geometry_object(), &data, 0.0);
  ZRV2_resolve_record other = record(cg, point(0, 11)->geometry_object(), nullptr, 1.0);
  ZRV2_transform_2d out;
  EXPECT_EQ(zrv2_place_circle_parameter_value(held, other, 1, out), 0);
}

}  // namespace

// A free circle whose contact point with a point sits at a fixed parameter, placed with one more
// constraint; the test measures the placed circle: the contact point at that parameter and the second
// relation.

#include "sets/circle_parameter_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/queries/help_point_placement.h"
#include "resolve/compute_fixture.h"
#include "resolve/resolve_record.h"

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

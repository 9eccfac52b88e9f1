#include "geometry/dimensions/help_point_ends.h"

#include <gtest/gtest.h>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class HelpPointEndsTest : public GeometryFixture {
 protected:
  HelpPointEndsTest() {
    fc = app.add_circle(0.0, 0.0, 2.0, "c");
    fc2 = app.add_circle(10.0, 0.0, 2.0, "c2");
    fp = app.add_point(5.0, 0.0, "p");
    circle = std::make_unique<ZRV2_circle>(fc, &state, ctx());
    circle2 = std::make_unique<ZRV2_circle>(fc2, &state, ctx());
    point = std::make_unique<ZRV2_point>(fp, &state, ctx());
    circle->load_from_owner();
    circle2->load_from_owner();
    point->load_from_owner();
  }
  zrv_test::FakeGeometry* fc;
  zrv_test::FakeGeometry* fc2;
  zrv_test::FakeGeometry* fp;
  std::unique_ptr<ZRV2_circle> circle, circle2;
  std::unique_ptr<ZRV2_point> point;
};

TEST_F(HelpPointEndsTest, OnePointReadsFromTheOwnerAndReportsOnceAfterMoving) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  d->help_point[1] = 0.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  data.reload_help_points();
  V at;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 2.0, 0.0);
  EXPECT_EQ(data.help_point_status(), 0);
  EXPECT_EQ(data.has_help_point_on(point.get()), 0);

  state.phase = 2;
  data.set_help_point_position_on(circle.get(), V(0.0, 2.0));
  EXPECT_EQ(data.help_point_status(), 2);
  data.report_help_points();
  ASSERT_EQ(app.help_points.size(), 1u);
  EXPECT_EQ(app.help_points[0].geometry, fc);
  EXPECT_NEAR(app.help_points[0].point[1], 2.0, 1e-12);
  EXPECT_TRUE(data.test_flag(ZRV2_dimension_data::kHelpPointsReported));
  data.report_help_points();  // once per evaluation
  EXPECT_EQ(app.help_points.size(), 1u);
  state.phase = 0;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 0.0, 2.0);  // committed
}

TEST_F(HelpPointEndsTest, MarkedHelpPointIsNeitherRolledNorReplaced) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  data.reload_help_points();
  data.first_end().help_point->set_lasting_mark(1);
  data.first_end().placed = 1;
  d->help_point[0] = -2.0;
  data.reset_help_points(1, 0);
  V at;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 2.0, 0.0);
  EXPECT_EQ(data.first_end().placed, 1);
}

// The first end's movement counts in the two-point status (it used to look at the second end only).
TEST_F(HelpPointEndsTest, TwoPointStatusSeesEitherEndAndPendingIgnoresTheOwner) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_TANGENT, 0.0, fc, fc2, "t");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  ZRV2_two_dimension_points data(d, nullptr, TANGENT, ctx(), circle.get(), 0, circle2.get(), 0);
  data.reload_help_points();
  EXPECT_EQ(data.help_point_count(), 2);
  EXPECT_EQ(data.help_point_status(), 0);
  state.phase = 2;
  data.set_help_point_position_on(circle.get(), V(0.0, 2.0));
  EXPECT_EQ(data.help_point_status(), 2);
  state.phase = 0;

  data.set_pending(1);
  d->help_point[0] = 7.0;
  data.reload_help_points();
  V at;
  data.help_point_position_on(at, circle2.get());
  expect_near(at, 2.0, 0.0);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

TEST_F(HelpPointEndsTest, SetHelpParameterOnlyWhereTheDataHasAHelpPoint) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  zrv2_set_help_parameter(point.get(), &data, 0.5);  // no help point on the point: nothing
  EXPECT_EQ(data.first_end().placed, 0);
  zrv2_set_help_parameter(circle.get(), &data, 0.5);
  EXPECT_EQ(data.first_end().placed, 1);
  zrv2_set_help_parameter(circle.get(), nullptr, 0.5);
}

}  // namespace
}  // namespace geometry_test

// Placing the help points a dimension has not placed yet: the owner's point is taken for every
// unplaced, unheld help point on the geometry asked (every one for none), and placed or held help
// points keep what they have. Prepare for resolution clears the side flips.

#include <gtest/gtest.h>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "nodes/d_node_geometry_fixture.h"

namespace {

using nodes_test::DNodeGeometryTest;

class HelpPointEnsureTest : public DNodeGeometryTest {
 protected:
  static ZRV2_vector_2d position_on(ZRV2_dimension_data& data, ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    data.help_point_position_on(p, g->geometry_object());
    return p;
  }
  static void expect_at(const ZRV2_vector_2d& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
  }
};

TEST_F(HelpPointEnsureTest, UnplacedHelpPointsTakeTheOwnersPoint) {
  ZRV2_g_node* c = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* q = point(5.0, 0.0);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 3.0, fake_of(c), fake_of(q));
  fd->has_help_point = true;
  fd->help_point[0] = 0.0;
  fd->help_point[1] = 2.0;
  ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, q->geometry_object());
  // Another geometry than the help point's: nothing moves.
  const ZRV2_vector_2d before = position_on(data, c);
  data.ensure_help_points(q->geometry_object());
  const ZRV2_vector_2d unmoved = position_on(data, c);
  EXPECT_EQ(unmoved.x, before.x);
  EXPECT_EQ(unmoved.y, before.y);
  data.ensure_help_points(c->geometry_object());
  expect_at(position_on(data, c), 0.0, 2.0);
  // Still unplaced: a later call follows the owner again.
  fd->help_point[0] = -2.0;
  fd->help_point[1] = 0.0;
  data.ensure_help_points(nullptr);
  expect_at(position_on(data, c), -2.0, 0.0);
}

TEST_F(HelpPointEnsureTest, PlacedAndHeldHelpPointsKeepTheirPlace) {
  ZRV2_g_node* c = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* d = circle(6.0, 0.0, 1.0);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 3.0, fake_of(c), fake_of(d));
  fd->has_help_point = true;
  fd->help_point[0] = 2.0;
  fd->help_point[1] = 0.0;
  ZRV2_two_dimension_points data(fd, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, d->geometry_object(), 0);
  data.ensure_help_points(nullptr);
  expect_at(position_on(data, c), 2.0, 0.0);
  // The owner answers one point for both ends of the fake: the second end lies where it says too.
  expect_at(position_on(data, d), 2.0, 0.0);

  // The first end is placed in this evaluation, the second held by the solver.
  data.first_end().placed = 1;
  data.second_end().help_point->set_lasting_mark(1);
  fd->help_point[0] = 0.0;
  fd->help_point[1] = -2.0;
  data.ensure_help_points(nullptr);
  expect_at(position_on(data, c), 2.0, 0.0);
  expect_at(position_on(data, d), 2.0, 0.0);
  data.second_end().help_point->set_lasting_mark(0);
  data.ensure_help_points(d->geometry_object());
  expect_at(position_on(data, d), 0.0, -2.0);
  expect_at(position_on(data, c), 2.0, 0.0);
}

TEST_F(HelpPointEnsureTest, PendingDataAndTheBaseClassPlaceNothing) {
  ZRV2_g_node* c = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* q = point(5.0, 0.0);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 3.0, fake_of(c), fake_of(q));
  fd->has_help_point = true;
  fd->help_point[0] = 0.0;
  fd->help_point[1] = 2.0;
  ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, q->geometry_object());
  data.set_pending(1);
  const ZRV2_vector_2d before = position_on(data, c);
  data.ensure_help_points(nullptr);
  const ZRV2_vector_2d after = position_on(data, c);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  ZRV2_dimension_data plain(fd, nullptr, DISTANCE, ctx(), c->geometry_object(), q->geometry_object());
  zrv2_ensure_help_points(&plain, nullptr);  // no help points: nothing to do
  zrv2_ensure_help_points(nullptr, nullptr);
}

TEST_F(HelpPointEnsureTest, PreparingForResolutionClearsTheSideFlips) {
  using D = ZRV2_dimension_data;
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(4.0, 0.0);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 4.0);
  d->dimension_data()->set_flag(D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2);
  d->prepare_for_resolution();
  EXPECT_FALSE(
      d->dimension_data()->test_flag(D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2));
}

}  // namespace

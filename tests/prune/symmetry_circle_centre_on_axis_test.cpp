// The first pass of the symmetry rule: two mirrored points on one circle put the circle's centre on
// the axis. The centre goes on the axis when it lies there now, or when the two points are not on
// one side of the axis (a point on the axis counts with the negative side); nothing is added when
// the centre is already told to lie there, or when a fixed geometry concentric with the circle (or
// with its mirror image) lies off an axis that is held in place.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A and B, mirrored about the y axis, both lie on circle C; what else the model holds.
struct CentreCase {
  const char* name;
  double ax, ay, bx, by;  // the mirrored points
  double cx;              // C's centre (0, cx ... on the x axis), radius 5
  bool centre_told;       // a point concentric with C is told to lie on the axis
  double fixed_x;         // a fixed circle concentric with C centred at (fixed_x, 0), or kNone
  double mirror_fixed_x;  // a circle concentric with C mirrored about the axis onto a circle that is
                          // concentric with a fixed circle at (mirror_fixed_x, 0), or kNone
  bool axis_fixed;
  int result;
};

class CircleCentreOnAxisTest : public EqualDistanceSketch, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CircleCentreOnAxisTest, TwoMirroredPointsOnACircle) {
  const CentreCase c = GetParam();
  const Node y = line(0, 0, 0, 1, c.axis_fixed);
  const Node a = point(c.ax, c.ay);
  const Node b = point(c.bx, c.by);
  const Node circle_node = circle(c.cx, 0, 5);
  join(ZRV_COINCIDENT, a, circle_node);
  join(ZRV_COINCIDENT, b, circle_node);
  symmetric(a, b, y);
  if (c.centre_told) {
    const Node z = point(c.cx, 0);
    join(ZRV_CONCENTRIC, z, circle_node);
    join(ZRV_COINCIDENT, z, y);
  }
  if (!std::isnan(c.fixed_x)) join(ZRV_CONCENTRIC, circle(c.fixed_x, 0, 1, true), circle_node);
  if (!std::isnan(c.mirror_fixed_x)) {
    const Node k = circle(c.cx, 0, 2);
    const Node image = circle(-c.cx, 0, 2);
    join(ZRV_CONCENTRIC, k, circle_node);
    symmetric(k, image, y);
    join(ZRV_CONCENTRIC, circle(c.mirror_fixed_x, 0, 1, true), image);
  }
  set_up_stars_and_probe([&] {
    auto centre_on_axis = [&] {
      ZRV2_g_node* const z = circle_node.node->find_centre_point(0);
      return z != nullptr && z->find_coincident_constraint(y.node, nullptr, nullptr) != 0;
    };
    ASSERT_EQ(centre_on_axis(), c.centre_told);
    EXPECT_EQ(zrv2_prune_symmetry_circle_centre_on_axis(&root()->unknown_list, &root()->internal_d_list), c.result);
    EXPECT_EQ(centre_on_axis(), c.centre_told || c.result == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Pass, CircleCentreOnAxisTest,
    ::testing::Values(CentreCase{"centre_on_the_axis_now", -3, 4, 3, 4, 0, false, kNone, kNone, true, 1},
                      CentreCase{"points_on_both_sides", -3, 4, 3, 4, 2, false, kNone, kNone, true, 1},
                      CentreCase{"points_on_one_side", 2, 4, 4, 3, 3, false, kNone, kNone, true, 0},
                      // Both on the axis: both count with the negative side.
                      CentreCase{"both_points_on_the_axis", 0, 5, 0, -5, 2, false, kNone, kNone, true, 0},
                      // On the axis and on the positive side: across; on the axis and on the negative side: not.
                      CentreCase{"one_on_the_axis_one_positive", 3, 4, 0, 4, 2, false, kNone, kNone, true, 1},
                      CentreCase{"one_on_the_axis_one_negative", -3, 4, 0, 4, 2, false, kNone, kNone, true, 0},
                      CentreCase{"centre_already_told", -3, 4, 3, 4, 0, true, kNone, kNone, true, 0},
                      CentreCase{"fixed_concentric_off_a_held_axis", -3, 4, 3, 4, 0, false, 2, kNone, true, 0},
                      CentreCase{"fixed_concentric_on_a_held_axis", -3, 4, 3, 4, 0, false, 0, kNone, true, 1},
                      // A free axis may still move onto the fixed centre.
                      CentreCase{"fixed_concentric_off_a_free_axis", -3, 4, 3, 4, 0, false, 2, kNone, false, 1},
                      CentreCase{"fixed_concentric_of_the_mirror_off_a_held_axis", -3, 4, 3, 4, 0, false, kNone, 2,
                                 true, 0}),
    [](const ::testing::TestParamInfo<CentreCase>& info) { return info.param.name; });

// Mirrored lines are no points: the pass leaves them alone.
TEST_F(EqualDistanceSketch, CircleCentrePassSkipsMirroredLines) {
  const Node y = line(0, 0, 0, 1, true);
  const Node a = line(-3, 0, 0, 1);
  const Node b = line(3, 0, 0, 1);
  const Node circle_node = circle(0, 0, 3);
  join(ZRV_TANGENT, a, circle_node);
  join(ZRV_TANGENT, b, circle_node);
  symmetric(a, b, y);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_prune_symmetry_circle_centre_on_axis(&root()->unknown_list, &root()->internal_d_list), 0);
  });
}

}  // namespace

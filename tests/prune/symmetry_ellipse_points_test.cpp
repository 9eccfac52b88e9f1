// Two mirrored points on one ellipse whose centre is told to lie on the axis: the second point's
// incidence follows from the first one's and is released. With the centre not told to lie there,
// both incidences stay.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_pair_rules.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EllipsePointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  EllipsePointsTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~EllipsePointsTest() override { zrv_test::ellipse_minor_radii().clear(); }
};

TEST_P(EllipsePointsTest, SecondPointOnAnEllipseCentredOnTheAxis) {
  const bool centre_on_axis = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node e = add(zrv_test::add_ellipse(app, 0.2, 0, 1, 0, 5, 3), false);
  const Node z = point(0.2, 0);
  const Node a = point(-3, 2.4), b = point(3, 2.4);
  join(ZRV_CONCENTRIC, z, e);
  if (centre_on_axis) join(ZRV_COINCIDENT, z, x);
  ZRV2_d_node* const a_on_e = join(ZRV_COINCIDENT, a, e);
  ZRV2_d_node* const b_on_e = join(ZRV_COINCIDENT, b, e);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    const zrv2_symmetry_links::Links at_a(a.node, SYMMETRY);
    ASSERT_GT(at_a.size(), 0u);
    ASSERT_FALSE(released(b_on_e));
    zrv2_prune_symmetry_ellipse_points(at_a.constraint(0));
    EXPECT_EQ(released(b_on_e), centre_on_axis);
    EXPECT_FALSE(released(a_on_e));
  });
}

INSTANTIATE_TEST_SUITE_P(Centre, EllipsePointsTest, ::testing::Bool());

}  // namespace

// Prune-mode sub-rules of the symmetry dispatcher around ellipses. Two mirrored points on one ellipse
// whose centre is told to lie on the axis: the second point's incidence follows from the first one's
// and is released (with the centre not told to lie there, both stay). An ellipse touching a line
// through the first point, centred on the line through the axis point of the pair's line parallel to
// it: its tangency with a parallel through the second point is released, one with a parallel that
// misses the second point stays.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_dispatch_subrules.h"
#include "prune/symmetry_pair_rules.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EllipseStarRulesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  EllipseStarRulesTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~EllipseStarRulesTest() override { zrv_test::ellipse_minor_radii().clear(); }
};

TEST_P(EllipseStarRulesTest, SecondPointOnAnEllipseCentredOnTheAxis) {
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

// A and B mirrored about the y axis X on the x axis L, W where L meets X; the ellipse E centred at q
// on the vertical d through W touches b through A, f through B and g through neither, all parallel
// to d (when told).
TEST_P(EllipseStarRulesTest, TangencyThroughTheSecondPointOfAnEllipseCentredOnTheAxisLine) {
  const bool parallels_told = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node l = line(0, 0, 1, 0);
  const Node w = point(0, 0);
  const Node a = point(-3, 0), b = point(3, 0);
  const Node e = add(zrv_test::add_ellipse(app, 0, 2, 1, 0, 3, 2), false);
  const Node q = point(0, 2);
  const Node d = line(0, 0, 0, 1);
  const Node through_a = line(-3, 0, 0, 1), through_b = line(3, 0, 0, 1), other = line(3.2, 5, 0, 1);
  for (const Node& on : {a, b, w}) join(ZRV_COINCIDENT, on, l);
  join(ZRV_COINCIDENT, w, x);
  join(ZRV_CONCENTRIC, q, e);
  join(ZRV_COINCIDENT, q, d);
  join(ZRV_COINCIDENT, w, d);
  join(ZRV_COINCIDENT, a, through_a);
  join(ZRV_COINCIDENT, b, through_b);
  join(ZRV_TANGENT, e, through_a);
  ZRV2_d_node* const at_b = join(ZRV_TANGENT, e, through_b);
  ZRV2_d_node* const at_other = join(ZRV_TANGENT, e, other);
  if (parallels_told)
    for (const Node& parallel : {through_a, through_b, other}) join(ZRV_PARALLEL, parallel, d);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    const zrv2_symmetry_links::Links pairs(x.node, AXIS_SYMMETRY);
    ASSERT_GT(pairs.size(), 0u);
    zrv2_prune_symmetry_ellipse_tangents(pairs.constraint(0));
    EXPECT_EQ(released(at_b), parallels_told);
    EXPECT_FALSE(released(at_other));
  });
}

INSTANTIATE_TEST_SUITE_P(Told, EllipseStarRulesTest, ::testing::Bool());

}  // namespace

// Prune-mode sub-rules of the symmetry dispatcher around ellipses. Two mirrored points on one ellipse
// whose centre is told to lie on the axis: the second point's incidence follows from the first one's
// and is released (with the centre not told to lie there, both stay). An ellipse touching a line
// through the first point, centred on the line through the axis point of the pair's line parallel to
// it: its tangency with a parallel through the second point is released, one with a parallel that
// misses the second point stays. Two mirrored pairs about lines through A and through B on
// parallels of the line AB: one of their four incidences is released.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/ellipse_equal_distance_fixture.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_dispatch_subrules.h"
#include "prune/symmetry_pair_rules.h"

namespace {

class EllipseStarRulesTest : public zrv_test::EllipseEqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EllipseStarRulesTest, SecondPointOnAnEllipseCentredOnTheAxis) {
  const bool centre_on_axis = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node e = ellipse(0.2, 0, 1, 0, 5, 3);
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
  const Node e = ellipse(0, 2, 1, 0, 3, 2);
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

// A = (-4, 0) and B = (4, 0) on the x axis L0, mirror images about the y axis X. About the line c
// through A (direction (1, 1)) h = (-6, 2) and n = (-2, -2) are mirror images on a line through A;
// about p through B (direction (-1, 1)) w = (6, 2) and C = (2, -2), on a line through B. h and w lie
// on l1 (y = 2), n and C on l2 (y = -2); told l1 and l2 parallel to L0, one of the four incidences on
// them is implied and released. With l2 not told parallel nothing goes.
TEST_P(EllipseStarRulesTest, MirroredPairsOnParallelsOfTheLineOfTheMirroredPointsLoseOneIncidence) {
  const bool told = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node l0 = line(0, 0, 1, 0);
  const Node a = point(-4, 0), b = point(4, 0);
  const Node c = line(-4, 0, 1, 1), p = line(4, 0, -1, 1);
  const Node through_a = line(-4, 0, 1, -1), through_b = line(4, 0, 1, 1);
  const Node h = point(-6, 2), n = point(-2, -2), w = point(6, 2), cc = point(2, -2);
  const Node l1 = line(0, 2, 1, 0), l2 = line(0, -2, 1, 0);
  for (const Node& on : {a, b}) join(ZRV_COINCIDENT, on, l0);
  join(ZRV_COINCIDENT, a, c);
  join(ZRV_COINCIDENT, b, p);
  for (const Node& on : {a, h, n}) join(ZRV_COINCIDENT, on, through_a);
  for (const Node& on : {b, w, cc}) join(ZRV_COINCIDENT, on, through_b);
  ZRV2_d_node* const incidences[] = {join(ZRV_COINCIDENT, h, l1), join(ZRV_COINCIDENT, w, l1),
                                     join(ZRV_COINCIDENT, n, l2), join(ZRV_COINCIDENT, cc, l2)};
  join(ZRV_PARALLEL, l1, l0);
  if (told) join(ZRV_PARALLEL, l2, l0);
  symmetric(a, b, x);
  symmetric(h, n, c);
  symmetric(w, cc, p);
  set_up_stars_and_probe([&] {
    const zrv2_symmetry_links::Links pairs(x.node, AXIS_SYMMETRY);
    ASSERT_GT(pairs.size(), 0u);
    zrv2_prune_symmetry_coincident_lines(pairs.constraint(0));
    int gone = 0;
    for (ZRV2_d_node* d : incidences) gone += released(d) ? 1 : 0;
    EXPECT_EQ(gone, told ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Told, EllipseStarRulesTest, ::testing::Bool());

}  // namespace

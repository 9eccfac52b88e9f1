// Two symmetry passes over mirrored lines and circles. Lines at equal distances (one group) from two
// mirrored lines, both on the outer sides or both on the inner ones, are mirror images as well; on
// sides that do not mirror each other they are not. A circle centred on the line of two mirrored
// circles' centres and touching a line that touches the first circle along that centre line has the
// radius of the second circle.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Lines A and B mirrored about the y axis at x = -5 and x = 5; P at distance 3 from A and G at
// distance 3 from B (one equal-distance group), at the given x positions.
struct EquidistantCase {
  const char* name;
  double p_x;
  double g_x;
  int result;
};

class EquidistantLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<EquidistantCase> {};

TEST_P(EquidistantLinesTest, EqualDistancesFromMirroredLinesOnMirroredSides) {
  const EquidistantCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = line(-5, 0, 0, 1);
  const Node b = line(5, 0, 0, 1);
  const Node p = line(c.p_x, 0, 0, 1);
  const Node g = line(c.g_x, 0, 0, 1);
  symmetric(a, b, x);
  equal(a, p, b, g);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(p.node->mirrors_through(g.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_equidistant_lines(&root()->internal_d_list), c.result);
    EXPECT_EQ(p.node->mirrors_through(g.node, x.node), c.result);
  });
}

INSTANTIATE_TEST_SUITE_P(MirroredSides, EquidistantLinesTest,
                         ::testing::Values(EquidistantCase{"both_outer", -8, 8, 1},
                                           EquidistantCase{"both_inner", -2, 2, 1},
                                           EquidistantCase{"outer_and_inner", -8, 2, 0}),
                         [](const ::testing::TestParamInfo<EquidistantCase>& info) { return info.param.name; });

// Circles C and D mirrored about the y axis, centres (-5, 0) and (5, 0) on the centre line L; T
// (across the axis) touches C along L; E touches T. E's centre on L gives E D's radius; E off L gives nothing.
struct TangentRadiusCase {
  const char* name;
  bool e_centre_on_line;
  int result;
};

class TangentCircleRadiusTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TangentRadiusCase> {};

TEST_P(TangentCircleRadiusTest, CircleOnTheCentreLineTouchingTheTangent) {
  const TangentRadiusCase c = GetParam();
  const Node y = line(0, 0, 0, 1, true);
  const Node l = line(0, 0, 1, 0);
  const Node cc = circle(-5, 0, 2);
  const Node d = circle(5, 0, 2);
  const Node zc = point(-5, 0);
  const Node zd = point(5, 0);
  const Node t = line(0, 2, 1, 0);
  const Node e = circle(12, 0, 2.2);
  const Node ze = point(12, 0);
  join(ZRV_CONCENTRIC, zc, cc);
  join(ZRV_CONCENTRIC, zd, d);
  join(ZRV_CONCENTRIC, ze, e);
  join(ZRV_COINCIDENT, zc, l);
  join(ZRV_COINCIDENT, zd, l);
  if (c.e_centre_on_line) join(ZRV_COINCIDENT, ze, l);
  join(ZRV_PERPENDICULAR, l, y);
  join(ZRV_PARALLEL, t, l);
  join(ZRV_TANGENT, cc, t);
  join(ZRV_TANGENT, e, t);
  symmetric(cc, d, y);
  set_up_stars_and_probe([&] {
    const int before = added_between(EQUAL_RADIUS, e, d);
    EXPECT_EQ(zrv2_prune_symmetry_tangent_circle_radius(cc.node, &root()->internal_d_list), c.result);
    EXPECT_EQ(added_between(EQUAL_RADIUS, e, d) - before, c.result);
  });
}

INSTANTIATE_TEST_SUITE_P(CentreLine, TangentCircleRadiusTest,
                         ::testing::Values(TangentRadiusCase{"centre_on_the_line", true, 1},
                                           TangentRadiusCase{"centre_off_the_line", false, 0}),
                         [](const ::testing::TestParamInfo<TangentRadiusCase>& info) { return info.param.name; });

}  // namespace

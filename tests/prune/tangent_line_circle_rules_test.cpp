// Parallel tangents of two equal circles (L38): two circles touching one line with their centres on
// a line parallel to it; a second line touching both on the same side of the line of centres is
// made PARALLEL to the first, a crossing tangent is not, and a circle without a centre point is
// never the subject of the rule.

#include <gtest/gtest.h>

#include <string>

#include "interface/manager_globals.h"
#include "prune/equal_distance_fixture.h"
#include "prune/over_definition_rules.h"
#include "prune/tangent_line_circle_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct TangentCase {
  const char* name;
  double dx, dy;  // direction of the second tangent
  double py;      // a point the second tangent passes through (x 2.5)
  bool centres;   // the circles have centre points on the line of centres
  int result;
};

class CurveTangentsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TangentCase> {};

// X about (0, 0) and Y about (5, 0), both of radius 1, touch L1 (y = -1); E through both centres is
// parallel to L1. The second line M touches both circles.
TEST_P(CurveTangentsTest, SecondTangentOfTwoCirclesOnALineOfCentres) {
  const TangentCase c = GetParam();
  const Node x = circle(0, 0, 1);
  const Node y = circle(5, 0, 1);
  const Node l1 = line(0, -1, 1, 0);
  const Node e = line(0, 0, 1, 0);
  const Node m = line(2.5, c.py, c.dx, c.dy);
  join(ZRV_TANGENT, l1, x);
  join(ZRV_TANGENT, l1, y);
  join(ZRV_TANGENT, m, x);
  join(ZRV_TANGENT, m, y);
  join(ZRV_PARALLEL, e, l1);
  if (c.centres) {
    const Node p = point(0, 0);
    const Node q = point(5, 0);
    join(ZRV_CONCENTRIC, p, x);
    join(ZRV_CONCENTRIC, q, y);
    join(ZRV_COINCIDENT, p, e);
    join(ZRV_COINCIDENT, q, e);
  }
  set_up_and_probe([&] {
    ASSERT_FALSE(parallel_by_class(m, l1));
    const auto flags = root()->context()->flag_pool;
    EXPECT_EQ(zrv2_prune_curve_tangents(&root()->unknown_list, &root()->internal_d_list, root()->context()), c.result);
    EXPECT_EQ(added_between(PARALLEL, m, l1), c.result);
    EXPECT_EQ(parallel_by_class(m, l1), c.result == 1);
    EXPECT_EQ(root()->context()->flag_pool, flags);
  });
}

// The crossing tangent runs through (2.5, 0) at sin 0.4 to the line of centres.
INSTANTIATE_TEST_SUITE_P(Tangents, CurveTangentsTest,
                         ::testing::Values(TangentCase{"same_side", 1, 0, 1, true, 1},
                                           TangentCase{"crossing", 0.916515139, 0.4, 0, true, 0},
                                           TangentCase{"no_centre_points", 1, 0, 1, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The star pair pass on two mirrored splines: splines of different definitions cannot be mirror
// images, so both are marked not resolvable and nothing is added; splines of one definition are not
// marked.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/symmetry_pair_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SplinePointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  // A flexible spline of the given degree through the control points (x, y pairs).
  Node spline(int degree, std::vector<double> xy) {
    const auto [owner, node] = zrv_test::add_plain_spline(app, h, degree, std::move(xy));
    all.push_back(node);
    return {owner, node};
  }
};

TEST_P(SplinePointsTest, MirroredSplinesOfOneOrTwoDefinitions) {
  const bool one_definition = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = spline(3, {-1, 0, -2, 2, -3, 2, -4, 0});
  const Node b = one_definition ? spline(3, {1, 0, 2, 2, 3, 2, 4, 0}) : spline(2, {1, 0, 2.5, 2, 4, 0});
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_NE(a.node->status, NOT_RESOLVABLE);
    const int added = zrv2_prune_symmetry_spline_points(x.node, a.node, b.node, &root()->internal_d_list);
    if (!one_definition) {
      EXPECT_EQ(added, 0);
    }
    EXPECT_EQ(a.node->status == NOT_RESOLVABLE, !one_definition);
    EXPECT_EQ(b.node->status == NOT_RESOLVABLE, !one_definition);
  });
}

INSTANTIATE_TEST_SUITE_P(Definitions, SplinePointsTest, ::testing::Bool());

}  // namespace

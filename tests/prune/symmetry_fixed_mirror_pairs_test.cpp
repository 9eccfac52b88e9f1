// The fixed mirror chain of the last symmetry pass: A and B mirrored about the fixed y axis X, A
// mirrored about a free axis Y onto the fixed point N and B about Y onto the fixed point F. When N
// and F stand at mirror places about X the rule makes them mirror images about X; when they do not,
// or without a target list, nothing is added.

#include <gtest/gtest.h>

#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_point_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct FixedPairCase {
  const char* name;
  double fx;  // F at (fx, -2); N is at (-3, -2)
  bool with_target;
  int result;
};

class FixedMirrorPairsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<FixedPairCase> {};

TEST_P(FixedMirrorPairsTest, FixedImagesOfAMirroredPairAboutASecondAxis) {
  const FixedPairCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node y = line(0, 0, 1, 0);
  const Node a = point(-3, 2), b = point(3, 2);
  const Node n = point(-3, -2, true), f = point(c.fx, -2, true);
  symmetric(a, b, x);
  symmetric(a, n, y);
  symmetric(b, f, y);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(zrv2_has_symmetry_between(n.node, f.node, x.node), 0);
    ZRV2_d_node_list* const target = c.with_target ? &root()->internal_d_list : nullptr;
    EXPECT_EQ(zrv2_prune_symmetry_fixed_mirror_pairs(x.node, target), c.result);
    EXPECT_EQ(zrv2_has_symmetry_between(n.node, f.node, x.node) != 0, c.result == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Places, FixedMirrorPairsTest,
                         ::testing::Values(FixedPairCase{"mirror_places", 3, true, 1},
                                           FixedPairCase{"off_the_mirror_place", 3.5, true, 0},
                                           FixedPairCase{"no_target", 3, false, 0}),
                         [](const ::testing::TestParamInfo<FixedPairCase>& info) { return info.param.name; });

}  // namespace

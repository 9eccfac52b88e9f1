// Lines G (through A and E) and H (through B and F), with A, B and E, F mirrored about X: the spread
// makes G and H mirror images only while the two point stars still map their ends, because the
// tail takes back what the new line star repeats (F on H, B on H) as the images of E on G and A on G,
// read through those stars. A point star that handed its direction part to a right angle maps
// nothing; a line symmetry added over it would leave both ties in place and over-define the model.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_spread.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct SpreadCase {
  const char* name;
  bool reduce_first_pair;   // the star of A and B gave up its direction part
  bool reduce_second_pair;  // the star of E and F did
  int added;
};

class SpreadOverStarImagesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(SpreadOverStarImagesTest, LineSymmetryNeedsStarsThatMapTheirEnds) {
  const SpreadCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = point(-2, 0);
  const Node b = point(2, 0);
  const Node e = point(-1, 3);
  const Node f = point(1, 3);
  const Node g = line(-2, 0, 1, 3);
  const Node hl = line(2, 0, -1, 3);
  join(ZRV_COINCIDENT, a, g);
  join(ZRV_COINCIDENT, e, g);
  join(ZRV_COINCIDENT, b, hl);
  join(ZRV_COINCIDENT, f, hl);
  symmetric(a, b, x);
  symmetric(e, f, x);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const first = star_of(a, b, x);
    ZRV2_star_node* const second = star_of(e, f, x);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    if (c.reduce_first_pair) {
      EXPECT_EQ(first->reduce_once(), 1);
    }
    if (c.reduce_second_pair) {
      EXPECT_EQ(second->reduce_once(), 1);
    }
    ZRV2_stack<ZRV2_d_node> work;
    EXPECT_EQ(zrv2_propagate_symmetry_to_neighbours(first->first_spoke, &root()->internal_d_list, work), c.added);
    EXPECT_EQ(g.node->mirrors_through(hl.node, x.node), c.added);
  });
}

INSTANTIATE_TEST_SUITE_P(Stars, SpreadOverStarImagesTest,
                         ::testing::Values(SpreadCase{"whole", false, false, 1},
                                           SpreadCase{"first_pair_reduced", true, false, 0},
                                           SpreadCase{"second_pair_reduced", false, true, 0}),
                         [](const ::testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

}  // namespace

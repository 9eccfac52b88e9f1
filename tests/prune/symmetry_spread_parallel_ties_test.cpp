// The spread counts a point's freedom by its ties: a point held by two mirrored pairs of ties is
// taken as placed, and its counterpart as its mirror image. Two ties to lines of one direction class
// take one freedom only: P on L and on K, with L and K both parallel to the axis X, still slides
// along them, and so does E on their images; nothing makes E the mirror image of P. Where K crosses L,
// P is placed at the crossing and E at the mirrored crossing, and the symmetry is added.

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

struct TiesCase {
  const char* name;
  double kx, ky;  // direction of K (and, mirrored, of its image)
  int added;
};

class SpreadOverParallelTiesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TiesCase> {
 protected:
};

TEST_P(SpreadOverParallelTiesTest, PointOnTwoParallelLinesIsNotPlaced) {
  const TiesCase c = GetParam();
  const Node x = line(0, 0, 1, 0, true);
  const Node l = line(0, 2, 1, 0);
  const Node image_l = line(0, -2, 1, 0);
  const Node k = line(1, 2, c.kx, c.ky);
  const Node image_k = line(1, -2, c.kx, -c.ky);
  // P and E start as mirror images: only the count can tell that nothing keeps them so.
  const Node p = point(1, 2);
  const Node e = point(1, -2);
  join(ZRV_PARALLEL, l, x);
  if (c.ky == 0.0) join(ZRV_PARALLEL, k, x);
  symmetric(l, image_l, x);
  symmetric(k, image_k, x);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, p, k);
  join(ZRV_COINCIDENT, e, image_l);
  join(ZRV_COINCIDENT, e, image_k);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(l, image_l, x);
    ASSERT_NE(star, nullptr);
    ZRV2_stack<ZRV2_d_node> work;
    EXPECT_EQ(zrv2_propagate_symmetry_to_neighbours(star->first_spoke, &root()->internal_d_list, work), c.added);
    EXPECT_EQ(p.node->mirrors_through(e.node, x.node), c.added);
  });
}

INSTANTIATE_TEST_SUITE_P(Ties, SpreadOverParallelTiesTest,
                         ::testing::Values(TiesCase{"parallel", 1, 0, 0}, TiesCase{"crossing", 1, 1, 1}),
                         [](const ::testing::TestParamInfo<TiesCase>& info) { return info.param.name; });

}  // namespace

// Two passes of the symmetry rule over mirrored points. Circles centred at two mirrored points are
// mirror images when their radii are known equal or when they touch lines that are already mirror
// images; points where lines through the mirrored points touch one circle, at distances of one
// equality group from them, are mirror images.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Points A and B mirrored about the y axis; circle U centred at A, V at B.
struct ColocatedCase {
  const char* name;
  bool equal_radii;        // EQUAL_RADIUS between U and V
  bool mirrored_tangents;  // U and V touch two lines that are mirror images
  int result;
};

class ColocatedPairsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<ColocatedCase> {};

TEST_P(ColocatedPairsTest, CirclesCentredAtMirroredPoints) {
  const ColocatedCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = point(-5, 0);
  const Node b = point(5, 0);
  const Node u = circle(-5, 0, 2);
  const Node v = circle(5, 0, 2.5);
  join(ZRV_CONCENTRIC, a, u);
  join(ZRV_CONCENTRIC, b, v);
  if (c.equal_radii) join(ZRV_EQUAL_RADIUS, u, v);
  if (c.mirrored_tangents) {
    const Node l = line(-5, 2, 1, 0.2);
    const Node m = line(5, 2, -1, 0.2);
    join(ZRV_TANGENT, l, u);
    join(ZRV_TANGENT, m, v);
    symmetric(l, m, x);
  }
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(u.node->mirrors_through(v.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_colocated_pairs(&root()->internal_d_list), c.result);
    EXPECT_EQ(u.node->mirrors_through(v.node, x.node), c.result);
  });
}

INSTANTIATE_TEST_SUITE_P(Circles, ColocatedPairsTest,
                         ::testing::Values(ColocatedCase{"equal_radii", true, false, 1},
                                           ColocatedCase{"mirrored_tangent_lines", false, true, 1},
                                           ColocatedCase{"radii_unrelated", false, false, 0}),
                         [](const ::testing::TestParamInfo<ColocatedCase>& info) { return info.param.name; });

// A at (-7, 1) and B at (7, 1) mirrored about the y axis; L through A touches circle C about the
// origin at T (-3, 4), H through B touches it at E (3, 4). With A-T and B-E in one equality group, T
// and E are mirror images; two unrelated distances imply nothing.
class TangentPointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentPointsTest, PointsOfTangencyAtEqualDistances) {
  const bool one_group = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = point(-7, 1);
  const Node b = point(7, 1);
  const Node c = circle(0, 0, 5);
  const Node t = point(-3, 4);
  const Node e = point(3, 4);
  const Node l = line(-3, 4, 4, 3);
  const Node hl = line(3, 4, -4, 3);
  join(ZRV_COINCIDENT, a, l);
  join(ZRV_COINCIDENT, t, l);
  join(ZRV_COINCIDENT, b, hl);
  join(ZRV_COINCIDENT, e, hl);
  join(ZRV_TANGENT, l, c);
  join(ZRV_TANGENT, hl, c);
  join(ZRV_COINCIDENT, t, c);
  join(ZRV_COINCIDENT, e, c);
  if (one_group) {
    equal(a, t, b, e);
  } else {
    join(ZRV_DISTANCE, a, t, 5);
    join(ZRV_DISTANCE, b, e, 5);
  }
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(t.node->mirrors_through(e.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_tangent_points(a.node, b.node, x.node, &root()->internal_d_list), one_group ? 1 : 0);
    EXPECT_EQ(t.node->mirrors_through(e.node, x.node) != 0, one_group);
  });
}

INSTANTIATE_TEST_SUITE_P(Distances, TangentPointsTest, ::testing::Bool());

}  // namespace

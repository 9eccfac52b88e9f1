// A tail rule of point stars: P, Q and the pair E, H, with their mirror images P', Q', E', H' about
// one axis. One equality group says |PQ| = |EH|; the mirror carries both distances over, so a second
// group saying |Q'P'| = |E'H'| repeats it, and its member between E' and H' is released. Without the
// mirror of H the second group says something new and stays.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_d_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_tail_stars.h"

namespace {

using zrv_test::EqualDistanceSketch;

class TailMirroredEqualDistancesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(TailMirroredEqualDistancesTest, SecondGroupRepeatsTheMirroredFirst) {
  const bool h_mirrored = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node p = point(-1, 0), p2 = point(1, 0);
  const Node q = point(-1, 3), q2 = point(1, 3);
  const Node e = point(-5, 0), e2 = point(5, 0);
  const Node hh = point(-5, 3), h2 = point(5, 3);
  symmetric(p, p2, x);
  symmetric(q, q2, x);
  symmetric(e, e2, x);
  if (h_mirrored) symmetric(hh, h2, x);
  equal(p, q, e, hh);
  equal(q2, p2, e2, h2);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const repeated = zrv2_find_equal_d_node_between(e2.node, h2.node);
    ASSERT_NE(repeated, nullptr);
    ASSERT_FALSE(released(repeated));
    const zrv2_symmetry_links::Links at_p(p.node, SYMMETRY);
    ASSERT_GT(at_p.size(), 0u);
    EXPECT_EQ(zrv2_prune_tail_mirrored_equal_distances(at_p.link(0)), h_mirrored ? 1 : 0);
    EXPECT_EQ(released(repeated), h_mirrored);
    EXPECT_FALSE(released(zrv2_find_equal_d_node_between(p.node, q.node)));
  });
}

INSTANTIATE_TEST_SUITE_P(Mirror, TailMirroredEqualDistancesTest, ::testing::Bool());

}  // namespace

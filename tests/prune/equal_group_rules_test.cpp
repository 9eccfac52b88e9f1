// Rules on whole equality groups of distances, on sketches built through the ZRV_ interface: a group
// forced to zero collapses into contacts, a kite with one pair of parallel sides becomes a rhombus of
// one group, and a circle tangent to one line of a strip and centred on the other has the strip
// width as its radius.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualGroupRulesTest : public EqualDistanceSketch {
 protected:
  // Lines M (fixed) and N tied to A-B by a member; C touches M, C2 touches N, concentric when asked.
  struct Strip {
    Node m, n, c, c2;
  };
  Strip concentric_strip(bool concentric) {
    Strip s{line(0, 0, 1, 0, true), line(0, 4, 1, 0.01), circle(0, 1, 1), circle(0.1, 1.05, 3)};
    const Node a = point(10, 0, true), b = point(10, 4.2);
    join(ZRV_TANGENT, s.c, s.m);
    join(ZRV_TANGENT, s.c2, s.n);
    if (concentric) join(ZRV_CONCENTRIC, s.c, s.c2);
    equal(s.m, s.n, a, b);
    return s;
  }
};

// A point lying on a line at the group distance from it: the group's value is zero, so the other
// pair of points becomes one point and every member is released, once. The sketch solves with A on B.
TEST_F(EqualGroupRulesTest, GroupWithAZeroMemberCollapsesIntoIdenticalPoints) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2, 0.3);
  const Node a = point(5, 5, true);
  const Node b = point(5.4, 6.1);
  join(ZRV_COINCIDENT, q, m);
  ZRV2_d_node* const same_length = equal(q, m, a, b);
  set_up_and_prune();
  EXPECT_TRUE(same(a.node, b.node));
  EXPECT_EQ(added_between(DISTANCE, a, b), 0);
  // Its members released, the group says nothing more and does not collapse again (it did on every
  // pass, and the loop ran to its cap).
  ZRV2_g_node* group = nullptr;
  root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (g->as_equal_dist() != nullptr) group = g;
  });
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(zrv2_collapse_zero_distance_group(group, &root()->internal_d_list), 0);
  evaluate();
  EXPECT_NEAR(distance(a.owner, b.owner), 0.0, 1e-6);
  EXPECT_NEAR(side(q.owner, m.owner), 0.0, 1e-6);
  EXPECT_NE(same_length, nullptr);
}

// Without zero-length evidence the collapse rule leaves the group alone.
TEST_F(EqualGroupRulesTest, GroupWithoutZeroMemberIsLeftAlone) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2, 3);
  const Node a = point(5, 5, true);
  const Node b = point(5.4, 8.1);
  equal(q, m, a, b);
  set_up();
  int collapsed = 0;
  root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (g->as_equal_dist() != nullptr) collapsed += zrv2_collapse_zero_distance_group(g, &root()->internal_d_list);
  });
  EXPECT_EQ(collapsed, 0);
  EXPECT_FALSE(same(a.node, b.node));
}

// Kite SXZY with |SX| = |SY| in one group and |XZ| = |ZY| in another, and XZ held parallel to SY: the
// kite is a rhombus, so SX gets parallel to ZY and the two groups become one; the kite's own members
// XZ and ZY then repeat SY and SX and go, while SX and SY stay. With no parallel sides nothing is
// added or released. (KiteSolvesTest solves both sketches.)
class RhombusTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(RhombusTest, KiteWithOneParallelPairBecomesARhombusOfOneGroup) {
  const bool held_parallel = GetParam();
  const Node horizontal = line(0, -3, 1, 0, true);
  const Node s = point(0, 0, true);
  const Node x = point(4.1, 0.1);
  const Node y = point(2.5, 3.1);
  const Node z = point(6.3, 3.3);
  const Node l1 = line(0, 0, 1, 0.01);
  const Node l2 = line(0, 0, 0.6, 0.8);
  const Node t = line(4, 0, 0.6, 0.8);
  const Node d = line(6.4, 3.2, 1, 0.02);
  join(ZRV_COINCIDENT, s, l1);
  join(ZRV_COINCIDENT, x, l1);
  join(ZRV_PARALLEL, l1, horizontal);
  join(ZRV_COINCIDENT, s, l2);
  join(ZRV_COINCIDENT, y, l2);
  join(ZRV_COINCIDENT, x, t);
  join(ZRV_COINCIDENT, z, t);
  join(ZRV_COINCIDENT, z, d);
  join(ZRV_COINCIDENT, y, d);
  join(ZRV_DISTANCE, s, x, 4.0);
  if (held_parallel) join(ZRV_PARALLEL, t, l2);
  equal(s, x, s, y);
  equal(x, z, z, y);
  set_up_and_prune();
  EXPECT_TRUE(zrv2_same_equal_group(s.node, x.node, s.node, y.node));
  EXPECT_EQ(zrv2_find_equal_d_node_between(x.node, z.node) == nullptr, held_parallel);
  EXPECT_EQ(zrv2_find_equal_d_node_between(z.node, y.node) == nullptr, held_parallel);
  EXPECT_EQ(added_between(PARALLEL, l1, d) > 0 || parallel_by_class(l1, d), held_parallel);
}

INSTANTIATE_TEST_SUITE_P(ParallelSides, RhombusTest, ::testing::Bool());

// A circle tangent to one line of a line-line member whose centre lies on the other line: its radius
// is the strip width, so the centre-to-circle distance joins the group, once.
TEST_F(EqualGroupRulesTest, CircleBetweenStripLinesTakesTheWidthAsRadius) {
  const Node m = line(0, 0, 1, 0, true);
  const Node n = line(0, 3, 1, 0);
  const Node c = circle(2, 3.1, 2.8);
  const Node o = point(2.1, 3);
  const Node a = point(10, 0, true);
  const Node b = point(10, 3.2);
  join(ZRV_TANGENT, c, m);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, o, n);
  equal(m, n, a, b);
  set_up_and_probe([&] {
    ZRV2_g_node* group = nullptr;
    root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
      if (g->as_equal_dist() != nullptr) group = g;
    });
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(zrv2_tangent_radius_members_in_group(group, &root()->internal_d_list), 1);
    EXPECT_TRUE(zrv2_same_equal_group(o.node, c.node, m.node, n.node));
    EXPECT_EQ(zrv2_tangent_radius_members_in_group(group, &root()->internal_d_list), 0);
  });
}

// Concentric circles C and C2 touching the two lines of a line-line member: the gap between the
// circles is the gap between the lines, so it joins the member's group (once). With C2 off C's
// centre nothing is added.
TEST_F(EqualGroupRulesTest, ConcentricCirclesTouchingStripLinesTakeTheWidth) {
  for (const bool concentric : {true, false}) {
    SCOPED_TRACE(concentric ? "concentric" : "apart");
    const auto [m, n, c, c2] = concentric_strip(concentric);
    set_up_and_probe([&] {
      EXPECT_EQ(zrv2_concentric_tangent_distances_at(c.node, &root()->internal_d_list), concentric ? 1 : 0);
      EXPECT_EQ(zrv2_same_equal_group(c.node, c2.node, m.node, n.node), concentric);
      EXPECT_EQ(zrv2_concentric_tangent_distances_at(c.node, &root()->internal_d_list), 0);
    });
    for (ZRV2_g_node* g : all) ZRV_erase_g(h, g);
    all.clear();
  }
}

// The gap member between the concentric circles, once added and then released by another rule,
// is not added again: the walker finds the released member in the strip's group and answers 0,
// where it used to add it again on the next pass (and the loop went round as long as some rule
// released it).
TEST_F(EqualGroupRulesTest, ReleasedConcentricGapMemberIsNotAddedAgain) {
  const auto [m, n, c, c2] = concentric_strip(true);
  ZRV2_d_node* gap = nullptr;
  int again = -1;
  set_up_and_probe([&] {
    ASSERT_EQ(zrv2_concentric_tangent_distances_at(c.node, &root()->internal_d_list), 1);
    gap = zrv2_find_equal_d_node_between(c.node, c2.node);
    ASSERT_NE(gap, nullptr);
    gap->release_with_status(PRUNED);
    again = zrv2_concentric_tangent_distances_at(c.node, &root()->internal_d_list);
  });
  EXPECT_EQ(again, 0);
  EXPECT_TRUE(released(gap));
  EXPECT_EQ(added_between(DISTANCE, c, c2), 0);
}

// Two groups measuring the gap between one pair of parallel lines, once between the lines and once
// between a point of each on a common perpendicular, are one group: the one processed takes the other
// in, and its members then report one group.
TEST_F(EqualGroupRulesTest, GroupsMeasuringOneStripAreMerged) {
  const Node m = line(0, 0, 1, 0, true);
  const Node n = line(0, 3, 1, 0.01);
  const Node k = line(2, 0, 0.01, 1);
  const Node x = point(2, 0);
  const Node y = point(2.1, 3);
  const Node a = point(10, 0, true);
  const Node b = point(10, 3.3);
  const Node c = point(20, 0, true);
  const Node d = point(20.2, 2.8);
  join(ZRV_PARALLEL, n, m);
  join(ZRV_PERPENDICULAR, k, m);
  join(ZRV_COINCIDENT, x, m);
  join(ZRV_COINCIDENT, x, k);
  join(ZRV_COINCIDENT, y, n);
  join(ZRV_COINCIDENT, y, k);
  equal(m, n, a, b);
  equal(x, y, c, d);
  set_up_and_probe([&] {
    ZRV2_d_node* const strip = zrv2_find_equal_d_node_between(m.node, n.node);
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(zrv2_same_equal_group(m.node, n.node, x.node, y.node));
    EXPECT_EQ(zrv2_merge_groups_of_equal_distances(strip->get_equal_group_owner()), 1);
    EXPECT_TRUE(zrv2_same_equal_group(m.node, n.node, x.node, y.node));
    EXPECT_TRUE(zrv2_same_equal_group(a.node, b.node, c.node, d.node));
    EXPECT_EQ(zrv2_merge_groups_of_equal_distances(strip->get_equal_group_owner()), 0);
  });
}

}  // namespace

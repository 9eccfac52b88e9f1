// The small queries and the second-member release that the redundancy rules share, each read on a
// sketch right after the direction classes are drawn: what they answer when their figure is there,
// and the near miss where a class alone, another group or a line among the partners answers nothing.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_shared_queries.h"

namespace {

using zrv_test::EqualDistanceSketch;

class RedundancySharedQueriesTest : public EqualDistanceSketch {};

// A and B tied by EQUAL_RADIUS, B and C too: A and C share the radius class without a constraint of
// their own between them.
TEST_F(RedundancySharedQueriesTest, EqualRadiusNeedsTheConstraintNotJustTheClass) {
  const Node a = circle(0, 0, 2);
  const Node b = circle(10, 0, 2.1);
  const Node c = circle(20, 0, 1.9);
  const Node d = circle(30, 0, 5);
  join(ZRV_EQUAL_RADIUS, a, b);
  join(ZRV_EQUAL_RADIUS, b, c);
  set_up_and_probe([&] {
    ASSERT_TRUE(a.node->same_radius_class(c.node));
    EXPECT_EQ(zrv2_has_equal_radius_constraint(a.node, b.node), 1);
    EXPECT_EQ(zrv2_has_equal_radius_constraint(b.node, a.node), 1);
    EXPECT_EQ(zrv2_has_equal_radius_constraint(a.node, c.node), 0);
    EXPECT_EQ(zrv2_has_equal_radius_constraint(a.node, d.node), 0);
    EXPECT_EQ(zrv2_has_equal_radius_constraint(a.node, nullptr), 0);
  });
}

// |AB| = |GH| in one group, |AB'| = |JK| in another: the member G-H is found through A-B; through
// A-B' it is not; a pair without a member finds nothing.
TEST_F(RedundancySharedQueriesTest, MemberInTheGroupOfAnotherPair) {
  const Node a = point(0, 0);
  const Node b = point(3, 0);
  const Node b2 = point(0, 4);
  const Node g = point(10, 0);
  const Node hh = point(13, 0.1);
  const Node j = point(20, 0);
  const Node k = point(24, 0.1);
  equal(a, b, g, hh);
  equal(a, b2, j, k);
  set_up_and_probe([&] {
    ZRV2_d_node* const gh = zrv2_find_equal_d_node_between(g.node, hh.node);
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(zrv2_equal_member_in_same_group(a.node, b.node, g.node, hh.node), gh);
    EXPECT_EQ(zrv2_equal_member_in_same_group(a.node, b.node, hh.node, g.node),
              zrv2_find_equal_d_node_between(hh.node, g.node));
    EXPECT_EQ(zrv2_equal_member_in_same_group(a.node, b2.node, g.node, hh.node), nullptr);
    EXPECT_EQ(zrv2_equal_member_in_same_group(a.node, g.node, g.node, hh.node), nullptr);
    EXPECT_EQ(zrv2_equal_member_in_same_group(nullptr, b.node, g.node, hh.node), nullptr);
  });
}

// L carries a fixed point F among its points: it is L's fixed point; a line whose points are all
// free has none.
TEST_F(RedundancySharedQueriesTest, FixedPointOfALineIsReachedThroughItsPoints) {
  const Node l = line(0, 0, 1, 0);
  const Node f = point(2, 0, true);
  const Node p = point(5, 0.1);
  join(ZRV_COINCIDENT, f, l);
  join(ZRV_COINCIDENT, p, l);
  const Node bare = line(0, 10, 1, 0);
  const Node q = point(1, 10);
  join(ZRV_COINCIDENT, q, bare);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_line_fixed_point(l.node), f.node);
    EXPECT_EQ(zrv2_line_fixed_point(bare.node), nullptr);
    EXPECT_EQ(zrv2_line_fixed_point(nullptr), nullptr);
  });
}

// A line M joined to L by a COINCIDENT before or after L's fixed point F: the two lines become one
// identity class, so M is no partner of L's walk (which would give up at a line) and F is L's fixed
// point either way.
class LineFirstPartnerTest : public RedundancySharedQueriesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LineFirstPartnerTest, CoincidentLineIsNoPartnerOfTheWalk) {
  const bool line_joined_first = GetParam();
  const Node l = line(0, 0, 1, 0);
  const Node m = line(0, 0.1, 1, 0.01);
  const Node f = point(2, 0, true);
  if (line_joined_first) join(ZRV_COINCIDENT, m, l);
  join(ZRV_COINCIDENT, f, l);
  if (!line_joined_first) join(ZRV_COINCIDENT, m, l);
  ZRV2_g_node* found = nullptr;
  std::size_t partners = 0;
  set_up_and_probe([&] {
    ASSERT_TRUE(l.node->identity_class > 0 && l.node->identity_class == m.node->identity_class);
    partners = zrv2_eqd::links_of(l.node, COINCIDENT).size();
    found = zrv2_line_fixed_point(l.node);
  });
  EXPECT_EQ(partners, 1u);
  EXPECT_EQ(found, f.node);
}
INSTANTIATE_TEST_SUITE_P(Order, LineFirstPartnerTest, ::testing::Bool());

// N's members to F and to M: in one group (of three members, so the group stays open) the member
// N-M goes and 1 is answered; in two groups nothing goes.
class SecondMemberTest : public RedundancySharedQueriesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondMemberTest, SecondMemberGoesOnlyInTheFirstMembersGroup) {
  const bool one_group = GetParam();
  const Node f = point(0, 0);
  const Node n = point(3, 0.1);
  const Node m = point(3, 3);
  const Node x = point(10, 0);
  const Node y = point(13, 0);
  equal(n, f, x, y);
  if (one_group) {
    equal(n, f, n, m);
  } else {
    const Node u = point(10, 5);
    const Node v = point(13, 5);
    equal(n, m, u, v);
  }
  int answer = -1;
  bool nm_gone = false, nf_gone = true;
  set_up_and_probe([&] {
    ZRV2_d_node* const nf = zrv2_find_equal_d_node_between(n.node, f.node);
    ZRV2_d_node* const nm = zrv2_find_equal_d_node_between(n.node, m.node);
    ASSERT_NE(nf, nullptr);
    ASSERT_NE(nm, nullptr);
    answer = zrv2_prune_second_member(f.node, n.node, m.node);
    nm_gone = released(nm);
    nf_gone = released(nf);
  });
  EXPECT_EQ(answer, one_group ? 1 : 0);
  EXPECT_EQ(nm_gone, one_group);
  EXPECT_FALSE(nf_gone);
}
INSTANTIATE_TEST_SUITE_P(Groups, SecondMemberTest, ::testing::Bool());

}  // namespace

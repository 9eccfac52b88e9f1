// A line as the perpendicular bisector of two points: once one of its points is equally far from
// both, a second equality of the same kind from another point of the line is implied. Judged on the
// rule alone, and as a whole sketch evaluated from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/line_bisector_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class LineBisectorTest : public EqualDistanceSketch {
 protected:
  // L the fixed line x = 0; H through Q1 and Q2, perpendicular to L when `perpendicular`; P and o on L
  // with |PQ1| = |PQ2| and |oQ1| = |oQ2|, each pair in a group of its own.
  void build(bool perpendicular, bool fixed_q1 = false) {
    l = line(0, 0, 0, 1, true);
    hl = line(-3, 0.3, 1, 0.05);
    p = point(0.1, 5);
    o = point(-0.1, -4);
    q1 = fixed_q1 ? point(-3, 0, true) : point(-3.2, 0.1);
    q2 = point(2.8, 0.4);
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, o, l);
    join(ZRV_COINCIDENT, q1, hl);
    join(ZRV_COINCIDENT, q2, hl);
    if (perpendicular) join(ZRV_PERPENDICULAR, hl, l);
    equal(p, q1, p, q2);
    equal(o, q1, o, q2);
  }
  Node l, hl, p, o, q1, q2;
};

// One of the two equalities is implied by the other: its member goes, and with it the group's last
// open member; the other equality stays whole.
TEST_F(LineBisectorTest, SecondPointOfTheBisectorLosesOneEquality) {
  build(true);
  ZRV2_d_node* members[4] = {};
  int released_count = -1;
  set_up_and_probe([&] {
    members[0] = zrv2_find_equal_d_node_between(p.node, q1.node);
    members[1] = zrv2_find_equal_d_node_between(p.node, q2.node);
    members[2] = zrv2_find_equal_d_node_between(o.node, q1.node);
    members[3] = zrv2_find_equal_d_node_between(o.node, q2.node);
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    released_count = zrv2_prune_bisector_members(l.node, links);
  });
  EXPECT_EQ(released_count, 1);
  for (ZRV2_d_node* m : members) ASSERT_NE(m, nullptr);
  const bool p_group = released(members[0]) && released(members[1]);
  const bool o_group = released(members[2]) && released(members[3]);
  EXPECT_NE(p_group, o_group);
  EXPECT_FALSE(released(members[0]) && released(members[2]));
}

// Near miss: the line through Q1 and Q2 is not known to be perpendicular to L; nothing goes.
TEST_F(LineBisectorTest, WithoutThePerpendicularNothingIsReleased) {
  build(false);
  int released_count = -1;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    released_count = zrv2_prune_bisector_members(l.node, links) + zrv2_prune_equal_tangent_lengths(l.node, links);
  });
  EXPECT_EQ(released_count, 0);
}

// The whole sketch, Q1 held, solves: both points of L are equally far from Q1 and Q2, and H stands
// square to L.
TEST_F(LineBisectorTest, BisectorSketchSolves) {
  build(true, true);
  join(ZRV_DISTANCE, p, q1, 5.0);
  join(ZRV_DISTANCE, o, q1, 7.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_g_node* n : all) EXPECT_NE(ZRV_status_g(h, n), G_NOT_CHANGED);
  EXPECT_NEAR(distance(p.owner, q1.owner), 5.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, q2.owner), 5.0, 1e-6);
  EXPECT_NEAR(distance(o.owner, q1.owner), 7.0, 1e-6);
  EXPECT_NEAR(distance(o.owner, q2.owner), 7.0, 1e-6);
  EXPECT_NEAR(distance(q1.owner, q2.owner), 6.0, 1e-6);
  EXPECT_NEAR(dot_directions(hl.owner, l.owner), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(p.owner->x), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(o.owner->x), 0.0, 1e-6);
}

}  // namespace

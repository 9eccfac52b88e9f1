// Rules on one line: the line as the perpendicular bisector of two points (once one of its points is
// equally far from both, a second equality of the same kind from another point of the line is
// implied), and equal tangent lengths from points of the line repeated with the same two directions.
// Judged on the rule alone, and as whole sketches evaluated from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

namespace {

// Tangent lengths from two points X and W of the fixed line L to a circle C1, equal by a member, on
// the two sides of an isosceles triangle over XW; the figure repeated twice as large from X' and W'
// with sides parallel to the first. One of the two equalities follows from the other and goes.
class EqualTangentLengthsTest : public EqualDistanceSketch {
 protected:
  struct Figure {
    Node x, w, m1, m2, c, y, z;
  };
  // The triangle over [cx - 3s, cx + 3s] with apex (cx, 4s); the circle about (cx, 0) of radius 2.4s.
  Figure figure(double cx, double s, const Figure* parallel_to) {
    Figure f;
    f.x = point(cx - 3 * s + 0.05, 0.02);
    f.w = point(cx + 3 * s - 0.03, -0.02);
    f.m1 = line(cx - 3 * s, 0, 3, 4.1);
    f.m2 = line(cx + 3 * s, 0, -3, 3.9);
    f.c = circle(cx + 0.02, 0.03, 2.4 * s);
    f.y = point(cx - 1.92 * s, 1.44 * s + 0.02);
    f.z = point(cx + 1.92 * s, 1.44 * s - 0.02);
    for (const auto& [p, g] :
         {std::pair{f.x, l}, {f.w, l}, {f.x, f.m1}, {f.y, f.m1}, {f.y, f.c}, {f.z, f.c}, {f.z, f.m2}, {f.w, f.m2}})
      join(ZRV_COINCIDENT, p, g);
    join(ZRV_TANGENT, f.c, f.m1);
    join(ZRV_TANGENT, f.c, f.m2);
    if (parallel_to != nullptr) {
      join(ZRV_PARALLEL, f.m1, parallel_to->m1);
      join(ZRV_PARALLEL, f.m2, parallel_to->m2);
    }
    equal(f.x, f.y, f.w, f.z);
    return f;
  }
  Node l;
};

TEST_F(EqualTangentLengthsTest, RepeatedFigureLosesOneEquality) {
  l = line(0, 0, 1, 0, true);
  const Figure a = figure(0, 1, nullptr);
  const Figure b = figure(20, 2, &a);
  ZRV2_d_node *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *b2 = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    a1 = zrv2_find_equal_d_node_between(a.x.node, a.y.node);
    a2 = zrv2_find_equal_d_node_between(a.w.node, a.z.node);
    b1 = zrv2_find_equal_d_node_between(b.x.node, b.y.node);
    b2 = zrv2_find_equal_d_node_between(b.w.node, b.z.node);
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_equal_tangent_lengths(l.node, links);
  });
  for (ZRV2_d_node* m : {a1, a2, b1, b2}) ASSERT_NE(m, nullptr);
  EXPECT_GE(count, 1);
  const bool first_gone = released(a1) && released(a2);
  const bool second_gone = released(b1) && released(b2);
  EXPECT_NE(first_gone, second_gone);
}

// Near miss: the second figure's sides are not held parallel to the first's; nothing goes.
TEST_F(EqualTangentLengthsTest, FigureOfOtherDirectionsKeepsItsEquality) {
  l = line(0, 0, 1, 0, true);
  figure(0, 1, nullptr);
  figure(20, 2, nullptr);
  int count = -1;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_equal_tangent_lengths(l.node, links);
  });
  EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// The whole sketch solves from its moved start: in both figures the two tangent lengths are equal
// and every touching point sits on its circle and its line.
TEST_F(EqualTangentLengthsTest, RepeatedFigureSolves) {
  l = line(0, 0, 1, 0, true);
  const Figure a = figure(0, 1, nullptr);
  const Figure b = figure(20, 2, &a);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const Figure* f : {&a, &b}) {
    EXPECT_NEAR(distance(f->x.owner, f->y.owner), distance(f->w.owner, f->z.owner), 1e-6);
    EXPECT_NEAR(std::hypot(f->y.owner->x - f->c.owner->x, f->y.owner->y - f->c.owner->y), f->c.owner->radius, 1e-6);
    EXPECT_NEAR(std::hypot(f->z.owner->x - f->c.owner->x, f->z.owner->y - f->c.owner->y), f->c.owner->radius, 1e-6);
    EXPECT_NEAR(std::fabs(side(f->y.owner, f->m1.owner)), 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(side(f->z.owner, f->m2.owner)), 0.0, 1e-6);
    EXPECT_NEAR(f->x.owner->y, 0.0, 1e-6);
    EXPECT_NEAR(f->w.owner->y, 0.0, 1e-6);
  }
  EXPECT_NEAR(std::fabs(cross_directions(a.m1.owner, b.m1.owner)), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(cross_directions(a.m2.owner, b.m2.owner)), 0.0, 1e-6);
}

}  // namespace

namespace {

// Two circles of one radius centred at the ends X and Y of a member touch the line F at T1 and T2; a
// member T1-T2 in X-Y's group then repeats X-Y and goes with it. It stays when the second circle
// touches F from the other side, when the radii are not tied, or when T1-T2 is in another group.
struct TangentPointCase {
  const char* name;
  bool other_side;
  bool tied_radii;
  bool same_group;
  bool released;
};
class TangentPointMembersTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TangentPointCase> {};

TEST_P(TangentPointMembersTest, TouchingSegmentOfEqualCirclesGoesWithTheCentreMember) {
  const TangentPointCase c = GetParam();
  const double yy = c.other_side ? 4.0 : 0.0;
  const Node x = point(0, 0.05);
  const Node y = point(6, yy - 0.05);
  const Node a = circle(0.05, 0, 2);
  const Node b = circle(6, yy + 0.05, 2);
  const Node f = line(0, 2, 1, 0.01);
  const Node t1 = point(0.05, 2);
  const Node t2 = point(6, 2.05);
  join(ZRV_CONCENTRIC, x, a);
  join(ZRV_CONCENTRIC, y, b);
  if (c.tied_radii) join(ZRV_EQUAL_RADIUS, a, b);
  join(ZRV_TANGENT, a, f);
  join(ZRV_TANGENT, b, f);
  for (const auto& [p, g] : {std::pair{t1, a}, {t1, f}, {t2, b}, {t2, f}}) join(ZRV_COINCIDENT, p, g);
  const Node p = point(20, 20);
  const Node q = point(26, 20);
  equal(x, y, p, q);
  if (c.same_group) {
    equal(x, y, t1, t2);
  } else {
    const Node r = point(20, 30);
    const Node s = point(26, 30);
    equal(t1, t2, r, s);
  }
  // Judged inside the probe: later rules of the pass may release more.
  bool touching_gone = false, centres_gone = true;
  set_up_and_probe([&] {
    ZRV2_d_node* const centres = zrv2_find_equal_d_node_between(x.node, y.node);
    ZRV2_d_node* const touching = zrv2_find_equal_d_node_between(t1.node, t2.node);
    ASSERT_NE(centres, nullptr);
    ASSERT_NE(touching, nullptr);
    ASSERT_FALSE(released(touching));
    zrv2_prune_tangent_point_members(centres);
    touching_gone = released(touching);
    centres_gone = released(centres);
  });
  EXPECT_EQ(touching_gone, c.released);
  EXPECT_FALSE(centres_gone);  // the caller releases the member itself
}
INSTANTIATE_TEST_SUITE_P(Cases, TangentPointMembersTest,
                         ::testing::Values(TangentPointCase{"OneSide", false, true, true, true},
                                           TangentPointCase{"OtherSide", true, true, true, false},
                                           TangentPointCase{"RadiiFree", false, false, true, false},
                                           TangentPointCase{"OtherGroup", false, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

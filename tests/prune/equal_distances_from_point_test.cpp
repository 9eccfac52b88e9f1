// Equal distances from one point, built through the ZRV_ interface: the pass adds what two equal
// distances from a point imply (a perpendicular, a coincidence, identical points), releases what
// became implied, and the sketch then solves from moved starts.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_rules.h"
#include "prune/over_definition_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualDistancesFromPointTest : public EqualDistanceSketch {};

TEST_F(EqualDistancesFromPointTest, NoEqualDistancesOrNoInternalConstraintsChangeNothing) {
  const Node p = point(0, 0);
  const Node q = point(3, 0);
  join(ZRV_DISTANCE, p, q, 3.0);
  set_up_and_prune();
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, &root()->internal_d_list, 0), 0);
  ZRV2_d_node_list empty;
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, &empty, 3), 0);
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, nullptr, 3), 0);
}

// P at one group distance from a point Q and from a line M through Q: PQ is the perpendicular from P
// to M, so PQ gets a PERPENDICULAR to M and the distance from P to M goes. The sketch solves with P
// straight above Q at the distance.
TEST_F(EqualDistancesFromPointTest, PointAtGroupDistanceFromPointAndLineThroughItMakesFootPerpendicular) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2.2, 0.1);
  const Node p = point(3.1, 4.6);
  const Node l = line(2.5, 2, 0.2, 1);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_COINCIDENT, q, l);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_DISTANCE, p, q, 5.0);
  equal(p, q, p, m);
  set_up_and_prune();
  EXPECT_GE(added_between(PERPENDICULAR, l, m), 1);
  evaluate();
  EXPECT_NEAR(distance(p.owner, q.owner), 5.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(p.owner, m.owner)), 5.0, 1e-6);
  EXPECT_NEAR(dot_directions(l.owner, m.owner), 0.0, 1e-6);
  EXPECT_NEAR(side(q.owner, m.owner), 0.0, 1e-6);
}

// Without a line through P and Q nothing says which way PQ runs: no PERPENDICULAR is added.
TEST_F(EqualDistancesFromPointTest, WithoutLineThroughThePointsNoPerpendicularIsAdded) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2.2, 0.1);
  const Node p = point(3.1, 4.6);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_DISTANCE, p, q, 5.0);
  equal(p, q, p, m);
  set_up_and_prune();
  EXPECT_EQ(added_between(PERPENDICULAR, m, m), 0);
  int perpendiculars = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v->as_d_node() != nullptr && v->as_d_node()->kind == PERPENDICULAR) ++perpendiculars;
  });
  EXPECT_EQ(perpendiculars, 0);
}

// Three points on one line with |PQ| = |QX|: X on P's side of Q is P; on the other side it is not.
TEST_F(EqualDistancesFromPointTest, EqualDistanceOnOneRayMakesPointsCoincide) {
  struct Case {
    double x;        // start of X along the line (Q near 4, P fixed at 1)
    bool coincides;  // X is on P's side of Q
  };
  for (const Case c : {Case{1.5, true}, Case{7.2, false}}) {
    SCOPED_TRACE(c.x);
    // The ray test reads positions: the points start on one line, moved along it.
    const Node l = line(0, 1, 1, 0);
    const Node p = point(1, 1, true);
    const Node q = point(4.4, 1);
    const Node x = point(c.x, 1);
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, q, l);
    join(ZRV_COINCIDENT, x, l);
    join(ZRV_DISTANCE, p, q, 3.0);
    equal(p, q, q, x);
    set_up_and_prune();
    EXPECT_EQ(same(x.node, p.node), c.coincides);
    evaluate();
    EXPECT_NEAR(distance(q.owner, x.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(p.owner, q.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(p.owner, x.owner), c.coincides ? 0.0 : 6.0, 1e-6);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

}  // namespace

namespace {

// A right angle at P between a line along a fixed horizontal and its perpendicular, and the line QR
// held parallel to a fixed line at 30 degrees: equal legs would put QR at 45 degrees, so equal legs
// leave only P, Q and R as one point. Legs of two different groups say nothing of the kind.
class RightIsoscelesCornerTest : public EqualDistanceSketch {
 protected:
  struct Corner {
    Node p, q, r;
  };
  Corner build() {
    const Node horizontal = line(0, -5, 1, 0, true);
    const Node slanted = line(0, -8, std::cos(M_PI / 6), std::sin(M_PI / 6), true);
    const Node p = point(0.1, 0.2);
    const Node q = point(2.1, 0.1);
    const Node r = point(0.2, 2.9);
    const Node l1 = line(0, 0.15, 1, 0.02);
    const Node l2 = line(0.1, 1, 0.03, 1);
    const Node l3 = line(1, 1.5, -0.6, 1);
    join(ZRV_COINCIDENT, p, l1);
    join(ZRV_COINCIDENT, q, l1);
    join(ZRV_COINCIDENT, p, l2);
    join(ZRV_COINCIDENT, r, l2);
    join(ZRV_COINCIDENT, q, l3);
    join(ZRV_COINCIDENT, r, l3);
    join(ZRV_PARALLEL, l1, horizontal);
    join(ZRV_PERPENDICULAR, l2, l1);
    join(ZRV_PARALLEL, l3, slanted);
    return {p, q, r};
  }
};

TEST_F(RightIsoscelesCornerTest, EqualLegsAtAFixedAngleOtherThan45DegreesMakeOnePoint) {
  const Corner c = build();
  equal(c.p, c.q, c.p, c.r);
  set_up_and_prune();
  EXPECT_TRUE(same(c.p.node, c.q.node));
  EXPECT_TRUE(same(c.p.node, c.r.node));
}

TEST_F(RightIsoscelesCornerTest, LegsOfTwoGroupsMakeNothingIdentical) {
  const Corner c = build();
  const Node s = point(10, 10, true);
  const Node t = point(12, 10, true);
  const Node u = point(10, 20, true);
  const Node v = point(10, 23, true);
  equal(c.p, c.q, s, t);
  equal(c.p, c.r, u, v);
  set_up_and_prune();
  EXPECT_FALSE(same(c.p.node, c.q.node));
  EXPECT_FALSE(same(c.p.node, c.r.node));
  // |PQ| = 2 and |PR| = 3 at a right angle: QR runs at atan(3/2), not along the 30-degree line, so
  // the sketch is inconsistent as drawn; only the pass's decision is checked here.
}

// Q and R on a line L through P at one group distance and on one side of P are one point; o through R
// perpendicular to L, and u on o with E on the parallel C to L through B, |uB| = |BE| on one side of
// B, make u and E one point; the line G through Q and E is then o. The rule is judged on its own
// early in the pass: the rest of the pass reaches the same lines by other ways once Q and R are one.
class CollinearEqualDistancesTest : public EqualDistanceSketch {
 protected:
  struct Figure {
    Node p, q, r, u, b, e, o, g;
  };
  Figure build() {
    Figure f;
    const Node l = line(0, 0, 1, 0);
    f.p = point(0, 0, true);
    f.q = point(4, 0);
    f.r = point(4.2, 0);
    f.o = line(4.2, 1, 0, 1);
    f.u = point(4.2, 3);
    f.b = point(0, 3);
    f.e = point(4.1, 3);
    const Node c = line(0, 3, 1, 0);
    f.g = line(4, 1, 0.03, 1);
    join(ZRV_COINCIDENT, f.p, l);
    join(ZRV_COINCIDENT, f.q, l);
    join(ZRV_COINCIDENT, f.r, l);
    join(ZRV_COINCIDENT, f.r, f.o);
    join(ZRV_PERPENDICULAR, f.o, l);
    join(ZRV_COINCIDENT, f.u, f.o);
    join(ZRV_COINCIDENT, f.u, c);
    join(ZRV_COINCIDENT, f.b, c);
    join(ZRV_COINCIDENT, f.e, c);
    join(ZRV_PARALLEL, c, l);
    join(ZRV_COINCIDENT, f.q, f.g);
    join(ZRV_COINCIDENT, f.e, f.g);
    join(ZRV_PARALLEL, f.g, f.o);
    equal(f.p, f.q, f.p, f.r);
    return f;
  }
};

TEST_F(CollinearEqualDistancesTest, EqualDistancesOfOneGroupMakeTheCrossLinesIdentical) {
  const Figure f = build();
  equal(f.u, f.b, f.b, f.e);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_collinear_equal_distances_at(f.p.node, &root()->internal_d_list), 1);
    EXPECT_TRUE(same(f.o.node, f.g.node));
  });
}

TEST_F(CollinearEqualDistancesTest, DistancesOfTwoGroupsAtBLeaveTheCrossLinesApart) {
  const Figure f = build();
  const Node s = point(20, 20, true);
  const Node t = point(24, 20, true);
  const Node w = point(20, 30, true);
  const Node z = point(20, 34.5, true);
  equal(f.u, f.b, s, t);
  equal(f.b, f.e, w, z);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_collinear_equal_distances_at(f.p.node, &root()->internal_d_list), 0);
    EXPECT_FALSE(same(f.o.node, f.g.node));
  });
}

// P at one group distance from two fixed points: P lies on their symmetry axis, which a midpoint
// star states; the member to the second point goes. A second call adds nothing.
TEST_F(EqualDistancesFromPointTest, PointEquidistantFromTwoFixedPointsGetsAMidpointOnce) {
  const Node a = point(0, 0, true);
  const Node b = point(6, 0, true);
  const Node p = point(2.5, 3.3);
  equal(a, p, b, p);
  // Judged in the first round before the equal-distance rules (whose walker runs this same rule).
  set_up_and_probe([&] {
    ZRV2_g_node_list* const unknown = &root()->unknown_list;
    ZRV2_d_node_list* const internal = &root()->internal_d_list;
    EXPECT_EQ(zrv2_fixed_pair_midpoints_at(p.node, unknown, internal), 1);
    EXPECT_TRUE(p.node->is_midpoint_of(a.node, b.node));
    EXPECT_EQ(zrv2_fixed_pair_midpoints_at(p.node, unknown, internal), 0);
    EXPECT_EQ(zrv2_add_midpoint_if_free(p.node, a.node, a.node, unknown, internal), 0);
  });
}

// Three fixed points at one group distance give two of the three pairs (the second and third, the
// first and second, in group order); four give none.
class FixedRunMidpointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<int> {};

TEST_P(FixedRunMidpointsTest, MidpointsOfFixedRunsOfThreeButNotFour) {
  const int n = GetParam();
  const Node p = point(0.2, 0.1);
  std::vector<Node> ends;
  for (int k = 0; k < n; ++k) ends.push_back(point(5 * std::cos(k * 1.3), 5 * std::sin(k * 1.3), true));
  for (int k = 1; k < n; ++k) equal(p, ends[0], p, ends[k]);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_fixed_pair_midpoints_at(p.node, &root()->unknown_list, &root()->internal_d_list), n == 3 ? 1 : 0);
    int stars = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) stars += p.node->is_midpoint_of(ends[i].node, ends[j].node) ? 1 : 0;
    EXPECT_EQ(stars, n == 3 ? 2 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(RunLengths, FixedRunMidpointsTest, ::testing::Values(3, 4));

// P the right-angle corner of an isosceles right triangle PQR; QS and RD of one group, QS and RD both
// parallel to the line u through P, and SD square to them: Q and R are mirror images about u, and a
// SYMMETRIC says so. Without RD held parallel to QS the figure need not be mirrored: nothing.
class SymmetricPointPairsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricPointPairsTest, EqualLegsAndEqualParallelSidesMirrorTheLegEnds) {
  const bool parallel_sides = GetParam();
  const Node p = point(0, 0), q = point(-1, 1), r = point(1.05, 0.98);
  const Node s = point(-1, 3), d = point(1.02, 3.05);
  const Node l1 = line(0, 0, -1, 1), l2 = line(0, 0, 1, 1.02), u = line(0, 0, 0.01, 1);
  const Node t = line(-1, 1, 0, 1), f = line(1.05, 0.98, 0.02, 1), sd = line(-1, 3, 1, 0.01);
  for (const auto& [pt, ln] :
       {std::pair{p, l1}, {q, l1}, {p, l2}, {r, l2}, {p, u}, {q, t}, {s, t}, {r, f}, {d, f}, {s, sd}, {d, sd}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_PARALLEL, u, t);
  if (parallel_sides) join(ZRV_PARALLEL, f, t);
  join(ZRV_PERPENDICULAR, sd, t);
  equal(p, q, p, r);
  equal(q, s, r, d);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_symmetric_point_pairs_at(p.node, &root()->internal_d_list), parallel_sides ? 1 : 0);
    EXPECT_EQ(q.node->mirrors_through(r.node, u.node) != 0, parallel_sides);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, SymmetricPointPairsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "parallel" : "free"; });

}  // namespace

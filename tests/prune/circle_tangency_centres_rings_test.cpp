// Tangency configurations around circles (equal circles, common tangents, centres, mirrors and
// rings), on sketches built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nodes/ap_node.h"
#include "prune/circle_tangency_centres_rings.h"
#include "prune/circle_tangency_subrules.h"
#include "prune/tangent_chain_rules.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Two equal circles A and E: P1 on A, P2 on a line N through P1, the line U through P2 and E's centre
// parallel to the line M1 through P1 and A's centre, and the line V through the centres parallel to
// N. P1 cA cE P2 is a parallelogram, so |P2 cE| is A's radius and P2 on E is implied; with V not held
// parallel to N nothing is.
class ParallelogramCentresTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelogramCentresTest, PointOnTheSecondCircleIsImpliedByTheParallelogram) {
  const bool closed = GetParam();
  const Node a = circle(0, 0, 2);
  const Node e = circle(0.1, 3.1, 2);
  const Node ca = point(0, 0);
  const Node ce = point(0.1, 3.1);
  const Node p1 = point(2, 0);
  const Node p2 = point(2.1, 3);
  const Node m1 = line(0, 0, 1, 0);
  const Node n = line(2, 0, 0.02, 1);
  const Node u = line(0, 3, 1, 0.01);
  const Node v = line(0, 0, 0.01, 1);
  join(ZRV_CONCENTRIC, ca, a);
  join(ZRV_CONCENTRIC, ce, e);
  join(ZRV_EQUAL_RADIUS, a, e);
  for (const auto& [pt, g] :
       {std::pair{p1, a}, {p1, m1}, {ca, m1}, {p1, n}, {p2, n}, {p2, u}, {ce, u}, {ce, v}, {ca, v}})
    join(ZRV_COINCIDENT, pt, g);
  ZRV2_d_node* const p2_on_e = join(ZRV_COINCIDENT, p2, e);
  join(ZRV_PARALLEL, u, m1);
  if (closed) join(ZRV_PARALLEL, v, n);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_parallelogram_centres(a.node), closed ? 1 : 0);
    EXPECT_EQ(released(p2_on_e), closed);
  });
  // The whole sketch then solves: P2 still lies on E.
  evaluate();
  EXPECT_NEAR(distance(p2.owner, e.owner), e.owner->radius, 1e-6);
  EXPECT_NEAR(distance(p1.owner, a.owner), a.owner->radius, 1e-6);
  EXPECT_NEAR(a.owner->radius, e.owner->radius, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(FourthSide, ParallelogramCentresTest, ::testing::Bool());

// A and its mirror image A2 (centres mirrored about the vertical axis S, equal radii), a line M
// across S through A's centre, and B centred on M and S. A and B touch the line L; A2 touches F. With
// F held parallel to L, B touching F follows (B sits on the axis at the height of the centres, a radius
// from each line) and goes; with F free nothing follows.
class MirroredTangentLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredTangentLinesTest, CircleOnTheAxisTouchingTheMirroredLineIsImplied) {
  const bool parallel_lines = GetParam();
  const Node axis = line(0, 0, 0, 1, true);
  const Node a = circle(-3, 1, 1), ca = point(-3, 1);
  const Node a2 = circle(3, 1.02, 1.01), q = point(3, 1.02);
  const Node b = circle(0.02, 1, 1.03), cb = point(0.02, 1);
  const Node m = line(-3, 1, 1, 0.01);
  const Node l = line(0, 2, 1, 0), f = line(0, 0.01, 1, 0.01);
  join(ZRV_CONCENTRIC, ca, a);
  join(ZRV_CONCENTRIC, q, a2);
  join(ZRV_CONCENTRIC, cb, b);
  join(ZRV_EQUAL_RADIUS, a, a2);
  symmetric(ca, q, axis);
  join(ZRV_COINCIDENT, ca, m);
  join(ZRV_PERPENDICULAR, m, axis);
  join(ZRV_COINCIDENT, cb, m);
  join(ZRV_COINCIDENT, cb, axis);
  join(ZRV_TANGENT, a, l);
  join(ZRV_TANGENT, b, l);
  join(ZRV_TANGENT, a2, f);
  if (parallel_lines) join(ZRV_PARALLEL, f, l);
  ZRV2_d_node* const b_on_f = join(ZRV_TANGENT, b, f);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(released(b_on_f));
    EXPECT_EQ(zrv2_prune_mirrored_tangent_lines(a.node), parallel_lines ? 1 : 0);
    EXPECT_EQ(released(b_on_f), parallel_lines);
    EXPECT_EQ(zrv2_prune_mirrored_tangent_lines(a.node), 0) << "a second run finds the tangency gone";
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, MirroredTangentLinesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "parallel" : "free"; });

// Four equal circles in the corners of a rectangle of lines (L1 bottom, L2 left, L3 top, L4 right):
// A touches L1 and L2, D L2 and L3, E L3 and L4, J L4 and L1. The distance between A's and J's contact
// points on L1 equals that between D's and E's on L3 by the rectangle, so in a group of equal distances
// holding both (and a third pair elsewhere) the later, D's and E's, goes and the other two stay. With
// L4 not held parallel to L2, or with the group away from A's contact points and centre, nothing is
// released. With J of its own radius the ring still closes when the four pairs round it (A-J, A-D, D-E,
// E-J on the lines they share) are in one group: the last, E's and J's on L4, goes (and the sub-rule
// still answers 0: that release is not counted).
class TangentCircleRingTest : public EqualDistanceSketch, public ::testing::WithParamInterface<int> {};

TEST_P(TangentCircleRingTest, RepeatedEqualDistanceOfARingOfFourEqualCirclesGoes) {
  enum { kRing, kOpenRing, kAwayFromA, kOwnRadius };
  const int c = GetParam();
  const Node l1 = line(0, 0, 1, 0, true), l2 = line(0, 0, 0, 1, true);
  const Node l3 = line(0, 4, 1, 0.01), l4 = line(6, 0, c == kOpenRing ? 0.1 : 0.01, 1);
  join(ZRV_PARALLEL, l3, l1);
  if (c != kOpenRing) join(ZRV_PARALLEL, l4, l2);
  const Node a = circle(1, 1, 1), d = circle(1, 3, 1), e = circle(5, 3, 1), j = circle(5, 1, 1);
  for (const Node& k : {d, e}) join(ZRV_EQUAL_RADIUS, a, k);
  if (c != kOwnRadius) join(ZRV_EQUAL_RADIUS, a, j);
  // Each circle touches its two lines at a contact point held on both.
  auto touch = [&](const Node& k, const Node& ln, double x, double y) {
    join(ZRV_TANGENT, k, ln);
    const Node pt = point(x, y);
    join(ZRV_COINCIDENT, pt, k);
    join(ZRV_COINCIDENT, pt, ln);
    return pt;
  };
  const Node p1 = touch(a, l1, 1, 0), p2 = touch(a, l2, 0, 1), p3 = touch(d, l2, 0, 3);
  const Node p4 = touch(d, l3, 1, 4), p5 = touch(e, l3, 5, 4), p6 = touch(e, l4, 6, 3);
  const Node pn = touch(j, l4, 6, 1), pm = touch(j, l1, 5, 0);
  const Node u1 = point(10, 0), u2 = point(14, 0.1);
  const Node first = c == kAwayFromA ? p6 : p1, second = c == kAwayFromA ? pn : pm;
  equal(first, second, p4, p5);
  if (c == kOwnRadius) {
    equal(first, second, p2, p3);
    equal(first, second, p6, pn);
  } else {
    equal(first, second, u1, u2);
  }
  std::vector<ZRV2_d_node*> members;
  set_up_and_probe([&] {
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const dn = v->as_d_node();
      if (dn != nullptr && dn->kind == DISTANCE && dn->equal_dist_group_node() != nullptr && !released(dn))
        members.push_back(dn);
    });
    // The repeated first pair is one member once the earlier rules are through.
    ASSERT_EQ(members.size(), c == kOwnRadius ? 4u : 3u);
    EXPECT_EQ(zrv2_prune_tangent_circle_ring(a.node), c == kRing ? 1 : 0);
    auto between = [&](ZRV2_d_node* dn, const Node& x, const Node& y) {
      return (same(dn->first_end_node(), x.node) && same(dn->second_end_node(), y.node)) ||
             (same(dn->first_end_node(), y.node) && same(dn->second_end_node(), x.node));
    };
    for (ZRV2_d_node* dn : members)
      EXPECT_EQ(released(dn), (c == kRing && between(dn, p4, p5)) || (c == kOwnRadius && between(dn, p6, pn)));
  });
}

INSTANTIATE_TEST_SUITE_P(Ring, TangentCircleRingTest, ::testing::Values(0, 1, 2, 3));

// Four points P1..P4 of a circle A about cA mirrored round a ring (P1 to P2 about the vertical L1, P2
// to P3 about the horizontal L2, P3 to P4 about the vertical L3, P4 to P1 about the horizontal L4),
// equal circles E1 through P1, P2 and E2 through P3, P4 whose centre line K is perpendicular to the
// line M through the points where L2 and L4 meet A, and the points where E1 meets L1 and E2 meets L3
// mirrored about M through M's crossing with K: A's centre lies on M, and the ring adds that. With K
// not held perpendicular to M nothing is added.
class SymmetricRingTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricRingTest, CentreOfACircleWithAMirroredRingOfPointsLiesOnTheLineThroughTheAxes) {
  const bool perpendicular = GetParam();
  const Node a = circle(0, 0, 5), ca = point(0, 0.01);
  join(ZRV_CONCENTRIC, ca, a);
  const Node p1 = point(3, 4), p2 = point(-3, 4), p3 = point(-3, -4), p4 = point(3, -4);
  const Node l1 = line(0, 0, 0.01, 1), l2 = line(0, 0, 1, 0.01), l3 = line(0.02, 0, 0, 1), l4 = line(0, 0.02, 1, 0);
  for (const Node& pt : {p1, p2, p3, p4}) join(ZRV_COINCIDENT, pt, a);
  symmetric(p1, p2, l1);
  symmetric(p2, p3, l2);
  symmetric(p3, p4, l3);
  symmetric(p4, p1, l4);
  const Node i1 = point(5, 0), i2 = point(-5, 0), m = line(0, 0.03, 1, 0.02);
  for (const auto& [pt, l] : {std::pair{i1, l2}, {i2, l4}}) {
    join(ZRV_COINCIDENT, pt, l);
    join(ZRV_COINCIDENT, pt, a);
    join(ZRV_COINCIDENT, pt, m);
  }
  const double r = std::sqrt(13.0);
  const Node e1 = circle(0, 6, r), e2 = circle(0, -6, r), c1 = point(0, 6), c2 = point(0, -6);
  join(ZRV_CONCENTRIC, c1, e1);
  join(ZRV_CONCENTRIC, c2, e2);
  join(ZRV_EQUAL_RADIUS, e1, e2);
  for (const auto& [pt, e] : {std::pair{p1, e1}, {p2, e1}, {p3, e2}, {p4, e2}}) join(ZRV_COINCIDENT, pt, e);
  const Node k = line(0.01, 0, 0, 1), v = point(0, 0);
  join(ZRV_COINCIDENT, c1, k);
  join(ZRV_COINCIDENT, c2, k);
  if (perpendicular) join(ZRV_PERPENDICULAR, k, m);
  join(ZRV_COINCIDENT, v, m);
  join(ZRV_COINCIDENT, v, k);
  const Node w = point(0, 6 - r), x = point(0, r - 6);
  join(ZRV_COINCIDENT, w, e1);
  join(ZRV_COINCIDENT, w, l1);
  join(ZRV_COINCIDENT, x, e2);
  join(ZRV_COINCIDENT, x, l3);
  symmetric(w, x, m);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(added_between(COINCIDENT, m, ca), 0);
    EXPECT_EQ(zrv2_prune_tangent_chains_symmetric_ring(a.node, &root()->internal_d_list), perpendicular ? 1 : 0);
    EXPECT_EQ(added_between(COINCIDENT, m, ca), perpendicular ? 1 : 0);
    EXPECT_EQ(zrv2_prune_tangent_chains_symmetric_ring(a.node, nullptr), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(CentreLine, SymmetricRingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "perpendicular" : "free";
                         });

// Two rows of the same figure along the line L: A (radius 1) touching L and B (radius 2) above it,
// and the swapped figure beside them (a radius-2 circle about A's centre touching a radius-1 circle Z
// whose radius-2 partner touches a radius-1 circle about B's centre), whose swapped centre is Z's; the
// second row A2, B2, Z2 the same ten units on, with B's and B2's centres on a line M along L. The two
// swapped centres then lie on a line along L: with none through them a new line is made through both
// and held parallel to L; with one through them it is made parallel to L; when it is already, nothing
// is added, and the sub-rule's prune mode releases B's centre on M (the swapped centres' line is the
// nearer to L).
class TangentRowsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<int> {};

TEST_P(TangentRowsTest, SwappedCentresOfTwoRowsLieOnALineAlongTheRows) {
  enum { kNoLine, kFreeLine, kParallelLine };
  const int c = GetParam();
  const Node l = line(0, -1, 1, 0, true), m = line(0, 3, 1, 0.01);
  join(ZRV_PARALLEL, m, l);
  const double zx = std::sqrt(9.0 - 2.25);
  // One row: the radius-1 circles A, Z, W and the radius-2 circles B, A' (about A) and Z' (about Z).
  struct Row {
    Node a, z, w, b, a_wide, z_wide, cz;
    ZRV2_d_node* centre_on_m;
  };
  auto row = [&](double x) {
    Row r{circle(x, 0, 1), circle(x + zx, 1.5, 1), circle(x, 3, 1),    circle(x, 3, 2),
          circle(x, 0, 2), circle(x + zx, 1.5, 2), point(x + zx, 1.5), nullptr};
    const Node ca = point(x, 0), cb = point(x, 3);
    join(ZRV_CONCENTRIC, ca, r.a);
    join(ZRV_CONCENTRIC, cb, r.b);
    join(ZRV_CONCENTRIC, r.cz, r.z);
    join(ZRV_CONCENTRIC, r.a_wide, r.a);
    join(ZRV_CONCENTRIC, r.z_wide, r.z);
    join(ZRV_CONCENTRIC, r.w, r.b);
    join(ZRV_TANGENT, r.a, r.b);
    join(ZRV_TANGENT, r.a, l);
    join(ZRV_TANGENT, r.a_wide, r.z);
    join(ZRV_TANGENT, r.z_wide, r.w);
    r.centre_on_m = join(ZRV_COINCIDENT, cb, m);
    return r;
  };
  const Row r1 = row(0), r2 = row(10);
  // Ten equal radii (the rows sub-rule looks at nothing with fewer).
  for (const Node& k : {r1.z, r1.w, r2.a, r2.z, r2.w}) join(ZRV_EQUAL_RADIUS, r1.a, k);
  for (const Node& k : {r1.a_wide, r1.z_wide, r2.b, r2.a_wide, r2.z_wide}) join(ZRV_EQUAL_RADIUS, r1.b, k);
  const Node n = line(0, 1.5, 1, c == kFreeLine ? 0.02 : 0.0);
  if (c != kNoLine) {
    join(ZRV_COINCIDENT, r1.cz, n);
    join(ZRV_COINCIDENT, r2.cz, n);
  }
  if (c == kParallelLine) join(ZRV_PARALLEL, n, l);
  set_up_and_probe([&] {
    const auto lines = [&] {
      int count = 0;
      root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) { count += g->kind() == kGKindLine ? 1 : 0; });
      return count;
    };
    const int lines_before = lines();
    ASSERT_EQ(added_between(PARALLEL, n, l), 0);
    const int answer = zrv2_prune_tangent_chains_rows(r1.a.node, &root()->unknown_list, &root()->internal_d_list);
    EXPECT_EQ(answer, c == kParallelLine ? 0 : 1);
    EXPECT_EQ(lines() - lines_before, c == kNoLine ? 1 : 0);
    ZRV2_g_node* const through = zrv2_common_coincident_line(r1.cz.node, r2.cz.node, nullptr, nullptr);
    ASSERT_NE(through, nullptr);
    if (c == kNoLine) {
      EXPECT_NE(through, n.node);
      EXPECT_EQ(added_between(PARALLEL, Node{nullptr, through}, l), 1);
    } else {
      EXPECT_EQ(added_between(PARALLEL, n, l), c == kFreeLine ? 1 : 0);
    }
    if (c == kParallelLine) {
      ASSERT_FALSE(released(r1.centre_on_m));
      EXPECT_EQ(zrv2_prune_tangent_chains_rows(r1.a.node, nullptr, nullptr), 1);
      EXPECT_TRUE(released(r1.centre_on_m));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, TangentRowsTest, ::testing::Values(0, 1, 2));

TEST(CircleTangencyLookupsTest, EqualityLookupsTakeTheFirstPairThatHasOne) {
  EXPECT_EQ(zrv2_equal_constraint_between_either(nullptr, nullptr, nullptr, nullptr), nullptr);
  ZRV2_d_node* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(zrv2_prune_repeated_equal_constraints(none), 0);
  EXPECT_EQ(zrv2_point_on_both(nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// Two equal circles, each through the other's centre: one of the two COINCIDENT constraints says
// nothing more; exactly one goes and the sketch solves with the centres a radius apart.
class MutualCentresTest : public EqualDistanceSketch {};

TEST_F(MutualCentresTest, EqualCirclesThroughEachOthersCentreKeepOneCoincidence) {
  const Node a = circle(0, 0, 3, true);
  const Node e = circle(3.2, 0.3, 3.1);
  const Node ca = point(0, 0);
  const Node ce = point(3.2, 0.3);
  join(ZRV_CONCENTRIC, ca, a);
  join(ZRV_CONCENTRIC, ce, e);
  join(ZRV_EQUAL_RADIUS, a, e);
  ZRV2_d_node* const ca_on_e = join(ZRV_COINCIDENT, ca, e);
  ZRV2_d_node* const ce_on_a = join(ZRV_COINCIDENT, ce, a);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_mutual_centre_coincidence(a.node), 1);
    EXPECT_EQ((released(ca_on_e) ? 1 : 0) + (released(ce_on_a) ? 1 : 0), 1);
    EXPECT_EQ(zrv2_prune_mutual_centre_coincidence(e.node), 0);
  });
  evaluate();
  EXPECT_NEAR(e.owner->radius, 3.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, e.owner), 3.0, 1e-6);
}

// Two equal circles touching one line with their centres on a second line: the second tangency
// follows from the first when the centre line is parallel to the tangent; otherwise nothing.
class EqualTangentsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualTangentsTest, SecondTangencyFollowsWhenTheCentresRunParallelToTheLine) {
  const bool parallel_centres = GetParam();
  const Node x = line(0, 0, 1, 0, true);
  const Node y = line(0, 2, 1, 0.01);
  const Node a = circle(0, 2.1, 2);
  const Node b = circle(5, 2.05, 2.1);
  const Node ca = point(0, 2.1);
  const Node cb = point(5, 2.05);
  join(ZRV_CONCENTRIC, ca, a);
  join(ZRV_CONCENTRIC, cb, b);
  join(ZRV_EQUAL_RADIUS, a, b);
  join(ZRV_COINCIDENT, ca, y);
  join(ZRV_COINCIDENT, cb, y);
  if (parallel_centres) join(ZRV_PARALLEL, y, x);
  ZRV2_d_node* const a_on_x = join(ZRV_TANGENT, a, x);
  ZRV2_d_node* const b_on_x = join(ZRV_TANGENT, b, x);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_equal_tangents_to_common(a.node) + zrv2_prune_equal_tangents_to_common(b.node),
              parallel_centres ? 1 : 0);
    EXPECT_EQ((released(a_on_x) ? 1 : 0) + (released(b_on_x) ? 1 : 0), parallel_centres ? 1 : 0);
    // Fewer than three tangencies: the across-line and corner sub-rules look at nothing.
    EXPECT_EQ(zrv2_prune_equal_tangents_across_line(a.node), 0);
    EXPECT_EQ(zrv2_prune_equal_tangents_in_corner(a.node), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(CentreLine, EqualTangentsTest, ::testing::Bool());

// Two equal circles A and B, each touching two perpendicular lines L1 and L2, and touching each
// other. In neighbouring corners (on either side of L2 only) their centres are two radii apart, so
// the touching of A and B follows and goes; in opposite corners it does not follow and stays.
class EqualCirclesInCornersTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualCirclesInCornersTest, TouchingOfEqualCirclesInNeighbouringCornersIsImplied) {
  const bool neighbouring = GetParam();
  const Node l1 = line(0, 0, 1, 0, true);
  const Node l2 = line(0, 0, 0.01, 1);
  const Node a = circle(1.05, 1.02, 1);
  const Node b = neighbouring ? circle(-1.02, 1.03, 1.02) : circle(-1.03, -1.01, 1.02);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_EQUAL_RADIUS, a, b);
  for (const Node& c : {a, b}) {
    join(ZRV_TANGENT, c, l1);
    join(ZRV_TANGENT, c, l2);
  }
  ZRV2_d_node* const touching = join(ZRV_TANGENT, a, b);
  set_up_and_probe([&] {
    ASSERT_FALSE(released(touching));
    EXPECT_EQ(zrv2_prune_equal_tangents_in_corner(a.node), neighbouring ? 1 : 0);
    EXPECT_EQ(released(touching), neighbouring);
  });
}

INSTANTIATE_TEST_SUITE_P(Corners, EqualCirclesInCornersTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "neighbouring" : "opposite";
                         });

// A (radius 1) above the line X, E (radius 2) below it, both touching X; A2 of E's radius around A's
// centre and D of A's radius around E's centre touch a line Y parallel to X from either side. X puts
// the centres 1 + 2 apart across the lines, and so does Y: D touching Y is implied and goes. With Y
// not held parallel to X nothing follows.
class SwappedRadiiTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SwappedRadiiTest, SwappedRadiiBetweenParallelLinesImplyTheLastTangency) {
  const bool parallel_lines = GetParam();
  const Node x = line(0, 0, 1, 0, true), y = line(0, -1.02, 1, 0.01);
  const Node a = circle(0, 1, 1), a2 = circle(0, 1, 2.02);
  const Node e = circle(5, -2, 2), d = circle(5, -2, 1.01);
  join(ZRV_CONCENTRIC, a, a2);
  join(ZRV_CONCENTRIC, e, d);
  join(ZRV_EQUAL_RADIUS, a, d);
  join(ZRV_EQUAL_RADIUS, a2, e);
  if (parallel_lines) join(ZRV_PARALLEL, y, x);
  join(ZRV_TANGENT, a, x);
  join(ZRV_TANGENT, e, x);
  join(ZRV_TANGENT, a2, y);
  ZRV2_d_node* const last = join(ZRV_TANGENT, d, y);
  set_up_and_probe([&] {
    ASSERT_FALSE(released(last));
    EXPECT_EQ(zrv2_prune_swapped_tangents_through_parallel(a.node), parallel_lines ? 1 : 0);
    EXPECT_EQ(released(last), parallel_lines);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, SwappedRadiiTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "parallel" : "free"; });

// Equal circles A and B touching the line X, with circles A2 and D of one larger radius around their
// centres touching a line Y parallel to X on the same side: A's two touchings put its centre between
// the lines as D's and X's put B's, so B touching X follows and one of the two touchings of X goes.
// With Y not held parallel nothing follows.
class ConcentricPairTangentsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcentricPairTangentsTest, EqualCirclesWithConcentricPartnersOnAParallelShareTheLine) {
  const bool parallel_lines = GetParam();
  const Node x = line(0, 0, 1, 0, true), y = line(0, 4.03, 1, 0.01);
  const Node a = circle(0, 1, 1), a2 = circle(0, 1, 3.02);
  const Node b = circle(5, 1.05, 1.02), d = circle(5, 1.05, 2.99);
  join(ZRV_CONCENTRIC, a, a2);
  join(ZRV_CONCENTRIC, b, d);
  join(ZRV_EQUAL_RADIUS, a, b);
  join(ZRV_EQUAL_RADIUS, a2, d);
  if (parallel_lines) join(ZRV_PARALLEL, y, x);
  ZRV2_d_node* const a_on_x = join(ZRV_TANGENT, a, x);
  ZRV2_d_node* const b_on_x = join(ZRV_TANGENT, b, x);
  join(ZRV_TANGENT, a2, y);
  join(ZRV_TANGENT, d, y);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_equal_tangents_to_common(a.node), parallel_lines ? 1 : 0);
    EXPECT_EQ(static_cast<int>(released(a_on_x)) + static_cast<int>(released(b_on_x)), parallel_lines ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, ConcentricPairTangentsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "parallel" : "free"; });

// Equal circles A above and B below the line L through the centre of K, each touching K, L and the
// other: B is A's mirror image across L, so B touching L follows and goes. With B's radius its own
// nothing follows.
class AcrossLineTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(AcrossLineTest, EqualCirclesAcrossALineThroughACentreShareTheLine) {
  const bool equal_radii = GetParam();
  const double x = std::sqrt(8.0);
  const Node l = line(0, 0, 1, 0.01), k = circle(0, 0, 2, true), o = point(0, 0);
  const Node a = circle(x, 1.02, 1), b = circle(x + 0.05, -1.01, 1.03);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_COINCIDENT, o, l);
  if (equal_radii) join(ZRV_EQUAL_RADIUS, a, b);
  for (const Node& c : {a, b}) join(ZRV_TANGENT, c, k);
  join(ZRV_TANGENT, a, l);
  join(ZRV_TANGENT, a, b);
  ZRV2_d_node* const b_on_l = join(ZRV_TANGENT, b, l);
  set_up_and_probe([&] {
    ASSERT_FALSE(released(b_on_l));
    EXPECT_EQ(zrv2_prune_equal_tangents_across_line(a.node), equal_radii ? 1 : 0);
    EXPECT_EQ(released(b_on_l), equal_radii);
  });
}

INSTANTIATE_TEST_SUITE_P(Radii, AcrossLineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "equal" : "own"; });

}  // namespace

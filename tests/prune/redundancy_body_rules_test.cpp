// Rule bodies of the redundancy passes on one circle, one member or one point, each judged on its
// own right after the direction classes are drawn: a worked figure where the rule releases what the
// rest implies, and a near miss where it releases nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/circle_tangent_member_rules.h"
#include "prune/concentric_offset_rules.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_member_figure_rules.h"
#include "prune/inscribed_figure_rules.h"
#include "prune/symmetric_ladder_rule.h"

namespace {

using zrv_test::EqualDistanceSketch;

class RedundancyBodiesTest : public EqualDistanceSketch {};

// The offset of K and N (concentric) stated again between X and Y of the same two radii: the second
// member goes once both EQUAL_RADIUS ties stand; with one of them missing it stays.
class ConcentricOffsetsTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcentricOffsetsTest, SecondOffsetOfEqualRadiiGoes) {
  const bool both_ties = GetParam();
  const Node k = circle(0, 0, 5);
  const Node n = circle(0.1, 0, 3);
  const Node x = circle(20, 0, 5);
  const Node y = circle(20, 0.1, 3);
  join(ZRV_CONCENTRIC, k, n);
  join(ZRV_CONCENTRIC, x, y);
  join(ZRV_EQUAL_RADIUS, k, x);
  if (both_ties) join(ZRV_EQUAL_RADIUS, n, y);
  equal(k, n, x, y);
  ZRV2_d_node *kn = nullptr, *xy = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    kn = zrv2_find_equal_d_node_between(k.node, n.node);
    xy = zrv2_find_equal_d_node_between(x.node, y.node);
    ZRV2_stack<ZRV2_g_node> none;
    count = zrv2_prune_equal_concentric_offsets(k.node) + zrv2_prune_parallel_tangent_segments(k.node, none) +
            zrv2_prune_offset_tangent_segments(k.node, none);
  });
  ASSERT_NE(kn, nullptr);
  ASSERT_NE(xy, nullptr);
  EXPECT_EQ(count, both_ties ? 1 : 0);
  EXPECT_EQ(released(xy), both_ties);
}
INSTANTIATE_TEST_SUITE_P(Ties, ConcentricOffsetsTest, ::testing::Bool());

// The member from K's centre O to K (its radius) in the group of the distance from O to a tangent L
// of K, or of the distance from L to a line B through O: the radius member goes. Without the
// tangency, or with B not held through O, nothing does.
struct CentreRadiusCase {
  const char* name;
  bool tangent;
  bool to_line_b;  // the member repeating the radius runs from L to B, not from O to L
  bool b_through_centre;
  bool goes;
};
class CentreRadiusTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<CentreRadiusCase> {};

TEST_P(CentreRadiusTest, RadiusMemberRepeatingATangentDistanceGoes) {
  const CentreRadiusCase c = GetParam();
  const Node k = circle(0, 0, 5);
  const Node o = point(0.1, -0.1);
  const Node l = line(0, 5.2, 1, 0.01);
  const Node b = line(0, 0.2, 1, -0.01);
  join(ZRV_CONCENTRIC, o, k);
  if (c.tangent) join(ZRV_TANGENT, k, l);
  if (c.b_through_centre) join(ZRV_COINCIDENT, o, b);
  if (c.to_line_b)
    equal(o, k, l, b);
  else
    equal(o, k, o, l);
  ZRV2_d_node* radius = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    radius = zrv2_find_equal_d_node_between(o.node, k.node);
    count = zrv2_prune_centre_radius_member(k.node) + zrv2_prune_centre_on_circle_radius(k.node) +
            zrv2_prune_fixed_tangent_pair_member(k.node) + zrv2_prune_parallel_tangent_diameters(k.node);
  });
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(count, c.goes ? 1 : 0);
  EXPECT_EQ(released(radius), c.goes);
  // A released radius member is not added again by a later rule (the strip from L to B holds the
  // centre and touches K), so the loop settles instead of running to its cap.
  if (c.goes) {
    EXPECT_EQ(added_between(DISTANCE, o, k), 0);
  }
  EXPECT_LE(root()->prune_pass_count, 2);
}
INSTANTIATE_TEST_SUITE_P(Tangency, CentreRadiusTest,
                         ::testing::Values(CentreRadiusCase{"ToTheTangent", true, false, false, true},
                                           CentreRadiusCase{"NoTangency", false, false, false, false},
                                           CentreRadiusCase{"ToALineThroughTheCentre", true, true, true, true},
                                           CentreRadiusCase{"ToALineOffTheCentre", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An equilateral triangle A, B, E inscribed in K: with AB square to the line from the centre through
// E, A's incidence with AB follows. With B-E in a group of its own nothing goes.
class InscribedTriangleTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InscribedTriangleTest, IncidenceSquareToTheThirdCornerGoes) {
  const bool equilateral = GetParam();
  const double s = std::sqrt(3.0) / 2.0;
  const Node k = circle(0, 0, 2);
  const Node o = point(0, 0);
  const Node a = point(-2 * s, -1);
  const Node b = point(2 * s, -1);
  const Node e = point(0, 2);
  const Node ab = line(0, -1, 1, 0);
  const Node eo = line(0, 0, 0, 1);
  join(ZRV_CONCENTRIC, o, k);
  for (const Node& p : {a, b, e}) join(ZRV_COINCIDENT, p, k);
  ZRV2_d_node* const a_on_ab = join(ZRV_COINCIDENT, a, ab);
  join(ZRV_COINCIDENT, b, ab);
  join(ZRV_COINCIDENT, e, eo);
  join(ZRV_COINCIDENT, o, eo);
  join(ZRV_PERPENDICULAR, ab, eo);
  equal(a, b, a, e);
  if (equilateral) {
    equal(a, b, b, e);
  } else {
    const Node p = point(10, 10);
    const Node q = point(13, 10);
    equal(b, e, p, q);
  }
  int count = -1;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_inscribed_triangle(k.node) + zrv2_prune_radial_segments(k.node, links) +
            zrv2_prune_inscribed_pentagram(k.node, links);
  });
  EXPECT_EQ(count, equilateral ? 1 : 0);
  EXPECT_EQ(released(a_on_ab), equilateral);
}
INSTANTIATE_TEST_SUITE_P(Sides, InscribedTriangleTest, ::testing::Bool());

// The offset of Y2 from the fixed X2 repeats that of Y1 from the fixed X1 (equal radii, one side):
// the second member goes. A fixed radius that differs, or Y2 outside X2 where Y1 is inside X1,
// keeps it.
struct FixedOffsetCase {
  double x2_radius;
  double y2_radius;
  bool released;
};
class FixedConcentricOffsetsTest : public RedundancyBodiesTest,
                                   public ::testing::WithParamInterface<FixedOffsetCase> {};

TEST_P(FixedConcentricOffsetsTest, SecondOffsetGoesOnlyForTheSameFixedRadiusAndSide) {
  const FixedOffsetCase c = GetParam();
  const Node x1 = circle(0, 0, 5, true);
  const Node y1 = circle(0.1, 0, 3);
  const Node x2 = circle(20, 0, c.x2_radius, true);
  const Node y2 = circle(20.1, 0, c.y2_radius);
  join(ZRV_CONCENTRIC, x1, y1);
  join(ZRV_CONCENTRIC, x2, y2);
  join(ZRV_EQUAL_RADIUS, y1, y2);
  equal(x1, y1, x2, y2);
  // A third pair in the group keeps it open, so only what the rule releases goes.
  const Node p = point(0, 20);
  const Node q = point(2, 20);
  equal(x1, y1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  int count = -1;
  bool first_gone = true, second_gone = false;
  // Judged right after the rule: later passes of the round may release what other rules find implied
  // (with equal fixed radii and tied inner radii one offset always repeats the other).
  set_up_and_probe([&] {
    first = zrv2_find_equal_d_node_between(x1.node, y1.node);
    second = zrv2_find_equal_d_node_between(x2.node, y2.node);
    count = zrv2_prune_fixed_concentric_offsets(first) + zrv2_prune_regular_hexagon_side(first);
    first_gone = first != nullptr && released(first);
    second_gone = second != nullptr && released(second);
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, c.released ? 1 : 0);
  EXPECT_EQ(second_gone, c.released);
  EXPECT_FALSE(first_gone);
}
INSTANTIATE_TEST_SUITE_P(Cases, FixedConcentricOffsetsTest,
                         ::testing::Values(FixedOffsetCase{5.0, 3.0, true}, FixedOffsetCase{5.5, 3.0, false},
                                           FixedOffsetCase{5.0, 7.0, false}));

// Members between lines, and points without SYMMETRY, start nothing.
TEST_F(RedundancyBodiesTest, LineMembersAndPointsWithoutSymmetryStartNothing) {
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(0, 3, 1, 0);
  const Node p = point(0, 10);
  const Node q = point(4, 10);
  equal(l1, l2, p, q);
  int count = -1;
  set_up_and_probe([&] {
    ZRV2_d_node* const m = zrv2_find_equal_d_node_between(l1.node, l2.node);
    count = zrv2_prune_regular_hexagon_side(m) + zrv2_prune_symmetric_ladder_member(p.node) +
            zrv2_prune_fixed_concentric_offsets(m) + zrv2_prune_regular_hexagon_side(nullptr) +
            zrv2_prune_fixed_concentric_offsets(nullptr) + zrv2_prune_offset_curve_line_distance(nullptr) +
            zrv2_prune_symmetric_ladder_member(nullptr);
  });
  EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// Two perpendicular tangents of K touching at T1 and T2: T1's distance to the second tangent repeats
// T2's to the first; one of the two members goes. Without the perpendicular nothing goes.
class PerpendicularTangentsTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PerpendicularTangentsTest, SecondRadiusToATangentGoes) {
  const bool square = GetParam();
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2.1, 1, 0.02);
  const Node l2 = line(2.1, 0, 0.02, 1);
  const Node t1 = point(0.1, 2);
  const Node t2 = point(2, 0.1);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  if (square) join(ZRV_PERPENDICULAR, l1, l2);
  for (const auto& [p, g] : {std::pair{t1, k}, {t1, l1}, {t2, k}, {t2, l2}}) join(ZRV_COINCIDENT, p, g);
  equal(l2, t1, l1, t2);
  const Node p = point(10, 10);
  const Node q = point(12, 10);
  equal(l2, t1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    first = zrv2_find_equal_d_node_between(t1.node, l2.node);
    second = zrv2_find_equal_d_node_between(t2.node, l1.node);
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_perpendicular_tangent_member(k.node, links) + zrv2_prune_diameter_circle_member(k.node, links);
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, square ? 1 : 0);
  EXPECT_EQ((released(first) ? 1 : 0) + (released(second) ? 1 : 0), square ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Square, PerpendicularTangentsTest, ::testing::Bool());

// K and a concentric G; A-B along a radius is the offset; a member m-t of its group from K to G
// lies along a radius too, so the line m-t passes through the centre: that incidence goes. With m-t
// in a group of its own it stays.
class RadialSegmentsTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RadialSegmentsTest, IncidenceOfTheSecondRadialSegmentWithTheCentreGoes) {
  const bool grouped = GetParam();
  const Node k = circle(0, 0, 5);
  const Node g = circle(0.1, 0, 3);
  const Node o = point(0, 0.1);
  const Node a = point(5, 0.1);
  const Node b = point(3, -0.1);
  const Node m = point(0.1, 5);
  const Node t = point(-0.1, 3);
  const Node h = line(0, 0, 1, 0);
  const Node w = line(0, 0, 0, 1);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_CONCENTRIC, k, g);
  for (const auto& [p, x] : {std::pair{a, k}, {b, g}, {m, k}, {t, g}, {a, h}, {o, h}, {b, h}, {m, w}, {t, w}})
    join(ZRV_COINCIDENT, p, x);
  ZRV2_d_node* const centre_on_w = join(ZRV_COINCIDENT, o, w);
  if (grouped) {
    equal(a, b, m, t);
  } else {
    const Node p = point(10, 10);
    const Node q = point(12, 10);
    const Node r = point(10, 20);
    const Node u = point(12, 20);
    equal(a, b, p, q);
    equal(m, t, r, u);
  }
  int count = -1;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_radial_segments(k.node, links);
  });
  EXPECT_EQ(count, grouped ? 1 : 0);
  EXPECT_EQ(released(centre_on_w), grouped);
}
INSTANTIATE_TEST_SUITE_P(Grouping, RadialSegmentsTest, ::testing::Bool());

// A regular hexagon H1 ... H6 of side 2 whose sides are one group, H1H2 along l, H2H4 square to it,
// H4H5 and H3H6 parallel to it: the member of H4H5 goes. With H4H5 not held parallel, it stays.
class RegularHexagonTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegularHexagonTest, SideH4H5Goes) {
  const bool parallel_side = GetParam();
  const double r3 = std::sqrt(3.0);
  const Node h1 = point(0, 0);
  const Node h2 = point(2, 0.05);
  const Node h3 = point(3, r3);
  const Node h4 = point(2, 2 * r3);
  const Node h5 = point(0, 2 * r3);
  const Node h6 = point(-1, r3);
  const Node l = line(0, 0, 1, 0);
  const Node m = line(2, 0, 0, 1);
  const Node l45 = line(0, 2 * r3, 1, 0.01);
  const Node l36 = line(0, r3, 1, 0);
  for (const auto& [p, x] : {std::pair{h1, l}, {h2, l}, {h2, m}, {h4, m}, {h4, l45}, {h5, l45}, {h3, l36}, {h6, l36}})
    join(ZRV_COINCIDENT, p, x);
  join(ZRV_PERPENDICULAR, m, l);
  if (parallel_side) join(ZRV_PARALLEL, l45, l);
  join(ZRV_PARALLEL, l36, l);
  equal(h1, h2, h2, h3);
  equal(h1, h2, h3, h4);
  equal(h1, h2, h4, h5);
  equal(h1, h2, h5, h6);
  equal(h1, h2, h6, h1);
  ZRV2_d_node *e = nullptr, *side45 = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    e = zrv2_find_equal_d_node_between(h1.node, h2.node);
    side45 = zrv2_find_equal_d_node_between(h4.node, h5.node);
    if (e != nullptr && e->first_end_node() != h1.node) e = nullptr;
    count = e != nullptr ? zrv2_prune_regular_hexagon_side(e) : -2;
  });
  ASSERT_NE(side45, nullptr);
  EXPECT_EQ(count, parallel_side ? 1 : 0);
  EXPECT_EQ(released(side45), parallel_side);
}
INSTANTIATE_TEST_SUITE_P(Parallel, RegularHexagonTest, ::testing::Bool());

// Two tangents of K with fixed directions, square to each other, with fixed points F1 (on the first)
// and F2 (on the second) equally far from the other tangent: one of T1-F1 and T2-F2 goes. With
// F2 one unit further along, the distances differ and both stay. (Which of the two goes follows the
// order of K's tangents.)
struct FixedTangentPairCase {
  const char* name;
  bool balanced;  // each fixed point as far from the other tangent as the other is from its own
  bool parallel;  // the second tangent runs along the first, on the far side of K
};
class FixedTangentPairTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<FixedTangentPairCase> {};

TEST_P(FixedTangentPairTest, SecondFixedPointMemberGoes) {
  const FixedTangentPairCase c = GetParam();
  const Node base = line(0, -10, 1, 0, true);
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2.1, 1, 0.01);
  const Node l2 = c.parallel ? line(0, -2.1, 1, -0.01) : line(2.1, 0, 0.01, 1);
  const Node f1 = point(-5, 2, true);
  const Node f2 = c.parallel ? point(5, -2, true) : point(2, c.balanced ? -5 : -6, true);
  const Node t1 = point(0.1, 2);
  const Node t2 = c.parallel ? point(0.1, -2) : point(2, 0.1);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  join(ZRV_PARALLEL, l1, base);
  join(c.parallel ? ZRV_PARALLEL : ZRV_PERPENDICULAR, l2, base);
  for (const auto& [p, g] : {std::pair{f1, l1}, {f2, l2}, {t1, k}, {t1, l1}, {t2, k}, {t2, l2}})
    join(ZRV_COINCIDENT, p, g);
  equal(t1, f1, t2, f2);
  const Node p = point(10, 10);
  const Node q = point(15, 10);
  equal(t1, f1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    first = zrv2_find_equal_d_node_between(t1.node, f1.node);
    second = zrv2_find_equal_d_node_between(t2.node, f2.node);
    count = zrv2_prune_fixed_tangent_pair_member(k.node);
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const int expected = c.balanced && !c.parallel ? 1 : 0;
  EXPECT_EQ(count, expected);
  EXPECT_EQ((released(first) ? 1 : 0) + (released(second) ? 1 : 0), expected);
}
// Parallel tangents: F1 and F2 are each 4 from the other line, yet the lines cross nowhere and the
// rule leaves both members.
INSTANTIATE_TEST_SUITE_P(Balance, FixedTangentPairTest,
                         ::testing::Values(FixedTangentPairCase{"Balanced", true, false},
                                           FixedTangentPairCase{"Unbalanced", false, false},
                                           FixedTangentPairCase{"ParallelTangents", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A ladder over the parallel axes E (x = 0) and E2 (x = 10): rungs P-F and O-U across them on one
// line, rails F-Q and U-V parallel to the axes, steps Q-R and V-X, and mirror rungs R-K and X-Y, each
// pair of corresponding members in one group. The last step V-X repeats Q-R and goes. With X-Y in a
// group of its own it stays.
class SymmetricLadderTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void mirror(const Node& a, const Node& b, const Node& axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
};

TEST_P(SymmetricLadderTest, RepeatedStepGoes) {
  const bool tied = GetParam();
  const Node e = line(0, 0, 0, 1, true);
  const Node e2 = line(10, 0, 0, 1, true);
  const Node p = point(-2, 0.1);
  const Node f = point(2, -0.1);
  const Node q = point(2.1, 5);
  const Node r = point(-3, 8.1);
  const Node k = point(3, 7.9);
  const Node o = point(8, 0.1);
  const Node u = point(12, -0.1);
  const Node v = point(12.1, 5);
  const Node x = point(7, 8.1);
  const Node y = point(13, 7.9);
  const Node r1 = line(0, 0, 1, 0.01);
  const Node s1 = line(2, 0, 0.01, 1);
  const Node s2 = line(12, 0, 0.01, 1);
  const Node r2 = line(0, 8, 1, 0.01);
  for (const auto& [pt, g] :
       {std::pair{p, r1}, {f, r1}, {o, r1}, {u, r1}, {f, s1}, {q, s1}, {u, s2}, {v, s2}, {r, r2}, {k, r2}, {x, r2}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PERPENDICULAR, r1, e);
  join(ZRV_PERPENDICULAR, r2, e);
  join(ZRV_PARALLEL, s1, e);
  join(ZRV_PARALLEL, s2, e);
  mirror(p, f, e);
  mirror(r, k, e);
  mirror(o, u, e2);
  mirror(x, y, e2);
  equal(p, f, o, u);
  equal(f, q, u, v);
  equal(q, r, v, x);
  if (tied) {
    equal(r, k, x, y);
  } else {
    const Node a = point(30, 30);
    const Node b = point(35, 30);
    const Node c = point(30, 40);
    const Node d = point(36, 40);
    equal(r, k, a, b);
    equal(x, y, c, d);
  }
  ZRV2_d_node* step = nullptr;
  bool gone = false;
  int count = -1;
  // The mirror pairs become symmetry stars when the evaluation prepares its constraints, so the rule
  // is judged inside a whole evaluation, at the first round of the pass.
  Probe observer([&] {
    step = zrv2_find_equal_d_node_between(v.node, x.node);
    count = zrv2_prune_symmetric_ladder_member(p.node);
    gone = step != nullptr && released(step);
  });
  root()->prune_observer = &observer;
  evaluate();
  root()->prune_observer = nullptr;
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(count >= 1, tied);
  EXPECT_EQ(gone, tied);
}
INSTANTIATE_TEST_SUITE_P(Mirrors, SymmetricLadderTest, ::testing::Bool());

}  // namespace

namespace {

// A regular five-pointed star in K: outer points P0 ... P4 on K, star lines P(k)P(k+2), inner points
// where neighbouring star lines cross, and the ten segments from each inner point to its two outer
// neighbours in one group. At each inner point one of its two segments goes: five in all. With one
// star line missing nothing goes. With the centre known, a tangent of K at each outer point held
// parallel to the star line opposite it goes, and so does the centre's incidence with the line from
// the centre through each outer point held square to that star line: five more of each.
enum class Star { one_line_missing, whole, whole_with_tangents_and_radii };
class InscribedPentagramTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<Star> {};

TEST_P(InscribedPentagramTest, OneSegmentAtEachInnerPointGoes) {
  const bool whole = GetParam() != Star::one_line_missing;
  const bool extras = GetParam() == Star::whole_with_tangents_and_radii;
  const double pi = std::acos(-1.0);
  const double radius = 10.0;
  const Node k = circle(0, 0, radius);
  const Node o = point(0, 0);
  join(ZRV_CONCENTRIC, o, k);
  double px[5], py[5];
  std::vector<Node> outer;
  for (int i = 0; i < 5; ++i) {
    const double a = pi / 2 + 2 * pi * i / 5;
    px[i] = radius * std::cos(a);
    py[i] = radius * std::sin(a);
    outer.push_back(point(px[i], py[i]));
    join(ZRV_COINCIDENT, outer.back(), k);
  }
  // Star line i joins P(i) and P(i+2).
  std::vector<Node> lines;
  for (int i = 0; i < 5; ++i) {
    const int j = (i + 2) % 5;
    lines.push_back(line(px[i], py[i], px[j] - px[i], py[j] - py[i]));
    if (!whole && i == 4) continue;
    join(ZRV_COINCIDENT, outer[i], lines[i]);
    join(ZRV_COINCIDENT, outer[j], lines[i]);
  }
  // Inner point i where star lines i and i+1 cross; its outer neighbours are the two nearest outer
  // points.
  std::vector<ZRV2_d_node*> segments;
  std::vector<std::pair<Node, Node>> pairs;
  for (int i = 0; i < 5; ++i) {
    const int n = (i + 1) % 5;
    const double ax = px[i], ay = py[i], dx = px[(i + 2) % 5] - ax, dy = py[(i + 2) % 5] - ay;
    const double bx = px[n], by = py[n], ex = px[(n + 2) % 5] - bx, ey = py[(n + 2) % 5] - by;
    const double t = ((bx - ax) * ey - (by - ay) * ex) / (dx * ey - dy * ex);
    const double qx = ax + t * dx, qy = ay + t * dy;
    const Node q = point(qx, qy);
    if (whole || i != 4) join(ZRV_COINCIDENT, q, lines[i]);
    if (whole || n != 4) join(ZRV_COINCIDENT, q, lines[n]);
    int near[2] = {-1, -1};
    double best[2] = {1e9, 1e9};
    for (int m = 0; m < 5; ++m) {
      const double dist = std::hypot(px[m] - qx, py[m] - qy);
      if (dist < best[0]) {
        best[1] = best[0];
        near[1] = near[0];
        best[0] = dist;
        near[0] = m;
      } else if (dist < best[1]) {
        best[1] = dist;
        near[1] = m;
      }
    }
    pairs.emplace_back(q, outer[near[0]]);
    pairs.emplace_back(q, outer[near[1]]);
  }
  for (std::size_t i = 1; i < pairs.size(); ++i)
    equal(pairs[0].first, pairs[0].second, pairs[i].first, pairs[i].second);
  // Star line m - 1 joins P(m - 1) and P(m + 1): it is square to the radius through P(m).
  std::vector<ZRV2_d_node*> tangencies, centre_incidences;
  if (extras) {
    for (int m = 0; m < 5; ++m) {
      const Node& opposite = lines[(m + 4) % 5];
      const Node tangent = line(px[m], py[m], -py[m], px[m]);
      join(ZRV_COINCIDENT, outer[m], tangent);
      tangencies.push_back(join(ZRV_TANGENT, tangent, k));
      join(ZRV_PARALLEL, tangent, opposite);
      const Node radial = line(0, 0, px[m], py[m]);
      join(ZRV_COINCIDENT, outer[m], radial);
      centre_incidences.push_back(join(ZRV_COINCIDENT, o, radial));
      join(ZRV_PERPENDICULAR, radial, opposite);
    }
  }
  int count = -1;
  int gone = 0;
  int inner_with_one_gone = 0;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    std::vector<ZRV2_d_node*> members;
    for (const auto& [q, p] : pairs) members.push_back(zrv2_find_equal_d_node_between(q.node, p.node));
    count = zrv2_prune_inscribed_pentagram(k.node, links);
    for (std::size_t i = 0; i < members.size(); i += 2) {
      const int here = (members[i] != nullptr && released(members[i]) ? 1 : 0) +
                       (members[i + 1] != nullptr && released(members[i + 1]) ? 1 : 0);
      gone += here;
      inner_with_one_gone += here == 1 ? 1 : 0;
    }
  });
  EXPECT_EQ(count, whole ? (extras ? 15 : 5) : 0);
  EXPECT_EQ(gone, whole ? 5 : 0);
  EXPECT_EQ(inner_with_one_gone, whole ? 5 : 0);
  for (std::size_t m = 0; m < tangencies.size(); ++m) {
    EXPECT_TRUE(released(tangencies[m])) << "tangent at outer point " << m;
    EXPECT_TRUE(released(centre_incidences[m])) << "radius through outer point " << m;
  }
}
INSTANTIATE_TEST_SUITE_P(Lines, InscribedPentagramTest,
                         ::testing::Values(Star::one_line_missing, Star::whole, Star::whole_with_tangents_and_radii));

}  // namespace

namespace {

// Line L touches K and K2 at P and Q; L2, parallel to L, touches D (concentric with K) and D2
// (concentric with K2) at T and U: T-U, in the group of P-Q, goes. Without L2 held parallel it stays.
class ParallelTangentSegmentsTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelTangentSegmentsTest, SecondTouchingSegmentGoes) {
  const bool held = GetParam();
  const Node k = circle(0, 0, 2);
  const Node k2 = circle(10, 0, 2);
  const Node d = circle(0, 0.1, 4);
  const Node d2 = circle(10, -0.1, 4);
  const Node l = line(0, 2, 1, 0);
  const Node l2 = line(0, 4, 1, 0.02);
  const Node p = point(0, 2);
  const Node q = point(10, 2);
  const Node t = point(0, 4);
  const Node u = point(10, 4);
  join(ZRV_CONCENTRIC, k, d);
  join(ZRV_CONCENTRIC, k2, d2);
  for (const auto& [c, x] : {std::pair{k, l}, {k2, l}, {d, l2}, {d2, l2}}) join(ZRV_TANGENT, c, x);
  for (const auto& [pt, g] : {std::pair{p, k}, {p, l}, {q, k2}, {q, l}, {t, d}, {t, l2}, {u, d2}, {u, l2}})
    join(ZRV_COINCIDENT, pt, g);
  if (held) join(ZRV_PARALLEL, l2, l);
  equal(p, q, t, u);
  const Node a = point(20, 20);
  const Node b = point(30, 20);
  equal(p, q, a, b);
  ZRV2_d_node* second = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    second = zrv2_find_equal_d_node_between(t.node, u.node);
    ZRV2_stack<ZRV2_g_node> around;
    around.push(k.node);
    around.push(d.node);
    count = zrv2_prune_parallel_tangent_segments(k.node, around);
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, held ? 1 : 0);
  EXPECT_EQ(released(second), held);
}
INSTANTIATE_TEST_SUITE_P(Parallel, ParallelTangentSegmentsTest, ::testing::Bool());

}  // namespace

namespace {

// A-B along the tangent of K at A; the line through B square to AB carries D; D-E parallel to AB
// touches, at E, a circle F concentric with K: D-E is as long as A-B and its member goes. With F not
// concentric with K it stays.
class TangentNormalOffsetsTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentNormalOffsetsTest, SegmentToTheConcentricTangentGoes) {
  const bool around = GetParam();
  const Node k = circle(0, 0, 2);
  const Node f = circle(0.1, 0, 4);
  const Node a = point(0, 2);
  const Node b = point(5, 2.1);
  const Node d = point(5.1, 4);
  const Node e = point(0, 4.1);
  const Node ab = line(0, 2, 1, 0);
  const Node m = line(5, 0, 0, 1);
  const Node de = line(0, 4, 1, 0.01);
  if (around) join(ZRV_CONCENTRIC, k, f);
  join(ZRV_TANGENT, k, ab);
  join(ZRV_TANGENT, f, de);
  join(ZRV_PERPENDICULAR, m, ab);
  join(ZRV_PARALLEL, de, ab);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, ab}, {b, ab}, {b, m}, {d, m}, {d, de}, {e, de}, {e, f}})
    join(ZRV_COINCIDENT, pt, g);
  equal(a, b, d, e);
  const Node p = point(20, 20);
  const Node q = point(25, 20);
  equal(a, b, p, q);
  ZRV2_d_node* second = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    second = zrv2_find_equal_d_node_between(d.node, e.node);
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_tangent_normal_offsets(k.node, links);
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, around ? 1 : 0);
  EXPECT_EQ(released(second), around);
}
INSTANTIATE_TEST_SUITE_P(Concentric, TangentNormalOffsetsTest, ::testing::Bool());

}  // namespace

namespace {

// Two parallel tangents of K touching at A and T, with a member L1-L2 between them; a circle V about A
// through T has the same diameter as radius, and V's member to A in the group of L1-L2 goes. With T
// not on V it stays.
class DiameterCircleTest : public RedundancyBodiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiameterCircleTest, RadiusOfTheCircleThroughTheOtherTouchingPointGoes) {
  const bool through = GetParam();
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2, 1, 0);
  const Node l2 = line(0, -2.1, 1, 0.01);
  const Node a = point(0, 2);
  const Node t = point(0.1, -2);
  const Node v = circle(0, 2.1, 4);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  join(ZRV_CONCENTRIC, v, a);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, l1}, {t, k}, {t, l2}}) join(ZRV_COINCIDENT, pt, g);
  if (through) join(ZRV_COINCIDENT, t, v);
  equal(l1, l2, v, a);
  const Node p = point(20, 20);
  const Node q = point(24, 20);
  equal(l1, l2, p, q);
  ZRV2_d_node* radius = nullptr;
  int count = -1;
  set_up_and_probe([&] {
    radius = zrv2_find_equal_d_node_between(v.node, a.node);
    ZRV2_stack<ZRV2_h_node> links;
    k.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_diameter_circle_member(k.node, links);
  });
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(count >= 1, through);
  EXPECT_EQ(released(radius), through);
}
INSTANTIATE_TEST_SUITE_P(Through, DiameterCircleTest, ::testing::Bool());

}  // namespace


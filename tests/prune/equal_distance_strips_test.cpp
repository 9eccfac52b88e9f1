// Equal distances between lines and point pairs, on sketches built through the ZRV_ interface: the
// width of a strip measured again between a point of each side, two points at one distance from a
// line, and two anchored lines at one distance from a third. Each rule is read once the pass has
// drawn the classes, before any equal-distance rule of the pass has run.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

// A on M and B on N with |AB| the width of the strip M-N (one group): AB is the common
// perpendicular, and once that is said the A-B member repeats the strip's and goes. With B off N the
// segment may run slanted: nothing.
class StripCrossingTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(StripCrossingTest, SegmentOfTheStripWidthBetweenItsSidesIsPerpendicular) {
  const bool on_both_sides = GetParam();
  const Node m = line(0, 0, 1, 0, true), n = line(0, 3, 1, 0.01);
  const Node a = point(1, 0), b = point(1.5, 3.1);
  const Node ab = line(1, 0, 0.15, 1);
  join(ZRV_COINCIDENT, a, m);
  if (on_both_sides) join(ZRV_COINCIDENT, b, n);
  join(ZRV_COINCIDENT, a, ab);
  join(ZRV_COINCIDENT, b, ab);
  join(ZRV_PARALLEL, n, m);
  equal(m, n, a, b);
  set_up_and_probe([&] {
    ZRV2_d_node* const repeated = zrv2_find_equal_d_node_between(a.node, b.node);
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(zrv2_strip_crossing_perpendiculars_at(m.node, &root()->internal_d_list), on_both_sides ? 1 : 0);
    EXPECT_EQ(ab.node->opposite_direction_class(m.node) != 0, on_both_sides);
    EXPECT_EQ(released(repeated), on_both_sides);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, StripCrossingTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "on_both_sides" : "off_one_side";
});

// P and Q at one group distance from M, joined by the line N and a distance of the sketch: on one
// side of M, N runs parallel to M and the equality goes; on either side nothing.
class EquidistantPointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EquidistantPointsTest, PointsAtOneDistanceOnOneSideLieOnAParallel) {
  const bool one_side = GetParam();
  const double qy = one_side ? 2.3 : -2.1;
  const Node m = line(0, 0, 1, 0, true);
  const Node p = point(0, 2), q = point(4, qy);
  const Node nl = line(0, 2, 4, qy - 2);
  join(ZRV_COINCIDENT, p, nl);
  join(ZRV_COINCIDENT, q, nl);
  join(ZRV_DISTANCE, p, q, 4.0);
  equal(m, p, m, q);
  set_up_and_probe([&] {
    ZRV2_d_node* const to_p = zrv2_find_equal_d_node_between(m.node, p.node);
    ZRV2_d_node* const to_q = zrv2_find_equal_d_node_between(m.node, q.node);
    ASSERT_NE(to_p, nullptr);
    ASSERT_NE(to_q, nullptr);
    EXPECT_EQ(zrv2_prune_equidistant_point_parallels(&root()->internal_d_list), one_side ? 1 : 0);
    EXPECT_EQ(nl.node->same_direction_class(m.node) != 0, one_side);
    // The equality had these two members only: with one repeated, it says nothing and goes whole.
    EXPECT_EQ(released(to_p) && released(to_q), one_side);
    EXPECT_EQ(released(to_p) || released(to_q), one_side);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, EquidistantPointsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "one_side" : "either_side";
                         });

// Two fixed lines M and N at one group distance from L: on either side of L they are mirror images
// about it (a SYMMETRIC says so); both on one side they are not.
class SymmetricLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricLinesTest, AnchoredLinesAtOneDistanceOnEitherSideMirror) {
  const bool either_side = GetParam();
  const Node l = line(0, 0.1, 1, 0.01);
  const Node m = line(0, 2, 1, 0, true), n = line(0, either_side ? -2 : 4, 1, 0, true);
  equal(l, m, l, n);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_symmetric_line_pairs_at(l.node, &root()->internal_d_list), either_side ? 1 : 0);
    EXPECT_EQ(m.node->mirrors_through(n.node, l.node) != 0, either_side);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, SymmetricLinesTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "either_side" : "one_side";
});

// The strip M-N and a line c through a point X of M, with the gap from c to e in the strip's group;
// e meets N at f, and X f stands square to M: c, X's line at the strip width from a line through f,
// can only be M. Without the square X f the lines stay two.
class ParallelPairIdentityTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelPairIdentityTest, LineThroughAPointOfTheStripAtItsWidthIsTheStripSide) {
  const bool square = GetParam();
  const Node m = line(0, 0, 1, 0, true), n = line(0, 3, 1, 0.01);
  const Node c = line(0, 0, 1, 0.05), e = line(0, 3.1, 1, 0.04);
  const Node x = point(0, 0), f = point(0.05, 3.05);
  const Node g = line(0, 0, 0.02, 1);
  for (const auto& [pt, ln] : {std::pair{x, m}, {x, c}, {x, g}, {f, n}, {f, e}, {f, g}}) join(ZRV_COINCIDENT, pt, ln);
  if (square) join(ZRV_PERPENDICULAR, g, m);
  equal(m, n, c, e);
  set_up_and_probe([&] {
    ZRV2_d_node* const strip = zrv2_find_equal_d_node_between(m.node, n.node);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(zrv2_parallel_pair_identities_at(strip, &root()->internal_d_list), square ? 1 : 0);
    EXPECT_EQ(m.node->identity_class > 0 && m.node->identity_class == c.node->identity_class, square);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, ParallelPairIdentityTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "square" : "slanted"; });

// X and Y on L, the lines M through X and N through Y square to L, e on M and g with |eg| = |XY| (one
// group) on a parallel to L, and t through g parallel to N: on Y's side of M, t stands where N does
// and the two are one line. With g on the other side of M they are not.
class StripIdenticalLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(StripIdenticalLinesTest, ParallelAtTheSegmentLengthFromTheStripSideIsTheOtherSide) {
  const bool same_side = GetParam();
  const double gx = same_side ? 4.1 : -3.9;
  const Node l = line(0, 0, 1, 0), m = line(0, 0, 0.01, 1), n = line(4, 0, 0.02, 1);
  const Node eg = line(0, 2, 1, 0.02), t = line(gx, 2, 0.03, 1);
  const Node x = point(0, 0), y = point(4, 0), e = point(0, 2), g = point(gx, 2.05);
  for (const auto& [pt, ln] : {std::pair{x, l}, {y, l}, {x, m}, {e, m}, {y, n}, {e, eg}, {g, eg}, {g, t}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PERPENDICULAR, m, l);
  join(ZRV_PERPENDICULAR, n, l);
  join(ZRV_PARALLEL, eg, l);
  join(ZRV_PARALLEL, t, n);
  equal(x, y, e, g);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_strip_identical_lines(&root()->internal_d_list), same_side ? 1 : 0);
    EXPECT_EQ(n.node->identity_class > 0 && n.node->identity_class == t.node->identity_class, same_side);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, StripIdenticalLinesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "same_side" : "other_side";
                         });

}  // namespace

// Parallel chords of two concentric circles joined end to end by equal-distance paths: with the
// chords on one line through both circles, |P1 G| = |P2 T| follows from the circles and the chords,
// so the second member goes; members of different groups, or a second circle not concentric with the
// first, release nothing. A circle's points are met in position order (by x, then by y): in the
// "drawn_against" case X's chord stands upright and is met upwards, while Y's, drawn slightly
// slanted, is met left to right and so downwards; P1 must still be paired with G and P2 with T.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/point_circle_ring_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct ChordCase {
  const char* name;
  bool concentric;
  bool one_group;
  bool drawn_against;
  int released;
};

class ParallelChordPathsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ParallelChordPathsTest, SecondPathMemberFollowsFromTheFirst) {
  const ChordCase& c = GetParam();
  const Node x = circle(0, 0, 5);
  const Node y = circle(0, 0, std::sqrt(116.0));
  const Node ox = point(0, 0);
  // Along y = 4, or upright along x = 4 with Y's chord leaning against X's.
  const bool up = c.drawn_against;
  const Node d = up ? line(4, 0, 0, 1) : line(0, 4, 1, 0);
  const Node p1 = up ? point(4, -3) : point(-3, 4);
  const Node p2 = up ? point(4, 3) : point(3, 4);
  const Node g = up ? point(4.05, -10) : point(-10, 4);
  const Node t = up ? point(3.95, 10) : point(10, 4);
  for (const Node& p : {p1, p2}) join(ZRV_COINCIDENT, p, x);
  for (const Node& p : {g, t}) join(ZRV_COINCIDENT, p, y);
  for (const Node& p : {p1, p2, g, t}) join(ZRV_COINCIDENT, p, d);
  join(ZRV_CONCENTRIC, ox, x);
  if (c.concentric) {
    join(ZRV_CONCENTRIC, x, y);
  } else {
    const Node other = point(0, 0);
    join(ZRV_CONCENTRIC, other, y);
  }
  const Node q1 = point(30, 0);
  const Node q2 = point(37, 0);
  const Node r1 = point(40, 0);
  const Node r2 = point(47, 0);
  equal(p1, g, q1, q2);
  if (c.one_group) {
    equal(p2, t, q1, q2);
  } else {
    equal(p2, t, r1, r2);
  }
  set_up_and_probe([&] {
    ZRV2_d_node* const second = zrv2_find_equal_d_node_between(p2.node, t.node);
    ZRV2_d_node* const first = zrv2_find_equal_d_node_between(p1.node, g.node);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zrv2_prune_parallel_chord_paths(x.node), c.released);
    EXPECT_EQ(released(second), c.released == 1);
    EXPECT_FALSE(released(first));
  });
}

INSTANTIATE_TEST_SUITE_P(Figures, ParallelChordPathsTest,
                         ::testing::Values(ChordCase{"implied", true, true, false, 1},
                                           ChordCase{"two_groups", true, false, false, 0},
                                           ChordCase{"not_concentric", false, true, false, 0},
                                           ChordCase{"drawn_against", true, true, true, 1}),
                         [](const ::testing::TestParamInfo<ChordCase>& info) { return std::string(info.param.name); });

}  // namespace

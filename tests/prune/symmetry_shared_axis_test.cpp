// Several mirrored pairs about one axis. Geometries of different pairs at one place have partners at
// one place (one point, or concentric); geometries of different pairs that are parallel or at right
// angles have partners related in the same way.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Pairs (P1, Q1) and (P2, Q2) about the y axis, P1 and P2 at one place: two points centred on one
// circle, or a point and a circle centred there.
class SharedAxisPositionTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SharedAxisPositionTest, PartnersOfCoLocatedGeometriesShareAPlace) {
  const bool second_is_circle = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node p1 = point(-3, 1), q1 = point(3, 1);
  const Node p2 = second_is_circle ? circle(-3, 1, 2) : point(-3, 1);
  const Node q2 = second_is_circle ? circle(3.2, 1, 2) : point(3.2, 1);
  if (second_is_circle) {
    join(ZRV_CONCENTRIC, p1, p2);
  } else {
    const Node c = circle(-3, 1, 4);
    join(ZRV_CONCENTRIC, p1, c);
    join(ZRV_CONCENTRIC, p2, c);
  }
  symmetric(p1, q1, x);
  symmetric(p2, q2, x);
  set_up_stars_and_probe([&] {
    const int concentric = added_between(CONCENTRIC, q1, q2);
    ASSERT_FALSE(same(q1.node, q2.node));
    ASSERT_EQ(q1.node->same_location_class(q2.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_shared_axis(&root()->internal_d_list), 1);
    EXPECT_EQ(same(q1.node, q2.node), !second_is_circle);
    EXPECT_EQ(added_between(CONCENTRIC, q1, q2) - concentric, second_is_circle ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedAxisPositionTest, ::testing::Bool());

// Pairs of lines (L1, M1) and (L2, M2) about the y axis with L1 and L2 told parallel or at right
// angles: the partners get the same relation.
class SharedAxisDirectionTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(SharedAxisDirectionTest, PartnersOfRelatedLinesAreRelatedAlike) {
  const bool right_angle = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node l1 = line(-3, 0, 1, 1), m1 = line(3, 0, -1, 1);
  const Node l2 = right_angle ? line(-5, 0, 1, -1) : line(-5, 0, 1, 1.1);
  const Node m2 = right_angle ? line(5, 0, -1, -1) : line(5, 0, -1, 1.1);
  join(right_angle ? ZRV_PERPENDICULAR : ZRV_PARALLEL, l1, l2);
  symmetric(l1, m1, x);
  symmetric(l2, m2, x);
  set_up_stars_and_probe([&] {
    const int kind = right_angle ? PERPENDICULAR : PARALLEL;
    const int before = added_between(kind, m1, m2);
    EXPECT_EQ(zrv2_prune_symmetry_shared_axis(&root()->internal_d_list), 1);
    EXPECT_EQ(added_between(kind, m1, m2) - before, 1);
    // A second run finds the partners related already.
    EXPECT_EQ(zrv2_prune_symmetry_shared_axis(&root()->internal_d_list), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Relations, SharedAxisDirectionTest, ::testing::Bool());

// Line A mirrored to B about the y axis X and to M about G. Reflections about two perpendicular
// lines turn a direction alike, so with G told perpendicular to X the rule makes M parallel to B; at
// a free angle nothing follows. Told M parallel to B, prune mode reduces the star of A and M once.
struct DirectionPairCase {
  const char* name;
  bool g_right_angle;
  bool m_parallel_told;
  bool prune_mode;
  int result;
  int parallels_added;
};

class DirectionPairsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<DirectionPairCase> {};

TEST_P(DirectionPairsTest, ImageAboutAPerpendicularAxisIsParallelToThePartner) {
  const DirectionPairCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node g = line(0, -6, 1, 0.05);
  const Node a = line(-3, 0, 1, 2), b = line(3, 0, -1, 2);
  const Node m = line(-3, -12, -1, 2);
  if (c.g_right_angle) join(ZRV_PERPENDICULAR, g, x);
  if (c.m_parallel_told) join(ZRV_PARALLEL, m, b);
  symmetric(a, b, x);
  symmetric(a, m, g);
  set_up_stars_and_probe([&] {
    const int before = added_between(PARALLEL, m, b);
    ZRV2_d_node_list* const target = c.prune_mode ? nullptr : &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_symmetry_direction_pairs(&root()->internal_d_list, target), c.result);
    EXPECT_EQ(added_between(PARALLEL, m, b) - before, c.parallels_added);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, DirectionPairsTest,
                         ::testing::Values(DirectionPairCase{"perpendicular_axis_adds_the_parallel", true, false, false,
                                                             1, 1},
                                           DirectionPairCase{"free_axis_adds_nothing", false, false, false, 0, 0},
                                           DirectionPairCase{"parallel_known_adds_nothing", true, true, false, 0, 0},
                                           DirectionPairCase{"prune_reduces_the_star", true, true, true, 1, 0}),
                         [](const ::testing::TestParamInfo<DirectionPairCase>& info) { return info.param.name; });

}  // namespace

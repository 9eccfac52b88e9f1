// The per-geometry dispatchers and their passes over chords, rectangles and tangent grids, on
// sketches built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_rules.h"
#include "prune/equal_path_search.h"
#include "prune/over_definition_rules.h"
#include "prune/redundancy_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

class RedundancyPassesTest : public EqualDistanceSketch {
 protected:
  // The members of the first equal-distance group node of the list, in member-list order.
  std::vector<ZRV2_d_node*> members() {
    std::vector<ZRV2_d_node*> out;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d)) out.push_back(d);
    });
    return out;
  }
};

TEST_F(RedundancyPassesTest, WithoutEqualDistancesNeitherDispatcherLooksAtANode) {
  const Node a = point(0, 0);
  const Node b = point(3, 0);
  join(ZRV_DISTANCE, a, b, 3.0);
  set_up();
  EXPECT_EQ(zrv2_prune_point_circle_rules(&root()->unknown_list, 0, a.node->context), 0);
  EXPECT_EQ(zrv2_prune_redundancy_passes(&root()->unknown_list, &root()->internal_d_list, 0), 0);
  EXPECT_EQ(zrv2_prune_point_circle_rules(nullptr, 2, a.node->context), 0);
  EXPECT_EQ(zrv2_prune_redundancy_passes(nullptr, nullptr, 2), 0);
  zrv2_run_point_line_circle_equal_distance_pass(nullptr, nullptr);
}

// Two members of one group between fixed points, measured within the linear resolution of each
// other: with a rigid SET in the system the one visited later (earlier in the member list) goes; two
// resolutions apart neither does, and without a rigid SET nothing is looked at.
class RigidMembersTest : public EqualDistanceSketch, public ::testing::WithParamInterface<std::pair<double, bool>> {};

TEST_P(RigidMembersTest, EqualMembersBetweenFixedPointsRepeatEachOther) {
  const double gap = GetParam().first;
  const bool rigid_set = GetParam().second;
  const double linear = 1e-8;
  const Node a = point(0, 0, true);
  const Node b = point(3, 0, true);
  const Node c = point(0, 5, true);
  const Node d = point(3 + gap * linear, 5, true);
  const Node e = point(0, 9);
  const Node f = point(2.5, 9.4);
  equal(a, b, e, f);
  set_up();
  a.node->global_data->rigid_sets = rigid_set ? 1 : 0;
  // A member between two fixed points is not made by the set-up (its value cannot change); it is
  // added to the group here as a rule would add it.
  ZRV2_g_node* group = nullptr;
  root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (g->as_equal_dist() != nullptr) group = g;
  });
  ASSERT_NE(group, nullptr);
  ZRV2_d_node* const cd = zrv2_new_equal_distance_member(c.node, d.node, group, &root()->internal_d_list);
  ASSERT_NE(cd, nullptr);
  ZRV2_d_node* const ab = zrv2_find_equal_d_node_between(a.node, b.node);
  const int pruned = zrv2_prune_rigid_equal_distance_members(&root()->unknown_list);
  EXPECT_EQ(pruned, rigid_set && gap < 1.0 ? 1 : 0);
  // The new member stands first in the member list; the last in the list (A-B) is the one that stays.
  EXPECT_FALSE(released(ab));
  EXPECT_EQ(released(cd), pruned == 1);
}

INSTANTIATE_TEST_SUITE_P(Gaps, RigidMembersTest,
                         ::testing::Values(std::make_pair(0.5, true), std::make_pair(2.0, true),
                                           std::make_pair(0.5, false)));

TEST_F(RedundancyPassesTest, RigidMemberNeedsPointsOrLinesFixedOrInOneRigidSet) {
  const Node a = point(0, 0, true);
  const Node b = point(3, 0, true);
  const Node c = point(0, 5);
  const Node d = point(3, 5, true);
  equal(a, b, c, d);
  set_up();
  int rigid = 0;
  for (ZRV2_d_node* m : members()) rigid += zrv2_is_rigid_member_distance(m) ? 1 : 0;
  EXPECT_EQ(rigid, 1);
  EXPECT_FALSE(zrv2_is_rigid_member_distance(nullptr));
}

// Four points of a rectangle with sides along L and across it, Q and O with |QP4| = |OP1| and
// |QP3| = |OP2| in one group: the second pair repeats the first through the rectangle and the O-P2
// equality goes.
TEST_F(RedundancyPassesTest, RectangleReleasesTheRepeatedEquality) {
  const Node l = line(0, 0, 1, 0);
  const Node m1 = line(0, 0, 0.01, 1);
  const Node n = line(0, 2, 1, 0.01);
  const Node m2 = line(4, 0, 0.01, 1);
  const Node p1 = point(0, 0);
  const Node p2 = point(0, 2);
  const Node p3 = point(4, 2);
  const Node p4 = point(4, 0);
  const Node q = point(7, 3);
  const Node o = point(-3, 0);
  for (const auto& [pt, ln] :
       {std::pair{p1, l}, {p4, l}, {o, l}, {p1, m1}, {p2, m1}, {p2, n}, {p3, n}, {p3, m2}, {p4, m2}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PERPENDICULAR, m1, l);
  join(ZRV_PERPENDICULAR, m2, l);
  join(ZRV_PARALLEL, n, l);
  join(ZRV_DISTANCE, q, p4, 4.2);
  equal(q, p4, o, p1);
  equal(q, p3, o, p2);
  equal(q, p4, q, p3);
  set_up_and_probe([&] {
    ZRV2_d_node* const op2 = zrv2_find_equal_d_node_between(o.node, p2.node);
    ASSERT_NE(op2, nullptr);
    EXPECT_EQ(zrv2_prune_redundancy_passes_rectangle(l.node), 1);
    EXPECT_TRUE(released(op2));
    EXPECT_EQ(zrv2_prune_redundancy_passes_rectangle(l.node), 0);
  });
}

TEST_F(RedundancyPassesTest, ChordThroughAPointOfTheCircle) {
  const Node c = circle(0, 0, 5);
  const Node p = point(5, 0);
  const Node q = point(0, 5);
  const Node r = point(3, 3);
  const Node l = line(5, 0, -1, 1);
  join(ZRV_COINCIDENT, p, c);
  join(ZRV_COINCIDENT, q, c);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, q, l);
  join(ZRV_COINCIDENT, r, l);
  set_up();
  ZRV2_g_node* second = nullptr;
  ZRV2_g_node* chord = nullptr;
  EXPECT_EQ(zrv2_find_chord_through_point(c.node, p.node, &second, &chord), 1);
  EXPECT_EQ(second, q.node);
  EXPECT_EQ(chord, l.node);
  EXPECT_EQ(zrv2_find_chord_through_point(c.node, r.node, nullptr, nullptr), 1);
  EXPECT_EQ(zrv2_find_chord_through_point(nullptr, p.node, &second, &chord), 0);
}

// The tangent-grid pass needs four circles and eight tangencies in the system; the mirrored-points
// pass a centre with two lines through it.
TEST_F(RedundancyPassesTest, GridAndMirrorPassesKeepTheirGates) {
  const Node a = circle(0, 0, 1);
  const Node l1 = line(0, -1, 1, 0);
  const Node l2 = line(-1, 0, 0, 1);
  join(ZRV_TANGENT, a, l1);
  join(ZRV_TANGENT, a, l2);
  set_up();
  EXPECT_EQ(zrv2_prune_redundancy_passes_tangent_grid(a.node), 0);
  EXPECT_EQ(zrv2_prune_redundancy_passes_mirrored_points(a.node), 0);
  EXPECT_EQ(zrv2_prune_redundancy_passes_rectangle(a.node), 0);
}

// The path-search run sets its record up afresh and empties the output stack before it searches.
TEST_F(RedundancyPassesTest, PathSearchRunResetsItsRecordAndOutput) {
  const Node a = point(0, 0);
  const Node b = point(3, 0);
  join(ZRV_DISTANCE, a, b, 3.0);
  set_up();
  zrv2_equal_path_search search;
  ZRV2_stack<ZRV2_d_node> out;
  out.push(nullptr);
  std::uint32_t pool = 0;
  zrv2_equal_path_search& same_record = zrv2_equal_path_search_run(search, a.node, b.node, nullptr, out, &pool);
  EXPECT_EQ(&same_record, &search);
  EXPECT_EQ(search.start, a.node);
  EXPECT_EQ(search.second, b.node);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(pool, 0u);  // the record's mark holds its bit while the record lives
  search.mark.reset();
  EXPECT_EQ(pool, 0u);
}

}  // namespace

// The per-geometry dispatchers and their passes over chords, rectangles and tangent grids, on
// sketches built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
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

// Parallel chords P1P2 and P3P4 of a circle make an isosceles trapezoid, so |P2P3| = |P1P4|; R, the
// mirror image of P4 about the first chord's line, is as far from P1 as P4. An equality |P2P3| =
// |RP1| therefore says nothing new and goes; with the chords not parallel it stays.
class ChordMirrorTest : public RedundancyPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChordMirrorTest, ReleasesTheEqualityItsTrapezoidImplies) {
  const bool parallel_chords = GetParam();
  const Node z = circle(0, 0, 10);
  const Node p1 = point(-8, 6), p2 = point(8, 6), p3 = point(6, -8), p4 = point(-6, -8);
  const Node r = point(-6, 20);
  const Node l1 = line(0, 6, 1, 0);
  const Node l2 = line(0, -8, 1, 0.01);
  for (const Node& pt : {p1, p2, p3, p4}) join(ZRV_COINCIDENT, pt, z);
  join(ZRV_COINCIDENT, p1, l1);
  join(ZRV_COINCIDENT, p2, l1);
  join(ZRV_COINCIDENT, p3, l2);
  join(ZRV_COINCIDENT, p4, l2);
  if (parallel_chords) join(ZRV_PARALLEL, l1, l2);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p4.owner, r.owner), p4.node, r.node, l1.node), nullptr);
  equal(p2, p3, r, p1);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const rp1 = zrv2_find_equal_d_node_between(r.node, p1.node);
    ASSERT_NE(rp1, nullptr);
    ASSERT_FALSE(released(rp1));
    ZRV2_stack<ZRV2_h_node> on_z;
    z.node->collect_constraints_of_kind(COINCIDENT, on_z);
    EXPECT_EQ(zrv2_prune_redundancy_passes_chord_mirror(z.node, on_z), parallel_chords ? 1 : 0);
    EXPECT_EQ(released(rp1), parallel_chords);
  });
}

INSTANTIATE_TEST_SUITE_P(Chords, ChordMirrorTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "parallel" : "at_an_angle";
});

// Parallel chords P1Q1 and P2Q2 of one circle, both of length 16, with X and N on the first chord's
// line and Y and W across from them on the second (XY and NW at right angles to the chords). With
// |P1X| = |YQ2| = |Q1N| in one group, |WP2| = |Q1N| follows by the chords' mirror symmetry and
// that equality goes; with the chords not parallel nothing is implied.
class ParallelChordsTest : public RedundancyPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelChordsTest, ReleasesTheEqualityTheMirroredChordImplies) {
  const bool parallel_chords = GetParam();
  const Node z = circle(0, 0, 10);
  const Node p1 = point(-8, 6), q1 = point(8, 6), p2 = point(-8, -6), q2 = point(8, -6);
  const Node x = point(0, 6), n = point(0.01, 6), y = point(0, -6), w = point(0.01, -6);
  const Node l1 = line(0, 6, 1, 0);
  const Node l2 = line(0, -6, 1, 0.01);
  const Node m = line(0, 0, 0.001, 1);
  const Node o = line(0.01, 0, 0.002, 1);
  for (const Node& pt : {p1, q1, p2, q2}) join(ZRV_COINCIDENT, pt, z);
  for (const Node& pt : {p1, q1, x, n}) join(ZRV_COINCIDENT, pt, l1);
  for (const Node& pt : {p2, q2, y, w}) join(ZRV_COINCIDENT, pt, l2);
  join(ZRV_COINCIDENT, x, m);
  join(ZRV_COINCIDENT, y, m);
  join(ZRV_COINCIDENT, n, o);
  join(ZRV_COINCIDENT, w, o);
  join(ZRV_PERPENDICULAR, m, l1);
  join(ZRV_PERPENDICULAR, o, l1);
  if (parallel_chords) join(ZRV_PARALLEL, l1, l2);
  equal(p1, x, y, q2);
  equal(p1, x, q1, n);
  equal(q1, n, w, p2);
  set_up_and_probe([&] {
    ZRV2_d_node* const wp2 = zrv2_find_equal_d_node_between(w.node, p2.node);
    ASSERT_NE(wp2, nullptr);
    ASSERT_FALSE(released(wp2));
    ZRV2_stack<ZRV2_h_node> on_z;
    z.node->collect_constraints_of_kind(COINCIDENT, on_z);
    zrv2_prune_redundancy_passes_parallel_chords(z.node, on_z);
    EXPECT_EQ(released(wp2), parallel_chords);
  });
}

INSTANTIATE_TEST_SUITE_P(Chords, ParallelChordsTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "parallel" : "at_an_angle";
});

// P touches Z where a tangent parallel to the axis X meets it, so its mirror image P' about X (through
// Z's centre) is the opposite end of the diameter. Lines F through P and J through P', at one
// distance (one group) from a line B through the centre, are then each other's images through the
// centre, and P' on J says nothing new: it goes. Without the mirror P' is free and it stays.
class MirroredPointsTest : public RedundancyPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredPointsTest, PointOnTheOppositeParallelIsImplied) {
  const bool mirrored = GetParam();
  const double c30 = std::sqrt(3.0) / 2.0;
  const Node x = line(0, 0, 0, 1, true);
  const Node z = circle(0, 0, 5);
  const Node centre = point(0, 0);
  const Node b = line(0, 0, c30, 0.5);
  const Node p = point(5, 0), q = point(-5, 0);
  const Node l = line(5, 0, 0, 1);
  const Node f = line(5, 0, c30, 0.5);
  const Node j = line(-5, 0, c30, 0.5);
  join(ZRV_CONCENTRIC, centre, z);
  join(ZRV_COINCIDENT, centre, x);
  join(ZRV_COINCIDENT, centre, b);
  join(ZRV_COINCIDENT, p, z);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_PARALLEL, l, x);
  join(ZRV_TANGENT, l, z);
  join(ZRV_COINCIDENT, p, f);
  ZRV2_d_node* const q_on_j = join(ZRV_COINCIDENT, q, j);
  join(ZRV_PARALLEL, f, b);
  join(ZRV_PARALLEL, j, b);
  equal(b, f, b, j);
  if (mirrored) {
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, x.node), nullptr);
  }
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(released(q_on_j));
    EXPECT_EQ(zrv2_prune_redundancy_passes_mirrored_points(z.node), mirrored ? 1 : 0);
    EXPECT_EQ(released(q_on_j), mirrored);
  });
}

INSTANTIATE_TEST_SUITE_P(Diameter, MirroredPointsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "mirrored" : "free"; });

// A grid of four unit circles between tangent lines: A and B on L1, A and D on L2 across it, D and E
// on L3 along L1, and M along L2 touching E and B. The contacts X, Y on L1 and C3, J on L3 have
// |XY| = |C3J| in one group, which the grid of equal circles already says: the second equality
// goes. Without M touching B the grid is open and it stays.
class TangentGridTest : public RedundancyPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentGridTest, ClosedGridRepeatsTheContactDistance) {
  const bool closed = GetParam();
  const Node a = circle(0, 0, 1), b = circle(4, 0, 1), d = circle(0, 4, 1), e = circle(4, 4, 1);
  const Node l1 = line(0, -1, 1, 0), l2 = line(-1, 0, 0, 1), l3 = line(0, 3, 1, 0), m = line(5, 0, 0, 1);
  const Node x = point(0, -1), y = point(4, -1), c3 = point(0, 3), j = point(4, 3);
  for (const auto& [circle_node, line_node] : {std::pair{a, l1}, {b, l1}, {a, l2}, {d, l2}, {d, l3}, {e, l3}, {e, m}})
    join(ZRV_TANGENT, circle_node, line_node);
  if (closed) join(ZRV_TANGENT, b, m);
  else join(ZRV_TANGENT, b, line(4, 1, 1, 0));
  for (const auto& [pt, g] : {std::pair{x, a}, {x, l1}, {y, b}, {y, l1}, {c3, d}, {c3, l3}, {j, e}, {j, l3}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_PARALLEL, l3, l1);
  join(ZRV_PARALLEL, m, l2);
  join(ZRV_EQUAL_RADIUS, a, d);
  join(ZRV_EQUAL_RADIUS, b, e);
  equal(x, y, c3, j);
  set_up_and_probe([&] {
    ZRV2_d_node* const k = zrv2_find_equal_d_node_between(c3.node, j.node);
    ASSERT_NE(k, nullptr);
    ASSERT_FALSE(released(k));
    EXPECT_EQ(zrv2_prune_redundancy_passes_tangent_grid(a.node), closed ? 1 : 0);
    EXPECT_EQ(released(k), closed);
  });
}

INSTANTIATE_TEST_SUITE_P(Grid, TangentGridTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "closed" : "open"; });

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

// ---- the frame ----

// One figure per kind of node the frame dispatches on (a point, a line, a circle, a group node).
// Each holds a member that a pass on that node finds repeated, and a third member in its group so
// that the group stays open when it goes.
enum class FrameFigure { kPointToPerpendicular, kPointOnAParallel, kCrossedDiameters, kSpannedRadii };

class RedundancyFrameTest : public RedundancyPassesTest, public ::testing::WithParamInterface<FrameFigure> {
 protected:
  // The ends of the member the frame releases, then those of a member of its group it keeps.
  std::array<Node, 4> build(FrameFigure figure) {
    const Node e1 = point(40, 40);
    const Node e2 = point(43, 40);
    switch (figure) {
      case FrameFigure::kPointToPerpendicular: {
        // L2 passes through P2 square to the line P-P2: P's distance to L2 is |P P2|.
        const Node p = point(0, 0);
        const Node p2 = point(3, 0);
        const Node l0 = line(0, 0, 1, 0);
        const Node l2 = line(3, 0, 0.01, 1);
        join(ZRV_COINCIDENT, p, l0);
        join(ZRV_COINCIDENT, p2, l0);
        join(ZRV_COINCIDENT, p2, l2);
        join(ZRV_PERPENDICULAR, l2, l0);
        equal(p, p2, p, l2);
        equal(p, p2, e1, e2);
        return {p, l2, p, p2};
      }
      case FrameFigure::kPointOnAParallel: {
        // N lies on M, at M's distance from L.
        const Node l = line(0, 0, 1, 0);
        const Node m = line(0, 3, 1, 0);
        const Node n = point(2, 3.2);
        join(ZRV_COINCIDENT, n, m);
        equal(l, m, l, n);
        equal(l, m, e1, e2);
        return {l, n, l, m};
      }
      case FrameFigure::kCrossedDiameters: {
        // A-B and P-Q are diameters: A-P equals B-Q by the half turn about the centre.
        const double s = std::sqrt(0.5) * 5;
        const Node ci = circle(0, 0, 5);
        const Node o = point(0.1, 0);
        const Node m1 = line(0, 0, 1, 0);
        const Node m2 = line(0, 0, 1, 1.02);
        const Node a = point(5, 0), b = point(-5, 0), p = point(s, s), q = point(-s, -s);
        join(ZRV_CONCENTRIC, o, ci);
        join(ZRV_COINCIDENT, o, m1);
        join(ZRV_COINCIDENT, o, m2);
        for (const Node& x : {a, b, p, q}) join(ZRV_COINCIDENT, x, ci);
        for (const auto& [x, g] : {std::pair{a, m1}, {b, m1}, {p, m2}, {q, m2}}) join(ZRV_COINCIDENT, x, g);
        equal(a, p, b, q);
        equal(a, p, e1, e2);
        return {b, q, a, p};
      }
      case FrameFigure::kSpannedRadii: {
        // O1-P1 and O2-P2 are radii of two circles of one radius class.
        const Node c1 = circle(0, 0, 5), c2 = circle(20, 0, 5);
        const Node o1 = point(0, 0), o2 = point(20, 0);
        const Node p1 = point(5, 0), p2 = point(25, 0);
        join(ZRV_CONCENTRIC, o1, c1);
        join(ZRV_CONCENTRIC, o2, c2);
        join(ZRV_COINCIDENT, p1, c1);
        join(ZRV_COINCIDENT, p2, c2);
        join(ZRV_EQUAL_RADIUS, c1, c2);
        equal(o1, p1, o2, p2);
        equal(o1, p1, e1, e2);
        // A member made later stands earlier in the member list, and the earlier one stays.
        return {o1, p1, o2, p2};
      }
    }
    return {};
  }
  // The mark words of every geometry and constraint of the system.
  std::vector<std::uint32_t> mark_words() {
    std::vector<std::uint32_t> words;
    root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) { words.push_back(g->mark_word); });
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) { words.push_back(v->mark_word); });
    root()->d_list.for_each_flat([&](ZRV2_v_node* v) { words.push_back(v->mark_word); });
    return words;
  }
};

// Without equal distances counted, or without a node, the frame runs nothing. Run on the figure it
// releases the repeated member only, answers 1, and leaves every mark and flag bit as it found
// them; run again it finds nothing more.
TEST_P(RedundancyFrameTest, ReleasesTheRepeatedMemberAndAnswersWhetherItDid) {
  const std::array<Node, 4> ends = build(GetParam());
  set_up_and_probe([&] {
    ZRV2_d_node* const gone = zrv2_find_equal_d_node_between(ends[0].node, ends[1].node);
    ZRV2_d_node* const stays = zrv2_find_equal_d_node_between(ends[2].node, ends[3].node);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(stays, nullptr);
    ASSERT_NE(gone, stays);
    ZRV2_g_node_list* const unknown = &root()->unknown_list;
    ZRV2_d_node_list* const internal = &root()->internal_d_list;
    ZRV2_g_node_list empty;
    EXPECT_EQ(zrv2_prune_redundancy_passes(unknown, internal, 0), 0);
    EXPECT_EQ(zrv2_prune_redundancy_passes(&empty, internal, 1), 0);
    EXPECT_FALSE(released(gone));

    ZRV2_manager_globals* const context = ends[0].node->context;
    const std::uint32_t pool = context->flag_pool;
    const std::vector<std::uint32_t> marks = mark_words();
    int open = 0;
    for (ZRV2_d_node* m : members()) open += released(m) ? 0 : 1;
    EXPECT_EQ(zrv2_prune_redundancy_passes(unknown, internal, 1), 1);
    EXPECT_TRUE(released(gone));
    EXPECT_FALSE(released(stays));
    int left = 0;
    for (ZRV2_d_node* m : members()) left += released(m) ? 0 : 1;
    EXPECT_EQ(left, open - 1);
    EXPECT_EQ(context->flag_pool, pool);
    EXPECT_EQ(mark_words(), marks);
    EXPECT_EQ(zrv2_prune_redundancy_passes(unknown, internal, 1), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Figures, RedundancyFrameTest,
                         ::testing::Values(FrameFigure::kPointToPerpendicular, FrameFigure::kPointOnAParallel,
                                           FrameFigure::kCrossedDiameters, FrameFigure::kSpannedRadii));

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

// The redundancy passes on chords, tangents, inscribed figures and line distances, each called as
// the frame calls it on the figure of its rule, in the first round of the over-definition pass: the
// constraint the figure repeats is released PRUNED, and a near miss (one relation of the figure
// missing) releases nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_circle_passes.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

class CirclePassTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  bool near_miss() const { return GetParam(); }
  // Runs `pass` on its own in the first round of the over-definition pass; answers its count.
  // The statuses of every constraint are noted right after it, before the rest of the pass runs.
  int run(const std::function<int()>& pass) {
    int count = -1;
    set_up_and_probe([&] {
      count = pass();
      const auto note = [&](ZRV2_v_node* v) {
        if (ZRV2_d_node* const d = v->as_d_node()) after[d] = d->status;
      };
      root()->d_list.for_each_flat(note);
      root()->internal_d_list.for_each_flat(note);
    });
    return count;
  }
  std::map<ZRV2_d_node*, int> after;
  // PRUNED by the pass alone.
  bool pruned(ZRV2_d_node* d) const {
    const auto it = after.find(d);
    return it != after.end() && it->second == PRUNED;
  }
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  int released_count(const std::vector<ZRV2_d_node*>& ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += pruned(d) ? 1 : 0;
    return n;
  }
  void on(Node p, Node g) { join(ZRV_COINCIDENT, p, g); }
  // A circle pass with the circle's COINCIDENT links, as the frame hands them over.
  static int with_links(int (*pass)(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>&), Node n) {
    ZRV2_stack<ZRV2_h_node> links;
    n.node->collect_constraints_of_kind(COINCIDENT, links);
    return pass(n.node, links);
  }
};

// ---- chords and tangent circles on a line ----

// Chords P1-Q1 and P2-Q2 on L, equal by a member pair, each through the circle whose centre lies on
// L: both are diameters. With equal radii the first record's centre incidence is implied; with free
// radii nothing is.
using DiameterChordTest = CirclePassTest;
TEST_P(DiameterChordTest, EqualDiameterOfAnEqualCircleImpliesTheCentreOnTheLine) {
  const Node l = line(0, 0, 1, 0);
  const Node r1 = circle(0, 0, 2);
  const Node r2 = circle(10, 0, 2);
  const Node s1 = point(0, 0.1);
  const Node s2 = point(10, -0.1);
  const Node p1 = point(-2, 0), q1 = point(2, 0), p2 = point(8, 0), q2 = point(12, 0);
  join(ZRV_CONCENTRIC, s1, r1);
  join(ZRV_CONCENTRIC, s2, r2);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, s1, l);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, s2, l);
  for (const Node& p : {p1, q1, p2, q2}) on(p, l);
  for (const Node& p : {p1, q1}) on(p, r1);
  for (const Node& p : {p2, q2}) on(p, r2);
  if (!near_miss()) join(ZRV_EQUAL_RADIUS, r1, r2);
  equal(p1, q1, p2, q2);
  int pushed = -1;
  const int count = run([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    ZRV2_stack<zrv2_diameter_chord_record> records;
    pushed = zrv2_collect_diameter_chords(l.node, links, records);
    const int released = zrv2_prune_implied_diameter_centres(records);
    while (!records.empty()) delete records.pop();
    return released;
  });
  EXPECT_EQ(pushed, 2);
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({c1, c2}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Radii, DiameterChordTest, ::testing::Bool());

// The records are judged after every per-node pass. When the equality of the two diameters was
// released meanwhile (equal circles make their diameters equal anyway), it proves no centre
// incidence: releasing one as well would leave R2's centre free to leave L.
TEST_F(CirclePassTest, ReleasedChordMemberProvesNoCentreIncidence) {
  const Node l = line(0, 0, 1, 0);
  const Node r1 = circle(0, 0, 2);
  const Node r2 = circle(10, 0, 2);
  const Node s1 = point(0, 0.1);
  const Node s2 = point(10, -0.1);
  const Node p1 = point(-2, 0), q1 = point(2, 0), p2 = point(8, 0), q2 = point(12, 0);
  join(ZRV_CONCENTRIC, s1, r1);
  join(ZRV_CONCENTRIC, s2, r2);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, s1, l);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, s2, l);
  for (const Node& p : {p1, q1, p2, q2}) on(p, l);
  for (const Node& p : {p1, q1}) on(p, r1);
  for (const Node& p : {p2, q2}) on(p, r2);
  join(ZRV_EQUAL_RADIUS, r1, r2);
  equal(p1, q1, p2, q2);
  int pushed = -1;
  const int count = run([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    ZRV2_stack<zrv2_diameter_chord_record> records;
    pushed = zrv2_collect_diameter_chords(l.node, links, records);
    // Another pass takes the equality between collection and judgement.
    if (ZRV2_d_node* const m = member(p2, q2)) m->release_with_status(PRUNED);
    const int released = zrv2_prune_implied_diameter_centres(records);
    while (!records.empty()) delete records.pop();
    return released;
  });
  EXPECT_EQ(pushed, 2);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(released_count({c1, c2}), 0);
}

// Three records of one group and radius class release the centre incidences of the first two; a
// chord between points without a member makes no record.
TEST_F(CirclePassTest, ThreeEqualDiametersKeepOneCentreIncidence) {
  const Node l = line(0, 0, 1, 0);
  std::vector<ZRV2_d_node*> centres;
  std::vector<Node> ends;
  Node first_circle;
  for (int i = 0; i < 3; ++i) {
    const double x = 10.0 * i;
    const Node r = circle(x, 0, 2);
    const Node s = point(x, 0.1);
    const Node p = point(x - 2, 0), q = point(x + 2, 0);
    join(ZRV_CONCENTRIC, s, r);
    centres.push_back(join(ZRV_COINCIDENT, s, l));
    for (const Node& e : {p, q}) {
      on(e, l);
      on(e, r);
    }
    if (i == 0) first_circle = r;
    else join(ZRV_EQUAL_RADIUS, first_circle, r);
    ends.push_back(p);
    ends.push_back(q);
  }
  equal(ends[0], ends[1], ends[2], ends[3]);
  equal(ends[0], ends[1], ends[4], ends[5]);
  // A fourth chord end pair without a member of its own.
  const Node x1 = point(30, 0), x2 = point(34, 0);
  on(x1, l);
  on(x2, l);
  int pushed = -1;
  const int count = run([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    ZRV2_stack<zrv2_diameter_chord_record> records;
    pushed = zrv2_collect_diameter_chords(l.node, links, records);
    const int released = zrv2_prune_implied_diameter_centres(records);
    while (!records.empty()) delete records.pop();
    return released;
  });
  EXPECT_EQ(pushed, 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(released_count(centres), 2);
}

// A record met twice (the same chord and centre link) is no second diameter: nothing is released.
TEST_F(CirclePassTest, RepeatedRecordOfOneChordReleasesNothing) {
  const Node l = line(0, 0, 1, 0);
  const Node r = circle(0, 0, 2);
  const Node s = point(0, 0.1);
  const Node p = point(-2, 0), q = point(2, 0);
  join(ZRV_CONCENTRIC, s, r);
  ZRV2_d_node* const centre = join(ZRV_COINCIDENT, s, l);
  for (const Node& e : {p, q}) {
    on(e, l);
    on(e, r);
  }
  const Node e1 = point(10, 0), e2 = point(14, 0);
  equal(p, q, e1, e2);
  int pushed = -1;
  const int count = run([&] {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    ZRV2_stack<zrv2_diameter_chord_record> records;
    pushed = zrv2_collect_diameter_chords(l.node, links, records);
    if (pushed == 1) records.push(new zrv2_diameter_chord_record(*records.at(0)));
    const int released = zrv2_prune_implied_diameter_centres(records);
    while (!records.empty()) delete records.pop();
    return released;
  });
  EXPECT_EQ(pushed, 1);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(pruned(centre));
}

// Circles C1 and C2 touch L at P and Q and the parallel L2 at V and Kp: the diameters P-V and Q-Kp
// are equal. Without C2 touching L2 nothing is released.
using TwinCircleTest = CirclePassTest;
TEST_P(TwinCircleTest, SecondDiameterBetweenTheParallelsIsReleased) {
  const Node l = line(0, 0, 1, 0);
  const Node l2 = line(0, 2, 1, 0.01);
  const Node c1 = circle(0, 1, 1), c2 = circle(5, 1, 1);
  const Node p = point(0, 0), v = point(0, 2), q = point(5, 0), kp = point(5, 2);
  join(ZRV_PARALLEL, l2, l);
  join(ZRV_TANGENT, c1, l);
  join(ZRV_TANGENT, c1, l2);
  join(ZRV_TANGENT, c2, l);
  if (!near_miss()) join(ZRV_TANGENT, c2, l2);
  for (const auto& [x, g] : {std::pair{p, l}, {p, c1}, {v, l2}, {v, c1}, {q, l}, {q, c2}, {kp, l2}, {kp, c2}}) on(x, g);
  equal(p, v, q, kp);
  const Node e1 = point(20, 0), e2 = point(20, 2);
  equal(p, v, e1, e2);
  ZRV2_d_node* second = nullptr;
  const int count = run([&] {
    second = member(q, kp);
    return with_links(zrv2_prune_twin_circle_tangent_points, l);
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(pruned(second), !near_miss());
}
INSTANTIATE_TEST_SUITE_P(Tangency, TwinCircleTest, ::testing::Bool());

// The touching points form a rectangle: P-Q repeated by V-Kp on the parallel goes.
TEST_F(CirclePassTest, TwinCircleRectangleSideIsReleased) {
  const Node l = line(0, 0, 1, 0);
  const Node l2 = line(0, 2, 1, 0.01);
  const Node c1 = circle(0, 1, 1), c2 = circle(5, 1, 1);
  const Node p = point(0, 0), v = point(0, 2), q = point(5, 0), kp = point(5, 2);
  join(ZRV_PARALLEL, l2, l);
  for (const Node& c : {c1, c2}) {
    join(ZRV_TANGENT, c, l);
    join(ZRV_TANGENT, c, l2);
  }
  for (const auto& [x, g] : {std::pair{p, l}, {p, c1}, {v, l2}, {v, c1}, {q, l}, {q, c2}, {kp, l2}, {kp, c2}}) on(x, g);
  equal(p, q, v, kp);
  const Node e1 = point(20, 0), e2 = point(25, 0);
  equal(p, q, e1, e2);
  ZRV2_d_node* side = nullptr;
  const int count = run([&] {
    side = member(v, kp);
    return with_links(zrv2_prune_twin_circle_tangent_points, l);
  });
  ASSERT_NE(side, nullptr);
  EXPECT_GE(count, 1);
  EXPECT_TRUE(pruned(side));
}

// C1 and C2 of one radius touch L2; the chord P-Q of C1 on L equals T-V on L with V on C2: T's
// incidence with C2 follows. With radii not tied it stays.
using EqualChordTest = CirclePassTest;
TEST_P(EqualChordTest, EarlierChordEndOnTheEqualCircleIsReleased) {
  const double h = std::sqrt(2.0);
  const Node l = line(0, 0, 1, 0);
  const Node l2 = line(0, 2, 1, 0.01);
  const Node c1 = circle(0, 0.5, 1.5), c2 = circle(6, 0.5, 1.5);
  const Node p = point(-h, 0), q = point(h, 0), t = point(6 - h, 0), v = point(6 + h, 0);
  join(ZRV_PARALLEL, l2, l);
  join(ZRV_TANGENT, c1, l2);
  join(ZRV_TANGENT, c2, l2);
  if (!near_miss()) join(ZRV_EQUAL_RADIUS, c1, c2);
  for (const Node& x : {p, q, t, v}) on(x, l);
  on(p, c1);
  on(q, c1);
  ZRV2_d_node* const t_on = join(ZRV_COINCIDENT, t, c2);
  ZRV2_d_node* const v_on = join(ZRV_COINCIDENT, v, c2);
  equal(p, q, t, v);
  const int count = run([&] { return with_links(zrv2_prune_equal_chord_circle_points, l); });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  // T or V, whichever comes first on L's stack, is the released end; never both.
  EXPECT_EQ(released_count({t_on, v_on}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Radii, EqualChordTest, ::testing::Bool());

// Without a radius equality, C1 and C2 held between L2 and a second common tangent L3 parallel to it
// have that gap as diameter: T's incidence with C2 follows again. L2 alone, touched by both circles,
// is no such evidence (the near miss above).
TEST_F(CirclePassTest, EqualChordOfACircleBetweenTheSameParallelsReleasesTheEarlierEnd) {
  const double h = std::sqrt(2.0);
  const Node l = line(0, 0, 1, 0);
  const Node l2 = line(0, 2, 1, 0.01);
  const Node l3 = line(0, -1, 1, -0.01);
  const Node c1 = circle(0, 0.5, 1.5), c2 = circle(6, 0.5, 1.5);
  const Node p = point(-h, 0), q = point(h, 0), t = point(6 - h, 0), v = point(6 + h, 0);
  join(ZRV_PARALLEL, l2, l);
  join(ZRV_PARALLEL, l3, l);
  for (const Node& c : {c1, c2}) {
    join(ZRV_TANGENT, c, l2);
    join(ZRV_TANGENT, c, l3);
  }
  for (const Node& x : {p, q, t, v}) on(x, l);
  on(p, c1);
  on(q, c1);
  ZRV2_d_node* const t_on = join(ZRV_COINCIDENT, t, c2);
  ZRV2_d_node* const v_on = join(ZRV_COINCIDENT, v, c2);
  equal(p, q, t, v);
  const int count = run([&] { return with_links(zrv2_prune_equal_chord_circle_points, l); });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(released_count({t_on, v_on}), 1);
}

// ---- tangents of one circle ----

// Parallel tangents A and B touch at P and R; F crosses them square at Q and S: P-Q and R-S are
// equal sides of a rectangle. Without F square to them nothing goes.
using ParallelTangentTest = CirclePassTest;
TEST_P(ParallelTangentTest, OneOfTheRectangleSidesIsReleased) {
  const Node ci = circle(0, 0, 1);
  const Node a = line(1, 0, 0.01, 1), b = line(-1, 0, 0, 1), f = line(0, 3, 1, 0.02);
  const Node p = point(1, 0), q = point(1, 3), r = point(-1, 0), s = point(-1, 3);
  join(ZRV_TANGENT, ci, a);
  join(ZRV_TANGENT, ci, b);
  join(ZRV_PARALLEL, b, a);
  if (!near_miss()) join(ZRV_PERPENDICULAR, f, a);
  for (const auto& [x, g] : {std::pair{p, ci}, {p, a}, {q, a}, {q, f}, {r, ci}, {r, b}, {s, b}, {s, f}}) on(x, g);
  equal(p, q, r, s);
  const Node e1 = point(10, 0), e2 = point(13, 0);
  equal(p, q, e1, e2);
  ZRV2_d_node *pq = nullptr, *rs = nullptr;
  const int count = run([&] {
    pq = member(p, q);
    rs = member(r, s);
    return with_links(zrv2_prune_circle_parallel_tangent_segments, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({pq, rs}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Square, ParallelTangentTest, ::testing::Bool());

// Two tangents from H touch at P and Q: P-H and Q-H are equal. With the far end of the second
// segment a different point (no centre equidistance known) nothing goes.
using TangentLengthTest = CirclePassTest;
TEST_P(TangentLengthTest, TangentLengthFromOnePointIsReleased) {
  const double s = std::sqrt(3.0) / 2.0;
  const Node ci = circle(0, 0, 1);
  const Node hp = point(0, 2);
  const Node other = point(-2 * s, 3);
  const Node a = line(0, 2, s, -1.5), b = line(0, 2, -s, -1.5);
  const Node p = point(s, 0.5), q = point(-s, 0.5);
  join(ZRV_TANGENT, ci, a);
  join(ZRV_TANGENT, ci, b);
  for (const auto& [x, g] : {std::pair{p, ci}, {p, a}, {q, ci}, {q, b}, {hp, a}}) on(x, g);
  const Node far_b = near_miss() ? other : hp;
  on(far_b, b);
  equal(p, hp, q, far_b);
  const Node e1 = point(10, 0), e2 = point(12, 0);
  equal(p, hp, e1, e2);
  ZRV2_d_node *ph = nullptr, *qh = nullptr;
  const int count = run([&] {
    ph = member(p, hp);
    qh = member(q, far_b);
    return with_links(zrv2_prune_circle_equal_tangent_lengths, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({ph, qh}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(FarEnd, TangentLengthTest, ::testing::Bool());

// Perpendicular tangents F and G touch at P and Q and cross at X: with the centre O they make a
// square whose sides are all the radius. Q-X and O-P in the group of P-X go. With G not square to F
// nothing goes.
using TangentSquareTest = CirclePassTest;
TEST_P(TangentSquareTest, SquareSidesRepeatingTheFirstAreReleased) {
  const Node ci = circle(0, 0, 1);
  const Node o = point(0.05, 0);
  const Node f = line(1, 0, 0.01, 1), g = line(0, 1, 1, 0.02);
  const Node p = point(1, 0), q = point(0, 1), x = point(1, 1);
  join(ZRV_CONCENTRIC, o, ci);
  join(ZRV_TANGENT, ci, f);
  if (!near_miss()) {
    join(ZRV_TANGENT, ci, g);
    join(ZRV_PERPENDICULAR, g, f);
  }
  for (const auto& [pt, l] : {std::pair{p, ci}, {p, f}, {q, ci}, {q, g}, {x, f}, {x, g}}) on(pt, l);
  equal(p, x, q, x);
  equal(p, x, o, p);
  const Node e1 = point(10, 0), e2 = point(11, 0);
  equal(p, x, e1, e2);
  ZRV2_d_node *px = nullptr, *qx = nullptr, *op = nullptr;
  const int count = run([&] {
    px = member(p, x);
    qx = member(q, x);
    op = member(o, p);
    return with_links(zrv2_prune_perpendicular_tangent_squares, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 2);
  EXPECT_EQ(released_count({px, qx}), near_miss() ? 0 : 1);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(pruned(op), !near_miss());
}
INSTANTIATE_TEST_SUITE_P(Square, TangentSquareTest, ::testing::Bool());

// Parallel tangents F and K touch at P and I; V and D on a line square to F: the chord D-I mirrors
// P-V across the diameter parallel to F. Only one of the pair goes (the second must not be released
// because the first was). With D off the circle nothing goes.
using TangentMirrorTest = CirclePassTest;
TEST_P(TangentMirrorTest, OneOfTheMirroredChordsIsReleased) {
  const Node ci = circle(0, 0, 1);
  const Node f = line(0, 1, 1, 0), k = line(0, -1, 1, 0.01), a = line(0.6, 0, 0.01, 1);
  const Node p = point(0, 1), ip = point(0, -1), v = point(0.6, -0.8), d = point(0.6, 0.8);
  join(ZRV_TANGENT, ci, f);
  join(ZRV_TANGENT, ci, k);
  join(ZRV_PARALLEL, k, f);
  join(ZRV_PERPENDICULAR, a, f);
  for (const auto& [x, g] : {std::pair{p, ci}, {p, f}, {ip, ci}, {ip, k}, {v, ci}, {v, a}, {d, a}}) on(x, g);
  if (!near_miss()) on(d, ci);
  equal(p, v, d, ip);
  const Node e1 = point(10, 0), e2 = point(12, 0);
  equal(p, v, e1, e2);
  ZRV2_d_node *pv = nullptr, *di = nullptr;
  const int count = run([&] {
    pv = member(p, v);
    di = member(d, ip);
    return with_links(zrv2_prune_tangent_mirror_chords, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({pv, di}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(OnCircle, TangentMirrorTest, ::testing::Bool());

// The chord P-V is the diameter square to the tangents: read from V back to P it is its own mirror
// image, which implies nothing; the member tying it to another distance stays.
TEST_F(CirclePassTest, DiameterSquareToTheTangentsIsNotItsOwnMirror) {
  const Node ci = circle(0, 0, 1);
  const Node f = line(0, 1, 1, 0), k = line(0, -1, 1, 0.01), a = line(0, 0, 0.01, 1);
  const Node p = point(0, 1), v = point(0, -1);
  join(ZRV_TANGENT, ci, f);
  join(ZRV_TANGENT, ci, k);
  join(ZRV_PARALLEL, k, f);
  join(ZRV_PERPENDICULAR, a, f);
  for (const auto& [x, g] : {std::pair{p, ci}, {p, f}, {p, a}, {v, ci}, {v, k}, {v, a}}) on(x, g);
  const Node e1 = point(10, 0), e2 = point(12, 0);
  equal(p, v, e1, e2);
  ZRV2_d_node* pv = nullptr;
  const int count = run([&] {
    pv = member(p, v);
    return with_links(zrv2_prune_tangent_mirror_chords, ci);
  });
  EXPECT_EQ(count, 0);
  ASSERT_NE(pv, nullptr);
  EXPECT_FALSE(pruned(pv));
}

// ---- inscribed figures and diameters ----

// Q, R, P3, N with opposite sides and diagonals pairwise equal: an inscribed rectangle, N's
// incidence goes. With only five of the six distances as members nothing goes.
using InscribedQuadrilateralTest = CirclePassTest;
TEST_P(InscribedQuadrilateralTest, FourthPointIncidenceIsReleased) {
  const Node ci = circle(0, 0, 5);
  const Node q = point(3, 4), r = point(-3, 4), p3 = point(-3, -4), n = point(3, -4);
  std::vector<ZRV2_d_node*> incidences;
  for (const Node& x : {q, r, p3, n}) incidences.push_back(join(ZRV_COINCIDENT, x, ci));
  equal(q, r, p3, n);
  equal(r, p3, q, n);
  if (!near_miss()) equal(q, p3, r, n);
  const int count = run([&] { return with_links(zrv2_prune_inscribed_quadrilateral_points, ci); });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count(incidences), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Members, InscribedQuadrilateralTest, ::testing::Bool());

// A rectangle of lines M1-M4 with corners on the circle and equal opposite sides: one corner's
// incidence goes. Without M3 parallel to M1 nothing goes.
using InscribedRectangleTest = CirclePassTest;
TEST_P(InscribedRectangleTest, FourthCornerIncidenceIsReleased) {
  const Node ci = circle(0, 0, 5);
  const Node p1 = point(3, 4), p2 = point(-3, 4), p3 = point(-3, -4), p4 = point(3, -4);
  const Node m1 = line(0, 4, 1, 0), m2 = line(-3, 0, 0.01, 1), m3 = line(0, -4, 1, 0.01), m4 = line(3, 0, 0, 1);
  std::vector<ZRV2_d_node*> incidences;
  for (const Node& x : {p1, p2, p3, p4}) incidences.push_back(join(ZRV_COINCIDENT, x, ci));
  for (const auto& [x, g] : {std::pair{p1, m1}, {p2, m1}, {p2, m2}, {p3, m2}, {p3, m3}, {p4, m3}, {p4, m4}, {p1, m4}})
    on(x, g);
  join(ZRV_PERPENDICULAR, m2, m1);
  if (!near_miss()) join(ZRV_PARALLEL, m3, m1);
  join(ZRV_PARALLEL, m4, m2);
  equal(p1, p2, p3, p4);
  const int count = run([&] { return with_links(zrv2_prune_inscribed_rectangle_corners, ci); });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count(incidences), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Lines, InscribedRectangleTest, ::testing::Bool());

// Diameters A-B and P-Q on two lines through the centre: A-P equals B-Q. With the second line not
// through the centre nothing goes.
using CrossedDiameterTest = CirclePassTest;
TEST_P(CrossedDiameterTest, ChordBetweenTheOtherEndsIsReleased) {
  const double s = std::sqrt(0.5) * 5;
  const Node ci = circle(0, 0, 5);
  const Node o = point(0.1, 0);
  const Node m1 = line(0, 0, 1, 0), m2 = line(0, 0, 1, 1.02);
  const Node a = point(5, 0), b = point(-5, 0), p = point(s, s), q = point(-s, -s);
  join(ZRV_CONCENTRIC, o, ci);
  on(o, m1);
  if (!near_miss()) on(o, m2);
  for (const Node& x : {a, b, p, q}) on(x, ci);
  for (const auto& [x, g] : {std::pair{a, m1}, {b, m1}, {p, m2}, {q, m2}}) on(x, g);
  equal(a, p, b, q);
  const Node e1 = point(20, 0), e2 = point(23, 0);
  equal(a, p, e1, e2);
  ZRV2_d_node *ap = nullptr, *bq = nullptr;
  const int count = run([&] {
    ap = member(a, p);
    bq = member(b, q);
    return with_links(zrv2_prune_crossed_diameter_chords, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({ap, bq}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Centre, CrossedDiameterTest, ::testing::Bool());

// Parallel chords A-F and B-H from the ends of the diameter A-B: A-F equals B-H. Without the chords
// parallel nothing goes.
using DiameterParallelChordTest = CirclePassTest;
TEST_P(DiameterParallelChordTest, ParallelChordFromTheOtherEndIsReleased) {
  const Node ci = circle(0, 0, 5);
  const Node o = point(0, 0.1);
  const Node m1 = line(0, 0, 1, 0);
  const Node a = point(5, 0), b = point(-5, 0), f = point(-3, 4), hp = point(3, -4);
  const Node n = line(5, 0, -2, 1.01), n2 = line(-5, 0, 2, -1);
  join(ZRV_CONCENTRIC, o, ci);
  on(o, m1);
  for (const Node& x : {a, b, f, hp}) on(x, ci);
  for (const auto& [x, g] : {std::pair{a, m1}, {b, m1}, {a, n}, {f, n}, {b, n2}, {hp, n2}}) on(x, g);
  if (!near_miss()) join(ZRV_PARALLEL, n2, n);
  equal(a, f, b, hp);
  const Node e1 = point(20, 0), e2 = point(24, 0);
  equal(a, f, e1, e2);
  ZRV2_d_node *af = nullptr, *bh = nullptr;
  const int count = run([&] {
    af = member(a, f);
    bh = member(b, hp);
    return with_links(zrv2_prune_diameter_parallel_chords, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  ASSERT_NE(bh, nullptr);
  EXPECT_EQ(pruned(bh), !near_miss());
  EXPECT_FALSE(pruned(af));
}
INSTANTIATE_TEST_SUITE_P(Parallel, DiameterParallelChordTest, ::testing::Bool());

// The chord F-V from an end of the diameter F-D and the diameter K-J parallel to it: K is as far
// from V as from D, so K-V goes. Without K-J parallel to F-V nothing goes.
using DiameterMirrorChordTest = CirclePassTest;
TEST_P(DiameterMirrorChordTest, DistanceToTheChordEndIsReleased) {
  const double r5 = std::sqrt(5.0);
  const Node ci = circle(0, 0, 5);
  const Node o = point(0, 0.1);
  const Node m1 = line(0, 0, 1, 0);
  const Node f = point(5, 0), d = point(-5, 0), v = point(-3, 4);
  const Node n = line(5, 0, -2, 1.01), hl = line(0, 0, -2, 1);
  const Node k = point(-2 * r5, r5);
  join(ZRV_CONCENTRIC, o, ci);
  on(o, m1);
  on(o, hl);
  for (const Node& x : {f, d, v, k}) on(x, ci);
  for (const auto& [x, g] : {std::pair{f, m1}, {d, m1}, {f, n}, {v, n}, {k, hl}}) on(x, g);
  if (!near_miss()) join(ZRV_PARALLEL, hl, n);
  equal(k, v, k, d);
  const Node e1 = point(20, 0), e2 = point(22, 0);
  equal(k, v, e1, e2);
  ZRV2_d_node* kv = nullptr;
  const int count = run([&] {
    kv = member(k, v);
    return with_links(zrv2_prune_diameter_mirror_chords, ci);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  ASSERT_NE(kv, nullptr);
  EXPECT_EQ(pruned(kv), !near_miss());
}
INSTANTIATE_TEST_SUITE_P(Parallel, DiameterMirrorChordTest, ::testing::Bool());

// A circle without a centre point: the diameter passes answer 0.
TEST_F(CirclePassTest, DiameterPassesNeedACentrePoint) {
  const Node ci = circle(0, 0, 5);
  const Node m1 = line(0, 0, 1, 0);
  const Node a = point(5, 0), b = point(-5, 0), p = point(0, 5), q = point(0, -5);
  for (const Node& x : {a, b, p, q}) on(x, ci);
  on(a, m1);
  on(b, m1);
  equal(a, p, b, q);
  const int count = run([&] {
    return with_links(zrv2_prune_crossed_diameter_chords, ci) + with_links(zrv2_prune_diameter_parallel_chords, ci) +
           with_links(zrv2_prune_diameter_mirror_chords, ci);
  });
  EXPECT_EQ(count, 0);
}

// Null nodes and empty link stacks: every pass answers 0.
TEST_F(CirclePassTest, NullNodesAndEmptyLinksReleaseNothing) {
  ZRV2_stack<ZRV2_h_node> empty;
  ZRV2_stack<zrv2_diameter_chord_record> records;
  using LinkPass = int (*)(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>&);
  for (LinkPass pass : {zrv2_prune_twin_circle_tangent_points, zrv2_prune_equal_chord_circle_points,
                        zrv2_prune_circle_parallel_tangent_segments, zrv2_prune_circle_equal_tangent_lengths,
                        zrv2_prune_perpendicular_tangent_squares, zrv2_prune_tangent_mirror_chords,
                        zrv2_prune_inscribed_quadrilateral_points, zrv2_prune_inscribed_rectangle_corners,
                        zrv2_prune_crossed_diameter_chords, zrv2_prune_diameter_parallel_chords,
                        zrv2_prune_diameter_mirror_chords, zrv2_prune_parallelogram_equal_distances})
    EXPECT_EQ(pass(nullptr, empty), 0);
  EXPECT_EQ(zrv2_collect_diameter_chords(nullptr, empty, records), 0);
  EXPECT_EQ(zrv2_prune_implied_diameter_centres(records), 0);
  EXPECT_EQ(zrv2_prune_perpendicular_distance_between_parallels(nullptr), 0);
  EXPECT_EQ(zrv2_prune_parallel_point_distances(nullptr), 0);
  // A circle with no links at all.
  const Node ci = circle(0, 0, 1);
  set_up();
  EXPECT_EQ(zrv2_prune_inscribed_rectangle_corners(ci.node, empty), 0);
  EXPECT_EQ(zrv2_prune_perpendicular_tangent_squares(ci.node, empty), 0);
}

// ---- distances at one point or one line ----

// P and P2 on L0, L2 through P2 square to L0: P's distance to L2 is P-P2. Without L2 square to L0
// nothing goes.
using PerpendicularLineTest = CirclePassTest;
TEST_P(PerpendicularLineTest, DistanceToThePerpendicularIsReleased) {
  const Node l0 = line(0, 0, 1, 0), l2 = line(4, 0, 0.01, 1);
  const Node p = point(0, 0), p2 = point(4, 0);
  on(p, l0);
  on(p2, l0);
  on(p2, l2);
  if (!near_miss()) join(ZRV_PERPENDICULAR, l2, l0);
  equal(p, p2, p, l2);
  const Node e1 = point(20, 0), e2 = point(24, 0);
  equal(p, p2, e1, e2);
  ZRV2_d_node* to_line = nullptr;
  const int count = run([&] {
    to_line = member(p, l2);
    return zrv2_prune_distance_to_perpendicular_line(p.node);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  ASSERT_NE(to_line, nullptr);
  EXPECT_EQ(pruned(to_line), !near_miss());
  EXPECT_EQ(zrv2_prune_distance_to_perpendicular_line(nullptr), 0);
}
INSTANTIATE_TEST_SUITE_P(Square, PerpendicularLineTest, ::testing::Bool());

// P on L and N on the parallel M joined square to L: P-N repeats the distance L-M. Without the
// joining line square to L nothing goes.
using BetweenParallelsTest = CirclePassTest;
TEST_P(BetweenParallelsTest, PointPairAcrossTheParallelsIsReleased) {
  const Node l = line(0, 0, 1, 0), m = line(0, 3, 1, 0.01), k = line(2, 0, 0.01, 1);
  const Node p = point(2, 0), nn = point(2, 3);
  join(ZRV_PARALLEL, m, l);
  if (!near_miss()) join(ZRV_PERPENDICULAR, k, l);
  for (const auto& [x, g] : {std::pair{p, l}, {p, k}, {nn, m}, {nn, k}}) on(x, g);
  equal(l, m, p, nn);
  const Node e1 = point(20, 0), e2 = point(23, 0);
  equal(l, m, e1, e2);
  ZRV2_d_node* pn = nullptr;
  const int count = run([&] {
    pn = member(p, nn);
    return zrv2_prune_perpendicular_distance_between_parallels(l.node);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  ASSERT_NE(pn, nullptr);
  EXPECT_EQ(pruned(pn), !near_miss());
}
INSTANTIATE_TEST_SUITE_P(Square, BetweenParallelsTest, ::testing::Bool());

// A partner point without identity class has no member to release: nothing is counted either.
TEST_F(CirclePassTest, PointPairWithoutMemberCountsNothing) {
  const Node l = line(0, 0, 1, 0), m = line(0, 3, 1, 0.01), k = line(2, 0, 0.01, 1);
  const Node p = point(2, 0), nn = point(2, 3);
  join(ZRV_PARALLEL, m, l);
  join(ZRV_PERPENDICULAR, k, l);
  for (const auto& [x, g] : {std::pair{p, l}, {p, k}, {nn, m}, {nn, k}}) on(x, g);
  equal(l, m, p, nn);
  const Node e1 = point(20, 0), e2 = point(23, 0);
  equal(l, m, e1, e2);
  ZRV2_d_node* pn = nullptr;
  const int count = run([&] {
    pn = member(p, nn);
    const auto kept = nn.node->identity_class;
    nn.node->identity_class = 0;
    const int c = zrv2_prune_perpendicular_distance_between_parallels(l.node);
    nn.node->identity_class = kept;
    return c;
  });
  EXPECT_EQ(count, 0);
  ASSERT_NE(pn, nullptr);
  EXPECT_FALSE(pruned(pn));
}

// P and Q on K parallel to L are equally far from L: the later member goes. With K free nothing goes.
using ParallelPointTest = CirclePassTest;
TEST_P(ParallelPointTest, SecondPointOfTheParallelIsReleased) {
  const Node l = line(0, 0, 1, 0), k = line(0, 2, 1, 0.01);
  const Node p = point(0, 2), q = point(5, 2);
  if (!near_miss()) join(ZRV_PARALLEL, k, l);
  on(p, k);
  on(q, k);
  equal(p, l, q, l);
  const Node e1 = point(20, 0), e2 = point(22, 0);
  equal(p, l, e1, e2);
  ZRV2_d_node *pl = nullptr, *ql = nullptr;
  const int count = run([&] {
    pl = member(p, l);
    ql = member(q, l);
    return zrv2_prune_parallel_point_distances(l.node);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  EXPECT_EQ(released_count({pl, ql}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Parallel, ParallelPointTest, ::testing::Bool());

// P1, P2, P3 on L with steps in two groups; Q, R, U on the parallel N through Q on M1, U on M3
// parallel to M1 through P3: R-U repeats P2-P3 (or Q-R repeats P1-P2). With N carrying only Q and R
// nothing goes.
using ParallelogramStepTest = CirclePassTest;
TEST_P(ParallelogramStepTest, RepeatedStepOnTheParallelIsReleased) {
  const Node l = line(0, 0, 1, 0), n = line(1, 2, 1, 0.01);
  const Node m1 = line(0, 0, 0.5, 1), m3 = line(5, 0, 0.5, 1.01);
  const Node p1 = point(0, 0), p2 = point(2, 0), p3 = point(5, 0);
  const Node q = point(1, 2), r = point(3, 2), u = point(6, 2);
  join(ZRV_PARALLEL, n, l);
  join(ZRV_PARALLEL, m3, m1);
  for (const auto& [x, g] : {std::pair{p1, l}, {p2, l}, {p3, l}, {p1, m1}, {p3, m3}, {q, m1}, {q, n}, {u, m3}})
    on(x, g);
  // U on M3 always; on N only in the full figure (the near miss leaves N with Q and R).
  on(r, n);
  if (!near_miss()) on(u, n);
  equal(p1, p2, q, r);
  equal(p2, p3, r, u);
  const Node e1 = point(20, 0), e2 = point(23, 0);
  equal(p2, p3, e1, e2);
  const Node e3 = point(20, 5), e4 = point(22, 5);
  equal(p1, p2, e3, e4);
  ZRV2_d_node *qr = nullptr, *ru = nullptr;
  const int count = run([&] {
    qr = member(q, r);
    ru = member(r, u);
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    return zrv2_prune_parallelogram_equal_distances(l.node, links);
  });
  EXPECT_EQ(count, near_miss() ? 0 : 1);
  // Read from P3 back to P1 the figure is the same: the step Q-R may be the one that goes.
  EXPECT_EQ(released_count({qr, ru}), near_miss() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Parallel, ParallelogramStepTest, ::testing::Bool());

}  // namespace

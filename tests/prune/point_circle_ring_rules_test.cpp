// Circle rules of the point-circle pass, each judged on its own right after the direction classes are
// drawn: a figure around a circle X in which one constraint follows from the others is found and that
// constraint goes; the same figure with one premise missing (a group split, a parallel not held)
// releases nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/point_circle_ring_rules.h"
#include "graph/split_reducible.h"

namespace {

using zrv_test::EqualDistanceSketch;

class PointCircleRingRulesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  // A pair of points far from the figure, so that a member moved out of a group stays a member.
  std::pair<Node, Node> elsewhere(double length) {
    const double y = 50.0 + 10.0 * static_cast<double>(++spare_);
    return {point(50, y), point(50 + length, y)};
  }
  // The members between the pairs, read before a rule runs (a released member is no longer found).
  std::vector<ZRV2_d_node*> members(std::initializer_list<std::pair<Node, Node>> pairs) {
    std::vector<ZRV2_d_node*> out;
    for (const auto& [a, b] : pairs) out.push_back(zrv2_find_equal_d_node_between(a.node, b.node));
    return out;
  }
  static int released_among(const std::vector<ZRV2_d_node*>& ds) {
    int n = 0;
    for (ZRV2_d_node* d : ds)
      if (d != nullptr && released(d)) ++n;
    return n;
  }
  int spare_ = 0;
};

// X (radius 10) with rings A and L (radius 8) and Q and D (radius 12) about its centre; B, centred on
// X, touches A and Q, and F, centred on X, touches D and L, so every gap is the radius of B or F and
// X-A = X-Q, X-D = X-L. With X-Q and X-D in one group the group of X-A and X-L is implied: one of the
// gaps goes, and only one (the two equalities are one fact). Without F touching L nothing follows.
class EqualRingGapsTest : public PointCircleRingRulesTest {
 protected:
  struct Rings {
    Node x, a, q, d, l;
  };
  // The rings about X with B touching A and Q and F touching D (and L when `closed`), B and F centred
  // on X; for a solve X and the two centres are fixed and the rings drawn off their places.
  Rings rings(bool closed, bool for_solve) {
    const double m = for_solve ? 1.0 : 0.0;
    const Rings r{circle(0, 0, 10, for_solve), circle(0.1, 0, 8 - 0.4 * m), circle(0, 0.1, 12 + 0.3 * m),
                  circle(-0.1, 0, 12 - 0.2 * m), circle(0, -0.1, 8 + 0.3 * m)};
    const Node b = circle(10, 0, 2 + 0.2 * m);
    const Node f = circle(-10, 0, 2 - 0.1 * m);
    const Node cb = point(10, 0.1 * (1 - m), for_solve);
    const Node cf = point(-10, 0.1 * (1 - m), for_solve);
    for (const Node& ring : {r.a, r.q, r.d, r.l}) join(ZRV_CONCENTRIC, ring, r.x);
    join(ZRV_CONCENTRIC, cb, b);
    join(ZRV_CONCENTRIC, cf, f);
    join(ZRV_COINCIDENT, cb, r.x);
    join(ZRV_COINCIDENT, cf, r.x);
    join(ZRV_TANGENT, b, r.a);
    join(ZRV_TANGENT, b, r.q);
    join(ZRV_TANGENT, f, r.d);
    if (closed) join(ZRV_TANGENT, f, r.l);
    if (for_solve) {
      EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, b.owner), b.node), nullptr);
    }
    equal(r.x, r.a, r.x, r.l);
    equal(r.x, r.q, r.x, r.d);
    return r;
  }
};

TEST_P(EqualRingGapsTest, OneGapOfTheSecondPairGoes) {
  const bool closed = GetParam();
  const auto [x, a, q, d, l] = rings(closed, false);
  // A third member in each group keeps it open, so only the member the rule takes goes.
  const auto [s1, t1] = elsewhere(2.0);
  const auto [s2, t2] = elsewhere(2.0);
  equal(x, a, s1, t1);
  equal(x, q, s2, t2);
  int count = -1;
  int gone = -1;
  set_up_and_probe([&] {
    const std::vector<ZRV2_d_node*> gaps = members({{x, a}, {x, l}, {x, q}, {x, d}});
    for (ZRV2_d_node* gap : gaps) ASSERT_NE(gap, nullptr);
    count = zrv2_prune_equal_ring_gaps(x.node);
    gone = released_among(gaps);
  });
  EXPECT_EQ(count, closed ? 1 : 0);
  EXPECT_EQ(gone, closed ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(SecondTangency, EqualRingGapsTest, ::testing::Bool());

// The same rings solved from moved positions, X fixed and B's radius given (2), B and F centred at
// fixed points of X: every ring lands two from X and the gap the rule released is met all the same
// (without the rule the sketch does not solve).
TEST_F(EqualRingGapsTest, RingsSolveWithTheReleasedGapMet) {
  const auto [x, a, q, d, l] = rings(true, true);
  set_up_and_prune();
  // The tail takes the second equality out as implied (its members, or one of them).
  int released_gaps = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const m = v->as_d_node();
    if (m == nullptr || m->kind != DISTANCE || !zrv2_is_equal_distance_member(m) || !released(m)) return;
    for (const Node& ring : {a, q, d, l})
      if ((m->first_end_node() == x.node && m->second_end_node() == ring.node) ||
          (m->first_end_node() == ring.node && m->second_end_node() == x.node))
        ++released_gaps;
  });
  EXPECT_GE(released_gaps, 1);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const Node& ring : {a, q, d, l}) {
    EXPECT_NEAR(ring.owner->x, 0.0, 1e-6);
    EXPECT_NEAR(ring.owner->y, 0.0, 1e-6);
  }
  for (const Node& ring : {a, l}) EXPECT_NEAR(ring.owner->radius, 8.0, 1e-6);
  for (const Node& ring : {q, d}) EXPECT_NEAR(ring.owner->radius, 12.0, 1e-6);
}

// X (radius 5, centre c0) touches Y (radius 2.5, centre cY) and the line l2 (y = 5); Y touches l1
// (y = 0) through c0; cY lies on Z, concentric with X at the gap 2.5, and on w (y = 2.5), as far from
// l2 as Y's radius: cY on Z follows. With l2-w in a group of its own it stays.
class TangentCircleCentreTrackTest : public PointCircleRingRulesTest {
 protected:
  struct Track {
    Node x, y, cy, z, l2, w;
    ZRV2_d_node* cy_on_z;
    Node c0, l1;
  };
  // The figure's relations but Z's group and cY on Z: the tangencies, X's centre c0 on l1, cY on w,
  // l2 parallel to l1, Z (when given) concentric with X; for a solve also l1 held level by a fixed
  // line and w parallel to l1.
  void hold(Node x, Node c0, Node y, Node cy, Node l1, Node l2, Node w, bool for_solve, const Node* z = nullptr) {
    join(ZRV_CONCENTRIC, c0, x);
    join(ZRV_CONCENTRIC, cy, y);
    if (z != nullptr) join(ZRV_CONCENTRIC, *z, x);
    join(ZRV_TANGENT, x, y);
    join(ZRV_TANGENT, y, l1);
    join(ZRV_TANGENT, x, l2);
    join(ZRV_PARALLEL, l2, l1);
    join(ZRV_COINCIDENT, c0, l1);
    join(ZRV_COINCIDENT, cy, w);
    if (for_solve) {
      join(ZRV_PARALLEL, l1, line(0, -20, 1, 0, true));
      join(ZRV_PARALLEL, w, l1);
    }
  }
  // The figure with cY-Y equal to X-Z; for a solve X is fixed, l1 held level by a fixed line, w kept
  // parallel to l1, and Y, Z and the lines drawn off their places.
  Track track(bool for_solve) {
    const double m = for_solve ? 1.0 : 0.0;
    const double cx = std::sqrt(7.5 * 7.5 - 2.5 * 2.5);
    const Node x = circle(0, 0, 5, for_solve);
    const Node c0 = point(0.1 * (1 - m), 0);
    const Node y = circle(cx + 0.3 * m, 2.5 - 0.3 * m, 2.5 + 0.3 * m);
    const Node cy = point(cx + 0.1 + 0.2 * m, 2.5 - 0.3 * m);
    const Node z = circle(0, 0.1 * (1 - m), 7.5 + 0.4 * m);
    const Node l1 = line(0, 0.2 * m, 1, 0.01 + 0.02 * m);
    const Node l2 = line(0, 5 + 0.3 * m, 1, -0.01 - 0.01 * m);
    const Node w = line(0, 2.5 - 0.4 * m, 1, 0.02 + 0.02 * m);
    hold(x, c0, y, cy, l1, l2, w, for_solve, &z);
    ZRV2_d_node* const cy_on_z = join(ZRV_COINCIDENT, cy, z);
    equal(cy, y, x, z);
    return {x, y, cy, z, l2, w, cy_on_z, c0, l1};
  }
  // The solved figure measured on the geometry: Y's radius 2.5 and its centre 7.5 from X's, on Z and
  // 2.5 above l1; X's centre on l1, cY on w, l1 level.
  static void expect_track_solved(const Track& t) {
    const auto& yg = *t.y.owner;
    EXPECT_NEAR(yg.radius, 2.5, 1e-6);
    EXPECT_NEAR(std::hypot(yg.x, yg.y), 7.5, 1e-6);
    EXPECT_NEAR(std::hypot(t.cy.owner->x, t.cy.owner->y), t.z.owner->radius, 1e-6);
    EXPECT_NEAR(t.z.owner->radius, 7.5, 1e-6);
    EXPECT_NEAR(std::fabs(yg.y), 2.5, 1e-6);
    EXPECT_NEAR(side(t.c0.owner, t.l1.owner), 0.0, 1e-6);
    EXPECT_NEAR(side(t.cy.owner, t.w.owner), 0.0, 1e-6);
    EXPECT_NEAR(t.l1.owner->dy, 0.0, 1e-9);
  }
};

TEST_P(TangentCircleCentreTrackTest, CentreOnTheConcentricTrackGoes) {
  const bool grouped = GetParam();
  const auto [x, y, cy, z, l2, w, cy_on_z, c0, l1] = track(false);
  if (grouped) {
    equal(cy, y, l2, w);
  } else {
    const auto [p, q] = elsewhere(3.0);
    equal(l2, w, p, q);
  }
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    count = zrv2_prune_tangent_circle_centre_track(x.node);
    gone = released(cy_on_z);
  });
  EXPECT_EQ(count, grouped ? 1 : 0);
  EXPECT_EQ(gone, grouped);
}
INSTANTIATE_TEST_SUITE_P(Grouping, TangentCircleCentreTrackTest, ::testing::Bool());

// The same figure solved from moved positions through the interface: X fixed, l1 held level by a
// fixed line, w parallel to l1, Y, Z and the lines drawn off their places. Ten freedoms (Y and its
// centre 3, Z 1, three lines 6) against ten equations once cY on Z goes (three tangencies, two
// parallels and the level, c0 on l1, cY on w, two equalities of the group): Y's radius lands at 2.5,
// its centre 7.5 from X's, on Z.
// The split cuts this figure into many pieces, and they are placed so that constraints stay unmet:
// before the split the resolve loop places Z at level 1 (X's centre known, its radius kept as drawn,
// 7.9), so the group's value is a guess that each piece then settles for itself. Seven markers are
// made; four of them do not land, the last-chance solve answers success for each, and after both
// compute passes X's centre is off l1 and a copy of Z is off its original. Keeping the group's open
// members in one piece (cY-Y and l2-w) lands every marker but leaves Y touching X and l1 unmet, here
// and in the figure below. So the evaluation does not keep a split that leaves constraints unmet: it
// runs again without splitting and the numerical solver takes the figure whole.
TEST_F(TangentCircleCentreTrackTest, FigureSolvesWithTheTrackReleased) {
  const Track t = track(true);
  equal(t.cy, t.y, t.l2, t.w);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_track_solved(t);
}

// The same figure from the same moved positions through the other entries that resolve it afresh;
// each makes the split first and answers with the figure solved.
TEST_F(TangentCircleCentreTrackTest, FigureSolvesThroughEveryEvaluationEntry) {
  const double shift[9] = {1, 0, 0.05, 0, 1, -0.05, 0, 0, 1};
  const double* transforms[] = {shift};
  struct Entry {
    const char* name;
    std::function<bool(const Track&)> run;
  };
  const Entry entries[] = {
      {"evaluate, the moved geometry given",
       [&](const Track& t) {
         ZRV2_g_node* given[] = {t.y.node, t.z.node};
         return ZRV_evaluate(h, 2, given, ZRV_STANDARD_SOLVE) == ZRV_FULL_EVAL;
       }},
      {"evaluate the partition of X",
       [&](const Track& t) {
         ZRV2_g_node* partition[] = {t.x.node};
         return ZRV_evaluate_partitions(h, 1, partition, 0, nullptr, ZRV_STANDARD_SOLVE) == ZRV_FULL_EVAL;
       }},
      {"re-evaluate, never evaluated",
       [&](const Track&) {
         return ZRV_re_evaluate(h, static_cast<int>(all.size()), all.data(), 0, ZRV_STANDARD_SOLVE) ==
                ZRV_FULL_EVAL;
       }},
      {"move and evaluate",
       [&](const Track& t) {
         ZRV2_g_node* moved[] = {t.y.node};
         return ZRV_move_and_evaluate(h, 1, moved, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE) !=
                ZRV_M_AND_E_FAILED;
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    restart();
    const Track t = track(true);
    equal(t.cy, t.y, t.l2, t.w);
    const unsigned long before = zrv2_split_count();
    EXPECT_TRUE(e.run(t));
    EXPECT_GT(zrv2_split_count(), before);
    expect_track_solved(t);
  }
}

// The same figure dragged from the same moved positions, each drag step measured. In the drag's
// resolve a cut copies Y's centre-merged group, which reaches Z through a centre merge the original
// no longer has; no marker of that cut is usable, and discarding it left the copy of Z, its size and
// a radius freedom behind. The loop, stuck again, cut again, one freedom more each time, so the
// first step did not end. With the cut discarded whole, the split the step then makes leaves
// constraints unmet, and the step runs again with splits refused. The figure is fully defined:
// every step answers with it solved where it is.
TEST_F(TangentCircleCentreTrackTest, DraggedFigureAnswersEveryStepSolved) {
  const Track t = track(true);
  equal(t.cy, t.y, t.l2, t.w);
  const double shift[9] = {1, 0, 0.05, 0, 1, -0.05, 0, 0, 1};
  const double* transforms[] = {shift};
  ZRV2_g_node* dragged[] = {t.y.node};
  const int kinds[] = {ZRV_DT_GENERAL};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    int outcome = -1;
    EXPECT_NE(ZRV_dynamic_evaluateg(h, 1, dragged, transforms, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                                    ZRV_STANDARD_SOLVE),
              ZRV_EVAL_ABORTED);
    EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
    expect_track_solved(t);
  }
}

// The figure without Z: X fixed, Y touching X and l1, l2 touching X, l1 held level through X's
// centre, w through cY, all lines parallel, and Y's radius equal to the gap between l2 and w. Nine
// freedoms (Y 3, three lines 6) against nine equations: the radius lands at 2.5 (Y's centre 2.5 above
// l1, w there too, l2 at 5). The split cuts at cY with Y, whose radius is a member of the group, so
// the copy of Y at the cut takes a radius of its own; the figure solves with that cut made, and
// refusing such cuts leaves a larger piece whose placement is found not held. Drawn with Y below l1
// too.
using RadiusGapTest = TangentCircleCentreTrackTest;

TEST_P(RadiusGapTest, RadiusEqualToAGapBesideItsCentreSolves) {
  const double s = GetParam() ? 1.0 : -1.0;
  const double cx = std::sqrt(7.5 * 7.5 - 2.5 * 2.5);
  const Node x = circle(0, 0, 5, true);
  const Node c0 = point(0.1, 0.05);
  const Node y = circle(cx + 0.3, s * (2.5 - 0.3), 2.8);
  const Node cy = point(cx + 0.3, s * (2.5 - 0.3));
  const Node l1 = line(0, 0.2, 1, 0.03);
  const Node l2 = line(0, s * 5.3, 1, -0.02);
  const Node w = line(0, s * 2.1, 1, 0.04);
  hold(x, c0, y, cy, l1, l2, w, true);
  equal(cy, y, l2, w);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  const auto& yg = *y.owner;
  EXPECT_NEAR(yg.radius, 2.5, 1e-6);
  EXPECT_NEAR(std::hypot(yg.x, yg.y), 7.5, 1e-6);
  EXPECT_NEAR(std::fabs(side(y.owner, l1.owner)), 2.5, 1e-6);
  EXPECT_NEAR(std::fabs(side(cy.owner, w.owner)), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(cy.owner, l2.owner)), yg.radius, 1e-6);
  EXPECT_NEAR(std::fabs(side(x.owner, l2.owner)), 5.0, 1e-6);
  EXPECT_NEAR(std::fabs(l1.owner->dy), 0.0, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Side, RadiusGapTest, ::testing::Bool());

// A, B, H, F, J on X at 210, 150, 90, 30 and -30 degrees: four equal chords in one group, AB and FJ
// upright (FJ held parallel to AB), D touching X square to AB: H, the middle of the chain, is the
// touching point, so H on D goes. Without FJ held parallel to AB it stays.
using SymmetricChordChainTest = PointCircleRingRulesTest;

TEST_P(SymmetricChordChainTest, MiddlePointOnTheTangentGoes) {
  const bool parallel_ends = GetParam();
  const double pi = 3.14159265358979323846;
  const auto at = [&](double degrees) { return point(4 * std::cos(degrees * pi / 180), 4 * std::sin(degrees * pi / 180)); };
  const Node x = circle(0, 0, 4);
  const Node a = at(210);
  const Node b = at(150);
  const Node hh = at(90);
  const Node f = at(30);
  const Node j = at(-30);
  const Node k = line(-2 * std::sqrt(3.0), 0, 0.01, 1);
  const Node fj = line(2 * std::sqrt(3.0), 0, -0.01, 1);
  const Node d = line(0, 4, 1, 0.01);
  for (const Node& p : {a, b, hh, f, j}) join(ZRV_COINCIDENT, p, x);
  for (const auto& [p, ln] : {std::pair{a, k}, {b, k}, {f, fj}, {j, fj}}) join(ZRV_COINCIDENT, p, ln);
  ZRV2_d_node* const h_on_d = join(ZRV_COINCIDENT, hh, d);
  join(ZRV_TANGENT, d, x);
  join(ZRV_PERPENDICULAR, d, k);
  if (parallel_ends) join(ZRV_PARALLEL, fj, k);
  equal(a, b, b, hh);
  equal(b, hh, hh, f);
  equal(hh, f, f, j);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    count = zrv2_prune_symmetric_chord_chain(x.node);
    gone = released(h_on_d);
  });
  EXPECT_EQ(count, parallel_ends ? 1 : 0);
  EXPECT_EQ(gone, parallel_ends);
}
INSTANTIATE_TEST_SUITE_P(ParallelEnds, SymmetricChordChainTest, ::testing::Bool());

// X (radius 1, centre c0) touches l1 (y = -1) and l2 (x = -1, square to l1); Y of X's radius touches
// l1 with its centre cY three from c0; Z of X's radius, centred at (0, 5), carries G (0, 4), and the
// line GJ through J (3, 4), parallel to l1, touches Z at G, |GJ| = |c0 cY|, the line cY-J parallel to
// l2: Z stands one radius from l2, so Z touching l2 goes. With cY-J not held parallel to l2 it stays.
using EqualCircleCornerTangencyTest = PointCircleRingRulesTest;

TEST_P(EqualCircleCornerTangencyTest, TangencyOfTheThirdCircleWithTheSecondLineGoes) {
  const bool upright = GetParam();
  const Node x = circle(0, 0, 1);
  const Node c0 = point(0.05, 0);
  const Node l1 = line(0, -1, 1, 0.01);
  const Node l2 = line(-1, 0, 0.01, 1);
  const Node y = circle(3, 0, 1);
  const Node cy = point(3.05, 0);
  const Node z = circle(0, 5, 1);
  const Node g = point(0.05, 4);
  const Node jp = point(3, 4.05);
  const Node gj = line(0, 4, 1, -0.01);
  const Node yj = line(3, 0, -0.01, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, cy, y);
  join(ZRV_TANGENT, x, l1);
  join(ZRV_TANGENT, x, l2);
  join(ZRV_TANGENT, y, l1);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_EQUAL_RADIUS, y, x);
  join(ZRV_EQUAL_RADIUS, z, x);
  ZRV2_d_node* const z_on_l2 = join(ZRV_TANGENT, z, l2);
  join(ZRV_COINCIDENT, g, z);
  for (const auto& [p, ln] : {std::pair{g, gj}, {jp, gj}, {cy, yj}, {jp, yj}}) join(ZRV_COINCIDENT, p, ln);
  join(ZRV_TANGENT, gj, z);
  join(ZRV_PARALLEL, gj, l1);
  if (upright) join(ZRV_PARALLEL, yj, l2);
  equal(c0, cy, g, jp);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    count = zrv2_prune_equal_circle_corner_tangency(x.node);
    gone = released(z_on_l2);
  });
  EXPECT_EQ(count, upright ? 1 : 0);
  EXPECT_EQ(gone, upright);
}
INSTANTIATE_TEST_SUITE_P(Upright, EqualCircleCornerTangencyTest, ::testing::Bool());

}  // namespace

// Whole sketches, solved through the ZRV_ interface from moved positions, in which an equal-distance
// figure on a circle repeats what the circle already fixes: equal chords between the ends of two
// diameters, an equal diameter of an equal circle, two tangent lengths from one point, and an
// inscribed rectangle. The redundancy passes release the implied constraint PRUNED, the sketch
// solves, and the test measures the solved figure itself. A near miss keeps the constraint.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;

constexpr double kTolerance = 1e-6;

class CircleSketchTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  bool near_miss() const { return GetParam(); }

  // Notes, at the first over-definition rule, the members between the given pairs, and reads at the
  // end of the redundancy frame which of them and of the given constraints are released PRUNED.
  class FrameWatch : public ZRV2_prune_observer {
   public:
    int rule_ran(int position, int answer) override {
      if (!taken) {
        for (const auto& [a, b] : pairs) watched.push_back(zrv2_find_equal_d_node_between(a.node, b.node));
        watched.insert(watched.end(), constraints.begin(), constraints.end());
        taken = true;
      }
      if (position < zrv2_tail_position(18) && after < 0) before = count();
      if (position == zrv2_tail_position(18) && after < 0) {
        after = count();
        for (ZRV2_d_node* d : watched) at_frame.push_back(d != nullptr && d->status == PRUNED);
      }
      return answer;
    }
    int count() const {
      int n = 0;
      for (ZRV2_d_node* d : watched) n += d != nullptr && d->status == PRUNED ? 1 : 0;
      return n;
    }
    std::vector<std::pair<Node, Node>> pairs;  // members looked up once the set-up made them
    std::vector<ZRV2_d_node*> constraints;     // constraints of the application
    std::vector<ZRV2_d_node*> watched;         // the members of `pairs`, then `constraints`
    std::vector<bool> at_frame;                // which of `watched` the frame released
    bool taken = false;
    int before = -1;
    int after = -1;
  };
  // Evaluates with the watch installed; answers the evaluation result.
  int evaluate_watched(FrameWatch& watch) {
    root()->prune_observer = &watch;
    const int result = evaluate();
    root()->prune_observer = nullptr;
    return result;
  }
  void on(Node p, Node g) { made.push_back(join(ZRV_COINCIDENT, p, g)); }
  void expect_all_solved() {
    for (ZRV2_d_node* d : made) {
      const int status = ZRV_status_d(h, d);
      EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "status " << status << " kind " << d->kind;
    }
  }
  void radius_of(Node c, double value) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, c.owner), c.node), nullptr);
  }
  static double dist(Node a, Node b) { return distance(a.owner, b.owner); }
  static double radius(Node c) { return c.owner->radius; }

  std::vector<ZRV2_d_node*> made;
};

// A-B and P-Q are diameters of a circle on two lines through its centre O; A-P = B-Q by an equality
// and A-P = 5 by a distance. The equality is implied (its second chord goes, and with it the last
// open member); the sketch solves. With P-Q a chord off the centre the equality holds the line M2
// and stays.
using EqualChordSketch = CircleSketchTest;
TEST_P(EqualChordSketch, ChordsBetweenTheEndsOfTwoDiametersSolve) {
  const Node ref = line(0, -10, 1, 0, true);
  const Node o = point(0, 0, true);
  const Node ci = circle(0.2, -0.1, 4.6);
  const Node m1 = line(0.1, 0.1, 1, 0.03), m2 = line(0, 0.2, 1, 1.3);
  const Node a = point(4.7, 0.3), b = point(-5.2, 0.1), p = point(2.2, 4.1), q = point(-2.6, -4.4);
  made.push_back(join(ZRV_CONCENTRIC, o, ci));
  radius_of(ci, 5.0);
  made.push_back(join(ZRV_PARALLEL, m1, ref));
  on(o, m1);
  if (!near_miss()) on(o, m2);
  for (const Node& x : {a, b, p, q}) on(x, ci);
  on(a, m1);
  on(b, m1);
  on(p, m2);
  on(q, m2);
  made.push_back(join(ZRV_DISTANCE, a, p, 5.0));
  made.push_back(equal(a, p, b, q));
  FrameWatch watch;
  watch.pairs = {{a, p}, {b, q}};
  EXPECT_EQ(evaluate_watched(watch), ZRV_FULL_EVAL);
  if (near_miss()) {
    EXPECT_EQ(watch.after, 0);
  } else {
    EXPECT_EQ(watch.before, 0);
    EXPECT_GE(watch.after, 1);
  }
  expect_all_solved();
  EXPECT_NEAR(radius(ci), 5.0, kTolerance);
  for (const Node& x : {a, b, p, q}) EXPECT_NEAR(dist(x, o), 5.0, kTolerance);
  EXPECT_NEAR(dist(a, p), 5.0, kTolerance);
  EXPECT_NEAR(dist(b, q), 5.0, kTolerance);
  EXPECT_GT(dist(a, b), 1.0);
  EXPECT_GT(dist(p, q), 1.0);
}
INSTANTIATE_TEST_SUITE_P(Centre, EqualChordSketch, ::testing::Bool());

// Chords P1-Q1 and P2-Q2 on the fixed line L through circles R1 and R2 of one radius centred on L,
// tied by an equality: both are diameters, so the sketch is over-defined by one relation. Either the
// equality goes (two diameters of equal circles are equal anyway) or one centre-on-line incidence
// goes (R2 through a chord as long as R1's diameter has its centre on L anyway), never both: each
// is implied only while the other holds. P2 sits 8 from S1. With R2's radius left to the equality
// nothing is implied and everything stays.
using DiameterSketch = CircleSketchTest;
TEST_P(DiameterSketch, EqualDiametersOfEqualCirclesSolve) {
  const Node l = line(0, 0, 1, 0, true);
  const Node anchor = point(0, 5, true);
  const Node r1 = circle(0.1, 0.2, 2.3), r2 = circle(9.8, -0.2, 1.8);
  const Node s1 = point(0.2, 0.1), s2 = point(10.3, 0.2);
  const Node p1 = point(-2.2, 0.1), q1 = point(1.7, -0.1), p2 = point(7.9, 0.2), q2 = point(12.1, 0.1);
  made.push_back(join(ZRV_CONCENTRIC, s1, r1));
  made.push_back(join(ZRV_CONCENTRIC, s2, r2));
  made.push_back(join(ZRV_DISTANCE, s1, anchor, 5.0));
  made.push_back(join(ZRV_DISTANCE, s1, p2, 8.0));
  radius_of(r1, 2.0);
  if (!near_miss()) made.push_back(join(ZRV_EQUAL_RADIUS, r1, r2));
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, s1, l);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, s2, l);
  made.push_back(c1);
  made.push_back(c2);
  for (const Node& x : {p1, q1, p2, q2}) on(x, l);
  on(p1, r1);
  on(q1, r1);
  on(p2, r2);
  on(q2, r2);
  made.push_back(equal(p1, q1, p2, q2));
  FrameWatch watch;
  watch.pairs = {{p1, q1}, {p2, q2}};
  watch.constraints = {c1, c2};
  EXPECT_EQ(evaluate_watched(watch), ZRV_FULL_EVAL);
  EXPECT_EQ(watch.before, 0);
  ASSERT_EQ(watch.at_frame.size(), 4u);
  const bool equality_gone = watch.at_frame[0] || watch.at_frame[1];
  const int centres_gone = (watch.at_frame[2] ? 1 : 0) + (watch.at_frame[3] ? 1 : 0);
  if (near_miss()) {
    EXPECT_EQ(watch.after, 0);
  } else {
    EXPECT_EQ(centres_gone + (equality_gone ? 1 : 0), 1) << "centres " << centres_gone;
  }
  expect_all_solved();
  EXPECT_NEAR(radius(r1), 2.0, kTolerance);
  EXPECT_NEAR(radius(r2), 2.0, kTolerance);
  EXPECT_NEAR(std::fabs(side(s1.owner, l.owner)), 0.0, kTolerance);
  EXPECT_NEAR(std::fabs(side(s2.owner, l.owner)), 0.0, kTolerance);
  EXPECT_NEAR(dist(s1, s2), 10.0, kTolerance);
  EXPECT_NEAR(dist(p1, q1), 4.0, kTolerance);
  EXPECT_NEAR(dist(p2, q2), 4.0, kTolerance);
}
INSTANTIATE_TEST_SUITE_P(Radii, DiameterSketch, ::testing::Bool());

// Two tangents from the fixed point H touch the circle at P and Q: the tangent lengths P-H and Q-H
// are equal anyway, so the equality goes and the sketch solves. With the second segment ending at a
// point U of its tangent other than H the equality places U and stays.
using TangentLengthSketch = CircleSketchTest;
TEST_P(TangentLengthSketch, TangentLengthsFromOnePointSolve) {
  const double s = std::sqrt(3.0) / 2.0;
  const Node o = point(0, 0, true);
  const Node hp = point(0, 2, true);
  const Node ci = circle(0.1, 0.05, 1.1);
  const Node a = line(0.05, 2, s, -1.4), b = line(-0.05, 2, -s, -1.6);
  const Node p = point(s + 0.1, 0.45), q = point(-s - 0.05, 0.6);
  const Node u = point(-0.2, 2.4);
  made.push_back(join(ZRV_CONCENTRIC, o, ci));
  radius_of(ci, 1.0);
  made.push_back(join(ZRV_TANGENT, ci, a));
  made.push_back(join(ZRV_TANGENT, ci, b));
  on(hp, a);
  on(hp, b);
  on(p, ci);
  on(p, a);
  on(q, ci);
  on(q, b);
  const Node far_b = near_miss() ? u : hp;
  if (near_miss()) on(u, b);
  made.push_back(equal(p, hp, q, far_b));
  FrameWatch watch;
  watch.pairs = {{p, hp}, {q, far_b}};
  EXPECT_EQ(evaluate_watched(watch), ZRV_FULL_EVAL);
  if (near_miss()) {
    EXPECT_EQ(watch.after, 0);
  } else {
    EXPECT_EQ(watch.before, 0);
    EXPECT_GE(watch.after, 1);
  }
  expect_all_solved();
  EXPECT_NEAR(radius(ci), 1.0, kTolerance);
  EXPECT_NEAR(dist(p, o), 1.0, kTolerance);
  EXPECT_NEAR(dist(q, o), 1.0, kTolerance);
  EXPECT_NEAR(std::fabs(side(o.owner, a.owner)), 1.0, kTolerance);
  EXPECT_NEAR(std::fabs(side(o.owner, b.owner)), 1.0, kTolerance);
  EXPECT_NEAR(dist(p, hp), std::sqrt(3.0), kTolerance);
  EXPECT_NEAR(dist(q, far_b), std::sqrt(3.0), kTolerance);
}
INSTANTIATE_TEST_SUITE_P(FarEnd, TangentLengthSketch, ::testing::Bool());

// Q, R, P3 and N on a circle through the fixed Q, with opposite sides and diagonals pairwise equal:
// an inscribed rectangle, one corner's incidence with the circle goes and the sketch solves. With
// the diagonals not tied the incidences all stay.
using InscribedRectangleSketch = CircleSketchTest;
TEST_P(InscribedRectangleSketch, InscribedRectangleSolves) {
  const Node o = point(0, 0, true);
  const Node f = point(3, 10, true);
  const Node q = point(3.2, 4.1);
  const Node ci = circle(0.1, -0.1, 4.8);
  radius_of(ci, 5.0);
  made.push_back(join(ZRV_DISTANCE, q, f, 6.0));
  const Node r = point(-2.7, 4.2), p3 = point(-3.2, -3.7), n = point(2.8, -4.3);
  made.push_back(join(ZRV_CONCENTRIC, o, ci));
  std::vector<ZRV2_d_node*> incidences;
  for (const Node& x : {q, r, p3, n}) incidences.push_back(join(ZRV_COINCIDENT, x, ci));
  made.insert(made.end(), incidences.begin(), incidences.end());
  made.push_back(join(ZRV_DISTANCE, q, r, 6.0));
  made.push_back(equal(q, r, p3, n));
  made.push_back(equal(r, p3, q, n));
  if (!near_miss()) made.push_back(equal(q, p3, r, n));
  FrameWatch watch;
  watch.constraints = incidences;
  EXPECT_EQ(evaluate_watched(watch), ZRV_FULL_EVAL);
  EXPECT_EQ(watch.before, 0);
  EXPECT_EQ(watch.after, near_miss() ? 0 : 1);
  expect_all_solved();
  EXPECT_NEAR(radius(ci), 5.0, kTolerance);
  for (const Node& x : {q, r, p3, n}) EXPECT_NEAR(dist(x, o), 5.0, kTolerance);
  EXPECT_NEAR(dist(q, r), 6.0, kTolerance);
  EXPECT_NEAR(dist(p3, n), 6.0, kTolerance);
  EXPECT_NEAR(dist(r, p3), 8.0, kTolerance);
  EXPECT_NEAR(dist(q, n), 8.0, kTolerance);
  EXPECT_NEAR(dist(q, p3), 10.0, kTolerance);
  EXPECT_NEAR(dist(r, n), 10.0, kTolerance);
}
INSTANTIATE_TEST_SUITE_P(Diagonals, InscribedRectangleSketch, ::testing::Bool());

}  // namespace

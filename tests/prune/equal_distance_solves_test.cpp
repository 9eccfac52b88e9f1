// Sketches of equal distances whose implied relations the over-definition pass may add: each is built
// through the ZRV_ interface from moved positions and evaluated whole, and the test measures the
// solved figure itself. Whatever the pass adds, the sketch must still solve: an added relation that
// repeats a member must take that member out of the solve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

class EqualDistanceSolvesTest : public EqualDistanceSketch {
 protected:
  // Distance of a point from a line (fake lines keep a unit direction).
  static double gap(const FakeGeometry* p, const FakeGeometry* l) { return std::fabs(side(p, l)); }
  static double cross_of(const FakeGeometry* a, const FakeGeometry* b, const FakeGeometry* c, const FakeGeometry* d) {
    return (b->x - a->x) * (d->y - c->y) - (b->y - a->y) * (d->x - c->x);
  }
  // Every application constraint reports a solved status (between fixed geometry it holds already).
  void expect_all_solved(const std::vector<ZRV2_d_node*>& constraints) {
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      const int status = ZRV_status_d(h, constraints[i]);
      EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "constraint " << i << " status " << status;
    }
  }
  std::vector<ZRV2_d_node*> made;
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    made.push_back(d);
    return d;
  }
};

// Kite SXZY with |SX| = |SY| and |XZ| = |ZY| in two groups; with XZ held parallel to SY the kite is
// a rhombus. Either way the sketch solves: both equalities and every incidence hold.
class KiteSolvesTest : public EqualDistanceSolvesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KiteSolvesTest, KiteWithOrWithoutAParallelPairSolves) {
  const bool held_parallel = GetParam();
  const Node horizontal = line(0, -3, 1, 0, true);
  const Node s = point(0, 0, true);
  const Node x = point(4.1, 0.1);
  const Node y = point(2.5, 3.1);
  const Node z = point(6.3, 3.3);
  const Node l1 = line(0, 0, 1, 0.01);
  const Node l2 = line(0, 0, 0.6, 0.8);
  const Node t = line(4, 0, 0.6, 0.8);
  const Node d = line(6.4, 3.2, 1, 0.02);
  keep(join(ZRV_COINCIDENT, s, l1));
  keep(join(ZRV_COINCIDENT, x, l1));
  keep(join(ZRV_PARALLEL, l1, horizontal));
  for (const auto& [pt, ln] : {std::pair{s, l2}, {y, l2}, {x, t}, {z, t}, {z, d}, {y, d}})
    keep(join(ZRV_COINCIDENT, pt, ln));
  keep(join(ZRV_DISTANCE, s, x, 4.0));
  if (held_parallel) keep(join(ZRV_PARALLEL, t, l2));
  keep(equal(s, x, s, y));
  keep(equal(x, z, z, y));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(distance(s.owner, x.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(s.owner, y.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(x.owner, z.owner), distance(z.owner, y.owner), 1e-6);
  if (held_parallel) {
    EXPECT_NEAR(cross_of(x.owner, z.owner, s.owner, y.owner), 0.0, 1e-6);
  }
  for (const auto& [pt, ln] : {std::pair{s, l1}, {x, l1}, {s, l2}, {y, l2}, {x, t}, {z, t}, {z, d}, {y, d}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(ParallelSides, KiteSolvesTest, ::testing::Bool());

// A on M and B on the parallel N with |AB| the strip width: AB crosses the strip at right angles.
// The sketch solves with B straight across from A.
TEST_F(EqualDistanceSolvesTest, SegmentAsLongAsTheStripIsWideSolves) {
  const Node m = line(0, 0, 1, 0, true);
  const Node n = line(0, 3, 1, 0.02);
  const Node a = point(2, 0, true);
  const Node b = point(2.7, 3.2);
  const Node k = line(2, 0, 0.2, 1);
  const Node far = point(10, 0, true);
  keep(join(ZRV_PARALLEL, n, m));
  keep(join(ZRV_COINCIDENT, a, m));
  keep(join(ZRV_COINCIDENT, b, n));
  keep(join(ZRV_COINCIDENT, a, k));
  keep(join(ZRV_COINCIDENT, b, k));
  keep(join(ZRV_DISTANCE, far, n, 3.0));
  keep(equal(m, n, a, b));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(gap(b.owner, m.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, b.owner), 3.0, 1e-6);
  EXPECT_NEAR(dot_directions(k.owner, m.owner), 0.0, 1e-6);
}

// P and Q at one group distance from a fixed line M, on one side of it, |PQ| given: the line through
// them runs parallel to M. On either side the line crosses M. Both solve.
class EquidistantPointsSolveTest : public EqualDistanceSolvesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EquidistantPointsSolveTest, PointsAtOneDistanceFromALineSolve) {
  const bool one_side = GetParam();
  const Node m = line(0, 0, 1, 0, true);
  const Node p = point(1, 2, true);
  const Node q = one_side ? point(5.8, 2.3) : point(4.5, -2.2);
  const Node n = line(1, 2, q.owner->x - 1, q.owner->y - 2);
  keep(join(ZRV_COINCIDENT, p, n));
  keep(join(ZRV_COINCIDENT, q, n));
  keep(join(ZRV_DISTANCE, p, q, 5.0));
  keep(equal(m, p, m, q));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(gap(q.owner, m.owner), 2.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, q.owner), 5.0, 1e-6);
  EXPECT_NEAR(side(q.owner, m.owner) * side(p.owner, m.owner) > 0 ? 1.0 : 0.0, one_side ? 1.0 : 0.0, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Sides, EquidistantPointsSolveTest, ::testing::Bool());

// |AB| = |CD| with AB held parallel to CD and lines through A and C and through B and D: whether the
// joining lines cross or not, the sketch solves with the equal lengths and every incidence.
class EqualParallelSegmentsSolveTest : public EqualDistanceSolvesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualParallelSegmentsSolveTest, EqualParallelSegmentsSolve) {
  const bool crossing = GetParam();
  const Node a = point(0, 0, true);
  const Node b = point(4, 0, true);
  const Node c = crossing ? point(5, 3) : point(1, 3);
  const Node d = crossing ? point(1, 3.2) : point(5, 3.2);
  const Node l1 = line(0, 0, 1, 0, true);
  const Node l2 = line(0, 3, 1, 0.05);
  const Node ac = line(0, 0, c.owner->x, 3);
  const Node bd = line(4, 0, d.owner->x - 4, 3.2);
  const Node base = point(20, 0, true);
  for (const auto& [pt, ln] : {std::pair{a, l1}, {b, l1}, {c, l2}, {d, l2}, {a, ac}, {c, ac}, {b, bd}, {d, bd}})
    keep(join(ZRV_COINCIDENT, pt, ln));
  keep(join(ZRV_PARALLEL, l1, l2));
  keep(join(ZRV_DISTANCE, base, l2, 3.0));
  keep(join(ZRV_DISTANCE, a, c, std::hypot(c.owner->x, 3.0)));
  keep(equal(a, b, c, d));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(distance(c.owner, d.owner), 4.0, 1e-6);
  for (const auto& [pt, ln] : {std::pair{a, l1}, {b, l1}, {c, l2}, {d, l2}, {a, ac}, {c, ac}, {b, bd}, {d, bd}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, 1e-6);
  EXPECT_NEAR(gap(c.owner, l1.owner), 3.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Crossing, EqualParallelSegmentsSolveTest, ::testing::Bool());

// P the right-angle corner of PQR with |PQ| = |PR|; QS and RD equal and parallel to the line u
// through P, and SD perpendicular to them: Q and R are mirror images about u. Nothing of the sketch
// may be left unsolved for it: every incidence, direction and both equalities hold.
TEST_F(EqualDistanceSolvesTest, RightIsoscelesCornerWithEqualParallelTailsSolves) {
  const double h = std::sqrt(2.0);
  const Node p = point(0, 0, true);
  const Node l1 = line(0, 0, 1, 0, true);
  const Node q = point(3.2, 0.1);
  const Node r = point(0.2, 2.7);
  const Node s = point(3.1 + h, h + 0.2);
  const Node d = point(h - 0.1, 3.3 + h);
  const Node l2 = line(0, 0, 0.05, 1);
  const Node u = line(0, 0, 1, 1.1);
  const Node t = line(3, 0, 1, 0.9);
  const Node f = line(0, 3, 1, 1.05);
  const Node g = line(3 + h, h, -1, 1.1);
  for (const auto& [pt, ln] :
       {std::pair{p, l1}, {q, l1}, {p, l2}, {r, l2}, {p, u}, {q, t}, {s, t}, {r, f}, {d, f}, {s, g}, {d, g}})
    keep(join(ZRV_COINCIDENT, pt, ln));
  keep(join(ZRV_PERPENDICULAR, l1, l2));
  keep(join(ZRV_PARALLEL, u, t));
  keep(join(ZRV_PARALLEL, f, t));
  keep(join(ZRV_PERPENDICULAR, g, f));
  keep(join(ZRV_DISTANCE, p, q, 3.0));
  keep(equal(p, q, p, r));
  keep(equal(q, s, r, d));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(distance(p.owner, q.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, r.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(q.owner, s.owner), distance(r.owner, d.owner), 1e-6);
  EXPECT_NEAR(dot_directions(l1.owner, l2.owner), 0.0, 1e-6);
  EXPECT_NEAR(cross_directions(u.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(cross_directions(f.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(dot_directions(g.owner, f.owner), 0.0, 1e-6);
  for (const auto& [pt, ln] :
       {std::pair{p, l1}, {q, l1}, {p, l2}, {r, l2}, {p, u}, {q, t}, {s, t}, {r, f}, {d, f}, {s, g}, {d, g}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, 1e-6);
}

// Two movable lines held parallel to a fixed line at one distance from it: on one side they become
// one line, on either side they stay two. Both sketches solve with the two distances equal.
class EqualStripsSolveTest : public EqualDistanceSolvesTest, public ::testing::WithParamInterface<double> {};

TEST_P(EqualStripsSolveTest, LinesAtOneDistanceFromAFixedLineSolve) {
  const Node y = line(0, 0, 1, 0, true);
  const Node x = line(0.3, 3.1, 1, 0.01);
  const Node z = line(-0.4, GetParam(), 1, -0.01);
  const Node o = point(0, 0, true);
  keep(join(ZRV_PARALLEL, x, y));
  keep(join(ZRV_PARALLEL, z, y));
  keep(join(ZRV_DISTANCE, o, x, 3.0));
  keep(equal(x, y, z, y));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(gap(o.owner, x.owner), 3.0, 1e-6);
  EXPECT_NEAR(gap(o.owner, z.owner), 3.0, 1e-6);
  EXPECT_NEAR(cross_directions(z.owner, y.owner), 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sides, EqualStripsSolveTest, ::testing::Values(2.8, -2.9));

// Two points at equal distances from two crossing fixed lines: on the same sides of both they become
// one point, across one line they stay two. Both sketches solve with the distances equal.
class EqualOffsetsSolveTest : public EqualDistanceSolvesTest, public ::testing::WithParamInterface<double> {};

TEST_P(EqualOffsetsSolveTest, PointsAtEqualDistancesFromTwoLinesSolve) {
  const Node l = line(0, 0, 1, 0, true);
  const Node m = line(0, 0, 1, 1, true);
  const Node p = point(2.0, 0.9);
  const Node q = point(2.2, GetParam());
  const Node o = point(0, 0, true);
  keep(join(ZRV_DISTANCE, o, p, 2.5));
  keep(equal(p, l, q, l));
  keep(equal(p, m, q, m));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved(made);
  EXPECT_NEAR(distance(o.owner, p.owner), 2.5, 1e-6);
  EXPECT_NEAR(gap(p.owner, l.owner), gap(q.owner, l.owner), 1e-6);
  EXPECT_NEAR(gap(p.owner, m.owner), gap(q.owner, m.owner), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sides, EqualOffsetsSolveTest, ::testing::Values(1.1, -1.2));

}  // namespace

// The right-isosceles corner at a fixed point P on a fixed leg L1: Q and R are mirror images about
// the line U through P, and the pass spreads that symmetry to the lines through them. The legs meet
// on U at the fixed P and become a mirror pair; the tails T and F (through Q and R with U's
// direction) and the points S and D on them (at one group distance from Q and R) follow. The sketch
// then places in closed form from moved starts, which the measurements confirm.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

class SpreadLinesTest : public EqualDistanceSketch {
 protected:
  void build() {
    const double h = std::sqrt(2.0);
    p = point(0, 0, true);
    l1 = line(0, 0, 1, 0, true);
    q = point(3.2, 0.1);
    r = point(0.2, 2.7);
    s = point(3.1 + h, h + 0.2);
    d = point(h - 0.1, 3.3 + h);
    l2 = line(0, 0, 0.05, 1);
    u = line(0, 0, 1, 1.1);
    t = line(3, 0, 1, 0.9);
    f = line(0, 3, 1, 1.05);
    g = line(3 + h, h, -1, 1.1);
    for (const auto& [pt, ln] : incidences()) join(ZRV_COINCIDENT, pt, ln);
    join(ZRV_PERPENDICULAR, l1, l2);
    join(ZRV_PARALLEL, u, t);
    join(ZRV_PARALLEL, f, t);
    join(ZRV_PERPENDICULAR, g, f);
    join(ZRV_DISTANCE, p, q, 3.0);
    equal(p, q, p, r);
    equal(q, s, r, d);
  }
  std::vector<std::pair<Node, Node>> incidences() const {
    return {{p, l1}, {q, l1}, {p, l2}, {r, l2}, {p, u}, {q, t}, {s, t}, {r, f}, {d, f}, {s, g}, {d, g}};
  }
  static double off(const FakeGeometry* pt, const FakeGeometry* ln) { return std::fabs(side(pt, ln)); }
  Node p, l1, q, r, s, d, l2, u, t, f, g;
};

TEST_F(SpreadLinesTest, MirrorPairsSpreadFromTheCornerAndTheSketchSolves) {
  build();
  set_up_and_prune();
  // The legs through the fixed crossing, the tails and their end points.
  EXPECT_NE(l1.node->mirrors_through(l2.node, u.node), 0);
  EXPECT_NE(t.node->mirrors_through(f.node, u.node), 0);
  EXPECT_NE(s.node->mirrors_through(d.node, u.node), 0);
  // Nothing that the corner does not make a mirror pair.
  EXPECT_EQ(q.node->mirrors_through(d.node, u.node), 0);
  EXPECT_EQ(l1.node->mirrors_through(f.node, u.node), 0);
}

TEST_F(SpreadLinesTest, CornerWithItsMirrorPairsSolvesFromMovedStarts) {
  build();
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(p.owner, q.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, r.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(q.owner, s.owner), distance(r.owner, d.owner), 1e-6);
  EXPECT_NEAR(dot_directions(l1.owner, l2.owner), 0.0, 1e-6);
  EXPECT_NEAR(cross_directions(u.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(cross_directions(f.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(dot_directions(g.owner, f.owner), 0.0, 1e-6);
  // U bisects the right angle at P, and S and D are mirror images about it.
  EXPECT_NEAR(std::fabs(dot_directions(u.owner, l1.owner)), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(side(s.owner, u.owner), -side(d.owner, u.owner), 1e-6);
  for (const auto& [pt, ln] : incidences()) EXPECT_NEAR(off(pt.owner, ln.owner), 0.0, 1e-6);
}

}  // namespace

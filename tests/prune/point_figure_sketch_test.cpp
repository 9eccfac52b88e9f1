// Figures of equal distances built through the ZRV_ interface from moved positions, where a chain of
// equalities and directions already implies one of the equalities: the implied member is released by
// the over-definition pass, the sketch solves, and the test measures the solved figure itself. Each
// figure has a near miss in which nothing is implied: there nothing is released and the sketch solves
// with every equality it was given.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

// Notes, once the redundancy passes of the tail have run, which equal-distance members the pass has
// released (by their two end geometries).
// Members that repeat a pair of another equality are set aside when the groups are built, before
// the pass runs; only what the pass releases counts.
class MemberWatch : public ZRV2_prune_observer {
 public:
  explicit MemberWatch(const std::vector<ZRV2_g_node*>& nodes) : nodes_(nodes) {}
  int rule_ran(int position, int answer) override {
    if (!started_) {
      started_ = true;
      for_each_member([&](ZRV2_d_node* d) {
        if (is_released(d)) before_.insert(d);
      });
    }
    if (position != zrv2_tail_position(18)) return answer;
    // The pass runs once per partition: what any run released stays noted.
    for_each_member([&](ZRV2_d_node* d) {
      ++members;
      if (!is_released(d) || before_.count(d) != 0) return;
      if (!released_between(d->first_end_node(), d->second_end_node()))
        released.emplace_back(d->first_end_node(), d->second_end_node());
    });
    return answer;
  }
  bool released_at(const ZRV2_g_node* a) const {
    for (const auto& [x, y] : released)
      if (x == a || y == a) return true;
    return false;
  }
  bool released_between(const ZRV2_g_node* a, const ZRV2_g_node* b) const {
    for (const auto& [x, y] : released)
      if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
  }
  int members = 0;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> released;

 private:
  static bool is_released(const ZRV2_d_node* d) { return d->status == PRUNED || d->status == REDUNDANT; }
  template <class F>
  void for_each_member(F&& f) {
    for (ZRV2_g_node* g : nodes_) {
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d)) f(d);
      });
    }
  }
  const std::vector<ZRV2_g_node*>& nodes_;
  std::set<const ZRV2_d_node*> before_;
  bool started_ = false;
};

class PointFigureSketchTest : public EqualDistanceSketch {
 protected:
  // Evaluates with the watch installed; the sketch must solve whole.
  void solve(MemberWatch& watch) {
    root()->prune_observer = &watch;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    root()->prune_observer = nullptr;
    EXPECT_GT(watch.members, 0);
    for (std::size_t i = 0; i < made.size(); ++i) {
      const int status = ZRV_status_d(h, made[i]);
      EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "constraint " << i << " status " << status;
    }
  }
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    made.push_back(d);
    return d;
  }
  void on(Node p, Node l) { keep(join(ZRV_COINCIDENT, p, l)); }
  static double off(const FakeGeometry* p, const FakeGeometry* l) { return std::fabs(side(p, l)); }
  // |cross| of two unit line directions: 0 when parallel; |dot|: 0 when perpendicular.
  static double sine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(cross_directions(a, b)); }
  static double cosine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(dot_directions(a, b)); }

  std::vector<ZRV2_d_node*> made;
};

// A rectangle P, Q, R, S on two pairs of parallel lines, its diagonals P-R and Q-S on lines held
// perpendicular: a square. |PQ| = |QR| then follows and the equality goes; the square solves. Without
// the perpendicular diagonals it is a rectangle, the equality is what makes it square, and it stays.
class SquareSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SquareSketch, SquareReleasesItsSideEqualityAndSolves) {
  {
    const bool square = GetParam();
    SCOPED_TRACE(square ? "diagonals perpendicular" : "diagonals free");
    MemberWatch watch(all);
    const Node l1 = line(0, 0, 1, 0, true);
    const Node p = point(0, 0, true);
    const Node q = point(4.3, 0.2);
    const Node r = point(4.2, 3.7);
    const Node s = point(-0.2, 4.3);
    const Node l2 = line(4.3, 0, 0.05, 1);
    const Node l3 = line(0, 4.1, 1, 0.03);
    const Node l4 = line(0, 0, -0.04, 1);
    const Node m = line(0, 0, 1, 0.95);
    const Node n = line(4.3, 0.2, -1, 1.1);
    for (const auto& [pt, ln] : {std::pair{p, l1},
                                 {q, l1},
                                 {q, l2},
                                 {r, l2},
                                 {r, l3},
                                 {s, l3},
                                 {s, l4},
                                 {p, l4},
                                 {p, m},
                                 {r, m},
                                 {q, n},
                                 {s, n}})
      on(pt, ln);
    keep(join(ZRV_PERPENDICULAR, l2, l1));
    keep(join(ZRV_PARALLEL, l3, l1));
    keep(join(ZRV_PARALLEL, l4, l2));
    if (square) keep(join(ZRV_PERPENDICULAR, n, m));
    keep(join(ZRV_DISTANCE, p, q, 4.0));
    keep(equal(p, q, q, r));
    solve(watch);
    if (square) {
      EXPECT_TRUE(watch.released_between(q.node, r.node) || watch.released_between(p.node, q.node));
    } else {
      EXPECT_TRUE(watch.released.empty());
    }
    EXPECT_NEAR(distance(p.owner, q.owner), 4.0, 1e-6);
    EXPECT_NEAR(distance(q.owner, r.owner), 4.0, 1e-6);
    EXPECT_NEAR(distance(r.owner, s.owner), 4.0, 1e-6);
    EXPECT_NEAR(cosine(l2.owner, l1.owner), 0.0, 1e-6);
    EXPECT_NEAR(sine(l3.owner, l1.owner), 0.0, 1e-6);
    EXPECT_NEAR(cosine(n.owner, m.owner), 0.0, 1e-6);
    for (const auto& [pt, ln] : {std::pair{p, l1}, {q, l1}, {q, l2}, {r, l2}, {r, l3}, {s, l3}, {s, l4}, {p, l4}})
      EXPECT_NEAR(off(pt.owner, ln.owner), 0.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, SquareSketch, ::testing::Bool());

// Five equal steps P-Q, Q-R, R-S, S-U, U-W: P, R on a fixed horizontal, R-S and P-W vertical, Q-U
// vertical and S-W horizontal. U then sits on the perpendicular bisector of S-W, so the last step
// repeats the fourth and one step's equality goes. Without the vertical P-W nothing places W but the
// last step, and every equality stays.
class StepChainSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StepChainSketch, StepChainReleasesTheClosingStepAndSolves) {
  {
    const bool closed = GetParam();
    SCOPED_TRACE(closed ? "closed by P-W" : "open");
    MemberWatch watch(all);
    const Node l1 = line(0, 0, 1, 0, true);
    const Node p = point(0, 0, true);
    const Node r = point(6.2, 0.1);
    const Node s = point(6.1, 5.3);
    const Node w = point(0.3, 4.8);
    const Node q = point(3.2, -3.8);
    const Node u = point(2.8, 9.2);
    const Node l2 = line(6.2, 0, 0.03, 1);
    const Node v = line(3.2, -3.8, -0.05, 1);
    const Node hz = line(6, 5.2, 1, 0.04);
    keep(join(ZRV_DISTANCE, p, r, 6.0));
    for (const auto& [pt, ln] : {std::pair{p, l1}, {r, l1}, {r, l2}, {s, l2}, {q, v}, {u, v}, {s, hz}, {w, hz}})
      on(pt, ln);
    keep(join(ZRV_PERPENDICULAR, l2, l1));
    keep(join(ZRV_PARALLEL, v, l2));
    keep(join(ZRV_PARALLEL, hz, l1));
    Node k{};
    if (closed) {
      k = line(0.1, 0, 0.02, 1);
      on(p, k);
      on(w, k);
      keep(join(ZRV_PARALLEL, k, l2));
    }
    keep(equal(p, q, q, r));
    keep(equal(q, r, r, s));
    keep(equal(r, s, s, u));
    keep(equal(s, u, u, w));
    solve(watch);
    EXPECT_EQ(watch.released.size(), closed ? 1u : 0u);
    if (closed) {
      EXPECT_TRUE(watch.released_between(u.node, w.node) || watch.released_between(p.node, q.node));
    }
    // The common step length is left free; every step takes it.
    const double step = distance(p.owner, q.owner);
    EXPECT_GT(step, 3.0);
    for (const auto& [a, b] : {std::pair{q, r}, {r, s}, {s, u}, {u, w}})
      EXPECT_NEAR(distance(a.owner, b.owner), step, 1e-6);
    EXPECT_NEAR(distance(p.owner, r.owner), 6.0, 1e-6);
    EXPECT_NEAR(std::fabs(q.owner->x - u.owner->x), 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(s.owner->y - w.owner->y), 0.0, 1e-6);
    if (closed) {
      EXPECT_NEAR(std::fabs(p.owner->x - w.owner->x), 0.0, 1e-6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, StepChainSketch, ::testing::Bool());

// A ladder: A and B on a fixed base line, equal rungs A-F and B-G on parallel lines across it. The
// far ends are one base length apart, so |FG| = |AB| goes. With the second rung line free to turn the
// rungs are no longer parallel, |FG| is what places G, and it stays.
class LadderSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LadderSketch, LadderReleasesTheFarEndDistanceAndSolves) {
  {
    const bool parallel_rungs = GetParam();
    SCOPED_TRACE(parallel_rungs ? "parallel rungs" : "second rung free");
    MemberWatch watch(all);
    const Node base = line(0, 0, 1, 0, true);
    const Node a = point(0, 0, true);
    const Node b = point(4.2, 0.1);
    const Node f = point(0.2, 3.1);
    const Node g = point(4.3, 2.8);
    const Node ra = line(0, 0, 0.03, 1);
    const Node rb = line(4.2, 0, -0.1, 1);
    for (const auto& [pt, ln] : {std::pair{a, base}, {b, base}, {a, ra}, {f, ra}, {b, rb}, {g, rb}}) on(pt, ln);
    keep(join(ZRV_PERPENDICULAR, ra, base));
    if (parallel_rungs) keep(join(ZRV_PARALLEL, rb, ra));
    keep(join(ZRV_DISTANCE, a, b, 4.0));
    keep(join(ZRV_DISTANCE, a, f, 3.0));
    keep(equal(a, f, b, g));
    keep(equal(a, b, f, g));
    solve(watch);
    if (parallel_rungs) {
      EXPECT_TRUE(watch.released_between(f.node, g.node));
      EXPECT_FALSE(watch.released_between(a.node, f.node) || watch.released_between(b.node, g.node));
    } else {
      EXPECT_TRUE(watch.released.empty());
    }
    EXPECT_NEAR(distance(a.owner, b.owner), 4.0, 1e-6);
    EXPECT_NEAR(distance(a.owner, f.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(b.owner, g.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(f.owner, g.owner), 4.0, 1e-6);
    EXPECT_NEAR(off(b.owner, base.owner), 0.0, 1e-6);
    EXPECT_NEAR(off(g.owner, rb.owner), 0.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, LadderSketch, ::testing::Bool());

// A hexagon P, Q, R, S, T, U with opposite sides on parallel lines and |PQ| = |ST|: the other two
// pairs of opposite sides are equal as well, so the stated |QR| = |TU| goes. With |ST| left free the
// equality is what places T, and it stays.
class HexagonSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HexagonSketch, ParallelHexagonReleasesTheOppositeSideEqualityAndSolves) {
  {
    const bool equal_pair = GetParam();
    SCOPED_TRACE(equal_pair ? "|PQ| = |ST|" : "|ST| free");
    MemberWatch watch(all);
    const Node l1 = line(0, 0, 1, 0, true);
    const Node p = point(0, 0, true);
    const Node q = point(4.1, 0.1);
    const Node r = point(7.2, 3.8);
    const Node s = point(4.2, 8.1);
    const Node t = point(0.2, 7.9);
    const Node u = point(-2.8, 4.2);
    const Node l2 = line(4, 0, 0.6, 0.8);
    const Node l3 = line(7, 4, -0.62, 0.78);
    const Node l4 = line(4, 8, 1, 0.02);
    const Node l5 = line(0, 8, 0.58, 0.81);
    const Node l6 = line(0, 0, -0.6, 0.8);
    for (const auto& [pt, ln] : {std::pair{p, l1},
                                 {q, l1},
                                 {q, l2},
                                 {r, l2},
                                 {r, l3},
                                 {s, l3},
                                 {s, l4},
                                 {t, l4},
                                 {t, l5},
                                 {u, l5},
                                 {u, l6},
                                 {p, l6}})
      on(pt, ln);
    keep(join(ZRV_PARALLEL, l4, l1));
    keep(join(ZRV_PARALLEL, l5, l2));
    keep(join(ZRV_PARALLEL, l6, l3));
    keep(join(ZRV_DISTANCE, p, q, 4.0));
    keep(join(ZRV_DISTANCE, q, r, 5.0));
    keep(join(ZRV_DISTANCE, r, s, 5.0));
    if (equal_pair) keep(equal(p, q, s, t));
    keep(equal(q, r, t, u));
    solve(watch);
    if (equal_pair) {
      EXPECT_TRUE(watch.released_between(t.node, u.node));
    } else {
      EXPECT_TRUE(watch.released.empty());
    }
    EXPECT_NEAR(distance(p.owner, q.owner), 4.0, 1e-6);
    EXPECT_NEAR(distance(q.owner, r.owner), 5.0, 1e-6);
    EXPECT_NEAR(distance(r.owner, s.owner), 5.0, 1e-6);
    EXPECT_NEAR(distance(t.owner, u.owner), 5.0, 1e-6);
    if (equal_pair) {
      EXPECT_NEAR(distance(s.owner, t.owner), 4.0, 1e-6);
      EXPECT_NEAR(distance(u.owner, p.owner), 5.0, 1e-6);
    }
    for (const auto& [x, y] : {std::pair{l4, l1}, {l5, l2}, {l6, l3}}) EXPECT_NEAR(sine(x.owner, y.owner), 0.0, 1e-6);
    for (const auto& [pt, ln] : {std::pair{p, l1},
                                 {q, l1},
                                 {q, l2},
                                 {r, l2},
                                 {r, l3},
                                 {s, l3},
                                 {s, l4},
                                 {t, l4},
                                 {t, l5},
                                 {u, l5},
                                 {u, l6},
                                 {p, l6}})
      EXPECT_NEAR(off(pt.owner, ln.owner), 0.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, HexagonSketch, ::testing::Bool());

}  // namespace

namespace {

// P the right-angle corner of PQR with |PQ| = |PR|, QS and RD equal and parallel to the line u
// through P, SD across them: Q and R are mirror images about u. The pass states that symmetry, takes
// out the equality it repeats, and the sketch solves with every relation holding.
TEST_F(PointFigureSketchTest, RightIsoscelesCornerGainsItsSymmetryAndSolves) {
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
    on(pt, ln);
  keep(join(ZRV_PERPENDICULAR, l1, l2));
  keep(join(ZRV_PARALLEL, u, t));
  keep(join(ZRV_PARALLEL, f, t));
  keep(join(ZRV_PERPENDICULAR, g, f));
  keep(join(ZRV_DISTANCE, p, q, 3.0));
  keep(equal(p, q, p, r));
  keep(equal(q, s, r, d));
  bool mirrored = false;
  struct SymmetryWatch : MemberWatch {
    SymmetryWatch(const std::vector<ZRV2_g_node*>& nodes, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, bool& seen)
        : MemberWatch(nodes), a_(a), b_(b), axis_(axis), seen_(seen) {}
    int rule_ran(int position, int answer) override {
      if (position == zrv2_tail_position(18) && a_->mirrors_through(b_, axis_) != 0) seen_ = true;
      return MemberWatch::rule_ran(position, answer);
    }
    ZRV2_g_node *a_, *b_, *axis_;
    bool& seen_;
  } watch(all, q.node, r.node, u.node, mirrored);
  solve(watch);
  EXPECT_TRUE(mirrored);
  EXPECT_FALSE(watch.released.empty());
  EXPECT_NEAR(distance(p.owner, q.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, r.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(q.owner, s.owner), distance(r.owner, d.owner), 1e-6);
  EXPECT_NEAR(cosine(l1.owner, l2.owner), 0.0, 1e-6);
  EXPECT_NEAR(sine(u.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(sine(f.owner, t.owner), 0.0, 1e-6);
  EXPECT_NEAR(cosine(g.owner, f.owner), 0.0, 1e-6);
  // The line u bisects the right angle at P.
  EXPECT_NEAR(cosine(u.owner, l1.owner), std::sqrt(0.5), 1e-6);
  for (const auto& [pt, ln] :
       {std::pair{p, l1}, {q, l1}, {p, l2}, {r, l2}, {p, u}, {q, t}, {s, t}, {r, f}, {d, f}, {s, g}, {d, g}})
    EXPECT_NEAR(off(pt.owner, ln.owner), 0.0, 1e-6);
}

}  // namespace

namespace {

// P on L, L' the mirror image of L about the fixed axis X, L parallel to X through a fixed point,
// each of P and E held on a fixed vertical. With E on L' the two points are as far from X, and
// |P X| = |E X| goes; with E off L' the equality is what places E, and it stays.
class MirroredAxisSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredAxisSketch, DistanceToTheAxisRepeatedAcrossItIsReleasedAndSolves) {
  const bool on_image = GetParam();
  const Node x = line(0, 0, 1, 0, true);
  const Node v1 = line(1, 0, 0, 1, true);
  const Node v2 = line(5, 0, 0, 1, true);
  const Node f = point(0, 2, true);
  const Node l = line(0, 2, 1, 0.05);
  const Node image = line(0, -2.2, 1, -0.03);
  const Node p = point(1.1, 2.1);
  const Node e = point(4.9, -2.3);
  on(f, l);
  on(p, l);
  on(p, v1);
  on(e, v2);
  if (on_image) on(e, image);
  keep(join(ZRV_PARALLEL, l, x));
  keep(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l.owner, image.owner), l.node, image.node, x.node));
  keep(equal(p, x, e, x));
  MemberWatch watch(all);
  solve(watch);
  // The group holds the two members only: when one goes, the other goes with it.
  EXPECT_EQ(watch.released_at(p.node) || watch.released_at(e.node), on_image);
  EXPECT_EQ(watch.released.empty(), !on_image);
  EXPECT_NEAR(p.owner->y, 2.0, 1e-6);
  EXPECT_NEAR(off(e.owner, x.owner), 2.0, 1e-6);
  EXPECT_NEAR(off(p.owner, l.owner), 0.0, 1e-6);
  EXPECT_NEAR(p.owner->x, 1.0, 1e-6);
  EXPECT_NEAR(e.owner->x, 5.0, 1e-6);
  EXPECT_NEAR(sine(l.owner, x.owner), 0.0, 1e-6);
  EXPECT_NEAR(sine(image.owner, x.owner), 0.0, 1e-6);
  EXPECT_NEAR(side(image.owner, x.owner), -side(l.owner, x.owner), 1e-6);
  if (on_image) {
    EXPECT_NEAR(off(e.owner, image.owner), 0.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, MirroredAxisSketch, ::testing::Bool());

// A square of tangent lines about a fixed circle: the corner P of the bottom and left sides, Q where
// the bottom meets the right side, G where the left side meets the top. |PQ| = |PG| follows and goes.
// Without the top side G is placed by the equality alone, and it stays.
class CornerTangentSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CornerTangentSketch, CornerOfTwoTangentsReleasesTheEqualLegAndSolves) {
  const bool top_side = GetParam();
  const Node k = circle(0, 0, 1, true);
  const Node horizontal = line(0, -5, 1, 0, true);
  const Node bottom = line(0, -1.1, 1, 0.04);
  const Node left = line(-0.9, 0, 0.05, 1);
  const Node right = line(1.1, 0, -0.03, 1);
  const Node p = point(-1.1, -0.9);
  const Node q = point(0.9, -1.2);
  const Node g = point(-0.8, 1.1);
  keep(join(ZRV_TANGENT, bottom, k));
  keep(join(ZRV_TANGENT, left, k));
  keep(join(ZRV_TANGENT, right, k));
  keep(join(ZRV_PARALLEL, bottom, horizontal));
  keep(join(ZRV_PERPENDICULAR, left, bottom));
  keep(join(ZRV_PERPENDICULAR, right, bottom));
  on(p, bottom);
  on(p, left);
  on(q, bottom);
  on(q, right);
  on(g, left);
  Node top{};
  if (top_side) {
    top = line(0, 0.9, 1, -0.05);
    keep(join(ZRV_TANGENT, top, k));
    keep(join(ZRV_PERPENDICULAR, top, left));
    on(g, top);
  }
  keep(equal(p, q, p, g));
  MemberWatch watch(all);
  solve(watch);
  // The group holds the two legs only: when one goes, the other goes with it.
  EXPECT_EQ(watch.released_between(p.node, g.node) || watch.released_between(p.node, q.node), top_side);
  EXPECT_EQ(watch.released.empty(), !top_side);
  EXPECT_NEAR(distance(p.owner, q.owner), 2.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, g.owner), 2.0, 1e-6);
  EXPECT_NEAR(p.owner->x, -1.0, 1e-6);
  EXPECT_NEAR(p.owner->y, -1.0, 1e-6);
  EXPECT_NEAR(g.owner->x, -1.0, 1e-6);
  EXPECT_NEAR(g.owner->y, 1.0, 1e-6);
  for (const Node& s : {bottom, left, right}) EXPECT_NEAR(off(k.owner, s.owner), 1.0, 1e-6);
  if (top_side) {
    EXPECT_NEAR(off(k.owner, top.owner), 1.0, 1e-6);
    EXPECT_NEAR(off(g.owner, top.owner), 0.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Implied, CornerTangentSketch, ::testing::Bool());

}  // namespace

namespace {

// Two sides of a square of tangents about a fixed circle with centre point C: Q where the bottom and
// the right side meet, P on the bottom the mirror image of Q about an axis through C, R on the right
// side the mirror image of Q about a second axis. With the second axis through C too, |PQ| = |QR|
// follows and goes; with that axis free of C the equality is what places R, and it stays.
class SymmetricTangentSidesSketch : public PointFigureSketchTest, public ::testing::WithParamInterface<bool> {
 protected:
  struct Square {
    Node k, bottom, right, xa, xb, p, q, r;
  };
  Square square(bool through_centre) {
    const Node k = circle(0, 0, 1, true);
    const Node c = point(0, 0);
    const Node horizontal = line(0, -5, 1, 0, true);
    const Node bottom = line(0, -1.1, 1, 0.03);
    const Node right = line(1.1, 0, 0.04, 1);
    const Node xa = line(0, 0, 0.05, 1);
    const Node xb = line(0, 0.1, 1, -0.04);
    const Node p = point(-0.9, -1.1);
    const Node q = point(1.1, -0.9);
    const Node r = point(0.9, 1.2);
    keep(join(ZRV_CONCENTRIC, c, k));
    keep(join(ZRV_TANGENT, bottom, k));
    keep(join(ZRV_TANGENT, right, k));
    keep(join(ZRV_PARALLEL, bottom, horizontal));
    keep(join(ZRV_PERPENDICULAR, right, bottom));
    for (const auto& [pt, ln] : {std::pair{p, bottom}, {q, bottom}, {q, right}, {r, right}, {c, xa}}) on(pt, ln);
    if (through_centre) on(c, xb);
    keep(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, xa.node));
    keep(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, q.owner, r.owner), q.node, r.node, xb.node));
    keep(equal(p, q, q, r));
    return {k, bottom, right, xa, xb, p, q, r};
  }
};

TEST_P(SymmetricTangentSidesSketch, SecondSideOfTheSymmetricSquareIsReleasedAndSolves) {
  const bool through_centre = GetParam();
  const auto [k, bottom, right, xa, xb, p, q, r] = square(through_centre);
  MemberWatch watch(all);
  solve(watch);
  EXPECT_EQ(watch.released_between(q.node, r.node) || watch.released_between(p.node, q.node), through_centre);
  EXPECT_EQ(watch.released.empty(), !through_centre);
  EXPECT_NEAR(distance(p.owner, q.owner), 2.0, 1e-6);
  EXPECT_NEAR(distance(q.owner, r.owner), 2.0, 1e-6);
  EXPECT_NEAR(q.owner->x, 1.0, 1e-6);
  EXPECT_NEAR(q.owner->y, -1.0, 1e-6);
  EXPECT_NEAR(r.owner->x, 1.0, 1e-6);
  EXPECT_NEAR(r.owner->y, 1.0, 1e-6);
  EXPECT_NEAR(off(k.owner, bottom.owner), 1.0, 1e-6);
  EXPECT_NEAR(off(k.owner, right.owner), 1.0, 1e-6);
  // Each mirrored pair is bisected at right angles by its axis.
  for (const auto& [a, b, axis] : {std::tuple{p, q, xa}, {q, r, xb}}) {
    EXPECT_NEAR(side(a.owner, axis.owner), -side(b.owner, axis.owner), 1e-6);
    EXPECT_NEAR((b.owner->x - a.owner->x) * axis.owner->dx + (b.owner->y - a.owner->y) * axis.owner->dy, 0.0, 1e-6);
  }
}

// The square is split, and one cut's copy is merged back while a renormalise constraint of another
// cut still has it as its home end: the checks after the compute passes read that constraint's home
// end, which must be the geometry the copy was merged into, not the erased copy.
TEST_P(SymmetricTangentSidesSketch, SquareSolvesWithConstraintChecksOn) {
  const auto [k, bottom, right, xa, xb, p, q, r] = square(GetParam());
  root()->context()->check_constraints = 1;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(q.owner->x, 1.0, 1e-6);
  EXPECT_NEAR(q.owner->y, -1.0, 1e-6);
  EXPECT_NEAR(r.owner->x, 1.0, 1e-6);
  EXPECT_NEAR(r.owner->y, 1.0, 1e-6);
  EXPECT_NEAR(distance(p.owner, q.owner), 2.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Implied, SymmetricTangentSidesSketch, ::testing::Bool());

}  // namespace

// The line passes over parallels, parallelograms and right triangles, and the direction tests they
// stand on: each pass judged on its own inside the over-definition pass (right after the direction
// classes are drawn), and whole sketches evaluated from moved positions and measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/member_watch.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;
using zrv_test::MemberWatch;

class ParallelLinePassesTest : public EqualDistanceSketch {
 protected:
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  std::vector<ZRV2_d_node*> made;
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    made.push_back(d);
    return d;
  }
  void on(Node p, Node l) { keep(join(ZRV_COINCIDENT, p, l)); }
  void expect_all_solved() {
    for (std::size_t i = 0; i < made.size(); ++i) {
      const int status = ZRV_status_d(h, made[i]);
      EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "constraint " << i << " status " << status;
    }
  }
  static double gap(const FakeGeometry* p, const FakeGeometry* l) { return std::fabs(side(p, l)); }
};

// ---- direction tests ----

TEST_F(ParallelLinePassesTest, MeasuringDirectionFollowsTheCommonLineOrTheLineAcross) {
  const Node l = line(0, 0, 1, 0);
  const Node k = line(0, 1, 1, 0.02);
  const Node p = point(0, 0);
  const Node q = point(3, 0.1);
  const Node r = point(1, 4);
  const Node s = point(5, 5);
  on(p, l);
  on(q, l);
  join(ZRV_PARALLEL, k, l);
  equal(p, q, r, s);
  equal(l, r, k, s);
  set_up_and_probe([&] {
    int cls = 0;
    ZRV2_vector_2d unit;
    // P-Q lie on L: L's class and direction.
    ASSERT_EQ(zrv2_measuring_direction(member(p, q), &cls, &unit), 1);
    EXPECT_EQ(cls, l.node->direction_class);
    EXPECT_NEAR(std::fabs(unit.x), 1.0, 1e-9);
    // R-S share no line.
    EXPECT_EQ(zrv2_measuring_direction(member(r, s), &cls, &unit), 0);
    // L-R measures across L: minus L's class, the quarter turn of L's direction.
    ASSERT_EQ(zrv2_measuring_direction(member(l, r), &cls, &unit), 1);
    EXPECT_EQ(cls, -l.node->direction_class);
    EXPECT_NEAR(unit.x, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(unit.y), 1.0, 1e-9);
    EXPECT_EQ(zrv2_measuring_direction(nullptr, &cls, &unit), 0);
    // Collinear triples: two lines are enough; P, Q with R off L are not.
    EXPECT_TRUE(zrv2_is_collinear_triple(l.node, k.node, p.node));
    EXPECT_FALSE(zrv2_is_collinear_triple(p.node, q.node, r.node));
    EXPECT_FALSE(zrv2_is_collinear_triple(nullptr, q.node, r.node));
    // Members without sides are always compatible.
    EXPECT_TRUE(zrv2_equal_members_compatible(member(p, q), member(r, s)));
    EXPECT_FALSE(zrv2_equal_members_compatible(nullptr, member(r, s)));
    // From P along L's class: Q, in the group of P-Q and in any group.
    ZRV2_g_node* far = nullptr;
    ZRV2_g_node* group = nullptr;
    EXPECT_TRUE(zrv2_find_collinear_member(p.node, r.node, l.node->direction_class, &group, &far));
    EXPECT_TRUE(same(far, q.node));
    EXPECT_EQ(group, member(p, q)->get_equal_group_owner());
    EXPECT_TRUE(zrv2_find_collinear_member_in_group(p.node, r.node, l.node->direction_class, group, &far));
    // Q itself is the excluded end: nothing else along L.
    EXPECT_FALSE(zrv2_find_collinear_member(p.node, q.node, l.node->direction_class, &group, &far));
  });
}

// Two members from one line L to points may stand for one value only when they give L the same side,
// or neither gives one. (The ends are paired from the first ends, so L comes first in both.)
TEST_F(ParallelLinePassesTest, MembersToOneLineAreCompatibleOnlyWithTheSameSide) {
  const Node l = line(0, 0, 1, 0);
  const Node a = point(0, 2);
  const Node b = point(5, -2);
  equal(l, a, l, b);
  set_up_and_probe([&] {
    ZRV2_d_node* const m1 = member(l, a);
    ZRV2_d_node* const m2 = member(l, b);
    ASSERT_TRUE(m1 != nullptr && m2 != nullptr);
    const auto side_of_l = [&](ZRV2_d_node* m, int side) {
      (same(m->first_end_node(), l.node) ? m->half_space_1 : m->half_space_2) = side;
    };
    struct Case {
      int first, second;
      bool compatible;
    };
    for (const Case& c : {Case{0, 0, true}, Case{ZRV_HALF_SPACE_LEFT, 0, false},
                          Case{ZRV_HALF_SPACE_LEFT, ZRV_HALF_SPACE_LEFT, true},
                          Case{ZRV_HALF_SPACE_LEFT, ZRV_HALF_SPACE_RIGHT, false}}) {
      side_of_l(m1, c.first);
      side_of_l(m2, c.second);
      EXPECT_EQ(zrv2_equal_members_compatible(m1, m2), c.compatible) << c.first << " " << c.second;
    }
    side_of_l(m1, 0);
    side_of_l(m2, 0);
  });
}

// Two fixed lines mirrored about a fixed axis are recognised from their positions; once one of them
// is free the positions are not read and, without a symmetry, the answer is no.
TEST_F(ParallelLinePassesTest, MirroredLinesReadPositionsOnlyOfFixedLines) {
  for (const bool all_fixed : {true, false}) {
    const Node axis = line(0, 0, 1, 0, true);
    const Node a = line(0, 2, 1, 0, true);
    const Node b = line(0, -2, 1, 0, all_fixed);
    const Node p = point(1, 2);
    const Node q = point(4, -2);
    on(p, a);
    on(q, b);
    equal(p, q, p, axis);
    set_up_and_probe([&] {
      EXPECT_EQ(zrv2_on_mirrored_lines(p.node, q.node, axis.node, 1), all_fixed);
      EXPECT_FALSE(zrv2_on_mirrored_lines(p.node, nullptr, axis.node, 1));
    });
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

// ---- points on lines at an equal distance ----

// N lies on M, and M and N are equally far from L in one group: the point's member repeats the
// line's. In two groups the point's member is what ties the groups together and stays.
TEST_F(ParallelLinePassesTest, PointOnAParallelRepeatsTheLinesMemberOfItsGroup) {
  for (const bool one_group : {true, false}) {
    const Node l = line(0, 0, 1, 0);
    const Node m = line(0, 3, 1, 0);
    const Node n = point(2, 3.2);
    const Node a = point(10, 10);
    const Node b = point(13, 10);
    const Node c = point(10, 20);
    const Node d = point(13, 20);
    on(n, m);
    // A third member in each group keeps the group open when one member goes.
    if (one_group) {
      equal(l, m, l, n);
      equal(l, m, a, b);
    } else {
      equal(l, m, a, b);
      equal(l, n, c, d);
    }
    set_up_and_probe([&] {
      ZRV2_d_node* const ln = member(l, n);
      ASSERT_NE(ln, nullptr);
      EXPECT_EQ(zrv2_prune_distances_to_points_on_parallels(l.node), one_group ? 1 : 0);
      EXPECT_EQ(released(ln), one_group);
      EXPECT_NE(member(l, m), nullptr);
      EXPECT_EQ(zrv2_prune_distances_to_points_on_parallels(l.node), 0);
    });
    for (ZRV2_g_node* x : all) ZRV_erase_g(h, x);
    all.clear();
  }
}

// In two groups the sketch keeps |AB| = dist(L, N) = dist(L, M) = |CD|: releasing L-N would have
// left C-D free.
TEST_F(ParallelLinePassesTest, PointOnAParallelInAnotherGroupStillBindsThatGroup) {
  const Node l = line(0, 0, 1, 0, true);
  const Node m = line(0, 3.3, 1, 0.02);
  const Node n = point(2, 3.6);
  const Node a = point(10, 10, true);
  const Node b = point(13, 10);
  const Node c = point(10, 20, true);
  const Node d = point(12.5, 20.5);
  keep(join(ZRV_PARALLEL, m, l));
  on(n, m);
  keep(join(ZRV_DISTANCE, l, m, 3.0));
  keep(equal(l, m, a, b));
  keep(equal(l, n, c, d));
  MemberWatch watch(root(), {{l.node, n.node}});
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved();
  EXPECT_NEAR(gap(n.owner, l.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, b.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(c.owner, d.owner), 3.0, 1e-6);
  EXPECT_FALSE(watch.pruned(0));
}

// ---- diameter ends at equal distances ----

TEST_F(ParallelLinePassesTest, EndsOfADiameterAcrossTheLineAreEquallyFar) {
  for (const bool across : {true, false}) {
    const Node l = line(0, -8, 1, 0);
    const Node c = circle(0, 0, 5);
    const Node p = point(-5, 0.2);
    const Node q = point(5, -0.2);
    // Tangents at P and Q: perpendicular to L (across), or parallel to it (the near miss).
    const Node a = across ? line(-5, 0, 0, 1) : line(-5, 0, 1, 0);
    const Node b = across ? line(5, 0, 0.02, 1) : line(5, 0, 1, 0.02);
    on(p, c);
    on(q, c);
    on(p, a);
    on(q, b);
    join(ZRV_TANGENT, a, c);
    join(ZRV_TANGENT, b, c);
    join(across ? ZRV_PERPENDICULAR : ZRV_PARALLEL, a, l);
    join(across ? ZRV_PERPENDICULAR : ZRV_PARALLEL, b, l);
    equal(l, p, l, q);
    set_up_and_probe([&] {
      ZRV2_d_node* const lp = member(l, p);
      ZRV2_d_node* const lq = member(l, q);
      ASSERT_NE(lp, nullptr);
      ASSERT_NE(lq, nullptr);
      EXPECT_EQ(zrv2_prune_tangent_diameter_distances(l.node), across ? 1 : 0);
      EXPECT_EQ(released(lp) || released(lq), across);
    });
    for (ZRV2_g_node* x : all) ZRV_erase_g(h, x);
    all.clear();
  }
}

// ---- parallelograms ----

class ParallelogramTest : public ParallelLinePassesTest {
 protected:
  // P, Q on L; M through P and N through Q (parallel to M, or not in the near miss); F parallel to
  // L through R on M and K on N.
  struct Parallelogram {
    Node l, m, n, f, p, q, r, k;
  };
  // A parallelogram leaning by `lean` (0 for a rectangle); N is parallel to M unless `skewed`.
  Parallelogram build(double lean, bool skewed, bool held_parallel = true) {
    Parallelogram g;
    g.l = line(0, 0, 1, 0, true);
    g.p = point(0, 0);
    g.q = point(4.2, -0.05);
    g.r = point(lean + 0.1, 3.1);
    g.k = point(lean + 4.3, 2.9);
    g.m = line(0, 0, lean, 3);
    g.n = line(4, 0, lean + (skewed ? 1.0 : 0.0), 3);
    g.f = line(lean, 3, 1, 0.01);
    for (const auto& [pt, ln] :
         {std::pair{g.p, g.l}, {g.q, g.l}, {g.p, g.m}, {g.r, g.m}, {g.q, g.n}, {g.k, g.n}, {g.r, g.f}, {g.k, g.f}})
      on(pt, ln);
    keep(join(ZRV_PARALLEL, g.f, g.l));
    if (held_parallel && !skewed) keep(join(ZRV_PARALLEL, g.n, g.m));
    if (lean == 0.0) keep(join(ZRV_PERPENDICULAR, g.m, g.l));
    return g;
  }
};

TEST_F(ParallelogramTest, OppositeSideOfThePairsGroupIsReleasedOnce) {
  const Parallelogram g = build(1.0, false);
  const Node a = point(20, 20);
  const Node b = point(25, 21);
  equal(g.p, g.q, g.r, g.k);
  equal(g.p, g.q, a, b);
  set_up_and_probe([&] {
    ZRV2_d_node* const rk = member(g.r, g.k);
    ASSERT_NE(rk, nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    g.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 1);
    EXPECT_TRUE(released(rk));
    EXPECT_FALSE(released(member(g.p, g.q)));
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 0);
  });
}

TEST_F(ParallelogramTest, SkewedQuadrilateralKeepsItsSides) {
  const Parallelogram g = build(1.0, true);
  const Node a = point(20, 20);
  const Node b = point(25, 21);
  equal(g.p, g.q, g.r, g.k);
  equal(g.p, g.q, a, b);
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    g.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 0);
    EXPECT_FALSE(released(member(g.r, g.k)));
  });
}

// Equal slanted sides in one group: Q-K repeats P-R (P-Q belongs to some group). A rectangle's
// equal diagonals in one group: Q-R repeats P-K.
TEST_F(ParallelogramTest, SlantedSideAndRectangleDiagonalRepeatTheirPartners) {
  const Parallelogram g = build(0.0, false);
  const Node a = point(20, 20);
  const Node b = point(25, 21);
  const Node c = point(30, 20);
  const Node d = point(35, 21);
  const Node e = point(40, 20);
  const Node f = point(45, 21);
  equal(g.p, g.q, a, b);
  equal(g.p, g.r, g.q, g.k);
  equal(g.p, g.r, c, d);
  equal(g.p, g.k, g.q, g.r);
  equal(g.p, g.k, e, f);
  set_up_and_probe([&] {
    ZRV2_d_node* const pr = member(g.p, g.r);
    ZRV2_d_node* const qk = member(g.q, g.k);
    ZRV2_d_node* const pk = member(g.p, g.k);
    ZRV2_d_node* const qr = member(g.q, g.r);
    ASSERT_TRUE(pr != nullptr && qk != nullptr && pk != nullptr && qr != nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    g.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 2);
    EXPECT_TRUE(released(qk));
    EXPECT_TRUE(released(qr));
    EXPECT_FALSE(released(pr));
    EXPECT_FALSE(released(pk));
  });
}

// Without the right angle the diagonals of the same parallelogram are not equal: both stay.
TEST_F(ParallelogramTest, LeaningParallelogramKeepsEqualDiagonals) {
  const Parallelogram g = build(1.0, false);
  const Node a = point(20, 20);
  const Node b = point(25, 21);
  equal(g.p, g.q, a, b);
  equal(g.p, g.k, g.q, g.r);
  set_up_and_probe([&] {
    ZRV2_d_node* const pk = member(g.p, g.k);
    ZRV2_d_node* const qr = member(g.q, g.r);
    ZRV2_stack<ZRV2_h_node> links;
    g.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 0);
    EXPECT_FALSE(released(pk));
    EXPECT_FALSE(released(qr));
  });
}

// Equal heights across both pairs of sides (one group) make a rhombus: the three other sides of
// P-Q's group repeat it.
TEST_F(ParallelogramTest, EqualHeightsMakeARhombus) {
  const Parallelogram g = build(2.0, false);
  const Node a = point(20, 20);
  const Node b = point(25, 21);
  equal(g.l, g.f, g.m, g.n);
  equal(g.p, g.q, g.r, g.k);
  equal(g.p, g.q, g.p, g.r);
  equal(g.p, g.q, g.q, g.k);
  equal(g.p, g.q, a, b);
  set_up_and_probe([&] {
    ZRV2_d_node* const sides[3] = {member(g.r, g.k), member(g.p, g.r), member(g.q, g.k)};
    for (ZRV2_d_node* x : sides) ASSERT_NE(x, nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    g.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), 3);
    for (ZRV2_d_node* x : sides) EXPECT_TRUE(released(x));
    EXPECT_NE(member(g.p, g.q), nullptr);
    EXPECT_NE(member(g.l, g.f), nullptr);
  });
}

// Perpendicular diagonals (each on a line of its own) make a rhombus: sides of one group repeat
// each other. Four sides in four groups release nothing.
TEST_F(ParallelogramTest, PerpendicularDiagonalsMakeARhombus) {
  for (const bool one_group : {true, false}) {
    const Parallelogram g = build(2.0, false);
    const Node d1 = line(4, 0, -2, 3);
    const Node d2 = line(0, 0, 6, 3);
    on(g.q, d1);
    on(g.r, d1);
    on(g.p, d2);
    on(g.k, d2);
    join(ZRV_PERPENDICULAR, d1, d2);
    std::vector<Node> extra;
    for (int i = 0; i < 8; ++i) extra.push_back(point(20 + 5 * i, 20 + (i % 2)));
    // P-Q and R-K in the rhombus group, P-R and Q-K each in a group of their own.
    equal(g.p, g.q, extra[0], extra[1]);
    if (one_group) {
      equal(g.p, g.q, g.q, g.k);
    } else {
      equal(g.q, g.k, extra[2], extra[3]);
    }
    equal(g.p, g.r, extra[4], extra[5]);
    equal(g.r, g.k, extra[6], extra[7]);
    set_up_and_probe([&] {
      ZRV2_d_node* const qk = member(g.q, g.k);
      ASSERT_NE(qk, nullptr);
      ZRV2_stack<ZRV2_h_node> links;
      g.l.node->collect_constraints_of_kind(COINCIDENT, links);
      EXPECT_EQ(zrv2_prune_parallelogram_sides(g.l.node, links), one_group ? 1 : 0);
      EXPECT_EQ(released(qk), one_group);
      EXPECT_NE(member(g.p, g.q), nullptr);
      EXPECT_NE(member(g.p, g.r), nullptr);
      EXPECT_NE(member(g.r, g.k), nullptr);
    });
    for (ZRV2_g_node* x : all) ZRV_erase_g(h, x);
    all.clear();
  }
}

// The whole sketch from moved positions: |RK| = |PQ| = |AB| with RK implied by the parallelogram
// (PRUNED), or, when N is free to turn, a real constraint that stays. Either way it solves.
class ParallelogramSketchTest : public ParallelogramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelogramSketchTest, ParallelogramSolvesWithItsOppositeSideImplied) {
  const bool parallel_sides = GetParam();
  const Parallelogram g = build(1.0, false, parallel_sides);
  ZRV_fix(h, g.p.node);
  const Node a = point(20, 20, true);
  const Node b = point(24.5, 21);
  // The group's value comes from A-B: P-Q and R-K take it through their members.
  keep(join(ZRV_DISTANCE, a, b, 4.0));
  keep(join(ZRV_DISTANCE, g.p, g.r, 3.0));
  keep(join(ZRV_DISTANCE, g.l, g.f, 2.5));
  keep(equal(g.p, g.q, g.r, g.k));
  keep(equal(g.p, g.q, a, b));
  MemberWatch watch(root(), {{g.r.node, g.k.node}});
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved();
  EXPECT_NEAR(distance(g.p.owner, g.q.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(g.r.owner, g.k.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, b.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(g.p.owner, g.r.owner), 3.0, 1e-6);
  for (const auto& [pt, ln] :
       {std::pair{g.p, g.l}, {g.q, g.l}, {g.p, g.m}, {g.r, g.m}, {g.q, g.n}, {g.k, g.n}, {g.r, g.f}, {g.k, g.f}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, 1e-6);
  if (parallel_sides) {
    EXPECT_NEAR(cross_directions(g.m.owner, g.n.owner), 0.0, 1e-6);
  }
  EXPECT_EQ(watch.pruned(0), parallel_sides);
}

INSTANTIATE_TEST_SUITE_P(ParallelOrFree, ParallelogramSketchTest, ::testing::Bool());

// ---- right triangles ----

// P-Q-R with the right angle at Q (Q-R on M, perpendicular to L) and X-Y-Z with legs X-Y and Y-Z in
// the groups of P-Q and Q-R: with the right angle at Y (lines A and B perpendicular) the hypotenuses
// repeat each other; without it X-Z is what makes the angle right and it stays.
class RightTriangleTest : public ParallelLinePassesTest, public ::testing::WithParamInterface<bool> {
 protected:
  struct Triangles {
    Node l, m, a, b, p, q, r, x, y, z;
  };
  Triangles build(bool right_angle_at_y) {
    Triangles t;
    t.l = line(0, 0, 1, 0, true);
    t.p = point(0, 0, true);
    t.q = point(3.2, 0.1);
    t.m = line(3, 0, 0.05, 1);
    t.r = point(3.1, 3.8);
    t.x = point(10, 0, true);
    t.y = point(10.2, 3.1);
    t.z = point(14.1, 3.3);
    t.a = line(10, 0, 0.05, 1);
    t.b = line(10, 3, 1, 0.1);
    // X on L too: one connected sketch, solved as one system.
    for (const auto& [pt, ln] : {std::pair{t.p, t.l},
                                 {t.q, t.l},
                                 {t.q, t.m},
                                 {t.r, t.m},
                                 {t.x, t.a},
                                 {t.y, t.a},
                                 {t.y, t.b},
                                 {t.z, t.b},
                                 {t.x, t.l}})
      on(pt, ln);
    keep(join(ZRV_PERPENDICULAR, t.m, t.l));
    if (right_angle_at_y) keep(join(ZRV_PERPENDICULAR, t.a, t.b));
    keep(join(ZRV_DISTANCE, t.p, t.q, 3.0));
    keep(join(ZRV_DISTANCE, t.q, t.r, 4.0));
    keep(equal(t.p, t.q, t.x, t.y));
    keep(equal(t.r, t.q, t.z, t.y));
    keep(equal(t.p, t.r, t.x, t.z));
    return t;
  }
};

TEST_P(RightTriangleTest, CongruentRightTrianglesShareTheirHypotenuse) {
  const bool right_angle = GetParam();
  const Triangles t = build(right_angle);
  set_up_and_probe([&] {
    ZRV2_d_node* const pr = member(t.p, t.r);
    ZRV2_d_node* const xz = member(t.x, t.z);
    ASSERT_TRUE(pr != nullptr && xz != nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    t.l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_right_triangle_hypotenuses(t.l.node, links), right_angle ? 1 : 0);
    EXPECT_EQ(released(xz), right_angle);
    EXPECT_EQ(zrv2_prune_right_triangle_hypotenuses(t.l.node, links), 0);
  });
}

TEST_P(RightTriangleTest, TrianglesSolveWithTheImpliedHypotenuseReleased) {
  const bool right_angle = GetParam();
  const Triangles t = build(right_angle);
  MemberWatch watch(root(), {{t.x.node, t.z.node}, {t.p.node, t.r.node}});
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_all_solved();
  EXPECT_NEAR(distance(t.p.owner, t.q.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(t.q.owner, t.r.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(t.x.owner, t.y.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(t.y.owner, t.z.owner), 4.0, 1e-6);
  EXPECT_NEAR(distance(t.x.owner, t.z.owner), 5.0, 1e-6);
  EXPECT_NEAR(distance(t.p.owner, t.r.owner), 5.0, 1e-6);
  EXPECT_NEAR(dot_directions(t.a.owner, t.b.owner), 0.0, 1e-6);
  EXPECT_EQ(watch.pruned(0) || watch.pruned(1), right_angle);
}

INSTANTIATE_TEST_SUITE_P(RightAngleOrNot, RightTriangleTest, ::testing::Bool());

// A second right angle on the same hypotenuse (P-S-R with P-S, S-R in the legs' groups) finds the
// triangle's own hypotenuse again: it is not implied (it is what ties its group to X-Y) and stays.
TEST_F(ParallelLinePassesTest, OwnHypotenuseFoundThroughASecondRightAngleStays) {
  const Node l = line(0, 0, 1, 0);
  const Node p = point(0, 0);
  const Node q = point(3, 0.1);
  const Node m = line(3, 0, 0.02, 1);
  const Node r = point(3.1, 4);
  const Node s = point(0.9, 2.6);
  const Node a = line(0, 0, 0.35, 1);
  const Node b = line(0.9, 2.6, 1, 0.6);
  const Node x = point(20, 0);
  const Node y = point(25, 1);
  for (const auto& [pt, ln] : {std::pair{p, l}, {q, l}, {q, m}, {r, m}, {p, a}, {s, a}, {s, b}, {r, b}}) on(pt, ln);
  join(ZRV_PERPENDICULAR, m, l);
  join(ZRV_PERPENDICULAR, a, b);
  equal(p, q, p, s);
  equal(r, q, r, s);
  equal(p, r, x, y);
  set_up_and_probe([&] {
    ZRV2_d_node* const pr = member(p, r);
    ASSERT_NE(pr, nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_prune_right_triangle_hypotenuses(l.node, links), 0);
    EXPECT_FALSE(released(pr));
    EXPECT_NE(member(x, y), nullptr);
  });
}

}  // namespace

// Symmetry within patterns: a mirror that repeats what a pattern step already says (or the
// other way round) makes that step, incidence or star implied.
//
// The circle sub-rule, with a pattern ten along x per step: the circle K about Z = (0, 2) has its
// instance K2 about Z2 = (10, 2); Z and Z2 have mirror images H = (0, -2) and T = (10, -2) about the
// x axis Y. A line L through H and T, told parallel to the pattern's direction, is the pattern's
// image of nothing new: H on L follows from T on L and is released. Not told parallel, it stays. H
// patterned to T by K's step is implied the same way.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/geometry/star_node.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_symmetry_points.h"
#include "sets/pattern_node.h"

namespace {

class PatternSymmetrySubrulesTest : public zrv_test::PatternModelTest {
 protected:
  void symmetric(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  // The PATTERN spoke at a that leads to b (null when none).
  static ZRV2_d_node* pattern_step(Node a, Node b) {
    for (const auto& partner : zrv2_pattern_rules::partners_of_kind(a.node, PATTERN))
      if (partner.node == b.node) return partner.constraint;
    return nullptr;
  }
  // The pattern along the reference v (y = -5), K about Z and its instance K2 about Z2, and the
  // mirror images H of Z and T (at x = t_x) of Z2 about the x axis Y, told parallel to v.
  struct Model {
    Node v, k, z, z2, hh, t;
    ZRV2_g_node* pattern;
  };
  Model circles_and_mirrors(double t_x) {
    erase_all();
    Model m{};
    m.v = line(0, -5, 1, 0);
    ZRV_fix(h, m.v.node);
    m.pattern = ZRV_add_pattern(h, nullptr, m.v.node);
    EXPECT_NE(m.pattern, nullptr);
    const auto [k, z] = circle_with_centre(0, 2, 1);
    const auto [k2, z2] = circle_with_centre(10, 2, 1);
    const Node y = line(0, 0, 1, 0);
    m.k = k;
    m.z = z;
    m.z2 = z2;
    m.hh = point(0, -2);
    m.t = point(t_x, -2);
    instance(k, k2, m.pattern, 1);
    symmetric(z, m.hh, y);
    symmetric(z2, m.t, y);
    join(ZRV_PARALLEL, y, m.v);
    return m;
  }
};

TEST_F(PatternSymmetrySubrulesTest, MirroredCentreOfAPatternedCircleLosesItsIncidenceOnTheLineAlongThePattern) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    const Model m = circles_and_mirrors(10);
    const Node l = line(0, -2, 1, 0);
    ZRV2_d_node* const h_on_l = join(ZRV_COINCIDENT, m.hh, l);
    join(ZRV_COINCIDENT, m.t, l);
    if (told) join(ZRV_PARALLEL, l, m.v);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_symmetry_circle(m.k.node), told ? 1 : 0);
    EXPECT_EQ(h_on_l->status == PRUNED, told);
  }
}

// The same circles, with H patterned to T by the same step instead: that step is the mirror image of
// K's and is released; at another step it stays.
TEST_F(PatternSymmetrySubrulesTest, MirroredCentresPatternedByTheSameStepLoseThatStep) {
  for (const int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    const Model m = circles_and_mirrors(10 * steps);
    instance(m.hh, m.t, m.pattern, steps);
    ready();
    const auto at_h = zrv2_pattern_rules::partners_of_kind(m.hh.node, PATTERN);
    ASSERT_EQ(at_h.size(), 1u);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_circle(m.k.node), steps == 1 ? 1 : 0);
    EXPECT_EQ(at_h[0].constraint->status == PRUNED, steps == 1);
  }
}

// The same circles, with a line A across the pattern through Z whose instance one step on passes
// through Z2: Z on A follows and is released. Not told across the pattern, it stays.
TEST_F(PatternSymmetrySubrulesTest, CentreOnALineAcrossThePatternWhoseInstanceMeetsTheNextCentreIsReleased) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    const Model m = circles_and_mirrors(10);
    const Node a = line(0, 0, 0, 1), q = line(10, 0, 0, 1);
    instance(a, q, m.pattern, 1);
    ZRV2_d_node* const z_on_a = join(ZRV_COINCIDENT, m.z, a);
    join(ZRV_COINCIDENT, m.z2, q);
    if (told) join(ZRV_PERPENDICULAR, a, m.v);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_symmetry_circle(m.k.node), told ? 1 : 0);
    EXPECT_EQ(z_on_a->status == PRUNED, told);
  }
}

// Point loop: P = (-3, 0) and N = (3, 0) are mirror images about the y axis X; N steps up once along
// the pattern f1 (five along y) to N2, N2's mirror image W steps once along f2 (ten along x) to E,
// E steps down once along f1 to L = (7, 0), and L steps back once along f2 to P. The loop closes, so
// that last step is implied and its pattern star released; told as two steps back, it stays.
TEST_F(PatternSymmetrySubrulesTest, LoopOfTwoMirrorsAndTwoPatternsReleasesItsClosingStep) {
  for (const int back : {-1, -2}) {
    SCOPED_TRACE(back);
    erase_all();
    const Node x = line(0, 0, 0, 1), up = line(-9, 0, 0, 1), across = line(0, -9, 1, 0);
    for (const Node& fixed : {x, up, across}) ZRV_fix(h, fixed.node);
    ZRV2_g_node* const f1 = ZRV_add_pattern(h, nullptr, up.node);
    ZRV2_g_node* const f2 = ZRV_add_pattern(h, nullptr, across.node);
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    join(ZRV_PARALLEL, up, x);
    join(ZRV_PERPENDICULAR, across, up);
    const Node p = point(-3, 0), n = point(3, 0), n2 = point(3, 5), w = point(-3, 5), e = point(7, 5),
               l = point(7, 0);
    symmetric(p, n, x);
    symmetric(n2, w, x);
    instance(n, n2, f1, 1);
    instance(w, e, f2, 1);
    instance(e, l, f1, -1);
    instance(l, p, f2, back);
    ready();
    ZRV2_d_node* const closing = pattern_step(l, p);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_point_loop(p.node), back == -1 ? 1 : 0);
    EXPECT_EQ(closing->status == PRUNED, back == -1);
  }
}

// Line stars of a circular pattern of four (quarter turns about the origin). L1 (x = 2) and its
// mirror image M1 (the x axis) about A1 (through O1 = (2, 0) at 45 degrees) turn a quarter into L2
// (y = 2), M2 (the y axis) and O2 = (0, 2) on L2 and A2: the second mirror repeats the first one's
// turned image, so its star is reduced. With M2 told two steps from M1 it stays whole.
TEST_F(PatternSymmetrySubrulesTest, TurnedCopyOfAMirrorIsReducedByTheLineStarsRule) {
  for (const int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    erase_all();
    ZRV2_g_node* const f = pattern(true);
    const Node l1 = line(2, 0, 0, 1), m1 = line(0, 0, 1, 0), a1 = line(2, 0, 1, 1);
    const Node l2 = line(0, 2, -1, 0), m2 = line(0, 0, 0, 1), a2 = line(0, 2, -1, 1);
    const Node o1 = point(2, 0), o2 = point(0, 2);
    instance(l1, l2, f, 1);
    instance(m1, m2, f, steps);
    instance(o1, o2, f, 1);
    join(ZRV_PERPENDICULAR, l1, l2);
    for (const Node& on : {l1, a1}) join(ZRV_COINCIDENT, o1, on);
    for (const Node& on : {l2, a2}) join(ZRV_COINCIDENT, o2, on);
    symmetric(l1, m1, a1);
    symmetric(l2, m2, a2);
    ready();
    static_cast<ZRV2_circular_pattern_node*>(f->as_pattern_node())->set_instance_count(4);
    ZRV2_star_node* const second = symmetry_star(l2.node, m2.node);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->get_state(), 3);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_line_stars(f), steps == 1 ? 1 : 0);
    EXPECT_EQ(second->get_state() < 3, steps == 1);
  }
}

// The five-fold rule: the sides s0 .. s4 of a regular pentagon about the origin R (vertex k at
// 90 + 72 k degrees, radius 10) are the instances of a circular pattern of five. The ends of s0 are
// mirror images about its perpendicular bisector Y; the vertex opposite s0 lies on Y, so a line E
// through that vertex and R, told parallel to Y, passes through R by the pattern: E's coincidence
// with R is released. Not told parallel, it stays.
TEST_F(PatternSymmetrySubrulesTest, LineFromTheOppositeVertexThroughTheCentreOfAFiveFoldPatternIsImplied) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    erase_all();
    const Node r = point(0, 0);
    ZRV_fix(h, r.node);
    ZRV2_g_node* const f = ZRV_add_pattern(h, nullptr, r.node);
    ASSERT_NE(f, nullptr);
    Node vertex[5];
    Node side[5];
    for (int k = 0; k < 5; ++k)
      vertex[k] = point(10 * std::cos((90 + 72 * k) * kDegree), 10 * std::sin((90 + 72 * k) * kDegree));
    for (int k = 0; k < 5; ++k) {
      const Node& a = vertex[k];
      const Node& b = vertex[(k + 1) % 5];
      side[k] = line(a.owner->x, a.owner->y, b.owner->x - a.owner->x, b.owner->y - a.owner->y);
      join(ZRV_COINCIDENT, a, side[k]);
      join(ZRV_COINCIDENT, b, side[k]);
    }
    for (int k = 0; k + 1 < 5; ++k) instance(side[k], side[k + 1], f, 1);
    const double bisector = 126 * kDegree;
    const Node y = line(0, 0, std::cos(bisector), std::sin(bisector));
    const Node e = line(0, 0, std::cos(bisector), std::sin(bisector));
    symmetric(vertex[1], vertex[0], y);
    join(ZRV_COINCIDENT, vertex[3], e);
    ZRV2_d_node* const through_centre = join(ZRV_COINCIDENT, r, e);
    if (told) join(ZRV_PARALLEL, e, y);
    ready();
    static_cast<ZRV2_circular_pattern_node*>(f->as_pattern_node())->set_instance_count(5);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_five_fold(f), told ? 1 : 0);
    EXPECT_EQ(through_centre->status == PRUNED, told);
  }
}

// Point stars: P = (-1, 0) and N = (1, 0) mirror each other about the y axis X, and the pattern f
// (along x, across X) reaches N from P in two steps through M = (0, 0). The line u through P along
// X and its mirror image B reach each other in two steps of f as well, so P's two steps to N repeat
// the mirror: one pattern star on the path goes whole, the first one the path search records (the
// step that reaches N). With u two steps from B and one more, nothing goes.
TEST_F(PatternSymmetrySubrulesTest, TwoStepsRepeatedByAMirroredLineLoseOneStarOfThePath) {
  for (const int u_steps : {2, 3}) {
    SCOPED_TRACE(u_steps);
    erase_all();
    const Node x = line(0, 0, 0, 1), across = line(0, -9, 1, 0);
    for (const Node& fixed : {x, across}) ZRV_fix(h, fixed.node);
    join(ZRV_PERPENDICULAR, across, x);
    ZRV2_g_node* const f = ZRV_add_pattern(h, nullptr, across.node);
    ASSERT_NE(f, nullptr);
    const Node p = point(-1, 0), m = point(0, 0), n = point(1, 0);
    const Node u = line(-1, 0, 0, 1), b = line(1, 0, 0, 1);
    instance(p, m, f, 1);
    instance(m, n, f, 1);
    instance(u, b, f, u_steps);
    symmetric(p, n, x);
    symmetric(u, b, x);
    join(ZRV_COINCIDENT, p, u);
    join(ZRV_PARALLEL, u, x);
    ready();
    ZRV2_d_node* const p_to_m = pattern_step(p, m);
    ZRV2_d_node* const m_to_n = pattern_step(m, n);
    ASSERT_TRUE(p_to_m != nullptr && m_to_n != nullptr);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_point_stars(p.node), u_steps == 2 ? 1 : 0);
    EXPECT_EQ(m_to_n->status == PRUNED, u_steps == 2);
    EXPECT_NE(p_to_m->status, PRUNED);
  }
}

}  // namespace

// Circles and points that the constraints force onto one another are merged before the solve: the
// constraint that only restates the merge is released, and the merged geometry lands on one place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/d_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class ConcentricRulesTest : public zrv_test::PruneSketch {};

}  // namespace

// A tangency between two concentric circles can only be the internal one of equal circles: it is
// released PRUNED, the circles become one, and the free circle takes the fixed one's radius.
TEST_F(ConcentricRulesTest, TangencyOfConcentricCirclesMakesThemOne) {
  zrv_test::FakeGeometry* const a = app.add_circle(0, 0, 4);
  zrv_test::FakeGeometry* const b = app.add_circle(1, 2, 7);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_CONCENTRIC, 0.0, a, na, b, nb);
  ZRV2_d_node* const t = constrain(ZRV_TANGENT, 0.0, b, nb, a, na);
  evaluate();
  EXPECT_EQ(observer.status(t), PRUNED);
  EXPECT_EQ(ZRV_status_d(h, t), D_SOLVED);
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 0.0, 1e-9);
  EXPECT_NEAR(b->radius, 4.0, 1e-9);
}

// A point on circle A that also lies on circle B concentric with A makes A and B one circle: the
// second incidence is released PRUNED and B takes A's size. With both circles fixed nothing is merged.
TEST_F(ConcentricRulesTest, PointOnTwoConcentricCircles) {
  zrv_test::FakeGeometry* const a = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* const b = app.add_circle(1, -1, 8);
  zrv_test::FakeGeometry* const p = app.add_point(2, 6);
  zrv_test::FakeGeometry* const base = app.add_line(0, 0, 1, 1);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nbase = add(base, true);
  constrain(ZRV_CONCENTRIC, 0.0, a, na, b, nb);
  ZRV2_d_node* const on_a = constrain(ZRV_COINCIDENT, 0.0, p, np, a, na);
  ZRV2_d_node* const on_b = constrain(ZRV_COINCIDENT, 0.0, p, np, b, nb);
  constrain(ZRV_COINCIDENT, 0.0, p, np, base, nbase);
  evaluate();
  expect_one_released(on_a, on_b);
  EXPECT_NEAR(std::hypot(b->x, b->y), 0.0, 1e-9);
  EXPECT_NEAR(b->radius, 5.0, 1e-9);
  EXPECT_NEAR(std::hypot(p->x, p->y), 5.0, 1e-9);
  EXPECT_NEAR(p->x - p->y, 0.0, 1e-9);  // on the line y = x
}

TEST_F(ConcentricRulesTest, PointOnTwoFixedConcentricCirclesMergesNothing) {
  zrv_test::FakeGeometry* const a = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* const b = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* const p = app.add_point(2, 6);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b, true);
  ZRV2_g_node* const np = add(p);
  constrain(ZRV_CONCENTRIC, 0.0, a, na, b, nb);
  ZRV2_d_node* const on_a = constrain(ZRV_COINCIDENT, 0.0, p, np, a, na);
  ZRV2_d_node* const on_b = constrain(ZRV_COINCIDENT, 0.0, p, np, b, nb);
  evaluate();
  // The two fixed circles are identical: the solver joins them (an implied COINCIDENT), so one
  // incidence restates the other and exactly one is released; no point or circle is merged away.
  EXPECT_NE(observer.released(on_a), observer.released(on_b));
  EXPECT_NEAR(std::hypot(p->x, p->y), 5.0, 1e-9);
}

// Two points each concentric with one circle are its centre: they become one point.
TEST_F(ConcentricRulesTest, PointsConcentricWithOneCircleCoincide) {
  zrv_test::FakeGeometry* const c = app.add_circle(3, 4, 2);
  zrv_test::FakeGeometry* const p = app.add_point(9, 1);
  zrv_test::FakeGeometry* const q = app.add_point(-2, 7);
  ZRV2_g_node* const nc = add(c, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  constrain(ZRV_CONCENTRIC, 0.0, p, np, c, nc);
  constrain(ZRV_CONCENTRIC, 0.0, q, nq, c, nc);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GT(observer.changes[zrv2_loop_position(21)], 0);  // the point rule merged them
  EXPECT_NEAR(p->x, 3.0, 1e-9);
  EXPECT_NEAR(p->y, 4.0, 1e-9);
  EXPECT_NEAR(q->x, 3.0, 1e-9);
  EXPECT_NEAR(q->y, 4.0, 1e-9);
}

// Two circles through one point Q (held at the crossing of two fixed lines) of a fixed line L1, both
// tangent to L1 there; the second circle's centre K lies on a fixed line L2 parallel to L1, which
// meets the first circle at H, where a circle centred on L2 touches the first circle. The two circles
// are one: the concentric-circle rule merges them, and the duplicate rule then releases one of the
// two tangencies to L1 and one of the two incidences of Q, which the merge made duplicates. (The
// touching circle's tangency stays implied by its centre and contact on L2; no rule reduces that
// yet, so the sketch is checked for the pass's decisions, not solved.)
TEST_F(ConcentricRulesTest, CirclesTangentToALineAtOnePointAreMerged) {
  zrv_test::FakeGeometry* const l1 = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const l2 = app.add_line(0, 5, 1, 0);
  zrv_test::FakeGeometry* const l3 = app.add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const q = app.add_point(0.3, 0.2);
  zrv_test::FakeGeometry* const n = app.add_circle(0.4, 5.3, 4.6);
  zrv_test::FakeGeometry* const m = app.add_circle(1.0, 3.0, 3.0);
  zrv_test::FakeGeometry* const k = app.add_point(0.5, 3.5);
  zrv_test::FakeGeometry* const hp = app.add_point(4.6, 5.6);
  zrv_test::FakeGeometry* const i = app.add_circle(7.3, 5.5, 2.4);
  zrv_test::FakeGeometry* const ic = app.add_point(7.2, 4.8);
  ZRV2_g_node* const nl1 = add(l1, true);
  ZRV2_g_node* const nl2 = add(l2, true);
  ZRV2_g_node* const nl3 = add(l3, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nn = add(n);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nh = add(hp);
  ZRV2_g_node* const ni = add(i);
  ZRV2_g_node* const nic = add(ic);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, l1, nl1);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, l3, nl3);
  ZRV2_d_node* const n_on_l1 = constrain(ZRV_TANGENT, 0.0, n, nn, l1, nl1);
  ZRV2_d_node* const q_on_n = constrain(ZRV_COINCIDENT, 0.0, q, nq, n, nn);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 5.0, n), nn), nullptr);
  ZRV2_d_node* const m_on_l1 = constrain(ZRV_TANGENT, 0.0, m, nm, l1, nl1);
  ZRV2_d_node* const q_on_m = constrain(ZRV_COINCIDENT, 0.0, q, nq, m, nm);
  constrain(ZRV_CONCENTRIC, 0.0, k, nk, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, k, nk, l2, nl2);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, l2, nl2);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, n, nn);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, i, ni);
  constrain(ZRV_TANGENT, 0.0, i, ni, n, nn);
  constrain(ZRV_CONCENTRIC, 0.0, ic, nic, i, ni);
  constrain(ZRV_COINCIDENT, 0.0, ic, nic, l2, nl2);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, i), ni), nullptr);
  evaluate();
  EXPECT_GE(observer.changes[zrv2_loop_position(18)], 1);
  expect_one_released(n_on_l1, m_on_l1);
  expect_one_released(q_on_n, q_on_m);
}

namespace {

// The rules called on a model made ready by hand (no evaluation), to read their answers directly.
class ConcentricRuleAnswersTest : public zrv_test::PatternModelTest {};

}  // namespace

// A circular pattern about a centre that a circle shares: the main-loop rule adds CONCENTRIC between
// the circle and its image once and reports that change; run again with the CONCENTRIC in place it
// reports nothing, so it cannot restart the loop on every pass.
TEST_F(ConcentricRuleAnswersTest, PatternCentreRuleReportsOnlyWhatItAdds) {
  const Node centre = point(0, 0);
  ZRV_fix(h, centre.node);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, centre.node);
  ASSERT_NE(pattern, nullptr);
  const Node n = circle(0.1, -0.2, 3);
  const Node p = circle(0.3, 0.1, 3);
  join(ZRV_CONCENTRIC, n, centre);
  instance(n, p, pattern, 1);
  ready();
  root()->counts.circles = 2;
  ZRV2_model_statistics* const counts = &root()->counts;
  ASSERT_EQ(zrv2_prune_circular_pattern_centres(counts, &root()->unknown_list, &root()->internal_d_list), 1);
  EXPECT_EQ(zrv2_prune_circular_pattern_centres(counts, &root()->unknown_list, &root()->internal_d_list), 0);
}

// The walk from a point through concentric relations: with the recursion budget spent it stops
// (noting the overflow) and merges nothing; otherwise it reaches a point two circles away and merges
// the two centres. The budget is whole again after every run.
TEST_F(ConcentricRuleAnswersTest, ConcentricWalkStopsWhenTheBudgetIsSpent) {
  const Node a = point(1, 2);
  const Node c1 = circle(0, 0, 2);
  const Node c2 = circle(0.5, 0.5, 4);
  const Node b = point(-1, 3);
  join(ZRV_CONCENTRIC, a, c1);
  join(ZRV_CONCENTRIC, c1, c2);
  join(ZRV_CONCENTRIC, c2, b);
  ready();
  struct Case {
    std::int32_t budget;
    int merged;
  };
  // In this order: a merge would end the later cases early.
  for (const Case c : {Case{-1, 0}, Case{100000, 1}}) {
    SCOPED_TRACE(c.budget);
    root()->recursion_budget = c.budget;
    root()->recursion_overflow = 0;
    EXPECT_EQ(zrv2_prune_point_concentricity(&root()->unknown_list, &root()->internal_d_list), c.merged);
    EXPECT_EQ(root()->recursion_budget, c.budget);
    EXPECT_EQ(root()->recursion_overflow, c.budget < 0 ? 1 : 0);
  }
  root()->recursion_overflow = 0;
}

// A ladder of concentric circles, two on each of 40 rungs and each concentric with both circles of
// the next rung, between a point at the top and one at the bottom: a walk that marked only its path
// would follow every one of the 2^40 paths down the ladder (and back up the other side of each
// rung); entering each circle once, the walk reaches the bottom point at once, and the points merge.
TEST_F(ConcentricRuleAnswersTest, ConcentricWalkEntersEachCircleOnce) {
  constexpr int kRungs = 40;
  const Node top = point(1, 2);
  const Node bottom = point(-1, 3);
  Node rung[2] = {circle(0, 0, 1), circle(0.1, 0, 1.5)};
  join(ZRV_CONCENTRIC, top, rung[0]);
  join(ZRV_CONCENTRIC, top, rung[1]);
  for (int i = 1; i < kRungs; ++i) {
    const Node next[2] = {circle(0.01 * i, 0, 1 + i), circle(0, 0.01 * i, 1.5 + i)};
    for (const Node& upper : rung)
      for (const Node& lower : next) join(ZRV_CONCENTRIC, upper, lower);
    rung[0] = next[0];
    rung[1] = next[1];
  }
  join(ZRV_CONCENTRIC, rung[0], bottom);
  ready();
  EXPECT_EQ(zrv2_prune_point_concentricity(&root()->unknown_list, &root()->internal_d_list), 1);
  EXPECT_EQ(root()->recursion_overflow, 0);
}

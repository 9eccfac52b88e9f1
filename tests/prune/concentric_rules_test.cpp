// Circles and points that the constraints force onto one another are merged before the solve: the
// constraint that only restates the merge is released, and the merged geometry lands on one place.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nodes/d_node.h"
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

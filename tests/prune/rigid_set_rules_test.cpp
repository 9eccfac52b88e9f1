// Rigid sets tied to fixed points or to each other at two points, through the ZRV_ interface with
// the over-rigid option on: one identity is released and a PARALLEL between the chord lines keeps
// the turn, so the model solves from a moved and turned start. Near misses (distances that differ,
// the option off) release nothing. The chord line's two incidences stay in the solve.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "prune/rigid_set_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class RigidSetRulesTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  ZRV2_g_node* member(FakeGeometry* g, ZRV2_g_node* set) {
    ZRV2_g_node* const n = add(g);
    EXPECT_EQ(ZRV_move_to_set(h, n, set), 1);
    return n;
  }
  // A body of three points (a triangle with sides 10, 5, ...) moved by (dx, dy) and turned.
  struct Body {
    FakeGeometry* p[3];
    ZRV2_g_node* n[3];
    ZRV2_g_node* set;
  };
  Body body(double dx, double dy, double turn) {
    Body b{};
    b.set = make_set();
    const double shape[3][2] = {{0, 0}, {10, 0}, {3, 4}};
    const double c = std::cos(turn), s = std::sin(turn);
    for (int i = 0; i < 3; ++i) {
      b.p[i] = app.add_point(dx + c * shape[i][0] - s * shape[i][1], dy + s * shape[i][0] + c * shape[i][1]);
      b.n[i] = member(b.p[i], b.set);
    }
    return b;
  }
  int released_count(std::initializer_list<ZRV2_d_node*> ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += observer.released(d) ? 1 : 0;
    return n;
  }
};

}  // namespace

// A body held by two of its points on two fixed points 10 apart: four equations for three freedoms.
TEST_F(RigidSetRulesTest, BodyOnTwoFixedPointsKeepsOneIdentityAndSolves) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  FakeGeometry* const f1 = app.add_point(20, 5);
  FakeGeometry* const f2 = app.add_point(20, 15);
  ZRV2_g_node* const n1 = add(f1, true);
  ZRV2_g_node* const n2 = add(f2, true);
  const Body b = body(3, -2, 0.4);
  ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0.0, b.p[0], b.n[0], f1, n1);
  ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0.0, b.p[1], b.n[1], f2, n2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_count({first, second}), 1);
  EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  EXPECT_NEAR(gap(b.p[0], f1), 0.0, 1e-8);
  EXPECT_NEAR(gap(b.p[1], f2), 0.0, 1e-8);
  EXPECT_NEAR(gap(b.p[0], b.p[2]), 5.0, 1e-8);  // still the same body
  EXPECT_NEAR(gap(b.p[1], b.p[2]), std::hypot(7.0, 4.0), 1e-8);
}

// Two free bodies identical at two points each, one of them held by a third point on a fixed point
// and a second on a fixed line: the second identity of the pair goes, both bodies solve as one.
TEST_F(RigidSetRulesTest, TwoBodiesSharingTwoPointsKeepOneIdentityAndSolve) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  const Body u = body(0, 0, 0.0);
  const Body v = body(1.5, -0.7, 0.25);
  ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0.0, u.p[0], u.n[0], v.p[0], v.n[0]);
  ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0.0, u.p[1], u.n[1], v.p[1], v.n[1]);
  FakeGeometry* const anchor = app.add_point(0, 0);
  ZRV2_g_node* const na = add(anchor, true);
  constrain(ZRV_COINCIDENT, 0.0, u.p[0], u.n[0], anchor, na);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const ng = add(ground, true);
  constrain(ZRV_COINCIDENT, 0.0, u.p[1], u.n[1], ground, ng);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_count({first, second}), 1);
  EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  EXPECT_NEAR(gap(u.p[0], v.p[0]), 0.0, 1e-8);
  EXPECT_NEAR(gap(u.p[1], v.p[1]), 0.0, 1e-8);
  EXPECT_NEAR(gap(u.p[2], v.p[2]), 0.0, 1e-8);  // same shape, same two points: the bodies coincide
}

// Near misses: the fixed points 11 apart (the body's points are 10 apart), or the option off.
TEST_F(RigidSetRulesTest, NothingIsReleasedForUnequalDistancesOrWithTheOptionOff) {
  struct Case {
    const char* name;
    bool option;
    double spread;
  };
  for (const Case c : {Case{"unequal", true, 11.0}, Case{"option off", false, 10.0}}) {
    SCOPED_TRACE(c.name);
    ZRV_set_option(h, c.option ? ZRV_OP_SOLVE_ALL_OVER_RIGID_ON : ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
    FakeGeometry* const f1 = app.add_point(20, 5);
    FakeGeometry* const f2 = app.add_point(20, 5 + c.spread);
    ZRV2_g_node* const n1 = add(f1, true);
    ZRV2_g_node* const n2 = add(f2, true);
    const Body b = body(3, -2, 0.4);
    ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0.0, b.p[0], b.n[0], f1, n1);
    ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0.0, b.p[1], b.n[1], f2, n2);
    evaluate();
    EXPECT_EQ(released_count({first, second}), 0);
    clear();
  }
}

// A chord line of a set member lies on both points through two protected incidences: they refuse
// release and stay active (in the solve), and the line joins the set. Outside a set it is fixed.
TEST_F(RigidSetRulesTest, ChordLineIncidencesStayActiveAndTheLineFollowsTheSet) {
  const Body b = body(0, 0, 0.3);
  ZRV2_idimension_system* const system = h->manager->root_system;
  ZRV2_g_node* const line = zrv2_new_chord_line(b.n[0], b.n[1], &system->internal_d_list);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->kind(), kGKindLine);
  EXPECT_EQ(line->containing_set(0), b.set);
  int incidences = 0;
  for (ZRV2_g_node* end : {b.n[0], b.n[1]}) {
    ZRV2_d_node* on = nullptr;
    ASSERT_NE(end->find_coincident_constraint(line, &on, nullptr), 0);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->release_with_status(PRUNED), 0);
    EXPECT_TRUE(on->first_link()->is_active());
    ++incidences;
  }
  EXPECT_EQ(incidences, 2);
  // Outside a set the line is fixed; two points at one place give no line.
  FakeGeometry* const p = app.add_point(1, 1);
  FakeGeometry* const q = app.add_point(4, 5);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const free_line = zrv2_new_chord_line(np, nq, &system->internal_d_list);
  ASSERT_NE(free_line, nullptr);
  EXPECT_TRUE(free_line->is_fixed_direct());
  EXPECT_EQ(zrv2_new_chord_line(np, np, &system->internal_d_list), nullptr);
  EXPECT_EQ(zrv2_new_chord_line(nullptr, np, &system->internal_d_list), nullptr);
}

// A circle of a body made one with a fixed circle: with equal radii only the centres need tying, so
// the identity goes and the body, also held by a point on a fixed line, solves concentric with it.
// With a different radius the identity stays.
TEST_F(RigidSetRulesTest, BodyCircleOneWithAFixedCircleOfEqualRadiusKeepsOnlyItsCentre) {
  for (const double fixed_radius : {3.0, 3.5}) {
    SCOPED_TRACE(fixed_radius);
    ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const c = app.add_circle(1.2, -0.8, 3.0);
    FakeGeometry* const p = app.add_point(1.2, 5.0);
    ZRV2_g_node* const nc = member(c, set);
    ZRV2_g_node* const np = member(p, set);
    FakeGeometry* const k = app.add_circle(0, 0, fixed_radius);
    FakeGeometry* const ground = app.add_line(-10, 5, 1, 0);
    ZRV2_g_node* const nk = add(k, true);
    ZRV2_g_node* const ng = add(ground, true);
    ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, c, nc, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, ground, ng);
    evaluate();
    if (fixed_radius == 3.0) {
      EXPECT_TRUE(observer.released(same));
      EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
      EXPECT_NEAR(std::hypot(c->x, c->y), 0.0, 1e-8);
      EXPECT_NEAR(p->y, 5.0, 1e-8);
      EXPECT_NEAR(gap(c, p), std::hypot(0.0, 5.8), 1e-8);
    } else {
      EXPECT_FALSE(observer.released(same));
    }
    clear();
  }
}

// Constraints stated twice between the same two geometries, and constraints whose two ends the
// other constraints have already made one geometry: one of each pair is taken out of the solve
// (REDUNDANT), the rest of the model solves from moved starts.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/duplicate_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DuplicateRulesTest : public zrv_test::PruneSketch {};

// Linear resolution 0.0001; the application calls every dimension rigid.
class RigidDuplicateTest : public zrv_test::PruneSketch {
 protected:
  RigidDuplicateTest() : zrv_test::PruneSketch(1e-4) {}
  void SetUp() override { make_system(true); }
};

}  // namespace

// A free point put on a fixed line twice: one incidence goes, and the point lands on the line.
TEST_F(DuplicateRulesTest, PointOnLineTwice) {
  zrv_test::FakeGeometry* const line = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const p = app.add_point(3, 2);
  ZRV2_g_node* const nl = add(line, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_d_node* const a = constrain(ZRV_COINCIDENT, 0.0, p, np, line, nl);
  ZRV2_d_node* const b = constrain(ZRV_COINCIDENT, 0.0, line, nl, p, np);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_one_redundant(a, b);
  EXPECT_NEAR(p->y, 0.0, 1e-9);
  EXPECT_EQ(line->y, 0.0);
}

// A free line tangent twice to a fixed circle, and a free circle tangent twice to a fixed line and
// at a distance from a fixed point: one tangency of each pair goes, the contact holds.
TEST_F(DuplicateRulesTest, TangencyStatedTwice) {
  zrv_test::FakeGeometry* const circle = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* const l = app.add_line(1, 7, 1, 0.2);
  zrv_test::FakeGeometry* const base = app.add_line(0, -20, 1, 0);
  zrv_test::FakeGeometry* const c2 = app.add_circle(30, -12, 3);
  ZRV2_g_node* const nc = add(circle, true);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const nc2 = add(c2);
  ZRV2_d_node* const t1 = constrain(ZRV_TANGENT, 0.0, l, nl, circle, nc);
  ZRV2_d_node* const t2 = constrain(ZRV_TANGENT, 0.0, circle, nc, l, nl);
  ZRV2_d_node* const u1 = constrain(ZRV_TANGENT, 0.0, c2, nc2, base, nbase);
  ZRV2_d_node* const u2 = constrain(ZRV_TANGENT, 0.0, base, nbase, c2, nc2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_one_redundant(t1, t2);
  expect_one_redundant(u1, u2);
  const double distance = std::fabs((circle->x - l->x) * l->dy - (circle->y - l->y) * l->dx);
  EXPECT_NEAR(distance, 5.0, 1e-9);
  EXPECT_NEAR(std::fabs(c2->y - base->y), c2->radius, 1e-9);
}

// Rigid distances of 10.0 and 10.00005 between the same two points, linear resolution 0.0001: the
// same dimension stated twice; one goes and the point lands at distance 10 (within the resolution).
// Values further apart than the resolution are not duplicates: both stay.
TEST_F(RigidDuplicateTest, DistancesWithinTheResolutionAreOne) {
  zrv_test::FakeGeometry* const a = app.add_point(0, 0);
  zrv_test::FakeGeometry* const b = app.add_point(7, 3);
  zrv_test::FakeGeometry* const c = app.add_point(-4, 9);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  ZRV2_d_node* const d1 = constrain(ZRV_DISTANCE, 10.0, a, na, b, nb);
  ZRV2_d_node* const d2 = constrain(ZRV_DISTANCE, 10.00005, b, nb, a, na);
  ZRV2_d_node* const e1 = constrain(ZRV_DISTANCE, 6.0, a, na, c, nc);
  ZRV2_d_node* const e2 = constrain(ZRV_DISTANCE, 6.5, a, na, c, nc);
  evaluate();
  expect_one_redundant(d1, d2);
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 10.0, 1e-4);
  EXPECT_FALSE(observer.released(e1));
  EXPECT_FALSE(observer.released(e2));
}

// The choice between two duplicates never takes a protected constraint: the unprotected one goes
// even where the keep ranks would pick the protected one, and when both are protected both stay.
TEST_F(DuplicateRulesTest, PairDecisionNeverReleasesAProtectedConstraint) {
  zrv_test::FakeGeometry* const line = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const p = app.add_point(3, 2);
  ZRV2_g_node* const nl = add(line, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_d_node* const a = constrain(ZRV_COINCIDENT, 0.0, p, np, line, nl);
  ZRV2_d_node* const b = constrain(ZRV_COINCIDENT, 0.0, p, np, line, nl);
  zrv2_duplicate_pair pair;
  pair.first_owner = np;
  pair.second_owner = np;
  pair.second_far = nl;
  pair.first = a;
  pair.second = b;

  // Plain constraints of equal rank: the second goes.
  EXPECT_EQ(zrv2_release_duplicate_of_pair(pair), 2);
  EXPECT_EQ(b->status, REDUNDANT);
  b->mark_unresolved();

  // The second is protected: the first goes in its place.
  b->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_release_duplicate_of_pair(pair), 1);
  EXPECT_EQ(a->status, REDUNDANT);
  EXPECT_NE(b->status, REDUNDANT);
  a->mark_unresolved();

  // A protected first constraint outranks an unprotected one carrying help parameters (rank 8).
  b->d_flags &= ~ZRV2_d_node::kHeld;
  a->d_flags |= ZRV2_d_node::kHeld;
  b->d_flags |= ZRV2_d_node::kHasHelpParameters;
  EXPECT_EQ(zrv2_release_duplicate_of_pair(pair), 2);
  EXPECT_NE(a->status, REDUNDANT);
  b->mark_unresolved();
  b->d_flags &= ~ZRV2_d_node::kHasHelpParameters;

  // Both protected: both stay.
  b->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_release_duplicate_of_pair(pair), 0);
  EXPECT_NE(a->status, REDUNDANT);
  EXPECT_NE(b->status, REDUNDANT);
  a->d_flags &= ~ZRV2_d_node::kHeld;
  b->d_flags &= ~ZRV2_d_node::kHeld;
}

// Two circles made one by a concentric and an equal-radius constraint: a tangency between them then
// relates a circle to itself and is released REDUNDANT; the free circle lands on the fixed one.
TEST_F(DuplicateRulesTest, TangencyInsideOneClassIsRedundant) {
  zrv_test::FakeGeometry* const a = app.add_circle(0, 0, 4);
  zrv_test::FakeGeometry* const b = app.add_circle(2, 1, 6);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_CONCENTRIC, 0.0, a, na, b, nb);
  constrain(ZRV_EQUAL_RADIUS, 0.0, a, na, b, nb);
  ZRV2_d_node* const t = constrain(ZRV_TANGENT, 0.0, a, na, b, nb);
  evaluate();
  EXPECT_EQ(observer.status(t), REDUNDANT);
  EXPECT_EQ(ZRV_status_d(h, t), D_SOLVED);
  EXPECT_NEAR(b->x, 0.0, 1e-9);
  EXPECT_NEAR(b->y, 0.0, 1e-9);
  EXPECT_NEAR(b->radius, 4.0, 1e-9);
}

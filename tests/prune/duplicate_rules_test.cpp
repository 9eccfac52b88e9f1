// Constraints stated twice between the same two geometries, and constraints whose two ends the
// other constraints have already made one geometry: one of each pair is taken out of the solve
// (REDUNDANT), the rest of the model solves from moved starts.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

// A fake geometry of type ZRV_ELLIPSE keeps its centre in x, y, its major direction in dx, dy and its
// major radius in radius; the minor radii are kept here.
std::map<const zrv_test::FakeGeometry*, double>& minor_radii() {
  static std::map<const zrv_test::FakeGeometry*, double> radii;
  return radii;
}
zrv_test::FakeGeometry* fake(void* g) { return static_cast<zrv_test::FakeGeometry*>(g); }

class EllipseDuplicateTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.table().ellipse_center = [](double* p, void* g) {
      p[0] = fake(g)->x;
      p[1] = fake(g)->y;
    };
    app.table().ellipse_direction = [](double* d, void* g) {
      d[0] = fake(g)->dx;
      d[1] = fake(g)->dy;
    };
    app.table().ellipse_major_radius = [](void* g) { return fake(g)->radius; };
    app.table().ellipse_minor_radius = [](void* g) { return minor_radii()[fake(g)]; };
    app.table().set_major_radius = [](double r, void* g) { fake(g)->radius = r; };
    app.table().set_minor_radius = [](double r, void* g) { minor_radii()[fake(g)] = r; };
    make_system();
  }
  void TearDown() override { minor_radii().clear(); }

  // An axis-aligned ellipse centred at the origin: major radius a along x, minor radius b.
  zrv_test::FakeGeometry* add_ellipse(double a, double b) {
    zrv_test::FakeGeometry* const g = app.add_line(0, 0, 1, 0);
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    minor_radii()[g] = b;
    return g;
  }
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

// A free point put twice on a fixed ellipse, and a free line made tangent to it twice: both
// constraints of each pair meet the ellipse at one place, so one of each pair goes; the point lands
// on the ellipse and the line touches it.
TEST_F(EllipseDuplicateTest, SameContactOnAnEllipseStatedTwice) {
  const double a = 4.0;
  const double b = 2.0;
  zrv_test::FakeGeometry* const e = add_ellipse(a, b);
  zrv_test::FakeGeometry* const p = app.add_point(3.1, 2.2);
  zrv_test::FakeGeometry* const l = app.add_line(0.5, 3.0, 0.96, -0.28);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nl = add(l);
  ZRV2_d_node* const c1 = constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne);
  ZRV2_d_node* const c2 = constrain(ZRV_COINCIDENT, 0.0, e, ne, p, np);
  ZRV2_d_node* const t1 = constrain(ZRV_TANGENT, 0.0, l, nl, e, ne);
  ZRV2_d_node* const t2 = constrain(ZRV_TANGENT, 0.0, e, ne, l, nl);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_one_redundant(c1, c2);
  expect_one_redundant(t1, t2);
  EXPECT_NEAR(std::hypot(p->x / a, p->y / b), 1.0, 1e-7);
  // A line with unit normal n touches the centred ellipse when |n . point| = hypot(a n_x, b n_y).
  const double length = std::hypot(l->dx, l->dy);
  const double nx = -l->dy / length;
  const double ny = l->dx / length;
  EXPECT_NEAR(std::fabs(nx * l->x + ny * l->y), std::hypot(a * nx, b * ny), 1e-7);
  EXPECT_NEAR(e->x, 0.0, 0.0);
  EXPECT_NEAR(e->radius, a, 0.0);
}


// A triangle by three sides (A fixed) with the side A B given a second time, not rigid. The same
// value twice is one equation: one length goes (REDUNDANT, reported solved) and the triangle takes
// its sides. Two values that disagree are no duplicate: both stay and the side is reported
// over-defined. A distance from a point to a line given twice keeps both (its side of the line is
// part of what it says), as before.
TEST_F(DuplicateRulesTest, SideGivenTwiceWithOneValueIsOneLength) {
  struct Case {
    double second;
    bool duplicate;
  };
  for (const Case c : {Case{30.0, true}, Case{31.0, false}}) {
    SCOPED_TRACE(c.second);
    zrv_test::FakeGeometry* const a = app.add_point(0, 0);
    zrv_test::FakeGeometry* const b = app.add_point(31, 2);
    zrv_test::FakeGeometry* const p = app.add_point(12, 22);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const np = add(p);
    ZRV2_d_node* const ab = constrain(ZRV_DISTANCE, 30.0, a, na, b, nb);
    ZRV2_d_node* const ba = constrain(ZRV_DISTANCE, c.second, b, nb, a, na);
    ZRV2_d_node* const bp = constrain(ZRV_DISTANCE, 20.0, b, nb, p, np);
    ZRV2_d_node* const pa = constrain(ZRV_DISTANCE, 25.0, p, np, a, na);
    evaluate();
    if (c.duplicate) {
      expect_one_redundant(ab, ba);
      EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 30.0, 1e-9);
    } else {
      EXPECT_FALSE(observer.released(ab));
      EXPECT_FALSE(observer.released(ba));
      EXPECT_NE(ZRV_status_d(h, ab), D_SOLVED);
      EXPECT_NE(ZRV_status_d(h, ba), D_SOLVED);
    }
    EXPECT_EQ(ZRV_status_d(h, bp), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, pa), D_SOLVED);
    EXPECT_NEAR(std::hypot(b->x - p->x, b->y - p->y), 20.0, 1e-9);
    EXPECT_NEAR(std::hypot(p->x - a->x, p->y - a->y), 25.0, 1e-9);
    clear();
  }
  zrv_test::FakeGeometry* const line = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const q = app.add_point(4, 6);
  ZRV2_g_node* const nl = add(line, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_d_node* const first = constrain(ZRV_DISTANCE, 5.0, q, nq, line, nl);
  ZRV2_d_node* const second = constrain(ZRV_DISTANCE, 5.0, line, nl, q, nq);
  evaluate();
  EXPECT_FALSE(observer.released(first));
  EXPECT_FALSE(observer.released(second));
}

// Two segments of one row (both parallel to a fixed axis and sharing a point) become one line; two
// further points are each put on both segments. A point's second incidence then repeats its first
// on the merged line, found from the row's cluster as a whole: one of each pair goes, the ends of
// the row keep theirs, and every point ends on the row.
TEST_F(DuplicateRulesTest, PointsOnTwoSegmentsOfOneRow) {
  zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const a = app.add_point(0, 5);
  zrv_test::FakeGeometry* const b = app.add_point(10, 5.2);
  zrv_test::FakeGeometry* const c = app.add_point(20, 4.9);
  zrv_test::FakeGeometry* const d = app.add_point(4, 5.3);
  zrv_test::FakeGeometry* const e = app.add_point(15, 4.8);
  zrv_test::FakeGeometry* const l1 = app.add_line(0, 5, 1, 0.02);
  zrv_test::FakeGeometry* const l2 = app.add_line(10, 5, 1, -0.03);
  ZRV2_g_node* const naxis = add(axis, true);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const ne = add(e);
  ZRV2_g_node* const n1 = add(l1);
  ZRV2_g_node* const n2 = add(l2);
  constrain(ZRV_PARALLEL, 0.0, l1, n1, axis, naxis);
  constrain(ZRV_PARALLEL, 0.0, l2, n2, axis, naxis);
  ZRV2_d_node* const a1 = constrain(ZRV_COINCIDENT, 0.0, a, na, l1, n1);
  ZRV2_d_node* const b1 = constrain(ZRV_COINCIDENT, 0.0, b, nb, l1, n1);
  ZRV2_d_node* const b2 = constrain(ZRV_COINCIDENT, 0.0, b, nb, l2, n2);
  ZRV2_d_node* const c2 = constrain(ZRV_COINCIDENT, 0.0, c, nc, l2, n2);
  ZRV2_d_node* const d1 = constrain(ZRV_COINCIDENT, 0.0, d, nd, l1, n1);
  ZRV2_d_node* const d2 = constrain(ZRV_COINCIDENT, 0.0, d, nd, l2, n2);
  ZRV2_d_node* const e1 = constrain(ZRV_COINCIDENT, 0.0, e, ne, l1, n1);
  ZRV2_d_node* const e2 = constrain(ZRV_COINCIDENT, 0.0, e, ne, l2, n2);
  evaluate();
  // The shared point's two incidences and the first further point's are found by this rule on the
  // merged row (REDUNDANT); the second point's pair may go by another rule first.
  expect_one_redundant(b1, b2);
  expect_one_redundant(d1, d2);
  expect_one_released(e1, e2);
  EXPECT_EQ(ZRV_status_d(h, e1), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, e2), D_SOLVED);
  for (ZRV2_d_node* const kept : {a1, c2}) {
    EXPECT_FALSE(observer.released(kept));
    EXPECT_EQ(ZRV_status_d(h, kept), D_SOLVED);
  }
  for (zrv_test::FakeGeometry* const p : {b, c, d, e}) EXPECT_NEAR(p->y, a->y, 1e-9);
  EXPECT_NEAR(l1->dy, 0.0, 1e-9);
  EXPECT_NEAR(l2->dy, 0.0, 1e-9);
}

// Zero distances and circle coincidences, driven through the ZRV_ interface from moved starts: a rigid
// distance of zero becomes an identity or an incidence and goes PRUNED, a distance of one linear
// resolution stays, and a circle centred on a circle at the foot of its normal gets the tangency to
// the concentric circle through its point, after which its coincidence with that point goes.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::FakeDimension;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
// Distance of a point from a line (the line's direction is a unit vector).
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}
double off_circle(const FakeGeometry* p, const FakeGeometry* c) { return std::fabs(distance(p, c) - c->radius); }

class ZeroDistanceTest : public zrv_test::PruneSketch {
 protected:
  // Every dimension is rigid: only rigid zero distances are taken.
  void SetUp() override { make_system(true); }
};

// A table of zero-distance cases between a fixed geometry and a moved one: what the pass does with the
// distance and what the solved sketch must show.
struct ZeroCase {
  const char* name;
  int second_kind;  // ZRV_POINT or ZRV_LINE for the moved geometry; the fixed one is a point
  double value;     // the distance asked for
  bool pruned;      // the pass takes the distance out
};

TEST_F(ZeroDistanceTest, RigidZeroDistanceBecomesAnIncidenceAndGoes) {
  const double lin = 1e-8;
  const ZeroCase cases[] = {
      {"two points", ZRV_POINT, 0.0, true},
      {"point and line", ZRV_LINE, 0.0, true},
      {"two points, half a resolution", ZRV_POINT, lin / 2, true},
      {"two points, one resolution", ZRV_POINT, lin, false},
      {"point and line, one resolution", ZRV_LINE, lin, false},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const a = app.add_point(3, 4);
    FakeGeometry* const b = c.second_kind == ZRV_POINT ? app.add_point(7, -2) : app.add_line(9, 1, 0.6, 0.8);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_d_node* const d = constrain(ZRV_DISTANCE, c.value, a, na, b, nb);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(observer.status(d) == PRUNED, c.pruned) << "status " << observer.status(d);
    EXPECT_EQ(observer.changes[zrv2_loop_position(4)] > 0, c.pruned);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    const double gap = c.second_kind == ZRV_POINT ? distance(a, b) : off_line(a, b);
    EXPECT_NEAR(gap, c.value, kTol);
    clear();
  }
}

// The point already lies on the line by an application COINCIDENT: the zero distance is implied and
// goes; the coincidence is not touched.
TEST_F(ZeroDistanceTest, ZeroDistanceToAnIncidenceAlreadyHeldGoesAlone) {
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  FakeGeometry* const p = app.add_point(5, 3);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  ZRV2_d_node* const zero = constrain(ZRV_DISTANCE, 0.0, p, np, l, nl);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.status(zero), PRUNED);
  EXPECT_FALSE(observer.released(on));
  EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
  EXPECT_NEAR(off_line(p, l), 0.0, kTol);
}

// Two parallel lines held at distance zero: the rule makes them IDENTICAL and the distance goes; a
// second zero distance between the same lines then finds them in one class and goes without adding.
TEST_F(ZeroDistanceTest, ZeroDistanceBetweenLinesMakesThemIdentical) {
  FakeGeometry* const a = app.add_line(0, 0, 1, 0);
  FakeGeometry* const b = app.add_line(2, 3, 1, 0);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_d_node* const first = constrain(ZRV_DISTANCE, 0.0, a, na, b, nb);
  ZRV2_d_node* const second = constrain(ZRV_DISTANCE, 0.0, b, nb, a, na);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.status(first), PRUNED);
  EXPECT_EQ(observer.status(second), PRUNED);
  EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  EXPECT_NEAR(off_line(b, a), 0.0, kTol);
  EXPECT_NEAR(std::fabs(a->dx * b->dy - a->dy * b->dx), 0.0, kTol);
}

// A zero distance between a point and a circle is no incidence the rule makes: it stays.
TEST_F(ZeroDistanceTest, ZeroDistanceToACircleIsLeftAlone) {
  FakeGeometry* const k = app.add_circle(0, 0, 10);
  FakeGeometry* const p = app.add_point(4, 13);
  ZRV2_g_node* const nk = add(k, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_d_node* const zero = constrain(ZRV_DISTANCE, 0.0, p, np, k, nk);
  evaluate();
  EXPECT_FALSE(observer.released(zero));
}

// K centred at P on G1 (centre O, radius 10) where the tangent G2 and the normal G3 of G1 meet; G4 on
// G3 lies on K and on G5 (concentric with G1, radius 15). The loop adds K tangent to G5; the tail
// drops the coincidence of G4 with K, and the solved sketch still has G4 on K.
class CentredOnCircleTest : public zrv_test::PruneSketch {
 protected:
  void build(double g5_radius) {
    o = app.add_point(0, 0);
    g1 = app.add_circle(0, 0, 10);
    g5 = app.add_circle(0, 0, g5_radius);
    p = app.add_point(10.4, 0.3);
    k = app.add_circle(10.4, 0.3, 4.6);
    g2 = app.add_line(10.2, 0, 0.05, 1);
    g3 = app.add_line(0, 0.2, 1, 0.02);
    g4 = app.add_point(14.7, 0.6);
    no = add(o, true);
    ng1 = add(g1, true);
    ng5 = add(g5, true);
    np = add(p);
    nk = add(k);
    ng2 = add(g2);
    ng3 = add(g3);
    ng4 = add(g4);
    constrain(ZRV_CONCENTRIC, 0.0, o, no, g1, ng1);
    constrain(ZRV_CONCENTRIC, 0.0, o, no, g5, ng5);
    constrain(ZRV_CONCENTRIC, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, g1, ng1);
    constrain(ZRV_COINCIDENT, 0.0, p, np, g2, ng2);
    constrain(ZRV_COINCIDENT, 0.0, p, np, g3, ng3);
    constrain(ZRV_TANGENT, 0.0, g2, ng2, g1, ng1);
    constrain(ZRV_PERPENDICULAR, 0.0, g3, ng3, g2, ng2);
    constrain(ZRV_COINCIDENT, 0.0, o, no, g3, ng3);
    on_g3 = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, g3, ng3);
    on_g5 = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, g5, ng5);
    on_k = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, k, nk);
  }
  FakeGeometry *o = nullptr, *g1 = nullptr, *g5 = nullptr, *p = nullptr, *k = nullptr, *g2 = nullptr, *g3 = nullptr,
               *g4 = nullptr;
  ZRV2_g_node *no = nullptr, *ng1 = nullptr, *ng5 = nullptr, *np = nullptr, *nk = nullptr, *ng2 = nullptr,
              *ng3 = nullptr, *ng4 = nullptr;
  ZRV2_d_node *on_g3 = nullptr, *on_g5 = nullptr, *on_k = nullptr;
};

TEST_F(CentredOnCircleTest, TangencyToTheConcentricCircleReplacesThePointOnTheCircle) {
  build(15.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.changes[zrv2_loop_position(62)], 1);
  EXPECT_EQ(observer.status(on_k), PRUNED);
  EXPECT_FALSE(observer.released(on_g3));
  EXPECT_FALSE(observer.released(on_g5));
  // Measured on the solved sketch: P on G1 at the normal, G4 on G3, G5 and K.
  EXPECT_NEAR(distance(p, g1), 10.0, kTol);
  EXPECT_NEAR(distance(p, k), 0.0, kTol);
  EXPECT_NEAR(off_line(g4, g3), 0.0, kTol);
  EXPECT_NEAR(off_circle(g4, g5), 0.0, kTol);
  EXPECT_NEAR(off_circle(g4, k), 0.0, kTol);
  EXPECT_NEAR(off_line(p, g2), 0.0, kTol);
  EXPECT_NEAR(std::fabs(g2->dx * g3->dx + g2->dy * g3->dy), 0.0, kTol);
}

// Near miss: G5 is not concentric with G1 (its centre point is another point), so nothing implies
// the tangency and the coincidence of G4 with K stays.
TEST_F(CentredOnCircleTest, WithoutTheConcentricCircleNothingIsReleased) {
  o = app.add_point(0, 0);
  g1 = app.add_circle(0, 0, 10);
  g5 = app.add_circle(1, 0, 14);
  p = app.add_point(10.4, 0.3);
  k = app.add_circle(10.4, 0.3, 4.6);
  g2 = app.add_line(10.2, 0, 0.05, 1);
  g3 = app.add_line(0, 0.2, 1, 0.02);
  g4 = app.add_point(14.7, 0.6);
  no = add(o, true);
  ng1 = add(g1, true);
  ng5 = add(g5, true);
  np = add(p);
  nk = add(k);
  ng2 = add(g2);
  ng3 = add(g3);
  ng4 = add(g4);
  constrain(ZRV_CONCENTRIC, 0.0, o, no, g1, ng1);
  constrain(ZRV_CONCENTRIC, 0.0, p, np, k, nk);
  constrain(ZRV_COINCIDENT, 0.0, p, np, g1, ng1);
  constrain(ZRV_COINCIDENT, 0.0, p, np, g2, ng2);
  constrain(ZRV_COINCIDENT, 0.0, p, np, g3, ng3);
  constrain(ZRV_TANGENT, 0.0, g2, ng2, g1, ng1);
  constrain(ZRV_PERPENDICULAR, 0.0, g3, ng3, g2, ng2);
  constrain(ZRV_COINCIDENT, 0.0, o, no, g3, ng3);
  on_g3 = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, g3, ng3);
  on_g5 = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, g5, ng5);
  on_k = constrain(ZRV_COINCIDENT, 0.0, g4, ng4, k, nk);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(62)], 0);
  EXPECT_FALSE(observer.released(on_k));
  EXPECT_FALSE(observer.released(on_g3));
  EXPECT_FALSE(observer.released(on_g5));
}

// A circle whose centre point lies on it has radius zero: a point on the circle is made one with the
// centre, and the solved sketch has them together.
TEST_F(ZeroDistanceTest, PointsOnACircleThroughItsCentreJoinTheCentre) {
  FakeGeometry* const c = app.add_point(2, 1);
  FakeGeometry* const k = app.add_circle(2.2, 0.9, 3);
  FakeGeometry* const q = app.add_point(5, 1.5);
  ZRV2_g_node* const nc = add(c, true);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nq = add(q);
  ZRV2_d_node* const centred = constrain(ZRV_CONCENTRIC, 0.0, c, nc, k, nk);
  ZRV2_d_node* const centre_on = constrain(ZRV_COINCIDENT, 0.0, c, nc, k, nk);
  ZRV2_d_node* const q_on = constrain(ZRV_COINCIDENT, 0.0, q, nq, k, nk);
  evaluate();
  EXPECT_GE(observer.changes[zrv2_loop_position(60)], 1);
  EXPECT_FALSE(observer.released(centred));
  EXPECT_FALSE(observer.released(centre_on) && observer.released(q_on));
  EXPECT_NEAR(distance(q, c), 0.0, kTol);
}

// The same zero distance between two points in a sketch whose application calls no dimension rigid:
// the rule takes only rigid distances, so it stays and the points still meet.
class NonRigidZeroDistanceTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override { make_system(false); }
};

TEST_F(NonRigidZeroDistanceTest, ZeroDistanceThatIsNotRigidStays) {
  FakeGeometry* const a = app.add_point(3, 4);
  FakeGeometry* const b = app.add_point(7, -2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_d_node* const d = constrain(ZRV_DISTANCE, 0.0, a, na, b, nb);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_FALSE(observer.released(d));
  EXPECT_EQ(observer.changes[zrv2_loop_position(4)], 0);
  EXPECT_NEAR(distance(a, b), 0.0, kTol);
}

// A directed zero distance between two points asks only for one coordinate along its direction: it
// is no identity, so the rule leaves the application's distance alone. The directed node that stands
// for it joins two help lines across the direction; those the rule does make identical (the loop
// position counts it), and the moved point keeps its other coordinate.
class DirectedZeroDistanceTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system(true);
  }
};

TEST_F(DirectedZeroDistanceTest, DirectedZeroDistanceBetweenPointsStays) {
  FakeGeometry* const a = app.add_point(3, 4);
  FakeGeometry* const b = app.add_point(7, -2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 0.0, a, b);
  fd->directed_kind = ZRV_FIXED_DIRECTION;
  fd->direction[0] = 1.0;
  fd->direction[1] = 0.0;
  ZRV2_d_node* const d = ZRV_add_d(h, fd, na, nb);
  ASSERT_NE(d, nullptr);
  observer.watch(d);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_FALSE(observer.released(d)) << "status " << observer.status(d);
  EXPECT_GT(observer.changes[zrv2_loop_position(4)], 0);
  EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(b->x, 3.0, kTol);
  EXPECT_NEAR(b->y, -2.0, kTol);
}

}  // namespace

// Right angles and tangencies the model already implies: a movable line through two fixed points
// aligned with a fixed vertical line, a line through a circle's contact point and its centre, a
// parallelogram inscribed in a circle, two tangent circles on one tangent line, an equal circle
// centred at a contact point, and three circles touching at one point. Each sketch is built through
// the ZRV_ interface from moved positions; the pass's decisions are read from its observer and the
// solved positions are measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// Distance of (x, y) from a line of the fake application.
double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}
// |cos| of the angle between two lines: 0 perpendicular, 1 parallel.
double cos_between(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }
double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class RightAngleRulesTest : public zrv_test::PruneSketch {
 protected:
  void radius(FakeGeometry* circle, ZRV2_g_node* node, double value) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, circle), node), nullptr);
  }
  int changes_at(int position) const {
    const auto it = observer.changes.find(zrv2_loop_position(position));
    return it != observer.changes.end() ? it->second : 0;
  }
};

}  // namespace

// A movable line through two fixed points, with a fixed line (vertical or slanted) in its system:
// the line ends on both points in every case, its direction read from them. When the points line
// up with the fixed vertical line or across it, the relation is added and one incidence is implied
// (released PRUNED, still reported solved); with no fixed vertical line nothing is released.
TEST_F(RightAngleRulesTest, LineThroughTwoFixedPointsAlignedWithFixedVertical) {
  struct Case {
    double qx, qy;    // second fixed point (the first is at the origin)
    double rdx, rdy;  // direction of the fixed reference line
    double cos_to_r;  // |cos| between the solved line and the reference (negative: not settled)
    int released;     // incidences of the line released by the pass
  };
  const Case cases[] = {
      {0.0, 5.0, 0.0, 1.0, 1.0, 1},             // vertical pair, vertical reference
      {5.0, 0.0, 0.0, 1.0, 0.0, 1},             // horizontal pair, vertical reference
      {0.0, 5.0, 1.0, 1.0, std::sqrt(0.5), 0},  // no fixed vertical line
      {0.0, 1e-10, 0.0, 1.0, -1.0, 0},          // points closer than the resolution: no direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pair to (" << c.qx << ", " << c.qy << "), reference (" << c.rdx << ", "
                                      << c.rdy << ")");
    FakeGeometry* const r = app.add_line(10, 0, c.rdx, c.rdy);
    FakeGeometry* const p = app.add_point(0, 0);
    FakeGeometry* const q = app.add_point(c.qx, c.qy);
    FakeGeometry* const n = app.add_line(1, 1, 0.3, 0.8);
    // A free circle touching both lines puts the fixed line into the line's system.
    FakeGeometry* const k = app.add_circle(5, 3, 4);
    ZRV2_g_node* const nr = add(r, true);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const nq = add(q, true);
    ZRV2_g_node* const nn = add(n);
    ZRV2_d_node* const on_p = constrain(ZRV_COINCIDENT, 0.0, p, np, n, nn);
    ZRV2_d_node* const on_q = constrain(ZRV_COINCIDENT, 0.0, n, nn, q, nq);
    ZRV2_g_node* const nk = add(k);
    constrain(ZRV_TANGENT, 0.0, k, nk, n, nn);
    constrain(ZRV_TANGENT, 0.0, k, nk, r, nr);
    evaluate();
    EXPECT_EQ(changes_at(29), c.released) << "a relation is added at most once";
    EXPECT_EQ((observer.status(on_p) == PRUNED ? 1 : 0) + (observer.status(on_q) == PRUNED ? 1 : 0), c.released);
    EXPECT_EQ(ZRV_status_d(h, on_p), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, on_q), D_SOLVED);
    EXPECT_NEAR(off_line(p->x, p->y, n), 0.0, kTol);
    EXPECT_NEAR(off_line(q->x, q->y, n), 0.0, kTol);
    if (c.cos_to_r >= 0.0) {
      EXPECT_NEAR(cos_between(n, r), c.cos_to_r, kTol);
    }
    EXPECT_NEAR(off_line(k->x, k->y, n), k->radius, kTol);
    EXPECT_NEAR(off_line(k->x, k->y, r), k->radius, kTol);
    clear();
  }
}

// A circle, a line tangent to it, their contact point, and a second line through the contact point
// and the circle's centre point: the second line is the normal at the contact, so it gets an
// implied PERPENDICULAR to the tangent and its incidence with the contact point is released, and the
// sketch solves. When the two lines are already given as perpendicular the rule has nothing to add.
TEST_F(RightAngleRulesTest, LineThroughContactAndCentreIsTheNormal) {
  for (const bool given_right_angle : {false, true}) {
    SCOPED_TRACE(given_right_angle ? "right angle given" : "right angle implied");
    FakeGeometry* const k = app.add_circle(0, 0, 5);
    FakeGeometry* const c = app.add_point(0.3, -0.2);
    FakeGeometry* const l = app.add_line(1, 6, 1, 0.2);
    FakeGeometry* const p = app.add_point(1.5, 5.5);
    FakeGeometry* const m = app.add_line(0.5, 0.5, 0.3, 1.0);
    ZRV2_g_node* const nk = add(k, true);
    ZRV2_g_node* const nc = add(c);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nm = add(m);
    constrain(ZRV_CONCENTRIC, 0.0, c, nc, k, nk);
    ZRV2_d_node* const tangent = constrain(ZRV_TANGENT, 0.0, l, nl, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    ZRV2_d_node* const p_on_m = constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
    constrain(ZRV_COINCIDENT, 0.0, c, nc, m, nm);
    if (given_right_angle) constrain(ZRV_PERPENDICULAR, 0.0, l, nl, m, nm);
    evaluate();
    EXPECT_FALSE(observer.released(tangent));
    if (given_right_angle) {
      EXPECT_EQ(changes_at(31), 0);
      clear();
      continue;
    }
    EXPECT_EQ(changes_at(31), 1);
    EXPECT_EQ(observer.status(p_on_m), PRUNED);
    // Measured: the tangent touches the circle at p, and m runs through p and the centre.
    EXPECT_NEAR(off_line(k->x, k->y, l), 5.0, kTol);
    EXPECT_NEAR(gap(p, k), 5.0, kTol);
    EXPECT_NEAR(off_line(p->x, p->y, l), 0.0, kTol);
    EXPECT_NEAR(off_line(p->x, p->y, m), 0.0, kTol);
    EXPECT_NEAR(off_line(k->x, k->y, m), 0.0, kTol);
    EXPECT_NEAR(cos_between(l, m), 0.0, kTol);
    clear();
  }
}

// Four points on a circle whose chord lines form a parallelogram (AB || ZD, AZ || BD): the
// parallelogram is a rectangle. The right angle is added and, with it, the fourth corner's incidence
// with the circle is implied and released PRUNED; the sketch solves as a rectangle on the circle.
TEST_F(RightAngleRulesTest, ParallelogramInscribedInCircleIsRectangle) {
  FakeGeometry* const k = app.add_circle(0, 0, 5);
  FakeGeometry* const a = app.add_point(-3.5, 3.8);
  FakeGeometry* const b = app.add_point(3.2, 4.1);
  FakeGeometry* const z = app.add_point(-4.2, -2.6);
  FakeGeometry* const d = app.add_point(3.9, -3.1);
  FakeGeometry* const ab = app.add_line(0, 4, 1, 0.05);
  FakeGeometry* const az = app.add_line(-4, 0, 0.1, 1);
  FakeGeometry* const zd = app.add_line(0, -3, 1, -0.05);
  FakeGeometry* const bd = app.add_line(3.5, 0, -0.1, 1);
  ZRV2_g_node* const nk = add(k, true);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nz = add(z);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const nab = add(ab);
  ZRV2_g_node* const naz = add(az);
  ZRV2_g_node* const nzd = add(zd);
  ZRV2_g_node* const nbd = add(bd);
  std::vector<ZRV2_d_node*> on_circle;
  for (auto [g, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{z, nz}, std::pair{d, nd}})
    on_circle.push_back(constrain(ZRV_COINCIDENT, 0.0, g, n, k, nk));
  constrain(ZRV_COINCIDENT, 0.0, a, na, ab, nab);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, ab, nab);
  constrain(ZRV_COINCIDENT, 0.0, a, na, az, naz);
  constrain(ZRV_COINCIDENT, 0.0, z, nz, az, naz);
  constrain(ZRV_COINCIDENT, 0.0, z, nz, zd, nzd);
  constrain(ZRV_COINCIDENT, 0.0, d, nd, zd, nzd);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, bd, nbd);
  constrain(ZRV_COINCIDENT, 0.0, d, nd, bd, nbd);
  constrain(ZRV_PARALLEL, 0.0, ab, nab, zd, nzd);
  constrain(ZRV_PARALLEL, 0.0, az, naz, bd, nbd);
  evaluate();
  EXPECT_EQ(changes_at(31), 1);
  int released = 0;
  for (ZRV2_d_node* on : on_circle) released += observer.status(on) == PRUNED ? 1 : 0;
  EXPECT_EQ(released, 1);
  for (ZRV2_d_node* on : on_circle) EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
  for (const FakeGeometry* g : {a, b, z, d}) EXPECT_NEAR(gap(g, k), 5.0, kTol);
  EXPECT_NEAR(cos_between(ab, az), 0.0, kTol);
  EXPECT_NEAR(cos_between(ab, zd), 1.0, kTol);
  EXPECT_NEAR(off_line(a->x, a->y, ab) + off_line(b->x, b->y, ab), 0.0, kTol);
  EXPECT_NEAR(off_line(z->x, z->y, zd) + off_line(d->x, d->y, zd), 0.0, kTol);
}

// Two circles on either side of a line, tangent to it and to each other (they touch at one point of
// the line), with a line through their centre points: that line is the common normal, at a right
// angle to the tangent line.
TEST_F(RightAngleRulesTest, TangentCirclesOnOneLineHaveNormalLineOfCentres) {
  FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  FakeGeometry* const k = app.add_circle(0.4, 3.3, 3);
  FakeGeometry* const m = app.add_circle(-0.3, -2.4, 1.8);
  FakeGeometry* const ck = app.add_point(0.2, 2.9);
  FakeGeometry* const cm = app.add_point(0.1, -2.1);
  FakeGeometry* const t = app.add_line(0, 5, 0.1, 1);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nck = add(ck);
  ZRV2_g_node* const ncm = add(cm);
  ZRV2_g_node* const nt = add(t);
  radius(k, nk, 3.0);
  radius(m, nm, 2.0);
  constrain(ZRV_CONCENTRIC, 0.0, ck, nck, k, nk);
  constrain(ZRV_CONCENTRIC, 0.0, cm, ncm, m, nm);
  constrain(ZRV_TANGENT, 0.0, k, nk, base, nbase);
  constrain(ZRV_TANGENT, 0.0, m, nm, base, nbase);
  constrain(ZRV_TANGENT, 0.0, k, nk, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, ck, nck, t, nt);
  constrain(ZRV_COINCIDENT, 0.0, cm, ncm, t, nt);
  evaluate();
  EXPECT_GE(changes_at(31), 1);
  EXPECT_NEAR(cos_between(t, base), 0.0, kTol);
  EXPECT_NEAR(off_line(k->x, k->y, base), 3.0, kTol);
  EXPECT_NEAR(off_line(m->x, m->y, base), 2.0, kTol);
  EXPECT_NEAR(gap(k, m), 5.0, kTol);
  EXPECT_NEAR(off_line(ck->x, ck->y, t) + off_line(cm->x, cm->y, t), 0.0, kTol);
}

// A circle tangent to a fixed line at a point, a circle of the same radius centred at that point, and
// a second line tangent to both: the second line is at a right angle to the first, and the first
// tangency is implied (released PRUNED); the sketch still solves with the circle on the line.
TEST_F(RightAngleRulesTest, EqualCircleCentredAtContactReleasesTangency) {
  FakeGeometry* const l1 = app.add_line(0, 0, 1, 0);
  FakeGeometry* const k = app.add_circle(0.3, 2.6, 2.2);
  FakeGeometry* const p = app.add_point(0.4, 0.3);
  FakeGeometry* const m = app.add_circle(0.2, -0.1, 1.7);
  FakeGeometry* const l2 = app.add_line(2.3, 1, 0.1, 1);
  ZRV2_g_node* const n1 = add(l1, true);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const n2 = add(l2);
  ZRV2_d_node* const s = constrain(ZRV_TANGENT, 0.0, k, nk, l1, n1);
  constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l1, n1);
  constrain(ZRV_CONCENTRIC, 0.0, m, nm, p, np);
  constrain(ZRV_EQUAL_RADIUS, 0.0, k, nk, m, nm);
  radius(k, nk, 2.0);
  constrain(ZRV_TANGENT, 0.0, k, nk, l2, n2);
  constrain(ZRV_TANGENT, 0.0, m, nm, l2, n2);
  evaluate();
  EXPECT_GE(changes_at(31), 1);
  EXPECT_EQ(observer.status(s), PRUNED);
  EXPECT_NEAR(k->radius, 2.0, kTol);
  EXPECT_NEAR(m->radius, 2.0, kTol);
  EXPECT_NEAR(off_line(k->x, k->y, l1), 2.0, kTol);
  EXPECT_NEAR(gap(p, k), 2.0, kTol);
  EXPECT_NEAR(gap(m, p), 0.0, kTol);
  EXPECT_NEAR(cos_between(l1, l2), 0.0, kTol);
  EXPECT_NEAR(off_line(k->x, k->y, l2), 2.0, kTol);
  EXPECT_NEAR(off_line(m->x, m->y, l2), 2.0, kTol);
}

// Three circles that touch one another at one point, and a point on all three: one of the three
// tangencies is implied by the other two and released in the tail; the sketch still solves.
TEST_F(RightAngleRulesTest, ThreeCirclesTouchingAtOnePointLoseOneTangency) {
  FakeGeometry* const a = app.add_circle(0, 0, 1);
  FakeGeometry* const b = app.add_circle(2.3, 0.0, 1.2);
  FakeGeometry* const w = app.add_circle(3.4, 0.0, 1.8);
  FakeGeometry* const n = app.add_point(1.1, 0.2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nw = add(w);
  ZRV2_g_node* const nn = add(n);
  ZRV2_d_node* const ab = constrain(ZRV_TANGENT, 0.0, a, na, b, nb);
  ZRV2_d_node* const bw = constrain(ZRV_TANGENT, 0.0, b, nb, w, nw);
  ZRV2_d_node* const wa = constrain(ZRV_TANGENT, 0.0, w, nw, a, na);
  for (auto [g, node] : {std::pair{a, na}, std::pair{b, nb}, std::pair{w, nw}})
    constrain(ZRV_COINCIDENT, 0.0, n, nn, g, node);
  radius(b, nb, 1.0);
  radius(w, nw, 2.0);
  evaluate();
  EXPECT_EQ((observer.released(ab) ? 1 : 0) + (observer.released(bw) ? 1 : 0) + (observer.released(wa) ? 1 : 0), 1);
  EXPECT_NEAR(gap(n, a), 1.0, kTol);
  EXPECT_NEAR(gap(n, b), 1.0, kTol);
  EXPECT_NEAR(gap(n, w), 2.0, kTol);
  // Touching at n: every pair of centres is collinear with n.
  for (const FakeGeometry* g : {b, w}) {
    const double cross = (g->x - a->x) * (n->y - a->y) - (g->y - a->y) * (n->x - a->x);
    EXPECT_NEAR(cross, 0.0, 1e-6);
  }
}

// Two circles of one radius between two parallel lines, the second touching them at P and Q, with a
// line through P, Q and its centre and a line through both centres: the first line is the common
// normal of the parallels and the second runs midway between them. Both right angles are added, the
// incidences of P and Q with the second circle are implied and released PRUNED, and the sketch
// solves with P and Q the contacts.
TEST_F(RightAngleRulesTest, EqualCirclesBetweenParallelsReleaseContactIncidences) {
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  FakeGeometry* const l2 = app.add_line(0, 4.3, 1, 0.04);
  FakeGeometry* const k = app.add_circle(0.2, 2.1, 1.9);
  FakeGeometry* const m = app.add_circle(6.3, 1.8, 2.2);
  FakeGeometry* const ck = app.add_point(0.1, 2.2);
  FakeGeometry* const cm = app.add_point(6.1, 1.9);
  FakeGeometry* const p = app.add_point(6.4, 0.2);
  FakeGeometry* const q = app.add_point(5.8, 4.1);
  FakeGeometry* const mq = app.add_line(6, 2, 0.1, 1);
  FakeGeometry* const e = app.add_line(3, 2.1, 1, -0.05);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_g_node* const nl2 = add(l2);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nck = add(ck);
  ZRV2_g_node* const ncm = add(cm);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nmq = add(mq);
  ZRV2_g_node* const ne = add(e);
  constrain(ZRV_PARALLEL, 0.0, l, nl, l2, nl2);
  radius(k, nk, 2.0);
  constrain(ZRV_EQUAL_RADIUS, 0.0, k, nk, m, nm);
  constrain(ZRV_CONCENTRIC, 0.0, ck, nck, k, nk);
  constrain(ZRV_CONCENTRIC, 0.0, cm, ncm, m, nm);
  for (auto [c, n] : {std::pair{k, nk}, std::pair{m, nm}}) {
    constrain(ZRV_TANGENT, 0.0, c, n, l, nl);
    constrain(ZRV_TANGENT, 0.0, c, n, l2, nl2);
  }
  ZRV2_d_node* const p_on_m = constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
  ZRV2_d_node* const q_on_m = constrain(ZRV_COINCIDENT, 0.0, q, nq, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, l2, nl2);
  for (auto [g, n] : {std::pair{p, np}, std::pair{q, nq}, std::pair{cm, ncm}})
    constrain(ZRV_COINCIDENT, 0.0, g, n, mq, nmq);
  constrain(ZRV_COINCIDENT, 0.0, ck, nck, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, cm, ncm, e, ne);
  evaluate();
  EXPECT_GE(changes_at(31), 1);
  EXPECT_EQ(observer.status(p_on_m), PRUNED);
  EXPECT_EQ(observer.status(q_on_m), PRUNED);
  EXPECT_EQ(ZRV_status_d(h, p_on_m), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, q_on_m), D_SOLVED);
  // Measured: both circles touch both lines, P and Q are the second circle's contacts, and the two
  // construction lines are the normal and the midline.
  EXPECT_NEAR(cos_between(l, l2), 1.0, kTol);
  for (const FakeGeometry* c : {k, m}) {
    EXPECT_NEAR(c->radius, 2.0, kTol);
    EXPECT_NEAR(off_line(c->x, c->y, l), 2.0, kTol);
    EXPECT_NEAR(off_line(c->x, c->y, l2), 2.0, kTol);
  }
  EXPECT_NEAR(gap(p, m), 2.0, kTol);
  EXPECT_NEAR(gap(q, m), 2.0, kTol);
  EXPECT_NEAR(off_line(p->x, p->y, l) + off_line(q->x, q->y, l2), 0.0, kTol);
  EXPECT_NEAR(cos_between(mq, l), 0.0, kTol);
  EXPECT_NEAR(cos_between(e, l), 1.0, kTol);
  EXPECT_NEAR(off_line(m->x, m->y, mq) + off_line(k->x, k->y, e) + off_line(m->x, m->y, e), 0.0, kTol);
}

// The same two circles between parallels with a gap of 5 stated between the lines, which circles of
// radius 2 touching both cannot meet: the released contact incidences do not hide the conflict.
// Not every one of the radius, the gap and the four tangencies is reported solved, and what is
// reported solved holds.
TEST_F(RightAngleRulesTest, EqualCirclesBetweenParallelsWithConflictingGapAreNotAllSolved) {
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  FakeGeometry* const l2 = app.add_line(0, 4.3, 1, 0.04);
  FakeGeometry* const k = app.add_circle(0.2, 2.1, 1.9);
  FakeGeometry* const m = app.add_circle(6.3, 1.8, 2.2);
  FakeGeometry* const ck = app.add_point(0.1, 2.2);
  FakeGeometry* const cm = app.add_point(6.1, 1.9);
  FakeGeometry* const p = app.add_point(6.4, 0.2);
  FakeGeometry* const q = app.add_point(5.8, 4.1);
  FakeGeometry* const mq = app.add_line(6, 2, 0.1, 1);
  FakeGeometry* const e = app.add_line(3, 2.1, 1, -0.05);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_g_node* const nl2 = add(l2);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nck = add(ck);
  ZRV2_g_node* const ncm = add(cm);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nmq = add(mq);
  ZRV2_g_node* const ne = add(e);
  constrain(ZRV_PARALLEL, 0.0, l, nl, l2, nl2);
  ZRV2_d_node* const gap_d = constrain(ZRV_DISTANCE, 5.0, l, nl, l2, nl2);
  ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, k), nk);
  ASSERT_NE(r, nullptr);
  constrain(ZRV_EQUAL_RADIUS, 0.0, k, nk, m, nm);
  constrain(ZRV_CONCENTRIC, 0.0, ck, nck, k, nk);
  constrain(ZRV_CONCENTRIC, 0.0, cm, ncm, m, nm);
  std::vector<ZRV2_d_node*> touches;
  for (auto [c, n] : {std::pair{k, nk}, std::pair{m, nm}}) {
    touches.push_back(constrain(ZRV_TANGENT, 0.0, c, n, l, nl));
    touches.push_back(constrain(ZRV_TANGENT, 0.0, c, n, l2, nl2));
  }
  constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, l2, nl2);
  for (auto [g, n] : {std::pair{p, np}, std::pair{q, nq}, std::pair{cm, ncm}})
    constrain(ZRV_COINCIDENT, 0.0, g, n, mq, nmq);
  constrain(ZRV_COINCIDENT, 0.0, ck, nck, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, cm, ncm, e, ne);
  evaluate();
  int solved = 0;
  const bool gap_solved = ZRV_status_d(h, gap_d) == D_SOLVED;
  solved += gap_solved ? 1 : 0;
  if (gap_solved) {
    EXPECT_NEAR(off_line(l2->x, l2->y, l), 5.0, kTol);
  }
  const bool radius_solved = ZRV_status_r(h, r) == D_SOLVED;
  solved += radius_solved ? 1 : 0;
  if (radius_solved) {
    EXPECT_NEAR(k->radius, 2.0, kTol);
  }
  const FakeGeometry* const circles[] = {k, k, m, m};
  const FakeGeometry* const lines[] = {l, l2, l, l2};
  for (int i = 0; i < 4; ++i) {
    if (ZRV_status_d(h, touches[i]) != D_SOLVED) continue;
    ++solved;
    EXPECT_NEAR(off_line(circles[i]->x, circles[i]->y, lines[i]), circles[i]->radius, kTol) << "tangency " << i;
  }
  EXPECT_LT(solved, 6);
}

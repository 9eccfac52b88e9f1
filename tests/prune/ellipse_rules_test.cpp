// Properties of an ellipse's centre symmetry and axes that make one constraint of a sketch implied,
// recognised once the main loop has settled. Each sketch is built through the ZRV_ interface on the
// fake application, whose ellipses are answered by callbacks of this file, from moved positions; the
// released constraint is read from the pass's observer and the solved sketch is measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "foundation/values/numeric_constants.h"
#include "nodes/d_node.h"
#include "prune/circle_rule_set.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

using zrv_test::ellipse_minor_radii;

constexpr double kTol = 1e-7;

class EllipseRulesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    zrv_test::install_ellipse_callbacks(app);
    make_system();
  }
  void TearDown() override { ellipse_minor_radii().clear(); }

  // An ellipse of major radius a along (dx, dy) and minor radius b centred at (x, y); by default
  // axis-aligned at the origin.
  FakeGeometry* add_ellipse(double a, double b, double x = 0, double y = 0, double dx = 1, double dy = 0) {
    FakeGeometry* const g = app.add_line(x, y, dx, dy);
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    return g;
  }
  static double on_ellipse(const FakeGeometry* p, double a, double b) { return std::hypot(p->x / a, p->y / b) - 1.0; }

  // A fixed ellipse of radii 4 and 2 at the origin, its centre point on a line along (or across) its
  // axis, a concentric circle tangent to it and a point P, starting at (px, py), on the ellipse, the
  // line and the circle. A finite `host_theta` is the help parameter on the ellipse that the host hands
  // in with P's incidence.
  struct VertexCircle {
    FakeGeometry* m;
    FakeGeometry* k;
    FakeGeometry* p;
    ZRV2_d_node* k_on_e;
    ZRV2_d_node* p_on_e;
    ZRV2_d_node* p_on_m;
    ZRV2_d_node* p_on_k;
  };
  VertexCircle vertex_circle(bool along, double px, double py, double radius, double host_theta = std::nan("")) {
    VertexCircle f{};
    FakeGeometry* const e = add_ellipse(4, 2);
    FakeGeometry* const c0 = app.add_point(0.2, 0.3);
    f.m = along ? app.add_line(0.1, -0.2, 0.995, 0.0998) : app.add_line(0.1, -0.2, -0.0998, 0.995);
    f.k = app.add_circle(0.1, 0.2, radius);
    f.p = app.add_point(px, py);
    ZRV2_g_node* const ne = add(e, true);
    ZRV2_g_node* const nc0 = add(c0);
    ZRV2_g_node* const nm = add(f.m);
    ZRV2_g_node* const nk = add(f.k);
    ZRV2_g_node* const np = add(f.p);
    constrain(ZRV_CONCENTRIC, 0.0, c0, nc0, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, c0, nc0, f.m, nm);
    constrain(along ? ZRV_PARALLEL : ZRV_PERPENDICULAR, 0.0, f.m, nm, e, ne);
    constrain(ZRV_CONCENTRIC, 0.0, f.k, nk, e, ne);
    f.k_on_e = constrain(ZRV_TANGENT, 0.0, f.k, nk, e, ne);
    if (std::isfinite(host_theta)) {
      zrv_test::FakeDimension* const on_e = app.add_dimension(ZRV_COINCIDENT, 0.0, f.p, e);
      on_e->has_parameters = true;
      on_e->parameters[1] = host_theta;
      f.p_on_e = ZRV_add_d(h, on_e, np, ne);
      EXPECT_NE(f.p_on_e, nullptr);
      observer.watch(f.p_on_e);
    } else {
      f.p_on_e = constrain(ZRV_COINCIDENT, 0.0, f.p, np, e, ne);
    }
    f.p_on_m = constrain(ZRV_COINCIDENT, 0.0, f.p, np, f.m, nm);
    f.p_on_k = constrain(ZRV_COINCIDENT, 0.0, f.p, np, f.k, nk);
    return f;
  }
};

}  // namespace

// P and Q both on a fixed ellipse and on a circle concentric with it meet it in centrally symmetric
// points, so with both on one line through the centre one incidence with that line is one condition
// too many. Exactly one of the two is released, and the solved Q is P's antipode.
TEST_F(EllipseRulesTest, PointOfConcentricCircleOnLineThroughCentreIsReleased) {
  FakeGeometry* const e = add_ellipse(4, 2);
  FakeGeometry* const c0 = app.add_point(0.3, -0.2);
  FakeGeometry* const k = app.add_circle(0.2, 0.1, 2.6);
  FakeGeometry* const p = app.add_point(2.0, 1.6);
  FakeGeometry* const q = app.add_point(-2.3, -1.3);
  FakeGeometry* const n = app.add_line(0, 0, 0.8, 0.6);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const nc0 = add(c0);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nn = add(n);
  constrain(ZRV_CONCENTRIC, 0.0, c0, nc0, e, ne);
  constrain(ZRV_CONCENTRIC, 0.0, k, nk, e, ne);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, k), nk), nullptr);
  ZRV2_d_node* const p_on_e = constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne);
  ZRV2_d_node* const p_on_k = constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
  constrain(ZRV_COINCIDENT, 0.0, c0, nc0, n, nn);
  ZRV2_d_node* const p_on_n = constrain(ZRV_COINCIDENT, 0.0, p, np, n, nn);
  ZRV2_d_node* const q_on_e = constrain(ZRV_COINCIDENT, 0.0, q, nq, e, ne);
  ZRV2_d_node* const q_on_k = constrain(ZRV_COINCIDENT, 0.0, q, nq, k, nk);
  ZRV2_d_node* const q_on_n = constrain(ZRV_COINCIDENT, 0.0, q, nq, n, nn);
  evaluate();
  expect_one_released(p_on_n, q_on_n);
  EXPECT_TRUE(observer.status(p_on_n) == PRUNED || observer.status(q_on_n) == PRUNED);
  for (ZRV2_d_node* d : {p_on_e, p_on_k, q_on_e, q_on_k}) EXPECT_FALSE(observer.released(d));
  EXPECT_EQ(ZRV_status_d(h, p_on_n), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, q_on_n), D_SOLVED);
  EXPECT_NEAR(on_ellipse(p, 4, 2), 0.0, kTol);
  EXPECT_NEAR(std::hypot(p->x, p->y), 3.0, kTol);
  EXPECT_NEAR(q->x, -p->x, kTol);
  EXPECT_NEAR(q->y, -p->y, kTol);
}

// A tangent of the ellipse perpendicular to an axis line through the centre touches on that axis:
// the contact point's incidence with the axis line is implied and released. The contact solves to
// the major vertex.
TEST_F(EllipseRulesTest, TangentPerpendicularToAxisTouchesOnIt) {
  FakeGeometry* const e = add_ellipse(4, 2);
  FakeGeometry* const c0 = app.add_point(0.2, 0.3);
  FakeGeometry* const m = app.add_line(0.1, -0.2, 0.995, 0.0998);
  FakeGeometry* const l = app.add_line(4.3, 0.5, 0.1, 0.995);
  FakeGeometry* const p = app.add_point(3.7, 0.4);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const nc0 = add(c0);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const np = add(p);
  constrain(ZRV_CONCENTRIC, 0.0, c0, nc0, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, c0, nc0, m, nm);
  constrain(ZRV_PARALLEL, 0.0, m, nm, e, ne);
  constrain(ZRV_TANGENT, 0.0, l, nl, e, ne);
  constrain(ZRV_PERPENDICULAR, 0.0, l, nl, m, nm);
  ZRV2_d_node* const p_on_e = constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne);
  ZRV2_d_node* const p_on_l = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  ZRV2_d_node* const p_on_m = constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
  evaluate();
  EXPECT_EQ(observer.status(p_on_m), PRUNED);
  EXPECT_FALSE(observer.released(p_on_e));
  EXPECT_FALSE(observer.released(p_on_l));
  EXPECT_EQ(ZRV_status_d(h, p_on_m), D_SOLVED);
  EXPECT_NEAR(p->x, 4.0, kTol);
  EXPECT_NEAR(p->y, 0.0, kTol);
  EXPECT_NEAR(std::fabs(l->dx), 0.0, kTol);  // the tangent is vertical
}

// Two parallel tangents of the ellipse touching at P1 and P2, with the line P1P2 a fixed diameter
// (at 30 degrees, off the axes): the tangents of one direction touch at the ends of a diameter, so
// P2 on its tangent is implied and released. The solved P2 is P1's antipode on its tangent.
TEST_F(EllipseRulesTest, ParallelTangentsTouchAtEndsOfADiameter) {
  const double c = std::cos(std::acos(-1.0) / 6.0);
  const double s = 0.5;
  FakeGeometry* const e = add_ellipse(4, 2);
  FakeGeometry* const c0 = app.add_point(0.2, 0.3);
  FakeGeometry* const d = app.add_line(0, 0, c, s);
  FakeGeometry* const l1 = app.add_line(2.5, 1.9, 0.5, -0.8);
  FakeGeometry* const l2 = app.add_line(-2.4, -1.6, 0.6, -0.8);
  FakeGeometry* const p1 = app.add_point(2.3, 1.4);
  FakeGeometry* const p2 = app.add_point(-2.2, -1.5);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const nc0 = add(c0);
  ZRV2_g_node* const nd = add(d, true);
  ZRV2_g_node* const nl1 = add(l1);
  ZRV2_g_node* const nl2 = add(l2);
  ZRV2_g_node* const np1 = add(p1);
  ZRV2_g_node* const np2 = add(p2);
  constrain(ZRV_CONCENTRIC, 0.0, c0, nc0, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, c0, nc0, d, nd);
  constrain(ZRV_TANGENT, 0.0, l1, nl1, e, ne);
  constrain(ZRV_TANGENT, 0.0, l2, nl2, e, ne);
  constrain(ZRV_PARALLEL, 0.0, l1, nl1, l2, nl2);
  ZRV2_d_node* const p1_on_e = constrain(ZRV_COINCIDENT, 0.0, p1, np1, e, ne);
  ZRV2_d_node* const p1_on_l1 = constrain(ZRV_COINCIDENT, 0.0, p1, np1, l1, nl1);
  ZRV2_d_node* const p1_on_d = constrain(ZRV_COINCIDENT, 0.0, p1, np1, d, nd);
  ZRV2_d_node* const p2_on_e = constrain(ZRV_COINCIDENT, 0.0, p2, np2, e, ne);
  ZRV2_d_node* const p2_on_l2 = constrain(ZRV_COINCIDENT, 0.0, p2, np2, l2, nl2);
  ZRV2_d_node* const p2_on_d = constrain(ZRV_COINCIDENT, 0.0, p2, np2, d, nd);
  evaluate();
  expect_one_released(p1_on_l1, p2_on_l2);
  EXPECT_TRUE(observer.status(p1_on_l1) == PRUNED || observer.status(p2_on_l2) == PRUNED);
  for (ZRV2_d_node* k : {p1_on_e, p1_on_d, p2_on_e, p2_on_d}) EXPECT_FALSE(observer.released(k)) << observer.status(k);
  EXPECT_EQ(ZRV_status_d(h, p1_on_l1), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, p2_on_l2), D_SOLVED);
  EXPECT_NEAR(on_ellipse(p1, 4, 2), 0.0, kTol);
  EXPECT_NEAR(p1->x * s - p1->y * c, 0.0, kTol);  // on the diameter
  EXPECT_NEAR(p2->x, -p1->x, kTol);
  EXPECT_NEAR(p2->y, -p1->y, kTol);
  for (const FakeGeometry* l : {l1, l2}) {
    const FakeGeometry* const at = l == l1 ? p1 : p2;
    EXPECT_NEAR((at->x - l->x) * l->dy - (at->y - l->y) * l->dx, 0.0, kTol * std::hypot(l->dx, l->dy));
  }
}

// A circle concentric with the ellipse and tangent to it, started nearest the major vertices, and a
// point P of the ellipse on a line through the centre. With the line along the axis P is a major
// vertex; a concentric circle touches the ellipse only at its vertices (radius 4 or 2), so P on the
// circle is implied and released, and the circle is the radius-4 one. With the line across the axis
// P is a minor vertex: P on the circle makes the radius 2, and a concentric circle of the minor
// radius touches the ellipse at the minor vertices, so the tangency and the incidence of P fix the
// same radius and one of the two goes; the solve then moves the circle to radius 2. P's own two
// incidences are never released.
TEST_F(EllipseRulesTest, ConcentricCircleTouchingAtVertexHoldsTheVertexPoint) {
  for (const bool along : {true, false}) {
    SCOPED_TRACE(along ? "line along the axis" : "line across the axis");
    const VertexCircle f = along ? vertex_circle(true, 3.8, 0.3, 3.7) : vertex_circle(false, 0.3, 2.2, 3.7);
    FakeGeometry* const m = f.m;
    FakeGeometry* const k = f.k;
    FakeGeometry* const p = f.p;
    ZRV2_d_node* const k_on_e = f.k_on_e;
    ZRV2_d_node* const p_on_e = f.p_on_e;
    ZRV2_d_node* const p_on_m = f.p_on_m;
    ZRV2_d_node* const p_on_k = f.p_on_k;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : {p_on_e, p_on_m}) EXPECT_FALSE(observer.released(d)) << observer.status(d);
    if (along) {
      EXPECT_EQ(observer.status(p_on_k), PRUNED);
      EXPECT_FALSE(observer.released(k_on_e)) << observer.status(k_on_e);
    } else {
      expect_one_released(k_on_e, p_on_k);
    }
    for (ZRV2_d_node* d : {k_on_e, p_on_e, p_on_m, p_on_k}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // P is the vertex on the line's axis, on the circle; the circle is centred on the ellipse's centre
    // with a vertex radius, which is how a concentric circle touches it.
    const double vertex = along ? 4.0 : 2.0;
    EXPECT_NEAR(on_ellipse(p, 4, 2), 0.0, kTol);
    EXPECT_NEAR(along ? std::fabs(p->x) : std::fabs(p->y), vertex, kTol);
    EXPECT_NEAR(along ? p->y : p->x, 0.0, kTol);
    EXPECT_NEAR(std::hypot(k->x, k->y), 0.0, kTol);
    EXPECT_NEAR(k->radius, vertex, kTol);
    EXPECT_NEAR(std::hypot(p->x - k->x, p->y - k->y), k->radius, kTol);
    EXPECT_NEAR((p->x - m->x) * m->dy - (p->y - m->y) * m->dx, 0.0, kTol);
    clear();
  }
}

// A fixed ellipse, two circles touching it and each other at one point, that point on all three and
// held on the major axis line (so at the vertex (4, 0)): the three contacts are one place, so one of the three
// tangencies is implied by the other two and released; the sketch still solves with the circles through the vertex.
TEST_F(EllipseRulesTest, EllipseAndTwoCirclesTouchingAtOnePointLoseOneTangency) {
  FakeGeometry* const e = add_ellipse(4, 2);
  FakeGeometry* const b = app.add_circle(5.3, 0.0, 1.2);
  FakeGeometry* const w = app.add_circle(6.4, 0.0, 2.3);
  FakeGeometry* const n = app.add_point(4.1, 0.1);
  ZRV2_g_node* const ne = add(e, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nw = add(w);
  ZRV2_g_node* const nn = add(n);
  ZRV2_d_node* const eb = constrain(ZRV_TANGENT, 0.0, e, ne, b, nb);
  ZRV2_d_node* const bw = constrain(ZRV_TANGENT, 0.0, b, nb, w, nw);
  ZRV2_d_node* const we = constrain(ZRV_TANGENT, 0.0, w, nw, e, ne);
  for (auto [g, node] : {std::pair{e, ne}, std::pair{b, nb}, std::pair{w, nw}})
    constrain(ZRV_COINCIDENT, 0.0, n, nn, g, node);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, b), nb), nullptr);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, w), nw), nullptr);
  FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
  constrain(ZRV_COINCIDENT, 0.0, n, nn, axis, add(axis, true));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ((observer.released(eb) ? 1 : 0) + (observer.released(bw) ? 1 : 0) + (observer.released(we) ? 1 : 0), 1);
  EXPECT_NEAR(on_ellipse(n, 4, 2), 0.0, kTol);
  EXPECT_NEAR(std::hypot(n->x - b->x, n->y - b->y), 1.0, kTol);
  EXPECT_NEAR(std::hypot(n->x - w->x, n->y - w->y), 2.0, kTol);
  // The circles touch the ellipse at n, so their centres lie on the ellipse's normal there.
  const double nx = n->x / 16.0;
  const double ny = n->y / 4.0;
  for (const FakeGeometry* g : {b, w}) EXPECT_NEAR((g->x - n->x) * ny - (g->y - n->y) * nx, 0.0, 1e-6);
  for (ZRV2_d_node* d : {eb, bw, we}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
}

// A fixed ellipse E (axes 4 and 2 along x and y) and a free ellipse F given concentric and parallel to
// it, both through the point P1 where E's major axis line meets E and through the point P2 where its
// minor axis line does: F has E's vertices, so it is E, and the ellipse rule makes them one. The
// points' incidences with F then repeat those with E and go (they are one contact although F is
// still drawn elsewhere), every constraint reports solved and F lands on E. With F through P1 only,
// F's minor axis is free and nothing is merged.
TEST_F(EllipseRulesTest, ConcentricAlignedEllipsesThroughBothVerticesAreOne) {
  for (bool both_vertices : {true, false}) {
    SCOPED_TRACE(both_vertices);
    zrv_test::FakeGeometry* const e = add_ellipse(4, 2);
    zrv_test::FakeGeometry* const f = add_ellipse(4.5, 2.3, 0.2, 0.1, 1, 0.05);
    zrv_test::FakeGeometry* const z = app.add_point(0.1, -0.1);
    zrv_test::FakeGeometry* const l1 = app.add_line(0, 0.2, 1, 0.02);
    zrv_test::FakeGeometry* const l2 = app.add_line(0.1, 0, 0.03, 1);
    zrv_test::FakeGeometry* const p1 = app.add_point(4.2, 0.1);
    zrv_test::FakeGeometry* const p2 = app.add_point(0.1, 2.2);
    ZRV2_g_node* const ne = add(e, true);
    ZRV2_g_node* const nf = add(f);
    ZRV2_g_node* const nz = add(z);
    ZRV2_g_node* const nl1 = add(l1);
    ZRV2_g_node* const nl2 = add(l2);
    ZRV2_g_node* const np1 = add(p1);
    ZRV2_g_node* const np2 = add(p2);
    constrain(ZRV_CONCENTRIC, 0.0, z, nz, e, ne);
    constrain(ZRV_CONCENTRIC, 0.0, z, nz, f, nf);
    constrain(ZRV_PARALLEL, 0.0, f, nf, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, z, nz, l1, nl1);
    constrain(ZRV_PARALLEL, 0.0, l1, nl1, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, z, nz, l2, nl2);
    constrain(ZRV_PERPENDICULAR, 0.0, l2, nl2, l1, nl1);
    for (auto [p, np] : {std::pair{p1, np1}, std::pair{p2, np2}})
      constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, p1, np1, l1, nl1);
    constrain(ZRV_COINCIDENT, 0.0, p2, np2, l2, nl2);
    constrain(ZRV_COINCIDENT, 0.0, p1, np1, f, nf);
    if (both_vertices) constrain(ZRV_COINCIDENT, 0.0, p2, np2, f, nf);
    evaluate();
    EXPECT_EQ(observer.changes[zrv2_loop_position(19)] >= 1, both_vertices);
    for (auto& [d, status] : observer.statuses) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED) << "kind " << d->kind;
    if (both_vertices) {
      EXPECT_NEAR(f->x, 0.0, 1e-7);
      EXPECT_NEAR(f->y, 0.0, 1e-7);
      EXPECT_NEAR(f->radius, 4.0, 1e-7);
      EXPECT_NEAR(ellipse_minor_radii()[f], 2.0, 1e-7);
      EXPECT_NEAR(f->dy / std::hypot(f->dx, f->dy), 0.0, 1e-7);
    }
    clear();
  }
}

// P and Q on a fixed ellipse E and on one line through its centre are antipodes; a free ellipse F
// concentric with E through P then passes through Q as well, so one of the two incidences with F
// is released (the other stays). Without the centre on the line nothing of F's is released.
TEST_F(EllipseRulesTest, AntipodeOfAPointOfAConcentricEllipseLiesOnIt) {
  for (const bool through_centre : {true, false}) {
    SCOPED_TRACE(through_centre ? "line through the centre" : "line off the centre");
    FakeGeometry* const e = add_ellipse(4, 2);
    FakeGeometry* const f = add_ellipse(3.2, 2.6, 0.1, -0.1, 1, 0.2);
    FakeGeometry* const c0 = app.add_point(0.1, 0.1);
    FakeGeometry* const l = app.add_line(0, 0.1, 0.8, 0.6);
    FakeGeometry* const p = app.add_point(2.5, 1.6);
    FakeGeometry* const q = app.add_point(-2.4, -1.5);
    ZRV2_g_node* const ne = add(e, true);
    ZRV2_g_node* const nf = add(f);
    ZRV2_g_node* const nc0 = add(c0);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nq = add(q);
    constrain(ZRV_CONCENTRIC, 0.0, c0, nc0, e, ne);
    constrain(ZRV_CONCENTRIC, 0.0, f, nf, e, ne);
    if (through_centre) constrain(ZRV_COINCIDENT, 0.0, c0, nc0, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, e, ne);
    constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, l, nl);
    ZRV2_d_node* const p_on_f = constrain(ZRV_COINCIDENT, 0.0, p, np, f, nf);
    ZRV2_d_node* const q_on_f = constrain(ZRV_COINCIDENT, 0.0, q, nq, f, nf);
    evaluate();
    const int pruned = (observer.status(p_on_f) == PRUNED ? 1 : 0) + (observer.status(q_on_f) == PRUNED ? 1 : 0);
    EXPECT_EQ(pruned, through_centre ? 1 : 0);
    if (through_centre) {
      EXPECT_FALSE(observer.released(p_on_f) && observer.released(q_on_f));
      for (ZRV2_d_node* d : {p_on_f, q_on_f}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      // Measured: Q is P's antipode, both on E, F centred at E's centre through both.
      EXPECT_NEAR(on_ellipse(p, 4, 2), 0.0, kTol);
      EXPECT_NEAR(q->x, -p->x, kTol);
      EXPECT_NEAR(q->y, -p->y, kTol);
      EXPECT_NEAR(std::hypot(f->x, f->y), 0.0, kTol);
      const double n = std::hypot(f->dx, f->dy);
      const double b = ellipse_minor_radii()[f];
      for (const FakeGeometry* g : {p, q}) {
        const double u = (g->x * f->dx + g->y * f->dy) / n;
        const double v = (-g->x * f->dy + g->y * f->dx) / n;
        EXPECT_NEAR(std::hypot(u / f->radius, v / b), 1.0, kTol);
      }
    }
    clear();
  }
}

// The vertex a curve parameter is nearest, as the vertex-circle rule reads its two parameters: the
// quarter turn between two vertices splits at pi/4 (the double nearest it), which goes to the minor
// vertex. The sum with pi/4 rounds the double just below it up to the half turn as well, so the first
// parameter that goes to the major vertex lies two steps below.
TEST(EllipseVertexSideTest, QuarterTurnSplitsAtPiOverFourTowardsTheMinorVertex) {
  constexpr double kQuarter = zrv2_numeric::kPi / 4.0;
  const struct {
    double theta;
    bool major;
  } cases[] = {
      {0.0, true},
      {std::nextafter(std::nextafter(kQuarter, 0.0), 0.0), true},
      {std::nextafter(kQuarter, 0.0), false},
      {kQuarter, false},
      {zrv2_numeric::kHalfPi, false},
      {zrv2_numeric::kPi, true},
      {-kQuarter, true},
      {3.0 * zrv2_numeric::kHalfPi, false},
  };
  for (const auto& c : cases) EXPECT_EQ(zrv2_nearest_major_vertex(c.theta), c.major) << c.theta;
}

// The same split reached through the vertex-circle rule: a concentric circle touching the ellipse
// at a minor vertex, P on the ellipse, the circle and the line across the axis through the centre,
// P starting on the ellipse at parameter theta (read back exactly from that place). From pi/4 up P
// counts as nearest the minor vertex, so this rule releases P on the circle; below it P counts as
// nearest the major vertex and the rule keeps that incidence (the tangency goes instead). The solve
// puts P on the minor vertex either way.
TEST_F(EllipseRulesTest, VertexCircleRuleReadsPiOverFourAsTheMinorVertex) {
  constexpr double kQuarter = zrv2_numeric::kPi / 4.0;
  const struct {
    double theta;
    bool released;  // P on the circle released by this rule
  } cases[] = {
      {kQuarter, true},
      {std::nextafter(std::nextafter(kQuarter, 0.0), 0.0), false},
      {0.7, false},
      {0.9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theta);
    const VertexCircle f = vertex_circle(false, 4.0 * std::cos(c.theta), 2.0 * std::sin(c.theta), 2.3);
    FakeGeometry* const k = f.k;
    FakeGeometry* const p = f.p;
    ZRV2_d_node* const p_on_k = f.p_on_k;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(observer.status(p_on_k) == PRUNED, c.released) << observer.status(p_on_k);
    for (ZRV2_d_node* d : {f.p_on_e, f.p_on_m}) EXPECT_FALSE(observer.released(d));
    for (ZRV2_d_node* d : {f.k_on_e, f.p_on_e, f.p_on_m, p_on_k}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(std::fabs(p->y), 2.0, kTol);
    EXPECT_NEAR(p->x, 0.0, kTol);
    EXPECT_NEAR(k->radius, 2.0, kTol);
    clear();
  }
}

// Which vertex P is nearest is read from where P stands, not from a help parameter the host hands in
// with P's incidence on the ellipse: P starting at parameter 0.7 (nearest the major vertex) keeps
// its incidence with the circle though the host says 0.9, and P starting at 0.9 loses it though the
// host says 0.7.
TEST_F(EllipseRulesTest, VertexCircleRuleReadsWhereThePointStands) {
  const struct {
    double theta, host;
    bool released;
  } cases[] = {
      {0.7, 0.9, false},
      {0.9, 0.7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theta);
    const VertexCircle f = vertex_circle(false, 4.0 * std::cos(c.theta), 2.0 * std::sin(c.theta), 2.3, c.host);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(observer.status(f.p_on_k) == PRUNED, c.released) << observer.status(f.p_on_k);
    EXPECT_NEAR(std::fabs(f.p->y), 2.0, kTol);
    EXPECT_NEAR(f.p->x, 0.0, kTol);
    clear();
  }
}

// Theorems about circles that make one constraint of a sketch implied, recognised once the main
// loop has settled: equal chords of a regular hexagon, circles touching a line and each other on a
// common normal, equal circles along a line, and two circles touching at a point of their line of
// centres. Each sketch is built through the ZRV_ interface from moved positions; the released
// constraint is read from the pass's observer and the solved sketch is measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}
double cos_between(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }
double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class CircleRuleSetTest : public zrv_test::PruneSketch {
 protected:
  void radius(FakeGeometry* circle, ZRV2_g_node* node, double value) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, circle), node), nullptr);
  }
  int released_among(std::initializer_list<ZRV2_d_node*> ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += observer.released(d) ? 1 : 0;
    return n;
  }
};

}  // namespace

// Six points on a circle joined in a ring of equal chords, with lines along two opposite sides made
// parallel: opposite sides of a regular hexagon are parallel anyway, so one incidence of a vertex
// with the second line is implied and released. The hexagon still solves regular.
TEST_F(CircleRuleSetTest, RegularHexagonOppositeSidesReleaseOneIncidence) {
  const double pi = std::acos(-1.0);
  FakeGeometry* const circle = app.add_circle(0, 0, 5);
  ZRV2_g_node* const nc = add(circle, true);
  std::vector<FakeGeometry*> v;
  std::vector<ZRV2_g_node*> nv;
  for (int i = 0; i < 6; ++i) {
    const double a = pi * i / 3.0;
    const double moved = 0.3;
    v.push_back(
        app.add_point(5 * std::cos(a) + moved * std::sin(2.0 * i), 5 * std::sin(a) - moved * std::cos(1.3 * i)));
    nv.push_back(add(v.back()));
    constrain(ZRV_COINCIDENT, 0.0, v[i], nv[i], circle, nc);
  }
  for (int i = 0; i + 1 < 6; ++i) {
    const int j = i + 1;
    const int k = (i + 2) % 6;
    ZRV2_d_node* const d =
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, v[i], v[j]), nv[i], nv[j], nv[j], nv[k]);
    ASSERT_NE(d, nullptr);
  }
  FakeGeometry* const l1 = app.add_line(4, 2, -0.4, 1);
  FakeGeometry* const l2 = app.add_line(-4, -2, -0.6, 1);
  ZRV2_g_node* const n1 = add(l1);
  ZRV2_g_node* const n2 = add(l2);
  ZRV2_d_node* const a = constrain(ZRV_COINCIDENT, 0.0, v[0], nv[0], l1, n1);
  ZRV2_d_node* const b = constrain(ZRV_COINCIDENT, 0.0, v[1], nv[1], l1, n1);
  ZRV2_d_node* const c = constrain(ZRV_COINCIDENT, 0.0, v[3], nv[3], l2, n2);
  ZRV2_d_node* const d = constrain(ZRV_COINCIDENT, 0.0, v[4], nv[4], l2, n2);
  constrain(ZRV_PARALLEL, 0.0, l1, n1, l2, n2);
  evaluate();
  EXPECT_EQ(released_among({a, b, c, d}), 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(gap(v[i], circle), 5.0, kTol);
    EXPECT_NEAR(gap(v[i], v[(i + 1) % 6]), 5.0, kTol) << "chord " << i;
  }
  EXPECT_NEAR(cos_between(l1, l2), 1.0, kTol);
  EXPECT_NEAR(off_line(v[0]->x, v[0]->y, l1) + off_line(v[1]->x, v[1]->y, l1), 0.0, kTol);
  EXPECT_NEAR(off_line(v[3]->x, v[3]->y, l2) + off_line(v[4]->x, v[4]->y, l2), 0.0, kTol);
}

// Rings of equal chords on a circle with two lines along chords of the ring in the direction
// relation the regular polygon already has: one incidence of a vertex with the second line is
// implied and released, and the polygon still solves regular. An octagon on a circle that carries
// a ninth point has sides a quarter turn apart at right angles; a hexagon has each side parallel to
// the diameter through the neighbours of its ends; a ring of four chords is no polygon the rule
// treats, and its sides are given no relation here, so nothing is released.
TEST_F(CircleRuleSetTest, RegularPolygonSideRelationsReleaseOneIncidence) {
  struct Case {
    const char* name;
    int vertices;      // points of the ring
    int extra_points;  // further points on the circle, off the ring
    int l1a, l1b;      // ring indices of the points on the first line
    int l2a, l2b;      // ring indices of the points on the second line
    int relation;      // ZRV_PARALLEL, ZRV_PERPENDICULAR, or 0 for none
    int released;      // incidences the pass releases
  };
  const Case cases[] = {
      {"octagon quarter turn", 8, 1, 0, 1, 2, 3, ZRV_PERPENDICULAR, 1},
      {"octagon opposite sides", 8, 1, 0, 1, 4, 5, ZRV_PARALLEL, 1},
      {"hexagon side and diameter", 6, 0, 0, 1, 5, 2, ZRV_PARALLEL, 1},
      {"ring of four", 4, 2, 0, 1, 2, 3, 0, 0},
  };
  const double pi = std::acos(-1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const circle = app.add_circle(0, 0, 5);
    ZRV2_g_node* const nc = add(circle, true);
    std::vector<FakeGeometry*> v;
    std::vector<ZRV2_g_node*> nv;
    const int n = c.vertices;
    for (int i = 0; i < n + c.extra_points; ++i) {
      // Ring vertices evenly spread, the extra points between the first two; all moved off.
      const double a = i < n ? 2.0 * pi * i / n : pi / n * (0.3 + 0.4 * (i - n));
      const double moved = 0.25;
      v.push_back(
          app.add_point(5 * std::cos(a) + moved * std::sin(2.0 * i), 5 * std::sin(a) - moved * std::cos(1.3 * i)));
      nv.push_back(add(v.back()));
      constrain(ZRV_COINCIDENT, 0.0, v[i], nv[i], circle, nc);
    }
    for (int i = 0; i + 1 < n; ++i) {
      const int j = i + 1;
      const int k = (i + 2) % n;
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, v[i], v[j]), nv[i], nv[j], nv[j], nv[k]),
                nullptr);
    }
    FakeGeometry* const l1 =
        app.add_line(v[c.l1a]->x, v[c.l1a]->y, v[c.l1b]->x - v[c.l1a]->x + 0.3, v[c.l1b]->y - v[c.l1a]->y);
    FakeGeometry* const l2 =
        app.add_line(v[c.l2a]->x, v[c.l2a]->y, v[c.l2b]->x - v[c.l2a]->x, v[c.l2b]->y - v[c.l2a]->y + 0.3);
    ZRV2_g_node* const n1 = add(l1);
    ZRV2_g_node* const n2 = add(l2);
    ZRV2_d_node* const a = constrain(ZRV_COINCIDENT, 0.0, v[c.l1a], nv[c.l1a], l1, n1);
    ZRV2_d_node* const b = constrain(ZRV_COINCIDENT, 0.0, v[c.l1b], nv[c.l1b], l1, n1);
    ZRV2_d_node* const e = constrain(ZRV_COINCIDENT, 0.0, v[c.l2a], nv[c.l2a], l2, n2);
    ZRV2_d_node* const f = constrain(ZRV_COINCIDENT, 0.0, v[c.l2b], nv[c.l2b], l2, n2);
    if (c.relation != 0) constrain(c.relation, 0.0, l1, n1, l2, n2);
    evaluate();
    EXPECT_EQ(released_among({a, b, e, f}), c.released);
    for (ZRV2_d_node* on : {a, b, e, f}) EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
    // Measured: every point on the circle, the ring's chords equal, both lines through their points.
    for (const FakeGeometry* g : v) EXPECT_NEAR(gap(g, circle), 5.0, kTol);
    const double chord = gap(v[0], v[1]);
    for (int i = 1; i < n; ++i) EXPECT_NEAR(gap(v[i], v[(i + 1) % n]), chord, kTol) << "chord " << i;
    if (n >= 6) {
      EXPECT_NEAR(chord, 10.0 * std::sin(pi / n), kTol);
    }
    EXPECT_NEAR(off_line(v[c.l1a]->x, v[c.l1a]->y, l1) + off_line(v[c.l1b]->x, v[c.l1b]->y, l1), 0.0, kTol);
    EXPECT_NEAR(off_line(v[c.l2a]->x, v[c.l2a]->y, l2) + off_line(v[c.l2b]->x, v[c.l2b]->y, l2), 0.0, kTol);
    if (c.relation != 0) {
      EXPECT_NEAR(cos_between(l1, l2), c.relation == ZRV_PARALLEL ? 1.0 : 0.0, kTol);
    }
    clear();
  }
}

// Two circles tangent to one line whose centres lie on a given perpendicular to it touch each other:
// the tangency between the circles is released, the two tangencies to the line stay.
TEST_F(CircleRuleSetTest, CirclesOnCommonNormalLoseTheirMutualTangency) {
  FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  FakeGeometry* const k = app.add_circle(0.3, 3.4, 2.7);
  FakeGeometry* const m = app.add_circle(-0.4, -2.3, 1.6);
  FakeGeometry* const ck = app.add_point(0.2, 3.1);
  FakeGeometry* const cm = app.add_point(-0.1, -2.5);
  FakeGeometry* const normal = app.add_line(0.5, 4, 0.1, 1);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nck = add(ck);
  ZRV2_g_node* const ncm = add(cm);
  ZRV2_g_node* const nn = add(normal);
  radius(k, nk, 3.0);
  radius(m, nm, 2.0);
  constrain(ZRV_CONCENTRIC, 0.0, ck, nck, k, nk);
  constrain(ZRV_CONCENTRIC, 0.0, cm, ncm, m, nm);
  ZRV2_d_node* const kb = constrain(ZRV_TANGENT, 0.0, k, nk, base, nbase);
  ZRV2_d_node* const mb = constrain(ZRV_TANGENT, 0.0, m, nm, base, nbase);
  ZRV2_d_node* const km = constrain(ZRV_TANGENT, 0.0, k, nk, m, nm);
  constrain(ZRV_COINCIDENT, 0.0, ck, nck, normal, nn);
  constrain(ZRV_COINCIDENT, 0.0, cm, ncm, normal, nn);
  constrain(ZRV_PERPENDICULAR, 0.0, normal, nn, base, nbase);
  evaluate();
  EXPECT_TRUE(observer.released(km));
  EXPECT_FALSE(observer.released(kb));
  EXPECT_FALSE(observer.released(mb));
  EXPECT_NEAR(off_line(k->x, k->y, base), 3.0, kTol);
  EXPECT_NEAR(off_line(m->x, m->y, base), 2.0, kTol);
  EXPECT_NEAR(cos_between(normal, base), 0.0, kTol);
  EXPECT_NEAR(off_line(k->x, k->y, normal) + off_line(m->x, m->y, normal), 0.0, kTol);
  // Touching, on either side of the line.
  EXPECT_NEAR(gap(k, m), 5.0, kTol);
}

// Three circles of one radius tangent to one line, their centres on a parallel to it: the first
// tangency implies the others; two of the three are released and every circle still touches.
TEST_F(CircleRuleSetTest, EqualCirclesAlongLineKeepOneTangency) {
  FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  FakeGeometry* const row = app.add_line(0, 2.5, 1, 0.05);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const nrow = add(row);
  std::vector<FakeGeometry*> circles;
  std::vector<ZRV2_g_node*> nodes_of;
  std::vector<ZRV2_d_node*> tangencies;
  for (int i = 0; i < 3; ++i) {
    FakeGeometry* const c = app.add_circle(5.0 * i + 0.2, 2.2 + 0.1 * i, 1.8 + 0.1 * i);
    FakeGeometry* const centre = app.add_point(5.0 * i, 2.3);
    ZRV2_g_node* const nc = add(c);
    ZRV2_g_node* const ncentre = add(centre);
    circles.push_back(c);
    nodes_of.push_back(nc);
    constrain(ZRV_CONCENTRIC, 0.0, centre, ncentre, c, nc);
    constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, row, nrow);
    tangencies.push_back(constrain(ZRV_TANGENT, 0.0, c, nc, base, nbase));
    if (i > 0) constrain(ZRV_EQUAL_RADIUS, 0.0, circles[0], nodes_of[0], c, nc);
  }
  radius(circles[0], nodes_of[0], 2.0);
  constrain(ZRV_PARALLEL, 0.0, row, nrow, base, nbase);
  evaluate();
  EXPECT_EQ(released_among({tangencies[0], tangencies[1], tangencies[2]}), 2);
  for (const FakeGeometry* c : circles) {
    EXPECT_NEAR(c->radius, 2.0, kTol);
    EXPECT_NEAR(off_line(c->x, c->y, base), 2.0, kTol);
    EXPECT_NEAR(off_line(c->x, c->y, row), 0.0, kTol);
  }
}

// A point on a circle and on a line through the circle's centre, with a second circle tangent to
// the first, through the point and centred on the line: the point is the contact on the line of
// centres. With the point between the centres, its incidence with the line is the one released.
TEST_F(CircleRuleSetTest, ContactPointOnLineOfCentresReleasesItsIncidence) {
  FakeGeometry* const c0 = app.add_circle(0, 0, 2);
  FakeGeometry* const o0 = app.add_point(0, 0);
  FakeGeometry* const r = app.add_circle(3.3, 0.4, 1.2);
  FakeGeometry* const o1 = app.add_point(3.1, 0.3);
  FakeGeometry* const l = app.add_line(0, 0, 1, 0.1);
  FakeGeometry* const p = app.add_point(2.1, 0.3);
  ZRV2_g_node* const n0 = add(c0, true);
  ZRV2_g_node* const no0 = add(o0);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const no1 = add(o1);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const np = add(p);
  radius(r, nr, 1.0);
  constrain(ZRV_CONCENTRIC, 0.0, o0, no0, c0, n0);
  constrain(ZRV_CONCENTRIC, 0.0, o1, no1, r, nr);
  constrain(ZRV_COINCIDENT, 0.0, o0, no0, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, o1, no1, l, nl);
  constrain(ZRV_TANGENT, 0.0, c0, n0, r, nr);
  ZRV2_d_node* const on_c0 = constrain(ZRV_COINCIDENT, 0.0, p, np, c0, n0);
  ZRV2_d_node* const on_r = constrain(ZRV_COINCIDENT, 0.0, p, np, r, nr);
  ZRV2_d_node* const on_l = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  evaluate();
  EXPECT_TRUE(observer.released(on_l));
  EXPECT_FALSE(observer.released(on_c0));
  EXPECT_FALSE(observer.released(on_r));
  EXPECT_NEAR(gap(p, c0), 2.0, kTol);
  EXPECT_NEAR(gap(p, r), 1.0, kTol);
  EXPECT_NEAR(gap(c0, r), 3.0, kTol);
  EXPECT_NEAR(off_line(p->x, p->y, l), 0.0, kTol);
  EXPECT_NEAR(off_line(r->x, r->y, l), 0.0, kTol);
}

// Two circles tangent to one line and passing through one point of it touch the line, and so each
// other, at that point: their mutual tangency is released; the line tangencies and the point stay.
TEST_F(CircleRuleSetTest, CirclesTouchingLineAtOnePointLoseMutualTangency) {
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  FakeGeometry* const c0 = app.add_circle(0.3, 2.2, 1.8);
  FakeGeometry* const r = app.add_circle(-0.2, -1.2, 1.3);
  FakeGeometry* const p = app.add_point(0.4, 0.2);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_g_node* const n0 = add(c0);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const np = add(p);
  radius(c0, n0, 2.0);
  radius(r, nr, 1.0);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  ZRV2_d_node* const t0 = constrain(ZRV_TANGENT, 0.0, c0, n0, l, nl);
  ZRV2_d_node* const tr = constrain(ZRV_TANGENT, 0.0, r, nr, l, nl);
  ZRV2_d_node* const mutual = constrain(ZRV_TANGENT, 0.0, c0, n0, r, nr);
  constrain(ZRV_COINCIDENT, 0.0, p, np, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, p, np, r, nr);
  evaluate();
  EXPECT_TRUE(observer.released(mutual));
  EXPECT_FALSE(observer.released(t0));
  EXPECT_FALSE(observer.released(tr));
  EXPECT_NEAR(off_line(c0->x, c0->y, l), 2.0, kTol);
  EXPECT_NEAR(off_line(r->x, r->y, l), 1.0, kTol);
  EXPECT_NEAR(gap(p, c0), 2.0, kTol);
  EXPECT_NEAR(gap(p, r), 1.0, kTol);
  EXPECT_NEAR(gap(c0, r), 3.0, kTol);
  EXPECT_NEAR(off_line(p->x, p->y, l), 0.0, kTol);
}

// A line tangent to a circle and parallel to an axis through the circle's centre, mirrored about
// that axis onto a second line that is also given tangent: the mirror image of the circle is the
// circle, so the second tangency is implied and released; both lines end touching the circle on
// either side of the axis.
TEST_F(CircleRuleSetTest, TangentLineMirroredAboutAxisThroughCentre) {
  FakeGeometry* const circle = app.add_circle(0, 0, 3);
  FakeGeometry* const centre = app.add_point(0.2, -0.1);
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const l = app.add_line(3.4, 0.5, 0.1, 1);
  FakeGeometry* const image = app.add_line(-2.6, -0.4, -0.05, 1);
  ZRV2_g_node* const nc = add(circle, true);
  ZRV2_g_node* const ncentre = add(centre);
  ZRV2_g_node* const naxis = add(axis, true);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const nimage = add(image);
  constrain(ZRV_CONCENTRIC, 0.0, centre, ncentre, circle, nc);
  constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, axis, naxis);
  ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, l, nl, circle, nc);
  constrain(ZRV_PARALLEL, 0.0, l, nl, axis, naxis);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l, image), nl, nimage, naxis), nullptr);
  ZRV2_d_node* const mirrored = constrain(ZRV_TANGENT, 0.0, image, nimage, circle, nc);
  evaluate();
  EXPECT_FALSE(observer.released(touch));
  EXPECT_EQ(observer.status(mirrored), PRUNED);
  EXPECT_EQ(ZRV_status_d(h, mirrored), D_SOLVED);
  EXPECT_NEAR(off_line(circle->x, circle->y, l), 3.0, kTol);
  EXPECT_NEAR(off_line(circle->x, circle->y, image), 3.0, kTol);
  EXPECT_NEAR(cos_between(l, axis), 1.0, kTol);
  EXPECT_NEAR(cos_between(image, axis), 1.0, kTol);
  EXPECT_NEAR(off_line(0.0, 0.0, l) + off_line(0.0, 0.0, image), 6.0, kTol) << "the lines lie on either side";
}

// Two circles through a common point, a line through it meeting them again, and the tangents there
// made parallel: the circles touch at the common point, so their given tangency is implied and
// released; the sketch solves with the circles touching and the tangents parallel.
TEST_F(CircleRuleSetTest, ParallelTangentsAtChordEndsMakeCirclesTouch) {
  FakeGeometry* const c0 = app.add_circle(0, 0, 2);
  FakeGeometry* const d = app.add_circle(3.1, 0.2, 0.9);
  FakeGeometry* const p2 = app.add_point(2.1, 0.1);
  FakeGeometry* const p3 = app.add_point(-1.1, -1.7);
  FakeGeometry* const o = app.add_point(3.5, 0.9);
  FakeGeometry* const l = app.add_line(2, 0, 1, 0.45);
  FakeGeometry* const m = app.add_line(-1.2, -1.6, 0.8, -0.5);
  FakeGeometry* const r = app.add_line(3.6, 0.8, 0.75, -0.6);
  ZRV2_g_node* const n0 = add(c0, true);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const np2 = add(p2);
  ZRV2_g_node* const np3 = add(p3);
  ZRV2_g_node* const no = add(o);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nr = add(r);
  radius(d, nd, 1.0);
  constrain(ZRV_COINCIDENT, 0.0, p2, np2, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, p2, np2, d, nd);
  ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, c0, n0, d, nd);
  for (auto [g, n] : {std::pair{p2, np2}, std::pair{p3, np3}, std::pair{o, no}})
    constrain(ZRV_COINCIDENT, 0.0, g, n, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, p3, np3, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, o, no, d, nd);
  constrain(ZRV_COINCIDENT, 0.0, p3, np3, m, nm);
  ZRV2_d_node* const m_touch = constrain(ZRV_TANGENT, 0.0, m, nm, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, o, no, r, nr);
  ZRV2_d_node* const r_touch = constrain(ZRV_TANGENT, 0.0, r, nr, d, nd);
  constrain(ZRV_PARALLEL, 0.0, m, nm, r, nr);
  evaluate();
  EXPECT_EQ(observer.status(touch), PRUNED);
  EXPECT_FALSE(observer.released(m_touch));
  EXPECT_FALSE(observer.released(r_touch));
  EXPECT_EQ(ZRV_status_d(h, touch), D_SOLVED);
  // Measured: the circles touch (outside) at p2, p3 and o are on the line and their circles, and the
  // tangents there are parallel and touch.
  EXPECT_NEAR(gap(c0, d), 3.0, kTol);
  EXPECT_NEAR(gap(p2, c0), 2.0, kTol);
  EXPECT_NEAR(gap(p2, d), 1.0, kTol);
  EXPECT_NEAR(gap(p3, c0), 2.0, kTol);
  EXPECT_NEAR(gap(o, d), 1.0, kTol);
  for (const FakeGeometry* g : {p2, p3, o}) EXPECT_NEAR(off_line(g->x, g->y, l), 0.0, kTol);
  EXPECT_NEAR(off_line(c0->x, c0->y, m), 2.0, kTol);
  EXPECT_NEAR(off_line(d->x, d->y, r), 1.0, kTol);
  EXPECT_NEAR(cos_between(m, r), 1.0, kTol);
}

// A radius reflected through a circle: on a line through the centre of a circle of radius 4, a point
// at radius 1.5 reflected through the circle's point lands at radius 6.5; a second line through the
// centre carries a circle centred on the first circle through the line's point at radius 6.5, so its
// radius is 2.5 and the line's point at radius 1.5 lies on it. One such incidence is implied and
// released, and the construction solves.
TEST_F(CircleRuleSetTest, RadiusReflectedThroughCircleReleasesImpliedIncidence) {
  const double c = std::cos(1.0);
  const double s = std::sin(1.0);
  FakeGeometry* const c0 = app.add_circle(0, 0, 4);
  FakeGeometry* const centre = app.add_point(0.1, -0.1);
  FakeGeometry* const k1 = app.add_circle(0.1, 0.1, 1.4);
  FakeGeometry* const l1 = app.add_line(0, 0.1, 1, 0.03);
  FakeGeometry* const p1 = app.add_point(4.1, 0.1);
  FakeGeometry* const p2 = app.add_point(1.4, 0.1);
  FakeGeometry* const b = app.add_circle(4.0, -0.1, 2.6);
  FakeGeometry* const p3 = app.add_point(6.4, 0.2);
  FakeGeometry* const k2 = app.add_circle(-0.1, 0.0, 6.6);
  FakeGeometry* const p4 = app.add_point(6.5 * c + 0.1, 6.5 * s - 0.1);
  FakeGeometry* const l2 = app.add_line(0.1, 0, c, s + 0.02);
  FakeGeometry* const a = app.add_point(4 * c - 0.1, 4 * s + 0.1);
  FakeGeometry* const d = app.add_circle(4 * c, 4 * s + 0.1, 2.4);
  FakeGeometry* const g = app.add_point(1.5 * c + 0.1, 1.5 * s);
  ZRV2_g_node* const n0 = add(c0, true);
  ZRV2_g_node* const ncentre = add(centre);
  ZRV2_g_node* const nk1 = add(k1);
  ZRV2_g_node* const nl1 = add(l1);
  ZRV2_g_node* const np1 = add(p1);
  ZRV2_g_node* const np2 = add(p2);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const np3 = add(p3);
  ZRV2_g_node* const nk2 = add(k2);
  ZRV2_g_node* const np4 = add(p4);
  ZRV2_g_node* const nl2 = add(l2);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const ng = add(g);
  constrain(ZRV_CONCENTRIC, 0.0, centre, ncentre, c0, n0);
  constrain(ZRV_CONCENTRIC, 0.0, k1, nk1, c0, n0);
  radius(k1, nk1, 1.5);
  constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, l1, nl1);
  constrain(ZRV_COINCIDENT, 0.0, p1, np1, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, p1, np1, l1, nl1);
  constrain(ZRV_COINCIDENT, 0.0, p2, np2, l1, nl1);
  constrain(ZRV_COINCIDENT, 0.0, p2, np2, k1, nk1);
  ZRV2_d_node* const p2_on_b = constrain(ZRV_COINCIDENT, 0.0, p2, np2, b, nb);
  constrain(ZRV_CONCENTRIC, 0.0, b, nb, p1, np1);
  constrain(ZRV_COINCIDENT, 0.0, p3, np3, l1, nl1);
  constrain(ZRV_COINCIDENT, 0.0, p3, np3, b, nb);
  constrain(ZRV_COINCIDENT, 0.0, p3, np3, k2, nk2);
  constrain(ZRV_CONCENTRIC, 0.0, k2, nk2, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, p4, np4, k2, nk2);
  constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, l2, nl2);
  constrain(ZRV_COINCIDENT, 0.0, p4, np4, l2, nl2);
  constrain(ZRV_COINCIDENT, 0.0, a, na, c0, n0);
  constrain(ZRV_COINCIDENT, 0.0, a, na, l2, nl2);
  constrain(ZRV_CONCENTRIC, 0.0, d, nd, a, na);
  constrain(ZRV_COINCIDENT, 0.0, p4, np4, d, nd);
  ZRV2_d_node* const g_on_d = constrain(ZRV_COINCIDENT, 0.0, g, ng, d, nd);
  constrain(ZRV_COINCIDENT, 0.0, g, ng, l2, nl2);
  constrain(ZRV_COINCIDENT, 0.0, g, ng, k1, nk1);
  evaluate();
  // The construction reads the same from the second line (its point on the first circle is the
  // centre of a circle through the line's points at radius 1.5 and 6.5), so either point's
  // incidence at radius 1.5 may be the implied one: exactly one goes.
  EXPECT_EQ((observer.status(g_on_d) == PRUNED ? 1 : 0) + (observer.status(p2_on_b) == PRUNED ? 1 : 0), 1);
  EXPECT_EQ(ZRV_status_d(h, g_on_d), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, p2_on_b), D_SOLVED);
  // Measured: the radii the construction forces, and every point where it belongs.
  EXPECT_NEAR(b->radius, 2.5, kTol);
  EXPECT_NEAR(k2->radius, 6.5, kTol);
  EXPECT_NEAR(d->radius, 2.5, kTol);
  EXPECT_NEAR(gap(p3, c0), 6.5, kTol);
  EXPECT_NEAR(gap(a, c0), 4.0, kTol);
  EXPECT_NEAR(gap(g, c0), 1.5, kTol);
  EXPECT_NEAR(gap(g, d), 2.5, kTol);
  EXPECT_NEAR(gap(p4, d), 2.5, kTol);
  for (const FakeGeometry* q : {p1, p2, p3}) EXPECT_NEAR(off_line(q->x, q->y, l1), 0.0, kTol);
  for (const FakeGeometry* q : {p4, a, g}) EXPECT_NEAR(off_line(q->x, q->y, l2), 0.0, kTol);
}

// Two circles touching at P2, and a line through P2 that meets them again at P3 and O, where their
// tangent lines M and R are made parallel: parallel tangents at the chord's ends make the circles
// touch at P2, so their tangency is implied and released; the sketch solves with the circles
// touching. Without the parallel the tangency stays.
TEST_F(CircleRuleSetTest, ParallelTangentsAtAChordsEndsImplyTheCirclesTouch) {
  for (const bool with_parallel : {true, false}) {
    SCOPED_TRACE(with_parallel ? "tangents parallel" : "no parallel");
    FakeGeometry* const c0 = app.add_circle(0, 0, 3);
    FakeGeometry* const d = app.add_circle(5.2, 0.1, 2.1);
    FakeGeometry* const p2 = app.add_point(3.1, 0.1);
    FakeGeometry* const l = app.add_line(3.0, 0.0, 0.5, 0.866);
    FakeGeometry* const p3 = app.add_point(1.4, -2.5);
    FakeGeometry* const o = app.add_point(4.1, 1.8);
    FakeGeometry* const m = app.add_line(1.5, -2.6, 0.9, 0.45);
    FakeGeometry* const r = app.add_line(4.0, 1.7, 0.85, 0.52);
    ZRV2_g_node* const n0 = add(c0, true);
    ZRV2_g_node* const nd = add(d);
    ZRV2_g_node* const n2 = add(p2);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const n3 = add(p3);
    ZRV2_g_node* const no = add(o);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const nr = add(r);
    radius(d, nd, 2.0);
    ZRV2_d_node* const t = constrain(ZRV_TANGENT, 0.0, c0, n0, d, nd);
    constrain(ZRV_COINCIDENT, 0.0, p2, n2, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, p2, n2, d, nd);
    constrain(ZRV_COINCIDENT, 0.0, p2, n2, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p3, n3, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p3, n3, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, p3, n3, m, nm);
    constrain(ZRV_TANGENT, 0.0, m, nm, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, o, no, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, o, no, d, nd);
    constrain(ZRV_COINCIDENT, 0.0, o, no, r, nr);
    constrain(ZRV_TANGENT, 0.0, r, nr, d, nd);
    if (with_parallel) constrain(ZRV_PARALLEL, 0.0, r, nr, m, nm);
    evaluate();
    EXPECT_EQ(observer.released(t), with_parallel);
    if (with_parallel) {
      EXPECT_NEAR(gap(c0, d), 5.0, kTol);
      EXPECT_NEAR(gap(p2, c0), 3.0, kTol);
      EXPECT_NEAR(gap(p2, d), 2.0, kTol);
      EXPECT_NEAR(off_line(c0->x, c0->y, m), 3.0, kTol);
      EXPECT_NEAR(off_line(d->x, d->y, r), 2.0, kTol);
      EXPECT_NEAR(cos_between(m, r), 1.0, kTol);
    }
    clear();
  }
}

// A line tangent to a circle and parallel to an axis through the centre, mirrored about that axis:
// the mirror image touches the circle too, so its tangency is released and the sketch solves with
// both lines touching. When the line is not made parallel to the axis the tangency stays.
TEST_F(CircleRuleSetTest, MirrorOfATangentParallelToAnAxisThroughTheCentreTouchesToo) {
  for (const bool with_parallel : {true, false}) {
    SCOPED_TRACE(with_parallel ? "parallel to the axis" : "not parallel");
    FakeGeometry* const circle = app.add_circle(0.2, -0.1, 2.0);
    FakeGeometry* const centre = app.add_point(0.1, 0.1);
    FakeGeometry* const axis = app.add_line(0.0, 0.0, 1, 0);
    FakeGeometry* const l = app.add_line(0.0, 2.2, 0.998, 0.06);
    FakeGeometry* const image = app.add_line(0.0, -1.8, 0.999, -0.04);
    ZRV2_g_node* const nc = add(circle);
    ZRV2_g_node* const np = add(centre);
    ZRV2_g_node* const na = add(axis, true);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const ni = add(image);
    radius(circle, nc, 2.0);
    constrain(ZRV_CONCENTRIC, 0.0, centre, np, circle, nc);
    constrain(ZRV_COINCIDENT, 0.0, centre, np, axis, na);
    constrain(ZRV_TANGENT, 0.0, l, nl, circle, nc);
    if (with_parallel) constrain(ZRV_PARALLEL, 0.0, l, nl, axis, na);
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l, image), nl, ni, na), nullptr);
    ZRV2_d_node* const t = constrain(ZRV_TANGENT, 0.0, image, ni, circle, nc);
    evaluate();
    EXPECT_EQ(observer.released(t), with_parallel);
    if (with_parallel) {
      EXPECT_NEAR(circle->y, 0.0, kTol);
      EXPECT_NEAR(off_line(circle->x, circle->y, l), 2.0, kTol);
      EXPECT_NEAR(off_line(circle->x, circle->y, image), 2.0, kTol);
      EXPECT_NEAR(l->y + image->y, 0.0, kTol);
      EXPECT_NEAR(cos_between(l, axis), 1.0, kTol);
    }
    clear();
  }
}

// Collecting with the release mark: a constraint released earlier in the same run still counts when
// it carries the mark and is left out when it does not; an identity constraint leads into the rest of
// the cluster (the link pushed is the one at the member that carries the constraint) and is never
// pushed itself.
TEST_F(CircleRuleSetTest, CollectingWithTheReleaseMarkSeesMarkedReleases) {
  FakeGeometry* const p1 = app.add_point(0, 0);
  FakeGeometry* const p2 = app.add_point(0.1, 0);
  FakeGeometry* const q = app.add_point(5, 0);
  FakeGeometry* const r = app.add_point(0, 5);
  FakeGeometry* const s = app.add_point(-5, 0);
  ZRV2_g_node* const n1 = add(p1);
  ZRV2_g_node* const n2 = add(p2);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const ns = add(s);
  ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, p1, n1, p2, n2);
  ZRV2_d_node* const to_q = constrain(ZRV_DISTANCE, 5.0, p2, n2, q, nq);
  ZRV2_d_node* const to_r = constrain(ZRV_DISTANCE, 5.0, p1, n1, r, nr);
  ZRV2_d_node* const to_s = constrain(ZRV_DISTANCE, 5.0, p1, n1, s, ns);
  ASSERT_TRUE(same->test_flag(ZRV2_d_node::kIdentity));
  ASSERT_EQ(to_r->release_with_status(PRUNED), 1);
  ASSERT_EQ(to_s->release_with_status(PRUNED), 1);

  ZRV2_auto_flag mark(&n1->context->flag_pool);
  mark.mark(to_r);
  ZRV2_stack<ZRV2_h_node> links;
  n1->collect_constraints_of_kind_marked(DISTANCE, mark, links);
  ASSERT_EQ(links.count(), 2u);
  bool seen_q = false;
  bool seen_r = false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = link->node()->as_d_node();
    if (d == to_q) {
      seen_q = true;
      EXPECT_EQ(link->owner_node(), n2);
    }
    if (d == to_r) {
      seen_r = true;
      EXPECT_EQ(link->owner_node(), n1);
    }
  }
  EXPECT_TRUE(seen_q);
  EXPECT_TRUE(seen_r);

  // Skipping the identity constraint keeps the walk at the node itself.
  ZRV2_stack<ZRV2_h_node> own;
  n1->collect_constraints_of_kind_marked(DISTANCE, mark, own, same);
  ASSERT_EQ(own.count(), 1u);
  EXPECT_EQ(own.at(0)->node()->as_d_node(), to_r);

  // The identity constraint itself is never collected, even when its own kind is asked for.
  ZRV2_stack<ZRV2_h_node> coincidences;
  n1->collect_constraints_of_kind_marked(COINCIDENT, mark, coincidences);
  EXPECT_EQ(coincidences.count(), 0u);
}

// A circle C0 touching a fixed line L at P; a circle K centred at P through C0's centre c0, and a
// line F through c0: when F is held parallel to L it lies a radius of C0 from P, so K touches F
// and their tangency is released; when F is free to turn about c0 the tangency is what holds it.
TEST_F(CircleRuleSetTest, CircleCentredAtTheContactTouchesTheParallelThroughTheCentre) {
  for (const bool held_parallel : {true, false}) {
    SCOPED_TRACE(held_parallel ? "F parallel to L" : "F free");
    clear();
    FakeGeometry* const l = app.add_line(0, 0, 1, 0);
    FakeGeometry* const c0 = app.add_circle(0.4, 3.3, 2.6);
    FakeGeometry* const centre = app.add_point(0.2, 3.4);
    FakeGeometry* const p = app.add_point(0.6, 0.2);
    FakeGeometry* const k = app.add_circle(0.5, 0.1, 3.4);
    FakeGeometry* const f = app.add_line(-1.0, 3.2, 0.995, 0.0998);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const nc0 = add(c0);
    ZRV2_g_node* const ncentre = add(centre);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nk = add(k);
    ZRV2_g_node* const nf = add(f);
    radius(c0, nc0, 3.0);
    constrain(ZRV_CONCENTRIC, 0.0, centre, ncentre, c0, nc0);
    constrain(ZRV_TANGENT, 0.0, c0, nc0, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p, np, c0, nc0);
    constrain(ZRV_CONCENTRIC, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, centre, ncentre, f, nf);
    if (held_parallel) constrain(ZRV_PARALLEL, 0.0, f, nf, l, nl);
    ZRV2_d_node* const y = constrain(ZRV_TANGENT, 0.0, k, nk, f, nf);
    evaluate();
    EXPECT_EQ(observer.released(y), held_parallel);
    // Measured: C0 touches L at P, K is centred at P through c0, and F touches K.
    EXPECT_NEAR(off_line(c0->x, c0->y, l), 3.0, kTol);
    EXPECT_NEAR(gap(p, c0), 3.0, kTol);
    EXPECT_NEAR(off_line(p->x, p->y, l), 0.0, kTol);
    EXPECT_NEAR(gap(k, p), 0.0, kTol);
    EXPECT_NEAR(gap(centre, c0), 0.0, kTol);
    EXPECT_NEAR(gap(centre, k), k->radius, kTol);
    EXPECT_NEAR(off_line(k->x, k->y, f), k->radius, kTol);
    EXPECT_NEAR(off_line(centre->x, centre->y, f), 0.0, kTol);
  }
}

// A circle C0 between two tangents L (fixed) and M, a line N square to L through P on L and Q on M,
// and a circle K concentric with C0 through P: with M held parallel to L, C0's centre lies midway
// between them on N's parallel, so Q is as far from it as P and lies on K; one of the two points'
// incidences with K is released (the figure reads the same from M). With M not held parallel,
// neither goes.
TEST_F(CircleRuleSetTest, PointOfConcentricCircleBetweenParallelTangents) {
  for (const bool held_parallel : {true, false}) {
    SCOPED_TRACE(held_parallel ? "M parallel to L" : "M free");
    clear();
    FakeGeometry* const l = app.add_line(0, 0, 1, 0);
    FakeGeometry* const c0 = app.add_circle(0.4, 3.3, 2.6);
    FakeGeometry* const k = app.add_circle(0.3, 3.1, 4.6);
    FakeGeometry* const p = app.add_point(0.6, 0.2);
    FakeGeometry* const n = app.add_line(0.5, 0.1, 0.0998, 0.995);
    FakeGeometry* const q = app.add_point(0.8, 6.3);
    FakeGeometry* const m = app.add_line(-1.0, 6.2, 0.995, 0.0998);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const nc0 = add(c0);
    ZRV2_g_node* const nk = add(k);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nn = add(n);
    ZRV2_g_node* const nq = add(q);
    ZRV2_g_node* const nm = add(m);
    radius(c0, nc0, 3.0);
    constrain(ZRV_TANGENT, 0.0, c0, nc0, l, nl);
    constrain(ZRV_TANGENT, 0.0, c0, nc0, m, nm);
    if (held_parallel) constrain(ZRV_PARALLEL, 0.0, m, nm, l, nl);
    constrain(ZRV_CONCENTRIC, 0.0, k, nk, c0, nc0);
    constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, p, np, n, nn);
    constrain(ZRV_PERPENDICULAR, 0.0, n, nn, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, n, nn);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, m, nm);
    ZRV2_d_node* const p_on_k = constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    ZRV2_d_node* const q_on_k = constrain(ZRV_COINCIDENT, 0.0, q, nq, k, nk);
    evaluate();
    EXPECT_EQ(released_among({p_on_k, q_on_k}), held_parallel ? 1 : 0);
    if (!held_parallel) continue;  // M may touch C0 anywhere: Q need not reach K
    // Measured: both lines touch C0, N is square to them through P and Q, both points on K.
    EXPECT_NEAR(off_line(c0->x, c0->y, l), 3.0, kTol);
    EXPECT_NEAR(off_line(c0->x, c0->y, m), 3.0, kTol);
    EXPECT_NEAR(cos_between(n, l), 0.0, kTol);
    EXPECT_NEAR(off_line(p->x, p->y, l) + off_line(p->x, p->y, n), 0.0, kTol);
    EXPECT_NEAR(off_line(q->x, q->y, m) + off_line(q->x, q->y, n), 0.0, kTol);
    EXPECT_NEAR(gap(k, c0), 0.0, kTol);
    EXPECT_NEAR(gap(p, k), k->radius, kTol);
    EXPECT_NEAR(gap(q, k), k->radius, kTol);
  }
}

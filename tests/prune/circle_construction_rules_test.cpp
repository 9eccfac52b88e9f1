// Constructions with several circles in which one incidence or tangency follows from the rest: a
// ring of four touching circles whose centre diagonals are perpendicular, and two circles of a
// circle's radius centred on it. Each
// sketch is built through the ZRV_ interface from moved positions; the release is read from the
// pass's observer and the solved sketch is measured here. (The radius reflected through a circle is
// shown in the circle rule set's tests.)

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}
double cos_between(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }

class CircleConstructionTest : public zrv_test::PruneSketch {
 protected:
  // A point held at the centre of `circle`.
  FakeGeometry* centre_of(FakeGeometry* circle, ZRV2_g_node* node, double moved_x, double moved_y,
                          ZRV2_g_node** point_node) {
    FakeGeometry* const p = app.add_point(circle->x + moved_x, circle->y + moved_y);
    *point_node = add(p);
    constrain(ZRV_CONCENTRIC, 0.0, p, *point_node, circle, node);
    return p;
  }
  int pruned_among(std::initializer_list<ZRV2_d_node*> ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += observer.status(d) == PRUNED ? 1 : 0;
    return n;
  }
};

}  // namespace

// Four circles in a ring, each touching the next from outside, opposite circles of equal radius:
// the centres form a rhombus. With the line through the centres of one opposite pair made
// perpendicular to the line through the other pair's centres, three touching pairs imply the
// fourth, so a tangency of the ring is released (with its mirror images) and every pair still
// touches. Without the perpendicular nothing of the ring is released.
TEST_F(CircleConstructionTest, FourCircleRingWithPerpendicularDiagonalsReleasesOneTangency) {
  struct Case {
    const char* name;
    bool perpendicular;  // the diagonals are made perpendicular
    int released;
  };
  const Case cases[] = {
      {"perpendicular diagonals", true, 1},
      {"diagonals free", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // C0 of radius 2 at the origin, D and F of radius 3, E of C0's radius: a rhombus of side 5.
    FakeGeometry* const c0 = app.add_circle(0, 0, 2);
    FakeGeometry* const d = app.add_circle(4.1, 3.1, 2.9);
    FakeGeometry* const e = app.add_circle(0.2, 6.1, 2.2);
    FakeGeometry* const f = app.add_circle(-3.9, 2.8, 3.1);
    ZRV2_g_node* const n0 = add(c0, true);
    ZRV2_g_node* const nd = add(d);
    ZRV2_g_node* const ne = add(e);
    ZRV2_g_node* const nf = add(f);
    ZRV2_g_node* m0 = nullptr;
    ZRV2_g_node* md = nullptr;
    ZRV2_g_node* me = nullptr;
    ZRV2_g_node* mf = nullptr;
    FakeGeometry* const p0 = centre_of(c0, n0, 0.1, -0.1, &m0);
    FakeGeometry* const pd = centre_of(d, nd, -0.1, 0.1, &md);
    FakeGeometry* const pe = centre_of(e, ne, 0.1, 0.1, &me);
    FakeGeometry* const pf = centre_of(f, nf, -0.1, -0.1, &mf);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, d), nd), nullptr);
    constrain(ZRV_EQUAL_RADIUS, 0.0, c0, n0, e, ne);
    constrain(ZRV_EQUAL_RADIUS, 0.0, d, nd, f, nf);
    ZRV2_d_node* const t = constrain(ZRV_TANGENT, 0.0, c0, n0, d, nd);
    ZRV2_d_node* const te = constrain(ZRV_TANGENT, 0.0, d, nd, e, ne);
    ZRV2_d_node* const u = constrain(ZRV_TANGENT, 0.0, e, ne, f, nf);
    ZRV2_d_node* const p = constrain(ZRV_TANGENT, 0.0, f, nf, c0, n0);
    // The diagonals: M1 through the centres of C0 and E, M2 through those of D and F.
    FakeGeometry* const l1 = app.add_line(0, 0, 0.05, 1);
    FakeGeometry* const l2 = app.add_line(0, 3, 1, 0.05);
    ZRV2_g_node* const nl1 = add(l1);
    ZRV2_g_node* const nl2 = add(l2);
    constrain(ZRV_COINCIDENT, 0.0, p0, m0, l1, nl1);
    constrain(ZRV_COINCIDENT, 0.0, pe, me, l1, nl1);
    constrain(ZRV_COINCIDENT, 0.0, pd, md, l2, nl2);
    constrain(ZRV_COINCIDENT, 0.0, pf, mf, l2, nl2);
    if (c.perpendicular) constrain(ZRV_PERPENDICULAR, 0.0, l1, nl1, l2, nl2);
    evaluate();
    // The released tangency's mirror images go with it (the ring is symmetric about both
    // diagonals), so at least one and at most three of the four are released.
    const int pruned = pruned_among({t, te, u, p});
    if (c.released == 0) EXPECT_EQ(pruned, 0);
    else EXPECT_TRUE(pruned >= 1 && pruned <= 3) << pruned;
    if (c.released == 1) {
      for (ZRV2_d_node* k : {t, te, u, p}) EXPECT_EQ(ZRV_status_d(h, k), D_SOLVED);
      // Measured: every pair of the ring touches from outside, the diagonals are at right angles.
      EXPECT_NEAR(gap(c0, d), c0->radius + d->radius, kTol);
      EXPECT_NEAR(gap(d, e), d->radius + e->radius, kTol);
      EXPECT_NEAR(gap(e, f), e->radius + f->radius, kTol);
      EXPECT_NEAR(gap(f, c0), f->radius + c0->radius, kTol);
      EXPECT_NEAR(e->radius, 2.0, kTol);
      EXPECT_NEAR(f->radius, 3.0, kTol);
      EXPECT_NEAR(cos_between(l1, l2), 0.0, kTol);
    }
    clear();
  }
}

// Two circles of C0's radius, centred on C0 and passing through its centre, each meet C0 in two
// points. Chords joining the crossings of one circle with those of the other are parallel when
// they pair each crossing with its image about the bisector of the two centres; with that
// parallel stated, one incidence of a crossing with its chord is implied and released. With the
// centres opposite on C0 the lines from each centre to its crossings are parallel in pairs, and
// one crossing's incidence with its line is released.
// Fewer than four incidences on C0 leave everything as it is.
TEST_F(CircleConstructionTest, TwoCirclesCentredOnACircleReleaseAChordIncidence) {
  struct Case {
    const char* name;
    double e_angle;  // where E's centre lies on C0, degrees (D's centre at 0)
    bool chords;     // lines A1-B1 and A2-B2, made parallel
    bool radii;      // lines A1-d, B2-e, A2-d, B1-e, made parallel in pairs
    bool b_points;   // B1, B2 are put on C0 (else only A1, A2 and the centres are)
    int released;
  };
  const Case cases[] = {
      {"parallel chords", 150.0, true, false, true, 1},
      {"parallel radii, centres opposite", 180.0, false, true, true, 1},
      {"three incidences on C0", 150.0, true, false, false, 0},
  };
  const double pi = std::acos(-1.0);
  const double r = 4.0;
  const auto at = [&](double degrees, double moved) {
    const double a = degrees * pi / 180.0;
    return app.add_point(r * std::cos(a) + moved, r * std::sin(a) - moved);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double ea = c.e_angle * pi / 180.0;
    FakeGeometry* const c0 = app.add_circle(0, 0, r);
    FakeGeometry* const dc = app.add_circle(r + 0.1, 0.1, r - 0.1);
    FakeGeometry* const ec = app.add_circle(r * std::cos(ea) - 0.1, r * std::sin(ea), r + 0.1);
    ZRV2_g_node* const n0 = add(c0, true);
    ZRV2_g_node* const nd = add(dc);
    ZRV2_g_node* const ne = add(ec);
    ZRV2_g_node* m0 = nullptr;
    ZRV2_g_node* md = nullptr;
    ZRV2_g_node* me = nullptr;
    FakeGeometry* const o = centre_of(c0, n0, 0.0, 0.0, &m0);
    FakeGeometry* const d = centre_of(dc, nd, 0.05, 0.0, &md);
    FakeGeometry* const e = centre_of(ec, ne, 0.0, 0.05, &me);
    constrain(ZRV_COINCIDENT, 0.0, d, md, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, e, me, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, o, m0, dc, nd);
    constrain(ZRV_COINCIDENT, 0.0, o, m0, ec, ne);
    // The crossings: A1, A2 of D at 60 and -60 degrees, B1 and B2 of E at E's centre -/+ 60.
    FakeGeometry* const a1 = at(60.0, 0.1);
    FakeGeometry* const a2 = at(-60.0, -0.1);
    FakeGeometry* const b1 = at(c.e_angle - 60.0, 0.1);
    FakeGeometry* const b2 = at(c.e_angle + 60.0, 0.1);
    ZRV2_g_node* const na1 = add(a1);
    ZRV2_g_node* const na2 = add(a2);
    ZRV2_g_node* const nb1 = add(b1);
    ZRV2_g_node* const nb2 = add(b2);
    constrain(ZRV_COINCIDENT, 0.0, a1, na1, c0, n0);
    constrain(ZRV_COINCIDENT, 0.0, a2, na2, c0, n0);
    if (c.b_points) {
      constrain(ZRV_COINCIDENT, 0.0, b1, nb1, c0, n0);
      constrain(ZRV_COINCIDENT, 0.0, b2, nb2, c0, n0);
    }
    constrain(ZRV_COINCIDENT, 0.0, a1, na1, dc, nd);
    constrain(ZRV_COINCIDENT, 0.0, a2, na2, dc, nd);
    constrain(ZRV_COINCIDENT, 0.0, b1, nb1, ec, ne);
    constrain(ZRV_COINCIDENT, 0.0, b2, nb2, ec, ne);
    // The line through p and q (drawn a little off), with both incidences.
    // Every incidence with these lines is watched: which crossing the rule names first follows the
    // order it collects C0's incidences in.
    std::vector<ZRV2_d_node*> watched;
    const auto line = [&](FakeGeometry* p, ZRV2_g_node* np, FakeGeometry* q, ZRV2_g_node* nq, ZRV2_g_node** nl,
                          ZRV2_d_node** q_on) {
      FakeGeometry* const l = app.add_line(p->x, p->y + 0.1, q->x - p->x + 0.1, q->y - p->y);
      *nl = add(l);
      watched.push_back(constrain(ZRV_COINCIDENT, 0.0, p, np, l, *nl));
      *q_on = constrain(ZRV_COINCIDENT, 0.0, q, nq, l, *nl);
      watched.push_back(*q_on);
      return l;
    };
    std::vector<std::pair<FakeGeometry*, FakeGeometry*>> parallels;
    ZRV2_d_node* q_on = nullptr;
    ZRV2_g_node* ln1 = nullptr;
    ZRV2_g_node* ln2 = nullptr;
    if (c.chords) {
      FakeGeometry* const l1 = line(a1, na1, b1, nb1, &ln1, &q_on);
      FakeGeometry* const l2 = line(b2, nb2, a2, na2, &ln2, &q_on);
      constrain(ZRV_PARALLEL, 0.0, l1, ln1, l2, ln2);
      parallels.emplace_back(l1, l2);
    }
    if (c.radii) {
      ZRV2_g_node* ln3 = nullptr;
      ZRV2_g_node* ln4 = nullptr;
      FakeGeometry* const l1 = line(a1, na1, d, md, &ln1, &q_on);
      FakeGeometry* const l2 = line(b2, nb2, e, me, &ln2, &q_on);
      FakeGeometry* const l3 = line(a2, na2, d, md, &ln3, &q_on);
      FakeGeometry* const l4 = line(e, me, b1, nb1, &ln4, &q_on);
      constrain(ZRV_PARALLEL, 0.0, l1, ln1, l2, ln2);
      constrain(ZRV_PARALLEL, 0.0, l3, ln3, l4, ln4);
      parallels.emplace_back(l1, l2);
      parallels.emplace_back(l3, l4);
    }
    evaluate();
    int released = 0;
    for (ZRV2_d_node* w : watched) released += observer.status(w) == PRUNED ? 1 : 0;
    EXPECT_EQ(released, c.released);
    if (c.released > 0) {
      for (ZRV2_d_node* w : watched) EXPECT_EQ(ZRV_status_d(h, w), D_SOLVED);
      // Measured: both circles of C0's radius, the crossings on both circles, the lines parallel.
      EXPECT_NEAR(dc->radius, r, kTol);
      EXPECT_NEAR(ec->radius, r, kTol);
      for (FakeGeometry* a : {a1, a2}) EXPECT_NEAR(gap(a, dc), r, kTol);
      for (FakeGeometry* b : {b1, b2}) EXPECT_NEAR(gap(b, ec), r, kTol);
      for (FakeGeometry* q : {a1, a2, b1, b2}) EXPECT_NEAR(gap(q, c0), r, kTol);
      for (const auto& [x, y] : parallels) EXPECT_NEAR(cos_between(x, y), 1.0, kTol);
    }
    clear();
  }
}

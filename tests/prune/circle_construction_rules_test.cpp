// Constructions with several circles in which one incidence follows from the rest: two circles of
// a circle's radius centred on it, whose crossings with it pair up on parallel chords. Each
// sketch is built through the ZRV_ interface from moved positions; the release is read from the
// pass's observer and the solved sketch is measured here. (The radius reflected through a circle is
// shown in the circle rule set's tests.)

#include <gtest/gtest.h>

#include <cmath>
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
};

}  // namespace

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

// Axis symmetry of point triples, on sketches built through the ZRV_ interface and solved from moved
// starts. P (fixed), Q and R lie at 2 from the fixed point O; Q mirrors P about A1, R mirrors Q about
// A2 and P about A3, the three fixed axes meeting in O. The lines X, Y and Z join P, Q and R to O
// and mirror each other about the same axes; a circle of radius 3 centred on each axis passes
// through its mirrored pair and through a point on that axis. Two mirrors and O place the third
// pair, so the three point symmetries and the third point's coincidence with its line through O are
// released at the triple rule (which point is third depends on the walk's order).
//
// The figure keeps redundancies that other rules own (two lines through O mirrored about an axis
// through O repeat the coincidence with O), so these tests read the pass's decisions and do not
// expect the solve to succeed.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

struct G {
  FakeGeometry* g;
  ZRV2_g_node* n;
};

class AxisSymmetryPointsSketch : public zrv_test::SymmetrySketch {
 protected:
  G point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  G line_at(double x, double y, double degrees, bool fixed = false) {
    const double r = degrees * M_PI / 180.0;
    FakeGeometry* const g = app.add_line(x, y, std::cos(r), std::sin(r));
    return {g, add(g, fixed)};
  }
  G circle(double x, double y, double radius) {
    FakeGeometry* const g = app.add_circle(x, y, radius);
    return {g, add(g)};
  }
  ZRV2_d_node* on(G a, G b) { return constrain(ZRV_COINCIDENT, 0.0, a.g, a.n, b.g, b.n); }
  ZRV2_d_node* mirror(G a, G b, G axis) { return SymmetrySketch::mirror(a.g, a.n, b.g, b.n, axis.n); }
  // A circle of radius 3 through a and b, centred on the axis, with a point of it on the axis.
  G pair_circle(G a, G b, G axis, double cx, double cy, bool same_centre_as_m = false) {
    const G c = circle(cx + 0.3, cy - 0.2, 2.7);
    ASSERT_RADIUS(c);
    const G centre = same_centre_as_m ? m_centre : point(cx - 0.1, cy + 0.15);
    constrain(ZRV_CONCENTRIC, 0.0, centre.g, centre.n, c.g, c.n);
    if (!same_centre_as_m) on(centre, axis);
    const G e = point(cx + 2.0, cy + 2.5);
    on(e, axis);
    on(e, c);
    on(a, c);
    on(b, c);
    if (m_centre.g == nullptr) m_centre = centre;
    return c;
  }
  void ASSERT_RADIUS(G c) { EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, c.g), c.n), nullptr); }

  // Builds the figure; `circles` of the three pair circles are made, the third sharing the first's
  // centre when `shared_centre`.
  void build(int circles = 3, bool shared_centre = false) {
    o = point(0, 0, true);
    a1 = line_at(0, 0, 135, true);
    a2 = line_at(0, 0, 60, true);
    a3 = line_at(0, 0, 15, true);
    p = point(0, 2, true);
    // Starts moved off the answer Q (-2, 0), R (1, -sqrt 3).
    q = point(-1.7, 0.4);
    r = point(1.3, -1.5);
    x = line_at(0.1, 0.5, 85);
    y = line_at(-0.5, 0.2, 8);
    z = line_at(0.4, -0.6, -55);
    for (G axis : {a1, a2, a3}) on(o, axis);
    px = on(p, x);
    on(o, x);
    qy = on(q, y);
    on(o, y);
    rz = on(r, z);
    on(o, z);
    s_pq = mirror(p, q, a1);
    s_qr = mirror(q, r, a2);
    s_pr = mirror(p, r, a3);
    l_xy = mirror(x, y, a1);
    l_yz = mirror(y, z, a2);
    l_xz = mirror(x, z, a3);
    if (circles > 0) pair_circle(p, q, a1, -1.9, 1.9);
    if (circles > 1) pair_circle(q, r, a2, 1.3, 2.2);
    if (circles > 2) pair_circle(p, r, a3, 2.6, 0.7, shared_centre);
  }

  G o{}, a1{}, a2{}, a3{}, p{}, q{}, r{}, x{}, y{}, z{}, m_centre{};
  ZRV2_d_node *px = nullptr, *qy = nullptr, *rz = nullptr, *s_pq = nullptr, *s_qr = nullptr, *s_pr = nullptr;
  ZRV2_d_node *l_xy = nullptr, *l_yz = nullptr, *l_xz = nullptr;
};

TEST_F(AxisSymmetryPointsSketch, ClosedTripleReleasesThreeSymmetriesAndOneCoincidence) {
  build();
  evaluate();
  for (ZRV2_d_node* d : {s_pq, s_qr, s_pr}) {
    EXPECT_EQ(watcher.state(d), 0);
    EXPECT_EQ(watcher.fell_at(d), tail(25));
  }
  int coincidences = 0;
  for (ZRV2_d_node* d : {px, qy, rz}) coincidences += watcher.released_at_position(d) == tail(25) ? 1 : 0;
  EXPECT_EQ(coincidences, 1);
  // The line symmetries and the circles' constraints are not the rule's to release.
  for (ZRV2_d_node* d : {l_xy, l_yz, l_xz}) EXPECT_NE(watcher.fell_at(d), tail(25));
  for (const auto& [d, at] : watcher.released_at) {
    if (d != px && d != qy && d != rz) {
      EXPECT_NE(at, tail(25));
    }
  }
}

TEST_F(AxisSymmetryPointsSketch, NearMissesReleaseNothing) {
  struct Case {
    const char* name;
    int circles;
    bool shared_centre;
  };
  for (const Case& c : {Case{"two circles only", 2, false}, Case{"third circle on the first centre", 3, true}}) {
    SCOPED_TRACE(c.name);
    build(c.circles, c.shared_centre);
    evaluate();
    for (ZRV2_d_node* d : {s_pq, s_qr, s_pr}) EXPECT_NE(watcher.fell_at(d), tail(25));
    for (const auto& [d, at] : watcher.released_at) EXPECT_NE(at, tail(25));
    clear();
    watcher = zrv_test::StarWatcher();
    m_centre = G{};
  }
}

}  // namespace

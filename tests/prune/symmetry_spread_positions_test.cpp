// Symmetry spread by two mirrored pairs of ties, decided on current positions, through the ZRV_
// interface from moved starts. The fixed circle A (centre (-5, 2), radius 3) and B mirror each other
// about the fixed axis Y (x = 0), and so do the fixed line L (through (-5, 0) at 45 degrees) and M.
// G lies on A and on L, H on B and on M: each has two places, and H is G's mirror image only on the
// mirrored one. From a start near that place the spread rule adds the symmetry of G and H (H's two
// ties go as repeats of it); from a start near the other place nothing is added and H stays there.
// The test measures the solved positions itself.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

class SpreadByTwoTies : public zrv_test::SymmetrySketch {
 protected:
  int spread_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(40));
    return it != watcher.changes.end() ? it->second : 0;
  }
  static double off_line(const FakeGeometry* l, const FakeGeometry* p) { return zrv_test::line_offset(l, p->x, p->y); }
  static double off_circle(const FakeGeometry* c, const FakeGeometry* p) {
    return std::hypot(p->x - c->x, p->y - c->y) - c->radius;
  }
};

TEST_F(SpreadByTwoTies, MirroredPlaceGainsTheSymmetryOtherPlaceKeepsItsTies) {
  // The two places of G on A and L: (-5 + t, t) with t = 1 +- sqrt(14) / 2.
  const double t1 = 1.0 + std::sqrt(14.0) / 2.0, t2 = 1.0 - std::sqrt(14.0) / 2.0;
  struct Case {
    double hx, hy;  // H's start
    bool mirrored;
  };
  for (const Case c : {Case{2.3, 3.0, true}, Case{5.7, -0.7, false}}) {
    SCOPED_TRACE(c.mirrored ? "start near the mirrored place" : "start near the other place");
    const double r = std::sqrt(0.5);
    FakeGeometry* const y = app.add_line(0, 0, 0, 1);
    FakeGeometry* const a = app.add_circle(-5, 2, 3);
    FakeGeometry* const b = app.add_circle(5.3, 1.7, 3.2);
    FakeGeometry* const l = app.add_line(-5, 0, r, r);
    FakeGeometry* const m = app.add_line(5.2, 0.1, r, -r);
    FakeGeometry* const g = app.add_point(-2.0, 2.7);
    FakeGeometry* const hp = app.add_point(c.hx, c.hy);
    ZRV2_g_node* const ny = add(y, true);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const ng = add(g);
    ZRV2_g_node* const nh = add(hp);
    mirror(a, na, b, nb, ny);
    mirror(l, nl, m, nm, ny);
    ZRV2_d_node* const g_on_a = constrain(ZRV_COINCIDENT, 0, g, ng, a, na);
    ZRV2_d_node* const g_on_l = constrain(ZRV_COINCIDENT, 0, g, ng, l, nl);
    ZRV2_d_node* const h_on_b = constrain(ZRV_COINCIDENT, 0, hp, nh, b, nb);
    ZRV2_d_node* const h_on_m = constrain(ZRV_COINCIDENT, 0, hp, nh, m, nm);
    evaluate();
    EXPECT_EQ(spread_changes() > 0, c.mirrored);
    EXPECT_FALSE(watcher.released(g_on_a));
    EXPECT_FALSE(watcher.released(g_on_l));
    EXPECT_EQ(watcher.released(h_on_b), c.mirrored);
    EXPECT_EQ(watcher.released(h_on_m), c.mirrored);
    for (ZRV2_d_node* d : {g_on_a, g_on_l, h_on_b, h_on_m}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(g->x, -5.0 + t1, 1e-7);
    EXPECT_NEAR(g->y, t1, 1e-7);
    EXPECT_NEAR(off_line(l, g), 0.0, 1e-7);
    EXPECT_NEAR(off_circle(a, g), 0.0, 1e-7);
    EXPECT_NEAR(off_line(m, hp), 0.0, 1e-7);
    EXPECT_NEAR(off_circle(b, hp), 0.0, 1e-7);
    // B and M are the mirror images of A and L; H is G's mirror image or the other place.
    EXPECT_NEAR(b->x, 5.0, 1e-7);
    EXPECT_NEAR(b->y, 2.0, 1e-7);
    const double place = c.mirrored ? t1 : t2;
    EXPECT_NEAR(hp->x, 5.0 - place, 1e-7);
    EXPECT_NEAR(hp->y, place, 1e-7);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

// Three pairs: the circle G passes through the fixed points A (-4, 0), L (-6, 3) and N (-2, 4); H
// passes through their mirror images B, M and R about Y. The three ties take G's three freedoms, so
// the spread rule adds the symmetry of G and H and H's ties go as its repeats. When R is a point of
// its own (no mirror image of N), nothing is added and H keeps its three ties.
TEST_F(SpreadByTwoTies, CircleThroughThreeMirroredPointsGainsTheSymmetry) {
  // The circumcentre of A, L, N.
  const double ax = -4, ay = 0, lx = -6, ly = 3, nx = -2, ny = 4;
  const double dd = 2 * (ax * (ly - ny) + lx * (ny - ay) + nx * (ay - ly));
  const double ux =
      ((ax * ax + ay * ay) * (ly - ny) + (lx * lx + ly * ly) * (ny - ay) + (nx * nx + ny * ny) * (ay - ly)) / dd;
  const double uy =
      ((ax * ax + ay * ay) * (nx - lx) + (lx * lx + ly * ly) * (ax - nx) + (nx * nx + ny * ny) * (lx - ax)) / dd;
  const double radius = std::hypot(ax - ux, ay - uy);
  for (const bool mirrored_third : {true, false}) {
    SCOPED_TRACE(mirrored_third ? "R mirrors N" : "R a point of its own");
    FakeGeometry* const y = app.add_line(0, 0, 0, 1);
    FakeGeometry* const a = app.add_point(ax, ay);
    FakeGeometry* const l = app.add_point(lx, ly);
    FakeGeometry* const n = app.add_point(nx, ny);
    FakeGeometry* const b = app.add_point(4.2, 0.3);
    FakeGeometry* const m = app.add_point(5.7, 3.2);
    FakeGeometry* const r = mirrored_third ? app.add_point(2.3, 3.8) : app.add_point(3, 5);
    FakeGeometry* const g = app.add_circle(ux + 0.2, uy - 0.3, radius + 0.2);
    FakeGeometry* const hc = app.add_circle(-ux + 0.3, uy + 0.2, radius - 0.1);
    ZRV2_g_node* const ny_ = add(y, true);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const nn = add(n, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const nr = add(r, !mirrored_third);
    ZRV2_g_node* const ng = add(g);
    ZRV2_g_node* const nh = add(hc);
    mirror(a, na, b, nb, ny_);
    mirror(l, nl, m, nm, ny_);
    if (mirrored_third) mirror(n, nn, r, nr, ny_);
    ZRV2_d_node* const ties_g[3] = {constrain(ZRV_COINCIDENT, 0, a, na, g, ng),
                                    constrain(ZRV_COINCIDENT, 0, l, nl, g, ng),
                                    constrain(ZRV_COINCIDENT, 0, n, nn, g, ng)};
    ZRV2_d_node* const ties_h[3] = {constrain(ZRV_COINCIDENT, 0, b, nb, hc, nh),
                                    constrain(ZRV_COINCIDENT, 0, m, nm, hc, nh),
                                    constrain(ZRV_COINCIDENT, 0, r, nr, hc, nh)};
    evaluate();
    EXPECT_EQ(spread_changes() > 0, mirrored_third);
    int released_at_h = 0;
    for (ZRV2_d_node* d : ties_g) EXPECT_FALSE(watcher.released(d));
    for (ZRV2_d_node* d : ties_h) released_at_h += watcher.released(d) ? 1 : 0;
    if (mirrored_third) {
      EXPECT_GE(released_at_h, 1);
    } else {
      EXPECT_EQ(released_at_h, 0);
    }
    for (ZRV2_d_node* d : ties_g) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (ZRV2_d_node* d : ties_h) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(g->x, ux, 1e-7);
    EXPECT_NEAR(g->y, uy, 1e-7);
    EXPECT_NEAR(g->radius, radius, 1e-7);
    for (const FakeGeometry* p : {b, m, r}) EXPECT_NEAR(off_circle(hc, p), 0.0, 1e-7);
    if (mirrored_third) {
      EXPECT_NEAR(hc->x, -ux, 1e-7);
      EXPECT_NEAR(hc->y, uy, 1e-7);
      EXPECT_NEAR(hc->radius, radius, 1e-7);
    }
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

}  // namespace

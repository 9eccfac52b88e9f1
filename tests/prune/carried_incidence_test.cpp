// Incidences the symmetry rule carries across an axis, on sketches built through the ZRV_ interface
// and solved from moved starts. A line square to the axis is its own mirror image, so a point on it
// puts the point's mirror image on it too. The model's own incidence stays when the carried copy is
// later found implied and released.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// Distance from (x, y) to the line of g.
double off_line(const FakeGeometry* g, double x, double y) { return std::fabs(zrv_test::line_offset(g, x, y)); }

class CarriedIncidenceSketch : public zrv_test::SymmetrySketch {
 protected:
  // A fixed vertical axis X; P fixed at (2, 1) and its free image Q; a free line F through P square
  // to the axis; a circle K centred on the axis and on F, through P; a line L through Q parallel to
  // the axis and tangent to K. Every free geometry starts away from where it ends.
  void build() {
    x = app.add_line(0, 0, 0, 1);
    p = app.add_point(2, 1);
    q = app.add_point(-1.6, 1.4);
    z = app.add_point(0.3, 0.7);
    f = app.add_line(0.2, 0.9, 0.995, 0.0998);
    l = app.add_line(-2.3, 0.2, 0.0995, 0.995);
    k = app.add_circle(0.4, 1.3, 1.5);
    nx = add(x, true);
    np = add(p, true);
    nq = add(q);
    nz = add(z);
    nf = add(f);
    nl = add(l);
    nk = add(k);
    mirror(p, np, q, nq, nx);
    constrain(ZRV_CONCENTRIC, 0.0, z, nz, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, z, nz, x, nx);
    p_on_f = constrain(ZRV_COINCIDENT, 0.0, p, np, f, nf);
    constrain(ZRV_COINCIDENT, 0.0, z, nz, f, nf);
    constrain(ZRV_PERPENDICULAR, 0.0, f, nf, x, nx);
    constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, l, nl);
    constrain(ZRV_PARALLEL, 0.0, l, nl, x, nx);
    touch = constrain(ZRV_TANGENT, 0.0, l, nl, k, nk);
  }
  // Measured on the solved sketch: Q mirrors P, F is the line y = 1 through P and Q, K is centred at
  // (0, 1) with radius 2 through P, L is the line x = -2 through Q and touches K.
  void expect_solved() {
    EXPECT_NEAR(q->x, -2.0, kTol);
    EXPECT_NEAR(q->y, 1.0, kTol);
    EXPECT_NEAR(off_line(f, 2.0, 1.0), 0.0, kTol);
    EXPECT_NEAR(off_line(f, -2.0, 1.0), 0.0, kTol);
    EXPECT_NEAR(k->x, 0.0, kTol);
    EXPECT_NEAR(k->y, 1.0, kTol);
    EXPECT_NEAR(std::hypot(p->x - k->x, p->y - k->y), k->radius, kTol);
    EXPECT_NEAR(off_line(l, -2.0, 1.0), 0.0, kTol);
    EXPECT_NEAR(off_line(l, -2.0, 5.0), 0.0, kTol);
    EXPECT_NEAR(off_line(l, k->x, k->y), k->radius, kTol);
  }

  FakeGeometry *x = nullptr, *p = nullptr, *q = nullptr, *z = nullptr, *f = nullptr, *l = nullptr, *k = nullptr;
  ZRV2_g_node *nx = nullptr, *np = nullptr, *nq = nullptr, *nz = nullptr, *nf = nullptr, *nl = nullptr, *nk = nullptr;
  ZRV2_d_node *p_on_f = nullptr, *touch = nullptr;
};

}  // namespace

// The copy "Q on F" the rule carries from "P on F" is implied by the tangency at Q and is released;
// "P on F" is what the copy came from and must stay, so the tangency is the constraint that goes.
TEST_F(CarriedIncidenceSketch, ReleasedCopyLeavesItsSourceInPlace) {
  build();
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_FALSE(watcher.released(p_on_f));
  EXPECT_TRUE(watcher.released(touch));
  EXPECT_EQ(ZRV_status_d(h, p_on_f), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, touch), D_SOLVED);
  expect_solved();
}

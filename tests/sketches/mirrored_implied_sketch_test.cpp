// Constraints that a symmetry implies, given beside it, through the ZRV_ interface from moved starts:
// the mirror image of a model constraint between mirrored geometries is released as implied, the
// model constraint stays, and the sketch solves. The test measures the solved geometry itself.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prune/ellipse_symmetry_fixture.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

using MirroredImpliedSketch = zrv_test::EllipseSymmetrySketch;

// A fixed axis X (x = 0) and a fixed line A through (1, 0) along (0.6, 0.8); Q mirrors P, and P lies
// on A at distance 2 from X, so P ends at (2, 4/3) and Q at (-2, 4/3). P lies on a free line that is
// either A, whose mirror image B is free, or a free line F square to X and so its own image; Q on the
// image of that line (B or F) is given too. On F the over-definition is not the copy "Q on F": P and
// Q on F with F square to X already say that the joining line of P and Q is square to X, which is the
// direction part of the symmetry. The symmetry gives that part up to the stated right angle, and from
// then on no longer maps P onto Q across F, so "Q on F" is no image of "P on F" and both stay.
TEST_F(MirroredImpliedSketch, IncidenceOfTheMirrorImageOnTheImageLineIsImplied) {
  for (bool square : {false, true}) {
    SCOPED_TRACE(square ? "line square to the axis" : "mirrored line");
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const a = app.add_line(1, 0, 0.6, 0.8);
    FakeGeometry* const b = app.add_line(-1.2, 0.1, -0.55, 0.835);
    FakeGeometry* const f = app.add_line(0.2, 1.5, 0.995, 0.0998);
    FakeGeometry* const p = app.add_point(1.7, 1.1);
    FakeGeometry* const q = app.add_point(-1.4, 0.8);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nf = add(f);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nq = add(q);
    mirror(a, na, b, nb, nx);
    mirror(p, np, q, nq, nx);
    ZRV2_d_node* const p_on_a = constrain(ZRV_COINCIDENT, 0, p, np, a, na);
    constrain(ZRV_DISTANCE, 2.0, p, np, x, nx);
    constrain(ZRV_PERPENDICULAR, 0, f, nf, x, nx);
    ZRV2_d_node* model = nullptr;
    ZRV2_d_node* image = nullptr;
    if (square) {
      model = constrain(ZRV_COINCIDENT, 0, p, np, f, nf);
      image = constrain(ZRV_COINCIDENT, 0, q, nq, f, nf);
    } else {
      model = p_on_a;
      image = constrain(ZRV_COINCIDENT, 0, q, nq, b, nb);
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_FALSE(watcher.released(model));
    EXPECT_NE(watcher.released(image), square);
    EXPECT_EQ(ZRV_status_d(h, model), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, image), D_SOLVED);
    EXPECT_NEAR(p->x, 2.0, kTol);
    EXPECT_NEAR(p->y, 4.0 / 3.0, kTol);
    EXPECT_NEAR(q->x, -2.0, kTol);
    EXPECT_NEAR(q->y, 4.0 / 3.0, kTol);
    // B is the line through (-1, 0) along (-0.6, 0.8).
    EXPECT_NEAR(zrv_test::line_offset(b, -1.0, 0.0), 0.0, kTol);
    EXPECT_NEAR(zrv_test::line_offset(b, -1.6, 0.8), 0.0, kTol);
    EXPECT_NEAR(zrv_test::line_offset(b, q->x, q->y), 0.0, kTol);
    if (square) {
      EXPECT_NEAR(zrv_test::line_offset(f, p->x, p->y), 0.0, kTol);
      EXPECT_NEAR(zrv_test::line_offset(f, q->x, q->y), 0.0, kTol);
    }
    clear();
  }
}

// A chain of mirrored pairs of ellipses about the fixed axis X (x = 0). The first left ellipse is fixed
// at (-3, 0), major radius 2 along x, minor radius 1; each further left ellipse has the same radii, its
// major direction square to X, its centre on the fixed line x = -3, and touches the one below. The
// right ellipses mirror them, and each right pair is given as tangent too. Left ellipse i ends centred
// at (-3, 2i), its image at (3, 2i): the pairs touch at their top and bottom points.
TEST_F(MirroredImpliedSketch, TangencyOfMirroredPairsOfEllipsesIsImplied) {
  for (int pairs : {2, 3}) {
    SCOPED_TRACE(pairs);
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const l = app.add_line(-3, 0, 0, 1);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const nl = add(l, true);
    FakeGeometry* e[3][2] = {};
    ZRV2_g_node* ne[3][2] = {};
    std::vector<ZRV2_d_node*> model, images;
    for (int i = 0; i < pairs; ++i) {
      e[i][0] = i == 0 ? zrv_test::add_ellipse(app, -3, 0, 1, 0, 2, 1)
                       : zrv_test::add_ellipse(app, -3.05, 2.1 * i + 0.05, 0.995, 0.0998, 2.1, 0.9);
      e[i][1] = zrv_test::add_ellipse(app, 3.1 + 0.05 * i, 2.0 * i + 0.1, 1, 0.02, 2.1, 1.05);
      ne[i][0] = add(e[i][0], i == 0);
      ne[i][1] = add(e[i][1]);
      mirror(e[i][0], ne[i][0], e[i][1], ne[i][1], nx);
      if (i == 0) continue;
      FakeGeometry* const z = app.add_point(-3.05, 2.0 * i + 0.1);
      ZRV2_g_node* const nz = add(z);
      constrain(ZRV_CONCENTRIC, 0, z, nz, e[i][0], ne[i][0]);
      constrain(ZRV_COINCIDENT, 0, z, nz, l, nl);
      EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_MAJOR_RADIUS, 2, e[i][0]), ne[i][0]), nullptr);
      EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_MINOR_RADIUS, 1, e[i][0]), ne[i][0]), nullptr);
      constrain(ZRV_PERPENDICULAR, 0, e[i][0], ne[i][0], x, nx);
      model.push_back(constrain(ZRV_TANGENT, 0, e[i - 1][0], ne[i - 1][0], e[i][0], ne[i][0]));
      images.push_back(constrain(ZRV_TANGENT, 0, e[i - 1][1], ne[i - 1][1], e[i][1], ne[i][1]));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : model) EXPECT_FALSE(watcher.released(d));
    for (ZRV2_d_node* d : images) EXPECT_TRUE(watcher.released(d));
    for (ZRV2_d_node* d : images) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (int i = 0; i < pairs; ++i) {
      for (int side = 0; side < 2; ++side) {
        const FakeGeometry* const g = e[i][side];
        EXPECT_NEAR(g->x, side == 0 ? -3.0 : 3.0, kTol);
        EXPECT_NEAR(g->y, 2.0 * i, kTol);
        EXPECT_NEAR(std::fabs(g->dx), 1.0, kTol);
        EXPECT_NEAR(g->dy, 0.0, kTol);
        EXPECT_NEAR(g->radius, 2.0, kTol);
        EXPECT_NEAR(zrv_test::ellipse_minor_radii()[g], 1.0, kTol);
      }
    }
    clear();
  }
}

// An ellipse E through the fixed point P and its free image Q about the fixed axis X (x = 0), with
// its major direction along X and radii 5 and 3: its centre lies on the axis, E ends centred at the
// origin and Q at P's mirror image.
TEST_F(MirroredImpliedSketch, EllipseThroughMirroredPointsIsCentredOnTheAxis) {
  const double px = 3.0 * std::cos(0.6), py = 5.0 * std::sin(0.6);
  FakeGeometry* const x = app.add_line(0, 0, 0, 1);
  FakeGeometry* const p = app.add_point(px, py);
  FakeGeometry* const q = app.add_point(-px + 0.2, py - 0.1);
  FakeGeometry* const e = zrv_test::add_ellipse(app, 0.15, -0.1, 0.03, 1, 4.8, 3.1);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const ne = add(e);
  mirror(p, np, q, nq, nx);
  constrain(ZRV_PARALLEL, 0, e, ne, x, nx);
  constrain(ZRV_COINCIDENT, 0, p, np, e, ne);
  constrain(ZRV_COINCIDENT, 0, q, nq, e, ne);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_MAJOR_RADIUS, 5, e), ne), nullptr);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_MINOR_RADIUS, 3, e), ne), nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const zrv_test::StatusReport& r : app.d_statuses) EXPECT_EQ(r.new_status, D_SOLVED);
  EXPECT_NEAR(q->x, -px, kTol);
  EXPECT_NEAR(q->y, py, kTol);
  EXPECT_NEAR(e->x, 0.0, kTol);
  EXPECT_NEAR(e->y, 0.0, kTol);
  EXPECT_NEAR(std::fabs(e->dy), 1.0, kTol);
  EXPECT_NEAR(e->radius, 5.0, kTol);
  EXPECT_NEAR(zrv_test::ellipse_minor_radii()[e], 3.0, kTol);
}

// A free circle C touching the fixed circle A about (-6, 0) and its free image B about the fixed axis
// X (x = 0), and the fixed circle P about (-3.6, 4.8) and its free image Q, all of radius 1. The
// images put C's centre on the axis: C ends centred at the origin with radius 5.
TEST_F(MirroredImpliedSketch, CircleTouchingTwoMirroredPairsIsCentredOnTheAxis) {
  FakeGeometry* const x = app.add_line(0, 0, 0, 1);
  FakeGeometry* const a = app.add_circle(-6, 0, 1);
  FakeGeometry* const b = app.add_circle(6.2, 0.1, 1.1);
  FakeGeometry* const p = app.add_circle(-3.6, 4.8, 1);
  FakeGeometry* const q = app.add_circle(3.5, 4.9, 0.9);
  FakeGeometry* const c = app.add_circle(0.2, 0.1, 4.8);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nc = add(c);
  mirror(a, na, b, nb, nx);
  mirror(p, np, q, nq, nx);
  constrain(ZRV_TANGENT, 0, a, na, c, nc);
  constrain(ZRV_TANGENT, 0, b, nb, c, nc);
  constrain(ZRV_TANGENT, 0, p, np, c, nc);
  constrain(ZRV_TANGENT, 0, q, nq, c, nc);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const zrv_test::StatusReport& r : app.d_statuses) EXPECT_EQ(r.new_status, D_SOLVED);
  EXPECT_NEAR(b->x, 6.0, kTol);
  EXPECT_NEAR(b->y, 0.0, kTol);
  EXPECT_NEAR(b->radius, 1.0, kTol);
  EXPECT_NEAR(q->x, 3.6, kTol);
  EXPECT_NEAR(q->y, 4.8, kTol);
  EXPECT_NEAR(q->radius, 1.0, kTol);
  EXPECT_NEAR(c->x, 0.0, kTol);
  EXPECT_NEAR(c->y, 0.0, kTol);
  EXPECT_NEAR(c->radius, 5.0, kTol);
}

}  // namespace

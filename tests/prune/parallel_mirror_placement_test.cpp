// A line held parallel to a fixed axis whose mirror image is held parallel to the axis as well, so
// that the symmetry star says no more than where the image lies. The image is then governed by its
// PARALLEL and the position part of its mirror spoke: its direction comes from the axis, its place
// from the mirror of its partner. Built through the ZRV_ interface and solved from moved starts; the
// tests measure the lines and points themselves.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// Distance of (x, y) from the line.
double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}
// Sine of the angle between two lines.
double skew(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}

class ParallelImageSketch : public zrv_test::PruneSketch {
 protected:
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
};

// X is the fixed axis x = 0; D passes through the fixed point (2, 0.5) and is held parallel to X; H
// mirrors D about X and is held parallel to X by the user too; a point U lies on H, free or at a
// distance of 3 from the fixed point (-5, 2.4). H is the line x = -2 in every case; the user's
// PARALLEL on H says what the star already says and is the one given up.
TEST_F(ParallelImageSketch, ImageHeldParallelToTheAxisIsPlacedAtTheMirrorPosition) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "point on the image held" : "point on the image free");
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const p = app.add_point(2, 0.5);
    FakeGeometry* const q = app.add_point(-5, 2.4);
    FakeGeometry* const d = app.add_line(2.1, 0, 0.1, 1);
    FakeGeometry* const image = app.add_line(-1.8, 0, -0.1, 1);
    FakeGeometry* const u = app.add_point(-2.2, 2.4);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const nq = add(q, true);
    ZRV2_g_node* const nd = add(d);
    ZRV2_g_node* const nh = add(image);
    ZRV2_g_node* const nu = add(u);
    symmetric(d, nd, image, nh, nx);
    ZRV2_d_node* const through = constrain(ZRV_COINCIDENT, 0.0, p, np, d, nd);
    ZRV2_d_node* const along = constrain(ZRV_PARALLEL, 0.0, d, nd, x, nx);
    ZRV2_d_node* const image_along = constrain(ZRV_PARALLEL, 0.0, image, nh, x, nx);
    ZRV2_d_node* const on_image = constrain(ZRV_COINCIDENT, 0.0, u, nu, image, nh);
    if (held) constrain(ZRV_DISTANCE, 3.0, u, nu, q, nq);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* c : {through, along, on_image}) {
      EXPECT_FALSE(observer.released(c));
      EXPECT_EQ(ZRV_status_d(h, c), D_SOLVED);
    }
    EXPECT_NE(ZRV_status_d(h, image_along), D_NOT_CONSISTENT);
    EXPECT_EQ(ZRV_status_g(h, nd), G_WELL_DEFINED);
    EXPECT_EQ(ZRV_status_g(h, nh), G_WELL_DEFINED);
    EXPECT_EQ(ZRV_status_g(h, nu), held ? G_WELL_DEFINED : G_UNDER_DEFINED);
    EXPECT_NEAR(skew(d, x), 0.0, kTol);
    EXPECT_NEAR(off_line(2.0, 0.5, d), 0.0, kTol);
    EXPECT_NEAR(skew(image, x), 0.0, kTol);
    EXPECT_NEAR(off_line(-2.0, 0.0, image), 0.0, kTol);
    EXPECT_NEAR(off_line(u->x, u->y, image), 0.0, kTol);
    if (held) EXPECT_NEAR(std::hypot(u->x - q->x, u->y - q->y), 3.0, kTol);
    clear();
  }
}

}  // namespace

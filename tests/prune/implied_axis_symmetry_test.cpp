// A line held parallel to a fixed axis and its mirror image, built through the ZRV_ interface and
// solved from moved starts. The image is parallel to the axis too: the symmetry rule states that
// PARALLEL and the star keeps its position part, which places the image beside the PARALLEL, so the
// image lands at the mirror position and is reported well defined, whatever else lies on it.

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
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}

class ParallelMirrorSketch : public zrv_test::PruneSketch {
 protected:
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
};

// X is the fixed axis x = 0; D passes through the fixed point (2, 0.5) and is held parallel to X; H
// mirrors D about X, and a point U lies on H, either free or at a distance of 3 from the fixed point
// (-5, 2.4). H is the line x = -2 in both cases.
TEST_F(ParallelMirrorSketch, ImageOfALineParallelToTheAxisIsPlacedAtTheMirrorPosition) {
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
    ZRV2_d_node* const mirror = symmetric(d, nd, image, nh, nx);
    ZRV2_d_node* const through = constrain(ZRV_COINCIDENT, 0.0, p, np, d, nd);
    ZRV2_d_node* const along = constrain(ZRV_PARALLEL, 0.0, d, nd, x, nx);
    ZRV2_d_node* const on_image = constrain(ZRV_COINCIDENT, 0.0, u, nu, image, nh);
    if (held) constrain(ZRV_DISTANCE, 3.0, u, nu, q, nq);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // The SYMMETRIC constraint stands aside for its star, so only the others are watched for release.
    for (ZRV2_d_node* c : {through, along, on_image}) EXPECT_FALSE(observer.released(c));
    for (ZRV2_d_node* c : {mirror, through, along, on_image}) EXPECT_EQ(ZRV_status_d(h, c), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(h, nh), G_WELL_DEFINED);
    EXPECT_EQ(ZRV_status_g(h, nu), held ? G_WELL_DEFINED : G_UNDER_DEFINED);
    // Measured: both lines vertical, D through (2, 0.5), the image through (-2, 0) and U on it.
    EXPECT_NEAR(std::fabs(d->dx), 0.0, kTol);
    EXPECT_NEAR(off_line(2.0, 0.5, d), 0.0, kTol);
    EXPECT_NEAR(std::fabs(image->dx), 0.0, kTol);
    EXPECT_NEAR(off_line(-2.0, 0.0, image), 0.0, kTol);
    EXPECT_NEAR(off_line(u->x, u->y, image), 0.0, kTol);
    if (held) {
      EXPECT_NEAR(std::hypot(u->x - q->x, u->y - q->y), 3.0, kTol);
    }
    clear();
  }
}

}  // namespace

// A line held parallel to a fixed axis and its mirror image. The image of a line parallel to the axis
// is parallel to the axis too, whether the user says so or the symmetry rule adds it; the symmetry
// star then keeps only its position part, and the image is governed by the PARALLEL and that part:
// its direction comes from the axis, its place from the mirror of its partner. Built through the
// ZRV_ interface and solved from moved starts; the tests measure the lines and points themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::line_cross;
using zrv_test::line_offset;

constexpr double kTol = 1e-7;

class ParallelImageSketch : public zrv_test::SymmetrySketch {};

// X is the fixed axis x = 0; D passes through the fixed point (2, 0.5) and is held parallel to X; H
// mirrors D about X; a point U lies on H, free or at a distance of 3 from the fixed point (-5, 2.4).
// The user holds H parallel to X as well, or leaves that to the symmetry rule. H is the line x = -2
// in every case; the star keeps only its position part and nothing the user gave is released but
// the PARALLEL on H, which repeats what the star and D's PARALLEL say.
TEST_F(ParallelImageSketch, ImageOfALineParallelToTheAxisIsPlacedAtTheMirrorPosition) {
  for (const bool user_parallel : {false, true}) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(user_parallel ? "image held parallel by the user" : "image parallel by the rule");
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
      ZRV2_d_node* const star = mirror(d, nd, image, nh, nx);
      ZRV2_d_node* const through = constrain(ZRV_COINCIDENT, 0.0, p, np, d, nd);
      ZRV2_d_node* const along = constrain(ZRV_PARALLEL, 0.0, d, nd, x, nx);
      ZRV2_d_node* const image_along = user_parallel ? constrain(ZRV_PARALLEL, 0.0, image, nh, x, nx) : nullptr;
      ZRV2_d_node* const on_image = constrain(ZRV_COINCIDENT, 0.0, u, nu, image, nh);
      if (held) constrain(ZRV_DISTANCE, 3.0, u, nu, q, nq);
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_EQ(watcher.state(star), 1);
      for (ZRV2_d_node* c : {through, along, on_image}) {
        EXPECT_FALSE(watcher.released(c));
        EXPECT_EQ(ZRV_status_d(h, c), D_SOLVED);
      }
      EXPECT_EQ(ZRV_status_d(h, star), D_SOLVED);
      if (image_along != nullptr) {
        EXPECT_NE(ZRV_status_d(h, image_along), D_NOT_CONSISTENT);
      }
      EXPECT_EQ(ZRV_status_g(h, nd), G_WELL_DEFINED);
      EXPECT_EQ(ZRV_status_g(h, nh), G_WELL_DEFINED);
      EXPECT_EQ(ZRV_status_g(h, nu), held ? G_WELL_DEFINED : G_UNDER_DEFINED);
      // Measured: both lines vertical, D through (2, 0.5), the image through (-2, 0) and U on it.
      EXPECT_NEAR(line_cross(d, x), 0.0, kTol);
      EXPECT_NEAR(line_offset(d, 2.0, 0.5), 0.0, kTol);
      EXPECT_NEAR(line_cross(image, x), 0.0, kTol);
      EXPECT_NEAR(line_offset(image, -2.0, 0.0), 0.0, kTol);
      EXPECT_NEAR(line_offset(image, u->x, u->y), 0.0, kTol);
      if (held) {
        EXPECT_NEAR(std::hypot(u->x - q->x, u->y - q->y), 3.0, kTol);
      }
      clear();
      watcher = zrv_test::StarWatcher();
      h->manager->root_system->prune_observer = &watcher;
    }
  }
}

// Near miss: D turned 30 degrees off the axis. Its image is not parallel to the axis, so the star
// stays whole, nothing is released, and the image lands at the mirror of D with U on it.
TEST_F(ParallelImageSketch, ImageOfALineAcrossTheAxisKeepsTheWholeStar) {
  FakeGeometry* const x = app.add_line(0, 0, 0, 1);
  FakeGeometry* const p = app.add_point(2, 0.5);
  FakeGeometry* const d = app.add_line(2.1, 0, 0.45, 0.9);
  FakeGeometry* const image = app.add_line(-1.8, 0, -0.4, 0.9);
  FakeGeometry* const u = app.add_point(-2.2, 2.4);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const nh = add(image);
  ZRV2_g_node* const nu = add(u);
  ZRV2_d_node* const star = mirror(d, nd, image, nh, nx);
  ZRV2_d_node* const through = constrain(ZRV_COINCIDENT, 0.0, p, np, d, nd);
  ZRV2_d_node* const turned = constrain(ZRV_ANGLE, std::numbers::pi / 6.0, d, nd, x, nx);
  ZRV2_d_node* const on_image = constrain(ZRV_COINCIDENT, 0.0, u, nu, image, nh);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(watcher.state(star), 3);
  for (ZRV2_d_node* c : {star, through, turned, on_image}) {
    EXPECT_FALSE(watcher.released(c));
    EXPECT_EQ(ZRV_status_d(h, c), D_SOLVED);
  }
  EXPECT_EQ(ZRV_status_g(h, nh), G_WELL_DEFINED);
  // Measured: D through (2, 0.5) at 30 degrees to X; the image through (-2, 0.5), mirrored.
  EXPECT_NEAR(line_cross(d, x), 0.5, kTol);
  EXPECT_NEAR(line_offset(d, 2.0, 0.5), 0.0, kTol);
  EXPECT_NEAR(line_offset(image, -2.0, 0.5), 0.0, kTol);
  EXPECT_NEAR(std::fabs(image->dx + d->dx), 0.0, kTol);
  EXPECT_NEAR(std::fabs(image->dy - d->dy), 0.0, kTol);
  EXPECT_NEAR(line_offset(image, u->x, u->y), 0.0, kTol);
}

}  // namespace

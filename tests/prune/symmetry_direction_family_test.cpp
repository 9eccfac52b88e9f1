// Direction families of mirrored lines through the ZRV_ interface, solved from moved starts. Two
// pairs of lines mirrored about one axis, with the first lines of the pairs parallel and the second
// lines parallel: the direction part of one of the two stars follows from the other star and the two
// parallels, so the symmetry-chain tail takes that part away and the sketch solves. With only the
// first lines parallel the symmetry rule makes the second lines parallel, which comes to the same.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::line_cross;
using zrv_test::line_offset;
using zrv_test::reflect;

class DirectionFamilyTest : public zrv_test::SymmetrySketch {
 protected:
  // A fixed vertical axis; L1 and M1 turn about fixed points at (1, 0) and (3, 0); L2 and M2, their
  // mirror images, start away from where they belong.
  void build() {
    x = app.add_line(0, 0, 0, 1);
    l1 = app.add_line(1, 0, 1, 1);
    l2 = app.add_line(-1.2, 0.3, -1, 1.1);
    m1 = app.add_line(3, 0, 1.1, 0.9);
    m2 = app.add_line(-3, 0.2, -0.8, 1);
    FakeGeometry* const f1 = app.add_point(1, 0);
    FakeGeometry* const f2 = app.add_point(3, 0);
    nx = add(x, true);
    n_l1 = add(l1);
    n_l2 = add(l2);
    n_m1 = add(m1);
    n_m2 = add(m2);
    ZRV2_g_node* const nf1 = add(f1, true);
    ZRV2_g_node* const nf2 = add(f2, true);
    constrain(ZRV_COINCIDENT, 0.0, f1, nf1, l1, n_l1);
    constrain(ZRV_COINCIDENT, 0.0, f2, nf2, m1, n_m1);
    first_pair = mirror(l1, n_l1, l2, n_l2, nx);
    second_pair = mirror(m1, n_m1, m2, n_m2, nx);
    firsts_parallel = constrain(ZRV_PARALLEL, 0.0, l1, n_l1, m1, n_m1);
  }
  // b is a's mirror image about the axis: a reflected point of a lies on b, directions agree.
  void expect_mirrored(const FakeGeometry* a, const FakeGeometry* b) {
    double rx = 0.0, ry = 0.0;
    reflect(x, a->x, a->y, rx, ry);
    EXPECT_NEAR(line_offset(b, rx, ry), 0.0, 1e-8);
    double dx = 0.0, dy = 0.0;
    reflect(x, a->x + a->dx, a->y + a->dy, dx, dy);
    FakeGeometry image = *b;
    image.dx = dx - rx;
    image.dy = dy - ry;
    EXPECT_NEAR(line_cross(&image, b) / std::hypot(image.dx, image.dy), 0.0, 1e-8);
  }

  FakeGeometry *x = nullptr, *l1 = nullptr, *l2 = nullptr, *m1 = nullptr, *m2 = nullptr;
  ZRV2_g_node *nx = nullptr, *n_l1 = nullptr, *n_l2 = nullptr, *n_m1 = nullptr, *n_m2 = nullptr;
  ZRV2_d_node *first_pair = nullptr, *second_pair = nullptr, *firsts_parallel = nullptr;
};

}  // namespace

TEST_F(DirectionFamilyTest, ParallelImagesOfParallelLinesTakeOneDirectionPart) {
  build();
  ZRV2_d_node* const seconds_parallel = constrain(ZRV_PARALLEL, 0.0, l2, n_l2, m2, n_m2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // Exactly one star keeps its direction part; the other keeps only its position part.
  const int first = watcher.state(first_pair);
  const int second = watcher.state(second_pair);
  EXPECT_EQ((first == 1 ? 1 : 0) + (second == 1 ? 1 : 0), 1) << first << " " << second;
  EXPECT_EQ((first == 3 ? 1 : 0) + (second == 3 ? 1 : 0), 1) << first << " " << second;
  EXPECT_EQ(watcher.fell_at(first == 1 ? first_pair : second_pair), tail(36));
  for (ZRV2_d_node* d : {first_pair, second_pair, firsts_parallel, seconds_parallel}) {
    EXPECT_FALSE(watcher.released(d));
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  // Measured on the solved lines.
  expect_mirrored(l1, l2);
  expect_mirrored(m1, m2);
  EXPECT_NEAR(line_cross(l1, m1), 0.0, 1e-8);
  EXPECT_NEAR(line_cross(l2, m2), 0.0, 1e-8);
  EXPECT_NEAR(line_offset(l1, 1.0, 0.0), 0.0, 1e-8);
  EXPECT_NEAR(line_offset(m1, 3.0, 0.0), 0.0, 1e-8);
}

TEST_F(DirectionFamilyTest, OnlyTheFirstLinesParallelCarriesTheParallelToTheImages) {
  build();
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // The symmetry rule makes the images parallel, so the tail takes one star's direction part.
  const int first = watcher.state(first_pair);
  const int second = watcher.state(second_pair);
  EXPECT_EQ((first == 1 ? 1 : 0) + (second == 1 ? 1 : 0), 1) << first << " " << second;
  EXPECT_EQ((first == 3 ? 1 : 0) + (second == 3 ? 1 : 0), 1) << first << " " << second;
  EXPECT_EQ(watcher.fell_at(first == 1 ? first_pair : second_pair), tail(36));
  for (ZRV2_d_node* d : {first_pair, second_pair, firsts_parallel}) {
    EXPECT_FALSE(watcher.released(d));
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  expect_mirrored(l1, l2);
  expect_mirrored(m1, m2);
  EXPECT_NEAR(line_cross(l1, m1), 0.0, 1e-8);
  EXPECT_NEAR(line_cross(l2, m2), 0.0, 1e-8);
  EXPECT_NEAR(line_offset(l1, 1.0, 0.0), 0.0, 1e-8);
  EXPECT_NEAR(line_offset(m1, 3.0, 0.0), 0.0, 1e-8);
}

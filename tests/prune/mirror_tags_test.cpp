// Mirror tags of symmetric lines, on sketches of parallel lines built through the ZRV_ interface and
// solved from moved starts. X (x = 0) and L1 (x = -1) are fixed; L2 mirrors L1 about X, Y mirrors X
// about L2 and Z mirrors L1 about L2. A fourth symmetry of L2 and Z about Y closes a cycle: any one
// of the four follows from the other three, so exactly one star is released at the line-tag rule.
// A fourth symmetry that places a new line W releases nothing. All lines are parallel to the axes,
// so every star that stays keeps its position part only.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

class MirrorTagsSketch : public zrv_test::SymmetrySketch {
 protected:
  struct Line {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  Line line(double x, double tilt, bool fixed = false) {
    FakeGeometry* const g = app.add_line(x, 0.0, tilt, std::sqrt(1.0 - tilt * tilt));
    return {g, add(g, fixed)};
  }
  ZRV2_d_node* mirror(Line a, Line b, Line axis) { return SymmetrySketch::mirror(a.g, a.n, b.g, b.n, axis.n); }
  void build() {
    x = line(0.0, 0.0, true);
    l1 = line(-1.0, 0.0, true);
    l2 = line(1.4, 0.1);
    y = line(2.3, -0.05);
    z = line(2.6, 0.08);
    s1 = mirror(l1, l2, x);
    s2 = mirror(x, y, l2);
    s3 = mirror(l1, z, l2);
  }
  // The line is vertical and crosses the x axis at `at`.
  static void expect_vertical_at(const FakeGeometry* g, double at) {
    EXPECT_NEAR(std::fabs(g->dx), 0.0, 1e-8) << g->name;
    EXPECT_NEAR(g->x - g->y * g->dx / g->dy, at, 1e-8) << g->name;
  }
  Line x{}, l1{}, l2{}, y{}, z{};
  ZRV2_d_node* s1 = nullptr;
  ZRV2_d_node* s2 = nullptr;
  ZRV2_d_node* s3 = nullptr;
};

TEST_F(MirrorTagsSketch, SymmetryWhoseImageCarriesThePredictedTagIsReleased) {
  build();
  ZRV2_d_node* const s4 = mirror(l2, z, y);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // The four symmetries close one cycle: exactly one of them is released. The propagation of
  // symmetries through symmetries (T31) meets the cycle before the line-tag rule (T34) does; either
  // may be the one that releases it. Every line is parallel to the axes, so the others keep only
  // their position part: their direction part is what the implied parallels state.
  int fell = 0;
  for (ZRV2_d_node* d : {s1, s2, s3, s4}) {
    if (watcher.state(d) != 0) {
      EXPECT_EQ(watcher.state(d), 1);
      continue;
    }
    ++fell;
    EXPECT_TRUE(watcher.fell_at(d) == tail(31) || watcher.fell_at(d) == tail(34)) << watcher.fell_at(d);
  }
  EXPECT_EQ(fell, 1);
  for (ZRV2_d_node* d : {s1, s2, s3, s4}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  expect_vertical_at(l2.g, 1.0);
  expect_vertical_at(y.g, 2.0);
  expect_vertical_at(z.g, 3.0);
}

TEST_F(MirrorTagsSketch, SymmetryPlacingANewLineReleasesNothing) {
  build();
  const Line w = line(4.6, 0.05);
  ZRV2_d_node* const s4 = mirror(l1, w, y);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // None is released; each keeps its position part (the directions follow from the parallels).
  for (ZRV2_d_node* d : {s1, s2, s3, s4}) {
    EXPECT_EQ(watcher.state(d), 1);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  expect_vertical_at(z.g, 3.0);
  expect_vertical_at(w.g, 5.0);
}

}  // namespace

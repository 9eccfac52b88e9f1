// Symmetry spread to neighbours, on sketches built through the ZRV_ interface from moved starts.
// A (fixed, centre (-3, 1), radius 1) and B mirror each other about the fixed axis x = 0; G (radius
// 2) is concentric with A and H with B. With G and H of equal radius nothing is left free in H that
// the mirror image of G would not fix, so the spread rule adds their symmetry; with H's radius its
// own (2.5) the pair is no mirror pair, nothing is added and the sketch solves.
//
// The added symmetry repeats H's concentric tie and the equal radii; releasing those is the work of
// the symmetry rule's mirrored-constraint pass, so the equal-radius case reads the spread rule's
// decision only.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

class SymmetrySpreadSketch : public zrv_test::SymmetrySketch {
 protected:
  int spread_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(40));
    return it != watcher.changes.end() ? it->second : 0;
  }
  void radius(FakeGeometry* c, ZRV2_g_node* n, double r) {
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, r, c), n), nullptr);
  }
  // The figure; H's radius is G's (EQUAL_RADIUS) or its own.
  void build(bool equal) {
    axis = app.add_line(0, 0, 0, 1);
    a = app.add_circle(-3, 1, 1);
    b = app.add_circle(2.6, 1.3, 1.2);
    g = app.add_circle(-2.8, 0.7, 1.7);
    hh = app.add_circle(3.3, 1.2, 2.4);
    ZRV2_g_node* const nx = add(axis, true);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const ng = add(g);
    ZRV2_g_node* const nh = add(hh);
    mirror(a, na, b, nb, nx);
    constrain(ZRV_CONCENTRIC, 0.0, g, ng, a, na);
    constrain(ZRV_CONCENTRIC, 0.0, hh, nh, b, nb);
    radius(g, ng, 2.0);
    if (equal) {
      constrain(ZRV_EQUAL_RADIUS, 0.0, g, ng, hh, nh);
    } else {
      radius(hh, nh, 2.5);
    }
  }
  FakeGeometry *axis = nullptr, *a = nullptr, *b = nullptr, *g = nullptr, *hh = nullptr;
};

TEST_F(SymmetrySpreadSketch, ConcentricCirclesOfEqualRadiusBecomeMirrorImages) {
  build(true);
  evaluate();
  EXPECT_GE(spread_changes(), 1);
}

TEST_F(SymmetrySpreadSketch, ConcentricCirclesOfTheirOwnRadiiAddNothingAndSolve) {
  build(false);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(spread_changes(), 0);
  for (const auto& [d, at] : watcher.released_at) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(b->x, 3.0, 1e-7);
  EXPECT_NEAR(b->y, 1.0, 1e-7);
  EXPECT_NEAR(b->radius, 1.0, 1e-7);
  EXPECT_NEAR(hh->x, 3.0, 1e-7);
  EXPECT_NEAR(hh->y, 1.0, 1e-7);
  EXPECT_NEAR(g->radius, 2.0, 1e-7);
  EXPECT_NEAR(hh->radius, 2.5, 1e-7);
}

}  // namespace

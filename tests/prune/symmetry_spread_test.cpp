// Symmetry spread to neighbours, on sketches built through the ZRV_ interface from moved starts.
// A (fixed, centre (-3, 1), radius 1) and B mirror each other about the fixed axis x = 0; G (radius
// 2) is concentric with A and H with B. With G and H of equal radius nothing is left free in H that
// the mirror image of G would not fix, so the spread rule adds their symmetry; with H's radius its
// own (2.5) the pair is no mirror pair, nothing is added and the sketch solves.
//
// The added symmetry repeats H's concentric tie and the equal radii; the symmetry rule's co-located
// pass, which runs before the spread rule, pairs such circles first when their radii are equal.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

class SymmetrySpreadSketch : public zrv_test::SymmetrySketch {
 protected:
  int spread_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(40));
    return it != watcher.changes.end() ? it->second : 0;
  }
  // The symmetry rule's co-located pass (L35) pairs two circles centred on mirrored geometry with
  // equal radii before the spread rule (L40) sees them.
  int pairing_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(35));
    return spread_changes() + (it != watcher.changes.end() ? it->second : 0);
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
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(pairing_changes(), 1);
  // Measured: H is G's mirror image (B mirrors the fixed A at (-3, 1)).
  EXPECT_NEAR(hh->x, 3.0, 1e-7);
  EXPECT_NEAR(hh->y, 1.0, 1e-7);
  EXPECT_NEAR(hh->radius, 2.0, 1e-7);
}

// A chain: G2 is concentric with G and H2 with H, again of equal radii. The symmetry added between
// G and H (by the co-located pass of the symmetry rule, or else by the spread rule) is examined in
// the same run and adds the one between G2 and H2, so the pairing changes the graph in one round of
// the loop only; the next round finds every pair mirrored.
TEST_F(SymmetrySpreadSketch, ChainOfMirroredNeighboursIsClosedInOneRun) {
  build(true);
  FakeGeometry* const g2 = app.add_circle(-3.2, 1.4, 2.9);
  FakeGeometry* const h2 = app.add_circle(2.8, 0.9, 3.3);
  ZRV2_g_node* const ng2 = add(g2);
  ZRV2_g_node* const nh2 = add(h2);
  // nodes: axis, A, B, G, H, G2, H2.
  constrain(ZRV_CONCENTRIC, 0.0, g2, ng2, g, nodes[3]);
  constrain(ZRV_CONCENTRIC, 0.0, h2, nh2, hh, nodes[4]);
  radius(g2, ng2, 3.0);
  constrain(ZRV_EQUAL_RADIUS, 0.0, g2, ng2, h2, nh2);
  // After the spread rule's first run both pairs are mirror images about the axis.
  struct AfterSpread : zrv_test::StarWatcher {
    int rule_ran(int position, int answer) override {
      const bool pairing = position == zrv2_loop_position(35) || position == zrv2_loop_position(40);
      if (pairing && answer != 0 && runs++ == 0) both = mirrored(inner, inner_image) && mirrored(outer, outer_image);
      return StarWatcher::rule_ran(position, answer);
    }
    // g has an active SYMMETRY spoke whose star partner is h.
    static bool mirrored(ZRV2_g_node* g, ZRV2_g_node* h) {
      const zrv2_symmetry_links::Links spokes(g, SYMMETRY);
      for (std::size_t i = 0; i < spokes.size(); ++i)
        if (spokes.far(i) == h) return true;
      return false;
    }
    ZRV2_g_node *inner = nullptr, *inner_image = nullptr, *outer = nullptr, *outer_image = nullptr;
    int runs = 0;
    bool both = false;
  } after;
  after.inner = nodes[3];
  after.inner_image = nodes[4];
  after.outer = ng2;
  after.outer_image = nh2;
  h->manager->root_system->prune_observer = &after;
  evaluate();
  EXPECT_EQ(after.runs, 1);
  EXPECT_TRUE(after.both);
  h->manager->root_system->prune_observer = &watcher;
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

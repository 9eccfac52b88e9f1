// Symmetry within a linear pattern (ten along x per step). The circle K about Z = (0, 2) has its
// instance K2 about Z2 = (10, 2); Z and Z2 have mirror images H = (0, -2) and T = (10, -2) about the
// x axis Y. A line L through H and T, told parallel to the pattern's direction, is the pattern's
// image of nothing new: H on L follows from T on L and is released. Not told parallel, it stays. H
// patterned to T by K's step is implied the same way.

#include <gtest/gtest.h>

#include "prune/pattern_model_fixture.h"
#include "prune/pattern_symmetry_points.h"

namespace {

class PatternSymmetryPointsTest : public zrv_test::PatternModelTest {
 protected:
  void instance(Node a, Node b, ZRV2_g_node* pattern, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = steps;
    EXPECT_NE(ZRV_add_d3(h, d, a.node, b.node, pattern), nullptr);
  }
  void symmetric(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
};

TEST_F(PatternSymmetryPointsTest, MirroredCentreOfAPatternedCircleLosesItsIncidenceOnTheLineAlongThePattern) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    erase_all();
    const Node v = line(0, -5, 1, 0);
    ZRV_fix(h, v.node);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, v.node);
    ASSERT_NE(pattern, nullptr);
    const auto [k, z] = circle_with_centre(0, 2, 1);
    const auto [k2, z2] = circle_with_centre(10, 2, 1);
    const Node y = line(0, 0, 1, 0), l = line(0, -2, 1, 0);
    const Node hh = point(0, -2), t = point(10, -2);
    instance(k, k2, pattern, 1);
    symmetric(z, hh, y);
    symmetric(z2, t, y);
    join(ZRV_PARALLEL, y, v);
    ZRV2_d_node* const h_on_l = join(ZRV_COINCIDENT, hh, l);
    join(ZRV_COINCIDENT, t, l);
    if (told) join(ZRV_PARALLEL, l, v);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_symmetry_circle(k.node), told ? 1 : 0);
    EXPECT_EQ(h_on_l->status == PRUNED, told);
  }
}

}  // namespace

namespace {

// The same circles, with H patterned to T by the same step instead: that step is the mirror image of
// K's and is released; at another step it stays.
TEST_F(PatternSymmetryPointsTest, MirroredCentresPatternedByTheSameStepLoseThatStep) {
  for (const int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    erase_all();
    const Node v = line(0, -5, 1, 0);
    ZRV_fix(h, v.node);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, v.node);
    ASSERT_NE(pattern, nullptr);
    const auto [k, z] = circle_with_centre(0, 2, 1);
    const auto [k2, z2] = circle_with_centre(10, 2, 1);
    const Node y = line(0, 0, 1, 0);
    const Node hh = point(0, -2), t = point(10 * steps, -2);
    instance(k, k2, pattern, 1);
    instance(hh, t, pattern, steps);
    symmetric(z, hh, y);
    symmetric(z2, t, y);
    join(ZRV_PARALLEL, y, v);
    ready();
    const auto at_h = zrv2_pattern_rules::partners_of_kind(hh.node, PATTERN);
    ASSERT_EQ(at_h.size(), 1u);
    EXPECT_EQ(zrv2_prune_pattern_symmetry_circle(k.node), steps == 1 ? 1 : 0);
    EXPECT_EQ(at_h[0].constraint->status == PRUNED, steps == 1);
  }
}

}  // namespace

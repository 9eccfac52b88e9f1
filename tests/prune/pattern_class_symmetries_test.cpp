// Symmetries implied by pattern classes, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"

namespace {

class PatternClassSymmetryTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<bool> {};

// Two instances of one class of a linear pattern mirrored about an axis across the pattern
// direction: the translation already fixes the pair's direction, so the star is reduced once. An
// axis that is not across the direction keeps its star whole.
TEST_P(PatternClassSymmetryTest, MirrorAxisAcrossALinearPatternIsReducedOnce) {
  const bool across = GetParam();
  const Node axis = line(0, 0, 1, 0);
  ZRV_fix(h, axis.node);
  ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
  const Node a = point(-1, 1), b = point(1, 1.1), s = line(0, 0, across ? 0.01 : 1, 1);
  instance(a, b, p, 1);
  if (across) ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, s.owner, axis.owner), s.node, axis.node);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, s.node), nullptr);
  prepare();
  number_classes();
  ZRV2_star_node* star = nullptr;
  for (const auto& sp : zrv2_pattern_rules::partners_of_kind(a.node, SYMMETRY))
    star = zrv2_pattern_rules::star_of(sp.constraint);
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->get_state(), 3);
  {
    zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
    EXPECT_EQ(zrv2_reduce_axis_across_pattern(map), across ? 1 : 0);
  }
  EXPECT_EQ(star->get_state(), across ? 1 : 3);
}
INSTANTIATE_TEST_SUITE_P(Cases, PatternClassSymmetryTest, ::testing::Bool());

}  // namespace

namespace {

class MirroredSplinePairsTest : public zrv_test::PatternModelTest {};

// Without splines in the counts record the spline pass visits nothing, and a symmetry of points is
// never taken for a spline pair.
TEST_F(MirroredSplinePairsTest, NothingWithoutSplines) {
  const Node a = point(-1, 0), b = point(1, 0), axis = line(0, 0, 0, 1);
  ZRV_fix(h, axis.node);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node), nullptr);
  prepare();
  number_classes();
  ZRV2_model_statistics counts(nullptr);
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(&root()->internal_d_list, &counts), 0);
  counts.splines = 1;
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(&root()->internal_d_list, &counts), 0);
  ZRV2_star_node* star = nullptr;
  for (const auto& sp : zrv2_pattern_rules::partners_of_kind(a.node, SYMMETRY))
    star = zrv2_pattern_rules::star_of(sp.constraint);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(nullptr, nullptr), 0);
}

}  // namespace

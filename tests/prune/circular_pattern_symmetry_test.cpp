// Symmetric pairs of circular patterns, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <utility>

#include "interface/manager_globals.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"

namespace {

class CircularPatternSymmetryTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<bool> {
 protected:
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_star_node* star_between(Node a, Node b) {
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(a.node, SYMMETRY))
      if (s.node == b.node) return zrv2_pattern_rules::star_of(s.constraint);
    return nullptr;
  }
  // Two circular patterns whose centres mirror each other about the y axis, an instance step each
  // (a0 to a1 one way, b0 to b1 the other), the centres and (a1, b1) mirrored, and the seed pair
  // (a0, b0) too when asked, and when asked the lines la through a0, a1 and lb through b0 (and b1
  // unless `lb_off_b1`) mirrored too; prepared and numbered.
  struct Pair {
    ZRV2_g_node *p1, *p2;
    Node a0, a1, b0, b1, axis;
    Node la{}, lb{};
  };
  Pair mirrored_patterns(bool seed, bool lines = false, bool lb_off_b1 = false) {
    const Node c1 = point(-3, 0), c2 = point(3, 0), axis = line(0, 0, 0, 1);
    for (const Node& n : {c1, c2, axis}) ZRV_fix(h, n.node);
    ZRV2_g_node* const p1 = ZRV_add_pattern(h, nullptr, c1.node);
    ZRV2_g_node* const p2 = ZRV_add_pattern(h, nullptr, c2.node);
    const Node a0 = point(-1, 0), a1 = point(-2, 1.7), b0 = point(1, 0), b1 = point(2, 1.7);
    instance(a0, a1, p1, 1);
    instance(b0, b1, p2, -1);
    mirror(c1, c2, axis);
    if (seed) mirror(a0, b0, axis);
    mirror(a1, b1, axis);
    Node la{}, lb{};
    if (lines) {
      la = line(-1, 0, -1, 1.7);
      lb = line(1, 0, 1, 1.7);
      const Node off = point(1.5, 0.9);
      for (const auto& [pt, l] : {std::pair{a0, la}, {a1, la}, {b0, lb}, {lb_off_b1 ? off : b1, lb}})
        ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, pt.owner, l.owner), pt.node, l.node);
      mirror(la, lb, axis);
    }
    prepare();
    number_classes();
    return {p1, p2, a0, a1, b0, b1, axis, la, lb};
  }
  static void set_counts(const Pair& m, int count_1, int count_2) {
    static_cast<ZRV2_circular_pattern_node*>(m.p1->as_circular_pattern_node())->set_instance_count(count_1);
    static_cast<ZRV2_circular_pattern_node*>(m.p2->as_circular_pattern_node())->set_instance_count(count_2);
  }
};

// Two circular patterns of 6 whose centres mirror each other about the y axis. With the seed pair
// (a0, b0) mirrored, the symmetry between a1 and its corresponding instance b1 (one step the other
// way, the patterns turning the same sense) is implied and PRUNED; without the seed it stays.
TEST_P(CircularPatternSymmetryTest, SeedPairMakesTheOtherPairsImplied) {
  const bool seed = GetParam();
  const Pair m = mirrored_patterns(seed);
  set_counts(m, 6, 6);
  ZRV2_g_node* const p1 = m.p1;
  ZRV2_g_node* const p2 = m.p2;
  const Node a0 = m.a0, a1 = m.a1, b0 = m.b0, b1 = m.b1, axis = m.axis;
  ZRV2_star_node* const implied = star_between(a1, b1);
  ASSERT_NE(implied, nullptr);
  EXPECT_EQ(
      zrv2_mirror_pattern_instances(zrv2_pattern_rules::as_pattern(p2), zrv2_pattern_rules::as_pattern(p1), axis.node) +
          zrv2_mirror_pattern_instances(zrv2_pattern_rules::as_pattern(p1), zrv2_pattern_rules::as_pattern(p2),
                                        axis.node),
      seed ? 1 : 0);
  EXPECT_EQ(implied->get_state() == 0, seed);
  if (seed) {
    EXPECT_NE(star_between(a0, b0)->get_state(), 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, CircularPatternSymmetryTest, ::testing::Bool());

// The same with lines through a0, a1 and through b0, b1 mirrored about the axis: the pattern places
// the corresponding pairs, so the lines through them are mirrored too and their symmetry is PRUNED.
// With the second line through b0 and a point off b1 the lines join no corresponding pairs and their
// symmetry stays.
class MirroredInstanceLinesTest : public CircularPatternSymmetryTest {};

TEST_P(MirroredInstanceLinesTest, LinesThroughCorrespondingPairsAreMirrored) {
  const bool through_b1 = GetParam();
  const Pair m = mirrored_patterns(true, true, !through_b1);
  set_counts(m, 6, 6);
  ZRV2_star_node* const lines = star_between(m.la, m.lb);
  ASSERT_NE(lines, nullptr);
  zrv2_mirror_pattern_instances(zrv2_pattern_rules::as_pattern(m.p2), zrv2_pattern_rules::as_pattern(m.p1),
                                m.axis.node);
  zrv2_mirror_pattern_instances(zrv2_pattern_rules::as_pattern(m.p1), zrv2_pattern_rules::as_pattern(m.p2),
                                m.axis.node);
  EXPECT_EQ(lines->get_state() == 0, through_b1);
  EXPECT_EQ(h->manager->context->flag_pool, 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, MirroredInstanceLinesTest, ::testing::Bool());

class CircularPatternSymmetryGateTest : public CircularPatternSymmetryTest {};

// The rule's gates, through its entry on the same model with the seed pair: a model with one
// PATTERNED constraint is not examined, and a pattern whose instance count is not known yet is
// passed over; only with both counts known is the corresponding pair's symmetry implied.
TEST_F(CircularPatternSymmetryGateTest, OneInstanceCountOrOnePatternedConstraintExaminesNothing) {
  struct Case {
    const char* name;
    int patterned, count_1, count_2;
    bool released;
  } cases[] = {{"one patterned constraint", 1, 6, 6, false},
               {"first count unknown", 2, 0, 6, false},
               {"second count unknown", 2, 6, 0, false},
               {"both counts known", 2, 6, 6, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    erase_all();
    const Pair m = mirrored_patterns(true);
    set_counts(m, k.count_1, k.count_2);
    ZRV2_star_node* const implied = star_between(m.a1, m.b1);
    ASSERT_NE(implied, nullptr);
    EXPECT_EQ(zrv2_prune_circular_pattern_symmetry(&root()->unknown_list, k.patterned, root()->context()),
              k.released ? 1 : 0);
    EXPECT_EQ(implied->get_state() == 0, k.released);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
  }
}


// Two half-turn patterns about centres mirrored across the y axis, both carrying the line g onto h,
// lines across the axis: a line across the axis turned half round either centre lands on the same
// line, so the centres' mirror gives up one equation (its star is reduced once). With g and h along
// no common direction across the axis nothing follows.
class MirroredCentresLinesTest : public CircularPatternSymmetryTest {};

TEST_P(MirroredCentresLinesTest, LinesAcrossTheAxisCarriedByBothPatternsReduceTheCentresMirror) {
  const bool across = GetParam();
  const Node c1 = point(-3, 0), c2 = point(3, 0), axis = line(0, 0, 0, 1);
  ZRV_fix(h, axis.node);
  ZRV2_g_node* const p1 = ZRV_add_pattern(h, nullptr, c1.node);
  ZRV2_g_node* const p2 = ZRV_add_pattern(h, nullptr, c2.node);
  const Node g = line(0, 1, 1, across ? 0.01 : 0.5), hl = line(0, -1, 1, across ? -0.01 : -0.3);
  instance(g, hl, p1, 1);
  instance(g, hl, p2, 1);
  if (across) {
    ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, g.owner, axis.owner), g.node, axis.node);
    ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, hl.owner, g.owner), hl.node, g.node);
  }
  mirror(c1, c2, axis);
  prepare();
  number_classes();
  const Pair m{p1, p2, {}, {}, {}, {}, axis};
  set_counts(m, 2, 2);
  ZRV2_star_node* const centres = star_between(c1, c2);
  ASSERT_NE(centres, nullptr);
  ASSERT_EQ(centres->get_state(), 3);
  EXPECT_EQ(zrv2_reduce_mirrored_centres(zrv2_pattern_rules::as_pattern(p1), zrv2_pattern_rules::as_pattern(p2),
                                         axis.node),
            across ? 1 : 0);
  EXPECT_EQ(centres->get_state(), across ? 1 : 3);
  EXPECT_EQ(h->manager->context->flag_pool, 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, MirroredCentresLinesTest, ::testing::Bool());

}  // namespace

// Image rules of circular patterns on prepared models built through the ZRV_ interface: which
// constraints of the image the rules release, and that nothing else is released.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_image_rules.h"
#include "prune/pattern_model_fixture.h"
#include "sets/pattern_node.h"

namespace {

class PatternImageRuleTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_circular_pattern_node* circular(ZRV2_g_node* p) {
    return static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
  }
  ZRV2_d_node* coincident(Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static int pruned(const std::vector<ZRV2_d_node*>& ds) {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += d->status == PRUNED ? 1 : 0;
    return n;
  }
};

// A square of four sides made by a circular pattern about the fixed centre, corners on both sides.
// With two perpendicular diagonals through the centre, one corner on a diagonal places the diagonals
// and so the other three corner-on-diagonal coincidences are implied; with one diagonal, the
// opposite corner's is. Without four instances nothing is implied by the pattern's turn.
TEST_F(PatternImageRuleTest, SquareCornersOnDiagonals) {
  struct Case {
    int count;
    bool perpendicular_diagonals;
    int released;
  };
  const Case cases[] = {{4, true, 3}, {4, false, 1}, {0, true, 0}, {8, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " instances, perpendicular " << c.perpendicular_diagonals);
    ZRV2_g_node* const p = pattern(true);
    const Node centre{nullptr, circular(p)->reference_node()};
    const Node l1 = line(0, -1, 1, 0), l2 = line(1, 0, 0, 1), l3 = line(0, 1, -1, 0), l4 = line(-1, 0, 0, -1);
    instance(l1, l2, p, 1);
    instance(l2, l3, p, 1);
    instance(l3, l4, p, 1);
    const Node c12 = point(1, -1), c23 = point(1, 1), c34 = point(-1, 1), c41 = point(-1, -1);
    for (auto [pt, a, b] : {std::tuple{c12, l1, l2}, {c23, l2, l3}, {c34, l3, l4}, {c41, l4, l1}}) {
      coincident(pt, a);
      coincident(pt, b);
    }
    const Node d1 = line(0, 0, 1, 1), d2 = line(0, 0, 1, -1);
    std::vector<ZRV2_d_node*> on_diagonals;
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, d1.owner, nullptr), d1.node, centre.node);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, d2.owner, nullptr), d2.node, centre.node);
    on_diagonals.push_back(coincident(c12, d2));
    on_diagonals.push_back(coincident(c34, d2));
    if (c.perpendicular_diagonals) {
      ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, d1.owner, d2.owner), d1.node, d2.node);
      on_diagonals.push_back(coincident(c23, d1));
      on_diagonals.push_back(coincident(c41, d1));
    }
    prepare();
    number_classes();
    circular(p)->set_instance_count(c.count);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(pruned(on_diagonals), c.released);
    // One corner keeps its diagonal; a second pass releases nothing more.
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(pruned(on_diagonals), c.released);
    erase_all();
  }
}

// Lines linked by circular patterns of three whose centres lie on one axis line are collected once
// each; the walk spends the system's recursion budget per level, so a long chain stops when the
// budget runs out (and gives back what it took) instead of recursing without bound.
TEST_F(PatternImageRuleTest, ThreefoldLineWalkIsBudgeted) {
  const Node axis = line(0, 0, 1, 0);
  std::vector<Node> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(line(i, 1, 0.2, 1));
  for (int i = 0; i + 1 < 5; ++i) {
    ZRV2_g_node* const p = pattern(true);
    ZRV2_g_node* const centre = circular(p)->reference_node();
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, axis.owner), centre, axis.node);
    instance(lines[i], lines[i + 1], p, 1);
  }
  prepare();
  number_classes();
  std::vector<ZRV2_g_node*> pats(64);
  const int n = ZRV_list_g_nodes(h, static_cast<int>(pats.size()), pats.data(), nullptr);
  for (int i = 0; i < n; ++i)
    if (pats[i] != nullptr && pats[i]->as_circular_pattern_node() != nullptr) circular(pats[i])->set_instance_count(3);
  struct Case {
    std::int32_t budget;
    std::size_t collected;
  };
  for (const Case c : {Case{ZRV2_idimension_system::kInitialRecursionBudget, 5}, Case{130, 3}}) {
    SCOPED_TRACE(c.budget);
    root()->recursion_budget = c.budget;
    ZRV2_auto_reset_flag mark(lines[0].node);
    std::vector<ZRV2_g_node*> out;
    zrv2_collect_threefold_lines(lines[0].node, axis.node, mark, out);
    EXPECT_EQ(out.size(), c.collected);
    EXPECT_EQ(root()->recursion_budget, c.budget);
  }
  root()->recursion_budget = ZRV2_idimension_system::kInitialRecursionBudget;
  root()->recursion_overflow = 0;
}

// Two points on a line and their images one step along a linear pattern, on a parallel line: the
// first image point's coincidence with the image line is implied; the start pair keeps its own. With
// the image line not held parallel nothing is released.
TEST_F(PatternImageRuleTest, ParallelPairImages) {
  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    ZRV2_g_node* const p = pattern();
    const Node l = line(0, 0, 0, 1), m = line(2, 0, 0, 1);
    const Node a = point(0, 0), b = point(0, 1), a1 = point(2, 0), b1 = point(2, 1);
    const std::vector<ZRV2_d_node*> kept = {coincident(a, l), coincident(b, l), coincident(b1, m)};
    ZRV2_d_node* const implied = coincident(a1, m);
    if (parallel) ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, l.owner, m.owner), l.node, m.node);
    instance(a, a1, p, 1);
    instance(b, b1, p, 1);
    prepare();
    number_classes();
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(implied->status == PRUNED, parallel);
    EXPECT_EQ(pruned(kept), 0);
    erase_all();
  }
}

// Lines related by two linear patterns: P one step and T two steps from p to q. A parallel pair r, t
// related by both again is implied under P when its steps keep that ratio (product test); with
// another ratio the P relation stays.
TEST_F(PatternImageRuleTest, TwoPatternRatios) {
  struct Case {
    int t_steps;  // T's steps from r to t (P's are 1)
    bool released;
  };
  for (const Case c : {Case{2, true}, Case{1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.t_steps);
    ZRV2_g_node* const pp = pattern();
    ZRV2_g_node* const tp = pattern();
    const Node p = line(0, 0, 0, 1), q = line(2, 0, 0, 1), r = line(5, 0, 0, 1), t = line(7, 0, 0, 1);
    ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, p.owner, r.owner), p.node, r.node);
    const auto relate = [&](Node a, Node b, ZRV2_g_node* pattern, int steps) {
      zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
      d->multiplier = steps;
      ZRV2_d_node* const n = ZRV_add_d3(h, d, a.node, b.node, pattern);
      EXPECT_NE(n, nullptr);
      return n;
    };
    relate(p, q, pp, 1);
    relate(p, q, tp, 2);
    relate(r, t, tp, c.t_steps);
    relate(r, t, pp, 1);
    prepare();
    number_classes();
    zrv2_prune_two_pattern_ratios(pp);
    // A released relation leaves no active link of P at its geometry.
    const auto related_by_p = [&](Node g) {
      for (ZRV2_h_node* link : zrv2_pattern_rules::pattern_links(g.node))
        if (zrv2_link_pattern_node(link) == pp) return true;
      return false;
    };
    EXPECT_EQ(related_by_p(t), !c.released);
    EXPECT_TRUE(related_by_p(q));
    erase_all();
  }
}

}  // namespace

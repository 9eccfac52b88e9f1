// Image rules of circular patterns on prepared models built through the ZRV_ interface: which
// constraints of the image the rules release, and that nothing else is released.

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/star_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_image_rules.h"
#include "prune/pattern_model_fixture.h"
#include "sets/pattern_node.h"

using zrv2_pattern_rules::as_pattern;

namespace {

class PatternImageRuleTest : public zrv_test::PatternModelTest {
 protected:
  // A circle tangent to a line l and to its image m one step along a new pattern, touching l at p,
  // with p's image q (`q_steps` on) on the circle too: {p on l, p on the circle}, q on the circle;
  // prepared and numbered.
  std::pair<std::vector<ZRV2_d_node*>, ZRV2_d_node*> tangent_contact_images(int q_steps) {
    ZRV2_g_node* const pat = pattern();
    const Node l = line(0, 0, 1, 0), m = line(0, 2, 1, 0), c = circle(0, 1, 1);
    const Node p = point(0, 0), q = point(0, 2);
    instance(l, m, pat, 1);
    instance(p, q, pat, q_steps);
    relate(ZRV_TANGENT, l, c);
    relate(ZRV_TANGENT, m, c);
    std::vector<ZRV2_d_node*> kept = {coincident(p, l), coincident(p, c)};
    ZRV2_d_node* const implied = coincident(q, c);
    prepare();
    number_classes();
    return {kept, implied};
  }
  ZRV2_circular_pattern_node* circular(ZRV2_g_node* p) {
    return static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
  }
  ZRV2_d_node* coincident(Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* relate(int kind, Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  Node circle(double cx, double cy, double r) {
    zrv_test::FakeGeometry* const g = app.add_circle(cx, cy, r);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  // A circle with a centre point held concentric with it.
  std::pair<Node, Node> circle_with_centre(double cx, double cy, double r) {
    const Node c = circle(cx, cy, r), m = point(cx, cy);
    relate(ZRV_CONCENTRIC, m, c);
    return {c, m};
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

// A circle tangent to a line l and to its image m one step along the pattern, touching l at p, with
// p's image q on the circle too: q's coincidence with the circle is implied by the pattern. With q two
// steps from p (the line one) nothing is released; p keeps its own.
TEST_F(PatternImageRuleTest, TangentContactImages) {
  for (const int q_steps : {1, 2}) {
    SCOPED_TRACE(q_steps);
    const auto [kept, implied] = tangent_contact_images(q_steps);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_NE(implied->status, PRUNED) << "tangent contacts run in the early stage only";
    zrv2_prune_pattern_images(&root()->unknown_list, 1);
    EXPECT_EQ(implied->status == PRUNED, q_steps == 1);
    EXPECT_EQ(pruned(kept), 0);
    erase_all();
  }
}

// Points p and x on a circle about m, and their copies q, x' on a circle about m' one step on: the
// pattern places the image circle's second point, so exactly one image coincidence is released (the
// released one is no longer a witness, so the other keeps the circle's radius). With x' two steps
// from x the witnesses do not map at the star's offset and nothing is released.
TEST_F(PatternImageRuleTest, WitnessImages) {
  for (const int x_steps : {1, 2}) {
    SCOPED_TRACE(x_steps);
    ZRV2_g_node* const pat = pattern();
    const auto [c, m] = circle_with_centre(1, 0, 1);
    const auto [c1, m1] = circle_with_centre(6, 0, 1);
    const Node p = point(0, 0), x = point(2, 0), q = point(5, 0), x1 = point(7, 0);
    const std::vector<ZRV2_d_node*> first = {coincident(p, c), coincident(x, c)};
    const std::vector<ZRV2_d_node*> image = {coincident(q, c1), coincident(x1, c1)};
    instance(p, q, pat, 1);
    instance(m, m1, pat, 1);
    instance(x, x1, pat, x_steps);
    prepare();
    number_classes();
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(pruned(image), x_steps == 1 ? 1 : 0);
    EXPECT_EQ(pruned(first), 0);
    erase_all();
  }
}

// Witness search: a point on a circle with a centre gives the other point on it; a point at the
// centre of a circle with an equal circle tangent around a middle circle gives the far centre; a
// lone point gives nothing.
TEST_F(PatternImageRuleTest, PointWitness) {
  const auto [c, m] = circle_with_centre(0, 0, 1);
  const Node p = point(1, 0), x = point(-1, 0);
  ZRV2_d_node* const on_c = coincident(x, c);
  coincident(p, c);
  const auto [c2, m2] = circle_with_centre(10, 0, 1);
  const auto [c3, m3] = circle_with_centre(12, 0, 1);
  const auto [c4, m4] = circle_with_centre(14, 0, 1);
  relate(ZRV_TANGENT, c2, c3);
  relate(ZRV_EQUAL_RADIUS, c2, c4);
  ZRV2_d_node* const far = relate(ZRV_TANGENT, c3, c4);
  const Node lone = point(20, 0);
  prepare();
  number_classes();
  ZRV2_g_node *a = nullptr, *b = nullptr;
  ZRV2_d_node* d = nullptr;
  ASSERT_EQ(zrv2_find_point_witness(p.node, &a, &b, &d), 1);
  EXPECT_EQ(a, x.node);
  EXPECT_EQ(b, m.node);
  EXPECT_EQ(d, on_c);
  ASSERT_EQ(zrv2_find_point_witness(m2.node, &a, &b, &d), 1);
  EXPECT_EQ(a, m4.node);
  EXPECT_EQ(b, m3.node);
  EXPECT_EQ(d, far);
  EXPECT_EQ(zrv2_find_point_witness(lone.node, &a, &b, &d), 0);
  EXPECT_EQ(zrv2_find_point_witness(nullptr, &a, &b, &d), 0);
}

// The concentric image of a circle is a circle about it that the pattern carries from x by the step;
// the first answer sets the memo, later ones must agree with it. A point about the circle carried by
// the pattern is no image.
TEST_F(PatternImageRuleTest, ConcentricImageIsACircleCarriedByTheStep) {
  ZRV2_g_node* const pat = pattern();
  const Node c2 = circle(5, 0, 1), image = circle(5, 0, 1.5), source = circle(0, 0, 1.5), other = circle(0, 3, 1.5);
  relate(ZRV_CONCENTRIC, image, c2);
  instance(source, image, pat, 1);
  const auto [lone, lone_centre] = circle_with_centre(5, 5, 1);
  const Node point_source = point(0, 5);
  instance(point_source, lone_centre, pat, 1);
  prepare();
  number_classes();
  ZRV2_g_node* memo = nullptr;
  EXPECT_EQ(zrv2_match_concentric_image(c2.node, &memo, 2, pat), 0);
  EXPECT_EQ(memo, nullptr);
  EXPECT_EQ(zrv2_match_concentric_image(c2.node, &memo, 1, pat), 1);
  EXPECT_EQ(memo, source.node);
  EXPECT_EQ(zrv2_match_concentric_image(c2.node, &memo, 1, pat), 1);
  ZRV2_g_node* wrong = other.node;
  EXPECT_EQ(zrv2_match_concentric_image(c2.node, &wrong, 1, pat), 0);
  ZRV2_g_node* none = nullptr;
  EXPECT_EQ(zrv2_match_concentric_image(lone.node, &none, 1, pat), 0);
  EXPECT_EQ(none, nullptr);
}

// Two chains of three equal-outer tangent circles: about q and about r. Their middle circles are
// copies of one circle g and their far centres copies of one point y, at the steps that relate p to q
// (pattern P) and to r (another linear pattern T): the second chain's far tangency is implied. When
// the far centre of the second chain is a copy of another point nothing is released.
TEST_F(PatternImageRuleTest, TangentChainImages) {
  for (const bool same_far_source : {true, false}) {
    SCOPED_TRACE(same_far_source);
    ZRV2_g_node* const pp = pattern();
    ZRV2_g_node* const tp = pattern();
    const Node p = point(0, 0), q = point(10, 0), r = point(0, 10);
    const Node g = circle(1, 1, 1), y = point(2, 2), y2 = point(3, 3);
    const auto chain = [&](Node centre, double cx, double cy, ZRV2_g_node* pat, Node far_source) {
      const Node outer = circle(cx, cy, 1), middle = circle(cx + 2, cy, 1), last = circle(cx + 4, cy, 1);
      const Node last_centre = point(cx + 4, cy);
      relate(ZRV_CONCENTRIC, centre, outer);
      relate(ZRV_EQUAL_RADIUS, outer, last);
      relate(ZRV_CONCENTRIC, last_centre, last);
      relate(ZRV_TANGENT, outer, middle);
      ZRV2_d_node* const far = relate(ZRV_TANGENT, middle, last);
      const Node middle_copy = circle(cx + 2, cy, 1);
      relate(ZRV_CONCENTRIC, middle_copy, middle);
      instance(g, middle_copy, pat, 1);
      instance(far_source, last_centre, pat, 1);
      return far;
    };
    instance(p, q, pp, 1);
    instance(p, r, tp, 1);
    ZRV2_d_node* const first = chain(q, 10, 0, pp, y);
    ZRV2_d_node* const second = chain(r, 0, 10, tp, same_far_source ? y : y2);
    prepare();
    number_classes();
    zrv2_prune_tangent_chain_images(pp);
    EXPECT_EQ(second->status == PRUNED, same_far_source);
    EXPECT_NE(first->status, PRUNED);
    erase_all();
  }
}

// A circle about a point a with two equal circles tangent to it about b1 and b2, and the copy of that
// circle one step on with equal circles tangent about copies of b1 and b2 at the same step: the
// copy's first tangency (in its tangent list) is implied. With the second centre two steps from b2 nothing is released.
TEST_F(PatternImageRuleTest, LinearTangentImages) {
  for (const int v_steps : {1, 2}) {
    SCOPED_TRACE(v_steps);
    ZRV2_g_node* const pat = pattern();
    const Node a = point(0, 0), a1 = point(10, 0);
    const Node c = circle(0, 0, 2), c1 = circle(10, 0, 2);
    relate(ZRV_CONCENTRIC, a, c);
    relate(ZRV_CONCENTRIC, a1, c1);
    const auto [b1c, b1] = circle_with_centre(0, 3, 1);
    const auto [b2c, b2] = circle_with_centre(0, -3, 1);
    const auto [wc, w] = circle_with_centre(10, 3, 1);
    const auto [vc, v] = circle_with_centre(10, -3, 1);
    relate(ZRV_EQUAL_RADIUS, b1c, b2c);
    relate(ZRV_EQUAL_RADIUS, wc, vc);
    const std::vector<ZRV2_d_node*> kept = {relate(ZRV_TANGENT, c, b1c), relate(ZRV_TANGENT, c, b2c)};
    ZRV2_d_node* const implied = relate(ZRV_TANGENT, c1, wc);
    ZRV2_d_node* const second = relate(ZRV_TANGENT, c1, vc);
    instance(a, a1, pat, 1);
    instance(b1, w, pat, 1);
    instance(b2, v, pat, v_steps);
    prepare();
    number_classes();
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    // The two image tangencies are alike: the rule releases one of them, never both.
    EXPECT_EQ(pruned({implied, second}), v_steps == 1 ? 1 : 0);
    EXPECT_EQ(pruned(kept), 0);
    erase_all();
  }
}

// A point a on a circle D about e, D touching a line h along the pattern's direction, and a line u
// through e across the direction. A point b of h one step from a, with a line through it parallel to
// u that is u's copy one step on: u's coincidence with the centre is implied. With that line u's copy
// two steps on nothing is released.
TEST_F(PatternImageRuleTest, TangentFootImages) {
  for (const int v_steps : {1, 2}) {
    SCOPED_TRACE(v_steps);
    ZRV2_g_node* const pat = pattern();
    const Node direction{nullptr, as_pattern(pat)->reference_node()};
    const auto [d, e] = circle_with_centre(0, 1, 1);
    const Node a = point(-1, 1), h1 = line(0, 0, 1, 0), u = line(0, 0, 0, 1), b = point(3, 0), v = line(3, 0, 0, 1);
    coincident(a, d);
    relate(ZRV_TANGENT, h1, d);
    relate(ZRV_PARALLEL, h1, direction);
    relate(ZRV_PERPENDICULAR, u, direction);
    relate(ZRV_PARALLEL, u, v);
    ZRV2_d_node* const implied = coincident(e, u);
    const std::vector<ZRV2_d_node*> kept = {coincident(b, h1), coincident(b, v)};
    instance(a, b, pat, 1);
    instance(u, v, pat, v_steps);
    prepare();
    number_classes();
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(implied->status == PRUNED, v_steps == 1);
    EXPECT_EQ(pruned(kept), 0);
    erase_all();
  }
}

// ---- mirror images about axes through the centre ----

class AxisImageRuleTest : public PatternImageRuleTest {
 protected:
  void mirror(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  static bool pruned(const ZRV2_star_node* star) {
    if (star == nullptr) return false;
    for (const ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
      if (spoke != nullptr && spoke->status == PRUNED) return true;
    return false;
  }
  // A circular pattern about the fixed origin with the x axis through its centre.
  std::pair<ZRV2_g_node*, Node> pattern_with_axis() {
    ZRV2_g_node* const pat = pattern(true);
    const Node axis = line(0, 0, 1, 0);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, axis.owner, nullptr), axis.node,
              circular(pat)->reference_node());
    return {pat, axis};
  }
};

// Points p, q mirrored about an axis through the centre, a line l through p across that axis, and two
// copies of l mirrored about the axis: e is l one step on and l is f `back` steps on. With the same
// steps the pattern already mirrors e and f (the early stage releases their symmetry); with other steps,
// or without a line across the axis, nothing is released.
TEST_F(AxisImageRuleTest, CopiesOfALineAcrossTheAxisAreMirrored) {
  struct Case {
    const char* name;
    int back;
    bool across;
    bool released;
  };
  const Case cases[] = {
      {"same steps", 1, true, true}, {"other steps", 2, true, false}, {"line not across the axis", 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [pat, axis] = pattern_with_axis();
    const Node p = point(1, 1), q = point(1, -1);
    const Node l = line(1, 0, 0.01, 1), e = line(0, 1, 1, 0.01), f = line(0, -1, 1, -0.01);
    coincident(p, l);
    if (c.across) relate(ZRV_PERPENDICULAR, l, axis);
    instance(q, p, pat, 1);
    instance(l, e, pat, 1);
    instance(f, l, pat, c.back);
    mirror(p, q, axis);
    mirror(e, f, axis);
    ready();
    circular(pat)->set_instance_count(4);
    ZRV2_star_node* const points = symmetry_star(p.node, q.node);
    ZRV2_star_node* const lines = symmetry_star(e.node, f.node);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(lines, nullptr);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_FALSE(pruned(lines)) << "the late stage leaves line images alone";
    zrv2_prune_pattern_images(&root()->unknown_list, 1);
    EXPECT_EQ(pruned(lines), c.released);
    EXPECT_FALSE(pruned(points));
    erase_all();
  }
}

// Points p, q mirrored about an axis through the centre, and a second pair c, d about it: c is p two
// steps on and q is d `d_to_q` steps on. With equal steps one of the two symmetries is implied by the
// other and the pattern; with other steps, or with the axis off the centre, neither goes.
TEST_F(AxisImageRuleTest, CopiesOfAMirroredPairAboutTheAxisAreMirrored) {
  struct Case {
    const char* name;
    int d_to_q;
    bool swapped;  // the second pair stated as (d, c)
    bool through_centre;
    int released;
  };
  const Case cases[] = {{"same steps", 2, false, true, 1},
                        {"same steps, pair stated the other way", 2, true, true, 1},
                        {"other steps", 1, false, true, 0},
                        {"axis off the centre", 2, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const pat = pattern(true);
    const Node axis = line(0, 0, 1, 0);
    if (c.through_centre)
      ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, axis.owner, nullptr), axis.node,
                circular(pat)->reference_node());
    const Node p = point(2, 1), q = point(2, -1), cc = point(-2, -1), d = point(-2, 1);
    instance(p, cc, pat, 2);
    instance(d, q, pat, c.d_to_q);
    mirror(p, q, axis);
    if (c.swapped) mirror(d, cc, axis);
    else mirror(cc, d, axis);
    ready();
    circular(pat)->set_instance_count(4);
    ZRV2_star_node* const first = symmetry_star(p.node, q.node);
    ZRV2_star_node* const second = c.swapped ? symmetry_star(d.node, cc.node) : symmetry_star(cc.node, d.node);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ((pruned(first) ? 1 : 0) + (pruned(second) ? 1 : 0), c.released);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ((pruned(first) ? 1 : 0) + (pruned(second) ? 1 : 0), c.released) << "a second pass releases no more";
    erase_all();
  }
}

// A line u and its half-turn copy m mirrored about an axis through the centre, a pair p, q about the
// axis with q on u, and the pair's half-turn copies g, l about the axis too: with four instances the
// second pair's symmetry is implied. With eight instances (two steps are a quarter turn) or an unknown
// count, nothing goes.
TEST_F(AxisImageRuleTest, HalfTurnCopiesOfAPairAboutTheAxisAreMirrored) {
  for (const int count : {4, 8, 0}) {
    SCOPED_TRACE(count);
    auto [pat, axis] = pattern_with_axis();
    const Node u = line(0, 1, 1, 0.01), m = line(0, -1, 1, -0.01);
    const Node q = point(1, 1), p = point(1, -1), l = point(-1, -1), g = point(-1, 1);
    coincident(q, u);
    instance(u, m, pat, 2);
    instance(q, l, pat, 2);
    instance(p, g, pat, 2);
    mirror(u, m, axis);
    mirror(p, q, axis);
    mirror(g, l, axis);
    ready();
    circular(pat)->set_instance_count(count);
    ZRV2_star_node* const lines = symmetry_star(u.node, m.node);
    ZRV2_star_node* const first = symmetry_star(p.node, q.node);
    ZRV2_star_node* const copy = symmetry_star(g.node, l.node);
    ASSERT_NE(copy, nullptr);
    {
      // This rule alone: the mirrored-pair rule would find the same symmetry through the axis.
      zrv2_pattern_class_map map(pat, &root()->context()->flag_pool);
      zrv2_prune_half_turn_axis_pairs(pat, map);
    }
    EXPECT_EQ(pruned(copy), count == 4);
    EXPECT_FALSE(pruned(first));
    EXPECT_FALSE(pruned(lines));
    erase_all();
  }
}

// A ring circle g about the centre of a pattern of four; lines c and t through its point f, t being c
// one step on, and their copies w (c two steps on) and F2 (w `step` steps on) through D. With the
// same step the copy's crossing D lies on the ring by the pattern: one of the two crossings' ring
// coincidences goes. Another step, or an unknown count, releases nothing.
TEST_F(PatternImageRuleTest, CopiedLineCrossingsOnARingCircle) {
  struct Case {
    int count;
    int step;
    int released;
  };
  for (const Case c : {Case{4, 1, 1}, Case{4, 2, 0}, Case{0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.count << " instances, step " << c.step);
    ZRV2_g_node* const pat = pattern(true);
    const Node ring = circle(0, 0, 5);
    ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, ring.owner, nullptr), ring.node,
              circular(pat)->reference_node());
    const Node f = point(5, 0), d = point(-5, 0);
    const Node cl = line(5, 0, 1, 1), t = line(5, 0, -1, 1), w = line(-5, 0, 1, 1), f2 = line(-5, 0, -1, 1);
    instance(cl, t, pat, 1);
    instance(cl, w, pat, 2);
    instance(w, f2, pat, c.step);
    coincident(f, cl);
    coincident(f, t);
    coincident(d, w);
    coincident(d, f2);
    const std::vector<ZRV2_d_node*> on_ring = {coincident(f, ring), coincident(d, ring)};
    ready();
    circular(pat)->set_instance_count(c.count);
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(pruned(on_ring), c.released);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// A circle C about p touched by two equal circles about b1 and b2, and C's copy about m one step on
// touched by equal circles about b1's and b2's copies: the copy's second tangency follows from the
// first and the pattern (one of the two configurations loses one tangency). With the second circle
// about a copy of b2 two steps on nothing is released.
TEST_F(PatternImageRuleTest, CopiedPairOfEqualTangentCircles) {
  for (const int b2_steps : {1, 2}) {
    SCOPED_TRACE(b2_steps);
    ZRV2_g_node* const pat = pattern(true);
    const auto [cc, p] = circle_with_centre(5, 0, 1);
    const auto [b1c, b1] = circle_with_centre(5, 2, 1);
    const auto [b2c, b2] = circle_with_centre(5, -2, 1);
    const auto [c2, m] = circle_with_centre(0, 5, 1);
    const auto [wc, w] = circle_with_centre(-2, 5, 1);
    const auto [vc, v] = circle_with_centre(2, 5, 1);
    relate(ZRV_EQUAL_RADIUS, b1c, b2c);
    relate(ZRV_EQUAL_RADIUS, wc, vc);
    instance(p, m, pat, 1);
    instance(b1, w, pat, 1);
    instance(b2, v, pat, b2_steps);
    const std::vector<ZRV2_d_node*> tangencies = {relate(ZRV_TANGENT, cc, b1c), relate(ZRV_TANGENT, cc, b2c),
                                                  relate(ZRV_TANGENT, c2, wc), relate(ZRV_TANGENT, c2, vc)};
    ready();
    zrv2_prune_pattern_images(&root()->unknown_list, 0);
    EXPECT_EQ(pruned(tangencies), b2_steps == 1 ? 1 : 0);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// The chain of a pattern of three round w: the line T (copied onto G) touches O (centred on the line N
// through w), H and L; O touches G and Y; L touches H, N, R and x's copy x2; R touches H, N, G and x;
// Y touches G, x and one more line. x, x2 and x3 are copies under a second pattern of three centred on
// N. With x touching H too the chain closes through the copies and L touching R is implied; without
// it nothing is released.
TEST_F(PatternImageRuleTest, ThreefoldTangentChainReleasesTheClosingTangency) {
  for (const bool x_on_h : {true, false}) {
    SCOPED_TRACE(x_on_h ? "x touches H" : "x free of H");
    ZRV2_g_node* const pat = pattern(true);
    ZRV2_g_node* const lines_pattern = pattern(true);
    const Node w{nullptr, circular(pat)->reference_node()};
    const Node t = line(0, -4, 1, 0), g = line(3.46, 2, -0.5, 0.87), n = line(0, 0, 0, 1);
    const auto [o, og] = circle_with_centre(0, -3, 1);
    const Node hc = circle(-2, -3.5, 0.5), l = circle(-1, -3, 1), r = circle(-1, -1, 1), y = circle(1.5, -2, 0.8);
    const Node x = line(-3, 0, 0, 1), x2 = line(3, 0, 0, 1), x3 = line(0, 3, 1, 0), extra = line(2, -3, 1, 1);
    instance(t, g, pat, 1);
    instance(x, x2, lines_pattern, 1);
    instance(x2, x3, lines_pattern, 1);
    for (const Node& pt : {og, w})
      ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, pt.owner, n.owner), pt.node, n.node);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, n.owner), circular(lines_pattern)->reference_node(),
              n.node);
    for (const auto& [a, b] : {std::pair{t, o},
                               {t, hc},
                               {t, l},
                               {o, g},
                               {o, y},
                               {l, hc},
                               {l, n},
                               {l, x2},
                               {r, hc},
                               {r, n},
                               {r, g},
                               {r, x},
                               {y, g},
                               {y, x},
                               {y, extra}})
      relate(ZRV_TANGENT, a, b);
    if (x_on_h) relate(ZRV_TANGENT, x, hc);
    ZRV2_d_node* const closing = relate(ZRV_TANGENT, l, r);
    ready();
    circular(pat)->set_instance_count(3);
    circular(lines_pattern)->set_instance_count(3);
    {
      zrv2_pattern_class_map map(pat, &root()->context()->flag_pool);
      zrv2_prune_threefold_tangent_chain(pat, map);
    }
    EXPECT_EQ(closing->status == PRUNED, x_on_h);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace

// The pattern tail runs the early image stage first (before it sets the internal constraints aside),
// even when no patterned relation is counted: the tangent contact's image goes through the tail. With
// no pattern counted the tail does nothing.
TEST_F(PatternImageRuleTest, PatternTailRunsTheEarlyImageStage) {
  for (const int pattern_count : {1, 0}) {
    SCOPED_TRACE(pattern_count);
    const auto [kept, implied] = tangent_contact_images(1);
    ZRV2_temp_d_node_list temporary;
    zrv2_prune_pattern_tail(&root()->unknown_list, &temporary, &root()->d_list, &root()->internal_d_list,
                            pattern_count, 0, h->manager->context);
    EXPECT_EQ(implied->status == PRUNED, pattern_count != 0);
    EXPECT_EQ(pruned(kept), 0);
    erase_all();
  }
}

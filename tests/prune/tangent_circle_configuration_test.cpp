// Chains of tangent circles and tangency records around circles. Models are built through the ZRV_
// interface on the fake application from moved positions; the pass is watched through its observer,
// and solved models are measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/over_definition_pass.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/circle_tangency_sums.h"
#include "prune/over_definition_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// Calls the hook after every rule of the pass with the rule's position.
class HookObserver : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    if (hook) hook(position);
    return answer;
  }
  std::function<void(int)> hook;
};

class TangentCircleConfigurationTest : public ::testing::Test {
 protected:
  TangentCircleConfigurationTest() {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
    root()->prune_observer = &observer;
  }
  ~TangentCircleConfigurationTest() override {
    root()->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
  }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double dx, double dy, bool fixed = false) {
    return add(app.add_line(px, py, dx, dy), fixed);
  }
  Node circle(double cx, double cy, double r, bool fixed = false) { return add(app.add_circle(cx, cy, r), fixed); }
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    every.push_back(d);
    return d;
  }
  void set_up_and_prune() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    root()->prune_overconstrained(0);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  void radius(Node c, double value) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, nullptr, nullptr), c.node), nullptr);
  }
  static bool released(const ZRV2_s_node* n) { return n->status == PRUNED || n->status == REDUNDANT; }

  // Distance from the circle's centre to the line, less the radius.
  static double line_gap(const FakeGeometry* c, const FakeGeometry* l) {
    const double along = (c->x - l->x) * l->dx + (c->y - l->y) * l->dy;
    const double fx = l->x + along * l->dx - c->x, fy = l->y + along * l->dy - c->y;
    return std::hypot(fx, fy) - std::fabs(c->radius);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
  std::vector<ZRV2_d_node*> every;
  HookObserver observer;
};

// ---- Tangency records (tail rule) ----

// Two fixed parallel lines 10 apart. Three concentric pairs stand between them, each pair's inner
// circle touching the lower line and its outer circle the upper one: (A, B), (E, H) and (G, K), with
// G of A's radius and K of B's. G and K touching their lines say again what A and B already say
// (r1 + r2 = 10), so one tangency of the repeating pair goes; E and H keep theirs. (The figure is
// checked at the pass: a later run of the pass in the same evaluation reaches the rule with no
// EQUAL_RADIUS in its counts and leaves the repeated tangency in place, so the solve itself is not
// measured here.)
TEST_F(TangentCircleConfigurationTest, RepeatedConcentricPairBetweenParallelLinesLosesOneTangency) {
  struct {
    Node lower, upper, a, b, e, hh, g, k;
    std::vector<ZRV2_d_node*> tangents;
  } s;
  s.lower = line(0, 0, 1, 0, true);
  s.upper = line(0.5, 10.4, 1, 0.02);
  join(ZRV_PARALLEL, s.lower, s.upper);
  join(ZRV_DISTANCE, s.lower, s.upper, 10.0);
  s.e = circle(20.1, 4.2, 4.4);
  s.hh = circle(20.3, 4.1, 5.7);
  s.a = circle(0.3, 3.2, 2.9);
  s.b = circle(0.2, 3.1, 7.3);
  s.g = circle(40.2, 2.7, 3.3);
  s.k = circle(40.1, 2.9, 6.8);
  join(ZRV_CONCENTRIC, s.a, s.b);
  join(ZRV_CONCENTRIC, s.e, s.hh);
  join(ZRV_CONCENTRIC, s.g, s.k);
  join(ZRV_EQUAL_RADIUS, s.a, s.g);
  join(ZRV_EQUAL_RADIUS, s.b, s.k);
  radius(s.a, 3.0);
  radius(s.e, 4.0);
  s.tangents = {join(ZRV_TANGENT, s.a, s.lower),  join(ZRV_TANGENT, s.b, s.upper), join(ZRV_TANGENT, s.e, s.lower),
                join(ZRV_TANGENT, s.hh, s.upper), join(ZRV_TANGENT, s.g, s.lower), join(ZRV_TANGENT, s.k, s.upper)};
  int order_seen = -1;
  int switch_seen = -1;
  std::vector<int> released_at_tail;
  observer.hook = [&](int position) {
    // The rule lends the order words; one that held a value before it must hold it after.
    if (position == zrv2_tail_position(19)) s.e.node->order_number = 7;
    if (position == zrv2_tail_position(20)) {
      order_seen = s.e.node->order_number;
      switch_seen = s.e.node->context->pass_switch;
      s.e.node->order_number = 0;
      // A release seen at any run of the pass sticks (a later run starts from reset statuses).
      released_at_tail.resize(s.tangents.size(), 0);
      for (std::size_t i = 0; i < s.tangents.size(); ++i) released_at_tail[i] |= released(s.tangents[i]) ? 1 : 0;
    }
  };
  const int result = evaluate();
  EXPECT_EQ(order_seen, 7);
  EXPECT_EQ(switch_seen, 0);
  // Exactly one tangency goes, and it is one of the pairs that say the same thing (A-B or G-K): E and
  // H are held by their tangencies alone.
  ASSERT_EQ(released_at_tail.size(), 6u);
  EXPECT_EQ(released_at_tail[0] + released_at_tail[1] + released_at_tail[4] + released_at_tail[5], 1);
  EXPECT_EQ(released_at_tail[2] + released_at_tail[3], 0);
  (void)result;
}

// The same three pairs with G and K the mirror images of A and B across a vertical axis: the pair
// G-K is A-B seen again through the mirror, not a second statement. The records are gathered and
// compared just before the tail rule runs (its other sub-rules release a tangency of this figure
// before the record comparison is reached, so the comparison is watched on its own here): without
// the mirror one record repeats the other and one tangency of A-B or G-K goes; with it nothing goes.
TEST_F(TangentCircleConfigurationTest, ConcentricPairSeenAgainThroughAMirrorKeepsItsTangencies) {
  for (const bool mirrored : {false, true}) {
    const Node lower = line(0, 0, 1, 0, true);
    const Node upper = line(0.5, 10.4, 1, 0.02);
    join(ZRV_PARALLEL, lower, upper);
    join(ZRV_DISTANCE, lower, upper, 10.0);
    const Node e = circle(60.1, 4.2, 4.4);
    const Node hh = circle(60.3, 4.1, 5.7);
    const Node a = circle(0.3, 3.2, 2.9);
    const Node b = circle(0.2, 3.1, 7.3);
    const Node g = circle(40.2, 2.7, 3.3);
    const Node k = circle(40.1, 2.9, 6.8);
    join(ZRV_CONCENTRIC, a, b);
    join(ZRV_CONCENTRIC, e, hh);
    join(ZRV_CONCENTRIC, g, k);
    join(ZRV_EQUAL_RADIUS, a, g);
    join(ZRV_EQUAL_RADIUS, b, k);
    if (mirrored) {
      const Node axis = line(20, 0, 0, 1, true);
      for (const auto& [x, y] : {std::pair{a, g}, std::pair{b, k}})
        ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, axis.node),
                  nullptr);
    }
    radius(a, 3.0);
    radius(e, 4.0);
    const std::vector<ZRV2_d_node*> tangents = {join(ZRV_TANGENT, a, lower), join(ZRV_TANGENT, b, upper),
                                                join(ZRV_TANGENT, e, lower), join(ZRV_TANGENT, hh, upper),
                                                join(ZRV_TANGENT, g, lower), join(ZRV_TANGENT, k, upper)};
    int pruned = -1;
    std::vector<int> gone;
    observer.hook = [&](int position) {
      if (position != zrv2_tail_position(19) || pruned >= 0) return;
      for (ZRV2_d_node* t : tangents) EXPECT_FALSE(released(t));
      zrv2_tangent_record_stack records;
      {
        ZRV2_auto_flag seen(&lower.node->context->flag_pool);
        for (const Node& c : {a, b, e, hh, g, k}) zrv2_collect_tangent_line_records(c.node, records, seen);
        for (ZRV2_g_node* n : all) seen.clear_mark(n);
      }
      EXPECT_EQ(records.count(), 2u);
      pruned = zrv2_prune_duplicate_tangent_records(records);
      EXPECT_TRUE(records.empty());
      for (ZRV2_d_node* t : tangents) gone.push_back(released(t) ? 1 : 0);
    };
    evaluate();
    observer.hook = nullptr;
    EXPECT_EQ(pruned, mirrored ? 0 : 1) << "mirrored " << mirrored;
    ASSERT_EQ(gone.size(), 6u);
    EXPECT_EQ(gone[2] + gone[3], 0) << "mirrored " << mirrored;
    EXPECT_EQ(gone[0] + gone[1] + gone[4] + gone[5], mirrored ? 0 : 1) << "mirrored " << mirrored;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    every.clear();
  }
}

// The same figure without the third pair: no record repeats another, nothing is released.
TEST_F(TangentCircleConfigurationTest, TwoDifferentConcentricPairsKeepEveryTangency) {
  const Node lower = line(0, 0, 1, 0, true);
  const Node upper = line(0, 10, 1, 0, true);
  const Node a = circle(0.3, 3.2, 2.9);
  const Node b = circle(0.2, 3.1, 7.3);
  const Node e = circle(20.1, 4.2, 4.4);
  const Node hh = circle(20.3, 4.1, 5.7);
  const Node g = circle(40.2, 2.7, 3.3);
  join(ZRV_CONCENTRIC, a, b);
  join(ZRV_CONCENTRIC, e, hh);
  join(ZRV_EQUAL_RADIUS, a, g);
  radius(a, 3.0);
  radius(e, 4.0);
  const std::vector<ZRV2_d_node*> tangents = {join(ZRV_TANGENT, a, lower), join(ZRV_TANGENT, b, upper),
                                              join(ZRV_TANGENT, e, lower), join(ZRV_TANGENT, hh, upper),
                                              join(ZRV_TANGENT, g, lower)};
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_d_node* t : tangents) EXPECT_FALSE(released(t));
}

// Two pairs of concentric circles with swapped radii: X (3) and Y (5) share one centre, Z (of Y's
// radius) and W (of X's radius) another. X touching Z puts the centres 8 apart; Y touching W says
// the same again, so the second tangency is implied and goes, and the figure solves.
TEST_F(TangentCircleConfigurationTest, SwappedRadiiAroundTwoCentresImplyTheSecondTangency) {
  const Node x = circle(0, 0, 3, false);
  const Node y = circle(0.1, -0.1, 5.2);
  const Node z = circle(8.4, 0.5, 4.8);
  const Node w = circle(8.2, 0.7, 3.3);
  const Node c = point(0, 0, true);
  join(ZRV_CONCENTRIC, c, x);
  join(ZRV_CONCENTRIC, x, y);
  join(ZRV_CONCENTRIC, z, w);
  join(ZRV_EQUAL_RADIUS, x, w);
  join(ZRV_EQUAL_RADIUS, y, z);
  radius(x, 3.0);
  radius(y, 5.0);
  ZRV2_d_node* const xz = join(ZRV_TANGENT, x, z);
  ZRV2_d_node* const yw = join(ZRV_TANGENT, y, w);
  bool xz_released = false;
  bool yw_released = false;
  int released_at = -1;  // the rule after which the release was first seen
  observer.hook = [&](int position) {
    const bool before = xz_released || yw_released;
    xz_released = xz_released || released(xz);
    yw_released = yw_released || released(yw);
    if (!before && (xz_released || yw_released)) released_at = position;
  };
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NE(xz_released, yw_released);
  EXPECT_EQ(released_at, zrv2_tail_position(20));
  EXPECT_EQ(ZRV_status_d(h, xz), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, yw), D_SOLVED);
  const double apart = std::hypot(z.owner->x - x.owner->x, z.owner->y - x.owner->y);
  EXPECT_NEAR(apart, 8.0, 1e-7);
  EXPECT_NEAR(std::hypot(w.owner->x - z.owner->x, w.owner->y - z.owner->y), 0.0, 1e-7);
  EXPECT_NEAR(w.owner->radius, 3.0, 1e-7);
  EXPECT_NEAR(z.owner->radius, 5.0, 1e-7);
}

// The near miss: W's radius is its own (no equality with X), so Y touching W is what sizes W and
// nothing is released; the figure solves with W of radius 8 - 5.
TEST_F(TangentCircleConfigurationTest, SwappedTangencyThatSizesACircleStays) {
  const Node x = circle(0, 0, 3, false);
  const Node y = circle(0.1, -0.1, 5.2);
  const Node z = circle(8.4, 0.5, 4.8);
  const Node w = circle(8.2, 0.7, 3.3);
  const Node c = point(0, 0, true);
  join(ZRV_CONCENTRIC, c, x);
  join(ZRV_CONCENTRIC, x, y);
  join(ZRV_CONCENTRIC, z, w);
  join(ZRV_EQUAL_RADIUS, y, z);
  radius(x, 3.0);
  radius(y, 5.0);
  ZRV2_d_node* const xz = join(ZRV_TANGENT, x, z);
  ZRV2_d_node* const yw = join(ZRV_TANGENT, y, w);
  bool any_released = false;
  observer.hook = [&](int) { any_released = any_released || released(xz) || released(yw); };
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_FALSE(any_released);
  EXPECT_EQ(ZRV_status_d(h, xz), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, yw), D_SOLVED);
  EXPECT_NEAR(std::hypot(z.owner->x - x.owner->x, z.owner->y - x.owner->y), 8.0, 1e-7);
  EXPECT_NEAR(std::fabs(w.owner->radius), 3.0, 1e-7);
}

TEST_F(TangentCircleConfigurationTest, TailRuleWithoutEqualRadiiVisitsNothing) {
  const Node a = circle(0, 0, 3);
  (void)a;
  EXPECT_EQ(zrv2_prune_circle_tangency_sums(&root()->unknown_list, 0), 0);
  EXPECT_EQ(zrv2_prune_circle_tangency_sums(nullptr, 4), 0);
  EXPECT_EQ(zrv2_prune_tangent_chains(nullptr, nullptr, 3, nullptr), 0);
}

// ---- Tangent chains (loop rule) ----

// Two circles of one radius touching: from inside they can only be one circle, and the loop rule
// says so with an internal IDENTICAL; from outside they stay two circles.
TEST_F(TangentCircleConfigurationTest, EqualCirclesTouchingFromInsideAreOneCircle) {
  struct Case {
    double dx;
    bool one;
  };
  for (const Case c : {Case{0.2, true}, Case{10.3, false}}) {
    const Node a = circle(0, 0, 5);
    const Node d = circle(c.dx, 0.1, 5.1);
    join(ZRV_EQUAL_RADIUS, a, d);
    join(ZRV_TANGENT, a, d);
    set_up_and_prune();
    const bool joined = a.node->identity_class > 0 && a.node->identity_class == d.node->identity_class;
    EXPECT_EQ(joined, c.one) << "offset " << c.dx;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

// Two equal circles through the same two points: the same circle when both centres lie on one side
// of the chord, two circles when they lie on either side.
TEST_F(TangentCircleConfigurationTest, EqualCirclesThroughOneChordWithCentresOnOneSideAreOneCircle) {
  struct Case {
    double ey;
    bool one;
  };
  for (const Case c : {Case{0.3, true}, Case{-8.1, false}}) {
    const Node a = circle(0, 0, 5);
    const Node e = circle(0.1, c.ey, 5.05);
    const Node p = point(-3, -4);
    const Node q = point(3, -4);
    join(ZRV_EQUAL_RADIUS, a, e);
    join(ZRV_COINCIDENT, p, a);
    join(ZRV_COINCIDENT, q, a);
    join(ZRV_COINCIDENT, p, e);
    join(ZRV_COINCIDENT, q, e);
    set_up_and_prune();
    const bool joined = a.node->identity_class > 0 && a.node->identity_class == e.node->identity_class;
    EXPECT_EQ(joined, c.one) << "centre y " << c.ey;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

}  // namespace

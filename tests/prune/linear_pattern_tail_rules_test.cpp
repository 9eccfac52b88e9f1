// Linear pattern tail rules, on sketches built through the ZRV_ interface and solved from moved
// starts, and on prepared models.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "nodes/constraints/pattern_star.h"
#include "nodes/end_link_walk.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/prune_fixture.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/pattern_node.h"

namespace {

using zrv_test::FakeGeometry;

class TailWatcher : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position >= zrv2_tail_position(0)) tail[position - zrv2_tail_position(0)] += answer != 0 ? 1 : 0;
    return PassObserver::rule_ran(position, answer);
  }
  std::map<int, int> tail;
};

class LinearPatternTailSketch : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system();
    h->manager->root_system->prune_observer = &watcher;
  }
  ZRV2_g_node* pattern_along_x() {
    axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const r = add(axis, true);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, r);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    return p;
  }
  void instance(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int k) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = k;
    EXPECT_NE(ZRV_add_d3(h, d, na, nb, p), nullptr);
  }
  FakeGeometry* axis = nullptr;
  TailWatcher watcher;
};

// A distance between the first and the third instance of a point fixes the step: the distance
// becomes the pattern's value (its constraint PRUNED at T67). A distance to a point that is no
// instance is left alone. (The solve does not yet place point instances of a linear pattern, so the
// pass's decision is what is checked.)
TEST_F(LinearPatternTailSketch, DistanceBetweenInstancesBecomesThePatternValue) {
  ZRV2_g_node* const p = pattern_along_x();
  FakeGeometry* const other = app.add_point(1, 4);
  ZRV2_g_node* const nother = add(other);
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b = app.add_point(2.5, 0.3);
  FakeGeometry* const c = app.add_point(6.5, -0.2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  instance(a, na, b, nb, p, 1);
  instance(b, nb, c, nc, p, 2);
  ZRV2_d_node* const d = constrain(ZRV_DISTANCE, 6.0, a, na, c, nc);
  ZRV2_d_node* const kept = constrain(ZRV_DISTANCE, 4.0, b, nb, other, nother);
  watcher.watch(d);
  watcher.watch(kept);
  evaluate();
  EXPECT_EQ(watcher.tail[67], 1);
  EXPECT_EQ(watcher.status(d), PRUNED);
  EXPECT_FALSE(watcher.released(kept));
}

}  // namespace
namespace {

class LinearPatternPairsTest : public zrv_test::PatternModelTest {};

// Two linear patterns along one line both carry A to B (o = 1 step of P, w = 2 steps of Q): Q's star
// loses its direction part, and a further star of Q between A2 and B2 that P also relates is PRUNED
// when its steps keep the ratio (o s = w h), kept otherwise.
TEST_F(LinearPatternPairsTest, SecondPatternRelatingTheSamePointsRepeatsTheFirst) {
  struct Case {
    int q_steps;
    bool pruned;
  };
  for (const Case c : {Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.q_steps);
    const Node axis = line(0, 0, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
    ZRV2_g_node* const q = ZRV_add_pattern(h, nullptr, axis.node);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    const Node a = point(0, 0), b = point(2, 0), a2 = point(0, 3), b2 = point(2, 3);
    instance(a, b, p, 1);
    instance(a, b, q, 2);
    instance(a2, b2, q, c.q_steps);
    instance(a2, b2, p, 1);
    prepare();
    number_classes();
    // The A-B and A2-B2 stars of each pattern.
    const auto stars_of = [&](ZRV2_g_node* pattern, ZRV2_star_node** ab, ZRV2_star_node** a2b2) {
      for (const zrv2_pattern_rules::partner& s : zrv2_pattern_rules::partners_of_kind(pattern, PATTERN)) {
        ZRV2_star_node* const star = zrv2_pattern_rules::star_of(s.constraint);
        if (s.constraint->get_star_first_end() == a.node) *ab = star;
        if (s.constraint->get_star_first_end() == a2.node) *a2b2 = star;
      }
    };
    ZRV2_star_node *p_ab = nullptr, *p_a2b2 = nullptr, *q_ab = nullptr, *q_a2b2 = nullptr;
    stars_of(p, &p_ab, &p_a2b2);
    stars_of(q, &q_ab, &q_a2b2);
    ASSERT_TRUE(p_ab != nullptr && p_a2b2 != nullptr && q_ab != nullptr && q_a2b2 != nullptr);
    EXPECT_EQ(zrv2_prune_linear_pattern_pairs(&root()->unknown_list), 1);
    // Whichever pattern the list shows first keeps its A-B star whole; the other's loses its
    // direction part, and that other's A2-B2 star is the one the ratio releases.
    const bool p_kept = p_ab->get_state() == 3;
    EXPECT_EQ((p_kept ? q_ab : p_ab)->get_state(), 1);
    EXPECT_EQ((p_kept ? p_ab : q_ab)->get_state(), 3);
    const int pruned = (p_a2b2->get_state() == 0 ? 1 : 0) + (q_a2b2->get_state() == 0 ? 1 : 0);
    EXPECT_EQ(pruned, c.pruned ? 1 : 0);
    erase_all();
  }
}

// A row of equal circles along a linear pattern: C1 touches T (along the direction) at X, C2 through
// X's copy U touches T too, and the line K through C2's centre is the copy of the line H through C1's
// centre, square to T, by the same step as U of X: C2's centre on K follows and goes. With K two steps
// from H it stays.
TEST_F(LinearPatternPairsTest, CentreOfTheNextCircleOfARowIsOnTheCopiedLine) {
  for (const int k_steps : {1, 2}) {
    SCOPED_TRACE(k_steps);
    const Node d = line(0, -5, 1, 0);
    ZRV_fix(h, d.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, d.node);
    ASSERT_NE(p, nullptr);
    const Node t = line(0, 0, 1, 0.01);
    const Node c1 = circle(0, 1, 1), c2 = circle(3, 1, 1);
    const Node o1 = point(0.05, 1), o2 = point(3.05, 1);
    const Node x = point(0, 0.05), u = point(3, -0.05);
    const Node hl = line(0, 0, 0.01, 1), kl = line(3, 0, -0.01, 1);
    join(ZRV_PARALLEL, t, d);
    join(ZRV_PERPENDICULAR, hl, t);
    join(ZRV_CONCENTRIC, o1, c1);
    join(ZRV_CONCENTRIC, o2, c2);
    join(ZRV_TANGENT, c1, t);
    join(ZRV_TANGENT, c2, t);
    for (const auto& [pt, g] : {std::pair{x, c1}, {x, t}, {u, c2}, {o1, hl}}) join(ZRV_COINCIDENT, pt, g);
    ZRV2_d_node* const o2_on_k = join(ZRV_COINCIDENT, o2, kl);
    instance(x, u, p, 1);
    instance(hl, kl, p, k_steps);
    prepare();
    number_classes();
    EXPECT_EQ(zrv2_prune_linear_pattern_members(&root()->unknown_list), k_steps == 1 ? 1 : 0);
    EXPECT_EQ(o2_on_k->status == PRUNED, k_steps == 1);
    erase_all();
  }
}

}  // namespace

namespace {

// Two linear patterns, L1 along x and E along y, and a circular pattern Y of quarter turns about the
// origin: Y turns A onto B and M onto U; L1 carries A one step onto M, E carries B one step onto U. So
// E is L1's translation turned by one step of Y:
// - a star of Y turning L1's direction line onto E's by that one step is implied once: it loses one
//   equation (step 3 of the row test); turning it by two steps, it is left whole;
// - with a second star of L1 (K to N, made before A to M, so seen before it) whose turned ends K', N'
//   E relates by that star's step, the turned row repeats L1's stars through E, so Y's A-B star is
//   implied: it loses its direction part (mode 1) and then, a point star, the rest (mode 0) (step 4);
//   without E's K'-N' star it is left whole.
TEST_F(LinearPatternPairsTest, TurnedRowOfTwoLinearPatternsImpliesTheTurn) {
  struct Case {
    const char* name;
    int direction_steps;  // 0: no star between the direction lines
    bool earlier_star, repeated;
    int state;  // of the direction star when there is one, else of Y's A-B star
  };
  const Case cases[] = {{"directions one step apart", 1, false, false, 1},
                        {"directions two steps apart", 2, false, false, 3},
                        {"E repeats K-N", 0, true, true, 0},
                        {"E does not repeat K-N", 0, true, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node centre = point(0, 0), dx = line(0, 0, 1, 0), dy = line(0, 0, 0, 1);
    for (const Node& n : {centre, dx, dy}) ZRV_fix(h, n.node);
    ZRV2_g_node* const y = ZRV_add_pattern(h, nullptr, centre.node);
    ZRV2_g_node* const l1 = ZRV_add_pattern(h, nullptr, dx.node);
    ZRV2_g_node* const e = ZRV_add_pattern(h, nullptr, dy.node);
    ASSERT_TRUE(y != nullptr && l1 != nullptr && e != nullptr);
    const Node a = point(2, 0), b = point(0, 2), m = point(3, 0), u = point(0, 3);
    instance(a, b, y, 1);
    instance(m, u, y, 1);
    if (c.direction_steps != 0) instance(dx, dy, y, c.direction_steps);
    const Node k = point(5, 0), n = point(6, 0), kt = point(0, 5), nt = point(0, 6);
    if (c.earlier_star) {
      instance(k, kt, y, 1);
      instance(n, nt, y, 1);
      instance(k, n, l1, 1);
    }
    instance(a, m, l1, 1);
    instance(b, u, e, 1);
    if (c.repeated) instance(kt, nt, e, 1);
    ready();
    ZRV2_g_node* const watched = c.direction_steps != 0 ? dx.node : a.node;
    ZRV2_star_node* turn = nullptr;
    for (const zrv2_pattern_rules::partner& s : zrv2_pattern_rules::partners_of_kind(y, PATTERN))
      if (s.constraint->get_star_first_end() == watched) turn = zrv2_pattern_rules::star_of(s.constraint);
    ASSERT_NE(turn, nullptr);
    ASSERT_EQ(turn->get_state(), 3);
    ASSERT_GT(root()->counts.patterned, 2);
    zrv2_prune_linear_pattern_rows(&root()->unknown_list, root()->counts.patterned);
    EXPECT_EQ(turn->get_state(), c.state);
    erase_all();
  }
}

class PatternImageTest : public zrv_test::PatternModelTest {};

// Images through a pattern's stars: forwards and backwards, and never through the avoided star.
TEST_F(PatternImageTest, ImageAfterStepsFollowsTheStars) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(1, 0), c = point(3, 0);
  instance(a, b, p, 1);
  instance(b, c, p, 2);
  prepare();
  number_classes();
  EXPECT_EQ(zrv2_find_pattern_image(a.node, p, 3, nullptr, 1), c.node);
  EXPECT_EQ(zrv2_find_pattern_image(c.node, p, -3, nullptr, 1), a.node);
  EXPECT_EQ(zrv2_find_pattern_image(a.node, p, 2, nullptr, 1), nullptr);
  ZRV2_star_node* ab = nullptr;
  for (const auto& s : zrv2_pattern_rules::partners_of_kind(a.node, PATTERN))
    ab = zrv2_pattern_rules::star_of(s.constraint);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(zrv2_find_pattern_image(a.node, p, 3, ab, 1), nullptr);
  EXPECT_EQ(zrv2_find_pattern_image(nullptr, p, 3, nullptr, 1), nullptr);
}

}  // namespace

namespace {

class PatternValueTailTest : public zrv_test::PatternModelTest {
 protected:
  // The pattern-value dimensions of the internal list that read `source`, with their multipliers.
  std::vector<int> value_multipliers(ZRV2_v_node* source) {
    std::vector<int> out;
    root()->internal_r_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_r_node* const r = v->to_r_node();
      ZRV2_r_node* const value = r != nullptr ? r->as_int_pattern_value() : nullptr;
      if (value != nullptr && static_cast<ZRV2_int_patt_val_r_node*>(value)->source == source)
        out.push_back(static_cast<ZRV2_int_patt_val_r_node*>(value)->multiplier);
    });
    return out;
  }
};

// A distance between two instance points k steps apart becomes the pattern's value (divided by k,
// k taken with the sign of the step), once per pattern and run; a rigid distance, one driven by an
// equality, a distance to a point that is no instance, or a pattern made for a two-dimensional pattern
// give nothing. Without a PATTERNED count nothing is looked at.
TEST_F(PatternValueTailTest, DistanceBetweenInstancePointsBecomesThePatternValue) {
  enum Kind { kPlain, kRigid, kEqual, kNotInstance, kTwoDimensional, kTwoDistances };
  struct Case {
    const char* name;
    Kind kind;
    double step;
    int patterned;
    int multiplier;  // 0: nothing made
  };
  const Case cases[] = {{"three steps", kPlain, 2.0, 1, 3},
                        {"three steps of a negative step", kPlain, -2.0, 1, -3},
                        {"rigid", kRigid, 2.0, 1, 0},
                        {"an equal-distance member", kEqual, 2.0, 1, 0},
                        {"to a point that is no instance", kNotInstance, 2.0, 1, 0},
                        {"owned by a two-dimensional pattern", kTwoDimensional, 2.0, 1, 0},
                        {"no PATTERNED count", kPlain, 2.0, 0, 0},
                        {"two distances", kTwoDistances, 2.0, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern();
    const Node a = point(0, 0), b = point(2, 0.1), e = point(4.1, 0), d = point(6, -0.1), off = point(3, 5);
    instance(a, b, p, 1);
    instance(b, e, p, 1);
    instance(e, d, p, 1);
    ZRV2_d_node* dist = nullptr;
    ZRV2_d_node* second = nullptr;
    if (c.kind == kEqual) {
      ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, d.owner), a.node, d.node, b.node, off.node);
    } else {
      dist = distance(a, c.kind == kNotInstance ? off : d, 6.0);
      if (c.kind == kTwoDistances) second = distance(b, d, 4.0);
    }
    ready();
    // The evaluation's set-up asks the application which distances are rigid.
    if (c.kind == kRigid) dist->d_flags |= ZRV2_d_node::kRigidDimension;
    auto* const lp = static_cast<ZRV2_pattern_node*>(p->as_pattern_node());
    lp->set_pattern_value(c.step);
    ASSERT_EQ(lp->pattern_value(), c.step);
    if (c.kind == kTwoDimensional)
      static_cast<ZRV2_linear_pattern_node*>(p->as_linear_pattern_node())->status_owner = off.node;
    EXPECT_EQ(zrv2_prune_pattern_values(&root()->unknown_list, &root()->internal_r_list, c.patterned),
              c.multiplier != 0 ? 1 : 0);
    if (c.kind == kTwoDistances) {
      // One of the two goes, with its own step count; the other is kept.
      const bool first_went = dist->status == PRUNED;
      EXPECT_NE(first_went, second->status == PRUNED);
      EXPECT_EQ(value_multipliers(first_went ? dist : second), std::vector<int>{first_went ? 3 : 2});
    } else if (dist != nullptr) {
      EXPECT_EQ(dist->status == PRUNED, c.multiplier != 0);
      EXPECT_EQ(value_multipliers(dist), c.multiplier != 0 ? std::vector<int>{c.multiplier} : std::vector<int>{});
    }
    erase_all();
  }
}

// The circle-row rule waits for a PATTERNED constraint and for two circles in the counts record.
TEST_F(PatternValueTailTest, CircleRowRuleWaitsForItsCounts) {
  ZRV2_g_node* const p = pattern();
  ready();
  ASSERT_EQ(root()->counts.patterned, 0);
  EXPECT_EQ(zrv2_prune_linear_pattern_members(&root()->unknown_list), 0);
  zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
  EXPECT_EQ(zrv2_prune_tangent_circle_rows(map), 0);
}

}  // namespace

// The identical-instances step of the pattern rules (L25), on prepared models built through the ZRV_
// interface: two stars of one pattern that carry one geometry the same number of steps make their
// far ends one geometry, and the second star's spoke goes REDUNDANT.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"

namespace {

class PatternIdenticalsTest : public zrv_test::PatternModelTest {
 protected:
  // An identity (IDENTICAL, or for two points an identity COINCIDENT) between a and b in the internal
  // list, either way round.
  bool identical(ZRV2_g_node* a, ZRV2_g_node* b) {
    bool found = false;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || !zrv2_walk::is_identity(d)) return;
      ZRV2_g_node* const e1 = d->first_end_node();
      ZRV2_g_node* const e2 = d->second_end_node();
      if ((e1 == a && e2 == b) || (e1 == b && e2 == a)) found = true;
    });
    return found;
  }
  // Active PATTERN spokes at g.
  static int active_spokes(ZRV2_g_node* g) {
    int n = 0;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN) ++n;
    });
    return n;
  }
  int run() { return zrv2_prune_pattern_identicals(&root()->unknown_list, &root()->internal_d_list, 1); }
};

// X carried one step by two stars of one linear pattern, to Y and to Z: Y and Z are one point and
// the second star's spoke at X goes; carried two steps to Z, Z is another instance and nothing
// follows.
TEST_F(PatternIdenticalsTest, TwoStarsCarryingOneGeometryAlikeMakeTheirEndsOne) {
  for (const int z_steps : {1, 2}) {
    SCOPED_TRACE(z_steps);
    ZRV2_g_node* const p = pattern();
    const Node x = point(0, 0), y = point(2, 0.1), z = point(2.1 * z_steps, -0.1);
    instance(x, y, p, 1);
    instance(x, z, p, z_steps);
    ready();
    EXPECT_EQ(active_spokes(x.node), 2);
    const int changed = run();
    EXPECT_EQ(changed, z_steps == 1 ? 1 : 0);
    EXPECT_EQ(identical(y.node, z.node), z_steps == 1);
    EXPECT_EQ(active_spokes(x.node), z_steps == 1 ? 1 : 2);
    erase_all();
  }
}

}  // namespace

namespace {

using PatternInstancesTest = PatternIdenticalsTest;

}  // namespace

// X carried one step by two stars of one linear pattern, to Y and to Z, where Y and Z are already
// one point: the second star repeats the first and its spoke is released PRUNED, the first stays.
// Carried two steps to Z the stars state different instances and both stay; with the pattern's step
// dimensioned the pattern takes no part and both stay too.
TEST_F(PatternInstancesTest, SecondStarToTheSameInstanceIsReleased) {
  struct Case {
    int z_steps;
    bool dimensioned;
    bool pruned;
  };
  for (const Case c : {Case{1, false, true}, Case{2, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.z_steps << (c.dimensioned ? " dimensioned" : ""));
    ZRV2_g_node* const p = pattern();
    if (c.dimensioned) {
      ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, 2.0, nullptr), p), nullptr);
    }
    const Node x = point(0, 0), y = point(2, 0.1), z = point(2.1, -0.1);
    instance(x, y, p, 1);
    instance(x, z, p, c.z_steps);
    join(ZRV_COINCIDENT, y, z);
    ready();
    ASSERT_EQ(active_spokes(x.node), 2);
    zrv2_prune_pattern_instances(&root()->unknown_list);
    EXPECT_EQ(active_spokes(x.node), c.pruned ? 1 : 2);
    int pruned = 0;
    zrv2_walk::for_all_links(x.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN && d->status == PRUNED) ++pruned;
    });
    EXPECT_EQ(pruned, c.pruned ? 1 : 0);
    erase_all();
  }
}

namespace {

class PatternRelationPropagationTest : public PatternIdenticalsTest {
 protected:
  // An internal constraint of `kind` between a and b, either way round.
  bool internal_between(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    bool found = false;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || d->kind != kind) return;
      ZRV2_g_node* const e1 = d->first_end_node();
      ZRV2_g_node* const e2 = d->second_end_node();
      if ((e1 == a && e2 == b) || (e1 == b && e2 == a)) found = true;
    });
    return found;
  }
  int propagate() {
    ZRV2_auto_reset_flag flag(&root()->d_list.head->as_d_node()->first_end->context->flag_pool);
    ZRV2_stack<ZRV2_d_node> made;
    return zrv2_prune_pattern_propagation(&root()->d_list, &flag, &made);
  }
};

}  // namespace

// A point on a line, both carried one step by one linear pattern: their instances are on each other
// too, and an internal COINCIDENT says so. Two lines made parallel, both carried by the linear
// pattern: a pattern step keeps every direction, so nothing is propagated through it.
TEST_F(PatternRelationPropagationTest, RelationsFollowTheInstancesOfBothEnds) {
  struct Case {
    int kind;
    bool propagated;
  };
  for (const Case c : {Case{ZRV_COINCIDENT, true}, Case{ZRV_PARALLEL, false}}) {
    SCOPED_TRACE(c.kind);
    ZRV2_g_node* const p = pattern();
    const Node a = c.kind == ZRV_COINCIDENT ? point(0, 1) : line(0, 1, 0.6, 0.8);
    const Node a2 = c.kind == ZRV_COINCIDENT ? point(3, 1) : line(3, 1, 0.6, 0.8);
    const Node b = line(0, 0, 0.6, 0.8);
    const Node b2 = line(3, 0, 0.6, 0.8);
    instance(a, a2, p, 1);
    instance(b, b2, p, 1);
    join(c.kind, a, b);
    ready();
    EXPECT_EQ(propagate(), c.propagated ? 1 : 0);
    const int internal_kind = c.kind == ZRV_COINCIDENT ? COINCIDENT : PARALLEL;
    EXPECT_EQ(internal_between(internal_kind, a2.node, b2.node), c.propagated);
    erase_all();
  }
}

// A point carried twelve steps round a circular pattern of six instances comes back onto itself: the
// point and its image are made IDENTICAL. Carried thirteen steps it lands on another instance and
// nothing is added.
TEST_F(PatternIdenticalsTest, WholeTurnsOfACircularPatternMakeTheImageTheGeometry) {
  for (const int steps : {12, 13}) {
    SCOPED_TRACE(steps);
    ZRV2_g_node* const p = pattern(true);
    const Node x = point(2, 0), y = point(2.1, 0.1);
    instance(x, y, p, steps);
    ready();
    ASSERT_NE(p->as_circular_pattern_node(), nullptr);
    static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->set_instance_count(6);
    run();
    EXPECT_EQ(identical(x.node, y.node), steps == 12);
    erase_all();
  }
}

// Two circles, instances of one circular pattern: when each has a centre point the centres become
// instances of the pattern with the circles' index (and a second run adds nothing); with one centre
// point missing nothing is added.
TEST_F(PatternIdenticalsTest, CentresOfInstanceCirclesBecomeInstances) {
  for (const bool both_centres : {true, false}) {
    SCOPED_TRACE(both_centres);
    ZRV2_g_node* const p = pattern(true);
    const Node a = circle(3, 0, 1), b = circle(0, 3, 1);
    const Node ca = point(3, 0), cb = point(0, 3);
    join(ZRV_CONCENTRIC, ca, a);
    if (both_centres) join(ZRV_CONCENTRIC, cb, b);
    instance(a, b, p, 2);
    ready();
    std::int32_t k = -1;
    ASSERT_NE(zrv2_find_hub_instance(a.node, b.node, p, &k), 0);
    EXPECT_EQ(zrv2_prune_pattern_radii(2, 0, &root()->unknown_list, 0), both_centres ? 1 : 0);
    std::int32_t kc = -1;
    EXPECT_EQ(zrv2_find_hub_instance(ca.node, cb.node, p, &kc) != 0, both_centres);
    if (both_centres) {
      EXPECT_EQ(kc, k);
      EXPECT_EQ(zrv2_prune_pattern_radii(2, 0, &root()->unknown_list, 0), 0);
    }
    EXPECT_EQ(zrv2_prune_pattern_radii(0, 0, &root()->unknown_list, 0), 0);
    erase_all();
  }
}

// Two points of a line along a linear pattern, one the instance of the other, each on an equal
// circle tangent to the line: circles on one side of the line become instances with the points'
// step; circles on opposite sides do not.
TEST_F(PatternIdenticalsTest, EqualCirclesTouchingALineAtInstancePointsBecomeInstances) {
  for (const bool same_side : {true, false}) {
    SCOPED_TRACE(same_side);
    const Node reference = line(0, -5, 1, 0);
    ZRV_fix(h, reference.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, reference.node);
    ASSERT_NE(p, nullptr);
    const Node a = point(0, 0), b = point(3, 0);
    const Node l = line(-1, 0, 1, 0);
    join(ZRV_PARALLEL, l, reference);
    join(ZRV_COINCIDENT, a, l);
    join(ZRV_COINCIDENT, b, l);
    const Node c = circle(0, 1, 1), d = circle(3, same_side ? 1 : -1, 1);
    join(ZRV_COINCIDENT, a, c);
    join(ZRV_COINCIDENT, b, d);
    join(ZRV_TANGENT, c, l);
    join(ZRV_TANGENT, d, l);
    join(ZRV_EQUAL_RADIUS, c, d);
    instance(a, b, p, 1);
    root()->unknown_list.count_by_kind_all();
    ready();
    ASSERT_NE(c.node->same_radius_class(d.node), 0);
    ASSERT_NE(zrv2_find_hub_instance(a.node, b.node, p, nullptr), 0);
    EXPECT_EQ(zrv2_prune_pattern_tangent_circles(2, &root()->unknown_list, 0), same_side ? 1 : 0);
    std::int32_t k = 0;
    EXPECT_EQ(zrv2_find_hub_instance(c.node, d.node, p, &k) != 0, same_side);
    if (same_side) {
      EXPECT_EQ(k, 1);
    }
    EXPECT_EQ(zrv2_prune_pattern_tangent_circles(1, &root()->unknown_list, 0), 0);
    erase_all();
  }
}

namespace {

using PatternTailTest = PatternIdenticalsTest;

// The internal constraints, in list order.
std::vector<ZRV2_v_node*> in_order(ZRV2_d_node_list& list) {
  std::vector<ZRV2_v_node*> out;
  list.for_each_flat([&](ZRV2_v_node* v) { out.push_back(v); });
  return out;
}

}  // namespace

// The pattern tail sets the internal constraints aside while its passes run and puts them back in
// their order, ahead of whatever the passes added: with no pattern counted it does nothing, and the
// order holds with the patterned passes (step 6) left out and with them run.
TEST_F(PatternTailTest, InternalConstraintsComeBackInTheirOrderAheadOfNewOnes) {
  ZRV2_g_node* const p = pattern();
  const Node x = point(0, 0), y = point(2, 0);
  instance(x, y, p, 1);
  const Node q = point(5, 5), r = point(6, 5), s = point(7, 5);
  ready();
  for (const auto& [a, b] : {std::pair{q, r}, std::pair{r, s}, std::pair{q, s}})
    (new ZRV2_d_node(nullptr, a.node, b.node, &root()->internal_d_list, DISTANCE, nullptr, 0))
        ->reset_for_evaluation(0);
  const std::vector<ZRV2_v_node*> before = in_order(root()->internal_d_list);
  ASSERT_GE(before.size(), 3u);
  ZRV2_temp_d_node_list temporary;
  const struct {
    int pattern_count, patterned;
  } runs[] = {{0, 1}, {1, 0}, {1, 1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::Message() << run.pattern_count << " " << run.patterned);
    zrv2_prune_pattern_tail(&root()->unknown_list, &temporary, &root()->d_list, &root()->internal_d_list,
                            run.pattern_count, run.patterned, x.node->context);
    const std::vector<ZRV2_v_node*> after = in_order(root()->internal_d_list);
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    if (run.pattern_count == 0) {
      EXPECT_EQ(after, before);  // not looked at
    }
  }
}

// X carried one step by two circular patterns to Y and to Z, where Y and Z are one point: when the
// centres of the two patterns are coincident points the patterns are one, so the second merges into
// the first (its star is released PRUNED, X's relation to Z moves onto the first pattern) and L12
// reports the change; with the centres apart both patterns stay as they are.
TEST_F(PatternInstancesTest, TwoCircularPatternsAboutOneCentreMerge) {
  for (const bool one_centre : {true, false}) {
    SCOPED_TRACE(one_centre);
    const Node c1 = point(0, 0), c2 = point(one_centre ? 0.05 : 4, 0);
    if (one_centre) join(ZRV_COINCIDENT, c1, c2);
    ZRV2_g_node* const p1 = ZRV_add_pattern(h, nullptr, c1.node);
    ZRV2_g_node* const p2 = ZRV_add_pattern(h, nullptr, c2.node);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    const Node x = point(2, 0), y = point(0, 2), z = point(0.1, 2.1);
    instance(x, y, p1, 1);
    instance(x, z, p2, 1);
    join(ZRV_COINCIDENT, y, z);
    ready();
    ASSERT_EQ(active_spokes(x.node), 2);
    EXPECT_EQ(zrv2_prune_pattern_instances(&root()->unknown_list), one_centre ? 1 : 0);
    int on_first = 0, on_second = 0;
    zrv2_walk::for_active_links(x.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != PATTERN) return;
      if (d->get_star_third_end() == p1) ++on_first;
      if (d->get_star_third_end() == p2) ++on_second;
    });
    // After the merge X reaches Y and Z through the first pattern at one index: the same walk finds
    // that repeat from Y's class and keeps one of the two.
    EXPECT_EQ(on_first, 1);
    EXPECT_EQ(on_second, one_centre ? 0 : 1);
    int released_on_second = 0;
    zrv2_walk::for_all_links(x.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN && d->get_star_third_end() == p2 && d->status == PRUNED)
        ++released_on_second;
    });
    EXPECT_EQ(released_on_second, one_centre ? 1 : 0);
    erase_all();
  }
}

// One PATTERNED relation alone: L12 has nothing to compare and returns at once.
TEST_F(PatternInstancesTest, OnePatternedRelationIsLeftAlone) {
  ZRV2_g_node* const p = pattern(true);
  const Node x = point(2, 0), y = point(0, 2);
  instance(x, y, p, 1);
  ready();
  EXPECT_EQ(zrv2_prune_pattern_instances(&root()->unknown_list), 0);
  EXPECT_EQ(active_spokes(x.node), 1);
}

namespace {

using PatternStarEraseTest = PatternIdenticalsTest;

// The pattern stars in the system's unknown list.
std::vector<ZRV2_star_node*> pattern_stars(ZRV2_g_node_list& list) {
  std::vector<ZRV2_star_node*> out;
  list.for_each_flat([&](ZRV2_g_node* g) {
    if (g->as_pattern_star() != nullptr) out.push_back(zrv2_as_star(g));
  });
  return out;
}

// How many of them still have all their spokes active.
int whole_stars(ZRV2_g_node_list& list) {
  int n = 0;
  for (ZRV2_star_node* star : pattern_stars(list)) n += star->all_spokes_active();
  return n;
}

}  // namespace

// A prepared model with a linear-pattern instance has its geometry erased through ZRV_erase_g (an
// instance, the pattern, or all of it) before any evaluation: a star left behind keeps no pointer to
// an erased spoke or constraint, and the pattern rules over a second model prepared in the same
// system never reach them.
TEST_F(PatternStarEraseTest, ErasedSpokesLeaveTheirStar) {
  enum What { kFirstInstance, kSecondInstance, kPattern, kEverything };
  const struct {
    const char* name;
    What what;
  } cases[] = {{"first instance", kFirstInstance},
               {"second instance", kSecondInstance},
               {"pattern node", kPattern},
               {"everything", kEverything}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern();
    const Node x = point(0, 0), y = point(2, 0.1);
    instance(x, y, p, 1);
    ready();
    ASSERT_EQ(whole_stars(root()->unknown_list), 1);
    if (c.what == kFirstInstance) ZRV_erase_g(h, x.node);
    if (c.what == kSecondInstance) ZRV_erase_g(h, y.node);
    if (c.what == kPattern) ZRV_erase_g(h, p);
    if (c.what == kEverything) erase_all();
    // What is left of the star answers as a star without those spokes.
    EXPECT_EQ(whole_stars(root()->unknown_list), 0);
    for (ZRV2_star_node* star : pattern_stars(root()->unknown_list)) {
      EXPECT_EQ(star->source_constraint(), nullptr);  // the PATTERNED constraint went with its geometry
    }

    // The second model: a point carried one step, prepared in the same system, and the rules that
    // read every pattern star of the unknown list.
    ZRV2_g_node* const q = pattern();
    const Node a = point(5, 5), b = point(7, 5.2);
    instance(a, b, q, 1);
    ready();
    zrv2_pattern_spline_points(&root()->unknown_list, &root()->internal_d_list, 0);
    zrv2_pattern_spline_points(&root()->unknown_list, &root()->internal_d_list, 1);
    run();
    EXPECT_EQ(whole_stars(root()->unknown_list), 1);  // the new model's star
    erase_all();
  }
}

// Pattern rules on centres, directions and turns, on prepared models built through the ZRV_
// interface: what the rule adds is read from the constraints the nodes carry afterwards.

#include <gtest/gtest.h>

#include "interface/manager_globals.h"
#include "nodes/end_link_walk.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"

namespace {

class PatternAxisRuleTest : public zrv_test::PatternModelTest {
 protected:
  void ready() {
    prepare();
    number_classes();
  }
  ZRV2_circular_pattern_node* circular(ZRV2_g_node* p) {
    return static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
  }
  ZRV2_d_node_list* internal() { return &root()->internal_d_list; }
  static bool has(ZRV2_g_node* a, int kind, ZRV2_g_node* b) { return a->find_constraint(kind, b, 0) != nullptr; }
};

// Lines of a circular pattern: half a turn apart they are parallel, a quarter turn apart
// perpendicular (only when the count is a multiple of 4); an odd count adds nothing.
TEST_F(PatternAxisRuleTest, TurnedLinesBecomeParallelOrPerpendicular) {
  struct Case {
    int count, steps;
    int added;  // PARALLEL, PERPENDICULAR or -1 for nothing
  };
  const Case cases[] = {{6, 3, PARALLEL},      {6, 2, -1}, {8, 4, PARALLEL}, {8, 2, PERPENDICULAR},
                        {8, 6, PERPENDICULAR}, {8, 3, -1}, {5, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " instances, " << c.steps << " steps");
    ZRV2_g_node* const p = pattern(true);
    const Node a = line(1, 0, 0.3, 1), b = line(0, 1, 1, 0.2);
    instance(a, b, p, c.steps);
    ready();
    circular(p)->set_instance_count(c.count);
    const int changed = zrv2_circular_pattern_turns(circular(p), internal());
    EXPECT_EQ(changed, c.added == -1 ? 0 : 1);
    EXPECT_EQ(has(a.node, PARALLEL, b.node) || has(b.node, PARALLEL, a.node), c.added == PARALLEL);
    EXPECT_EQ(has(a.node, PERPENDICULAR, b.node) || has(b.node, PERPENDICULAR, a.node), c.added == PERPENDICULAR);
    EXPECT_EQ(a.node->order_number, 0);
    EXPECT_EQ(h->manager->root_system->context()->pass_switch, 0);
    erase_all();
  }
}

// A point of a linear-pattern line whose copy lies on the copied line after another step than the
// line's shows that the translation keeps the line: the copy runs along the direction. After the
// same step nothing follows.
TEST_F(PatternAxisRuleTest, PointCopiedByAnotherStepPutsTheLineAlongTheDirection) {
  struct Case {
    int point_steps;
    bool added;
  };
  for (const Case c : {Case{2, true}, Case{1, false}}) {
    SCOPED_TRACE(c.point_steps);
    ZRV2_g_node* const p = pattern();
    const Node a = line(0, 1, 1, 0.3), b = line(2, 1.2, 1, 0.25), e = point(0, 1), g = point(4, 1.5);
    instance(a, b, p, 1);
    instance(e, g, p, c.point_steps);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, e.owner, a.owner), e.node, a.node);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, g.owner, b.owner), g.node, b.node);
    ready();
    auto* const lp = static_cast<ZRV2_pattern_node*>(p->as_pattern_node());
    EXPECT_EQ(zrv2_linear_pattern_parallel_lines(lp, internal()), c.added ? 1 : 0);
    EXPECT_EQ(has(b.node, PARALLEL, lp->reference_node()), c.added);
    erase_all();
  }
}

// A line turned onto itself by half a turn passes through a centre point; a centre circle gets
// nothing.
TEST_F(PatternAxisRuleTest, HalfTurnLineGoesThroughTheCentrePoint) {
  ZRV2_g_node* const p = pattern(true);
  const Node a = line(0.1, 0, 1, 1), b = line(0.1, 0.05, 1, 1);
  ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
  instance(a, b, p, 2);
  ready();
  circular(p)->set_instance_count(4);
  ZRV2_g_node* const centre = circular(p)->reference_node();
  EXPECT_EQ(zrv2_half_turn_lines_through_centre(&root()->unknown_list, internal()), 1);
  EXPECT_EQ(a.node->find_coincident_constraint(centre, nullptr, nullptr), 1);
  // Once there, nothing more is added.
  EXPECT_EQ(zrv2_half_turn_lines_through_centre(&root()->unknown_list, internal()), 0);
  // A quarter-turn relation of the same line says nothing about the centre.
  circular(p)->set_instance_count(8);
  EXPECT_EQ(zrv2_half_turn_lines_through_centre(&root()->unknown_list, internal()), 0);
}

// The centre on one line of a circular pattern is on every turned copy of it: the spread over the
// relations adds the copies' incidences with the centre, once (a second run adds nothing); a line the
// centre is not on starts nothing.
TEST_F(PatternAxisRuleTest, CentreOnALineIsOnItsTurnedCopies) {
  for (const bool through : {true, false}) {
    SCOPED_TRACE(through ? "line through the centre" : "line off the centre");
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    const Node a = line(0, through ? 0.05 : 3, 1, 0.02), b = line(0.05, 0, 0.02, 1), c = line(-0.05, 0, -1, 0.03);
    if (through) join(ZRV_COINCIDENT, centre, a);
    instance(a, b, p, 1);
    instance(b, c, p, 1);
    ready();
    ZRV2_g_node* const o = circular(p)->find_centre_point(0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(zrv2_propagate_centre_on_lines(circular(p), internal()), through ? 1 : 0);
    for (const Node& copy : {b, c}) EXPECT_EQ(o->find_coincident_constraint(copy.node, nullptr, nullptr) != 0, through);
    EXPECT_EQ(zrv2_propagate_centre_on_lines(circular(p), internal()), 0);
    erase_all();
  }
}

// X on three turned copies L1, L3 = L1 + 1 step, L2 = L3 + 1 step of a circular pattern whose centre
// is not known to be X: lines through one point turned onto each other meet at the centre, and X is
// made concentric with the pattern. With L3 off X (X on a third, unrelated line) the chain from L1 to
// L2 passes only two line groups through X and nothing is added.
TEST_F(PatternAxisRuleTest, PointOnThreeTurnedLinesIsTheCentre) {
  for (const bool third_through_x : {true, false}) {
    SCOPED_TRACE(third_through_x ? "three turned lines" : "two turned lines");
    ZRV2_g_node* const p = pattern(true);
    const Node x = point(2, 2);
    const Node l1 = line(2, 2, 1, 0.1), l3 = line(2, 2, 0.1, 1), l2 = line(2, 2, -1, 0.2), m = line(2, 2, 1, 1);
    for (const Node& ln : {l1, l2}) join(ZRV_COINCIDENT, x, ln);
    join(ZRV_COINCIDENT, x, third_through_x ? l3 : m);
    instance(l1, l3, p, 1);
    instance(l3, l2, p, 1);
    ready();
    ASSERT_EQ(x.node->same_location_class(p), 0);
    EXPECT_EQ(zrv2_point_on_turned_lines(x.node, internal()), third_through_x ? 1 : 0);
    EXPECT_EQ(has(p, CONCENTRIC, x.node) || has(x.node, CONCENTRIC, p), third_through_x);
    erase_all();
  }
}

// A circle through X and its turned copy V, and through E and its turned copy G, has both chords'
// bisectors through the pattern centre: it is made concentric with the centre. With E and G not
// copies of each other (a fourth instance pair off the circle keeps the map large enough) nothing
// follows.
TEST_F(PatternAxisRuleTest, CircleThroughTwoTurnedPairsIsCentredOnTheCentre) {
  for (const bool second_pair : {true, false}) {
    SCOPED_TRACE(second_pair ? "two turned pairs" : "one turned pair");
    ZRV2_g_node* const p = pattern(true);
    const Node y = circle(0.1, 0, 2);
    const Node x = point(2, 0), v = point(0, 2), e = point(-2, 0), g = point(0, -2);
    const Node s = point(5, 5), t = point(-5, 5);
    for (const Node& pt : {x, v, e, g}) join(ZRV_COINCIDENT, pt, y);
    instance(x, v, p, 1);
    if (second_pair) {
      instance(e, g, p, 1);
    } else {
      instance(s, t, p, 1);
    }
    ready();
    ZRV2_g_node* const centre = circular(p)->reference_node();
    ASSERT_EQ(y.node->same_location_class(centre), 0);
    int changed = -1;
    {
      zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
      changed = zrv2_circle_through_instance_pairs(map, internal());
    }
    EXPECT_EQ(changed, second_pair ? 1 : 0);
    EXPECT_EQ(has(y.node, CONCENTRIC, centre) || has(centre, CONCENTRIC, y.node), second_pair);
    erase_all();
  }
}

// At the tail, X is the centre and lies on N and on its turned copy R: either incidence follows from
// the other, and one of them (the later collected) goes. Off the centre both stay.
TEST_F(PatternAxisRuleTest, CentreOnATurnedCopyOfItsLineIsImplied) {
  for (const bool at_centre : {true, false}) {
    SCOPED_TRACE(at_centre ? "X at the centre" : "X off the centre");
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    const Node x = point(at_centre ? 0.05 : 3, 0);
    const Node n = line(0, 0, 1, 0.05), r = line(0, 0, 0.05, 1);
    ZRV2_d_node* const on_n = join(ZRV_COINCIDENT, x, n);
    ZRV2_d_node* const on_r = join(ZRV_COINCIDENT, x, r);
    if (at_centre) join(ZRV_COINCIDENT, x, centre);
    instance(n, r, p, 1);
    ready();
    ASSERT_EQ(x.node->same_location_class(p) != 0, at_centre);
    zrv2_prune_centre_on_turned_lines(x.node);
    EXPECT_EQ((on_r->status == PRUNED ? 1 : 0) + (on_n->status == PRUNED ? 1 : 0), at_centre ? 1 : 0);
    erase_all();
  }
}

// X on three turned lines of each of two circular patterns: the centre of each is X, so X is made
// concentric with both (the first addition does not end the search).
TEST_F(PatternAxisRuleTest, PointOnTurnedLinesOfTwoPatternsIsTheCentreOfEach) {
  ZRV2_g_node* const p1 = pattern(true);
  ZRV2_g_node* const p2 = pattern(true);
  const Node x = point(2, 2);
  const Node l1 = line(2, 2, 1, 0.1), l3 = line(2, 2, 0.1, 1), l2 = line(2, 2, -1, 0.2);
  const Node m1 = line(2, 2, 1, 0.6), m3 = line(2, 2, -0.6, 1), m2 = line(2, 2, -1, -0.7);
  for (const Node& ln : {l1, l3, l2, m1, m3, m2}) join(ZRV_COINCIDENT, x, ln);
  instance(l1, l3, p1, 1);
  instance(l3, l2, p1, 1);
  instance(m1, m3, p2, 1);
  instance(m3, m2, p2, 1);
  ready();
  EXPECT_EQ(zrv2_point_on_turned_lines(x.node, internal()), 1);
  for (ZRV2_g_node* const p : {p1, p2}) EXPECT_TRUE(has(p, CONCENTRIC, x.node) || has(x.node, CONCENTRIC, p));
}

// The tail rule on X at the centre, on N and on its turned copy R: R's incidence goes when it may;
// when R's is held, N's goes; when both are held, a star of the chain whose instances may both move
// loses its positional part (most recent first: with N fixed, the N-M star is passed over and the
// M-R star is reduced).
TEST_F(PatternAxisRuleTest, TailFallsBackFromIncidencesToAStarOfTheChain) {
  enum Held { kNone, kR, kBoth };
  struct Case {
    const char* name;
    Held held;
    bool via_m;  // N reaches R through a line M off X
    bool n_fixed;
    bool n_released, r_released;
    int nm_state, mr_state;  // states of the N-M (or N-R) and M-R stars afterwards (-1: no such star)
  };
  const Case cases[] = {{"nothing held", kNone, false, false, false, true, 3, -1},
                        {"R held", kR, false, false, true, false, 3, -1},
                        {"both held", kBoth, false, false, false, false, 2, -1},
                        {"both held, N fixed", kBoth, true, true, false, false, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    const Node x = point(0.05, 0);
    const Node n = line(0, 0, 1, 0.05), r = line(0, 0, 0.05, 1), m = line(4, 4, -1, 1);
    if (c.n_fixed) ZRV_fix(h, n.node);
    // X's incidences are collected newest first: N's (made last) is the earlier one.
    ZRV2_d_node* const on_r = join(ZRV_COINCIDENT, x, r);
    ZRV2_d_node* const on_n = join(ZRV_COINCIDENT, x, n);
    join(ZRV_COINCIDENT, x, centre);
    if (c.via_m) {
      instance(n, m, p, 1);
      instance(m, r, p, 1);
    } else {
      instance(n, r, p, 1);
    }
    ready();
    ASSERT_NE(x.node->same_location_class(p), 0);
    if (c.held != kNone) on_r->d_flags |= ZRV2_d_node::kHeld;
    if (c.held == kBoth) on_n->d_flags |= ZRV2_d_node::kHeld;
    ZRV2_star_node *first = nullptr, *second = nullptr;
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(n.node, PATTERN))
      first = zrv2_pattern_rules::star_of(s.constraint);
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(m.node, PATTERN))
      if (s.node == r.node) second = zrv2_pattern_rules::star_of(s.constraint);
    ASSERT_NE(first, nullptr);
    const int changed = zrv2_prune_centre_on_turned_lines(x.node);
    EXPECT_EQ(on_n->status == PRUNED, c.n_released);
    EXPECT_EQ(on_r->status == PRUNED, c.r_released);
    EXPECT_EQ(first->get_state(), c.nm_state);
    EXPECT_EQ(second != nullptr ? second->get_state() : -1, c.mr_state);
    EXPECT_EQ(changed, c.held == kBoth ? 1 : 0);
    erase_all();
  }
}

// The entries pass each node to its rule only behind their gates: the PATTERNED count, a known
// instance count (turns), and for the circular geometry entry the list (L46 adds, T39 releases).
TEST_F(PatternAxisRuleTest, EntriesRunTheirRulesBehindTheirGates) {
  struct Case {
    const char* name;
    int patterned;
    int count;
    int changed;
  };
  const Case cases[] = {{"no PATTERNED count", 0, 6, 0}, {"unknown count", 1, 0, 0}, {"six instances", 1, 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(true);
    const Node a = line(1, 0, 0.3, 1), b = line(0, 1, 1, 0.2);
    instance(a, b, p, 3);
    ready();
    circular(p)->set_instance_count(c.count);
    EXPECT_EQ(zrv2_prune_pattern_directions(&root()->unknown_list, internal(), c.patterned), c.changed);
    EXPECT_EQ(has(a.node, PARALLEL, b.node) || has(b.node, PARALLEL, a.node), c.changed == 1);
    erase_all();
  }
  // A line turned onto itself by half a turn: L46 adds its incidence with the centre, T39 (no list)
  // does not look at it.
  for (const bool with_list : {false, true}) {
    SCOPED_TRACE(with_list ? "with a list" : "without a list");
    ZRV2_g_node* const p = pattern(true);
    const Node a = line(0.1, 0, 1, 1), b = line(0.1, 0.05, 1, 1);
    join(ZRV_COINCIDENT, a, b);
    instance(a, b, p, 2);
    ready();
    circular(p)->set_instance_count(4);
    ASSERT_GT(root()->counts.patterned, 0);
    ZRV2_g_node* const centre = circular(p)->reference_node();
    EXPECT_EQ(zrv2_prune_circular_pattern_geometry(&root()->unknown_list, with_list ? internal() : nullptr),
              with_list ? 1 : 0);
    EXPECT_EQ(a.node->find_coincident_constraint(centre, nullptr, nullptr), with_list ? 1 : 0);
    erase_all();
  }
}

// Half a turn about a centre circle says nothing about a line: only a centre point gets the incidence.
TEST_F(PatternAxisRuleTest, HalfTurnAboutACentreCircleAddsNothing) {
  const Node hub = circle(0, 0, 1);
  ZRV_fix(h, hub.node);
  ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, hub.node);
  ASSERT_NE(p, nullptr);
  const Node a = line(0.1, 0, 1, 1), b = line(0.1, 0.05, 1, 1);
  join(ZRV_COINCIDENT, a, b);
  instance(a, b, p, 2);
  ready();
  ASSERT_NE(circular(p), nullptr);
  circular(p)->set_instance_count(4);
  EXPECT_EQ(zrv2_half_turn_lines_through_centre(&root()->unknown_list, internal()), 0);
  EXPECT_EQ(a.node->find_coincident_constraint(hub.node, nullptr, nullptr), 0);
}

}  // namespace

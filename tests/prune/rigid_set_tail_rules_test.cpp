// Tail rules over rigid sets, each run by hand on a prepared model.
//
// Two rigid sets whose points are instances of one another under a circular pattern about the origin
// (a quarter turn per step): a in the first set patterned to x in the second, b to y. Once one pair
// ties the sets, the second pair's PATTERN is implied when it is the same step at the same distance
// (a PATTERNED between the chord lines a b and x y keeps the turn). Steps of a circular pattern of
// known count agree modulo that count: -3 quarter turns is one quarter turn among four instances.

#include <gtest/gtest.h>

#include <cmath>

#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "prune/midpoint_star.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "geometry/objects/geometry.h"
#include "prune/rigid_set_rules.h"
#include "sets/pattern_node.h"

namespace {

class RigidSetTailRulesTest : public zrv_test::PatternModelTest {
 protected:
  Node member(double x, double y, ZRV2_g_node* set) {
    const Node n = point(x, y);
    EXPECT_EQ(ZRV_move_to_set(h, n.node, set), 1);
    return n;
  }
};

TEST_F(RigidSetTailRulesTest, SecondPatternedPairOfTwoSetsIsImpliedAtTheSameStep) {
  struct Case {
    const char* what;
    int second_step;  // the first pair is one step apart
    int count;        // instances of the pattern (0: not known)
    bool implied;
  };
  const Case cases[] = {
      {"same step", 1, 0, true},
      {"same step modulo the count", -3, 4, true},
      {"another step", 2, 4, false},
      {"steps differ and no count", -3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    erase_all();
    ZRV2_g_node* const r = add_set();
    ZRV2_g_node* const g = add_set();
    const double turn = c.second_step * 1.5707963267948966;
    const Node a = member(10, 0, r), b = member(10, 5, r);
    const Node x = member(0, 10, g);
    const Node y = member(10 * std::cos(turn) - 5 * std::sin(turn), 10 * std::sin(turn) + 5 * std::cos(turn), g);
    ZRV2_g_node* const p = pattern(true);
    instance(a, x, p, 1);
    instance(b, y, p, c.second_step);
    ready();
    static_cast<ZRV2_circular_pattern_node*>(p->as_pattern_node())->set_instance_count(c.count);
    const auto at_b = zrv2_pattern_rules::partners_of_kind(b.node, PATTERN);
    ASSERT_EQ(at_b.size(), 1u);
    ZRV2_d_node* const second = at_b[0].constraint;
    EXPECT_EQ(zrv2_rigid_sets_patterned_pairs(r, &root()->internal_d_list), c.implied ? 1 : 0);
    EXPECT_EQ(second->status == PRUNED, c.implied);
    EXPECT_EQ(zrv2_common_coincident_line(a.node, b.node, nullptr, nullptr) != nullptr, c.implied);
    const auto at_a = zrv2_pattern_rules::partners_of_kind(a.node, PATTERN);
    ASSERT_EQ(at_a.size(), 1u);
    EXPECT_TRUE(at_a[0].constraint->first_link()->is_active());
  }
}

// The same with a linear pattern (ten along x per step): the chord lines are made and tied PARALLEL.
TEST_F(RigidSetTailRulesTest, SecondPairOfALinearPatternIsImpliedAndTheChordsMadeParallel) {
  ZRV2_g_node* const r = add_set();
  ZRV2_g_node* const g = add_set();
  const Node a = member(10, 0, r), b = member(10, 5, r);
  const Node x = member(20, 0, g), y = member(20, 5, g);
  ZRV2_g_node* const p = pattern();
  instance(a, x, p, 1);
  instance(b, y, p, 1);
  ready();
  ZRV2_d_node* const second = zrv2_pattern_rules::partners_of_kind(b.node, PATTERN).at(0).constraint;
  EXPECT_EQ(zrv2_rigid_sets_patterned_pairs(r, &root()->internal_d_list), 1);
  EXPECT_EQ(second->status, PRUNED);
  ZRV2_g_node* const l1 = zrv2_common_coincident_line(a.node, b.node, nullptr, nullptr);
  ZRV2_g_node* const l2 = zrv2_common_coincident_line(x.node, y.node, nullptr, nullptr);
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l2, nullptr);
  int parallels = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->as_d_node();
    if (d != nullptr && d->kind == PARALLEL &&
        ((d->first_end_node() == l1 && d->second_end_node() == l2) ||
         (d->first_end_node() == l2 && d->second_end_node() == l1)))
      ++parallels;
  });
  EXPECT_EQ(parallels, 1);
}

// T43 on rigid sets. A circle of one set whose centre is one with a point X of another set, through
// a point b of that other set at the circle's radius from X: b's COINCIDENT with the circle is implied
// by the other set's shape. At another distance it stays.
TEST_F(RigidSetTailRulesTest, CircleCentredOnAnotherSetThroughItsPointAtTheRadiusLosesThatIncidence) {
  for (const double bx : {5.0, 6.0}) {
    SCOPED_TRACE(bx);
    erase_all();
    ZRV2_g_node* const r = add_set();
    ZRV2_g_node* const g = add_set();
    const Node c = circle(0, 0, 5), k = point(0, 0);
    EXPECT_EQ(ZRV_move_to_set(h, c.node, r), 1);
    EXPECT_EQ(ZRV_move_to_set(h, k.node, r), 1);
    join(ZRV_CONCENTRIC, k, c);
    const Node x = member(0, 0, g), b = member(bx, 0, g);
    join(ZRV_COINCIDENT, k, x);
    ZRV2_d_node* const through = join(ZRV_COINCIDENT, c, b);
    ready();
    root()->unknown_list.count_by_kind_all();
    zrv2_prune_set_midpoints(&root()->unknown_list, &root()->internal_d_list);
    EXPECT_EQ(through->status == PRUNED, bx == 5.0);
  }
}

// T43's midpoint test (over-rigid option on): a midpoint star of free points E1, E2, Z, each one with
// a point of one rigid set (X, Y and M): with M half way between X and Y the star is implied; with M
// off the middle it stays. With the option off it stays too.
TEST_F(RigidSetTailRulesTest, MidpointStarOfPointsPlacedByOneRigidSetIsImplied) {
  struct Case {
    double my;
    bool option;
    bool implied;
  };
  for (const Case k : {Case{0.0, true, true}, Case{1.0, true, false}, Case{0.0, false, false}}) {
    SCOPED_TRACE(testing::Message() << k.my << " " << k.option);
    erase_all();
    ZRV_set_option(h, k.option ? ZRV_OP_SOLVE_ALL_OVER_RIGID_ON : ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
    ZRV2_g_node* const s = add_set();
    const Node x = member(0, 0, s), y = member(10, 0, s), m = member(5, k.my, s);
    const Node e1 = point(0, 0), e2 = point(10, 0), z = point(5, k.my);
    join(ZRV_COINCIDENT, e1, x);
    join(ZRV_COINCIDENT, e2, y);
    join(ZRV_COINCIDENT, z, m);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, e1.owner, e2.owner), e1.node, e2.node, z.node),
              nullptr);
    ready();
    zrv2_build_midpoint_stars(root());
    ZRV2_stack<ZRV2_h_node> at_z;
    z.node->collect_constraints_of_kind(MIDSTAR_CEN, at_z);
    ASSERT_EQ(at_z.count(), 1u);
    ZRV2_d_node* const star = zrv2_walk::constraint_of(at_z.at(0));
    bool listed = false;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) { listed = listed || v == star; });
    EXPECT_TRUE(listed);
    zrv2_prune_set_midpoints(&root()->unknown_list, &root()->internal_d_list);
    EXPECT_EQ(star->status == PRUNED, k.implied);
  }
}

// The chord line of two points of a circular pattern runs from the end nearer the centre's side: for
// A = (10, 0) and B = (20, 0) about the origin the ends are exchanged, so both orders give the line
// from (20, 0) towards (10, 0). A linear pattern keeps the order.
TEST_F(RigidSetTailRulesTest, ChordLineOfACircularPatternStartsAtTheEndAwayFromTheCentre) {
  ZRV2_g_node* const circular = pattern(true);
  ZRV2_g_node* const linear = pattern(false);
  struct Case {
    ZRV2_g_node* pattern;
    double ax, bx;
    double start_x, dx;
  };
  for (const Case& c : {Case{circular, 10, 20, 20, -1}, Case{circular, 20, 10, 20, -1}, Case{linear, 10, 20, 10, 1}}) {
    SCOPED_TRACE(testing::Message() << c.ax << " " << c.bx);
    const Node a = point(c.ax, 0), b = point(c.bx, 0);
    ready();
    ZRV2_g_node* const chord = zrv2_pattern_chord_line(a.node, b.node, c.pattern, &root()->internal_d_list);
    ASSERT_NE(chord, nullptr);
    ZRV2_vector_2d at;
    ZRV2_vector_2d direction;
    chord->geometry_object()->line_point(at, 1);
    chord->geometry_object()->reference_direction(direction, 1);
    EXPECT_NEAR(at.x, c.start_x, 1e-12);
    EXPECT_NEAR(direction.x, c.dx, 1e-12);
  }
}

// A member's counterpart of a geometry inside its own set: among the nodes one with x (active
// identity or not), the one in a's set; none for a geometry outside any set.
TEST_F(RigidSetTailRulesTest, CounterpartInTheOwnSetIsFoundThroughIdentities) {
  ZRV2_g_node* const r = add_set();
  ZRV2_g_node* const g = add_set();
  const Node a = member(0, 0, r), other = member(5, 0, r);
  const Node x = member(0, 0, g);
  const Node loose = point(3, 3);
  join(ZRV_COINCIDENT, a, x);
  ready();
  EXPECT_EQ(zrv2_find_identical_in_set(other.node, x.node), a.node);
  EXPECT_EQ(zrv2_find_identical_in_set(x.node, a.node), x.node);
  EXPECT_EQ(zrv2_find_identical_in_set(loose.node, a.node), nullptr);
  EXPECT_EQ(zrv2_find_identical_in_set(other.node, loose.node), nullptr);
}

}  // namespace

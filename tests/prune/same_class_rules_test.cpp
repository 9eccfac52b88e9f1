// The same-class rule on hand-made node graphs: a symmetry that maps a point onto itself goes and
// leaves the point on the axis; a circular pattern that turns a line into its own class counts its
// instances or collapses; repeated dependences of a parametric curve to one geometry go after the
// first.

#include <gtest/gtest.h>

#include "nodes/ap_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "prune/duplicate_rules.h"
#include "prune/node_graph_fixture.h"
#include "sets/pattern_node.h"
#include "nodes/constraints/pattern_star.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

namespace {

class SameClassRuleTest : public prune_test::NodeGraphTest {
 protected:
  // The active internal COINCIDENTs between a and b.
  int coincidences(ZRV2_g_node* a, ZRV2_g_node* b) {
    int n = 0;
    zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == COINCIDENT && zrv2_walk::far_node(link) == b) ++n;
    });
    return n;
  }
};

// Two points of one identity class mirrored about an axis: each SYMMETRY spoke of the star is
// REDUNDANT, and the point is put on the axis unless it already lies on it.
TEST_F(SameClassRuleTest, SymmetryOfAPointWithItselfGoesAndPutsThePointOnTheAxis) {
  for (bool already_on : {false, true}) {
    SCOPED_TRACE(already_on);
    const int k = already_on ? 20 : 10;
    ZRV2_g_node* x = point(0, 1);
    ZRV2_g_node* y = point(0, 1);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    x->identity_class = y->identity_class = k + 1;
    axis->identity_class = k + 2;
    tie(x, y, COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
    if (already_on) tie(axis, x, COINCIDENT);
    auto* mirror = new ZRV2_symmetric_d_node(nullptr, x, y, axis, &dims, nullptr, 0);
    mirror->prepare_for_resolution();
    auto* star = static_cast<ZRV2_star_node*>(mirror->symmetry_star);
    ASSERT_NE(star, nullptr);
    ZRV2_d_node* spoke = star->first_spoke;
    ASSERT_EQ(spoke->kind, SYMMETRY);
    const int before = coincidences(axis, x);
    EXPECT_EQ(zrv2_prune_same_class_constraint(spoke, &dimension_system.internal_d_list), 1);
    EXPECT_EQ(spoke->status, REDUNDANT);
    EXPECT_EQ(coincidences(axis, x) - before, already_on ? 0 : 1);
  }
}

// A TANGENT between two circles of one class is REDUNDANT; between two classes it stays.
TEST_F(SameClassRuleTest, TangencyWithinOneClassGoes) {
  for (bool one_class : {false, true}) {
    SCOPED_TRACE(one_class);
    ZRV2_g_node* a = circle(0, 0, 1);
    ZRV2_g_node* b = circle(0, 0, 1);
    a->identity_class = 50 + (one_class ? 1 : 3);
    b->identity_class = 50 + (one_class ? 1 : 4);
    ZRV2_d_node* touch = tie(a, b, TANGENT);
    EXPECT_EQ(zrv2_prune_same_class_constraint(touch, &dimension_system.internal_d_list), one_class ? 1 : 0);
    EXPECT_EQ(touch->status == REDUNDANT, one_class);
  }
}

// A circular pattern relating a line to a line of its own class k steps on. Without a count, the
// count becomes k and the relation goes; with 4 instances, k = 1 collapses the pattern (neither 1
// nor 2 is 0 modulo 4) and k = 2 does not (4 is).
TEST_F(SameClassRuleTest, CircularPatternOfALineWithItsOwnClass) {
  struct Case {
    int count, steps;
    int answer, count_after;
    bool released, collapsed;
  };
  const Case cases[] = {{0, 3, 1, 3, true, false}, {4, 1, 1, 4, false, true}, {4, 2, 0, 4, false, false}};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " instances, " << c.steps << " steps");
    k += 10;
    ZRV2_g_node* centre = point(0, 0);
    auto* ring = static_cast<ZRV2_circular_pattern_node*>(zrv2_new_pattern_node(nullptr, centre, &list));
    centre->add_attached_node(ring);
    ring->set_instance_count(c.count);
    ZRV2_g_node* a = line(1, 0, 0, 1);
    ZRV2_g_node* b = line(1, 0, 0, 1);
    a->identity_class = b->identity_class = k + 1;
    ring->identity_class = k + 2;
    centre->identity_class = k + 3;
    ZRV2_d_node* made = nullptr;
    zrv2_add_patterned_d_node(a, b, ring, c.steps, &dims, &made);
    ASSERT_NE(made, nullptr);
    auto* star = static_cast<ZRV2_patterned_d_node*>(made)->star;
    ASSERT_NE(star, nullptr);
    ZRV2_d_node* spoke = star->first_end() == a ? star->first_spoke : star->second_spoke;
    ASSERT_EQ(spoke->kind, PATTERN);
    const int folded = dimension_system.counts.folded_patterns;
    EXPECT_EQ(zrv2_prune_same_class_constraint(spoke, &dimension_system.internal_d_list), c.answer);
    EXPECT_EQ(ring->instance_count(), c.count_after);
    EXPECT_EQ(spoke->status == REDUNDANT, c.released);
    EXPECT_EQ(dimension_system.counts.folded_patterns > folded, c.collapsed);
  }
}

// Dependences of a parametric curve: the second to one geometry in link order goes PRUNED, the
// first and the one to another geometry stay.
TEST_F(SameClassRuleTest, RepeatedDependenceOfACurveGoes) {
  ZRV2_g_node* curve = parabola(0, 0);
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* q = point(2, 4);
  ZRV2_d_node* first = tie(curve, p, DEPENDENCE);
  ZRV2_d_node* other = tie(curve, q, SIMPLE_DEPENDENCE);
  ZRV2_d_node* again = tie(curve, p, SIMPLE_DEPENDENCE);
  // The walk takes the curve's links in list order: find which of the two to p comes later.
  ZRV2_d_node* later = nullptr;
  zrv2_walk::for_active_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == first || d == again) later = d;
  });
  ZRV2_d_node* earlier = later == first ? again : first;
  EXPECT_EQ(zrv2_prune_duplicate_dependences(&list), 1);
  EXPECT_EQ(later->status, PRUNED);
  EXPECT_NE(earlier->status, PRUNED);
  EXPECT_NE(other->status, PRUNED);
  EXPECT_EQ(zrv2_prune_duplicate_dependences(&list), 0);
}

}  // namespace

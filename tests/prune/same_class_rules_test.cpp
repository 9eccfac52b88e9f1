// The same-class rule on hand-made node graphs: a symmetry that maps a point onto itself goes and
// leaves the point on the axis; repeated dependences of a parametric curve to one geometry go after
// the first.

#include <gtest/gtest.h>

#include "nodes/ap_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "prune/duplicate_rules.h"
#include "prune/node_graph_fixture.h"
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

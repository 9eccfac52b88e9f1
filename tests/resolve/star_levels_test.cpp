// Queue levels and weights of star (method 6) and support (methods 7 and 8) nodes.

#include <gtest/gtest.h>

#include "resolve/star_levels.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

// A node whose resolution method search answers as scripted (pending when non-zero).
class ScriptedPoint : public ZRV2_g_node {
 public:
  ScriptedPoint(void* pointer, ZRV2_idimension_system* system, ZRV2_manager_globals* context, int kind = kGKindPoint)
      : ZRV2_g_node(pointer, &system->unknown_list, kind, &system->counts, context, 0, 0, 0, 0) {
    geometry_object()->load_from_owner();
  }
  using ZRV2_g_node::find_resolution_method;
  int find_resolution_method(ZRV2_g_node**, ZRV2_stack<ZRV2_h_node>*, int) override { return method; }
  int method = 0;
};

class StarLevelsTest : public StarTest {
 protected:
  ScriptedPoint* scripted(double x, double y, int method) {
    auto* p = new ScriptedPoint(app.add_point(x, y), root(), ctx());
    p->method = method;
    return p;
  }
  // A fixed axis line that is not pending.
  ScriptedPoint* settled_axis() {
    auto* l = new ScriptedPoint(app.add_line(0, 0, 0, 1), root(), ctx(), kGKindLine);
    l->fixity = kFixityFixed;
    return l;
  }
};

TEST_F(StarLevelsTest, StarLevelNeedsAConstraintOfThePair) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const p = point(-1, 0);
  mirror(n, p, axis);
  // Only a constraint of the node itself to an outside point: not resolvable now.
  join(n, point(3, 3, true));
  EXPECT_EQ(n->star_resolution_level(), -1);
  // Without a SYMMETRY there is no star level.
  EXPECT_EQ(point(9, 9)->star_resolution_level(), -1);
}

TEST_F(StarLevelsTest, OneLinkStarLevelWaitsForPendingPartner) {
  ZRV2_g_node* const axis = settled_axis();
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const p = point(-1, 0);
  mirror(n, p, axis);
  ScriptedPoint* const q = scripted(-3, 3, 4);
  join(p, q);
  EXPECT_EQ(n->star_resolution_level(), 2);
  q->method = 0;
  EXPECT_EQ(n->star_resolution_level(), 0);
}

TEST_F(StarLevelsTest, ConstraintAcrossThePairStandsForTheAxis) {
  ScriptedPoint* const axis = settled_axis();
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const p = point(-1, 0);
  mirror(n, p, axis);
  join(n, p);  // found through the replaced partner
  EXPECT_EQ(n->star_resolution_level(), 0);
  axis->method = 4;  // the axis itself still pending
  EXPECT_EQ(n->star_resolution_level(), 2);
}

TEST_F(StarLevelsTest, SupportLevelRefusals) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
  ZRV2_g_node* const c = circle(1, 0, 1);
  ZRV2_g_node* const m = circle(-1, 0, 1);
  mirror(c, m, axis);
  join(c, point(4, 0, true));
  join(m, line(-5, 0, 0, 1, true));
  c->support_relation = 0;
  // A circle under method 8 is never resolvable through the support level.
  c->resolution_method = 8;
  EXPECT_EQ(c->support_resolution_level(), -1);
  // With one plain constraint only, the configuration does not fit.
  ZRV2_g_node* const lone = point(7, 7);
  mirror(lone, point(-7, 7), axis);
  join(lone, point(8, 8, true));
  lone->support_relation = 0;
  EXPECT_EQ(lone->support_resolution_level(), -1);
}

TEST_F(StarLevelsTest, SupportLevelSameClassThroughAxisIsRefused) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const m = point(-1, 0);
  mirror(n, m, axis);
  ZRV2_g_node* const q1 = point(3, 3, true);
  ZRV2_g_node* const q2 = point(-3, 3, true);
  q1->location_class = 21;
  q2->location_class = 22;
  auto* const axis_pair = new star_test::SpokeNode(axis, q1, &root()->d_list, AXIS_SYMMETRY, axis, axis);
  axis_pair->first = q1;
  axis_pair->second = q2;
  join(n, q1);
  join(m, q2);
  n->support_relation = 0;
  // q1 carried through the axis has q2's class: the two distances say the same thing.
  EXPECT_EQ(n->support_resolution_level(), -1);
  // When the axis maps q1's class onto another point's, the two distances are independent.
  ZRV2_g_node* const other = point(-4, 4, true);
  other->location_class = 24;
  axis_pair->second = other;
  EXPECT_NE(n->support_resolution_level(), -1);
}

// Two distances, one from the node and one from its mirror partner, each to a point of its own:
// the level follows whether the two partners are already mirror images by class (not resolvable),
// both anchored (now, or waiting while a solving partner is pending) or free (level 1).
TEST_F(StarLevelsTest, TwoLinkStarLevelByPartnerClassesAndAnchors) {
  struct Case {
    bool mirrored;     // an axis pair maps q1's location class onto q2's
    bool q2_fixed;     // q2 anchored
    int q2_method;     // q2's scripted resolution method (pending when non-zero)
    int level;
  };
  const Case cases[] = {
      {true, true, 0, -1},   // the partners mirror each other: the two distances say one thing
      {false, true, 0, 0},   // both partners anchored and settled: resolvable now
      {false, true, 4, 2},   // anchored, but q2 still pending: wait, kept at level 1
      {false, false, 4, 1},  // q2 free: no anchored pair, no cross constraint, a point: level 1
  };
  for (const Case& c : cases) {
    ScriptedPoint* const axis = settled_axis();
    ZRV2_g_node* const n = point(1, 0);
    ZRV2_g_node* const m = point(-1, 0);
    mirror(n, m, axis);
    ZRV2_g_node* const q1 = point(3, 3, true);
    ScriptedPoint* const q2 = scripted(-3, 4, c.q2_method);
    if (c.q2_fixed) q2->fixity = kFixityFixed;
    q1->location_class = 41;
    q2->location_class = 42;
    if (c.mirrored) {
      auto* const pair = new star_test::SpokeNode(axis, q1, &root()->d_list, AXIS_SYMMETRY, axis, axis);
      pair->first = q1;
      pair->second = q2;
    }
    join(n, q1);
    join(m, q2);
    EXPECT_EQ(n->star_resolution_level(), c.level) << c.mirrored << c.q2_fixed << c.q2_method;
  }
}

TEST_F(StarLevelsTest, StarWeightWithManyLinksIsTwo) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
  ZRV2_g_node* const n = point(1, 0);
  mirror(n, point(-1, 0), axis);
  for (int i = 0; i < 4; ++i) join(n, point(5, i, true));
  EXPECT_DOUBLE_EQ(n->star_method_weight(), 2.0);
}

}  // namespace

// Equal distances from one point, built through the ZRV_ interface: the pass adds what two equal
// distances from a point imply (a perpendicular, a coincidence, identical points), releases what
// became implied, and the sketch then solves from moved starts.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_rules.h"
#include "prune/over_definition_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualDistancesFromPointTest : public EqualDistanceSketch {};

TEST_F(EqualDistancesFromPointTest, NoEqualDistancesOrNoInternalConstraintsChangeNothing) {
  const Node p = point(0, 0);
  const Node q = point(3, 0);
  join(ZRV_DISTANCE, p, q, 3.0);
  set_up_and_prune();
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, &root()->internal_d_list, 0), 0);
  ZRV2_d_node_list empty;
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, &empty, 3), 0);
  EXPECT_EQ(zrv2_prune_typed_constraint_rules(&root()->unknown_list, nullptr, 3), 0);
}

// P at one group distance from a point Q and from a line M through Q: PQ is the perpendicular from P
// to M, so PQ gets a PERPENDICULAR to M and the distance from P to M goes. The sketch solves with P
// straight above Q at the distance.
TEST_F(EqualDistancesFromPointTest, PointAtGroupDistanceFromPointAndLineThroughItMakesFootPerpendicular) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2.2, 0.1);
  const Node p = point(3.1, 4.6);
  const Node l = line(2.5, 2, 0.2, 1);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_COINCIDENT, q, l);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_DISTANCE, p, q, 5.0);
  equal(p, q, p, m);
  set_up_and_prune();
  EXPECT_GE(added_between(PERPENDICULAR, l, m), 1);
  evaluate();
  EXPECT_NEAR(distance(p.owner, q.owner), 5.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(p.owner, m.owner)), 5.0, 1e-6);
  EXPECT_NEAR(dot_directions(l.owner, m.owner), 0.0, 1e-6);
  EXPECT_NEAR(side(q.owner, m.owner), 0.0, 1e-6);
}

// Without a line through P and Q nothing says which way PQ runs: no PERPENDICULAR is added.
TEST_F(EqualDistancesFromPointTest, WithoutLineThroughThePointsNoPerpendicularIsAdded) {
  const Node m = line(0, 0, 1, 0, true);
  const Node q = point(2.2, 0.1);
  const Node p = point(3.1, 4.6);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_DISTANCE, p, q, 5.0);
  equal(p, q, p, m);
  set_up_and_prune();
  EXPECT_EQ(added_between(PERPENDICULAR, m, m), 0);
  int perpendiculars = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v->as_d_node() != nullptr && v->as_d_node()->kind == PERPENDICULAR) ++perpendiculars;
  });
  EXPECT_EQ(perpendiculars, 0);
}

// Three points on one line with |PQ| = |QX|: X on P's side of Q is P; on the other side it is not.
TEST_F(EqualDistancesFromPointTest, EqualDistanceOnOneRayMakesPointsCoincide) {
  struct Case {
    double x;            // start of X along the line (Q near 4, P fixed at 1)
    bool coincides;      // X is on P's side of Q
  };
  for (const Case c : {Case{1.5, true}, Case{7.2, false}}) {
    SCOPED_TRACE(c.x);
    // The ray test reads positions: the points start on one line, moved along it.
    const Node l = line(0, 1, 1, 0);
    const Node p = point(1, 1, true);
    const Node q = point(4.4, 1);
    const Node x = point(c.x, 1);
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, q, l);
    join(ZRV_COINCIDENT, x, l);
    join(ZRV_DISTANCE, p, q, 3.0);
    equal(p, q, q, x);
    set_up_and_prune();
    EXPECT_EQ(same(x.node, p.node), c.coincides);
    evaluate();
    EXPECT_NEAR(distance(q.owner, x.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(p.owner, q.owner), 3.0, 1e-6);
    EXPECT_NEAR(distance(p.owner, x.owner), c.coincides ? 0.0 : 6.0, 1e-6);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

}  // namespace

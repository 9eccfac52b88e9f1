// Sub-rules of the circle rule set on hand-made node graphs: the right angle in a semicircle, and a
// line square to the normal of a circle meeting a concentric circle.

#include <gtest/gtest.h>

#include "prune/circle_rule_set.h"
#include "prune/node_graph_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

class CircleSubRuleTest : public prune_test::NodeGraphTest {
 protected:
  ZRV2_d_node* on(ZRV2_g_node* a, ZRV2_g_node* b) { return tie(a, b, COINCIDENT); }
};

// P and N at the ends of a diameter line through the centre, Q on the circle, the chord PQ and a line
// J through Q at right angles to it: J passes through N by the theorem, so that incidence is implied.
TEST_F(CircleSubRuleTest, LineAtARightAngleToTheChordThroughTheDiameterEndGoes) {
  for (bool right_angle : {false, true}) {
    SCOPED_TRACE(right_angle);
    const int k = right_angle ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 1);
    ZRV2_g_node* o = point(0, 0);
    ZRV2_g_node* p = point(-1, 0);
    ZRV2_g_node* n = point(1, 0);
    ZRV2_g_node* q = point(0, 1);
    ZRV2_g_node* l1 = line(-1, 0, 1, 0);
    ZRV2_g_node* v = line(-1, 0, 1, 1);
    ZRV2_g_node* j = line(0, 1, 1, -1);
    ZRV2_g_node* const nodes[] = {c0, o, p, n, q, l1, v, j};
    for (int i = 0; i < 8; ++i) nodes[i]->identity_class = k + i;
    c0->location_class = o->location_class = k + 10;
    v->direction_class = k + 20;
    j->direction_class = right_angle ? -(k + 20) : k + 21;
    on(p, l1);
    on(p, c0);
    on(o, l1);
    on(n, l1);
    on(n, c0);
    on(p, v);
    on(q, c0);
    on(q, v);
    on(q, j);
    ZRV2_d_node* j_through_n = on(j, n);
    zrv2_prune_thales_point(p);
    EXPECT_EQ(j_through_n->status == PRUNED, right_angle);
  }
}

// C0 tangent to L at P; N through P square to L is the normal and passes through the common centre
// of C0 and K; at Q, where N meets K, a line M square to N touches K: that tangency is implied.
TEST_F(CircleSubRuleTest, LineSquareToTheNormalAtAConcentricCircleTouchesIt) {
  for (bool square : {false, true}) {
    SCOPED_TRACE(square);
    const int k = square ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 1);
    ZRV2_g_node* ring = circle(0, 0, 2);
    ZRV2_g_node* p = point(0, 1);
    ZRV2_g_node* q = point(0, 2);
    ZRV2_g_node* l = line(0, 1, 1, 0);
    ZRV2_g_node* n = line(0, 0, 0, 1);
    ZRV2_g_node* m = line(0, 2, 1, 0);
    ZRV2_g_node* const nodes[] = {c0, ring, p, q, l, n, m};
    for (int i = 0; i < 7; ++i) nodes[i]->identity_class = k + i;
    c0->location_class = ring->location_class = k + 10;
    l->direction_class = k + 20;
    n->direction_class = -(k + 20);
    m->direction_class = square ? k + 20 : k + 21;
    on(p, c0);
    on(p, l);
    on(p, n);
    on(q, n);
    on(q, ring);
    on(q, m);
    ZRV2_d_node* touch = tie(c0, l, TANGENT);
    ZRV2_d_node* implied = tie(ring, m, TANGENT);
    zrv2_prune_concentric_tangent_on_normal(c0);
    EXPECT_EQ(implied->status == PRUNED, square);
    EXPECT_NE(touch->status, PRUNED);
  }
}

}  // namespace

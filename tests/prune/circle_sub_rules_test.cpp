// Circle sub-rules on hand-made node graphs: the right angle in a semicircle, a line square to the
// normal of a circle meeting a concentric circle, two equal circles between parallels whose common
// normal the model already states, equal circles tangent to a circle with centres on one concentric
// circle, a tangent at the contact with a circle that also touches a concentric one, and a second
// circle on a common tangent whose other tangents at the contacts are parallel, and a circle centred
// on a circle that touches C0, and a line through the centre tangent to a circle through it.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "prune/circle_rule_set.h"
#include "prune/node_graph_fixture.h"
#include "evaluate/model_statistics.h"
#include "prune/over_definition_rules.h"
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

// Equal circles K and M between the parallels L and L2, M touching them at P and Q, the line Mq
// through P, Q and M's centre, the line E through both centres, Mq already square to L2 and to E by
// the model's direction classes: P's and Q's incidences with M are implied and go.
TEST_F(CircleSubRuleTest, EqualCirclesBetweenParallelsWithAStatedNormalReleaseTheContactIncidences) {
  ZRV2_g_node* k = circle(0, 0, 1);
  ZRV2_g_node* m = circle(3, 0, 1);
  ZRV2_g_node* ck = point(0, 0);
  ZRV2_g_node* cm = point(3, 0);
  ZRV2_g_node* l = line(0, -1, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  ZRV2_g_node* p = point(3, -1);
  ZRV2_g_node* q = point(3, 1);
  ZRV2_g_node* mq = line(3, 0, 0, 1);
  ZRV2_g_node* e = line(0, 0, 1, 0);
  ZRV2_g_node* const nodes[] = {k, m, ck, cm, l, l2, p, q, mq, e};
  for (int i = 0; i < 10; ++i) nodes[i]->identity_class = 10 + i;
  k->radius_class = m->radius_class = 30;
  k->location_class = ck->location_class = 31;
  m->location_class = cm->location_class = 32;
  l->direction_class = l2->direction_class = e->direction_class = 33;
  mq->direction_class = -33;
  tie(ck, k, CONCENTRIC);
  tie(cm, m, CONCENTRIC);
  tie(k, l, TANGENT);
  tie(k, l2, TANGENT);
  on(p, l);
  on(q, l2);
  ZRV2_d_node* p_on_m = on(p, m);
  ZRV2_d_node* q_on_m = on(q, m);
  on(p, mq);
  on(q, mq);
  on(cm, mq);
  on(ck, e);
  on(cm, e);
  ZRV2_model_statistics& counts = dimension_system.counts;
  counts.circles = 2;
  counts.tangents = 2;
  EXPECT_EQ(zrv2_prune_circle_tangents(&list, &dims, &dimension_system.internal_d_list, ctx(), &counts), 1);
  EXPECT_EQ(p_on_m->status, PRUNED);
  EXPECT_EQ(q_on_m->status, PRUNED);
}

// Equal circles D and E tangent to C0 with their centres on K, concentric with C0: both outside C0,
// one centre's incidence with K is implied by the other's; one outside and one inside, nothing goes.
TEST_F(CircleSubRuleTest, EqualCirclesAroundACircleOnOneSideShareTheirCentreTrack) {
  for (bool same_side : {false, true}) {
    SCOPED_TRACE(same_side);
    const int k = same_side ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 2);
    ZRV2_g_node* ring = circle(0, 0, 3);
    ZRV2_g_node* dc = circle(3, 0, 1);
    ZRV2_g_node* ec = circle(0, same_side ? 3 : 1, 1);
    ZRV2_g_node* d = point(3, 0);
    ZRV2_g_node* e = point(0, same_side ? 3 : 1);
    ZRV2_g_node* const nodes[] = {c0, ring, dc, ec, d, e};
    for (int i = 0; i < 6; ++i) nodes[i]->identity_class = k + i;
    c0->location_class = ring->location_class = k + 10;
    dc->location_class = d->location_class = k + 11;
    ec->location_class = e->location_class = k + 12;
    dc->radius_class = ec->radius_class = k + 13;
    tie(d, dc, CONCENTRIC);
    tie(e, ec, CONCENTRIC);
    tie(c0, dc, TANGENT);
    tie(c0, ec, TANGENT);
    ZRV2_d_node* d_on = on(d, ring);
    ZRV2_d_node* e_on = on(e, ring);
    {
      ZRV2_auto_flag release_mark(&ctx()->flag_pool);
      zrv2_prune_equal_circles_around_circle(c0, release_mark);
    }
    const int pruned = (d_on->status == PRUNED ? 1 : 0) + (e_on->status == PRUNED ? 1 : 0);
    EXPECT_EQ(pruned, same_side ? 1 : 0);
  }
}

// C0 and E concentric, D touching C0 at h and E at k, L through h tangent to C0, the line through the
// centre and k square to L: L is C0's tangent at h, so that tangency is implied. The sub-rule reads
// its own gate from the counts record: at least 3 circles and 3 tangencies.
TEST_F(CircleSubRuleTest, TangentAtTheContactWithACircleTouchingAConcentricOneNeedsItsOwnGate) {
  struct Case {
    int circles, tangents;
    bool pruned;
  };
  int base = 0;
  for (const Case& c : {Case{3, 3, true}, Case{3, 2, false}, Case{2, 3, false}}) {
    SCOPED_TRACE(::testing::Message() << c.circles << " circles, " << c.tangents << " tangents");
    base += 100;
    ZRV2_g_node* c0 = circle(0, 0, 1);
    ZRV2_g_node* outer = circle(0, 0, 3);
    ZRV2_g_node* d = circle(2, 0, 1);
    ZRV2_g_node* centre = point(0, 0);
    ZRV2_g_node* h = point(1, 0);
    ZRV2_g_node* k = point(3, 0);
    ZRV2_g_node* l = line(1, 0, 0, 1);
    ZRV2_g_node* axis = line(0, 0, 1, 0);
    ZRV2_g_node* const nodes[] = {c0, outer, d, centre, h, k, l, axis};
    for (int i = 0; i < 8; ++i) nodes[i]->identity_class = base + i;
    c0->location_class = outer->location_class = centre->location_class = base + 10;
    l->direction_class = base + 11;
    axis->direction_class = -(base + 11);
    tie(centre, c0, CONCENTRIC);
    tie(c0, d, TANGENT);
    tie(d, outer, TANGENT);
    ZRV2_d_node* touch = tie(c0, l, TANGENT);
    on(h, d);
    on(k, d);
    on(h, l);
    on(h, c0);
    on(k, outer);
    on(centre, axis);
    on(k, axis);
    dimension_system.counts.circles = c.circles;
    dimension_system.counts.tangents = c.tangents;
    zrv2_prune_tangent_at_concentric_contact(c0);
    EXPECT_EQ(touch->status == PRUNED, c.pruned);
  }
}

// C0 and D both tangent to L, at P1 and P2; at P1 a second line N1 tangent to C0, at P2 a line N2
// tangent to D. With N1 and N2 parallel, D's tangency with L is implied.
TEST_F(CircleSubRuleTest, SecondCircleOnACommonTangentWithParallelTangentsAtTheContacts) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    const int k = parallel ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 1, 1);
    ZRV2_g_node* d = circle(4, 1, 1);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_g_node* p1 = point(0, 0);
    ZRV2_g_node* p2 = point(4, 0);
    ZRV2_g_node* n1 = line(0, 0, 1, 1);
    ZRV2_g_node* n2 = line(4, 0, 1, 1);
    ZRV2_g_node* const nodes[] = {c0, d, l, p1, p2, n1, n2};
    for (int i = 0; i < 7; ++i) nodes[i]->identity_class = k + i;
    l->direction_class = k + 10;
    n1->direction_class = k + 11;
    n2->direction_class = parallel ? k + 11 : k + 12;
    tie(c0, l, TANGENT);
    ZRV2_d_node* implied = tie(d, l, TANGENT);
    tie(c0, n1, TANGENT);
    tie(d, n2, TANGENT);
    on(p1, l);
    on(p1, c0);
    on(p1, n1);
    on(p2, l);
    on(p2, d);
    on(p2, n2);
    zrv2_prune_common_tangent_line(c0);
    EXPECT_EQ(implied->status == PRUNED, parallel);
  }
}

// D touches C0 at P (its centre on the diameter line L1 through P); K2 is centred at k on D and on
// K1, concentric with C0; the line B through k and the centre is square to L1 and passes through a
// common point m of C0 and K2: k's incidence with D is implied.
TEST_F(CircleSubRuleTest, CircleCentredOnACircleTouchingC0LosesItsCentreIncidence) {
  for (bool square : {false, true}) {
    SCOPED_TRACE(square);
    const int base = square ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 2);
    ZRV2_g_node* k1 = circle(0, 0, 3);
    ZRV2_g_node* d = circle(3, 0, 1);
    ZRV2_g_node* k2 = circle(0, 3, 1);
    ZRV2_g_node* centre = point(0, 0);
    ZRV2_g_node* dc = point(3, 0);
    ZRV2_g_node* k = point(0, 3);
    ZRV2_g_node* p = point(2, 0);
    ZRV2_g_node* m = point(0, 2);
    ZRV2_g_node* l1 = line(0, 0, 1, 0);
    ZRV2_g_node* b = line(0, 0, 0, 1);
    ZRV2_g_node* const nodes[] = {c0, k1, d, k2, centre, dc, k, p, m, l1, b};
    for (int i = 0; i < 11; ++i) nodes[i]->identity_class = base + i;
    c0->location_class = k1->location_class = centre->location_class = base + 20;
    d->location_class = dc->location_class = base + 21;
    k2->location_class = k->location_class = base + 22;
    l1->direction_class = base + 23;
    b->direction_class = square ? -(base + 23) : base + 24;
    tie(centre, c0, CONCENTRIC);
    tie(dc, d, CONCENTRIC);
    tie(k, k2, CONCENTRIC);
    on(p, c0);
    on(p, l1);
    on(p, d);
    on(centre, l1);
    on(dc, l1);
    on(dc, k1);
    on(dc, k2);
    on(k, k1);
    ZRV2_d_node* k_on_d = on(k, d);
    on(k, b);
    on(centre, b);
    on(m, c0);
    on(m, k2);
    on(m, b);
    zrv2_prune_circle_centred_on_tangent_circle(c0);
    EXPECT_EQ(k_on_d->status == PRUNED, square);
  }
}

// C0's radius is a member of an equal-distance group; D passes through C0's centre, L through that
// centre touches D, N through D's centre is square to L and lies at the group's distance from a line
// E tangent to C0: L touches D at the centre point, so that tangency is implied. With N's distance
// in another group nothing goes.
TEST_F(CircleSubRuleTest, TangentAtTheCentrePointOfACircleThroughIt) {
  for (bool one_group : {false, true}) {
    SCOPED_TRACE(one_group);
    const int base = one_group ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 1);
    ZRV2_g_node* centre = point(0, 0);
    ZRV2_g_node* d = circle(0, 1, 1);
    ZRV2_g_node* dc = point(0, 1);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_g_node* n = line(0, 1, 0, 1);
    ZRV2_g_node* e = line(1, 0, 0, 1);
    ZRV2_g_node* const nodes[] = {c0, centre, d, dc, l, n, e};
    for (int i = 0; i < 7; ++i) nodes[i]->identity_class = base + i;
    c0->location_class = centre->location_class = base + 10;
    d->location_class = dc->location_class = base + 11;
    l->direction_class = base + 12;
    n->direction_class = e->direction_class = -(base + 12);
    tie(centre, c0, CONCENTRIC);
    tie(dc, d, CONCENTRIC);
    on(centre, d);
    on(centre, l);
    on(dc, n);
    ZRV2_d_node* touch = tie(d, l, TANGENT);
    ZRV2_d_node* other = tie(c0, e, TANGENT);
    auto* radius_group = new ZRV2_equal_dist(&dimension_system.unknown_list, base + 1, &dimension_system.counts, ctx());
    auto* gap_group = one_group ? radius_group
                                : new ZRV2_equal_dist(&dimension_system.unknown_list, base + 2,
                                                      &dimension_system.counts, ctx());
    zrv2_new_equal_dist_member(c0, centre, radius_group, &dimension_system.internal_d_list, nullptr);
    zrv2_new_equal_dist_member(n, e, gap_group, &dimension_system.internal_d_list, nullptr);
    zrv2_prune_tangent_at_centre_point(c0);
    EXPECT_EQ(touch->status == PRUNED, one_group);
    EXPECT_NE(other->status, PRUNED);
  }
}

}  // namespace

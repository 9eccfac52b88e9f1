// Circles, ellipses and points that the classes force onto one another, on hand-made node graphs: two
// circles of one location and one radius class become one; two aligned ellipses about one centre
// point that share a point on a line along the axis and one on a line across it become one; two
// points concentric with one circle become one unless fixed members of their group lie apart; two
// tangent circles through two common points joined by a distance become one.

#include <gtest/gtest.h>

#include "evaluate/model_statistics.h"
#include "prune/node_graph_fixture.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

using ConcentricMergeTest = prune_test::NodeGraphTest;

TEST_F(ConcentricMergeTest, ConcentricCirclesOfOneRadiusClassBecomeOne) {
  for (bool one_radius : {false, true}) {
    SCOPED_TRACE(one_radius);
    const int k = one_radius ? 10 : 20;
    ZRV2_g_node* n = circle(0, 0, 2);
    ZRV2_g_node* p = circle(0, 0, 2);
    n->identity_class = k + 1;
    p->identity_class = k + 2;
    n->location_class = p->location_class = k + 3;
    n->radius_class = k + 4;
    p->radius_class = one_radius ? k + 4 : k + 5;
    tie(n, p, CONCENTRIC);
    dimension_system.counts.circles = 2;
    EXPECT_EQ(zrv2_prune_concentric_circles(&list, &dimension_system.internal_d_list, &dimension_system.counts),
              one_radius ? 1 : 0);
    EXPECT_EQ(n->identity_class == p->identity_class, one_radius);
  }
}

// E and F about the centre point Z, one direction class; P1 on both and on the line L1 through Z
// along the axis, P2 on both and on L2 through Z across it. Without P2 on F they stay two.
TEST_F(ConcentricMergeTest, AlignedConcentricEllipsesThroughPointsOnBothAxisLinesBecomeOne) {
  for (bool both_points : {false, true}) {
    SCOPED_TRACE(both_points);
    const int k = both_points ? 100 : 200;
    ZRV2_g_node* e = ellipse(0, 0, 3, 2);
    ZRV2_g_node* f = ellipse(0, 0, 3, 2);
    ZRV2_g_node* z = point(0, 0);
    ZRV2_g_node* p1 = point(3, 0);
    ZRV2_g_node* p2 = point(0, 2);
    ZRV2_g_node* l1 = line(0, 0, 1, 0);
    ZRV2_g_node* l2 = line(0, 0, 0, 1);
    ZRV2_g_node* const nodes[] = {e, f, z, p1, p2, l1, l2};
    for (int i = 0; i < 7; ++i) nodes[i]->identity_class = k + i;
    e->direction_class = f->direction_class = l1->direction_class = k + 10;
    l2->direction_class = -(k + 10);
    tie(z, e, CONCENTRIC);
    tie(z, f, CONCENTRIC);
    tie(z, l1, COINCIDENT);
    tie(z, l2, COINCIDENT);
    tie(p1, l1, COINCIDENT);
    tie(p1, e, COINCIDENT);
    tie(p1, f, COINCIDENT);
    tie(p2, l2, COINCIDENT);
    tie(p2, e, COINCIDENT);
    if (both_points) tie(p2, f, COINCIDENT);
    dimension_system.counts.ellipses = 2;
    EXPECT_EQ(zrv2_prune_ellipses(&list, &dimension_system.internal_d_list, &dimension_system.counts),
              both_points ? 1 : 0);
    EXPECT_EQ(e->identity_class == f->identity_class, both_points);
  }
}

// A and B concentric with the circle C: they become one. With a second fixed circle concentric with A
// drawn away from C, the group is spread over two places and nothing is merged.
TEST_F(ConcentricMergeTest, PointsConcentricWithOneCircleBecomeOneUnlessTheGroupIsSpread) {
  for (bool spread : {false, true}) {
    SCOPED_TRACE(spread);
    const int k = spread ? 100 : 200;
    ZRV2_g_node* c = circle(0, 0, 1);
    ZRV2_g_node* a = point(0.1, 0);
    ZRV2_g_node* b = point(0, 0.1);
    c->fixity = kFixityFixed;
    c->identity_class = k + 1;
    a->identity_class = k + 2;
    b->identity_class = k + 3;
    tie(a, c, CONCENTRIC);
    tie(b, c, CONCENTRIC);
    if (spread) {
      ZRV2_g_node* far = circle(5, 0, 1);
      far->fixity = kFixityFixed;
      far->identity_class = k + 4;
      tie(a, far, CONCENTRIC);
    }
    EXPECT_EQ(zrv2_prune_point_concentricity(&list, &dimension_system.internal_d_list), spread ? 0 : 1);
    EXPECT_EQ(a->identity_class == b->identity_class, !spread);
  }
}

// Circles N and M tangent to each other, both through Q and R, with a DISTANCE between Q and R: two
// tangent circles through two points are one circle. Without the DISTANCE they stay two.
TEST_F(ConcentricMergeTest, TangentCirclesThroughTwoCommonPointsBecomeOne) {
  for (bool joined : {false, true}) {
    SCOPED_TRACE(joined);
    const int k = joined ? 100 : 200;
    ZRV2_g_node* n = circle(0, 0, 1);
    ZRV2_g_node* m = circle(0.1, 0, 1);
    ZRV2_g_node* q = point(0, 1);
    ZRV2_g_node* r = point(0, -1);
    ZRV2_g_node* const nodes[] = {n, m, q, r};
    for (int i = 0; i < 4; ++i) nodes[i]->identity_class = k + i;
    tie(n, m, TANGENT);
    for (ZRV2_g_node* at : {q, r}) {
      tie(at, n, COINCIDENT);
      tie(at, m, COINCIDENT);
    }
    if (joined) tie(q, r, DISTANCE);
    dimension_system.counts.circles = 2;
    EXPECT_EQ(zrv2_prune_concentric_circles(&list, &dimension_system.internal_d_list, &dimension_system.counts),
              joined ? 1 : 0);
    EXPECT_EQ(n->identity_class == m->identity_class, joined);
  }
}

}  // namespace

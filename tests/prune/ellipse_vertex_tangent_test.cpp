// Tangent lines of an ellipse on hand-made node graphs: a line tangent to an ellipse at a point of its
// major axis line is at a right angle to that axis line, unless a fixed ellipse meets a tangent whose
// fixed direction is not at a right angle to the major direction; two tangent lines meeting at a
// point of the ellipse make a circle's tangency to the second implied by its tangency to the first;
// a second tangent of fixed direction square to the axis touches at a vertex on the axis line.

#include <gtest/gtest.h>

#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "prune/circle_rule_set.h"
#include "prune/node_graph_fixture.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

class EllipseVertexTangentTest : public prune_test::NodeGraphTest {
 protected:
  bool perpendicular_between(ZRV2_g_node* a, ZRV2_g_node* b) {
    bool found = false;
    zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PERPENDICULAR && zrv2_walk::far_node(link) == b) found = true;
    });
    return found;
  }
};

// Ellipse centred at the origin, major axis along x (radii 3 and 2); P at the vertex (3, 0) on the
// axis line A through the centre point; L2 through P tangent to the ellipse.
TEST_F(EllipseVertexTangentTest, TangentAtAVertexIsAtARightAngleToTheAxisLine) {
  struct Case {
    const char* name;
    bool fixed;         // the ellipse and the tangent are fixed
    double dx, dy;      // the tangent's direction
    bool perpendicular;
  };
  const Case cases[] = {
      {"free", false, 0.2, 1.0, true},
      {"fixed, tangent at a right angle to the major direction", true, 0.0, 1.0, true},
      {"fixed, tangent oblique to the major direction", true, 0.2, 1.0, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    k += 10;
    ZRV2_g_node* e = ellipse(0, 0, 3, 2);
    ZRV2_g_node* centre = point(0, 0);
    ZRV2_g_node* p = point(3, 0);
    ZRV2_g_node* axis = line(0, 0, 1, 0);
    ZRV2_g_node* tangent = line(3, 0, c.dx, c.dy);
    ZRV2_g_node* const nodes[] = {e, centre, p, axis, tangent};
    for (int i = 0; i < 5; ++i) nodes[i]->identity_class = k + i;
    e->direction_class = axis->direction_class = k + 7;
    tangent->direction_class = k + 8;
    if (c.fixed) e->fixity = tangent->fixity = kFixityFixed;
    tie(centre, e, CONCENTRIC);
    tie(p, e, COINCIDENT);
    tie(p, axis, COINCIDENT);
    tie(centre, axis, COINCIDENT);
    tie(p, tangent, COINCIDENT);
    tie(e, tangent, TANGENT);
    ZRV2_model_statistics& counts = dimension_system.counts;
    counts.ellipses = 1;
    counts.tangents = 1;
    EXPECT_EQ(zrv2_prune_circle_tangents(&list, &dims, &dimension_system.internal_d_list, ctx(), &counts),
              c.perpendicular ? 1 : 0);
    EXPECT_EQ(perpendicular_between(axis, tangent) || perpendicular_between(tangent, axis), c.perpendicular);
  }
}

// Lines L1 and L2 tangent to the ellipse and meeting at its point P; a circle through P tangent to L1:
// its TANGENT to L2 is implied and goes PRUNED. Without P on the circle it stays.
TEST_F(EllipseVertexTangentTest, CircleTangencyAtASharedContactOfTwoTangentLinesGoes) {
  for (bool through_p : {false, true}) {
    SCOPED_TRACE(through_p);
    const int k = through_p ? 40 : 20;
    ZRV2_g_node* e = ellipse(0, 0, 3, 2);
    ZRV2_g_node* p = point(3, 0);
    ZRV2_g_node* l1 = line(3, 0, 0, 1);
    ZRV2_g_node* l2 = line(3, 0, 0.1, 1);
    ZRV2_g_node* g = circle(4, 0, 1);
    ZRV2_g_node* const nodes[] = {e, p, l1, l2, g};
    for (int i = 0; i < 5; ++i) nodes[i]->identity_class = k + i;
    tie(p, e, COINCIDENT);
    tie(p, l1, COINCIDENT);
    tie(p, l2, COINCIDENT);
    if (through_p) tie(p, g, COINCIDENT);
    tie(e, l1, TANGENT);
    tie(e, l2, TANGENT);
    ZRV2_d_node* first = tie(l1, g, TANGENT);
    ZRV2_d_node* second = tie(l2, g, TANGENT);
    dimension_system.counts.tangents = 4;
    zrv2_prune_tangent_pairs(&list, &dimension_system.counts);
    EXPECT_EQ(second->status == PRUNED, through_p);
    EXPECT_NE(first->status, PRUNED);
  }
}

// Fixed vertical tangents at the vertices (3, 0) and (-3, 0), each contact on E and on the axis line
// M through the centre: the first tangent only gives the major direction, the second one's contact
// on M is then implied. With a single tangent nothing goes.
TEST_F(EllipseVertexTangentTest, SecondFixedTangentSquareToTheAxisTouchesOnTheAxisLine) {
  for (bool two : {false, true}) {
    SCOPED_TRACE(two);
    const int k = two ? 100 : 200;
    ZRV2_g_node* e = ellipse(0, 0, 3, 2);
    ZRV2_g_node* c0 = point(0, 0);
    ZRV2_g_node* m = line(0, 0, 1, 0);
    ZRV2_g_node* p1 = point(3, 0);
    ZRV2_g_node* p2 = point(-3, 0);
    ZRV2_g_node* l1 = line(3, 0, 0, 1);
    ZRV2_g_node* l2 = line(-3, 0, 0, 1);
    ZRV2_g_node* const nodes[] = {e, c0, m, p1, p2, l1, l2};
    for (int i = 0; i < 7; ++i) nodes[i]->identity_class = k + i;
    e->direction_class = m->direction_class = k + 10;
    l1->direction_class = l2->direction_class = -(k + 10);
    l1->fixity = l2->fixity = kFixityFixed;
    tie(c0, e, CONCENTRIC);
    tie(c0, m, COINCIDENT);
    ZRV2_d_node* on_axis[2];
    ZRV2_g_node* const contacts[2] = {p1, p2};
    ZRV2_g_node* const tangents[2] = {l1, l2};
    for (int i = 0; i < (two ? 2 : 1); ++i) {
      tie(contacts[i], e, COINCIDENT);
      tie(contacts[i], tangents[i], COINCIDENT);
      on_axis[i] = tie(contacts[i], m, COINCIDENT);
      tie(e, tangents[i], TANGENT);
    }
    zrv2_prune_ellipse_directed_tangents(e);
    int pruned = on_axis[0]->status == PRUNED ? 1 : 0;
    if (two) pruned += on_axis[1]->status == PRUNED ? 1 : 0;
    EXPECT_EQ(pruned, two ? 1 : 0);
  }
}

}  // namespace

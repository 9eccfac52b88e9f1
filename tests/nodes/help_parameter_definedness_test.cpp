// Promotion of under-defined help parameters.

#include <gtest/gtest.h>

#include "graph_walk_fixture.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

class HelpDefinednessTest : public GraphTest {};

TEST_F(HelpDefinednessTest, SettledGeometryKinds) {
  ZRV2_g_node* p = point();
  EXPECT_EQ(zrv2_is_settled_g_node(nullptr), 0);
  p->status = UNDER_DEF;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 0);
  p->fixity = kFixityFrozen;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 1);
  p->fixity = kFixityFree;
  p->status = WELL_DEF;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 1);
}

TEST_F(HelpDefinednessTest, PromotionNeedsSettledEndsWithOneWellDefined) {
  struct Case {
    int circle_status, point_status, point_fixity, help_status, promoted_status;
  };
  const Case cases[] = {
      {WELL_DEF, WELL_DEF, kFixityFree, UNDER_DEF, WELL_DEF},
      {WELL_DEF, UNDER_DEF, kFixityFixed, UNDER_DEF, WELL_DEF},   // fixed point is settled
      {UNDER_DEF, UNDER_DEF, kFixityFixed, UNDER_DEF, UNDER_DEF},  // no end WELL_DEF
      {WELL_DEF, UNDER_DEF, kFixityFree, UNDER_DEF, UNDER_DEF},   // point not settled
      {WELL_DEF, WELL_DEF, kFixityFree, RESOLVED, RESOLVED},      // only UNDER_DEF takes part
  };
  for (const Case& k : cases) {
    ZRV2_g_node* c = circle();
    ZRV2_g_node* p = point(2, 0);
    ZRV2_d_node* d = join(c, p, DISTANCE);
    ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
    ASSERT_NE(help, nullptr);
    c->status = k.circle_status;
    p->status = k.point_status;
    p->fixity = k.point_fixity;
    help->status = k.help_status;
    EXPECT_EQ(help->promote_well_defined(), k.promoted_status == WELL_DEF && k.help_status == UNDER_DEF ? 1 : 0);
    EXPECT_EQ(help->status, k.promoted_status) << k.circle_status << " " << k.point_status;
  }
  expect_no_marks();
}

}  // namespace

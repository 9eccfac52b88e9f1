// List-wide passes over dimension and geometry lists that hand each member one operation: the end
// links of every dimension, the present phase's help-point offsets, the failure statuses of a data
// reset, and the geometry's cached inversion answers.

#include <gtest/gtest.h>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/ap_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/node_status.h"

namespace {

using nodes_test::DNodeGeometryTest;

class DNodeListPassesTest : public DNodeGeometryTest {};

TEST_F(DNodeListPassesTest, EndLinksOfEveryDimensionAreDeactivated) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(4.0, 0.0);
  ZRV2_g_node* c = point(0.0, 3.0);
  ZRV2_d_node* ab = owned(a, b, ZRV_DISTANCE, DISTANCE, 4.0);
  ZRV2_d_node* ac = owned(a, c, ZRV_DISTANCE, DISTANCE, 3.0);
  for (ZRV2_d_node* d : {ab, ac}) ASSERT_TRUE(d->first_link()->is_active() && d->second_link()->is_active());
  dims.deactivate_ends_all();
  for (ZRV2_d_node* d : {ab, ac}) {
    EXPECT_FALSE(d->first_link()->is_active());
    EXPECT_FALSE(d->second_link()->is_active());
  }
}

TEST_F(DNodeListPassesTest, DataResetTurnsFailuresBackToResolvedOnEveryDimension) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(4.0, 0.0);
  ZRV2_d_node* failed = owned(a, b, ZRV_DISTANCE, DISTANCE, 4.0);
  ZRV2_d_node* open = owned(a, b, ZRV_DISTANCE, DISTANCE, 4.0);
  failed->set_status(NOT_CONSISTENT_DIMENSIONS, 0);
  failed->public_status = D_OVER_DEFINED;
  open->set_status(UNRESOLVED, 0);
  dims.reset_dimension_data_all(0x100);  // only the low byte reaches the nodes
  EXPECT_EQ(failed->status, RESOLVED);
  EXPECT_EQ(failed->public_status, D_UNKNOWN);
  EXPECT_EQ(open->status, UNRESOLVED);
}

TEST_F(DNodeListPassesTest, CachedInversionAnswersAreForgottenOutsideInternalKinds) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* d = circle(3.0, 0.0, 1.0);
  for (ZRV2_g_node* g : {c, d}) g->geometry_object()->cache_inversion_answer(true);
  ASSERT_TRUE(c->geometry_object()->inversion_answer_cached());
  list.clear_geometry_flags_2_4_all();
  for (ZRV2_g_node* g : {c, d}) {
    EXPECT_FALSE(g->geometry_object()->inversion_answer_cached());
    EXPECT_FALSE(g->geometry_object()->cached_inversion_answer());
  }
}

}  // namespace

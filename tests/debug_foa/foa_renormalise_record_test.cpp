// The record a renormalised constraint gets in the freedom analysis: its rows less its partner's,
// through a partner record of its own, unless the partner lies between geometry that cannot move
// (then the partner's rows are constant and the constraint is analysed as an ordinary one).

#include <gtest/gtest.h>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_factory.h"
#include "debug/foa_processor.h"
#include "graph/split_markers.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/graph_walk_fixture.h"

namespace {

class FoaRenormaliseRecordTest : public graph_test::GraphTest {};

TEST_F(FoaRenormaliseRecordTest, PartnerBetweenHeldGeometryGivesAnOrdinaryRecord) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "partner between fixed points" : "partner between free points");
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = point(4, 0);
    ZRV2_g_node* const copy_a = point(0, 0);
    ZRV2_g_node* const copy_b = point(4, 0);
    if (held) {
      a->fixity = kFixityFixed;
      b->fixity = kFixityFixed;
    }
    auto* const outside = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(a, b, &dims, DISTANCE));
    auto* const inside =
        static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(copy_a, copy_b, &dims, DISTANCE));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    inside->link_renormalised(outside);
    ASSERT_EQ(inside->get_renormalised_node_2(), outside);
    {
      ZRV2_foa_processor processor(&dimension_system.statistics, ctx(), &dimension_system);
      ZRV2_foa_g_node_data data(copy_a, &processor);
      zrv2_foa_make_constraint_record(inside, &data, copy_a);
      ASSERT_NE(inside->foa_data, nullptr);
      auto* const renormalised =
          dynamic_cast<ZRV2_foa_renormalise_d_node_data*>(static_cast<ZRV2_foa_c_data*>(inside->foa_data));
      EXPECT_EQ(renormalised == nullptr, held);
      if (renormalised != nullptr) {
        // The partner's record is the partner constraint's data, on the far end of the partner.
        ASSERT_NE(renormalised->partner, nullptr);
        EXPECT_EQ(outside->foa_data, renormalised->partner);
        EXPECT_EQ(renormalised->partner->own_end(), outside->link_at(a));
      } else {
        EXPECT_EQ(outside->foa_data, nullptr);
      }
    }
    EXPECT_EQ(inside->foa_data, nullptr);   // erased with the data
    EXPECT_EQ(outside->foa_data, nullptr);  // and the partner's with it
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

}  // namespace

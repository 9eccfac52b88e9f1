// An offset curve on a profile loop: its spoke to the loop hub leaves the choice of its resolution to
// the hub once the hub's loop record is built; a spoke whose far end holds no such record is weighed
// like any other constraint, and as it measures no distance it leaves the offset without a method.

#include <gtest/gtest.h>

#include "geometry/objects/geometry.h"
#include "loop_hub_fixture.h"
#include "nodes/geometry/offset_g_node.h"

namespace loop_test {
namespace {

TEST_F(LoopHubTest, OffsetSpokeIsSkippedOnlyIntoAHubWithItsLoopRecord) {
  auto* const spline = new ZRV2_geometry(kGKindSpline, nullptr, dimension_system.counts.state(), ctx(), 0);
  ZRV2_g_node* const root = new ZRV2_g_node(spline, &dimension_system.unknown_list, kGKindSpline,
                                            &dimension_system.counts, ctx(), 1, 0, 0, 0);
  ZRV2_g_node* const offset = dimension_system.add_offset_g_node(app.add_point(0.0, 0.0), root);
  ASSERT_NE(offset, nullptr);
  // The hub after the offset: adding a geometry drops the cached loop set-up.
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  ASSERT_NE(hub, nullptr);
  ASSERT_GT(hub->edge_count(), 0);

  new ZRV2_hxb_loop_spoke_d_node(hub, offset, &dimension_system.internal_d_list);
  EXPECT_EQ(offset->find_resolution_method(nullptr, nullptr, 1), 4);

  // Into a node without a loop record the spoke is no distance to resolve from.
  ZRV2_g_node* const bare = add(nullptr, kGKindHxbLoopHubNode);
  new ZRV2_hxb_loop_spoke_d_node(bare, offset, &dimension_system.internal_d_list);
  EXPECT_EQ(offset->find_resolution_method(nullptr, nullptr, 1), 0);
}

}  // namespace
}  // namespace loop_test

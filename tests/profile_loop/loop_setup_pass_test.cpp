// The profile-level dimension pass of the analysis set-up: every loop dimension has its hub and the
// hub its spokes before the analysis, also after the kit's constraints were dropped with the cache.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "loop_hub_fixture.h"
#include "nodes/constraints/analysis_setup_passes.h"

namespace loop_test {
namespace {

class LoopSetupPassTest : public LoopHubTest {
 protected:
  int spokes_of(ZRV2_g_node* hub) {
    int n = 0;
    dimension_system.internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      if (v->is_loop_spoke() != 0 && static_cast<ZRV2_hxb_loop_spoke_d_node*>(v)->hub() == hub) ++n;
    });
    return n;
  }
  void run_pass() { zrv2_analysis_setup_passes(&dimension_system, kSetupProfileLevelDimensions); }
};

TEST_F(LoopSetupPassTest, HubAndSpokesAreMadeAgainAfterTheCacheDrop) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  ASSERT_NE(hub, nullptr);
  ASSERT_EQ(spokes_of(hub), 8);
  // Dropping the cached results erases the kit's nodes: the spokes and the hub with them.
  dimension_system.move_cache_lists_back();
  ASSERT_EQ(loop->hub, nullptr);
  run_pass();
  ASSERT_NE(loop->hub, nullptr);
  EXPECT_EQ(spokes_of(loop->hub), 8);  // four corners and four sides
  // A hub that kept its place but lost its spokes gets them back, once.
  while (ZRV2_node* n = dimension_system.internal_d_list.head) n->erase();
  ZRV2_g_node* const kept = loop->hub;
  ASSERT_EQ(spokes_of(kept), 0);
  run_pass();
  EXPECT_EQ(loop->hub, kept);
  EXPECT_EQ(spokes_of(kept), 8);
  run_pass();
  EXPECT_EQ(spokes_of(kept), 8);
}

TEST_F(LoopSetupPassTest, ALoopWithoutAHubGetsOne) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const q = point(2.0, 0.0);
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_d_node* const d = dimension_system.new_hxb_loop_length(nullptr);
  loop = static_cast<ZRV2_hxb_loop_d_node*>(d);
  char sense = 1;
  ZRV2_g_node* starts[] = {p};
  ZRV2_g_node* ends[] = {q};
  ZRV2_g_node* curves[] = {a};
  ASSERT_TRUE(dimension_system.set_loop_geometry(loop, 0, 1, 0, 1, &sense, starts, ends, curves, nullptr));
  ASSERT_EQ(loop->hub, nullptr);
  run_pass();
  ASSERT_NE(loop->hub, nullptr);
  EXPECT_EQ(spokes_of(loop->hub), 3);
}

}  // namespace
}  // namespace loop_test

// Neighbourhoods of geometry nodes: the identity cluster a resolution treats as one geometry, and
// the shared-partner search that compares two of them.

#include "resolve/neighbourhood.h"

#include <gtest/gtest.h>

#include <vector>

#include "manager/auto_flag.h"
#include "nodes/graph_walk_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

class NeighbourhoodTest : public GraphTest {};

TEST_F(NeighbourhoodTest, IdentityClusterWithLinkedNodes) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  ZRV2_g_node* far = point(5, 0);
  ZRV2_g_node* linked = point();
  ZRV2_g_node* dropped = point();
  identify(p, q);
  identify(q, r);
  join(r, far, DISTANCE);  // not an identity: stays outside
  ZRV2_d_node* off = identify(p, dropped);
  off->first_link()->deactivate();
  off->second_link()->deactivate();
  q->linked_nodes = new ZRV2_g_node* [2] { linked, nullptr };
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> stack;
    ASSERT_EQ(zrv2_collect_neighbourhood(p, stack, mark, 0), 1);
    const std::vector<ZRV2_g_node*> got = graph_test::entries(stack);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), p);  // the node itself first
    EXPECT_EQ(graph_test::sorted(got), graph_test::sorted(std::vector<ZRV2_g_node*>{p, q, r, linked}));
    for (ZRV2_g_node* g : {p, q, r, linked}) EXPECT_TRUE(mark.is_marked(g));
    EXPECT_FALSE(mark.is_marked(far));
    EXPECT_FALSE(mark.is_marked(dropped));
    // Already marked nodes are not collected again.
    ZRV2_stack<ZRV2_g_node> again;
    EXPECT_EQ(zrv2_collect_neighbourhood(q, again, mark, 0), 1);
    EXPECT_EQ(again.count(), 0u);
  }
  expect_no_marks();
}

TEST_F(NeighbourhoodTest, BadArgumentsCollectNothing) {
  ZRV2_g_node* p = point();
  ZRV2_stack<ZRV2_g_node> stack;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(zrv2_collect_neighbourhood(nullptr, stack, mark, 0), 0);
  }
  ZRV2_auto_reset_flag no_bit(static_cast<std::uint32_t*>(nullptr));  // a mark without a pool holds no bit
  EXPECT_EQ(zrv2_collect_neighbourhood(p, stack, no_bit, 0), 0);
  EXPECT_EQ(stack.count(), 0u);
  expect_no_marks();
}

TEST_F(NeighbourhoodTest, SharedPartnerIsFoundThroughIdentities) {
  // a is identical to a2; a2 and b share a DISTANCE.
  ZRV2_g_node* a = point();
  ZRV2_g_node* a2 = point();
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(6, 0);
  identify(a, a2);
  ZRV2_d_node* d = join(a2, b, DISTANCE);
  EXPECT_EQ(zrv2_find_shared_constraint_partner(a, b, 0), d);
  EXPECT_EQ(zrv2_find_shared_constraint_partner(b, a, 0), d);
  EXPECT_EQ(zrv2_find_shared_constraint_partner(a, c, 0), nullptr);
  expect_no_marks();
}

}  // namespace

namespace {

// A point-on-line COINCIDENT is found from either end while its links are active; a link the
// resolution has used (deactivated) no longer counts from its own side.
TEST_F(NeighbourhoodTest, SharedPartnerIsReadFromActiveLinksOnly) {
  struct Case {
    const char* name;
    bool point_side_active, line_side_active;
    bool from_line, from_point;
  };
  const Case cases[] = {
      {"both active", true, true, true, true},
      {"line side used", true, false, false, true},
      {"point side used", false, true, true, false},
      {"both used", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* l = line();
    ZRV2_g_node* p = point(2, 0);
    ZRV2_d_node* on = join(p, l, COINCIDENT);
    ASSERT_FALSE(on->test_flag(ZRV2_d_node::kIdentity));
    ASSERT_EQ(on->first_link()->owner_node(), p);
    if (!c.point_side_active) on->first_link()->deactivate();
    if (!c.line_side_active) on->second_link()->deactivate();
    for (int through_r_nodes : {0, 1}) {
      EXPECT_EQ(zrv2_find_shared_constraint_partner(l, p, through_r_nodes), c.from_line ? on : nullptr);
      EXPECT_EQ(zrv2_find_shared_constraint_partner(p, l, through_r_nodes), c.from_point ? on : nullptr);
    }
    expect_no_marks();
  }
}

}  // namespace

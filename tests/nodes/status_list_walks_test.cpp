// Saving and committing statuses over node lists: the members of a set in the list are reached too.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

class StatusListWalksTest : public partition_test::PartitionTest {
 protected:
  ZRV2_g_node* new_set() {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    return ZRV_add_g(handle, s);
  }
  ZRV2_g_node* new_point(double x) { return ZRV_add_g(handle, app.add_point(x, 0)); }

  // A set holding two points, beside a point of its own in the root.
  void build() {
    set = new_set();
    ASSERT_NE(set, nullptr);
    for (double x : {1.0, 2.0}) {
      ZRV2_g_node* const p = new_point(x);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(ZRV_move_to_set(handle, p, set), 1);
      members.push_back(p);
    }
    loose = new_point(3.0);
  }

  ZRV2_g_node* set = nullptr;
  ZRV2_g_node* loose = nullptr;
  std::vector<ZRV2_g_node*> members;
};

// Save and commit reach the members of a set as well as the nodes of the list itself.
TEST_F(StatusListWalksTest, SaveAndCommitReachTheMembersOfASet) {
  build();
  if (HasFatalFailure()) return;
  ASSERT_EQ(members[0]->containing_set(0), set);
  std::vector<ZRV2_g_node*> all = members;
  all.push_back(set);
  all.push_back(loose);
  for (ZRV2_g_node* g : all) g->status = RESOLVED;
  EXPECT_EQ(root()->unknown_list.save_status_all(), 1);
  for (ZRV2_g_node* g : all) {
    EXPECT_EQ(g->saved_status, RESOLVED);
    EXPECT_EQ(g->saved_status_2, RESOLVED);
  }
  for (ZRV2_g_node* g : all) g->status = UNDER_DEF;
  root()->unknown_list.commit_status_all(0);
  for (ZRV2_g_node* g : all) {
    EXPECT_EQ(g->saved_status, UNDER_DEF);
    EXPECT_EQ(g->saved_status_2, UNDER_DEF);
  }
}

}  // namespace

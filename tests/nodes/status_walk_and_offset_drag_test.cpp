// Status saves and commits over node lists (the members of a set in the list are reached too), and
// the offset drag of a geometry node through the distance that holds it.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/partition_fixture.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

class NodeStatusAndDragTest : public partition_test::PartitionTest {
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
TEST_F(NodeStatusAndDragTest, SaveAndCommitReachTheMembersOfASet) {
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

// A level walk started at a member of a set levels the set, and through it the other members, at the
// start's level (the set is one body: its members come first together), while a loose point tied to
// the start by a distance is one level further.
TEST_F(NodeStatusAndDragTest, ALevelWalkFromASetMemberLevelsTheWholeSet) {
  build();
  if (HasFatalFailure()) return;
  new ZRV2_d_node(nullptr, members[0], loose, &root()->d_list, DISTANCE, nullptr, 0);
  EXPECT_EQ(members[0]->set_evaluation_level(1, members[0], nullptr), 1);
  EXPECT_EQ(members[0]->level, 1);
  EXPECT_EQ(set->level, 1);
  EXPECT_EQ(members[1]->level, 1);
  EXPECT_EQ(loose->level, 2);
}

// A rigid drag of a set member with a help point moves only the help point: the member, its set and
// the other member stay.
TEST_F(NodeStatusAndDragTest, DraggedSetMemberMovesOnlyItsHelpPoint) {
  build();
  if (HasFatalFailure()) return;
  members[0]->make_support_record();
  members[0]->support->partner = loose;
  ZRV2_transform_2d t;
  t.tx = 3.0;
  t.ty = 4.0;
  members[0]->transform_to(ZRV_DT_GENERAL, t, nullptr, 1);
  for (ZRV2_g_node* g : {members[0], members[1], set, loose}) {
    ZRV2_transform_2d moved;
    g->geometry_object()->current_transform_record(moved);
    EXPECT_DOUBLE_EQ(moved.tx, g == loose ? 3.0 : 0.0);
    EXPECT_DOUBLE_EQ(moved.ty, g == loose ? 4.0 : 0.0);
  }
}

// An offset dragged by a signed distance writes the side into the distance that holds the offset to
// its base, as the alignment and half-space attributes: 2 for a negative drag, 1 for a positive one.
// (The size goes through the dimension's value holder; the host's own distance keeps the value the
// host gives it.)
TEST_F(NodeStatusAndDragTest, OffsetDragWritesTheSignedDistanceIntoItsHold) {
  zrv_test::FakeGeometry* const base_geometry = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* const offset_geometry = app.add_circle(0, 0, 7);
  ZRV2_g_node* const base = ZRV_add_g(handle, base_geometry);
  ASSERT_NE(base, nullptr);
  ZRV2_g_node* const offset = ZRV_add_offset_g(handle, offset_geometry, base);
  ASSERT_NE(offset, nullptr);
  ZRV2_d_node* const hold =
      ZRV_add_d(handle, app.add_dimension(ZRV_DISTANCE, 2.0, offset_geometry, base_geometry), offset, base);
  ASSERT_NE(hold, nullptr);
  ASSERT_EQ(offset->find_offset_distance_support(), hold);
  ZRV2_dimension_data* const data = hold->dimension_data();
  ASSERT_NE(data, nullptr);
  for (const double drag : {-3.0, 4.0}) {
    offset->transform_to(ZRV_DT_OFFSET_DISTANCE, ZRV2_transform_2d(), &drag, 1);
    const int side = drag < 0.0 ? 2 : 1;
    EXPECT_EQ(data->alignment_attribute(0), side) << drag;
    EXPECT_EQ(data->alignment_attribute(2), side) << drag;
    EXPECT_NE(offset->flags & 1u, 0u) << "marked modified";
  }
}

}  // namespace

// Where a set's member anchor lives: its fixed copy stands outside the set (and outside any set that
// holds the set), so the set's motion does not carry it along and the anchor tie holds the set.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"
#include "sets/set_g_node.h"

namespace {

class SetAnchorPlacementTest : public graph_test::GraphTest {
 protected:
  // A rigid set in `list` holding a fixed point (1, 2) and a free point (3, 4); optionally nested in
  // an outer set.
  void make_set(bool nested) {
    fixed = point(1, 2);
    fixed->geometry_object()->load_from_owner();
    ZRV2_g_node* loose = point(3, 4);
    loose->geometry_object()->load_from_owner();
    fixed->fixity = kFixityFixed;
    set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(fixed, set));
    ASSERT_TRUE(dimension_system.move_to_set(loose, set));
    set->count_fixed_members();
    ASSERT_EQ(set->sole_fixed_member(), fixed);
    if (nested) {
      // The application cannot nest sets; the solver's own sets may lie in another set's members.
      outer = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
      set->move_to_list(outer->member_list(), nullptr);
      ASSERT_EQ(set->containing_set(0), outer);
    }
  }
  void TearDown() override {
    if (outer != nullptr) outer->erase();
    else if (set != nullptr) set->erase();
  }

  ZRV2_g_node* fixed = nullptr;
  ZRV2_set_g_node* set = nullptr;
  ZRV2_set_g_node* outer = nullptr;
};

// The copy was made in the member's list, the set's own member list: every increment of the set
// moved it too, so the anchor's tie always held and the set was free to drift off its fixed point.
TEST_F(SetAnchorPlacementTest, TheFixedCopyStaysPutWhileTheSetMoves) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "set inside a set" : "set in the system's list");
    make_set(nested);
    {
      ZRV2_subdiagram sub(set, 0, ctx(), &dimension_system.counts);
      sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.primary_records.back()->g_node = set;
      sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.secondary_records.back()->g_node = fixed;
      sub.build();
      ASSERT_EQ(sub.anchors.size(), 1u);
      ZRV2_g_node* const copy = sub.anchors[0].copy;
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->containing_set(0), nullptr);
      EXPECT_EQ(copy->owner_list, &list);
      EXPECT_EQ(copy->dimension_system(), &dimension_system);
      // The set turns a quarter about the origin: the member goes with it, the copy does not.
      ZRV2_transform_2d turn;
      turn.set_rotation_pair(0.0, 1.0);
      set->accumulate_transform(turn);
      ZRV2_vector_2d at;
      copy->geometry_object()->reference_point(at, 1);
      EXPECT_NEAR(at.x, 1.0, 1e-12);
      EXPECT_NEAR(at.y, 2.0, 1e-12);
      fixed->geometry_object()->reference_point(at, 1);
      EXPECT_GT(std::hypot(at.x - 1.0, at.y - 2.0), 1.0);
      set->reset_current_transform(0);
      sub.release_records();
    }
    EXPECT_EQ(fixed->fixity, kFixityFixed);
    TearDown();
    set = outer = nullptr;
  }
  expect_no_marks();
}

}  // namespace

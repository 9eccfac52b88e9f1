// The kind questions the over-definition pass asks once to pass over rules: a line or a curve held
// only inside a set counts as much as one in the list itself, or the rules that need it would be
// passed over on a model that holds it.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/kind_census.h"
#include "prune/pattern_model_fixture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class KindCensusTest : public zrv_test::PatternModelTest {
 protected:
  // The list that holds the set.
  static ZRV2_g_node_list* home_of(ZRV2_g_node* g) {
    ZRV2_node_list* const list = g->owner_list;
    return list != nullptr && list->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(list) : nullptr;
  }
};

TEST_F(KindCensusTest, MembersOfSetsCount) {
  ZRV2_g_node* const set = add_set();
  ZRV2_g_node_list* const list = home_of(set);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(zrv2_holds_line(list));
  EXPECT_FALSE(zrv2_may_hold_curves(list));

  ASSERT_EQ(ZRV_move_to_set(h, point(1, 1).node, set), 1);
  ASSERT_EQ(ZRV_move_to_set(h, line(1, 1, 1, 0).node, set), 1);
  ASSERT_EQ(home_of(set), list);
  EXPECT_TRUE(zrv2_holds_line(list));
  EXPECT_FALSE(zrv2_holds_two_lines(list));
  EXPECT_FALSE(zrv2_may_hold_curves(list));

  ASSERT_EQ(ZRV_move_to_set(h, line(0, 2, 0, 1).node, set), 1);
  EXPECT_TRUE(zrv2_holds_two_lines(list));
  ASSERT_EQ(ZRV_move_to_set(h, circle(3, 3, 1).node, set), 1);
  EXPECT_TRUE(zrv2_may_hold_curves(list));
}

TEST_F(KindCensusTest, NullAndEmptyListsHoldNothing) {
  EXPECT_FALSE(zrv2_holds_line(nullptr));
  EXPECT_FALSE(zrv2_holds_two_lines(nullptr));
  EXPECT_FALSE(zrv2_may_hold_curves(nullptr));
}

}  // namespace

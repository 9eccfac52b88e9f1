// Set-member anchors: a fixed copy of a set's sole fixed member stands in for it while the records live.

#include <gtest/gtest.h>

#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"
#include "sets/set_g_node.h"

namespace {

class SubdiagramAnchorTest : public graph_test::GraphTest {};

TEST_F(SubdiagramAnchorTest, SoleFixedPointOfASetIsReplacedByAFixedCopyUntilTheRecordsGo) {
  ZRV2_g_node* fixed = point(1, 2);
  fixed->geometry_object()->load_from_owner();
  ZRV2_g_node* loose = point(3, 4);
  loose->geometry_object()->load_from_owner();
  fixed->fixity = kFixityFixed;
  auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
  ASSERT_TRUE(dimension_system.move_to_set(fixed, set));
  ASSERT_TRUE(dimension_system.move_to_set(loose, set));
  set->count_fixed_members();
  ASSERT_EQ(set->sole_fixed_member(), fixed);
  ASSERT_EQ(set->kind(), kGKindSet);
  {
    ZRV2_subdiagram sub(set, 0, ctx(), &dimension_system.counts);
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    sub.primary_records.back()->g_node = set;
    sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    sub.secondary_records.back()->g_node = fixed;
    sub.build();
    ASSERT_EQ(sub.anchors.size(), 1u);
    const ZRV2_member_anchor anchor = sub.anchors[0];
    EXPECT_EQ(anchor.set, set);
    EXPECT_EQ(anchor.member, fixed);
    ASSERT_NE(anchor.copy, nullptr);
    ASSERT_NE(anchor.identical, nullptr);
    EXPECT_EQ(anchor.parallel, nullptr);  // a point brings no parallel
    EXPECT_EQ(sub.secondary_records[0]->g_node, anchor.copy);
    EXPECT_EQ(anchor.copy->fixity, kFixityFixed);
    EXPECT_EQ(fixed->fixity, kFixityFree);
    ASSERT_EQ(sub.constraint_records.size(), 1u);
    EXPECT_EQ(sub.constraint_records[0]->node, anchor.identical);
    EXPECT_EQ(sub.record_of(anchor.copy), sub.secondary_records[0].get());

    sub.release_records();
    EXPECT_TRUE(sub.anchors.empty());
    EXPECT_TRUE(sub.constraint_records.empty());
    EXPECT_EQ(sub.secondary_records[0]->g_node, fixed);
    EXPECT_EQ(fixed->fixity, kFixityFixed);
  }
  set->erase();
  expect_no_marks();
}

}  // namespace

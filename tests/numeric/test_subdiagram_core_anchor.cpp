// Set-member anchors: a fixed copy of a set's sole fixed member stands in for it while the records live.

#include <gtest/gtest.h>

#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/set_g_node.h"

namespace {

// Both tests fill a subdiagram's record arrays by hand, call build(), check what it derived from
// them, then call release_records() and check that this is undone. One follows a fixed set member
// whose record is switched to a copy, the other a constraint that ends on a set member. The
// subdiagram lives in an inner scope, so it is destroyed before the nodes its records point to are
// erased.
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
  // Counted after both moves, so the answer below reflects the final membership of one fixed and
  // one loose point.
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
    // The record pushed above is kept and only its g_node is redirected, so its place in the array
    // does not change.
    EXPECT_EQ(sub.secondary_records[0]->g_node, anchor.copy);
    EXPECT_EQ(anchor.copy->fixity, kFixityFixed);
    // The fixity passes to the copy for as long as the records live; release_records() must hand
    // it back.
    EXPECT_EQ(fixed->fixity, kFixityFree);
    // The test pushed no constraint record, so this one was added by build() for the constraint in
    // anchor.identical.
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

// A constraint of the group that ends on a member of a set gives the member a record of its own,
// outside both record arrays (record index 0, not found by contains_g_node); the record is set up
// only when the constraint takes part, and goes with the other records.
TEST_F(SubdiagramAnchorTest, ConstraintOnASetMemberGivesTheMemberARecordOfItsOwn) {
  struct Case {
    const char* name;
    int state;  // of the constraint's record
    bool initialised;
  };
  const Case cases[] = {{"an active constraint", 2, true}, {"a passive constraint", 1, false}};
  for (const Case& c : cases) {
    ZRV2_g_node* outside = point(0, 0);
    ZRV2_g_node* member = point(3, 4);
    ZRV2_g_node* other_member = point(5, 5);
    auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(member, set));
    ASSERT_TRUE(dimension_system.move_to_set(other_member, set));
    ZRV2_d_node* d = join(outside, member, DISTANCE);
    {
      ZRV2_subdiagram sub(outside, 0, ctx(), &dimension_system.counts);
      // The set is listed but not its member, so the member can only get a record through the
      // constraint. The cast gives both list elements one type, which deduction needs.
      for (ZRV2_g_node* g : {outside, static_cast<ZRV2_g_node*>(set)}) {
        sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
        sub.primary_records.back()->g_node = g;
      }
      sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
      // The state must be in place before build(), which decides from it whether the member's
      // record is set up.
      sub.constraint_records.back()->set_all_states(c.state);
      sub.build();
      const ZRV2_subdiagram_g_record* const record = sub.linked_record(member);
      ASSERT_NE(record, nullptr) << c.name;
      EXPECT_EQ(record->g_node, member) << c.name;
      EXPECT_EQ(record->own_code, 0) << c.name;
      EXPECT_EQ(sub.contains_g_node(member, 1, 1), 0) << c.name;
      // No constraint ends on this member, so being in the same set earns it no record.
      EXPECT_EQ(sub.linked_record(other_member), nullptr) << c.name;
      EXPECT_EQ(record->derivative_context != nullptr, c.initialised) << c.name;
      // A free point in the plane has two freedoms; a record that is not set up stays at 0.
      EXPECT_EQ(record->freedom_count, c.initialised ? 2 : 0) << c.name;
      sub.release_records();
      EXPECT_EQ(sub.linked_record(member), nullptr) << c.name;
    }
    // The constraint goes first, while both of its end nodes still exist.
    d->erase();
    set->erase();
    outside->erase();
    expect_no_marks();
  }
}

}  // namespace

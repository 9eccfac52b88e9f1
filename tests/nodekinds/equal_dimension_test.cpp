// Equal-dimension constraints: expansion into groups, the residual, half-space codes and the
// help-point enquiries.

#include <vector>

#include "equality_fixture.h"
#include "geometry/dimensions/help_point_ends.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "zrv/zrv_enums.h"

namespace equality_test {
namespace {

// Builds equal-distance constraints from pairs of points, lines and circles, turns them into
// groups, and checks the links, status, residual, half-space codes and help-point answers that
// result. A constraint starts with no group and no members, so a test that reads those expands it
// first. Tests that call expand() number their groups from the fixture's own counter, while the
// pass functions use the one in the dimension system. The last test skips the constraint and fills
// a group with members directly.
class EqualDimensionTest : public EqualityTest {
 protected:
  // a-b is the first pair and c-d the second. The owner is null, so these constraints have no
  // application dimension behind them; tests that need one build the constraint themselves.
  ZRV2_equal_distance_d_node* equal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
    auto* e = new ZRV2_equal_distance_d_node(a, b, c, d, &dimension_system.d_list, nullptr, 0);
    e->reset_for_evaluation(0);
    return e;
  }
  // The new group goes into the unknown list and its members into the internal constraint list,
  // which is why later checks look for groups in unknown_list.
  void expand(ZRV2_equal_dimension_d_node* e) {
    e->expand_into_group(&dimension_system.unknown_list, &dimension_system.internal_d_list, &counter, 0);
  }
  // Number for the next group. The first expansion takes 1 and leaves 2 here.
  int counter = 1;
};

TEST_F(EqualDimensionTest, ExpansionMakesOneGroupWithTwoOpenMembersAndRetiresTheConstraint) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(0, 5);
  ZRV2_g_node* d = point(0, 9);
  // The pairs measure 3 and 4: expansion only builds structure and does not need the lengths to
  // agree yet.
  auto* e = equal(a, b, c, d);
  EXPECT_EQ(e->kind, EQUAL_DISTANCE);
  // The "equal" nodes are the ends of the second pair, the third and fourth constructor arguments.
  EXPECT_EQ(e->get_equal_first_node(), c);
  EXPECT_EQ(e->get_equal_second_node(), d);
  expand(e);
  EXPECT_EQ(counter, 2);
  ASSERT_NE(e->equality_group, nullptr);
  EXPECT_NE(e->equality_group->as_equal_dist(), nullptr);
  EXPECT_EQ(e->equality_group->group_number, 1);
  EXPECT_EQ(e->get_equal_group_owner(), e->equality_group);
  EXPECT_EQ(e->equality_group->open_count(), 2);
  ASSERT_NE(e->first_member, nullptr);
  ASSERT_NE(e->second_member, nullptr);
  EXPECT_EQ(e->first_member->first_end_node(), a);
  EXPECT_EQ(e->second_member->second_end_node(), d);
  // The two open members now carry the condition, so the constraint itself drops out: it is marked
  // redundant and its links to the geometry go inactive.
  EXPECT_EQ(e->status, REDUNDANT);
  EXPECT_FALSE(e->first_link()->is_active());
  EXPECT_FALSE(e->second_link()->is_active());
  // Attaching the ends again forgets the group and both members, so anything needed from them must
  // be read before this call.
  e->reattach_ends();
  EXPECT_EQ(e->equality_group, nullptr);
  EXPECT_EQ(e->first_member, nullptr);
}

// A-B = C-D and A-B = E-F: one group with three open members, the second A-B member pruned, and the
// counter advanced for both constraints.
TEST_F(EqualDimensionTest, ASharedPairMergesTheSecondGroupIntoTheFirst) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  auto* e1 = equal(a, b, point(0, 5), point(0, 9));
  auto* e2 = equal(a, b, point(7, 7), point(7, 8));
  expand(e1);
  expand(e2);
  // Both expansions advance the counter (1 to 2 to 3) although one group survives, so group
  // numbers need not be consecutive.
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(e2->equality_group, e1->equality_group);
  // The second constraint is redirected to the surviving A-B member, not left pointing at its
  // pruned duplicate.
  EXPECT_EQ(e2->first_member, e1->first_member);
  ZRV2_equal_size* g = e1->equality_group;
  EXPECT_EQ(g->open_count(), 3);
  // Two members from each constraint make 4; the pruned duplicate stays linked to the group but is
  // not counted as open, hence 3 above.
  EXPECT_EQ(g->member_count(), 4);
  int groups = 0;
  int pruned = 0;
  // The list is circular: the walk ends when the next node is the head again, and an empty list
  // has a null head.
  for (ZRV2_node* n = dimension_system.unknown_list.head; n != nullptr;) {
    if (n->as_g_node() != nullptr && n->as_g_node()->as_equal_size() != nullptr) ++groups;
    n = n->next == dimension_system.unknown_list.head ? nullptr : n->next;
  }
  for (ZRV2_hes_node* l = g->first_member_link(); l != nullptr; l = g->next_member_link(l))
    if (l->member()->status == PRUNED) ++pruned;
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(pruned, 1);
}

TEST_F(EqualDimensionTest, ExpansionPassesSkipExpandedConstraints) {
  auto* e = equal(point(0, 0), point(3, 0), point(0, 5), point(0, 9));
  // Starting at 4 shows that the pass takes the group number from the dimension system: the group
  // gets 4 and the counter moves to 5.
  dimension_system.equal_group_counter = 4;
  EXPECT_TRUE(zrv2_expand_equal_distances(&dimension_system, &dimension_system.d_list, 1));
  EXPECT_EQ(dimension_system.equal_group_counter, 5);
  EXPECT_EQ(e->equality_group->group_number, 4);
  // The result tells whether anything was expanded. The sole constraint already has its group, so
  // each further pass answers false.
  EXPECT_FALSE(zrv2_expand_equal_distances(&dimension_system, &dimension_system.d_list, 1));
  EXPECT_FALSE(zrv2_expand_equal_distances(&dimension_system, &dimension_system.d_list, 0));
  EXPECT_FALSE(zrv2_expand_all_equal_distances(&dimension_system));
}

TEST_F(EqualDimensionTest, ResidualComparesTheMembersMagnitudes) {
  auto* e = equal(point(0, 0), point(3, 0), point(0, 5), point(0, 2));
  EXPECT_DOUBLE_EQ(zrv2_equal_dimension_residual(e), 0.0);  // not expanded
  expand(e);
  EXPECT_NEAR(zrv2_equal_dimension_residual(e), 0.0, 1e-12);
  // Lengths 3 and 5 give a residual of 2, whereas the first constraint compares 3 with 5 - 2 = 3.
  auto* f = equal(point(10, 0), point(13, 0), point(10, 5), point(10, 10));
  expand(f);
  EXPECT_NEAR(zrv2_equal_dimension_residual(f), 2.0, 1e-12);
}

TEST_F(EqualDimensionTest, HalfSpaceCodesOfBothPairsAreCopiedOut) {
  auto* e = equal(point(0, 0), point(3, 0), point(0, 5), point(0, 9));
  // This call sets the codes of the first pair only; those of the second pair are separate fields.
  // The copy lists them in the order a, b, c, d.
  e->set_half_spaces(1, 2);
  e->third_half_space = 3;
  e->fourth_half_space = 4;
  int out[4] = {0, 0, 0, 0};
  EXPECT_EQ(e->copy_half_spaces(out, 4), 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 4);
  // The buffer has exactly three entries, so the count passed must limit the copy to the first
  // three codes.
  int few[3] = {0, 0, 0};
  e->copy_half_spaces(few, 3);
  EXPECT_EQ(few[2], 3);
  EXPECT_DOUBLE_EQ(e->equal_dimension_value_1(), 3.0);
  EXPECT_DOUBLE_EQ(e->equal_dimension_value_2(), 4.0);
}

TEST_F(EqualDimensionTest, HelpPointEnquiriesAnswerOnlyTheConstraintsPairs) {
  ZRV2_g_node* a = point(1, 2);
  ZRV2_g_node* b = line(0, 0, 1, 0);
  ZRV2_g_node* c = point(0, 5);
  ZRV2_g_node* d = point(0, 9);
  auto* e = equal(a, b, c, d);
  // The order within a pair does not matter, but both nodes must come from the same pair: a and c
  // belong to different ones.
  EXPECT_TRUE(e->involves_pair(b, a));
  EXPECT_TRUE(e->involves_pair(c, d));
  EXPECT_FALSE(e->involves_pair(a, c));
  double t = -1.0;
  EXPECT_FALSE(e->help_parameter_at(b, a, &t, 0));  // a line carries no parameter
  // Starts away from both expected results, so a call that wrote nothing would be noticed. For the
  // point a, the help point is its own position (1, 2).
  ZRV2_vector_2d p(7.0, 7.0);
  EXPECT_TRUE(e->help_point_at(a, b, &p, 0));
  EXPECT_NEAR(p.x, 1.0, 1e-12);
  EXPECT_NEAR(p.y, 2.0, 1e-12);
  // A pair the constraint does not hold is refused and the output is reset to (0, 0), so a caller
  // cannot rely on its old value surviving.
  EXPECT_FALSE(e->help_point_at(a, c, &p, 0));
  EXPECT_DOUBLE_EQ(p.x, 0.0);
  EXPECT_DOUBLE_EQ(p.y, 0.0);
}

// The option is read from the data of the second pair when the constraint has one.
TEST_F(EqualDimensionTest, DataOptionIsTheSecondPairsHelpPointTag) {
  ZRV2_g_node* a = circle(0, 0, 1);
  ZRV2_g_node* b = point(5, 0);
  ZRV2_g_node* c = circle(0, 10, 1);
  ZRV2_g_node* d = point(5, 10);
  zrv_test::FakeDimension* owner = app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr);
  auto* e = new ZRV2_equal_distance_d_node(a, b, c, d, &dimension_system.d_list, owner, 0);
  ASSERT_NE(e->second_data, nullptr);
  // The second pair's data with a help point on its circle (the fake owner answers no pair queries).
  delete e->second_data;
  e->second_data = new ZRV2_one_dimension_point(owner, nullptr, EQUAL_DISTANCE, ctx(), c->geometry_object(), 0,
                                                d->geometry_object());
  ASSERT_GT(e->second_data->help_point_count(), 0);
  EXPECT_EQ(e->data_option(), 1);
  e->set_data_option(0);  // the first pair's data only
  // The first pair's tag becomes 0 only if its data has a help point; otherwise it stays 1. Either
  // way data_option() still reads 1 from the second pair.
  EXPECT_EQ(e->dimension_data()->help_point_tag(), e->dimension_data()->help_point_count() > 0 ? 0 : 1);
  EXPECT_EQ(e->data_option(), 1);
  e->second_data->set_help_point_tag(0);
  EXPECT_EQ(e->data_option(), 0);
}

TEST_F(EqualDimensionTest, PublicStatusFollowsTheGroup) {
  auto* e = equal(point(0, 0), point(3, 0), point(0, 5), point(0, 9));
  expand(e);
  // The status is set on the group alone: after expansion the constraint's own status is just
  // REDUNDANT, so the public answer has to come from the group.
  e->equality_group->set_status(UNDER_DEF, 0);
  EXPECT_EQ(e->combined_public_status(D_UNKNOWN), D_SOLVED);
  e->equality_group->set_status(OVER_DEF, 0);
  EXPECT_EQ(e->combined_public_status(D_UNKNOWN), D_OVER_DEFINED);
}

TEST_F(EqualDimensionTest, NewConstraintRefusesDegeneratePairsAndMissingPointers) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(0, 5);
  // Only a non-null address is needed here, since these calls are refused for their geometry.
  int pointer = 0;
  EXPECT_EQ(zrv2_new_equal_distance_constraint(&pointer, a, a, b, c, 0), nullptr);
  EXPECT_EQ(zrv2_new_equal_distance_constraint(&pointer, a, b, c, c, 0), nullptr);
  // Both pairs are proper here, sharing just the point a, so the null owner is what causes the
  // refusal.
  EXPECT_EQ(zrv2_new_equal_distance_constraint(nullptr, a, b, c, a, 0), nullptr);
  EXPECT_EQ(zrv2_new_equal_distance_constraint(&pointer, nullptr, b, c, a, 0), nullptr);
  // A refused request must leave nothing behind in the constraint list.
  EXPECT_EQ(dimension_system.d_list.count(), 0);
}

TEST_F(EqualDimensionTest, NewConstraintIsRegisteredWithItsFourGeometriesAndExpands) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(0, 5);
  ZRV2_g_node* d = point(0, 9);
  zrv_test::FakeDimension* owner = app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr);
  ZRV2_equal_distance_d_node* e = zrv2_new_equal_distance_constraint(owner, a, b, c, d, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->owner_list, &dimension_system.d_list);
  for (ZRV2_g_node* g : {a, b, c, d}) EXPECT_NE(g->dependency_record(), nullptr);
  // The same pair twice is refused.
  EXPECT_EQ(zrv2_new_equal_distance_constraint(owner, a, b, b, a, 0), nullptr);
  dimension_system.equal_group_counter = 1;
  EXPECT_TRUE(zrv2_expand_all_equal_distances(&dimension_system));
  // One step from 1 to 2 means a single constraint was expanded, so the refused duplicate added
  // none.
  EXPECT_EQ(dimension_system.equal_group_counter, 2);
  EXPECT_EQ(e->status, REDUNDANT);
  ASSERT_NE(e->equality_group, nullptr);
  EXPECT_EQ(e->equality_group->open_count(), 2);
}

// Members with half-space codes measured on the negative side outnumber the others: every member
// of the group without codes is marked to follow them (and the pass says so); a tie changes nothing.
TEST_F(EqualDimensionTest, NegativeMajorityOfSidedMembersMarksTheUnsidedOnes) {
  constexpr std::uint32_t kNegativeMajority = 0x4000;
  struct Case {
    std::vector<bool> negated;  // one sided member per entry: measured negative or not
    bool changed;
  };
  // Two negative against one is a majority and marks the unsided member; one against one is a tie
  // and leaves it alone.
  const Case cases[] = {{{true, true, false}, true}, {{true, false}, false}};
  // Runs on across the cases, so each member gets a row of its own.
  double y = 0.0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.changed);
    auto* g = group<ZRV2_equal_dist>();
    for (bool negative : k.negated) {
      y += 10.0;
      ZRV2_equal_dist_d_node* m = zrv2_new_equal_dist_member_with_help_points(
          point(0, y), nullptr, point(1, y), nullptr, g, &dimension_system.internal_d_list, nullptr);
      ASSERT_NE(m->dimension_data(), nullptr);
      // A nonzero code on one end is enough to make the member count as sided.
      m->set_half_spaces(1, 0);
      if (negative) m->dimension_data()->set_flag(ZRV2_dimension_data::kNegated);
    }
    y += 10.0;
    ZRV2_equal_dist_d_node* unsided = zrv2_new_equal_dist_member_with_help_points(
        point(0, y), nullptr, point(2, y), nullptr, g, &dimension_system.internal_d_list, nullptr);
    EXPECT_EQ(zrv2_align_equal_distance_half_spaces(&dimension_system.unknown_list), k.changed);
    EXPECT_EQ(unsided->dimension_data()->test_flag(kNegativeMajority), k.changed);
    // The pass scans the whole unknown list, so this group must go before the next case builds its
    // own.
    g->erase();
  }
}

}  // namespace
}  // namespace equality_test

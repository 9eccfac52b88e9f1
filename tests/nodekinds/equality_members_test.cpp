// Equality member links: the release cascade, target values, creation with detection of shared
// quantities and the group queries.

#include "equality_fixture.h"
#include "geometry/analysis/alignment_codes.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

namespace equality_test {
namespace {

// Takes a group of two down to one open member. One member has nothing left to be equal to, so
// releasing m1 closes m2 as well: open_count goes to 0 and m2 carries the PRUNED status given to
// m1.
TEST_F(EqualityTest, PruningOneOfTwoMembersReleasesTheOtherToo) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m1 = member(g, point(0, 0), point(1, 0));
  auto* m2 = member(g, point(0, 2), point(1, 2));
  EXPECT_EQ(m1->release_with_status(PRUNED), 1);
  EXPECT_EQ(g->open_count(), 0);
  for (ZRV2_equal_d_node* m : {m1, m2}) {
    EXPECT_EQ(m->status, PRUNED);
    EXPECT_EQ(m->released, 1);
    EXPECT_FALSE(m->first_link()->is_active());
    EXPECT_FALSE(m->second_link()->is_active());
  }
}

// The counterpart of the cascade: 3 - 1 = 2 open members still state an equality, so m1 and m3
// stay unreleased. The status passed in, REDUNDANT here, is the one m2 keeps.
TEST_F(EqualityTest, PruningOneOfThreeMembersLeavesTwoOpen) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m1 = member(g, point(0, 0), point(1, 0));
  auto* m2 = member(g, point(0, 2), point(1, 2));
  auto* m3 = member(g, point(0, 4), point(1, 4));
  m2->release_with_status(REDUNDANT);
  EXPECT_EQ(g->open_count(), 2);
  EXPECT_EQ(m2->status, REDUNDANT);
  EXPECT_EQ(m1->released, 0);
  EXPECT_EQ(m3->released, 0);
  EXPECT_TRUE(m1->first_link()->is_active());
}

TEST_F(EqualityTest, MembersAnswerTheirGroupOriginAndNumber) {
  auto* g = group<ZRV2_equal_dist>(12);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* origin = kit(a, b, DISTANCE);
  // The origin constraint goes in as the last argument. get_equal_group gives back this
  // constraint, while get_equal_group_node and get_equal_group_owner give back g.
  auto* m = zrv2_new_equal_dist_member(a, b, g, &dimension_system.internal_d_list, origin);
  EXPECT_EQ(m->get_equal_group_node(), g);
  EXPECT_EQ(m->get_equal_group_owner(), g);
  EXPECT_EQ(m->get_equal_group(), origin);
  // The number the group was made with, not a count: g has a single member here and still answers
  // 12.
  EXPECT_EQ(m->equal_group_size(), 12);
  EXPECT_EQ(m->as_equal_d_node(), m);
  EXPECT_EQ(m->solving_class(), 3);
  EXPECT_TRUE(zrv2_is_equal_distance_member(m));
}

// A circle of radius 2 and a point, group value 5, alignment signs (1, 1, 1): the target is 3.
TEST_F(EqualityTest, DistanceTargetIsExpressedInTheMembersOwnMeasure) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m = member(g, circle(0, 0, 2.0), point(6, 0));
  // Start values that differ from what the checks expect. The kind is written even when the call
  // answers 0.
  int kind = -1;
  double v = -1.0;
  EXPECT_EQ(m->target_value(&kind, &v), 0);  // the group has no value yet
  EXPECT_EQ(kind, DISTANCE);
  g->common_value = 5.0;
  // Value and status are set together before the next query. The angle test below gets a target
  // with UNDER_DEF, so RESOLVED is not the one status that yields a target.
  g->set_status(RESOLVED, 0);
  m->alignment = zrv2_encode_alignment_signs(1, 1, 1, 1);
  ASSERT_EQ(m->target_value(&kind, &v), 1);
  // The group value 5 less the radius 2. The member's dimension data still gives the full 5 in the
  // next check, so the two must not be swapped.
  EXPECT_NEAR(v, 3.0, 1e-12);
  EXPECT_NEAR(m->dimension_data()->value(ctx()), 5.0, 1e-12);
  // Two points have no radius to take off, so the target is the group value 5 itself; the drawn
  // distance of 7 plays no part.
  auto* plain = member(g, point(0, 0), point(0, 7));
  ASSERT_EQ(plain->target_value(&kind, &v), 1);
  EXPECT_NEAR(v, 5.0, 1e-12);
  EXPECT_NEAR(plain->value_forward_58(), 5.0, 1e-12);
}

TEST_F(EqualityTest, AngleMemberTargetIsTheGroupValue) {
  auto* g = group<ZRV2_equal_angle>();
  ZRV2_equal_d_node* m = nullptr;
  zrv2_make_equal_angle_member(line(0, 0, 1, 0), line(0, 0, 0, 1), g, &dimension_system.internal_d_list, nullptr, &m);
  ASSERT_NE(m, nullptr);
  int kind = -1;
  double v = 0.0;
  EXPECT_EQ(m->target_value(&kind, &v), 0);
  EXPECT_EQ(kind, ANGLE);
  g->common_value = 0.75;
  g->set_status(UNDER_DEF, 0);
  // The lines are drawn at a right angle, about 1.571, so 0.75 can come from the group alone.
  ASSERT_EQ(m->target_value(&kind, &v), 1);
  EXPECT_DOUBLE_EQ(v, 0.75);
}

TEST_F(EqualityTest, ASecondAngleMemberOfTheSamePairMergesItsGroupAndIsPruned) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 0, 0, 1);
  auto* first = group<ZRV2_equal_angle>(1);
  auto* second = group<ZRV2_equal_angle>(2);
  ZRV2_equal_d_node* m1 = nullptr;
  ZRV2_equal_d_node* m2 = nullptr;
  zrv2_make_equal_angle_member(l1, l2, first, &dimension_system.internal_d_list, nullptr, &m1);
  member(first, point(0, 0), point(1, 1));  // keeps the first group with two open members
  // The same two lines under another group. The call answers first, not second, and hands out the
  // existing m1, so a caller must go on with the returned group.
  ZRV2_equal_size* used = zrv2_make_equal_angle_member(l1, l2, second, &dimension_system.internal_d_list, nullptr, &m2);
  EXPECT_EQ(used, first);
  EXPECT_EQ(m2, m1);
  // Three members but two open: m1 and the point pair stay open, and the member for the repeated
  // pair is counted without being open.
  EXPECT_EQ(first->member_count(), 3);
  EXPECT_EQ(first->open_count(), 2);
}

TEST_F(EqualityTest, ADistanceMemberBetweenTwoLinesAddsAParallel) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 3, 1, 0);
  const int before = dimension_system.internal_d_list.count();
  member(g, l1, l2);
  // Two entries for one call: the member itself and the PARALLEL constraint that the next check
  // finds from l1.
  EXPECT_EQ(dimension_system.internal_d_list.count(), before + 2);
  EXPECT_NE(l1->find_constraint(PARALLEL, l2, 1), nullptr);
}

// Codes (1, 0) and (0, 2) are compatible: one member survives with (1, 2). Codes (1, 0) and (2, 0)
// are not: two members.
TEST_F(EqualityTest, CompatibleHalfSpaceCodesShareOneMember) {
  // The first pair of codes goes to g1, the second to g2. A 0 gives way to the other's code, so
  // (1, 0) with (0, 2) fills both places. In (1, 0) with (2, 0) the first place holds 1 against 2,
  // and m1 keeps its (1, 0).
  struct Case {
    int h1a, h1b, h2a, h2b;
    bool shared;
    int final_a, final_b;
  };
  for (const Case c : {Case{1, 0, 0, 2, true, 1, 2}, Case{1, 0, 2, 0, false, 1, 0}}) {
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(4, 0);
    auto* g1 = group<ZRV2_equal_dist>(1);
    auto* g2 = group<ZRV2_equal_dist>(2);
    ZRV2_equal_d_node* m1 = nullptr;
    ZRV2_equal_d_node* m2 = nullptr;
    ZRV2_equal_size* r1 = zrv2_make_equal_distance_member(a, b, nullptr, g1, &dimension_system.internal_d_list, nullptr,
                                                          c.h1a, c.h1b, &m1);
    member(g1, point(9, 9), point(9, 12));
    ZRV2_equal_size* r2 = zrv2_make_equal_distance_member(a, b, nullptr, g2, &dimension_system.internal_d_list, nullptr,
                                                          c.h2a, c.h2b, &m2);
    EXPECT_EQ(r1, g1);
    EXPECT_EQ(m2 == m1, c.shared);
    EXPECT_EQ(r2 == g1, c.shared);
    EXPECT_EQ(m1->half_space_1, c.final_a);
    EXPECT_EQ(m1->half_space_2, c.final_b);
  }
}

TEST_F(EqualityTest, GroupQueriesFindMembersByEquivalenceClass) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(0, 5);
  ZRV2_g_node* d = point(2, 5);
  // Matching goes by class id and not by node, so each point gets its own positive id by hand.
  a->identity_class = 1;
  b->identity_class = 2;
  c->identity_class = 3;
  d->identity_class = 4;
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(zrv2_equal_group_number(a, b, &found), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(zrv2_has_equal_constraints(a));
  auto* g = group<ZRV2_equal_dist>(6);
  auto* ab = member(g, a, b);
  auto* cd = member(g, c, d);
  EXPECT_TRUE(zrv2_has_equal_constraints(a));
  EXPECT_EQ(zrv2_find_equal_d_node_between(a, b), ab);
  EXPECT_EQ(zrv2_find_equal_d_node_between(b, a), ab);
  EXPECT_EQ(zrv2_equal_group_number(c, d, &found), 6);
  EXPECT_EQ(found, cd);
  EXPECT_TRUE(zrv2_same_equal_group(a, b, d, c));
  // Goes from the member of a and b to the member in the same group that ends at c, and answers
  // its other end.
  EXPECT_EQ(zrv2_equal_group_partner(a, b, c), d);
  EXPECT_EQ(zrv2_equal_group_partner(a, b, point(7, 7)), nullptr);
  // Class ids must be positive.
  b->identity_class = 0;
  EXPECT_EQ(zrv2_find_equal_d_node_between(a, b), nullptr);
}

TEST_F(EqualityTest, LeaderMemberTogglesItsEndLinksOnTheGroupNotices) {
  auto* g = group<ZRV2_equal_dist>();
  auto* last = member(g, point(0, 0), point(1, 0));
  auto* before = member(g, point(0, 2), point(1, 2));
  g->set_status(RESOLVED, 0);
  close_all(g);
  // The leader is the last member in the group's list, and that is the one created first here.
  ASSERT_EQ(zrv2_equal_group_last_member(g), last->group_link);
  before->equal_group_notify_1();  // not the leader: ignored
  EXPECT_TRUE(before->first_link()->is_active());
  last->equal_group_notify_1();
  EXPECT_FALSE(last->first_link()->is_active());
  EXPECT_FALSE(last->second_link()->is_active());
  // Inactive at both ends again: the leader is back, and the member before it reactivates its ends.
  before->reactivate_ends();
  // The call went to the other member, yet the leader's links are active again.
  EXPECT_TRUE(last->first_link()->is_active());
  EXPECT_TRUE(last->second_link()->is_active());
  last->equal_group_notify_1();
  last->equal_group_notify_2();
  EXPECT_TRUE(last->first_link()->is_active());
}

}  // namespace
}  // namespace equality_test

namespace equality_test {

// The constraint of the last active link in g's constraint list, read from the list itself.
static ZRV2_d_node* last_active_constraint(ZRV2_g_node* g) {
  // Each active link overwrites last, so the final one in list order remains; null when no link is
  // active.
  ZRV2_d_node* last = nullptr;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { last = zrv2_walk::constraint_of(link); });
  return last;
}

// Two members of a reach the class of b (b and its twin share the class id): the queries answer
// the one that comes last in the geometry's constraint list, for the member and for the partner.
TEST_F(EqualityTest, GroupQueriesAnswerTheLastQualifyingMemberInTheConstraintList) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* twin = point(1, 0);
  ZRV2_g_node* c = point(0, 5);
  ZRV2_g_node* d = point(2, 5);
  ZRV2_g_node* d2 = point(3, 5);
  a->identity_class = 1;
  b->identity_class = 2;
  twin->identity_class = 2;
  c->identity_class = 3;
  d->identity_class = 4;
  d2->identity_class = 5;
  auto* g = group<ZRV2_equal_dist>(4);
  // Both of these end at class 2, so a query for a and b could answer either one. The expected
  // member is read from the list rather than assumed from the order of creation.
  member(g, a, b);
  member(g, a, twin);
  member(g, c, d);
  member(g, c, d2);
  ZRV2_d_node* const last_of_a = last_active_constraint(a);
  ASSERT_NE(last_of_a, nullptr);
  EXPECT_EQ(zrv2_find_equal_d_node_between(a, b), last_of_a);
  EXPECT_EQ(zrv2_find_equal_d_node_between(a, twin), last_of_a);
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(zrv2_equal_group_number(a, b, &found), 4);
  EXPECT_EQ(found, last_of_a);
  ZRV2_d_node* const last_of_c = last_active_constraint(c);
  ASSERT_NE(last_of_c, nullptr);
  // c has members to d and to d2 in this group, and the later one in c's list decides. c was
  // passed as the first end, so the partner is the second end node.
  ZRV2_g_node* const partner = zrv2_equal_group_partner(a, b, c);
  EXPECT_EQ(partner, last_of_c->second_end_node());
}

}  // namespace equality_test

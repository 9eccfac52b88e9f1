// Equality group nodes: member list order, leader link, resolution, values and consistency.

#include <cmath>
#include <vector>

#include "equality_fixture.h"
#include "foundation/values/transform_2d.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_para.h"
#include "zrv/zrv_enums.h"

namespace equality_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A scalar group has the number kind, while a derivative group such as ZRV2_equal_first has the
// vector kind. The as_ casts return the group itself when the type fits and null otherwise, so
// callers can use them as type tests.
TEST_F(EqualityTest, NewGroupIsAnUnresolvedInternalNumberWithNoMembers) {
  auto* g = group<ZRV2_equal_dist>(7);
  EXPECT_EQ(g->status, UNRESOLVED);
  EXPECT_EQ(g->kind(), kGKindNumber);
  EXPECT_EQ(g->group_number, 7);
  EXPECT_TRUE(g->is_internal());
  EXPECT_TRUE(g->is_not_application_geometry());
  EXPECT_EQ(g->member_count(), 0);
  EXPECT_EQ(g->as_equal_size(), g);
  EXPECT_EQ(g->as_equal_dist(), g);
  EXPECT_EQ(g->as_equal_angle(), nullptr);
  auto* v = group<ZRV2_equal_first>();
  EXPECT_EQ(v->kind(), kGKindVector);
  EXPECT_EQ(v->as_equal_der(), v);
}

// The boolean tells whether the value may be relied on, not whether the output was written.
// RESOLVED, WELL_DEF and UNDER_DEF answer true, and the other three statuses answer false.
TEST_F(EqualityTest, ResolvedValueAnswersOnlyForSolvedStatusesButAlwaysWrites) {
  auto* g = group<ZRV2_equal_dist>();
  g->common_value = 4.5;
  struct Case {
    int status;
    bool answered;
  };
  for (const Case c : {Case{UNRESOLVED, false}, Case{OVER_DEF, false}, Case{NOT_RESOLVABLE, false},
                       Case{RESOLVED, true}, Case{WELL_DEF, true}, Case{UNDER_DEF, true}}) {
    g->set_status(c.status, 0);
    // Reset to a value the group does not hold, so that reading 4.5 afterwards proves the write
    // even on the passes where the answer is false.
    double out = -1.0;
    EXPECT_EQ(g->resolved_value(&out), c.answered) << c.status;
    EXPECT_DOUBLE_EQ(out, 4.5);
  }
}

// The open freedoms come back through the pointer, while the scalar group's return value stays 0.
// The group's value counts only while a member link is active: a group without members, or with
// all of them closed, has none open.
TEST_F(EqualityTest, FreedomSplitCountsOneOpenFreedomOrTwoForVectors) {
  auto* g = group<ZRV2_equal_dist>();
  auto* v = group<ZRV2_equal_second>();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  int open = -1;
  EXPECT_EQ(g->freedom_split(&open), 0);
  EXPECT_EQ(open, 0);
  member(g, a, b);
  // The same two points serve both groups, so the difference between 1 and 2 open freedoms comes
  // from the kind of group alone.
  member(v, a, b);
  EXPECT_EQ(g->freedom_split(&open), 0);
  EXPECT_EQ(open, 1);
  v->freedom_split(&open);
  EXPECT_EQ(open, 2);
  // close_all gathers the links before it deactivates any, because deactivating a link moves it
  // within the very list being walked.
  close_all(g);
  g->freedom_split(&open);
  EXPECT_EQ(open, 0);
}

// The order of the member list carries meaning: open links stand in front, newest first, and
// inactive ones behind them. Code that takes the head or the last link as its measuring member
// relies on this.
TEST_F(EqualityTest, NewMembersGoToTheFrontAndDeactivatedOnesBehindTheOpenOnes) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* p[4] = {point(0, 0), point(1, 0), point(0, 2), point(3, 0)};
  auto* m1 = member(g, p[0], p[1]);
  auto* m2 = member(g, p[0], p[2]);
  auto* m3 = member(g, p[0], p[3]);
  EXPECT_EQ(g->first_member_link()->member(), m3);
  EXPECT_EQ(g->last_member_link()->member(), m1);
  // The order changes from m3, m2, m1 to m2, m1, m3, so the newest member is now the last one
  // although it was added after the others.
  m3->group_link->deactivate();
  EXPECT_EQ(g->open_count(), 2);
  EXPECT_EQ(g->first_member_link()->member(), m2);
  EXPECT_EQ(g->last_member_link()->member(), m3);
}

// The leader exists only with solve mark not -1, a status other than UNRESOLVED and no open link.
TEST_F(EqualityTest, LeaderLinkNeedsAClosedSettledGroup) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m1 = member(g, point(0, 0), point(1, 0));
  member(g, point(5, 0), point(5, 2));
  // Each condition is tested by changing one thing at a time, so the steps up to the end of this
  // test depend on their order.
  EXPECT_EQ(zrv2_equal_group_last_member(g), nullptr);  // UNRESOLVED, open links
  g->set_status(RESOLVED, 0);
  EXPECT_EQ(zrv2_equal_group_last_member(g), nullptr);  // still open links
  close_all(g);
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(g);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader, g->last_member_link());
  // A leader member whose end links differ in state stands for no leader.
  ZRV2_equal_d_node* const lm = leader->member();
  // Only one of the two end links is switched off. The group itself is still closed and settled,
  // so the null result comes from the unequal end links.
  lm->first_link()->deactivate();
  EXPECT_EQ(zrv2_equal_group_last_member(g), nullptr);
  // The end link is restored first, so that the next null result can only come from the solve
  // mark.
  lm->first_link()->activate();
  g->set_solve_mark(-1);
  EXPECT_EQ(zrv2_equal_group_last_member(g), nullptr);
  g->set_solve_mark(0);
  g->set_status(UNRESOLVED, 0);
  EXPECT_EQ(zrv2_equal_group_last_member(g), nullptr);
  // The lookup accepts null and geometry that is no equality group, so callers need not check the
  // node's type beforehand.
  EXPECT_EQ(zrv2_equal_group_last_member(nullptr), nullptr);
  EXPECT_EQ(zrv2_equal_group_last_member(point(9, 9)), nullptr);
  (void)m1;
}

// A result of -1 means the group still has to wait for open members, and a result of 0 or more
// means it could be marked. The output node is set to the group even when it has to wait.
TEST_F(EqualityTest, MarkResolvedWaitsForOpenMembersAndTakesMethodFourWithoutThem) {
  auto* g = group<ZRV2_equal_angle>();
  member(g, point(0, 0), point(1, 0));
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(g->mark_resolved(&out, 1, 1), -1);
  EXPECT_EQ(out, g);
  close_all(g);
  EXPECT_EQ(g->mark_resolved(&out, 1, 1), 0);
  EXPECT_EQ(g->resolution_method, 4);
  // The equal-distance group without a chain behaves the same.
  auto* d = group<ZRV2_equal_dist>();
  member(d, point(0, 0), point(2, 0));
  EXPECT_EQ(d->mark_resolved(&out, 1, 1), -1);
  close_all(d);
  EXPECT_EQ(d->mark_resolved(&out, 1, 1), 0);
  EXPECT_EQ(d->resolution_method, 4);
  // The equal-parameter group resolves at once (level 3).
  auto* q = group<ZRV2_equal_para>();
  EXPECT_EQ(q->mark_resolved(&out, 1, 1), 3);
  EXPECT_EQ(q->resolution_method, 4);
}

// Resolving takes the group off the unknown list it was created on, so a walk along that list must
// not count on its next pointer after this call.
TEST_F(EqualityTest, ResolveMovesTheGroupToTheResolvedListAndNumbersIt) {
  auto* g = group<ZRV2_equal_dist>();
  EXPECT_EQ(g->resolve(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(g->status, RESOLVED);
  EXPECT_EQ(g->owner_list, &dimension_system.resolved_list);
  EXPECT_GE(g->resolve_index, 0);
  g->mark_under_defined();
  EXPECT_EQ(g->status, UNDER_DEF);
  // mark_under_defined turns RESOLVED into UNDER_DEF but must not hide an OVER_DEF verdict reached
  // earlier.
  g->set_status(OVER_DEF, 0);
  g->mark_under_defined();
  EXPECT_EQ(g->status, OVER_DEF);
}

// Mean of the valued members: plain sum below two (no division), 0 without any.
TEST_F(EqualityTest, LinkedValueIsTheMeanOfTheValuedMembers) {
  auto* g = group<ZRV2_equal_dist>();
  // A stale value is planted to show that a group with no valued member is set to 0 and does not
  // keep its old number.
  g->common_value = 9.0;
  g->update_linked_value();
  EXPECT_DOUBLE_EQ(g->common_value, 0.0);
  auto* m1 = member(g, point(0, 0), point(1, 0));
  auto* m2 = member(g, point(0, 5), point(2, 5));
  auto* m3 = member(g, point(0, 9), point(0, 15));
  // A member counts as valued once its source_node is set, and here the member itself serves as
  // the source. The other two are still left out, so the result is m1's length of 1.
  m1->source_node = m1;
  g->update_linked_value();
  EXPECT_NEAR(g->common_value, 1.0, 1e-12);
  m2->source_node = m2;
  m3->source_node = m3;
  // All three lengths now count: (1 + 2 + 6) / 3 = 3.
  g->update_linked_value();
  EXPECT_NEAR(g->common_value, 3.0, 1e-12);
}

// The direction wraps into (-pi, pi]: -pi is stored as +pi, +pi stays.
TEST_F(EqualityTest, DirectionIncrementWrapsIntoTheHalfOpenRange) {
  auto* g = group<ZRV2_equal_dir>();
  struct Case {
    double start, increment, expected;
  };
  // The sum -pi/2 - pi/2 = -pi lands on the excluded end and becomes +pi. 3.0 + 0.5 = 3.5 exceeds
  // pi, so one full turn is taken off, giving about -2.783. The last sum, 0.75, is in range and
  // stays as it is.
  for (const Case c : {Case{-kPi / 2, -kPi / 2, kPi}, Case{kPi / 2, kPi / 2, kPi}, Case{3.0, 0.5, 3.5 - 2 * kPi},
                       Case{0.25, 0.5, 0.75}}) {
    g->common_value = c.start;
    g->apply_increment(&c.increment, 1);
    EXPECT_NEAR(g->common_value, c.expected, 1e-12) << c.start << " + " << c.increment;
  }
  // Increments arrive in scaled units and are divided by the group's scale before being added: 0 +
  // 1.0 / 2.0 = 0.5.
  g->numerical_scale = 2.0;
  g->common_value = 0.0;
  const double step = 1.0;
  g->apply_increment(&step, 1);
  EXPECT_DOUBLE_EQ(g->common_value, 0.5);
}

TEST_F(EqualityTest, VectorIncrementAndRotationFollowTheTransformConvention) {
  auto* g = group<ZRV2_equal_first>();
  const double inc[2] = {1.0, 2.0};
  g->apply_increment(inc, 2);
  EXPECT_DOUBLE_EQ(g->common_vector.x, 1.0);
  EXPECT_DOUBLE_EQ(g->common_vector.y, 2.0);
  ZRV2_transform_2d quarter;
  // The pair is cosine, then sine. With c = 0 and s = 1 the vector (1, 2) becomes (0 + 2, 0 - 1) =
  // (2, -1), a clockwise quarter turn, and that is why the direction below goes from 0 to -pi/2
  // rather than +pi/2.
  quarter.set_rotation_pair(0.0, 1.0);
  g->rotate_value(quarter);  // (c x + s y, c y - s x)
  EXPECT_NEAR(g->common_vector.x, 2.0, 1e-12);
  EXPECT_NEAR(g->common_vector.y, -1.0, 1e-12);
  auto* d = group<ZRV2_equal_dir>();
  d->common_value = 0.0;
  d->rotate_value(quarter);
  EXPECT_NEAR(d->common_value, -kPi / 2, 1e-12);
}

// Measured UNRESOLVED (at the head) the value goes to every member; measured RESOLVED (at the last
// link) to every member but the last.
TEST_F(EqualityTest, DistanceGroupWritesItsMeasurementIntoTheMembersBeforeTheMeasuringOne) {
  auto* g = group<ZRV2_equal_dist>();
  // Added first, this member ends up last in the list. The lengths 4, 2 and 1 all differ, so the
  // measured value tells which member was used.
  auto* last = member(g, point(0, 0), point(4, 0));
  auto* mid = member(g, point(0, 5), point(2, 5));
  auto* head = member(g, point(0, 9), point(0, 10));
  auto value_of = [this](ZRV2_d_node* d) { return d->dimension_data()->value(ctx()); };
  double v = 0.0;
  ASSERT_TRUE(g->measure_common_value(&v));
  EXPECT_NEAR(v, 1.0, 1e-12);
  for (ZRV2_d_node* d : {last, mid, head}) EXPECT_NEAR(value_of(d), 1.0, 1e-12);
  g->set_status(RESOLVED, 0);
  // The measurement is taken from the geometry of the last member, not from its stored value,
  // which the first call had overwritten with 1.
  ASSERT_TRUE(g->measure_common_value(&v));
  EXPECT_NEAR(v, 4.0, 1e-12);
  EXPECT_NEAR(value_of(head), 4.0, 1e-12);
  EXPECT_NEAR(value_of(mid), 4.0, 1e-12);
  EXPECT_NEAR(value_of(last), 1.0, 1e-12);  // untouched
  g->scale_value(2.0);
  // measure_common_value returned its result through v and left common_value at 0, so scaling that
  // gives 0 again. The values held by the members do scale: 4 to 8 and 1 to 2.
  EXPECT_NEAR(g->common_value, 0.0, 1e-12);
  EXPECT_NEAR(value_of(head), 8.0, 1e-12);
  EXPECT_NEAR(value_of(last), 2.0, 1e-12);
}

TEST_F(EqualityTest, EvaluateConstraintsMeasuresOrAnswersByTheSolveMark) {
  auto* g = group<ZRV2_equal_dist>();
  member(g, point(0, 0), point(3, 0));
  // Evaluation starts from RESOLVED and, once the members have been measured, leaves the group
  // UNDER_DEF with the measured length as its value.
  g->set_status(RESOLVED, 0);
  EXPECT_EQ(g->evaluate_constraints(), 1);
  EXPECT_EQ(g->status, UNDER_DEF);
  EXPECT_NEAR(g->common_value, 3.0, 1e-12);
  auto* empty = group<ZRV2_equal_dist>();
  // With no member there is nothing to measure, so evaluation fails until the group has been set
  // resolved directly. After that it succeeds without any member.
  EXPECT_EQ(empty->evaluate_constraints(), 0);
  empty->set_resolved_directly();
  EXPECT_EQ(empty->evaluate_constraints(), 1);
}

// Members between lines that are not parallel yet cannot be measured: an open group fails, a group
// whose members were all released places nothing and keeps its value.
TEST_F(EqualityTest, ReleasedGroupKeepsItsValueWhenItsMembersCannotBeMeasured) {
  auto* g = group<ZRV2_equal_dist>();
  // The slope of 0.1 keeps this line from being parallel to the two horizontal ones, so neither
  // member has a distance to measure.
  ZRV2_g_node* const w = line(0, 2, 1, 0.1);
  auto* first = member(g, line(0, 0, 1, 0), w);
  auto* second = member(g, line(0, 5, 1, 0), w);
  g->common_value = 2.5;
  g->set_status(RESOLVED, 0);
  EXPECT_EQ(g->evaluate_constraints(), 0);
  // Releasing one member prunes the other as well, as the assertion below checks, so the group is
  // left with no member in force.
  first->release_with_status(PRUNED);
  ASSERT_EQ(second->status, PRUNED);
  // The status is set again so that both evaluations start from RESOLVED and differ only in the
  // release of the members.
  g->set_status(RESOLVED, 0);
  EXPECT_EQ(g->evaluate_constraints(), 1);
  EXPECT_NEAR(g->common_value, 2.5, 1e-12);
}

TEST_F(EqualityTest, CurvatureGroupMeasuresCirclesAtParameterZeroAndRefusesPoints) {
  auto* g = group<ZRV2_equal_cur>();
  auto* on_circle = member(g, circle(0, 0, 2.0), point(5, 0));
  (void)on_circle;
  double v = 0.0;
  EXPECT_TRUE(g->measure_common_value(&v));
  EXPECT_NEAR(v, 0.5, 1e-12);  // curvature of radius 2 (no origin: curvatures compared)
  auto* h = group<ZRV2_equal_cur>();
  // With a point at both ends there is no curve to take a curvature from, so the measurement
  // reports failure. One circle was enough above.
  member(h, point(1, 1), point(5, 0));
  EXPECT_FALSE(h->measure_common_value(&v));
  auto* d = group<ZRV2_equal_dir>();
  // The line's direction (0, 1) gives the angle pi/2, and the point at the other end does not
  // prevent the measurement.
  member(d, line(0, 0, 0, 1), point(3, 3));
  ASSERT_TRUE(d->measure_common_value(&v));
  EXPECT_NEAR(v, kPi / 2, 1e-12);
  auto* p = group<ZRV2_equal_dir>();
  member(p, point(0, 0), point(3, 3));
  EXPECT_FALSE(p->measure_common_value(&v));
}

TEST_F(EqualityTest, MergingMovesEveryLinkKeepingItsStateAndErasesTheEmptiedGroup) {
  auto* into = group<ZRV2_equal_dist>(1);
  auto* from = group<ZRV2_equal_dist>(2);
  member(into, point(0, 0), point(1, 0));
  auto* a = member(from, point(0, 2), point(1, 2));
  auto* b = member(from, point(0, 4), point(1, 4));
  // One of the two links to be moved is inactive, to show that the merge neither reopens it nor
  // places it ahead of the open ones.
  b->group_link->deactivate();
  // Merging a group into itself must change nothing; otherwise it would be emptied and erased
  // while still in use.
  zrv2_merge_equal_groups(into, into);
  EXPECT_EQ(into->member_count(), 1);
  // The target keeps its number and takes over the members. The source is erased by this call, so
  // its pointer must not be used afterwards.
  zrv2_merge_equal_groups(into, from);
  EXPECT_EQ(into->member_count(), 3);
  EXPECT_EQ(into->open_count(), 2);
  EXPECT_EQ(a->group(), into);
  EXPECT_EQ(b->group(), into);
  EXPECT_FALSE(b->group_link->is_active());
  EXPECT_EQ(into->last_member_link()->member(), b);
  EXPECT_EQ(into->group_number, 1);
  int groups = 0;
  for (ZRV2_node* n = dimension_system.unknown_list.head; n != nullptr;) {
    if (n->as_g_node() != nullptr && n->as_g_node()->as_equal_size() != nullptr) ++groups;
    // The node list is circular: the last node's next is the head again, so the walk has to stop
    // there instead of waiting for null.
    n = n->next == dimension_system.unknown_list.head ? nullptr : n->next;
  }
  EXPECT_EQ(groups, 1);
  // A group without members is erased at once.
  auto* empty = group<ZRV2_equal_dist>(3);
  zrv2_merge_equal_groups(into, empty);
  EXPECT_EQ(into->member_count(), 3);
}

// Ownership runs one way: a group takes its remaining members with it, while a member only unlinks
// itself. Member pointers are therefore invalid once their group has been erased.
TEST_F(EqualityTest, ErasingAGroupErasesItsMembersAndErasingAMemberKeepsTheGroup) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m1 = member(g, point(0, 0), point(1, 0));
  member(g, point(0, 2), point(1, 2));
  m1->erase();
  EXPECT_EQ(g->member_count(), 1);
  EXPECT_EQ(dimension_system.internal_d_list.count(), 1);
  g->erase();
  EXPECT_EQ(dimension_system.internal_d_list.count(), 0);
}

// Two fixed pairs whose distances differ by more than the linear resolution make every open member
// and its end geometries NOT_RESOLVABLE; a difference within it changes nothing.
TEST_F(EqualityTest, ConsistencyCheckMarksDisagreeingFixedMembers) {
  for (const double factor : {1.5, 0.5}) {
    auto* g = group<ZRV2_equal_dist>();
    // The second pair's length is 1 plus a multiple of the resolution, so the lengths differ by
    // 1.5 or 0.5 resolutions whatever the context's setting is.
    ZRV2_g_node* p[4] = {point(0, 0), point(1, 0), point(0, 3), point(1 + factor * lin(), 3)};
    for (ZRV2_g_node* q : p) q->fixity = kFixityFixed;
    auto* m1 = member(g, p[0], p[1]);
    auto* m2 = member(g, p[2], p[3]);
    g->check_consistency();
    const int expected = factor > 1.0 ? NOT_RESOLVABLE : UNRESOLVED;
    EXPECT_EQ(m1->status, expected) << factor;
    EXPECT_EQ(m2->status, expected) << factor;
    if (factor > 1.0) {
      for (ZRV2_g_node* q : p) EXPECT_EQ(q->status, NOT_RESOLVABLE);
    }
  }
}

TEST_F(EqualityTest, ASingleOpenMemberLeftResolvesTheGroupThroughIt) {
  auto* g = group<ZRV2_equal_dist>();
  auto* m1 = member(g, point(0, 0), point(1, 0));
  auto* m2 = member(g, point(0, 2), point(1, 2));
  // Closing m2 leaves m1 as the only open member. Requeuing m1 then resolves the group and m1
  // together and switches off m1's group link and both end links.
  m2->group_link->deactivate();
  m1->requeue_variable();
  EXPECT_EQ(g->status, RESOLVED);
  EXPECT_EQ(g->owner_list, &dimension_system.resolved_list);
  EXPECT_EQ(m1->status, RESOLVED);
  EXPECT_FALSE(m1->group_link->is_active());
  EXPECT_FALSE(m1->first_link()->is_active());
  EXPECT_FALSE(m1->second_link()->is_active());
  // A resolved group is left alone.
  m1->group_link->activate();
  m1->requeue_variable();
  EXPECT_TRUE(m1->group_link->is_active());
}

TEST_F(EqualityTest, FindMemberBetweenPrefersUnprunedMembers) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  auto* pruned = member(g, a, b);
  pruned->set_status(PRUNED, 0);
  // The ends are passed in reverse to show that their order does not matter. With 0 as the last
  // argument pruned members are ignored, and with 1 they are accepted when no unpruned one fits.
  EXPECT_EQ(g->find_member_between(b, a, 0), nullptr);
  EXPECT_EQ(g->find_member_between(b, a, 1), pruned);
  auto* open = member(g, b, a);
  EXPECT_EQ(g->find_member_between(a, b, 1), open);
}

}  // namespace

// A member's verdict comes from its settled group's closing member: both its ends settled, or else
// the last plain DISTANCE between them. Without a settled group only the member's own ends count.
TEST_F(EqualityTest, EqualGroupStateReadsTheClosingMember) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* p[4] = {point(0, 0), point(1, 0), point(5, 0), point(5, 2)};
  auto* closing = member(g, p[0], p[1]);
  auto* other = member(g, p[2], p[3]);
  // All ends start as UNDER_DEF, which does not count as settled in this check, whereas WELL_DEF
  // does.
  for (ZRV2_g_node* n : p) n->status = UNDER_DEF;
  ZRV2_d_node* plain = kit(p[0], p[1], DISTANCE);
  EXPECT_EQ(other->equal_group_state(), 0) << "no settled group: a distance of another pair does not count";
  p[2]->status = p[3]->status = WELL_DEF;
  EXPECT_EQ(other->equal_group_state(), 1) << "no settled group: the member's own ends";
  // The member's own ends are unsettled again, so the later results of 1 can only come from the
  // closing member.
  p[2]->status = p[3]->status = UNDER_DEF;
  g->set_status(RESOLVED, 0);
  close_all(g);
  // close_all works from the front, so the member added first is deactivated last and stays at the
  // back as the leader.
  ASSERT_EQ(zrv2_equal_group_last_member(g)->member(), closing);
  EXPECT_EQ(other->equal_group_state(), 1) << "the closing member's plain distance";
  // Removing the plain distance takes away the only remaining support, since the closing member's
  // ends are still UNDER_DEF, and the verdict falls back to 0.
  plain->erase();
  EXPECT_EQ(other->equal_group_state(), 0);
  p[0]->status = p[1]->status = WELL_DEF;
  EXPECT_EQ(other->equal_group_state(), 1) << "the closing member's settled ends";
}

}  // namespace equality_test

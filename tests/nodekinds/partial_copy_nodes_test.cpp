// Copy nodes of partly known geometry: the classes they share with their source, the new classes
// they draw, and the statuses they hand back.

#include <gtest/gtest.h>

#include "nodes/geometry/partial_copy_nodes.h"
#include "resolve/level_fixture.h"
#include "sets/set_g_node.h"

namespace level_test {
namespace {

class PartialCopyNodesTest : public LevelTest {};

TEST_F(PartialCopyNodesTest, RadiusAndPositionCopiesShareTheKnownClass) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  c->identity_class = 3;
  c->location_class = 5;
  c->radius_class = 7;
  auto* const by_radius = new ZRV2_radius_g_node(c, &list);
  auto* const by_position = new ZRV2_position_g_node(c, &list);
  EXPECT_EQ(by_radius->location_class, 5);
  EXPECT_NE(by_radius->radius_class, 7);
  EXPECT_EQ(by_position->radius_class, 7);
  EXPECT_NE(by_position->location_class, 5);
  // The two new classes come from one counter, one after the other.
  EXPECT_EQ(by_position->location_class, by_radius->radius_class + 1);
  EXPECT_NE(by_radius->identity_class, c->identity_class);
  EXPECT_NE(by_position->identity_class, by_radius->identity_class);
  EXPECT_EQ(by_radius->get_original(), c);
  EXPECT_EQ(by_position->get_original(), c);
  EXPECT_EQ(by_radius->is_radius_g_node(), 1);
  EXPECT_EQ(by_position->is_position_g_node(), 1);
  EXPECT_TRUE(by_radius->is_internal());
  EXPECT_TRUE(by_position->is_not_application_geometry());
}

TEST_F(PartialCopyNodesTest, AngularCopyTakesDirectionLevelAndSolveValue) {
  ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
  l->direction_class = 4;
  l->level = 6;
  l->set_solve_value(2.5);
  auto* const copy = new ZRV2_angular_g_node(l, &list);
  EXPECT_EQ(copy->direction_class, 4);
  EXPECT_EQ(copy->level, 6);
  EXPECT_DOUBLE_EQ(copy->cached_method_weight, 2.5);
  EXPECT_EQ(copy->is_angle_resolved(), 1);
  EXPECT_EQ(copy->get_base_node(), l);
}

TEST_F(PartialCopyNodesTest, AngularCopyIgnoresStatusKeepWhenItsPartnerIsNoLine) {
  ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const p = point(0.0, 1.0);
  ZRV2_d_node* const d = join(l, p, DISTANCE);
  auto* const copy = new ZRV2_angular_g_node(l, &list);
  copy->source_link = link_at(d, l);
  l->set_status(RESOLVED, 0);
  d->set_status(RESOLVED, 0);
  copy->set_status_keep(NOT_CHANGED);
  EXPECT_EQ(l->status, RESOLVED);
  EXPECT_EQ(d->status, RESOLVED);
}

TEST_F(PartialCopyNodesTest, AngularCopyLowersTheSourceWhenNoLongerParallelToItsPartner) {
  ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const partner = line(0.0, 1.0, 0.0, 1.0);  // perpendicular to l
  ZRV2_d_node* const d = join(l, partner, DISTANCE);
  auto* const copy = new ZRV2_angular_g_node(l, &list);
  copy->source_link = link_at(d, l);
  copy->parallel_tie = join(l, copy, PARALLEL);
  join(copy, partner, PARALLEL);
  d->set_status(RESOLVED, 0);
  copy->parallel_tie->set_status(RESOLVED, 0);
  copy->set_status_keep(UNRESOLVED);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_EQ(copy->parallel_tie->status, NOT_CHANGED);
}

TEST_F(PartialCopyNodesTest, CloneTakesEveryClassAndTurnsLeaveAloneIntoDragged) {
  ZRV2_g_node* const p = point(1.0, 2.0);
  p->identity_class = 2;
  p->location_class = 3;
  p->make_support_record();
  p->set_support_mode(4);
  auto* const clone = new ZRV2_clone_g_node(p, &list);
  EXPECT_EQ(clone->identity_class, 2);
  EXPECT_EQ(clone->location_class, 3);
  EXPECT_EQ(clone->support_mode(), 3);
  EXPECT_EQ(p->clone_count(), 1);
  EXPECT_EQ(p->clone_at(0), clone);
  EXPECT_EQ(clone->get_original_2(), clone);
  EXPECT_EQ(clone->get_original(), p);
}

TEST_F(PartialCopyNodesTest, FrozenCloneFreezesAFreeSourceUnlessItHoldsMore) {
  ZRV2_g_node* const p = point(1.0, 2.0);
  auto* const clone = new ZRV2_clone_g_node(p, &list);
  clone->fixity = kFixityFrozen;
  p->public_status = G_UNKNOWN;
  clone->merge_public_status(G_UNKNOWN);
  EXPECT_EQ(p->public_status, G_FROZEN);
  p->public_status = G_FIXED;
  clone->merge_public_status(G_UNKNOWN);
  EXPECT_EQ(p->public_status, G_FIXED);
}

TEST_F(PartialCopyNodesTest, FixCopySnapshotStaysWhereTheSourceWas) {
  ZRV2_g_node* const p = point(1.0, 2.0);
  auto* const fix = new ZRV2_fix_g_node(p);
  ASSERT_TRUE(fix->has_geometry());
  ZRV2_vector_2d at;
  fix->geometry_object()->reference_point(at, 1);
  EXPECT_DOUBLE_EQ(at.x, 1.0);
  EXPECT_DOUBLE_EQ(at.y, 2.0);
  EXPECT_EQ(fix->is_fix_node(), 1);
  EXPECT_EQ(fix->get_original(), p);
}

// An angular copy whose angle is left free: a region that carries one equation holds the angle, so
// the copy is left free in position instead; two equations, or an angle not left free, change nothing.
TEST_F(PartialCopyNodesTest, AngularCopyWithOneEquationIsLeftFreeInPosition) {
  struct Case {
    const char* name;
    int flags_before;
    bool with_distance;
    int status_after;
    int flags_after;
  };
  const Case cases[] = {
      {"angle free, one equation", ZRV_ANGLE_UNDERDEFINED, false, UNDER_DEF, ZRV_POSITION_UNDERDEFINED},
      {"angle free, two equations", ZRV_ANGLE_UNDERDEFINED, true, WELL_DEF, ZRV_ANGLE_UNDERDEFINED},
      {"angle not free", ZRV_RADIUS_UNDERDEFINED, false, WELL_DEF, ZRV_RADIUS_UNDERDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
    ZRV2_g_node* const reference = fixed(line(0.0, 3.0, 1.0, 1.0));
    auto* const copy = new ZRV2_angular_g_node(l, &list);
    join(copy, reference, ANGLE);
    if (c.with_distance) join(copy, fixed(point(0.0, 5.0)), DISTANCE);
    copy->set_status(WELL_DEF, 0);
    copy->underdefined_flags = c.flags_before;
    // Asked as the tidy-up asks every resolved node: through the base class.
    static_cast<ZRV2_g_node*>(copy)->clear_dependence_marks();
    EXPECT_EQ(copy->status, c.status_after);
    EXPECT_EQ(copy->underdefined_flags, c.flags_after);
  }
}

// The tying constructor: the copy takes the member's place in its set, the member goes to the given
// list, and the set recounts its fixed and frozen members; the copy keeps the member's identity and
// direction, level and solve value, and is held only by what ties it (its fixity stays free).
TEST_F(PartialCopyNodesTest, TyingFixCopyTakesTheMembersPlaceInItsSet) {
  struct Case {
    const char* name;
    int member_fixity;
    int fixed_before, frozen_before;
  };
  const Case cases[] = {
      {"fixed member", kFixityFixed, 1, 0},
      {"frozen member", kFixityFrozen, 0, 1},
      {"free member", kFixityFree, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const member = line(0.0, 0.0, 1.0, 0.0);
    member->identity_class = 3;
    member->direction_class = 4;
    member->location_class = 5;
    member->level = 6;
    member->set_solve_value(1.5);
    auto* const set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(member, set));
    member->fixity = c.member_fixity;
    set->count_fixed_members();
    ASSERT_EQ(set->fixed_member_count(), c.fixed_before);
    ASSERT_EQ(set->frozen_member_count(), c.frozen_before);
    ZRV2_node_list aside;
    auto* const fix = new ZRV2_fix_g_node(member, &aside);
    EXPECT_EQ(member->owner_list, &aside);
    EXPECT_EQ(fix->owner_list, set->member_list());
    EXPECT_EQ(fix->containing_set(0), set);
    EXPECT_EQ(fix->fixity, kFixityFree);
    EXPECT_EQ(set->fixed_member_count(), 0);
    EXPECT_EQ(set->frozen_member_count(), 0);
    EXPECT_EQ(fix->identity_class, 3);
    EXPECT_EQ(fix->direction_class, 4);
    EXPECT_EQ(fix->location_class, 0);
    EXPECT_EQ(fix->level, 6);
    EXPECT_DOUBLE_EQ(fix->cached_method_weight, 1.5);
    EXPECT_EQ(fix->get_original(), member);
    EXPECT_EQ(fix->is_fix_node(), 1);
    member->move_to_list(&list, nullptr);
    set->erase();
  }
}

// Every copy made over a copy stands for the same geometry: the copy geometry of a copy reads the
// first source's position, and the chain folds back to the application's node.
TEST_F(PartialCopyNodesTest, CopiesOfAnInternalSourceFoldBackToTheApplicationsNode) {
  ZRV2_g_node* const c = circle(2.0, 3.0, 1.5);
  auto* const by_position = new ZRV2_position_g_node(c, &list);
  ASSERT_TRUE(by_position->is_internal());
  auto* const by_radius = new ZRV2_radius_g_node(by_position, &list);
  auto* const clone = new ZRV2_clone_g_node(by_position, &list);
  for (ZRV2_g_node* copy : {static_cast<ZRV2_g_node*>(by_radius), static_cast<ZRV2_g_node*>(clone)}) {
    ASSERT_TRUE(copy->has_geometry());
    ZRV2_vector_2d at;
    copy->geometry_object()->reference_point(at, 1);
    EXPECT_DOUBLE_EQ(at.x, 2.0);
    EXPECT_DOUBLE_EQ(at.y, 3.0);
    EXPECT_EQ(copy->get_original(), c);
  }
  EXPECT_EQ(by_radius->location_class, by_position->location_class);
  EXPECT_EQ(clone->radius_class, c->radius_class);
}

}  // namespace
}  // namespace level_test

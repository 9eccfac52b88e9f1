// The profile component's passes between its evaluations: the constraint re-check that lowers a
// solved constraint which no longer holds, the exchange with the reference positions, the chirality
// requests that an evaluation's end marks done, and moves that must go through a position cache.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "nodes/constraints/f_node.h"
#include "nodes/d_node.h"
#include "nodes/node_info_cache.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class ProfileStatusPassesTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  ZRV2_idimension_system* root() const { return m()->root_system; }
  // A fixed point at the origin and a point held at `distance` from it, started at (3, 4).
  void solve_distance(double distance) {
    a = point(0, 0);
    p = point(3, 4);
    ZRV_fix(h, a);
    dimension = app.add_dimension(ZRV_DISTANCE, distance, nullptr, nullptr);
    d = ZRV_add_d(h, dimension, a, p);
    ASSERT_NE(d, nullptr);
    ZRV2_g_node* const all[] = {a, p};
    ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  }
  double distance_of_p() {
    double out[2];
    itf()->current_point_position(out, p);
    return std::hypot(out[0], out[1]);
  }

  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* p = nullptr;
  ZRV2_d_node* d = nullptr;
  zrv_test::FakeDimension* dimension = nullptr;
};

}  // namespace

TEST_F(ProfileStatusPassesTest, RecheckLowersOnlyTheConstraintThatNoLongerHolds) {
  solve_distance(10.0);
  ASSERT_NEAR(distance_of_p(), 10.0, 1e-9);
  const int solved = d->status;
  ASSERT_GE(solved, RESOLVED);
  // Still holding: the re-check leaves the status alone.
  EXPECT_EQ(itf()->derive_public_statuses(), 0);
  EXPECT_EQ(d->status, solved);
  // A new value behind the solver's back: the solved constraint no longer holds.
  dimension->value = 12.0;
  ASSERT_EQ(itf()->refresh_d_node_data(d), 0);
  EXPECT_EQ(itf()->derive_public_statuses(), 0);
  EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN);
}

TEST_F(ProfileStatusPassesTest, ReferenceExchangeTwiceLeavesTheSolvedModel) {
  solve_distance(10.0);
  double solved[2];
  itf()->current_point_position(solved, p);
  for (int mode : {0, 1, 2, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(itf()->help_point_upkeep(mode), 0);
    EXPECT_EQ(itf()->help_point_upkeep(mode), 0);
    double back[2];
    itf()->current_point_position(back, p);
    EXPECT_NEAR(back[0], solved[0], 1e-9);
    EXPECT_NEAR(back[1], solved[1], 1e-9);
  }
  int flag = -1;
  EXPECT_EQ(itf()->all_satisfied(&flag, 0), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(ProfileStatusPassesTest, EvaluationEndMarksChiralityRequestsDoneAndTheNextStartErasesThem) {
  solve_distance(10.0);
  auto* const request = new ZRV2_f_node(d, nullptr, &root()->f_list, root());
  EXPECT_EQ(request->applied, 0);
  EXPECT_EQ(itf()->end_evaluation(0), 0);
  EXPECT_EQ(request->applied, 1);
  int code = -1;
  EXPECT_EQ(itf()->begin_evaluation(1, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(root()->f_list.head, nullptr);
  EXPECT_EQ(itf()->end_evaluation(0), 0);
}

TEST_F(ProfileStatusPassesTest, MoveThroughTheCacheNeedsACache) {
  ZRV2_g_node* const q = point(1, 2);
  const double target[2] = {5.0, 6.0};
  // No position caches yet: the move through the cache is refused and nothing moves.
  EXPECT_EQ(itf()->move_point_to(q, target, 1), 2);
  double out[2];
  itf()->current_point_position(out, q);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  EXPECT_NEAR(out[1], 2.0, 1e-12);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  EXPECT_EQ(itf()->move_point_to(q, target, 1), 0);
  itf()->current_point_position(out, q);
  EXPECT_NEAR(out[0], 5.0, 1e-12);
  EXPECT_NEAR(out[1], 6.0, 1e-12);
}

// The owner changed a geometry outside an evaluation: the update reloads it and drops the cached
// checkers; a null node changes nothing.
TEST_F(ProfileStatusPassesTest, CacheUpdateReloadsTheGeometryAndDropsTheCheckers) {
  zrv_test::FakeGeometry* const owned = app.add_point(1, 2);
  ZRV2_g_node* const q = ZRV_add_g(h, owned);
  ZRV2_g_node* const all[] = {q};
  ASSERT_EQ(ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV_re_evaluate(h, 1, all, 0, ZRV_STANDARD_SOLVE);
  ASSERT_NE(m()->re_evaluate_checker, nullptr);
  itf()->update_node_cache(nullptr);
  EXPECT_NE(m()->re_evaluate_checker, nullptr);
  owned->x = 7.0;
  owned->y = -3.0;
  itf()->update_node_cache(q);
  EXPECT_EQ(m()->re_evaluate_checker, nullptr);
  double out[2];
  itf()->current_point_position(out, q);
  EXPECT_NEAR(out[0], 7.0, 1e-12);
  EXPECT_NEAR(out[1], -3.0, 1e-12);
}

// Clearing the reset flags is the not-changed pass of every system over its resolved, unknown,
// unresolved and level-1 lists: a geometry's flag goes, a set member's too, a variable's stored
// value state goes back to the neutral pair; a node on the unresolvable list is not visited and
// keeps its flag.
TEST_F(ProfileStatusPassesTest, ClearingResetFlagsIsTheNotChangedPassOfTheSystemsLists) {
  ZRV2_g_node* const q = point(1, 2);
  ZRV2_g_node* const stuck = point(4, 4);
  ZRV2_g_node* const member = point(2, 2);
  ZRV2_g_node* const v = ZRV_add_v(h, app.add_point(0, 0));
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->as_variable(), nullptr);
  auto make_set = [&](double x, double y) {
    zrv_test::FakeGeometry* const geometry = app.add_point(x, y);
    geometry->type = ZRV_SET;
    return ZRV_add_g(h, geometry);
  };
  ZRV2_g_node* const set = make_set(0, 0);
  ASSERT_EQ(ZRV_move_to_set(h, member, set), 1);
  ASSERT_EQ(member->containing_set(0), set);
  stuck->move_to_list(&root()->unresolvable_list, nullptr);
  int flag = -1;
  for (ZRV2_g_node* g : {q, stuck, member}) {
    ASSERT_EQ(itf()->set_reset_flag(g, 1, 0), 0);
    ASSERT_EQ(itf()->reset_flag(g, &flag), 0);
    ASSERT_EQ(flag, 1);
  }
  v->set_value_state(2, 0.5);
  const std::uint32_t marks_held = m()->context->flag_pool;
  EXPECT_EQ(itf()->clear_reset_flags(), 0);
  const struct {
    const char* what;
    ZRV2_g_node* node;
    int flag;
  } cases[] = {{"free point", q, 0}, {"member of a set", member, 0}, {"unresolvable", stuck, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(itf()->reset_flag(c.node, &flag), 0);
    EXPECT_EQ(flag, c.flag);
  }
  ASSERT_NE(v->value_state_record(), nullptr);
  EXPECT_EQ(v->value_state_record()->state, 1);
  EXPECT_EQ(v->value_state_record()->value, 0.0);
  EXPECT_EQ(m()->context->flag_pool, marks_held);
}

// The satisfaction scan of the profile component: which internal statuses of a constraint count as
// holding without a check, which are checked against the positions, and that a constraint held out
// of the resolution for good is not asked.
TEST_F(ProfileStatusPassesTest, SatisfactionScanJudgesTheConstraintByItsStatus) {
  solve_distance(10.0);
  const struct {
    int status;
    bool holds_geometrically;
    bool held;
    int expected;
  } cases[] = {
      {BETWEEN_FIXED, false, false, 1},        {BETWEEN_SET_MEMBERS, false, false, 1},
      {NON_ALGEBRAIC, true, false, 0},         {OVER_DEF, true, false, 0},
      {NOT_CONSISTENT_OTHER, true, false, 0},  {NOT_CHANGED, true, false, 0},
      {UNKNOWN, true, false, 0},               {WELL_DEF, true, false, 1},
      {WELL_DEF, false, false, 0},             {REDUNDANT, false, false, 0},
      {OVER_DEF, false, true, 1},              {WELL_DEF, false, true, 1},
  };
  const int solved = d->status;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status " << c.status << " holds " << c.holds_geometrically << " held "
                                      << c.held);
    dimension->value = c.holds_geometrically ? 10.0 : 12.0;
    ASSERT_EQ(itf()->refresh_d_node_data(d), 0);
    d->status = c.status;
    if (c.held) d->d_flags |= ZRV2_d_node::kHeld;
    else d->d_flags &= ~ZRV2_d_node::kHeld;
    int flag = -1;
    EXPECT_EQ(itf()->all_satisfied(&flag, 0), 0);
    EXPECT_EQ(flag, c.expected);
  }
  d->d_flags &= ~ZRV2_d_node::kHeld;
  d->status = solved;
}

// The over-definition marking after a profile evaluation: a node over-defined now that was not in
// the first status snapshot becomes NOT_CONSISTENT_UNKNOWN; one that was over-defined then, or that
// has no entry in that snapshot, keeps its status.
TEST_F(ProfileStatusPassesTest, OnlyNewOverDefinitionsAgainstTheFirstSnapshotAreMarked) {
  solve_distance(10.0);
  ASSERT_EQ(itf()->capture_positions(1), 0);  // the first snapshot: d and p solved
  ZRV2_g_node* const later = point(7, 7);     // made after the snapshot
  ASSERT_NE(later, nullptr);
  // A node made while the snapshot exists enters it as it is; disconnect its entry (as a node that
  // goes does) to stand for a node the snapshot does not know.
  ASSERT_NE(later->snapshot_link, nullptr);
  ASSERT_NE(later->snapshot_link->first, nullptr);
  later->snapshot_link->first->node = nullptr;
  later->snapshot_link->first = nullptr;

  d->status = OVER_DEF;         // newly over-defined: marked
  p->status = NOT_RESOLVABLE;   // newly over-defined: marked
  a->status = WELL_DEF;         // not over-defined: left
  later->status = UNRESOLVED;   // no entry: left
  EXPECT_EQ(itf()->mark_newly_unresolved(), 0);
  EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(p->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(a->status, WELL_DEF);
  EXPECT_EQ(later->status, UNRESOLVED);

  // Over-defined already when the snapshot was taken: not new, left alone.
  d->status = OVER_DEF;
  ASSERT_EQ(itf()->capture_positions(0), 0);
  d->status = UNRESOLVED;
  EXPECT_EQ(itf()->mark_newly_unresolved(), 0);
  EXPECT_EQ(d->status, UNRESOLVED);
}

// Marking the model not consistent leaves every constraint NOT_CONSISTENT_UNKNOWN; the status
// output then reports the change to the application, and the geometry output leaves the solved
// positions where they are.
TEST_F(ProfileStatusPassesTest, NotConsistentMarkingIsReportedByTheStatusOutput) {
  solve_distance(5.0);
  ASSERT_NE(d->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(itf()->mark_all_not_consistent(0, 0), 0);
  EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN);
  app.d_statuses.clear();
  EXPECT_EQ(itf()->output_statuses(), 0);
  bool reported = false;
  for (const zrv_test::StatusReport& r : app.d_statuses)
    if (r.object == dimension) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(itf()->output_geometry(), 0);
  EXPECT_NEAR(distance_of_p(), 5.0, 1e-9);
}

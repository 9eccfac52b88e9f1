// Status changes of dimension nodes: release and pruning with their answers, the proxy forwarding,
// end links moved and brought home, the inactivity test and the statuses that released
// constraints take at the end of an evaluation.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/subdiagram.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Members are initialised in declaration order, and that order matters: the buffer comes first,
// then the system built inside it, then dimension_system, which reads system->manager, then the
// list that points at dimension_system. The tests put nodes into list and dims with a bare new and
// leave them there, because the destructor erases whatever the lists still hold.
class DNodeStatusTest : public ::testing::Test {
 protected:
  DNodeStatusTest() { app.register_with(system); }
  // Constraints go before geometry nodes, since their end links hang on those nodes. Each loop
  // reads head afresh and ends only because erase takes the node off its list. A test must
  // therefore clear pointers to its own locals and undo proxy rings before it returns.
  ~DNodeStatusTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    // A re-queue moves a node onto the system's unknown list.
    while (dimension_system.unknown_list.head != nullptr)
      static_cast<ZRV2_g_node*>(dimension_system.unknown_list.head)->erase();
    // The system was made by placement new in a member buffer, so it is given up by this explicit
    // call, after the nodes that use its manager's context are gone.
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point(double x, double y) {
    return new ZRV2_g_node(app.add_point(x, y), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  // Takes a fake the caller already holds, so that the same fake can also be handed to a
  // dimension; point() keeps its fake to itself.
  ZRV2_g_node* add_point(zrv_test::FakeGeometry* fake) {
    return new ZRV2_g_node(fake, &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  ZRV2_g_node* circle(double r) {
    return new ZRV2_g_node(app.add_circle(0, 0, r), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  // The null sixth argument is the place where an application dimension would go, so constraints
  // made here have none. The ends become first and second link in the order given.
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  static bool both_active(ZRV2_d_node* d) { return d->first_link()->is_active() && d->second_link()->is_active(); }
  // Not the negation of both_active: a constraint with just one active link fails both checks.
  static bool both_inactive(ZRV2_d_node* d) { return !d->first_link()->is_active() && !d->second_link()->is_active(); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

// The answer reports the step from active to released, not whether the status changed: PRUNED to
// REDUNDANT changes the status and still answers 0.
TEST_F(DNodeStatusTest, ReleaseAnswersWhetherTheNodeWasNewlyReleased) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  ZRV2_stack<ZRV2_d_node> recorder;
  dimension_system.released_recorder = &recorder;

  EXPECT_EQ(d->release_with_status(PRUNED), 1);
  EXPECT_EQ(d->status, PRUNED);
  EXPECT_TRUE(both_inactive(d));
  EXPECT_EQ(a->end_links->active_count, 0);
  EXPECT_EQ(b->end_links->active_count, 0);
  EXPECT_EQ(recorder.count(), 1u);

  // Already released: the change is repeated (status, recorder) but not reported as new.
  EXPECT_EQ(d->release_with_status(REDUNDANT), 0);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_TRUE(both_inactive(d));
  // The count stays at 0 and does not fall to -1, so repeating a release must not take an inactive
  // link off the count again.
  EXPECT_EQ(a->end_links->active_count, 0);
  // The same node is recorded a second time, so a reader of the recorder has to cope with
  // duplicates.
  EXPECT_EQ(recorder.count(), 2u);
  // The recorder is a local of this test while dimension_system lives until the fixture is torn
  // down, and the teardown erases d, so the pointer must not outlive the stack it names.
  dimension_system.released_recorder = nullptr;
}

TEST_F(DNodeStatusTest, HeldNodeIsLeftAloneWhileItsFirstLinkIsActive) {
  ZRV2_d_node* d = constraint(point(0, 0), point(1, 0), DISTANCE);
  d->d_flags |= ZRV2_d_node::kHeld;
  d->set_status(UNRESOLVED, 0);
  EXPECT_EQ(d->release_with_status(RESOLVED), 0);
  EXPECT_EQ(d->release_with_status(PRUNED), 0);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_TRUE(both_active(d));

  // With its first link already inactive a held node repeats a non-RESOLVED change.
  d->first_link()->deactivate();
  // The answer is 0 although the status becomes PRUNED and the second link is switched off; a
  // caller cannot read 0 as "nothing changed" for a held node.
  EXPECT_EQ(d->release_with_status(PRUNED), 0);
  EXPECT_EQ(d->status, PRUNED);
  EXPECT_TRUE(both_inactive(d));
  // RESOLVED on a held node changes nothing at all.
  d->mark_unresolved();
  // mark_unresolved switched both links on again, so the first one has to be switched off once
  // more to reach the same half-released state.
  d->first_link()->deactivate();
  EXPECT_EQ(d->release_with_status(RESOLVED), 0);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_TRUE(d->second_link()->is_active());
}

// The member flag is set by hand and has to survive the release, while the answer and both links
// come out as in an ordinary first release.
TEST_F(DNodeStatusTest, PruningKeepsMembersOnlyForTheCallInTheKeepingVariant) {
  ZRV2_d_node* d = constraint(point(0, 0), point(1, 0), DISTANCE);
  d->d_flags |= ZRV2_d_node::kParameterValueMember;
  EXPECT_EQ(d->release_keeping_members(PRUNED), 1);
  EXPECT_TRUE(d->test_flag(ZRV2_d_node::kParameterValueMember));
  EXPECT_TRUE(both_inactive(d));
}

TEST_F(DNodeStatusTest, ReleaseTakesTheFixingConstraintOfItsHelpParameterAlong) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  ZRV2_d_node* fix = constraint(a, b, PARAMETER_VALUE);
  // The help parameter belongs to the first link of d, and so to a, whose help_points is freed at
  // the end of the test. Its fixing_link leads on to the constraint that fixes it, which is the
  // way from d to fix.
  ZRV2_p_node* p = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(p, nullptr);
  p->fixing_link = fix->first_link();
  p->fixity = kFixityFixed;

  // A fixed help parameter keeps the variable of its PARAMETER_VALUE.
  ZRV2_g_node* variable = point(2, 0);
  auto* link = new ZRV2_h_node(fix, variable);
  fix->variable_link = link;
  fix->set_status(RESOLVED, 0);
  // The same call is made twice with only the parameter's fixity changed between them: fixed
  // leaves the variable link active, free switches it off.
  fix->release_variable();
  EXPECT_TRUE(link->is_active());
  p->fixity = kFixityFree;
  fix->release_variable();
  EXPECT_FALSE(link->is_active());
  fix->variable_link = nullptr;
  // The link is erased only after fix has dropped its pointer to it, so that no later step on fix
  // reaches a dead link.
  link->erase();
  fix->mark_unresolved();

  // Without flag 0x20 the fixing constraint stays; with it, it is released as PRUNED too.
  d->release_with_status(PRUNED);
  EXPECT_EQ(fix->status, UNRESOLVED);
  // d has to be active again here, otherwise the next release would answer 0 as a repeat instead
  // of 1.
  d->mark_unresolved();
  d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  EXPECT_EQ(d->release_with_status(PRUNED), 1);
  EXPECT_EQ(fix->status, PRUNED);
  EXPECT_TRUE(both_inactive(fix));
  // The geometry node's erase does not release help points yet: done here.
  p->fixing_link = nullptr;
  // The parameter is erased before the container that a keeps for its help points is deleted, and
  // a's pointer is then cleared so that the teardown does not meet freed memory.
  p->erase();
  delete a->help_points;
  a->help_points = nullptr;
}

// The chain is p to q to r. Despite its name, mark_pruned leaves the status RESOLVED rather than
// PRUNED; the pruning shows in the inactive links and in the flag on the dimension data of r.
TEST_F(DNodeStatusTest, MarkPrunedForwardsToTheEndOfTheProxyChain) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* p = constraint(a, b, DISTANCE);
  ZRV2_d_node* q = constraint(a, b, DISTANCE);
  ZRV2_d_node* r = constraint(a, b, DISTANCE);
  p->proxy = q;
  q->proxy = r;
  EXPECT_EQ(p->representative(), r);
  p->mark_pruned();
  EXPECT_EQ(r->status, RESOLVED);
  EXPECT_TRUE(both_inactive(r));
  EXPECT_TRUE(r->dimension_data()->test_flag(0x1000000u));
  for (ZRV2_d_node* d : {p, q}) {
    EXPECT_EQ(d->status, UNRESOLVED);
    EXPECT_TRUE(both_active(d));
    EXPECT_FALSE(d->dimension_data()->test_flag(0x1000000u));
  }
  // The value comes from the end of the chain too, never from a node on the way.
  q->source_node = a;
  // q and r get different sources, so a walk that stopped one step early would answer a instead of
  // b.
  r->source_node = b;
  EXPECT_EQ(p->value_source(), b);
  EXPECT_EQ(q->value_source(), b);
  q->source_node = r->source_node = nullptr;
  // A proxy ring (a fault elsewhere) does not hang the walk.
  r->proxy = p;
  // With r pointing back to p the walk goes p, q, r and meets p again, and the answer is the node
  // it started from.
  EXPECT_EQ(p->representative(), p);
  // The ring is opened before the fixture erases the three nodes.
  r->proxy = nullptr;
}

TEST_F(DNodeStatusTest, PruneAsDuplicateReleasesTheVariableLink) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* variable = point(2, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  // Making the link does not enter it in the constraint; variable_link is set separately, and
  // prune_as_duplicate has to switch this third link off along with the two ends.
  auto* link = new ZRV2_h_node(d, variable);
  d->variable_link = link;
  d->prune_as_duplicate();
  EXPECT_EQ(d->status, RESOLVED);
  EXPECT_TRUE(both_inactive(d));
  EXPECT_FALSE(link->is_active());
  EXPECT_EQ(variable->end_links->active_count, 0);

  d->mark_unresolved();
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_TRUE(both_active(d));
  d->variable_link = nullptr;
  link->erase();
}

TEST_F(DNodeStatusTest, ReattachBringsMovedLinksHome) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* stand_in = point(5, 5);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  ZRV2_d_node* other = constraint(a, b, COINCIDENT);
  d->proxy = other;
  // One link is made inactive before the move, so that the counts show whether each link carries
  // its own state along.
  d->second_link()->deactivate();
  d->move_end_link(a, stand_in);
  d->move_end_link(b, stand_in);
  EXPECT_EQ(d->first_end_node(), stand_in);
  EXPECT_EQ(d->second_end_node(), stand_in);
  EXPECT_EQ(stand_in->end_links->total_count, 2);
  // Both links of d now hang on stand_in but only the first is active, which gives 2 in total and
  // 1 active; a keeps just the link of other.
  EXPECT_EQ(stand_in->end_links->active_count, 1);
  EXPECT_EQ(a->end_links->total_count, 1);

  d->reattach_ends();
  EXPECT_EQ(d->proxy, nullptr);
  EXPECT_EQ(d->first_end_node(), a);
  EXPECT_EQ(d->second_end_node(), b);
  EXPECT_EQ(stand_in->end_links->total_count, 0);
  EXPECT_EQ(stand_in->end_links->active_count, 0);
  EXPECT_EQ(a->end_links->total_count, 2);
  // The two active links on a are that of other, which never moved, and the first link of d, which
  // came back active.
  EXPECT_EQ(a->end_links->active_count, 2);
  EXPECT_EQ(b->end_links->active_count, 1);  // the inactive link stays inactive at home
  // A node that holds neither link moves nothing.
  d->move_end_link(stand_in, a);
  EXPECT_EQ(d->first_end_node(), a);
}

// The excluded flag on an end outweighs everything else: the last case is held and UNRESOLVED and
// still inactive. The held flag rescues a REDUNDANT node, and PRUNED does not count as inactive in
// this sense.
TEST_F(DNodeStatusTest, InactivityByExclusionFlagHeldFlagAndStatus) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  struct Case {
    int status;
    bool held;
    bool excluded;
    int inactive;
  } cases[] = {
      {UNRESOLVED, false, false, 0}, {BETWEEN_FIXED, false, false, 1}, {BETWEEN_SET_MEMBERS, false, false, 1},
      {REDUNDANT, false, false, 1},  {REDUNDANT, true, false, 0},      {PRUNED, false, false, 0},
      {UNRESOLVED, true, true, 1},
  };
  for (const Case& c : cases) {
    d->set_status(c.status, 0);
    // The whole flag word is overwritten, so nothing carries over from the case before.
    d->d_flags = c.held ? ZRV2_d_node::kHeld : 0u;
    a->flags = c.excluded ? 0x8000u : 0u;
    EXPECT_EQ(zrv2_d_node_is_inactive(d), c.inactive) << c.status << " " << c.held << " " << c.excluded;
  }
  a->flags = 0;
  EXPECT_EQ(zrv2_d_node_is_inactive(nullptr), 0);
}

TEST_F(DNodeStatusTest, ActiveEquationCountFollowsStatusAndHeldFlag) {
  ZRV2_d_node* d = constraint(point(0, 0), point(1, 0), DISTANCE);
  d->compute_equation_count();
  const int n = d->equation_count();
  // With n equal to 0 the cases that expect the full count could not be told from those that
  // expect none.
  ASSERT_GT(n, 0);
  struct Case {
    int status;
    bool held;
    int expected;
  } cases[] = {{UNRESOLVED, false, n}, {NOT_RESOLVABLE, false, n}, {OVER_DEF, false, n},
               {OVER_DEF, true, 0},    {RESOLVED, false, 0},       {PRUNED, false, 0}};
  // OVER_DEF appears twice: it counts all n equations when the node is free and none when it is
  // held. RESOLVED and PRUNED give 0 without the held flag.
  for (const Case& c : cases) {
    d->set_status(c.status, 0);
    d->d_flags = c.held ? ZRV2_d_node::kHeld : 0u;
    EXPECT_EQ(d->active_equation_count(), c.expected) << c.status;
  }
}

TEST_F(DNodeStatusTest, SwitchOffFlagReadsTheLowByteAndMarksToggle) {
  ZRV2_d_node* d = constraint(point(0, 0), point(1, 0), DISTANCE);
  d->set_switched_off(1);
  EXPECT_TRUE(d->test_flag(ZRV2_d_node::kSwitchedOff));
  // 0x100 is non-zero as an int, but its low byte is 0, so it switches the flag off.
  d->set_switched_off(0x100);
  EXPECT_FALSE(d->test_flag(ZRV2_d_node::kSwitchedOff));

  ZRV2_flag flag(&ctx()->flag_pool);
  // The answer is the state before the toggle: 0 when the mark is set, 1 when it is taken away
  // again.
  EXPECT_EQ(d->toggle_mark(flag), 0);
  EXPECT_TRUE(flag.is_marked(d));
  EXPECT_EQ(d->toggle_mark(flag), 1);
  EXPECT_FALSE(flag.is_marked(d));
  // The flag was taken from the context's shared pool and has to be given back there.
  flag.release();
}

class RecordingSubdiagram : public ZRV2_subdiagram {
 public:
  // Answers only questions about primary membership. A pointer set to null matches no real node,
  // so clearing first or second puts that end outside the subdiagram.
  int contains_g_node(ZRV2_g_node* g, int, int primary) override {
    return primary != 0 && (g == first || g == second) ? 1 : 0;
  }
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
};

TEST_F(DNodeStatusTest, ReleaseUnmovedEndsTakesTheFirstEndOutsideTheSubdiagram) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  RecordingSubdiagram sub;
  sub.first = a;
  sub.second = b;
  d->release_unmoved_ends(&sub);  // both primary: nothing
  EXPECT_TRUE(both_active(d));
  sub.second = nullptr;
  d->release_unmoved_ends(&sub);  // only the second end lies outside
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_FALSE(d->second_link()->is_active());
  // Both links are switched on again, so the next call starts from a whole constraint and its
  // effect on the first end can be seen alone.
  d->mark_unresolved();
  sub.first = nullptr;
  d->release_unmoved_ends(&sub);  // both outside: the first end only
  EXPECT_FALSE(d->first_link()->is_active());
  EXPECT_TRUE(d->second_link()->is_active());
  d->release_unmoved_ends(nullptr);  // no subdiagram: nothing
  EXPECT_TRUE(d->second_link()->is_active());
}

// The first half uses a constraint without an application dimension, so only the node's own fields
// can change. The second half adds a dimension and a variable to follow the report and the change
// code.
TEST_F(DNodeStatusTest, InvalidateStatusClearsBothPublicCopies) {
  ZRV2_d_node* d = constraint(point(0, 0), point(1, 0), DISTANCE);
  d->public_status = D_SOLVED;
  d->saved_public_status = D_SOLVED;
  d->invalidate_status(1);
  EXPECT_EQ(d->change_code, 1);
  EXPECT_EQ(d->public_status, D_UNKNOWN);
  EXPECT_EQ(d->saved_public_status, D_UNKNOWN);
  d->set_status(RESOLVED, 0);
  d->lower_to_not_changed();
  EXPECT_EQ(d->status, NOT_CHANGED);

  // The application hears its dimension leave the old status, once; the variable that carries the
  // value takes the change code.
  zrv_test::FakeGeometry* fp = app.add_point(0, 0);
  zrv_test::FakeGeometry* fq = app.add_point(2, 0);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 2.0, fp, fq);
  auto* owned = new ZRV2_d_node(nullptr, add_point(fp), add_point(fq), &dims, DISTANCE, fd, 0);
  auto* variable = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  auto* link = new ZRV2_h_node(owned, variable);
  owned->variable_link = link;
  owned->public_status = D_SOLVED;
  // Reports made while the nodes were being set up are dropped, so the size checked below counts
  // only what invalidate_status sends.
  app.clear_reports();
  owned->invalidate_status(0);
  ASSERT_EQ(app.d_statuses.size(), 1u);
  EXPECT_EQ(app.d_statuses[0].object, static_cast<void*>(fd));
  EXPECT_EQ(app.d_statuses[0].old_status, D_SOLVED);
  EXPECT_EQ(app.d_statuses[0].new_status, D_UNKNOWN);
  EXPECT_EQ(variable->change_persistence, 0);
  owned->invalidate_status(1);  // already D_UNKNOWN: nothing more to tell
  EXPECT_EQ(app.d_statuses.size(), 1u);
  // The code reaches the variable even on a call that reports nothing, so the two effects do not
  // depend on each other.
  EXPECT_EQ(variable->change_persistence, 1);
  owned->variable_link = nullptr;
  link->erase();
}

// The start status decides whether the rule applies at all: PRUNED and REDUNDANT nodes take a
// status from their ends, while the RESOLVED one in the last case keeps its own although both ends
// are OVER_DEF.
TEST_F(DNodeStatusTest, DerivedStatusFromTheEnds) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  struct Case {
    int a_status;
    int a_fixity;
    int b_status;
    int start;
    int expected;
  } cases[] = {
      {RESOLVED, kFixityFree, WELL_DEF, PRUNED, RESOLVED},           // the larger, WELL_DEF read as RESOLVED
      {UNRESOLVED, kFixityFixed, NOT_CHANGED, PRUNED, NOT_CHANGED},  // a fixed unresolved end is absent
      {UNRESOLVED, kFixityFree, NOT_CHANGED, REDUNDANT, NOT_CHANGED},
      {UNKNOWN, kFixityFree, UNKNOWN, PRUNED, PRUNED},        // nothing to lower to
      {OVER_DEF, kFixityFree, OVER_DEF, RESOLVED, RESOLVED},  // only released nodes take part
  };
  for (const Case& c : cases) {
    a->status = c.a_status;
    a->fixity = c.a_fixity;
    b->status = c.b_status;
    d->set_status(c.start, 0);
    d->derive_released_status();
    EXPECT_EQ(d->status, c.expected) << c.a_status << " " << c.b_status;
  }
}

// The circles form a path c1 to c3 to c2 beside the pruned constraint, with two parallel
// constraints on its second leg, s2 and the held one.
TEST_F(DNodeStatusTest, DerivedStatusFromRelatedConstraintsBetweenTheEnds) {
  ZRV2_g_node* c1 = circle(1);
  ZRV2_g_node* c2 = circle(2);
  ZRV2_g_node* c3 = circle(3);
  ZRV2_d_node* pruned = constraint(c1, c2, CONCENTRIC);
  ZRV2_d_node* s1 = constraint(c1, c3, CONCENTRIC);
  ZRV2_d_node* s2 = constraint(c3, c2, CONCENTRIC);
  ZRV2_d_node* held = constraint(c3, c2, CONCENTRIC);
  pruned->release_with_status(PRUNED);
  s1->set_status(NOT_CONSISTENT_OTHER, 0);
  s2->set_status(RESOLVED, 0);
  held->set_status(NON_ALGEBRAIC, 0);
  held->d_flags |= ZRV2_d_node::kHeld;
  // Ends that are WELL_DEF count as RESOLVED, so the lower status expected below can only come
  // from the constraints on the path.
  c1->status = WELL_DEF;
  c2->status = WELL_DEF;

  ZRV2_stack<ZRV2_d_node> path;
  // The path has to exist first; without it the derived status would rest on the ends alone.
  ASSERT_EQ(pruned->related_constraints(path), 1);
  pruned->derive_released_status();
  // The smallest status of the related constraints that are not held; the held one may lie on the
  // path found but does not count.
  EXPECT_EQ(pruned->status, NOT_CONSISTENT_OTHER);
  EXPECT_EQ(ctx()->flag_pool, 0u);  // the search gave its mark back
}

TEST_F(DNodeStatusTest, PublishedStatusFromTheMoreAdvancedEnd) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE);
  struct Case {
    int g_status;
    int expected;
  } cases[] = {
      {G_NOT_CHANGED, D_NOT_SOLVED},
      {G_WELL_DEFINED, D_SOLVED},
      {G_UNDER_DEFINED, D_SOLVED},
      {G_OVER_DEFINED, D_OVER_DEFINED},
      {G_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_OTHER},
      {G_FIXED, D_UNKNOWN},  // no status: the public status stays
  };
  // One release serves all the cases, since publishing needs inactive links and leaves them so.
  d->release_with_status(PRUNED);
  for (const Case& c : cases) {
    d->public_status = D_UNKNOWN;
    // a stays at G_UNKNOWN, so the status of b alone decides each case.
    a->public_status = G_UNKNOWN;
    b->public_status = c.g_status;
    // Every case starts from D_UNKNOWN, so even a move to D_OVER_DEFINED answers 0; the answer 1
    // needs a solved status to leave.
    EXPECT_EQ(d->publish_released_status(), 0);
    EXPECT_EQ(d->public_status, c.expected) << c.g_status;
  }

  // Both ends fixed: nothing is published.
  a->fixity = kFixityFixed;
  b->fixity = kFixityFixed;
  d->public_status = D_UNKNOWN;
  EXPECT_EQ(d->publish_released_status(), 0);
  EXPECT_EQ(d->public_status, D_UNKNOWN);
  // An active link: nothing is published either.
  a->fixity = kFixityFree;
  d->mark_unresolved();
  EXPECT_EQ(d->publish_released_status(), 0);
  EXPECT_EQ(d->public_status, D_UNKNOWN);
}

TEST_F(DNodeStatusTest, PublishingOutOfASolvedStatusAnswersOneWhenNotSatisfied) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  // The positions are loaded from the fakes into the geometry objects, because the satisfaction
  // check measures there: (0,0) to (3,4) gives the square root of 9 + 16, which is 5.
  a->geometry_object()->load_from_owner();
  b->geometry_object()->load_from_owner();
  ZRV2_d_node* d = constraint(a, b, COINCIDENT);  // two points 5 apart: not satisfied
  d->release_with_status(PRUNED);
  d->public_status = D_SOLVED;
  b->public_status = G_OVER_DEFINED;
  // Two things meet here: the public status leaves D_SOLVED for the over-defined status of b, and
  // the points do not coincide. The new status is stored as well as the 1 being returned.
  EXPECT_EQ(d->publish_released_status(), 1);
  EXPECT_EQ(d->public_status, D_OVER_DEFINED);
}

}  // namespace

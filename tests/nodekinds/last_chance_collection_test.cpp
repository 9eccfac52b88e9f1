// Last-chance group growth: the node and link vocabulary, the collection slots of geometry and
// value nodes, and the last-chance graph visitors, on small graphs of real nodes.

#include <gtest/gtest.h>

#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodekinds/equality_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "sets/set_g_node.h"
#include "numeric/last_chance_context.h"
#include "numeric/last_chance_visitors.h"
#include "zrv/zrv_enums.h"

namespace {

using equality_test::EqualityTest;

class LastChanceTest : public EqualityTest {
 protected:
  std::uint32_t* pool() { return &ctx()->flag_pool; }
  ZRV2_g_node* placed_point(double x, double y, int status = WELL_DEF) {
    ZRV2_g_node* p = point(x, y);
    p->status = status;
    return p;
  }
  // The context over this fixture's stacks and the given mark.
  ZRV2_lc_collection_context context_for(ZRV2_flag& mark, int mode) {
    ZRV2_lc_collection_context c;
    c.mark = &mark;
    c.group = &group_stack;
    c.values = &values;
    c.renormalise = &renormalise;
    c.held = &held;
    c.mode = mode;
    c.changed = &changed;
    return c;
  }
  static bool holds(const ZRV2_stack<ZRV2_node>& s, const ZRV2_node* n) {
    for (std::size_t i = 0; i < s.count(); ++i)
      if (s.at(i) == n) return true;
    return false;
  }

  ZRV2_stack<ZRV2_node> group_stack;
  ZRV2_stack<ZRV2_node> values;
  ZRV2_stack<ZRV2_node> renormalise;
  ZRV2_stack<ZRV2_node> held;
  int changed = 0;
};

// ---- Vocabulary ----

TEST_F(LastChanceTest, UnsolvedStatusesAreOneToThreeAndSixToNine) {
  for (int s = NON_ALGEBRAIC; s <= UNKNOWN; ++s) {
    const bool expected = (s >= UNRESOLVED && s <= OVER_DEF) || (s >= NOT_CONSISTENT_DIMENSIONS && s <= NOT_CHANGED);
    EXPECT_EQ(zrv2_lc_is_unsolved_status(s), expected ? 1 : 0) << s;
  }
}

TEST_F(LastChanceTest, PlacedPendingAndHeldBackFollowStatusAndFixity) {
  ZRV2_g_node* computed = placed_point(0, 0, UNDER_DEF);
  ZRV2_g_node* waiting = placed_point(1, 0, RESOLVED);
  ZRV2_g_node* failed = placed_point(2, 0, NOT_CONSISTENT_OTHER);
  ZRV2_g_node* fixed = placed_point(3, 0, RESOLVED);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(zrv2_lc_is_placed(computed), 1);
  EXPECT_EQ(zrv2_lc_is_placed(waiting), 0);
  EXPECT_EQ(zrv2_lc_is_placed(fixed), 1) << "held fixed counts as placed";
  EXPECT_EQ(zrv2_lc_is_pending(computed), 0);
  EXPECT_EQ(zrv2_lc_is_pending(waiting), 1);
  EXPECT_EQ(zrv2_lc_is_pending(failed), 1);
  EXPECT_EQ(zrv2_lc_is_pending(fixed), 0) << "a held fixed node is never pending";
  int for_order = 0;
  EXPECT_EQ(zrv2_lc_is_held_back(fixed, nullptr, 1, &for_order), 1);
  EXPECT_EQ(zrv2_lc_is_held_back(computed, nullptr, 1, &for_order), 0);
  EXPECT_EQ(for_order, 0);
  EXPECT_EQ(zrv2_lc_is_placed(nullptr), 0);
  EXPECT_EQ(zrv2_lc_is_pending(nullptr), 0);
  EXPECT_EQ(zrv2_lc_is_held_back(nullptr, nullptr, 1, nullptr), 0);
}

// Geometry that the system's held freedoms still release one at a time waits for its own resolve
// pass: the first ring of the last chance holds it back for that order, unless it is the node that
// failed; later rings take it like any other free node.
TEST_F(LastChanceTest, GeometryWaitingForItsStagedReleaseIsHeldBackInTheFirstPassOnly) {
  ZRV2_g_node* staged = placed_point(0, 0, RESOLVED);
  ZRV2_g_node* other = placed_point(1, 0, RESOLVED);
  ZRV2_g_node* failed = placed_point(2, 0, NOT_CONSISTENT_OTHER);
  ASSERT_NE(dimension_system.held_freedoms, nullptr);
  dimension_system.held_freedoms->held_geometry.push(staged);
  EXPECT_EQ(zrv2_lc_on_staged_list(staged), 1);
  EXPECT_EQ(zrv2_lc_on_staged_list(other), 0);
  int for_order = 0;
  EXPECT_EQ(zrv2_lc_is_held_back(staged, failed, 1, &for_order), 1);
  EXPECT_EQ(for_order, 1);
  for_order = 0;
  EXPECT_EQ(zrv2_lc_is_held_back(staged, staged, 1, &for_order), 0) << "the failed node itself is taken";
  EXPECT_EQ(zrv2_lc_is_held_back(staged, failed, 0, &for_order), 0) << "later passes take it";
  EXPECT_EQ(zrv2_lc_is_held_back(other, failed, 1, &for_order), 0);
  EXPECT_EQ(for_order, 0);
  dimension_system.held_freedoms->clear();
  EXPECT_EQ(zrv2_lc_on_staged_list(staged), 0);
}

TEST_F(LastChanceTest, LinkDirectionFollowsWhichEndWasPlacedByTheConstraint) {
  struct Case {
    bool a_active, b_active, a_fixed, b_fixed;
    int expected;  // direction of the link at A
  };
  const Case cases[] = {
      {false, true, false, false, -1}, {true, false, false, false, 1}, {false, false, false, false, 0},
      {true, true, false, false, 0},   {true, true, false, true, 1},   {true, true, true, false, -1},
      {true, true, true, true, 0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = placed_point(0, 0);
    ZRV2_g_node* b = placed_point(1, 0);
    a->fixity = c.a_fixed ? kFixityFixed : kFixityFree;
    b->fixity = c.b_fixed ? kFixityFixed : kFixityFree;
    ZRV2_d_node* d = kit(a, b, DISTANCE);
    if (!c.a_active) d->first_link()->deactivate();
    if (!c.b_active) d->second_link()->deactivate();
    EXPECT_EQ(zrv2_lc_link_direction(d->first_link()), c.expected)
        << c.a_active << c.b_active << c.a_fixed << c.b_fixed;
    EXPECT_EQ(zrv2_lc_link_direction(d->second_link()), -c.expected);
  }
  EXPECT_EQ(zrv2_lc_link_direction(nullptr), 0);
}

TEST_F(LastChanceTest, ClosingMemberIsTheGroupsLastMemberOnceEveryLinkIsClosed) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(1, 0);
  ZRV2_g_node* c = placed_point(2, 0);
  ZRV2_equal_dist_d_node* first = member(g, a, b);
  ZRV2_equal_dist_d_node* second = member(g, b, c);
  EXPECT_EQ(zrv2_lc_is_closing_member(first), 0);
  EXPECT_EQ(zrv2_lc_is_closing_member(second), 0);
  g->status = WELL_DEF;
  close_all(g);
  ZRV2_hes_node* last = zrv2_equal_group_last_member(g);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(zrv2_lc_is_closing_member(last->member()), 1);
  EXPECT_EQ(zrv2_lc_is_closing_member(last->member() == first ? second : first), 0);
  // Any member of a group with a closing member is free only when it is that member.
  EXPECT_EQ(zrv2_lc_link_is_free(last->member()->first_link(), nullptr), 1);
  EXPECT_EQ(zrv2_lc_is_closing_member(nullptr), 0);
}

// ---- Geometry and value node slots ----

TEST_F(LastChanceTest, AReachedGeometryJoinsTheGroupInModeZeroAndTheHeldStackInModeOne) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_g_node* p = placed_point(0, 0);
  ZRV2_g_node* q = placed_point(1, 0);
  ZRV2_lc_collection_context persistent = context_for(mark, 0);
  EXPECT_EQ(p->visit_for_rigid_collection(persistent), 1);
  EXPECT_TRUE(holds(group_stack, p));
  EXPECT_EQ(changed, 1);
  changed = 0;
  EXPECT_EQ(p->visit_for_rigid_collection(persistent), 1) << "already joined";
  EXPECT_EQ(group_stack.count(), 1u);
  EXPECT_EQ(changed, 0);
  ZRV2_lc_collection_context ring = context_for(mark, 1);
  EXPECT_EQ(q->visit_for_rigid_collection(ring), 1);
  EXPECT_TRUE(holds(held, q));
  EXPECT_FALSE(holds(group_stack, q));
  // An equality-group node joins the group even in mode 1.
  auto* g = group<ZRV2_equal_dist>();
  g->status = WELL_DEF;
  EXPECT_EQ(g->visit_for_rigid_collection(ring), 1);
  EXPECT_TRUE(holds(group_stack, g));
}

TEST_F(LastChanceTest, PendingGeometryRefusesAndHeldFixedGeometryIsHeldInModeZero) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_lc_collection_context c = context_for(mark, 0);
  ZRV2_g_node* waiting = placed_point(0, 0, RESOLVED);
  EXPECT_EQ(waiting->visit_for_rigid_collection(c), 0);
  EXPECT_FALSE(mark.is_marked(waiting));
  ZRV2_g_node* fixed = placed_point(1, 0, RESOLVED);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(fixed->visit_for_rigid_collection(c), 1);
  EXPECT_TRUE(holds(held, fixed));
  EXPECT_TRUE(group_stack.empty());
  ZRV2_lc_collection_context no_mark;
  EXPECT_EQ(fixed->visit_for_rigid_collection(no_mark), 0) << "a context without a mark joins nothing";
}

TEST_F(LastChanceTest, ExtensionTakesTheDependantsPlacedByAConstraintOfTheMember) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* dependant = placed_point(1, 0);
  ZRV2_g_node* source = placed_point(0, 1);
  // a placed `dependant` (the link at the dependant is inactive); `source` placed a.
  ZRV2_d_node* forward = kit(a, dependant, DISTANCE);
  forward->second_link()->deactivate();
  ZRV2_d_node* backward = kit(source, a, DISTANCE);
  backward->second_link()->deactivate();
  ZRV2_lc_collection_context c = context_for(mark, 0);
  mark.mark(a);
  EXPECT_EQ(a->check_rigid_collection(c), 1);
  EXPECT_TRUE(holds(values, forward));
  EXPECT_TRUE(holds(group_stack, dependant));
  EXPECT_FALSE(holds(values, backward)) << "a constraint that placed the member is not a dependant";
  EXPECT_FALSE(holds(group_stack, source));
  // A dependant that is still waiting to be computed stops the extension.
  ZRV2_g_node* waiting = placed_point(2, 0, RESOLVED);
  ZRV2_d_node* blocked = kit(a, waiting, DISTANCE);
  blocked->second_link()->deactivate();
  EXPECT_EQ(a->check_rigid_collection(c), 0);
}

TEST_F(LastChanceTest, AnEqualityMemberBringsItsGroupAndTheClosingMember) {
  ZRV2_auto_reset_flag mark(pool());
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(1, 0);
  ZRV2_g_node* c = placed_point(2, 0);
  ZRV2_g_node* d = placed_point(3, 0);
  ZRV2_equal_dist_d_node* first = member(g, a, b);
  ZRV2_equal_dist_d_node* other = member(g, c, d);
  g->status = WELL_DEF;
  close_all(g);
  ZRV2_hes_node* last = zrv2_equal_group_last_member(g);
  ASSERT_NE(last, nullptr);
  ZRV2_equal_d_node* closing = last->member();
  ASSERT_EQ(closing, first) << "the first member made is the last of the list";
  ZRV2_lc_collection_context context = context_for(mark, 0);
  EXPECT_EQ(other->collect_rigid_member(context), 1);
  EXPECT_TRUE(holds(values, other));
  EXPECT_TRUE(holds(group_stack, g));
  EXPECT_TRUE(holds(values, closing));
  EXPECT_TRUE(holds(group_stack, closing->first_end_node()));
  EXPECT_TRUE(holds(group_stack, closing->second_end_node()));
}

TEST_F(LastChanceTest, FirstGroupCollectionRefusesFixedUnsolvedAndUnusableGroups) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_stack<ZRV2_node> stack;
  ZRV2_g_node* seed = nullptr;
  ZRV2_g_node* p = placed_point(0, 0);
  EXPECT_EQ(p->visit_for_collection(mark, stack, &seed), 1);
  EXPECT_EQ(seed, p);
  seed = nullptr;
  EXPECT_EQ(p->visit_for_collection(mark, stack, &seed), 1);
  EXPECT_EQ(seed, nullptr) << "only a newly collected node is reported";
  ZRV2_g_node* fixed = placed_point(1, 0);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(fixed->visit_for_collection(mark, stack, nullptr), 0);
  ZRV2_g_node* failed = placed_point(2, 0, OVER_DEF);
  EXPECT_EQ(failed->visit_for_collection(mark, stack, nullptr), 0);
  EXPECT_EQ(stack.count(), 1u);
  // An equality group without closing member collects the first member with both ends placed.
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* u = placed_point(0, 5, RESOLVED);
  ZRV2_g_node* v = placed_point(1, 5);
  ZRV2_g_node* w = placed_point(2, 5);
  member(g, u, v);
  EXPECT_EQ(g->visit_for_collection(mark, stack, &seed), 0) << "no member with both ends placed";
  member(g, v, w);
  seed = nullptr;
  EXPECT_EQ(g->visit_for_collection(mark, stack, &seed), 1);
  EXPECT_TRUE(holds(stack, v));
  EXPECT_TRUE(holds(stack, w));
  EXPECT_TRUE(seed == v || seed == w);
}

// A value solved as a variable whose link to the variable is inactive brings the variable with it;
// with the link active the variable stays out, and a variable still pending refuses the value.
TEST_F(LastChanceTest, AValueSolvedAsAVariableBringsTheVariableWhenItsLinkIsInactive) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(2, 0);
  const auto driven = [&](int variable_status, bool inactive) {
    ZRV2_d_node* d = kit(a, b, DISTANCE);
    auto* variable =
        new ZRV2_variable_g_node(nullptr, &dimension_system.unknown_list, d, &dimension_system.statistics, ctx());
    variable->status = variable_status;
    EXPECT_EQ(d->variable_link, static_cast<ZRV2_ap_node*>(variable->driving_link));
    if (inactive) d->variable_link->deactivate();
    return std::pair{d, variable};
  };
  ZRV2_lc_collection_context context = context_for(mark, 0);
  const auto [held, held_variable] = driven(WELL_DEF, false);
  EXPECT_EQ(held->collect_rigid_member(context), 1);
  EXPECT_TRUE(holds(values, held));
  EXPECT_FALSE(mark.is_marked(held_variable));

  const auto [solved, variable] = driven(WELL_DEF, true);
  EXPECT_EQ(solved->collect_rigid_member(context), 1);
  EXPECT_TRUE(holds(values, solved));
  EXPECT_TRUE(holds(group_stack, variable));

  const auto [waiting, pending] = driven(RESOLVED, true);
  EXPECT_EQ(waiting->collect_rigid_member(context), 0);
  EXPECT_FALSE(holds(values, waiting));
  EXPECT_FALSE(mark.is_marked(pending));
}

// A constraint and a radius node that say they renormalise another value.
class RenormalisingConstraint : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  int is_renormalise() override { return 1; }
};
class RenormalisingRadius : public ZRV2_r_node {
 public:
  using ZRV2_r_node::ZRV2_r_node;
  int is_renormalise() override { return 1; }
};

// The extension from a member over its other links: an active radius joins the values, a
// renormalise constraint the renormalise stack (a renormalise radius stays a value), and a closing
// member of an equality group brings its far end although that end was not placed by it.
TEST_F(LastChanceTest, ExtensionSortsRadiiRenormalisersAndClosingMembers) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  c->status = WELL_DEF;
  auto* radius = new ZRV2_r_node(nullptr, c, &dimension_system.r_list, RADIUS, nullptr);
  ZRV2_g_node* far = placed_point(3, 0);
  auto* renormaliser = new RenormalisingConstraint(nullptr, c, far, &dimension_system.internal_d_list, DISTANCE,
                                                   nullptr, 0);
  renormaliser->second_link()->deactivate();  // c placed `far` by it
  ZRV2_lc_collection_context context = context_for(mark, 0);
  mark.mark(c);
  ASSERT_EQ(c->check_rigid_collection(context), 1);
  EXPECT_TRUE(holds(values, radius));
  EXPECT_TRUE(holds(renormalise, renormaliser));
  EXPECT_FALSE(holds(values, renormaliser));
  EXPECT_TRUE(holds(group_stack, far));

  ZRV2_g_node* d = add(app.add_circle(5, 0, 1), kGKindCircle);
  d->status = WELL_DEF;
  auto* sized = new RenormalisingRadius(nullptr, d, &dimension_system.r_list, RADIUS, nullptr);
  mark.mark(d);
  ASSERT_EQ(d->check_rigid_collection(context), 1);
  EXPECT_TRUE(holds(values, sized));
  EXPECT_FALSE(holds(renormalise, sized));

  // Both ends of the closing member are active: the link points nowhere, but closing counts.
  auto* g = group<ZRV2_equal_dist>();
  g->status = WELL_DEF;
  ZRV2_g_node* a = placed_point(0, 5);
  ZRV2_g_node* b = placed_point(1, 5);
  ZRV2_equal_dist_d_node* only = member(g, a, b);
  close_all(g);
  ASSERT_EQ(zrv2_equal_group_last_member(g)->member(), only);
  mark.mark(a);
  ASSERT_EQ(a->check_rigid_collection(context), 1);
  EXPECT_TRUE(holds(values, only));
  EXPECT_TRUE(holds(group_stack, b));
  // A plain constraint with both ends active brings nothing.
  ZRV2_g_node* e = placed_point(7, 7);
  ZRV2_d_node* plain = kit(a, e, DISTANCE);
  ASSERT_EQ(a->check_rigid_collection(context), 1);
  EXPECT_FALSE(holds(values, plain));
  EXPECT_FALSE(holds(group_stack, e));
}

// A star over three spokes, standing for no user constraint.
class BareStar : public ZRV2_star_node {
 public:
  using ZRV2_star_node::ZRV2_star_node;
  ZRV2_d_node* source_constraint() override { return nullptr; }
};

// A star reached while a ring's stacks grow brings its three spoke geometries (held, as mode 1
// holds any plain geometry) and its three spokes in one step, and joins the group itself; a spoke
// geometry that is still pending refuses the whole star, which then stays unmarked.
TEST_F(LastChanceTest, AStarBringsItsSpokesAndTheirGeometryInOneStep) {
  ZRV2_auto_reset_flag mark(pool());
  auto make_star = [&](ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
    auto* star = new BareStar(&dimension_system.unknown_list, &dimension_system, ctx(), 3);
    star->status = WELL_DEF;
    star->set_spokes(kit(a, star, COINCIDENT), kit(b, star, COINCIDENT), kit(c, star, COINCIDENT));
    return star;
  };
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(2, 0);
  ZRV2_g_node* c = placed_point(1, 1);
  BareStar* star = make_star(a, b, c);
  ASSERT_EQ(star->kind(), kGKindStarNode);
  ZRV2_lc_collection_context ring = context_for(mark, 1);
  ASSERT_EQ(star->visit_for_rigid_collection(ring), 1);
  EXPECT_TRUE(holds(group_stack, star));
  for (ZRV2_g_node* g : {a, b, c}) {
    EXPECT_TRUE(holds(held, g));
    EXPECT_FALSE(holds(group_stack, g));
  }
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    EXPECT_TRUE(holds(values, spoke));
  EXPECT_EQ(changed, 1);

  ZRV2_g_node* waiting = placed_point(5, 5, RESOLVED);
  BareStar* blocked = make_star(placed_point(4, 4), placed_point(6, 4), waiting);
  EXPECT_EQ(blocked->visit_for_rigid_collection(ring), 0);
  EXPECT_FALSE(mark.is_marked(blocked));
  EXPECT_FALSE(holds(group_stack, blocked));
}

// A failed set brings its members as the first group, the first member as the seed; an empty set,
// and a node outside the geometry kinds that keeps the plain rule, start nothing.
TEST_F(LastChanceTest, AFailedSetCollectsItsMembersAndAnEmptyOrNonGeometryNodeNothing) {
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_stack<ZRV2_node> stack;
  auto* set = new ZRV2_set_g_node(nullptr, &dimension_system.unknown_list, &dimension_system.statistics, ctx(), 1);
  ZRV2_g_node* seed = nullptr;
  EXPECT_EQ(set->visit_for_collection(mark, stack, &seed), 0);
  EXPECT_EQ(seed, nullptr);
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(1, 0);
  ASSERT_TRUE(dimension_system.move_to_set(a, set));
  ASSERT_TRUE(dimension_system.move_to_set(b, set));
  a->status = WELL_DEF;
  b->status = WELL_DEF;
  EXPECT_EQ(set->visit_for_collection(mark, stack, &seed), 1);
  EXPECT_EQ(stack.count(), 2u);
  EXPECT_TRUE(holds(stack, a));
  EXPECT_TRUE(holds(stack, b));
  EXPECT_FALSE(holds(stack, set));
  EXPECT_TRUE(seed == a || seed == b);
  auto* none = new ZRV2_g_node(nullptr, &dimension_system.unknown_list, kGKindNotGeometry, &dimension_system.statistics,
                               ctx(), 0, 0, 0, 0);
  none->status = WELL_DEF;
  EXPECT_FALSE(none->is_collectable());
  EXPECT_EQ(none->visit_for_collection(mark, stack, nullptr), 0);
  EXPECT_EQ(stack.count(), 2u);
}

// ---- Visitors ----

TEST_F(LastChanceTest, LastChanceSearchCollectsWhatTheStartDependsOn) {
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* source = placed_point(1, 0);
  ZRV2_d_node* d = kit(a, source, DISTANCE);
  d->first_link()->deactivate();  // a was placed by d from source
  ZRV2_auto_reset_flag collection(pool());
  ZRV2_auto_reset_flag visited(pool());
  ZRV2_stack<ZRV2_node> working_group;
  ZRV2_stack<ZRV2_node> working_held;
  ZRV2_stack<ZRV2_node> working_values;
  ZRV2_stack<ZRV2_node> working_renormalise;
  {
    ZRV2_last_chance_data data(pool());
    data.working_group = &working_group;
    data.working_held = &working_held;
    data.working_values = &working_values;
    data.working_renormalise = &working_renormalise;
    data.collection_mark = &collection;
    data.visited_mark = &visited;
    a->search_recursive(&data, nullptr, 1, 1);
    EXPECT_EQ(data.ok, 1);
  }
  EXPECT_TRUE(holds(working_group, a));
  EXPECT_TRUE(holds(working_group, source));
  EXPECT_TRUE(holds(working_values, d));
  EXPECT_TRUE(working_held.empty());
}

// Which links the searches may take: towards what the end depends on always, towards what depends
// on it only going forward, a blocked (pattern) constraint as a free one, and neither a link between
// two unrelated placed ends nor a link both of whose ends were placed by the constraint.
TEST_F(LastChanceTest, SearchesFollowDependenciesAndGoForwardOnlyWhenAsked) {
  struct Case {
    const char* name;
    bool a_active, b_active, b_fixed, blocked;
    int backward, forward;  // may follow the link at A without and with the forward flag
  };
  const Case cases[] = {
      {"A placed from B", false, true, false, false, 1, 1},
      {"B placed from A", true, false, false, false, 0, 1},
      {"B placed from A, blocked", true, false, false, true, 1, 1},
      {"both placed by it", false, false, false, false, 0, 0},
      {"unrelated placed ends", true, true, false, false, 0, 0},
      {"A free, B held fixed", true, true, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* a = placed_point(0, 0);
    ZRV2_g_node* b = placed_point(1, 0);
    b->fixity = c.b_fixed ? kFixityFixed : kFixityFree;
    ZRV2_d_node* d = kit(a, b, DISTANCE);
    if (!c.a_active) d->first_link()->deactivate();
    if (!c.b_active) d->second_link()->deactivate();
    ZRV2_auto_reset_flag blocked(pool());
    if (c.blocked) blocked.mark(d);
    EXPECT_EQ(zrv2_lc_may_follow_link(d->first_link(), &blocked, 1, 0), c.backward);
    EXPECT_EQ(zrv2_lc_may_follow_link(d->first_link(), &blocked, 1, 1), c.forward);
  }
}

// The group search from A: geometry that A was placed from joins it; geometry placed from A joins
// only once derived geometry takes part; a neighbour not placed yet in this pass is left out
// without giving up.
TEST_F(LastChanceTest, GroupSearchTakesDependantsOnlyInDerivedModeAndSkipsUnplacedNeighbours) {
  struct Case {
    const char* name;
    bool b_placed_from_a;
    int derived_mode;
    int b_status;
    bool b_collected;
  };
  const Case cases[] = {
      {"A placed from B", false, 0, WELL_DEF, true},
      {"B placed from A", true, 0, WELL_DEF, false},
      {"B placed from A, derived mode", true, 1, WELL_DEF, true},
      {"A placed from B, B not placed yet", false, 0, RESOLVED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* a = placed_point(0, 0);
    ZRV2_g_node* b = placed_point(1, 0, c.b_status);
    ZRV2_d_node* d = kit(a, b, DISTANCE);
    (c.b_placed_from_a ? d->second_link() : d->first_link())->deactivate();
    ZRV2_auto_reset_flag collection(pool());
    ZRV2_auto_reset_flag visited(pool());
    ZRV2_stack<ZRV2_node> working_group, working_held, working_values, working_renormalise;
    {
      ZRV2_last_chance_data data(pool());
      data.working_group = &working_group;
      data.working_held = &working_held;
      data.working_values = &working_values;
      data.working_renormalise = &working_renormalise;
      data.collection_mark = &collection;
      data.visited_mark = &visited;
      data.derived_mode = c.derived_mode;
      a->search_recursive(&data, nullptr, 1, 1);
      EXPECT_EQ(data.ok, 1);
    }
    EXPECT_TRUE(holds(working_group, a));
    EXPECT_EQ(holds(working_group, b), c.b_collected);
    EXPECT_EQ(holds(working_values, d), c.b_collected);
    EXPECT_TRUE(working_held.empty());
    collection.clear_mark(a);
    collection.clear_mark(b);
    collection.clear_mark(d);
    visited.clear_mark(a);
    visited.clear_mark(b);
  }
}

TEST_F(LastChanceTest, QuerySearchStopsAtTheFirstNodeCarryingTheTarget) {
  ZRV2_g_node* a = placed_point(0, 0);
  ZRV2_g_node* b = placed_point(1, 0);
  ZRV2_g_node* c = placed_point(2, 0);
  ZRV2_d_node* ab = kit(a, b, DISTANCE);
  ab->first_link()->deactivate();
  ZRV2_d_node* bc = kit(b, c, DISTANCE);
  bc->first_link()->deactivate();
  ZRV2_auto_reset_flag target(pool());
  target.mark(c);
  ZRV2_lc_query_dep_data query(pool());
  query.target_mark = &target;
  a->search_recursive(&query, nullptr, 1, 1);
  EXPECT_EQ(query.found, 1);
  ZRV2_lc_query_dep_data none(pool());
  ZRV2_auto_reset_flag empty_target(pool());
  none.target_mark = &empty_target;
  a->search_recursive(&none, nullptr, 1, 1);
  EXPECT_EQ(none.found, 0);
}

}  // namespace

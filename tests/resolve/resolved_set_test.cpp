// The resolved set: its governing links and state, the links used for codes and placement, the
// placement without links, the chain operations and the nested solve by bisection.

#include <vector>

#include "compute_fixture.h"
#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node_subclasses.h"
#include "resolve/resolved_set.h"

namespace {

using compute_test::ComputeFixture;

class ResolvedSetTest : public ComputeFixture {
 protected:
  ZRV2_resolved_set* make_set(std::initializer_list<ZRV2_d_node*> constraints, int relation = 0) {
    // The set copies the stack top first: push in reverse so that it keeps the order given here.
    std::vector<ZRV2_d_node*> given(constraints);
    ZRV2_stack<ZRV2_h_node> links;
    for (auto it = given.rbegin(); it != given.rend(); ++it) links.push((*it)->first_link());
    return new ZRV2_resolved_set(links, &list, relation, &dimension_system, ctx());
  }
};

TEST_F(ResolvedSetTest, EmptyLinkStackGivesASetThatCannotBeResolved) {
  ZRV2_resolved_set* set = make_set({});
  EXPECT_EQ(set->kind(), kGKindNotGeometry);
  EXPECT_EQ(set->state(), 0);
  EXPECT_EQ(set->link_count(), 0);
  EXPECT_EQ(set->resolve_set(&list), 0);
  EXPECT_TRUE(set->is_internal());
  EXPECT_EQ(set->resolving_group_kind(), 5);
}

TEST_F(ResolvedSetTest, StateAndTranslatingFlagFromTheLinks) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_d_node* d2 = constraint(a, point(0, 5), DISTANCE);
  ZRV2_resolved_set* ordinary = make_set({d1, d2}, 0);
  EXPECT_EQ(ordinary->state(), 1);
  EXPECT_EQ(ordinary->translating, 0);
  EXPECT_EQ(ordinary->reference_circle(), nullptr);
  ZRV2_resolved_set* translating = make_set({d1}, 2);
  EXPECT_EQ(translating->translating, 1);
  EXPECT_TRUE(ordinary->holds_constraint(d2));
  EXPECT_FALSE(translating->holds_constraint(d2));
}

TEST_F(ResolvedSetTest, ParameterValueLinkTakesTheThirdPlace) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* pv = constraint(a, point(1, 1), PARAMETER_VALUE);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_d_node* d2 = constraint(a, point(0, 5), DISTANCE);
  ZRV2_h_node* out[3] = {nullptr, nullptr, nullptr};
  ZRV2_resolved_set* set = make_set({pv, d1, d2});
  EXPECT_EQ(set->link(0), pv->first_link());
  EXPECT_EQ(set->gather_links(out), 3);
  EXPECT_EQ(out[0], d1->first_link());
  EXPECT_EQ(out[1], d2->first_link());
  EXPECT_EQ(out[2], pv->first_link());
  // With one other link the PARAMETER_VALUE link is left out.
  EXPECT_EQ(make_set({pv, d1})->gather_links(out), 1);
  EXPECT_EQ(out[0], d1->first_link());
}

TEST_F(ResolvedSetTest, ChainOperationsSwitchTheGoverningLinks) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_resolved_set* set = make_set({d1});
  set->release_chain_nodes();
  EXPECT_FALSE(d1->first_link()->is_active());
  set->reattach_chain_nodes();
  EXPECT_TRUE(d1->first_link()->is_active());
}

TEST_F(ResolvedSetTest, PlacementOfASetNotResolvedOnlyMarksIt) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_resolved_set* set = make_set({constraint(a, point(5, 0), DISTANCE)});
  set->set_status(UNRESOLVED, 0);
  EXPECT_EQ(evaluate(set), 1);
  EXPECT_EQ(set->status, UNRESOLVED);
}

TEST_F(ResolvedSetTest, InProgressSetWithOneLinkIsPlacedWithoutIt) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_resolved_set* set = make_set({constraint(a, point(5, 0), DISTANCE)});
  set->set_status(RESOLVED, 0);
  set->set_in_progress(1);
  EXPECT_EQ(evaluate(set), 1);
  EXPECT_EQ(set->status, UNDER_DEF);
  EXPECT_EQ(set->in_progress(), 0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(ResolvedSetTest, SetPlacedByAnEarlierPassIsPlacedAgain) {
  // The second compute pass places the members again; the set must follow them, not stay put.
  ZRV2_g_node* a = point(0, 0);
  ZRV2_resolved_set* set = make_set({constraint(a, point(5, 0), DISTANCE)});
  set->set_status(UNDER_DEF, 0);
  set->set_in_progress(1);
  EXPECT_EQ(evaluate(set), 1);
  EXPECT_EQ(set->in_progress(), 0);
  EXPECT_EQ(set->status, UNDER_DEF);
}

TEST_F(ResolvedSetTest, NestedSolveRefusesToNest) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_resolved_set* set = make_set({d1});
  set->set_status(RESOLVED, 0);
  ZRV2_stack<ZRV2_h_node> scaling;
  scaling.push(d1->first_link());
  ctx()->set_solve_nesting = 1;
  EXPECT_EQ(set->evaluate_with_scaling_released(scaling, 0, 0), 0);
  EXPECT_EQ(ctx()->set_solve_nesting, 1);
  ctx()->set_solve_nesting = 0;
  set->set_in_progress(1);
  EXPECT_EQ(set->evaluate_with_scaling_released(scaling, 0, 0), 0);
  EXPECT_EQ(ctx()->set_solve_nesting, 0);
}

TEST_F(ResolvedSetTest, FailedNestedSolveClearsTheInProgressFlag) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_d_node* d2 = constraint(a, point(0, 5), DISTANCE);
  ZRV2_resolved_set* set = make_set({d1, d2});
  set->set_status(RESOLVED, 0);
  ZRV2_stack<ZRV2_h_node> scaling;
  scaling.push(d2->first_link());
  // The placement by the remaining link fails; the set must not stay "in progress", or every later
  // pass would place it from one link fewer.
  const int placed = set->evaluate_with_scaling_released(scaling, 0, 0);
  EXPECT_EQ(set->in_progress(), 0);
  EXPECT_EQ(ctx()->set_solve_nesting, 0);
  if (placed == 0) {
    EXPECT_EQ(set->status, UNDER_DEF);
  }
}

// Resolution hands the governing constraints to the set: each becomes RESOLVED with its far link
// stood down, its member records the set as its resolver and is filed in the given list, the
// governing links stand down and the set is RESOLVED with a solution code.
TEST_F(ResolvedSetTest, ResolutionHandsTheGoverningConstraintsToTheSet) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* p = point(5, 0);
  ZRV2_g_node* q = point(0, 5);
  ZRV2_d_node* d1 = constraint(a, p, DISTANCE);
  ZRV2_d_node* d2 = constraint(a, q, DISTANCE);
  ZRV2_resolved_set* set = make_set({d1, d2});
  ASSERT_EQ(set->state(), 1);
  ZRV2_ds_g_node_list resolved{&dimension_system};
  ASSERT_EQ(set->resolve_set(&resolved), 1);
  EXPECT_EQ(set->status, RESOLVED);
  EXPECT_NE(set->solution_choice, -1);
  for (ZRV2_d_node* d : {d1, d2}) {
    EXPECT_EQ(d->status, RESOLVED);
    EXPECT_FALSE(d->first_link()->is_active()) << "the governing link stands down";
    EXPECT_FALSE(d->first_link()->partner->is_active()) << "the far link stands down";
  }
  EXPECT_EQ(a->resolving_owner, set);
  EXPECT_EQ(a->owner_list, &resolved);
  EXPECT_NE(p->owner_list, &resolved) << "a far node is queued again, not filed";
  for (ZRV2_g_node* g : {a, p, q}) g->move_to_list(&list, nullptr);
}

// More than three links, or three that are not two of one equality group and a third, cannot be
// placed in closed form: state 0, and resolution refuses.
TEST_F(ResolvedSetTest, TooManyLinksLeaveTheSetUnresolvable) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d1 = constraint(a, point(5, 0), DISTANCE);
  ZRV2_d_node* d2 = constraint(a, point(0, 5), DISTANCE);
  ZRV2_d_node* d3 = constraint(a, point(5, 5), DISTANCE);
  ZRV2_d_node* d4 = constraint(a, point(-5, 5), DISTANCE);
  for (ZRV2_resolved_set* set : {make_set({d1, d2, d3}), make_set({d1, d2, d3, d4})}) {
    EXPECT_EQ(set->state(), 0);
    EXPECT_EQ(set->resolve_set(&list), 0);
    EXPECT_NE(d1->status, RESOLVED) << "nothing handed over";
    EXPECT_TRUE(d1->first_link()->is_active());
  }
}

// Free circles governed by links that do not act on their centres (tangencies): the first that can
// place its cluster makes the set a cluster placed through that circle (state 2); a second free
// circle of another class leaves the set nothing to place in closed form (state 0, refused).
TEST_F(ResolvedSetTest, FreeCirclesGovernedOffTheirCentres) {
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(5, 0, 1);
  ZRV2_d_node* t1 = constraint(c1, line(0, 1, 1, 0), TANGENT);
  ZRV2_d_node* t2 = constraint(c2, line(0, -1, 1, 0), TANGENT);
  ASSERT_TRUE(c1->is_unconstrained_circle());
  ZRV2_resolved_set* one = make_set({t1}, 0);
  EXPECT_EQ(one->state(), 2);
  EXPECT_EQ(one->reference_circle(), c1);
  ZRV2_resolved_set* two = make_set({t1, t2}, 0);
  EXPECT_EQ(two->state(), 0);
  EXPECT_EQ(two->resolve_set(&list), 0);
  // Through relation 2 (a directed distance) no circle cluster is placed: an ordinary group.
  EXPECT_EQ(make_set({t1}, 2)->state(), 1);
}

// A set marked modified with one scaling constraint bisects the constraint's scale value from the
// measured value (5, between its ends) towards the required one (2, the ring partner's length). With
// one link, the in-progress placements use no link and every trial succeeds, so the value halves its
// distance to 2 until that is within 2 x 1e-5: 18 trials, ending at 2 + 3 / 2^18. A set not modified,
// or two scaling constraints, take the plain evaluation: the scale value is left alone. Each way the
// scaling mode is off afterwards and the nesting counter back at 0.
TEST_F(ResolvedSetTest, ModifiedSetBisectsTheScaleValueOfItsOneScalingConstraint) {
  struct Case {
    const char* name;
    bool modified;
    int scaling_links;
    double scale_value;
  } cases[] = {{"modified, one scaling constraint", true, 1, 2.0 + 3.0 / (1 << 18)},
               {"not modified", false, 1, 7.0},
               {"two scaling constraints", true, 2, 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = point(3, 4);
    auto* const scaled = new ZRV2_renormalise_d_node(DISTANCE, a, b, &dims);
    scaled->link_renormalised(new ZRV2_renormalise_d_node(DISTANCE, point(1, 1), point(1, 3), &dims));
    auto* const s = new ZRV2_scaling_d_node(scaled, &dims);
    auto* const other = new ZRV2_scaling_d_node(scaled, &dims);
    ASSERT_NEAR(s->required_value(), 2.0, 1e-12);
    s->set_scale_value(7.0);
    ZRV2_resolved_set* const set = make_set({s});
    set->set_status(RESOLVED, 0);
    if (c.modified) set->flags |= ZRV2_g_node::kModifiedFlag;
    ZRV2_stack<ZRV2_h_node> scaling;
    scaling.push(s->first_link());
    if (c.scaling_links == 2) scaling.push(other->first_link());
    EXPECT_EQ(set->evaluate_with_scaling_released(scaling, 0, 0), 1);
    EXPECT_NEAR(s->get_scale_value(), c.scale_value, 1e-12);
    EXPECT_EQ(s->get_renormalise_mode(), 0);
    EXPECT_EQ(ctx()->set_solve_nesting, 0);
    EXPECT_EQ(set->in_progress(), 0);
    EXPECT_EQ(set->status, UNDER_DEF);
  }
}

// A failed resolved set brings the geometry behind its governing links as the first group of a
// last-chance attempt (not the far ends, not itself), the first link's geometry as the seed; a member
// held fixed refuses the set, and a set without links starts nothing.
TEST_F(ResolvedSetTest, AFailedSetCollectsTheGeometryOfItsGoverningLinks) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(4, 0);
  ZRV2_g_node* far_a = point(5, 0);
  ZRV2_g_node* far_b = point(0, 5);
  ZRV2_resolved_set* set = make_set({constraint(a, far_a, DISTANCE), constraint(b, far_b, DISTANCE)});
  for (ZRV2_g_node* g : {a, b, far_a, far_b}) g->status = WELL_DEF;
  const auto collect = [&](ZRV2_resolved_set* failed, ZRV2_g_node** seed) {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_node> stack;
    const int answer = failed->visit_for_collection(mark, stack, seed);
    std::vector<ZRV2_node*> out;
    for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
    return std::pair{answer, out};
  };
  EXPECT_TRUE(set->is_collectable());
  ZRV2_g_node* seed = nullptr;
  const auto [answer, stack] = collect(set, &seed);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE((stack[0] == a && stack[1] == b) || (stack[0] == b && stack[1] == a));
  EXPECT_EQ(seed, a);
  b->fixity = kFixityFixed;
  EXPECT_EQ(collect(set, nullptr).first, 0);
  EXPECT_EQ(collect(make_set({}), nullptr).first, 0);
}

}  // namespace

// The resolution state machine: the constraint census, the method choice on small systems of
// points, lines and circles, the queue levels, and the re-queueing after a resolution.

#include <gtest/gtest.h>

#include "nodes/end_link_walk.h"
#include "prune/constraint_census.h"
#include "resolve/method_choice.h"
#include "resolve/resolution_state.h"
#include "resolution_fixture.h"

namespace {

using resolution_test::ResolutionTest;

// A node whose method is scripted, for the queue-level table.
class ScriptedMethodNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // The answer does not depend on geometry, inputs or look-ahead, so a test controls it entirely
  // through the field below. A null node_out is accepted.
  int find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) override {
    if (node_out != nullptr) *node_out = this;
    return method;
  }
  // Zero stands for no method, so a node that is not given a code cannot be resolved yet. Tests
  // may change it between calls, and the next call sees the new value.
  int method = 0;
};

// Adds nodes with a scripted method to the fixture, so that queue levels can be tested by method
// code without building a geometry that leads to each code.
class StateMachineTest : public ResolutionTest {
 protected:
  // The node is always of the point kind and starts on the unknown list, whatever the code.
  ScriptedMethodNode* scripted(int method_code) {
    auto* g = new ScriptedMethodNode(app.add_point(0, 0), &root()->unknown_list, kGKindPoint, &root()->counts, ctx(), 0,
                                     0, 0, 0);
    g->method = method_code;
    return g;
  }
};

// ---- census ----

TEST_F(ResolutionTest, CensusCountsEquationsByTheFreedomsTheyTake) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* m = line(0, 1, 1, 0);
  ZRV2_g_node* n = line(0, 2, 1, 0);
  ZRV2_g_node* p = point(0, 5);
  join(l, m, PARALLEL);
  join(l, n, PARALLEL);
  join(l, p, DISTANCE);
  ZRV2_constraint_census census(l);
  ZRV2_stack<ZRV2_h_node> links;
  census.collect(links);
  census.count();
  EXPECT_EQ(links.count(), 3u);
  // The line has two freedoms. The two PARALLEL constraints make up Ang = 2, and the single
  // DISTANCE supplies Pos = 1 and is the only one that enters E.
  EXPECT_EQ(census.F, 2);
  EXPECT_EQ(census.Dd, 1);
  EXPECT_EQ(census.Pos, 1);
  EXPECT_EQ(census.Ang, 2);
  EXPECT_EQ(census.E, 1);  // angular equations are counted apart

  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* q = point(0, 0);
  ZRV2_g_node* e = circle(5, 0, 2);
  join(c, q, CONCENTRIC);
  join(c, e, EQUAL_RADIUS);
  ZRV2_constraint_census circle_census(c);
  circle_census.count();
  // The circle has three freedoms. The CONCENTRIC supplies both positional equations, and the
  // EQUAL_RADIUS supplies the one that counts under Sz and ER.
  EXPECT_EQ(circle_census.F, 3);
  EXPECT_EQ(circle_census.Sz, 1);
  EXPECT_EQ(circle_census.Pos, 2);
  EXPECT_EQ(circle_census.ER, 1);
  EXPECT_EQ(circle_census.Ctr, 2);  // only the CONCENTRIC acts on the centre
}

TEST_F(ResolutionTest, CensusStopsAtTheFirstDependenceOfWhichTheNodeIsTheSecondEnd) {
  ZRV2_g_node* spline_point = point(0, 0);
  ZRV2_g_node* other = point(1, 0);
  ZRV2_g_node* owner = point(2, 0);
  join(spline_point, other, DISTANCE);
  join(owner, spline_point, CP_DEPENDENCE);  // the newest link is first in the list
  ZRV2_constraint_census census(spline_point);
  census.count();
  EXPECT_EQ(census.DepN, 1);
  // The DISTANCE is older and lies behind the dependence in the list, so the walk ends before
  // reaching it and E stays 0.
  EXPECT_EQ(census.E, 0);
  EXPECT_EQ(method(spline_point), 0);  // a spline's control point waits for its spline
}

// ---- method choice ----

TEST_F(ResolutionTest, FreePointWithTwoDistancesIsPlainAndWithThreeIsNot) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(0, 4);
  join(p, a);
  join(p, b);
  ZRV2_g_node* named = nullptr;
  EXPECT_EQ(method(p, &named), 4);
  EXPECT_EQ(named, p);
  EXPECT_EQ(p->support_relation, 5);
  // A third distance makes three equations for the two freedoms of the point, so the plain method
  // no longer applies.
  join(p, point(5, 5));
  EXPECT_EQ(method(p), 0);
}

TEST_F(ResolutionTest, LineWithTwoAngularConstraintsAndADistanceHandsItsDirectionOff) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  join(l, line(0, 1, 1, 0), PARALLEL);
  // The partner is vertical, so this asks for the same horizontal direction as the PARALLEL above:
  // the two angular constraints agree, and the distance is left to fix the position.
  join(l, line(0, 2, 0, 1), PERPENDICULAR);
  join(l, point(0, 5), DISTANCE);
  EXPECT_EQ(method(l), 1);
}

TEST_F(ResolutionTest, FixedPointWaitsUntilItsFreePartnerIsResolved) {
  ZRV2_g_node* fixed = point(0, 0, true);
  ZRV2_g_node* free_point = point(1, 0);
  // The fixed point is given first, so first_link() below is its own end of the constraint and not
  // the partner's.
  ZRV2_d_node* d = join(fixed, free_point);
  EXPECT_EQ(method(fixed), 0);
  d->first_link()->deactivate();  // resolving the free point deactivates the fixed point's link
  EXPECT_EQ(method(fixed), 4);
}

TEST_F(ResolutionTest, UnresolvedMembersBlockTheMethodAndAreRequeued) {
  ZRV2_g_node* compound = point(0, 0);
  ZRV2_g_node* member = point(1, 0);
  ZRV2_g_node* done = point(2, 0);
  done->set_status(RESOLVED, 0);
  member->set_status(UNRESOLVED, 0);
  member->move_to_list(&root()->unresolved_list, nullptr);
  done->move_to_list(&root()->resolved_list, nullptr);
  // The member list ends with a null pointer. One member is still unresolved and the other is
  // resolved, which shows that a single unresolved member is enough to block the method.
  compound->unresolved_members = new ZRV2_g_node* [3] { member, done, nullptr };
  compound->move_to_list(&root()->unresolved_list, nullptr);
  EXPECT_EQ(method(compound), 0);
  // The null result does not mean that nothing happened: the unresolved member has been moved to
  // the given list, while the compound itself and the resolved member stay where they are.
  EXPECT_EQ(compound->requeue_for_resolution(&root()->unknown_list), nullptr);
  EXPECT_EQ(member->owner_list, &root()->unknown_list);
  EXPECT_EQ(done->owner_list, &root()->resolved_list);
  EXPECT_EQ(compound->owner_list, &root()->unresolved_list);
}

TEST_F(ResolutionTest, TwoInputsCoincideOnlyForExactlyTwoLinks) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(0, 4);
  a->location_class = b->location_class = 7;  // a and b are one location
  join(p, a);
  join(p, b);
  ZRV2_stack<ZRV2_h_node> inputs;
  ZRV2_constraint_census census(p);
  census.collect(inputs);
  EXPECT_EQ(p->two_inputs_coincide(&inputs, 4, 5), 1);
  EXPECT_EQ(p->two_inputs_coincide(nullptr, 4, 5), 0);
  join(p, c);
  // collect() adds to the stack. Without the clear it would hold the two old links plus three new
  // ones, and the check would fail on five inputs instead of three.
  inputs.clear();
  census.collect(inputs);
  EXPECT_EQ(p->two_inputs_coincide(&inputs, 4, 5), 0);
}

TEST_F(ResolutionTest, PointAtTwoDistancesFromOneLocationIsNotPlain) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(3, 0);
  // Apart from the position and this shared class, the setup matches the point with two distances
  // above, which does get method 4.
  a->location_class = b->location_class = 7;
  join(p, a);
  join(p, b);
  EXPECT_EQ(method(p), 0);  // two circles about one centre fix nothing
}

TEST_F(ResolutionTest, RadiusInputsByKind) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_constraint_census census(c);
  EXPECT_EQ(c->radius_inputs_ready(census), 1);
  // The census fields are written directly, without joining constraints, so the check is tested on
  // its own. Two equal-radius inputs are too many for a circle's one radius.
  census.ER = 2;
  EXPECT_EQ(c->radius_inputs_ready(census), 0);
  ZRV2_g_node* p = point();
  ZRV2_constraint_census point_census(p);
  // The kind of node decides here: a point has no radius to wait for, so the count does not
  // matter.
  point_census.Att = 5;
  EXPECT_EQ(p->radius_inputs_ready(point_census), 1);
}

TEST_F(ResolutionTest, CircleOnAPointAndALineIsPlain) {
  ZRV2_g_node* c = circle(0, 0, 1);
  join(c, point(1, 0), COINCIDENT);
  // The unit circle already passes through (1, 0) and touches the line y = -1, so both constraints
  // hold in the current position.
  join(c, line(0, -1, 1, 0), TANGENT);
  EXPECT_EQ(c->circle_method_by_partners(), 4);
}

// ---- queue levels ----

TEST_F(StateMachineTest, QueueLevelOfTheNonConstructiveMethods) {
  struct Case {
    int method;
    int level;
  };
  const Case cases[] = {{0, -1}, {3, 0}, {17, 0}, {18, 0}, {19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ScriptedMethodNode* g = scripted(c.method);
    // Both marks are set beforehand so that their clearing can be seen. They are cleared even for
    // method 0, where the level is -1.
    g->weight_valid = 1;
    g->flags |= 0x2u;
    EXPECT_EQ(g->mark_resolved(nullptr, 1, 1), c.level);
    EXPECT_EQ(g->resolution_method, c.method);
    EXPECT_EQ(g->weight_valid, 0);
    EXPECT_EQ(g->flags & 0x2u, 0u);
  }
}

// The generic path takes a node only when its placement can be chosen: a negative solution code
// leaves the node on its list with its status, its earlier code and its constraints as they were;
// a code resolves it, numbers it, files it at the head of the resolved list and settles the
// constraint to its partner (whose end goes inactive).
TEST_F(StateMachineTest, ResolveTakesTheNodeOnlyWhenASolutionCodeIsChosen) {
  // Also scripts the choice of the solution, so that the same setup can be run once with a refusal
  // and once with a code.
  class Coded : public ScriptedMethodNode {
   public:
    using ScriptedMethodNode::ScriptedMethodNode;
    int choose_solution(int*) override { return code; }
    int code = -1;
  };
  for (const int code : {-1, 3}) {
    SCOPED_TRACE(code);
    auto* const g = new Coded(app.add_point(0, 0), &root()->unknown_list, kGKindPoint, &root()->counts, ctx(), 0, 0,
                              0, 0);
    g->method = 4;
    g->code = code;
    ZRV2_g_node* const partner = point(1, 0);
    // The node under test is the first end, so second_link() below is the partner's end.
    ZRV2_d_node* const d = join(g, partner);
    g->set_status(UNRESOLVED, 0);
    g->move_to_list(&root()->unresolved_list, nullptr);
    // The earlier code 7 differs from both scripted codes, so the checks can tell a kept value
    // from a newly written one.
    g->set_solve_mark(7);
    const int before = root()->resolution_counter;
    const int resolved = g->resolve(&root()->resolved_list, &root()->unknown_list, nullptr);
    if (code < 0) {
      EXPECT_EQ(resolved, 0);
      EXPECT_EQ(g->status, UNRESOLVED);
      EXPECT_EQ(g->owner_list, &root()->unresolved_list);
      EXPECT_EQ(g->solution_choice, 7);
      EXPECT_NE(d->status, RESOLVED);
      EXPECT_TRUE(d->second_link()->is_active());
      EXPECT_EQ(root()->resolution_counter, before);
    } else {
      EXPECT_EQ(resolved, 1);
      EXPECT_EQ(g->status, RESOLVED);
      EXPECT_EQ(root()->resolved_list.head, g);
      EXPECT_EQ(g->solution_choice, code);
      // The node takes the counter's value from before the step, and the counter then moves on by
      // one, so successive resolutions get consecutive numbers.
      EXPECT_EQ(g->resolve_index, before);
      EXPECT_EQ(root()->resolution_counter, before + 1);
      EXPECT_EQ(d->status, RESOLVED);
      EXPECT_FALSE(d->second_link()->is_active());
    }
  }
}

TEST_F(StateMachineTest, CircleResolvedByItsRadiusWaitsForAClassifiableCoincidentPartner) {
  // Both nodes are points by kind; the case rests on method code 2 and the COINCIDENT constraint,
  // not on a real circle.
  ScriptedMethodNode* c = scripted(2);
  ScriptedMethodNode* partner = scripted(0);
  join(c, partner, COINCIDENT);
  EXPECT_EQ(c->mark_resolved(nullptr, 1, 1), 0);
  // Giving the partner a method is the only change, and the same call now yields 2 instead of 0.
  // The partner's method is thus asked again each time and not remembered.
  partner->method = 4;
  EXPECT_EQ(c->mark_resolved(nullptr, 1, 1), 2);
}

TEST_F(ResolutionTest, NegligibleLevel1ValueFollowsTheFreedomAnalysis) {
  ZRV2_g_node* g = point();
  struct Case {
    int analysis;
    double value;
    int negligible;
  };
  const double angular = ctx()->angular_resolution;
  // Outside the analysis the limit scales with the angular resolution and lies between half and
  // twice that value. Inside it the limit lies between 5e-9 and 2e-8.
  const Case cases[] = {{0, angular * 0.5, 1}, {0, angular * 2.0, 0}, {1, 5e-9, 1}, {1, 2e-8, 0}};
  for (const Case& c : cases) {
    root()->set_foa_flag(c.analysis);
    g->set_solve_value(c.value);
    EXPECT_EQ(g->level_1_value_negligible(), c.negligible) << c.analysis << " " << c.value;
  }
  root()->set_foa_flag(0);
}

// A point that a plain method places: outside the freedom analysis it is resolvable at level 0 at
// once; inside, only while its level-1 value is not negligible. The classification drops a value
// stored before, so the value is computed afresh (two distances at a right angle: well apart); asked
// directly, a valid value is kept as it stands.
TEST_F(ResolutionTest, LevelZeroInTheFreedomAnalysisReadsAFreshLevel1Value) {
  struct Case {
    const char* what;
    int analysis;
    int weight_valid;
  };
  const Case cases[] = {
      {"outside the analysis", 0, 0},
      {"inside the analysis", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* p = point(0, 0);
    join(p, point(3, 0));
    join(p, point(0, 4));
    root()->set_foa_flag(c.analysis);
    p->set_solve_value(1e-12);  // stale and negligible
    EXPECT_EQ(p->resolvable_at_level_0(), 1);
    EXPECT_EQ(p->weight_valid, c.weight_valid);
    if (c.analysis != 0) {
      // Any result above 0.5 proves a new computation, since the value stored before was 1e-12.
      EXPECT_GT(p->cached_method_weight, 0.5);
    }
    // Storing a value also marks it valid, so the next call reports success and leaves 1e-12 in
    // place, however small it is.
    p->set_solve_value(1e-12);
    EXPECT_EQ(p->ensure_level_1_value(), 1);
    EXPECT_EQ(p->cached_method_weight, 1e-12);
    // Only the validity mark is dropped and the number 1e-12 is still stored, so the larger value
    // afterwards shows that the mark alone triggers the computation.
    p->weight_valid = 0;
    EXPECT_EQ(p->ensure_level_1_value(), 1);
    EXPECT_GT(p->cached_method_weight, 0.5);
  }
  root()->set_foa_flag(0);
}

// ---- after a resolution ----

TEST_F(ResolutionTest, ResolvedNodeMarksItsConstraintsAndDeactivatesThePartnerLinks) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_d_node* plain = join(a, b);
  ZRV2_d_node* implied = join(a, c);
  // The flag must be set before the call below. It keeps the constraint from being marked
  // resolved, but the partner's end is deactivated all the same.
  implied->d_flags |= ZRV2_d_node::kHeld;
  a->mark_dimensions_resolved();
  EXPECT_EQ(plain->status, RESOLVED);
  EXPECT_NE(implied->status, RESOLVED);
  EXPECT_TRUE(plain->first_link()->is_active());
  EXPECT_FALSE(plain->second_link()->is_active());
  EXPECT_FALSE(implied->second_link()->is_active());
}

TEST_F(ResolutionTest, FixedNodeHandsItsConstraintsToTheNodeItIsIdenticalWith) {
  ZRV2_g_node* n = point(0, 0, true);
  ZRV2_g_node* f = point(0, 0, true);
  ZRV2_g_node* p = point(3, 0);
  ZRV2_d_node* identity = join(n, f, COINCIDENT);
  // The rest of the test relies on this flag, so it stops here if the COINCIDENT was not
  // recognised as an identity.
  ASSERT_TRUE(identity->test_flag(ZRV2_d_node::kIdentity));
  ZRV2_d_node* distance = join(n, p);
  n->mark_dimensions_resolved();
  EXPECT_EQ(distance->first_end_node(), f);  // the DISTANCE now runs from f
  EXPECT_EQ(distance->second_end_node(), p);
  EXPECT_EQ(identity->status, RESOLVED);
  EXPECT_FALSE(identity->second_link()->is_active());
  // Only n's own end of the identity is still active; the distance has moved to f and no longer
  // counts here.
  EXPECT_EQ(n->end_links->active_count, 1);
}

TEST_F(ResolutionTest, UpdateNeighboursRequeuesPartnersThatNowHaveAMethod) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  join(a, b);
  b->move_to_list(&root()->unresolved_list, nullptr);
  a->set_status(RESOLVED, 0);
  // This step deactivates b's end of the distance, and the neighbours are updated only after it,
  // when b is no longer held back by that constraint.
  a->mark_dimensions_resolved();
  a->update_neighbours(&root()->unknown_list);
  EXPECT_EQ(b->owner_list, &root()->unknown_list);
}

TEST_F(ResolutionTest, CircleOnATangentAndAConcentricRequeuesItsCentrePointInEitherOrder) {
  // New links go to the head of the list, so the two orders make the circle's links come up in
  // opposite sequence.
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    ZRV2_g_node* resolved = point(9, 9);
    ZRV2_g_node* c = circle(0, 0, 1);
    ZRV2_g_node* l = line(0, -1, 1, 0);
    ZRV2_g_node* centre = point(0, 0);
    if (order == 0) {
      join(c, l, TANGENT);
      join(c, centre, CONCENTRIC);
    } else {
      join(c, centre, CONCENTRIC);
      join(c, l, TANGENT);
    }
    // The resolved point is joined to the circle alone. The centre point can therefore be reached
    // only through the circle's CONCENTRIC constraint.
    join(resolved, c, DISTANCE);
    for (ZRV2_g_node* g : {c, l, centre}) {
      g->set_status(UNRESOLVED, 0);
      g->move_to_list(&root()->unresolved_list, nullptr);
    }
    resolved->set_status(RESOLVED, 0);
    resolved->mark_dimensions_resolved();
    resolved->update_neighbours(&root()->unknown_list);
    EXPECT_EQ(c->owner_list, &root()->unknown_list);
    EXPECT_EQ(centre->owner_list, &root()->unknown_list);
    // The tangent line is also a partner of the circle but is not queued again, so the update does
    // not spread to every partner.
    EXPECT_EQ(l->owner_list, &root()->unresolved_list);
  }
}

TEST_F(ResolutionTest, DropUnusedInputsKeepsTheOrderOfTheRest) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_d_node* first = join(p, point(1, 0));
  // An equal radius has no use for a point, so this is the input to be dropped; it sits between
  // the two distances to expose any change of order.
  join(p, point(2, 0), EQUAL_RADIUS);
  ZRV2_d_node* last = join(p, point(3, 0));
  ZRV2_stack<ZRV2_h_node> inputs;
  ZRV2_constraint_census(p).collect(inputs);
  ASSERT_EQ(inputs.count(), 3u);
  zrv2_drop_unused_inputs(inputs);
  ASSERT_EQ(inputs.count(), 2u);
  // The newest constraint heads the list, so it was pushed first and lies at the bottom.
  EXPECT_EQ(zrv2_walk::constraint_of(inputs.at(0)), first);
  // Index 0 is the top of the stack, so the newest distance, pushed first, comes after the older
  // one.
  EXPECT_EQ(zrv2_walk::constraint_of(inputs.at(1)), last);
}

}  // namespace

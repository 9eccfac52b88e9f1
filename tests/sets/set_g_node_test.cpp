// The rigid set node: membership through the dimension system, member counts and fixity, the
// registration array, erase, the resolution-method rule, resolution in place, transforms and the
// statuses passed to members.

#include <cmath>

#include "evaluate/model_statistics.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "nodes/graph_walk_fixture.h"
#include "graph/split_markers.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "geometry/dimensions/value_holders.h"
#include "sets/set_g_node.h"

namespace {

class SetNodeTest : public graph_test::GraphTest {
 protected:
  // A point whose geometry has read the application's position.
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) {
    ZRV2_g_node* g = graph_test::GraphTest::point(x, y);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_set_g_node* make_set() { return new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1); }
  ZRV2_set_g_node* set_of(std::initializer_list<ZRV2_g_node*> members) {
    ZRV2_set_g_node* s = make_set();
    for (ZRV2_g_node* m : members) EXPECT_TRUE(dimension_system.move_to_set(m, s));
    s->count_fixed_members();
    return s;
  }
  // The split marker a cut left at the head of its target list.
  static ZRV2_split_marker_g_node* marker_in(const ZRV2_node_list& target) {
    ZRV2_g_node* const head =
        target.head != nullptr ? static_cast<ZRV2_g_node*>(target.head)->as_split_marker() : nullptr;
    return static_cast<ZRV2_split_marker_g_node*>(head);
  }
  // Ends a cut made by a test: the marker restores the set; the set and the members it had cut off
  // go back to the fixture's list.
  void undo_cut(ZRV2_split_marker_g_node* marker, ZRV2_set_g_node* s, std::initializer_list<ZRV2_g_node*> cut_off) {
    marker->discard();
    for (ZRV2_g_node* m : cut_off) m->move_to_list(&list, nullptr);
    s->move_to_list(&list, nullptr);
  }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->point_position(p, 1);
    return p;
  }
};

TEST_F(SetNodeTest, MembershipFollowsMoveToSetAndEraseReturnsMembers) {
  ZRV2_g_node* p = point(1, 0);
  ZRV2_g_node* q = point(0, 1);
  ZRV2_set_g_node* s = set_of({p, q});
  EXPECT_EQ(s->kind(), kGKindSet);
  EXPECT_EQ(s->as_set_g_node(), s);
  EXPECT_EQ(zrv2_as_set(s), s);
  EXPECT_EQ(zrv2_as_set(p), nullptr);
  EXPECT_EQ(s->member_list()->count(), 2);
  EXPECT_EQ(p->containing_set(0), s);
  EXPECT_EQ(p->containing_set(1), s);
  EXPECT_EQ(p->holding_set(), s);
  EXPECT_EQ(s->registered_count(), 2);
  // Members find the system through their set.
  EXPECT_EQ(p->dimension_system(), s->dimension_system());

  // Leaving the set unregisters.
  EXPECT_TRUE(dimension_system.move_to_set(q, nullptr));
  EXPECT_EQ(q->holding_set(), nullptr);
  EXPECT_EQ(s->registered_count(), 1);
  EXPECT_EQ(s->member_list()->count(), 1);

  s->erase();
  // The member is back in the list that held the set and no longer refers to it.
  EXPECT_EQ(p->owner_list, &list);
  EXPECT_TRUE(p->is_linked());
  EXPECT_EQ(p->holding_set(), nullptr);
  EXPECT_EQ(p->containing_set(0), nullptr);
}

TEST_F(SetNodeTest, FixedMemberCountsDecideFixityAndFreedoms) {
  struct Case {
    const char* name;
    std::vector<int> kinds;   // member kinds
    std::vector<int> fixity;  // member fixities
    int fixed, frozen;
    bool sole;
    bool is_fixed;
    int fixed_or_frozen;
    int held;
  } cases[] = {
      {"empty", {}, {}, 0, 0, false, false, 0, 0},
      {"one fixed point", {kGKindPoint, kGKindLine}, {kFixityFixed, kFixityFree}, 1, 0, true, true, 0, 2},
      {"one fixed line", {kGKindLine}, {kFixityFixed}, 1, 0, true, true, 0, 2},
      {"one fixed circle", {kGKindCircle}, {kFixityFixed}, 1, 0, true, true, 0, 2},
      {"two fixed points", {kGKindPoint, kGKindPoint}, {kFixityFixed, kFixityFixed}, 2, 0, false, true, 1, 3},
      {"frozen only", {kGKindPoint}, {kFixityFrozen}, 0, 1, false, false, 0, 0},
      // A fixed member without a freedom left to the set (not a point, line or circle) holds it.
      {"one fixed ellipse", {kGKindEllipse, kGKindPoint}, {kFixityFixed, kFixityFree}, 1, 0, true, true, 1, 3},
  };
  for (const Case& c : cases) {
    std::vector<ZRV2_g_node*> members;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      ZRV2_g_node* g = c.kinds[i] == kGKindPoint     ? point(double(i), 0.0)
                       : c.kinds[i] == kGKindLine    ? line(1.0, double(i))
                       : c.kinds[i] == kGKindEllipse ? add(app.add_circle(0, 0, 1), kGKindEllipse)
                                                     : circle();
      ASSERT_EQ(g->kind(), c.kinds[i]) << c.name;
      g->fixity = c.fixity[i];
      members.push_back(g);
    }
    ZRV2_set_g_node* s = make_set();
    for (ZRV2_g_node* m : members) ASSERT_TRUE(dimension_system.move_to_set(m, s));
    s->count_fixed_members();
    EXPECT_EQ(s->fixed_member_count(), c.fixed) << c.name;
    EXPECT_EQ(s->frozen_member_count(), c.frozen) << c.name;
    EXPECT_EQ(s->sole_fixed_member() != nullptr, c.sole) << c.name;
    EXPECT_EQ(s->is_fixed(), c.is_fixed) << c.name;
    EXPECT_EQ(s->is_fixed_or_frozen(), c.fixed_or_frozen) << c.name;
    int open = -1;
    EXPECT_EQ(s->freedom_split(&open), c.held) << c.name;
    EXPECT_EQ(open, 3 - c.held) << c.name;
    s->erase();
  }
}

TEST_F(SetNodeTest, EmptySetAverageIsOriginAndMembersAverage) {
  ZRV2_set_g_node* s = make_set();
  ZRV2_vector_2d origin = s->average_member_position();
  EXPECT_EQ(origin.x, 0.0);
  EXPECT_EQ(origin.y, 0.0);
  dimension_system.move_to_set(point(2, 0), s);
  dimension_system.move_to_set(point(0, 4), s);
  ZRV2_vector_2d mean = s->average_member_position();
  EXPECT_NEAR(mean.x, 1.0, 1e-12);
  EXPECT_NEAR(mean.y, 2.0, 1e-12);
}

TEST_F(SetNodeTest, RegistrationGrowsByFourThirdsAndKeepsNoDuplicates) {
  ZRV2_set_g_node* s = make_set();
  ZRV2_g_node* n[6];
  for (ZRV2_g_node*& g : n) g = point();
  // Nodes register through join_set, so that erasing one unregisters it.
  s->add_attached_node(nullptr);
  EXPECT_EQ(s->registered_capacity(), 0);
  n[0]->join_set(s);
  s->add_attached_node(n[0]);
  EXPECT_EQ(s->registered_count(), 1);
  EXPECT_EQ(s->registered_capacity(), 2);
  const int expected_capacity[] = {2, 3, 4, 5};
  for (int i = 1; i < 5; ++i) {
    n[i]->join_set(s);
    EXPECT_EQ(s->registered_capacity(), expected_capacity[i - 1]) << i;
  }
  EXPECT_EQ(s->registered_count(), 5);
  // Full (count 5 of 5): removed in place.
  s->remove_attached_node(n[2]);
  EXPECT_EQ(s->registered_count(), 4);
  EXPECT_EQ(s->registered_capacity(), 5);
  EXPECT_EQ(s->registered_at(2), n[3]);
  // 4 of 5 is above three quarters: in place again; 3 of 5 is not: reallocated to 5 * 7 / 8 = 4.
  s->remove_attached_node(n[0]);
  EXPECT_EQ(s->registered_capacity(), 5);
  s->remove_attached_node(n[5]);  // absent: the array shrinks, the count stays
  EXPECT_EQ(s->registered_count(), 3);
  EXPECT_EQ(s->registered_capacity(), 4);
  EXPECT_EQ(s->registered_at(0), n[1]);
  EXPECT_EQ(s->registered_at(1), n[3]);
  EXPECT_EQ(s->registered_at(2), n[4]);
}

TEST_F(SetNodeTest, ResolutionMethodRule) {
  // Empty set: in place; NOT_RESOLVABLE: never.
  ZRV2_set_g_node* empty = make_set();
  EXPECT_EQ(empty->find_resolution_method(), 4);
  empty->status = NOT_RESOLVABLE;
  EXPECT_EQ(empty->find_resolution_method(), 0);
  EXPECT_EQ(empty->mark_resolved(), -1);

  // A free point held by one DISTANCE to outside geometry: one-point cut.
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* outside = point(5, 0);
  ZRV2_set_g_node* held = set_of({p, point(1, 1)});
  join(p, outside, DISTANCE);
  EXPECT_EQ(held->find_resolution_method(), 9);
  EXPECT_EQ(held->mark_resolved(), 0);
  EXPECT_EQ(held->resolution_method, 9);

  // The same set fixed: an anchor leaves it unresolvable.
  held->fixity = kFixityFixed;
  EXPECT_EQ(held->find_resolution_method(), 0);

  // A free set with two fixed members at different places and no outside equations: in place.
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  a->fixity = b->fixity = kFixityFixed;
  ZRV2_set_g_node* anchored = set_of({a, b});
  EXPECT_EQ(anchored->find_resolution_method(), 4);

  // Two anchors at the same place.
  ZRV2_g_node* c = point(7, 7);
  ZRV2_g_node* d = point(7, 7);
  c->fixity = d->fixity = kFixityFixed;
  ZRV2_set_g_node* same = set_of({c, d});
  EXPECT_EQ(same->find_resolution_method(), 0);

  // Free members without constraints are passed over.
  ZRV2_set_g_node* loose = set_of({point(), line()});
  EXPECT_EQ(loose->find_resolution_method(), 4);
}

// Angular holds on free member lines: the angular walk makes the first such line the second
// anchor. Two anchor lines of one direction class cannot pair, so the set is cut at its first
// anchor under the angular rule; of two classes they pair for the two-point cut. An angular hold
// left over after that leaves only the angular two-point cut, which two lines cannot make: the set
// waits.
TEST_F(SetNodeTest, AngularHoldsOnMemberLinesChooseTheCut) {
  struct Case {
    const char* name;
    int second_class;  // direction class of the line held by an angle
    bool third_line;   // a further member line held by an angle
    int method;
  } cases[] = {
      {"second anchor of the same class", 5, false, 10},
      {"second anchor of another class", 7, false, 11},
      {"an angular hold left over", 5, true, 0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* held = line();
    held->direction_class = 5;
    ZRV2_g_node* turned = line();
    turned->direction_class = c.second_class;
    ZRV2_set_g_node* s = c.third_line ? set_of({held, turned, line()}) : set_of({held, turned});
    join(held, point(3, 3), DISTANCE);
    join(turned, line(0.0, 1.0), ANGLE);
    if (c.third_line) join(static_cast<ZRV2_g_node*>(s->member_list()->head->prev), line(1.0, 1.0), ANGLE);
    EXPECT_EQ(s->find_resolution_method(), c.method) << c.name;
  }
}

TEST_F(SetNodeTest, ResolveInPlaceResolvesSetAndMembers) {
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* l = line();
  ZRV2_set_g_node* s = set_of({p, l});
  ZRV2_ds_g_node_list target{&dimension_system};
  ZRV2_ds_g_node_list queue{&dimension_system};
  const int before = dimension_system.resolution_counter;
  ASSERT_EQ(s->resolve(&target, &queue, &dims), 1);
  EXPECT_EQ(s->status, RESOLVED);
  EXPECT_EQ(p->status, RESOLVED);
  EXPECT_EQ(l->status, RESOLVED);
  EXPECT_EQ(s->owner_list, &target);
  EXPECT_EQ(s->resolve_index, before);
  EXPECT_EQ(s->solution_choice, 0);
  // Members stay in the set.
  EXPECT_EQ(p->containing_set(0), s);
  s->move_to_list(&list, nullptr);

  // A member held from outside at one point is cut off onto the queue; its split copy stays in the
  // set, and a one-point marker on the copy goes to the target list.
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point(2, 2);
  ZRV2_set_g_node* cut = set_of({q, r});
  join(q, point(9, 9), DISTANCE);
  EXPECT_EQ(cut->resolve(&target, &queue, &dims), 1);
  EXPECT_EQ(cut->resolution_method, 9);
  EXPECT_EQ(q->owner_list, &queue);
  EXPECT_EQ(r->containing_set(0), cut);
  ZRV2_g_node* copy = nullptr;
  for (ZRV2_node* n = cut->members->head; n != nullptr; n = n->next == cut->members->head ? nullptr : n->next)
    if (n->as_g_node()->get_split_original() == q) copy = n->as_g_node();
  ASSERT_NE(copy, nullptr);
  ZRV2_g_node* const marker =
      target.head != nullptr ? static_cast<ZRV2_g_node*>(target.head)->as_split_marker() : nullptr;
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(static_cast<ZRV2_split_marker_g_node*>(marker)->split_end_a(), copy);
  // Discarding the marker merges the copy back and erases both.
  static_cast<ZRV2_split_marker_g_node*>(marker)->discard();
  EXPECT_EQ(target.head, nullptr);
  for (ZRV2_node* n = cut->members->head; n != nullptr; n = n->next == cut->members->head ? nullptr : n->next)
    EXPECT_NE(n->as_g_node()->get_split_original(), q);
  q->move_to_list(&list, nullptr);
  cut->move_to_list(&list, nullptr);

  // A cut that cannot be made (a fixed set held from outside) leaves the set where it is.
  ZRV2_g_node* u = point();
  ZRV2_set_g_node* blocked = set_of({u, point(2, 2)});
  blocked->fixity = kFixityFixed;
  join(u, point(9, 9), DISTANCE);
  EXPECT_EQ(blocked->resolve(&target, &queue, &dims), 0);
  EXPECT_EQ(blocked->owner_list, &list);
}

// A one-point cut takes off the members fixed in their own right. A set with two fixed members
// answers fixed for every member; a free member without a hold from outside must still stay with
// the body (cut off too, it was placed on its own and the body came apart).
TEST_F(SetNodeTest, OnePointCutTakesOffOnlyMembersFixedInTheirOwnRight) {
  ZRV2_g_node* const f1 = point(0, 0);
  ZRV2_g_node* const f2 = point(4, 0);
  ZRV2_g_node* const r = point(2, 3);
  f1->fixity = kFixityFixed;
  f2->fixity = kFixityFixed;
  ZRV2_set_g_node* const s = set_of({f1, f2, r});
  ASSERT_EQ(r->is_fixed_or_frozen(), 1);
  join(f1, point(9, 9), DISTANCE);
  ZRV2_ds_g_node_list target{&dimension_system};
  ZRV2_ds_g_node_list queue{&dimension_system};
  ASSERT_EQ(s->split_at_one_point(0, &target, &queue, &dims), 1);
  EXPECT_EQ(f1->owner_list, &queue);
  EXPECT_EQ(f2->owner_list, &queue);
  EXPECT_EQ(r->containing_set(0), s);
  int copies = 0;
  for (ZRV2_node* n = s->members->head; n != nullptr; n = n->next == s->members->head ? nullptr : n->next)
    if (ZRV2_g_node* const original = n->as_g_node()->get_split_original(); original == f1 || original == f2) ++copies;
  EXPECT_EQ(copies, 2);
  ZRV2_split_marker_g_node* const marker = marker_in(target);
  ASSERT_NE(marker, nullptr);
  undo_cut(marker, s, {f1, f2});
}

// The second search of a two-point cut under the angular rule looks for a member held only by
// angles. Two fixed members at one place make the set answer fixed for every member, yet the body
// still turns about that place: the member line turned from outside must become the second anchor
// (skipped as fixed, the cut found none and the set was never resolved).
TEST_F(SetNodeTest, TwoPointCutFindsSecondAnchorInASetHeldAtOnePlace) {
  ZRV2_g_node* const f1 = point(0, 0);
  ZRV2_g_node* const f2 = point(0, 0);
  ZRV2_g_node* const edge = line(1, 0);
  f1->fixity = kFixityFixed;
  f2->fixity = kFixityFixed;
  // One place, as a coincidence between the two would class them.
  f1->location_class = 7;
  f2->location_class = 7;
  ZRV2_set_g_node* const s = set_of({f1, f2, edge});
  ASSERT_EQ(edge->is_fixed_or_frozen(), 1);
  join(edge, line(0, 1), ANGLE);
  ZRV2_ds_g_node_list target{&dimension_system};
  ZRV2_ds_g_node_list queue{&dimension_system};
  ASSERT_EQ(s->split_at_two_points(1, &target, &queue, &dims), 1);
  EXPECT_EQ(f1->owner_list, &queue);
  EXPECT_EQ(f2->owner_list, &queue);
  // A line under the angular rule is not copied: it stays in the set as the marker's second end.
  EXPECT_EQ(edge->containing_set(0), s);
  ZRV2_split_marker_g_node* const marker = marker_in(target);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->end_node(1), edge);
  EXPECT_EQ(marker->end_is_split(1), 0);
  undo_cut(marker, s, {f1, f2});
}

TEST_F(SetNodeTest, TransformToFollowsOrRefuses) {
  const auto shift = [](double dx, double dy) {
    ZRV2_transform_2d t;
    t.set_translation_xy(dx, dy);
    return t;
  };
  // A fixed set without fixed members composes the transform and keeps its support mode.
  ZRV2_g_node* p = point(1, 0);
  ZRV2_set_g_node* fixed = set_of({p});
  fixed->fixity = kFixityFixed;
  fixed->make_support_record();
  fixed->set_support_mode(5);
  fixed->transform_to(shift(2, 3), 0);
  EXPECT_NEAR(position(p).x, 3.0, 1e-12);
  EXPECT_NEAR(position(p).y, 3.0, 1e-12);
  EXPECT_EQ(fixed->support_mode(), 5);

  // A set whose only fixed member would move refuses the whole transform.
  ZRV2_g_node* anchor = point(0, 0);
  ZRV2_g_node* free_member = point(4, 0);
  anchor->fixity = kFixityFixed;
  ZRV2_set_g_node* pinned = set_of({anchor, free_member});
  pinned->make_support_record();
  pinned->set_support_mode(5);
  pinned->transform_to(shift(1, 0), 0);
  EXPECT_NEAR(position(free_member).x, 4.0, 1e-12);
  EXPECT_EQ(pinned->support_mode(), 5);

  // Without support mode 5 nothing happens.
  ZRV2_g_node* r = point(0, 0);
  ZRV2_set_g_node* plain = set_of({r});
  plain->transform_to(shift(1, 0), 0);
  EXPECT_NEAR(position(r).x, 0.0, 1e-12);
}

// Two fixed members at one place make the set answer fixed, yet the body may still turn about that
// place: a turn about it is followed (the fixed members stay where they are), a shift is refused.
TEST_F(SetNodeTest, TransformToTurnsASetHeldAtOnePlace) {
  struct row {
    const char* what;
    ZRV2_transform_2d transform;
    ZRV2_vector_2d free_after;
  };
  ZRV2_transform_2d shift;
  shift.set_translation_xy(1, 0);
  const row rows[] = {{"quarter turn about the fixed place", ZRV2_transform_2d(0, 0, 0.0, 1.0, ZRV2_vector_2d(0, 0)),
                       ZRV2_vector_2d(0, -4)},
                      {"shift", shift, ZRV2_vector_2d(4, 0)}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ZRV2_g_node* const f1 = point(0, 0);
    ZRV2_g_node* const f2 = point(0, 0);
    ZRV2_g_node* const free_member = point(4, 0);
    f1->fixity = f2->fixity = kFixityFixed;
    ZRV2_set_g_node* const s = set_of({f1, f2, free_member});
    ASSERT_EQ(s->is_fixed_or_frozen(), 1);
    s->make_support_record();
    s->set_support_mode(5);
    s->transform_to(r.transform, 0);
    EXPECT_NEAR(position(free_member).x, r.free_after.x, 1e-12);
    EXPECT_NEAR(position(free_member).y, r.free_after.y, 1e-12);
    for (ZRV2_g_node* const f : {f1, f2}) {
      EXPECT_NEAR(position(f).x, 0.0, 1e-12);
      EXPECT_NEAR(position(f).y, 0.0, 1e-12);
    }
  }
}

TEST_F(SetNodeTest, IncrementTurnsAboutReferencePointThenTranslates) {
  ZRV2_g_node* p = point(2, 0);
  ZRV2_set_g_node* s = set_of({p});
  s->derivative.centre = ZRV2_vector_2d(1, 0);
  s->derivative.length_scale = 2.0;
  // A quarter turn (pi / 2) clockwise, the sense in which the derivatives chained into the set's
  // rotation column count it (as for every other geometry's rotation freedom).
  const double increments[3] = {0.5, 0.0, M_PI};
  s->apply_increment(increments, 3);
  EXPECT_NEAR(position(p).x, 1.5, 1e-9);
  EXPECT_NEAR(position(p).y, -1.0, 1e-9);
  EXPECT_NEAR(s->derivative.centre.x, 1.5, 1e-12);
}

TEST_F(SetNodeTest, StatusPassedToMembers) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(1, 0);
  ZRV2_set_g_node* s = set_of({p, q});
  s->fixity = kFixityFixed;
  s->status = UNRESOLVED;
  p->public_status = q->public_status = G_UNKNOWN;
  s->pass_status_to_members(G_UNKNOWN);
  EXPECT_EQ(p->public_status, G_OVER_DEFINED);
  EXPECT_EQ(q->public_status, G_OVER_DEFINED);

  // A free set passes its public status, but not WELL_DEFINED or UNDER_DEFINED.
  ZRV2_g_node* r = point();
  ZRV2_set_g_node* free_set = set_of({r});
  r->public_status = G_UNKNOWN;
  free_set->pass_status_to_members(G_WELL_DEFINED);
  EXPECT_EQ(r->public_status, G_UNKNOWN);
  free_set->pass_status_to_members(G_NOT_CHANGED);
  EXPECT_EQ(r->public_status, G_NOT_CHANGED);
}

TEST_F(SetNodeTest, EvaluationMarksSetAndMembersUnderDefined) {
  ZRV2_g_node* p = point();
  ZRV2_set_g_node* unplaced = set_of({p});
  unplaced->solution_choice = -1;
  EXPECT_EQ(unplaced->evaluate_constraints(), 1);
  EXPECT_EQ(unplaced->status, UNDER_DEF);

  // A resolved set without outside constraints stays put; it and its resolved members become
  // UNDER_DEF, other members keep their status.
  ZRV2_g_node* q = point(2, 3);
  ZRV2_g_node* r = point();
  ZRV2_set_g_node* s = set_of({q, r});
  s->status = RESOLVED;
  q->status = RESOLVED;
  r->status = UNRESOLVED;
  EXPECT_EQ(s->evaluate_constraints(), 1);
  EXPECT_EQ(s->status, UNDER_DEF);
  EXPECT_EQ(q->status, UNDER_DEF);
  EXPECT_EQ(r->status, UNRESOLVED);
  EXPECT_NEAR(position(q).x, 2.0, 1e-12);
  EXPECT_NEAR(position(q).y, 3.0, 1e-12);
}

TEST_F(SetNodeTest, SingleAnchorStateCaches) {
  ZRV2_g_node* p = point();
  ZRV2_set_g_node* s = set_of({p, point(1, 0)});
  join(p, point(5, 5), DISTANCE);
  EXPECT_EQ(s->check_set_state(), 1);
  s->mark_set_state(0);
  EXPECT_EQ(s->check_set_state(), 1);
  EXPECT_EQ(s->set_state, 2);
  s->set_state = 3;  // cached false wins without a scan
  EXPECT_EQ(s->check_set_state(), 0);
  s->clear_set_state();
  EXPECT_EQ(s->set_state, 0);
}

// The jiggle keeps a set's only fixed member where it is: a point stays put while the set turns
// about it by the fixed small angle (so do two fixed points at one place); a line slides along
// itself by the fixed step. A frozen set
// is not jiggled and the counter stays.
TEST_F(SetNodeTest, JiggleKeepsTheSoleFixedMemberInPlace) {
  const double h = 2.0;
  const auto counter_at = [](int position) {
    ZRV2_cyclic_counter counter;
    counter.position = position;
    counter.period = 10;
    return counter;
  };
  {
    ZRV2_g_node* anchor = point(1, 1);
    ZRV2_g_node* other = point(3, 1);
    anchor->fixity = kFixityFixed;
    ZRV2_set_g_node* s = set_of({anchor, other});
    ZRV2_cyclic_counter counter = counter_at(3);
    ASSERT_EQ(s->jiggle(counter, h), 1);
    EXPECT_EQ(counter.position, 4);
    EXPECT_NEAR(position(anchor).x, 1.0, 1e-12);
    EXPECT_NEAR(position(anchor).y, 1.0, 1e-12);
    const double angle = 0.3 * (1.0 / 21959.04834) * 1.435782123 * h;
    const double dx = position(other).x - 1.0;
    const double dy = position(other).y - 1.0;
    EXPECT_NEAR(std::hypot(dx, dy), 2.0, 1e-12);
    EXPECT_NEAR(std::fabs(std::atan2(dy, dx)), angle, 1e-12);
    EXPECT_GT(angle, 1e-6);
  }
  {
    // Two fixed points at one place hold the set like one: it still turns about them.
    ZRV2_g_node* f1 = point(1, 1);
    ZRV2_g_node* f2 = point(1, 1);
    ZRV2_g_node* other = point(3, 1);
    f1->fixity = f2->fixity = kFixityFixed;
    ZRV2_set_g_node* s = set_of({f1, f2, other});
    ZRV2_cyclic_counter counter = counter_at(3);
    ASSERT_EQ(s->jiggle(counter, h), 1);
    for (ZRV2_g_node* f : {f1, f2}) {
      EXPECT_NEAR(position(f).x, 1.0, 1e-12);
      EXPECT_NEAR(position(f).y, 1.0, 1e-12);
    }
    EXPECT_NEAR(std::hypot(position(other).x - 1.0, position(other).y - 1.0), 2.0, 1e-12);
    EXPECT_GT(std::fabs(position(other).y - 1.0), 1e-9);
  }
  {
    ZRV2_g_node* axis = line(1.0, 0.0);
    axis->geometry_object()->load_from_owner();
    ZRV2_g_node* other = point(0, 2);
    axis->fixity = kFixityFixed;
    ZRV2_set_g_node* s = set_of({axis, other});
    ZRV2_cyclic_counter counter = counter_at(5);
    ASSERT_EQ(s->jiggle(counter, h), 1);
    const double step = 0.5 *
                        std::sqrt(zrv2_linear_resolution(ctx()) * zrv2_size_tolerance(s->solve_state()) /
                                  zrv2_relative_tolerance(ctx())) *
                        1.1235349 * h;
    EXPECT_GT(step, 0.0);
    EXPECT_NEAR(std::fabs(position(other).x), step, 1e-12);
    EXPECT_NEAR(position(other).y, 2.0, 1e-12);
  }
  {
    ZRV2_g_node* p = point(1, 1);
    ZRV2_set_g_node* s = set_of({p, point(2, 2)});
    s->fixity = kFixityFrozen;
    ZRV2_cyclic_counter counter;
    EXPECT_EQ(s->jiggle(counter, h), 0);
    EXPECT_EQ(counter.position, 1);
    EXPECT_EQ(position(p).x, 1.0);
  }
}

// The set's attached freedoms: each member's own, and once each the constraints between members
// that carry a variable, unless held or the parameter tie of a curve length.
TEST_F(SetNodeTest, AttachedFreedomsCountValuedConstraintsBetweenMembersOnce) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* c = circle();
  ZRV2_g_node* outside = point(5, 5);
  ZRV2_set_g_node* s = set_of({p, q, c});
  const auto valued = [&](ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* d = join(a, b, kind);
    new ZRV2_variable_g_node(nullptr, &list, d, &dimension_system.counts, ctx());
    EXPECT_NE(d->variable_link, nullptr);
    return d;
  };
  EXPECT_EQ(make_set()->count_attached_dofs(), 0);  // no members
  EXPECT_EQ(s->count_attached_dofs(), 0);

  new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, &dims, RADIUS, nullptr);
  const int own = c->count_attached_dofs();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(s->count_attached_dofs(), own);  // a member's own freedoms
  valued(p, q, DISTANCE);
  EXPECT_EQ(s->count_attached_dofs(), own + 1);  // met at both members, counted once
  valued(p, outside, DISTANCE);
  join(p, c, DISTANCE);
  EXPECT_EQ(s->count_attached_dofs(), own + 1);  // one end outside the set; no variable
  valued(q, c, DISTANCE)->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(s->count_attached_dofs(), own + 1);  // held
  valued(p, q, PARAMETER_VALUE);
  EXPECT_EQ(s->count_attached_dofs(), own + 2);  // an ordinary parameter value
  join(q, outside, CURVE_LENGTH)->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  EXPECT_EQ(s->count_attached_dofs(), own + 1);  // now the tie of a curve length
  expect_no_marks();
}

// Re-queueing around a member's end link: an outside constraint re-tests the node at its other
// end with the queue list; a solver-made (flagged) one leaves it alone; a renormalise constraint
// re-tests both ends of its partner instead.
TEST_F(SetNodeTest, RequeueForSetRetestsTheFarEnd) {
  ZRV2_ds_g_node_list queue{&dimension_system};
  struct Case {
    const char* name;
    bool flagged;
    bool moved;
  } cases[] = {{"outside constraint", false, true}, {"flagged constraint", true, false}};
  for (const Case& c : cases) {
    ZRV2_g_node* p = point(0, 0);
    ZRV2_set_g_node* s = set_of({p, point(1, 1)});
    ZRV2_g_node* outside = point(4, 0);
    ZRV2_d_node* d = join(p, outside, DISTANCE);
    if (c.flagged) d->d_flags |= ZRV2_d_node::kHeld;
    d->end_link->requeue_for_set(&queue);
    EXPECT_EQ(outside->owner_list == &queue, c.moved) << c.name;
    if (outside->owner_list == &queue) outside->move_to_list(&list, nullptr);
    (void)s;
  }
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_g_node* a_far = point(5, 5);
  ZRV2_g_node* b_far = point(6, 6);
  set_of({a, b});
  auto* first = new ZRV2_renormalise_d_node(DISTANCE, a_far, b_far, &dims);
  auto* second = new ZRV2_renormalise_d_node(DISTANCE, a, b, &dims);
  first->link_renormalised(second);
  second->end_link->requeue_for_set(&queue);
  EXPECT_EQ(a_far->owner_list, &queue);
  EXPECT_EQ(b_far->owner_list, &queue);
  while (queue.head != nullptr) queue.head->move_to_list(&list, nullptr);
}

}  // namespace

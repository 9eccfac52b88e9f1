// Constraints the solver makes between geometry nodes and the class merges they bring (the other node
// takes this node's class, except that a new COINCIDENT gives this node the other's), centre points, implied parallels
// between merged lines, radius freedoms and their reduction in merged clusters, pattern values, and the bookkeeping of
// dependants, attachments, linked nodes, clones and partition copies.

#include <functional>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "graph_walk_fixture.h"
#include "manager/auto_flag.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"

namespace {

struct InternalTest : graph_test::GraphTest {
  InternalTest() { dimension_system.kit_made_list = &dims; }
  ZRV2_g_node* circle_at(double x, double y, double r) {
    ZRV2_g_node* g = add(app.add_circle(x, y, r), kGKindCircle);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* fixed_radius_circle() { return add(app.add_circle(0, 0, 1), kGKindFixedRadiusCircle); }
  // The kit-made PARALLELs in the constraint list, oldest first.
  std::vector<ZRV2_d_node*> parallels() {
    std::vector<ZRV2_d_node*> out;
    if (dims.head == nullptr) return out;
    ZRV2_node* n = dims.head->prev;
    do {
      ZRV2_d_node* d = n->as_d_node();
      if (d != nullptr && d->kind == PARALLEL) out.push_back(d);
      n = n->prev;
    } while (n != dims.head->prev);
    return out;
  }
  // The RADIUS renormalise r_nodes still on the circle.
  int renormalisations(ZRV2_g_node* g) {
    int n = 0;
    if (g->r_links == nullptr || g->r_links->head == nullptr) return 0;
    ZRV2_node* link = g->r_links->head;
    do {
      ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(link)->node();
      if (v != nullptr && v->is_renormalise() != 0) ++n;
      link = link->next;
    } while (link != g->r_links->head);
    return n;
  }
};

TEST_F(InternalTest, IdenticalBecomesCoincidentAndThisNodeTakesTheOthersLocationClass) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* sharing_a = point();
  ZRV2_g_node* unrelated = point();
  a->location_class = sharing_a->location_class = 3;
  b->location_class = 7;
  unrelated->location_class = 4;
  b->identity_class = 5;
  ZRV2_d_node* second = reinterpret_cast<ZRV2_d_node*>(&second);
  ZRV2_d_node* d = a->add_constraint(IDENTICAL, b, nullptr, nullptr, &second);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, COINCIDENT);
  EXPECT_NE(dims.head, nullptr);  // in the kit-made list
  EXPECT_EQ(second, nullptr);     // two points have no companion
  // The location merge goes the way of the identity merge: a joins b's classes.
  EXPECT_EQ(a->identity_class, 5);
  EXPECT_EQ(a->location_class, 7);
  EXPECT_EQ(sharing_a->location_class, 7);  // every node that carried the old number
  EXPECT_EQ(b->location_class, 7);
  EXPECT_EQ(unrelated->location_class, 4);
}

// A COINCIDENT of a point gives its whole identity class (the points its identity links reach) the
// other's class. A class whose links close a cycle has the closer released as PRUNED on the way,
// at the far end of the walk's first path; a point that only shares the old number keeps it.
TEST_F(InternalTest, CoincidentFloodsTheIdentityClassAndReleasesACycleCloser) {
  for (const bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "cycle" : "tree");
    ZRV2_g_node* a = point();
    ZRV2_g_node* b = point();
    ZRV2_g_node* c = point();
    ZRV2_g_node* e = point();
    ZRV2_g_node* apart = point();
    for (ZRV2_g_node* g : {a, b, c, apart}) g->identity_class = 3;
    e->identity_class = 9;
    ZRV2_d_node* ab = a->new_coincident_constraint(b, nullptr, nullptr);
    ZRV2_d_node* bc = b->new_coincident_constraint(c, nullptr, nullptr);
    // Within one class a new link changes no class: it waits to close the cycle.
    ZRV2_d_node* ca = cycle ? c->new_coincident_constraint(a, nullptr, nullptr) : nullptr;
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(c->identity_class, 3);
    const int ab_status = ab->status;
    const int bc_status = bc->status;
    const int ca_status = ca != nullptr ? ca->status : 0;
    ASSERT_NE(a->new_coincident_constraint(e, nullptr, nullptr), nullptr);
    for (ZRV2_g_node* g : {a, b, c, e}) EXPECT_EQ(g->identity_class, 9);
    EXPECT_EQ(apart->identity_class, 3);
    // A point's newest link comes first: the walk goes a, c, b and meets a again over ab.
    EXPECT_EQ(ab->status, cycle ? PRUNED : ab_status);
    EXPECT_EQ(ab->first_link()->is_active(), !cycle);
    EXPECT_EQ(bc->status, bc_status);
    if (ca != nullptr) {
      EXPECT_EQ(ca->status, ca_status);
    }
    EXPECT_NE(ab_status, PRUNED);
  }
}

TEST_F(InternalTest, CoincidentOfAClasslessNodeKeepsTheClassOfThisNode) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* classless = point();
  a->location_class = 3;
  ASSERT_NE(a->new_coincident_constraint(b, nullptr, nullptr), nullptr);
  EXPECT_EQ(a->location_class, 3);
  EXPECT_EQ(b->location_class, 3);
  EXPECT_EQ(classless->location_class, 0);  // "no class" is never relabelled
}

TEST_F(InternalTest, CoincidentLinesGetTheirImpliedParallelAsCompanion) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  a->direction_class = 2;
  b->direction_class = 6;
  ZRV2_d_node* second = nullptr;
  ZRV2_d_node* d = a->new_coincident_constraint(b, nullptr, &second);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->kind, PARALLEL);
  EXPECT_EQ(parallels().size(), 1u);  // in the same list
  EXPECT_EQ(a->same_direction_class(b), 1);
  // A second COINCIDENT between the same lines finds the PARALLEL and adds none.
  ZRV2_d_node* again = reinterpret_cast<ZRV2_d_node*>(&again);
  ASSERT_NE(a->new_coincident_constraint(b, nullptr, &again), nullptr);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(parallels().size(), 1u);
}

TEST_F(InternalTest, PerpendicularThenParallelLeavesLinesPerpendicularByClass) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  a->direction_class = 2;
  b->direction_class = 6;
  c->direction_class = 9;
  ASSERT_NE(a->add_constraint(PERPENDICULAR, b, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(b->direction_class, -2);
  ASSERT_NE(a->add_constraint(PARALLEL, c, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(c->direction_class, 2);
  EXPECT_EQ(b->opposite_direction_class(c), 1);
}

TEST_F(InternalTest, ConstraintNeedsAListAndKnownKinds) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  EXPECT_EQ(a->new_constraint(nullptr, DISTANCE, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(a->new_constraint(b, MIDPOINT, nullptr, nullptr, 0, nullptr), nullptr);   // no second end
  EXPECT_EQ(a->new_constraint(b, SYMMETRIC, nullptr, nullptr, 0, nullptr), nullptr);  // no axis
  ZRV2_d_node* d = a->new_constraint(b, DISTANCE, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->first_end_node(), a);
  EXPECT_EQ(d->second_end_node(), b);
  dimension_system.kit_made_list = nullptr;
  EXPECT_EQ(a->add_constraint(DISTANCE, b, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(InternalTest, CentrePointFoundThroughCommonLocation) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* centre = point();
  join(c1, c2, CONCENTRIC);
  EXPECT_EQ(c1->find_centre_point(0), nullptr);
  join(c2, centre, CONCENTRIC);
  EXPECT_EQ(c1->find_centre_point(0), centre);
  EXPECT_EQ(c1->find_centre_point(1), centre);
  c1->flags |= 1u << 15;
  EXPECT_EQ(c1->find_centre_point(0), nullptr);
  expect_no_marks();
}

// A search that finds no point answers for every member of the group until the model changes; each
// way a change can join a point to the group makes every member find it afterwards.
TEST_F(InternalTest, FruitlessCentreSearchHoldsUntilAChangeJoinsAPoint) {
  struct Case {
    const char* name;
    int only_active;
    // Joins `centre` to the group so that the search cannot reach it yet; answers the change that lets it.
    std::function<std::function<void()>(ZRV2_g_node* group_end, ZRV2_g_node* centre)> prepare;
  };
  const Case cases[] = {
      {"constraint made afterwards", 0,
       [this](ZRV2_g_node* end, ZRV2_g_node* centre) {
         return std::function<void()>([this, end, centre] { join(end, centre, CONCENTRIC); });
       }},
      {"link activated", 1,
       [this](ZRV2_g_node* end, ZRV2_g_node* centre) {
         ZRV2_d_node* const d = join(end, centre, CONCENTRIC);
         d->first_link()->deactivate();
         d->second_link()->deactivate();
         return std::function<void()>([d] {
           d->first_link()->activate();
           d->second_link()->activate();
         });
       }},
      {"walk-excluding flag cleared by a reset", 0,
       [this](ZRV2_g_node* end, ZRV2_g_node* centre) {
         join(end, centre, CONCENTRIC);
         centre->flags |= 1u << 15;
         return std::function<void()>([centre] { centre->reset_for_evaluation(0); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ZRV2_g_node*> group{circle(), circle(), circle()};
    join(group[0], group[1], CONCENTRIC);
    join(group[1], group[2], CONCENTRIC);
    ZRV2_g_node* const centre = point();
    const std::function<void()> change = c.prepare(group[2], centre);
    for (ZRV2_g_node* g : group) EXPECT_EQ(g->find_centre_point(c.only_active), nullptr);
    change();
    for (ZRV2_g_node* g : group) EXPECT_EQ(g->find_centre_point(c.only_active), centre);
    expect_no_marks();
  }
}

TEST_F(InternalTest, LinkedNodesPrependAndFreeWhenEmpty) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* x = point();
  ZRV2_g_node* y = point();
  g->add_linked_node(x);
  g->add_linked_node(y);
  g->add_linked_node(nullptr);
  ASSERT_NE(g->linked_nodes, nullptr);
  EXPECT_EQ(g->linked_nodes[0], y);
  EXPECT_EQ(g->linked_nodes[1], x);
  EXPECT_EQ(g->linked_nodes[2], nullptr);
  g->remove_linked_node(y);
  EXPECT_EQ(g->linked_nodes[0], x);
  g->remove_linked_node(y);  // absent: nothing
  g->remove_linked_node(x);
  EXPECT_EQ(g->linked_nodes, nullptr);

  EXPECT_EQ(g->clone_count(), 0);
  EXPECT_EQ(g->clone_at(0), nullptr);
  g->add_clone(x);
  g->add_clone(y);
  EXPECT_EQ(g->clone_count(), 2);
  EXPECT_EQ(g->clone_at(1), y);
  EXPECT_EQ(g->clone_at(2), nullptr);
  EXPECT_EQ(g->clone_at(-1), nullptr);
}

// A curve's extension and the equation enquiry through linked nodes visit each once: linked nodes
// may link back.
TEST_F(InternalTest, CurveExtensionThroughLinkedNodesEndsOnALoop) {
  ZRV2_g_node* a = add(nullptr, kGKindParametric);
  ZRV2_g_node* b = add(nullptr, kGKindParametric);
  a->add_linked_node(b);
  b->add_linked_node(a);
  EXPECT_EQ(a->has_curve_extension(), 0);
  ZRV2_g_node* c = add(nullptr, kGKindParametric);
  b->add_linked_node(c);
  EXPECT_EQ(a->has_curve_extension(), 0);
  join(c, point(), DEPENDENCE);  // c's shape depends on other geometry
  EXPECT_EQ(a->has_curve_extension(), 1);
  EXPECT_EQ(point()->has_curve_extension(), 0);
  // The equation enquiry through linked nodes ends on the loop too.
  EXPECT_EQ(a->list_dependency_equations(0, nullptr, nullptr), 0);
  a->remove_linked_node(b);
  b->remove_linked_node(a);
  b->remove_linked_node(c);
}

// ---- Centre points ----

TEST_F(InternalTest, CentrePointIsMadeOnceAtTheCentreAndFollowsTheCircle) {
  ZRV2_g_node* c = circle_at(3.0, 4.0, 2.0);
  c->location_class = 6;
  c->level = 5;
  dimension_system.class_counter = 40;
  ZRV2_g_node* centre = c->centre_point(&dims, 0);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->kind(), kGKindPoint);
  EXPECT_TRUE(centre->is_internal());
  EXPECT_EQ(centre->owner_list, &dimension_system.unknown_list);
  EXPECT_EQ(centre->level, 5);
  EXPECT_EQ(centre->location_class, 6);
  EXPECT_EQ(centre->identity_class, 41);
  EXPECT_EQ(dimension_system.class_counter, 41);
  ZRV2_d_node* d = c->find_constraint(CONCENTRIC, centre, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->owner_list, &dims);
  ZRV2_vector_2d p;
  centre->geometry_object()->reference_point(p, 1);
  EXPECT_NEAR(p.x, 3.0, 1e-12);
  EXPECT_NEAR(p.y, 4.0, 1e-12);

  EXPECT_EQ(c->centre_point(&dims, 0), centre);  // found, not made again
  EXPECT_EQ(c->centre_point(&dims, 1), centre);
  EXPECT_EQ(dimension_system.class_counter, 41);

  // The rule recomputes the point from the circle when the transform records are applied.
  static_cast<zrv_test::FakeGeometry*>(c->application_pointer())->x = -1.0;
  c->geometry_object()->load_from_owner();
  centre->apply_transform_records(0);
  centre->geometry_object()->reference_point(p, 1);
  EXPECT_NEAR(p.x, -1.0, 1e-12);
  EXPECT_NEAR(p.y, 4.0, 1e-12);
  // A reset for evaluation lets go of the rule (and frees it: nothing else owns it).
  centre->reset_for_evaluation(0);
  EXPECT_EQ(centre->internal_geometry, nullptr);
  static_cast<zrv_test::FakeGeometry*>(c->application_pointer())->x = 7.0;
  c->geometry_object()->load_from_owner();
  centre->apply_transform_records(0);
  centre->geometry_object()->reference_point(p, 1);
  EXPECT_NEAR(p.x, -1.0, 1e-12);
  expect_no_marks();
}

TEST_F(InternalTest, CentrePointNeedsAList) {
  ZRV2_g_node* c = circle();
  EXPECT_EQ(c->create_centre_point(nullptr), nullptr);
  EXPECT_EQ(dims.head, nullptr);
}

// ---- Implied parallels ----

TEST_F(InternalTest, MergedLinesGetOneParallelPerMissingDirectionLink) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  identify(a, b);
  identify(b, c);
  EXPECT_EQ(a->add_implied_parallels(nullptr), 2);
  std::vector<ZRV2_d_node*> made = parallels();
  ASSERT_EQ(made.size(), 2u);
  // Each member is tied to the one gathered before it.
  EXPECT_EQ(made[0]->first_end_node(), b);
  EXPECT_EQ(made[0]->second_end_node(), a);
  EXPECT_EQ(made[1]->first_end_node(), c);
  EXPECT_EQ(made[1]->second_end_node(), b);
  for (ZRV2_d_node* d : made) EXPECT_TRUE(d->test_flag(ZRV2_d_node::kAutoParallel));
  EXPECT_EQ(a->add_implied_parallels(nullptr), 0);  // the group is one direction group now
  EXPECT_EQ(c->add_implied_parallels(nullptr), 0);
  expect_no_marks();
}

TEST_F(InternalTest, ExistingDirectionLinksAndSingleLinesNeedNoParallel) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  ZRV2_g_node* alone = line();
  identify(a, b);
  identify(b, c);
  join(a, c, PERPENDICULAR);  // c already belongs to a's direction group
  EXPECT_EQ(a->add_implied_parallels(nullptr), 1);
  EXPECT_EQ(alone->add_implied_parallels(nullptr), 0);
  alone->rebuild_implied_parallels(0);
  EXPECT_EQ(parallels().size(), 1u);
  expect_no_marks();
}

TEST_F(InternalTest, RebuildReplacesStaleParallelsAndKeepsHeldOnes) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  identify(a, b);
  identify(a, c);
  ZRV2_d_node* stale = join(a, b, PARALLEL);
  ZRV2_d_node* held = join(a, c, PARALLEL);
  held->d_flags |= ZRV2_d_node::kHeld;
  a->rebuild_implied_parallels(0);
  std::vector<ZRV2_d_node*> now = parallels();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], held);
  EXPECT_NE(now[1], stale);
  EXPECT_EQ(now[1]->first_end_node(), b);
  EXPECT_TRUE(now[1]->test_flag(ZRV2_d_node::kAutoParallel));
  // Keeping the existing ones adds nothing more.
  a->refresh_merged_relations();
  EXPECT_EQ(parallels().size(), 2u);
  expect_no_marks();
}

TEST_F(InternalTest, DirectionGroupReportsLoopsInBothModes) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  join(a, b, PARALLEL);
  ZRV2_d_node* bc = join(b, c, PERPENDICULAR);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(a->mark_direction_group(mark, 0, nullptr), 0);
    EXPECT_TRUE(mark.is_marked(c));
    EXPECT_EQ(a->mark_direction_group(mark, 1, nullptr), 0);
    EXPECT_FALSE(mark.is_marked(b));
  }
  ZRV2_d_node* ca = join(c, a, PARALLEL);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(a->mark_direction_group(mark, 0, nullptr), 1);
    EXPECT_EQ(a->mark_direction_group(mark, 1, nullptr), 1);
  }
  // An inactive link counts only while its constraint is held.
  ca->deactivate_ends();
  bc->deactivate_ends();
  bc->d_flags |= ZRV2_d_node::kHeld;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(a->mark_direction_group(mark, 0, nullptr), 0);
    EXPECT_TRUE(mark.is_marked(c));
    a->mark_direction_group(mark, 1, nullptr);
  }
  expect_no_marks();
}

TEST_F(InternalTest, ImpliedParallelTakesItsSenseFromAgreeingTurnClasses) {
  struct Case {
    int turn_a, turn_b, alignment;
  };
  // 0: the turn classes say nothing and the alignment stays as the positions give it.
  const Case cases[] = {{8, 8, 1}, {9, 9, 1}, {8, 10, 2}, {11, 8, 2}, {4, 9, 0}, {0, 8, 0}};
  for (const Case& k : cases) {
    // Opposite directions, so that a sense from the positions differs from "same direction".
    ZRV2_g_node* a = line(1.0, 0.0);
    ZRV2_g_node* b = line(-1.0, 0.0);
    a->geometry_object()->load_from_owner();
    b->geometry_object()->load_from_owner();
    a->turn_class = k.turn_a;
    b->turn_class = k.turn_b;
    identify(a, b);
    ZRV2_d_node* reference = join(b, a, PARALLEL);
    reference->reset_for_evaluation(0);
    const int from_positions = reference->alignment;
    EXPECT_NE(from_positions, 1);
    ASSERT_EQ(a->add_implied_parallels(nullptr), 0);  // the PARALLEL already ties the directions
    dims.head->erase();                               // the newest: the PARALLEL
    ASSERT_EQ(a->add_implied_parallels(nullptr), 1);
    EXPECT_EQ(parallels().back()->alignment, k.alignment != 0 ? k.alignment : from_positions)
        << k.turn_a << " " << k.turn_b;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
}

// ---- Radius freedoms and renormalisations ----

TEST_F(InternalTest, RadiusFreedomIsMadeOnceAndNeverForFixedRadiusCircles) {
  ZRV2_g_node* c = circle();
  EXPECT_EQ(fixed_radius_circle()->make_radius_freedom(&list, &dims, RADIUS), nullptr);
  EXPECT_EQ(c->make_radius_freedom(nullptr, &dims, RADIUS), nullptr);
  ZRV2_g_node* f = c->make_radius_freedom(&list, &dims, RADIUS);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->is_radius_freedom(), 1);
  auto* freedom = static_cast<ZRV2_radius_freedom*>(f);
  EXPECT_EQ(freedom->sized_geometry, c);
  EXPECT_EQ(freedom->size_kind, RADIUS);
  EXPECT_EQ(freedom->driven_flag, 0);
  EXPECT_EQ(freedom->link_count(), 1);
  EXPECT_EQ(renormalisations(c), 1);
  EXPECT_EQ(c->make_radius_freedom(&list, &dims, RADIUS), f);
  EXPECT_EQ(renormalisations(c), 1);
  // Another size kind gets a freedom of its own.
  ZRV2_g_node* major = c->make_radius_freedom(&list, &dims, MAJOR_RADIUS);
  EXPECT_NE(major, f);
  EXPECT_EQ(renormalisations(c), 2);
}

TEST_F(InternalTest, MergedCirclesKeepOneRadiusRenormalisation) {
  // Separate freedoms: the second circle's renormalisation goes, the freedoms stay.
  ZRV2_g_node* a = circle();
  ZRV2_g_node* b = circle();
  identify(a, b);
  a->make_radius_freedom(&list, &dims, RADIUS);
  ZRV2_g_node* fb = b->make_radius_freedom(&list, &dims, RADIUS);
  a->refresh_merged_relations();
  EXPECT_EQ(renormalisations(a), 1);
  EXPECT_EQ(renormalisations(b), 0);
  EXPECT_EQ(static_cast<ZRV2_radius_freedom*>(fb)->link_count(), 0);

  // A circle with a further open radius node keeps its renormalisation, wherever it stands.
  ZRV2_g_node* e = circle();
  ZRV2_g_node* f = circle();
  identify(e, f);
  e->make_radius_freedom(&list, &dims, RADIUS);
  f->make_radius_freedom(&list, &dims, RADIUS);
  new ZRV2_r_node(nullptr, f, &dims, RADIUS, nullptr);
  e->refresh_merged_relations();
  EXPECT_EQ(renormalisations(e), 0);
  EXPECT_EQ(renormalisations(f), 1);

  // One freedom of two links between the two: the freedom itself goes.
  ZRV2_g_node* c = circle();
  ZRV2_g_node* d = circle();
  identify(c, d);
  auto* shared = static_cast<ZRV2_radius_freedom*>(c->make_radius_freedom(&list, &dims, RADIUS));
  new ZRV2_renormalise_r_node(d, shared, &dims);
  ASSERT_EQ(shared->link_count(), 2);
  ZRV2_g_node* centre = point();
  join(centre, c, CONCENTRIC);  // reached through a non-identity link from the point
  centre->refresh_merged_relations();
  EXPECT_EQ(renormalisations(c), 0);
  EXPECT_EQ(renormalisations(d), 0);
  expect_no_marks();
}

TEST_F(InternalTest, RenormaliseConstraintStartsItsOwnRing) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  EXPECT_EQ(zrv2_create_renormalise_d_node(a, nullptr, &dims, DISTANCE), nullptr);
  EXPECT_EQ(zrv2_create_renormalise_d_node(a, b, nullptr, DISTANCE), nullptr);
  ZRV2_d_node* d = zrv2_create_renormalise_d_node(a, b, &dims, DISTANCE);
  ASSERT_NE(d, nullptr);
  auto* r = static_cast<ZRV2_renormalise_d_node*>(d->as_renormalise());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ring_next, r);
  EXPECT_EQ(r->is_carrier, 1);
  EXPECT_EQ(d->kind, DISTANCE);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_EQ(d->first_end_node(), a);
}

// ---- Pattern values ----

TEST_F(InternalTest, PatternValueNodeCarriesTheConstraintsValue) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* h = point();
  auto* pattern =
      new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.5), g, h, &dims, DISTANCE, nullptr, 0);
  EXPECT_EQ(g->new_pattern_value_node(nullptr, pattern), nullptr);
  EXPECT_EQ(g->new_pattern_value_node(&dims, nullptr), nullptr);
  ZRV2_r_node* r = g->new_pattern_value_node(&dims, pattern);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, PATTERN_VALUE);
  EXPECT_EQ(r->geometry_node, g);
  EXPECT_EQ(r->directed_owner(), pattern);
  EXPECT_NEAR(r->dimension_data()->value(ctx()), 2.5, 1e-12);
  EXPECT_NEAR(pattern->dimension_data()->value(ctx()), 2.5, 1e-12);  // the constraint keeps its value
  EXPECT_EQ(r->r_flags & ZRV2_r_node::kInactiveKind, 0u);
  pattern->d_flags |= ZRV2_d_node::kRigidDimension;
  ZRV2_r_node* rigid = h->new_pattern_value_node(&dims, pattern);
  EXPECT_NE(rigid->r_flags & ZRV2_r_node::kInactiveKind, 0u);
}

TEST_F(InternalTest, PatternValueNodeIsRecordedInTheRepresentativesData) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* h = point();
  auto* pattern =
      new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.5), g, h, &dims, DISTANCE, nullptr, 0);
  auto* duplicate =
      new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.5), g, h, &dims, DISTANCE, nullptr, 0);
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), nullptr);
  // Without a proxy the constraint is its own representative.
  ZRV2_r_node* own = g->new_pattern_value_node(&dims, pattern);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), own);
  // A duplicate records its node in the data of the constraint standing in for it.
  duplicate->proxy = pattern;
  ZRV2_r_node* via_proxy = h->new_pattern_value_node(&dims, duplicate);
  ASSERT_NE(via_proxy, nullptr);
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), via_proxy);
  EXPECT_EQ(duplicate->dimension_data()->pattern_value_node(), nullptr);
  // Erasing the recorded node clears the slot; erasing one no longer recorded leaves it alone.
  ZRV2_r_node* again = g->new_pattern_value_node(&dims, pattern);
  own->erase();
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), again);
  again->erase();
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), nullptr);
  pattern->dimension_data()->set_pattern_value_node(via_proxy);
  via_proxy->erase();  // recorded through the representative: cleared there
  EXPECT_EQ(pattern->dimension_data()->pattern_value_node(), nullptr);
  duplicate->proxy = nullptr;
}

TEST_F(InternalTest, PatternValueNodeTakesOverTheVariableOfThePatternConstraint) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* h = point();
  auto* pattern =
      new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.5), g, h, &dims, DISTANCE, nullptr, 0);
  auto* variable = new ZRV2_variable_g_node(nullptr, &list, pattern, &dimension_system.counts, ctx());
  ZRV2_ap_node* const old_link = pattern->variable_link;
  ASSERT_NE(old_link, nullptr);
  ASSERT_TRUE(old_link->is_active());
  ZRV2_r_node* r = g->new_pattern_value_node(&dims, pattern);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->variable_link, nullptr);
  EXPECT_NE(r->variable_link, old_link);
  EXPECT_EQ(r->variable_link->owner_node(), variable);
  EXPECT_EQ(r->variable_link->node(), r);
  EXPECT_TRUE(r->variable_link->is_active());
  EXPECT_FALSE(old_link->is_active());  // the constraint's link stays, switched off
  EXPECT_EQ(pattern->variable_link, old_link);
  // Erasing the r_node takes its term out of the variable's list.
  const int before = variable->cf_links->count();
  r->erase();
  EXPECT_EQ(variable->cf_links->count(), before - 1);
}

// ---- Help-point output ----

// The list pass lets every constraint's data report its help points once per evaluation; clearing
// flag 8 lets the next evaluation report again.
TEST_F(InternalTest, PlaceHelpPointsPassReportsEachConstraintsDataOnce) {
  ZRV2_g_node* g = circle();
  ZRV2_g_node* h = circle();
  zrv_test::FakeDimension* owner = app.add_dimension(ZRV_TANGENT, 0.0, nullptr);
  owner->has_help_point = true;
  auto* with_points = new ZRV2_d_node(nullptr, g, h, &dimension_system.d_list, TANGENT, owner, 0);
  auto* plain = new ZRV2_d_node(nullptr, point(), point(), &dimension_system.d_list, DISTANCE, nullptr, 0);
  ASSERT_GT(with_points->dimension_data()->help_point_count(), 0);
  ASSERT_EQ(plain->dimension_data()->help_point_count(), 0);
  for (ZRV2_d_node* d : {with_points, plain})
    EXPECT_FALSE(d->dimension_data()->test_flag(ZRV2_dimension_data::kHelpPointsReported));
  dimension_system.d_list.place_help_points_all();
  for (ZRV2_d_node* d : {with_points, plain})
    EXPECT_TRUE(d->dimension_data()->test_flag(ZRV2_dimension_data::kHelpPointsReported));
  dimension_system.d_list.clear_help_points_reported_all();
  for (ZRV2_d_node* d : {with_points, plain})
    EXPECT_FALSE(d->dimension_data()->test_flag(ZRV2_dimension_data::kHelpPointsReported));
  with_points->erase();
  plain->erase();
}

// The option given through set_data_option reads back from the help points of the data.
TEST_F(InternalTest, DataOptionReadsBackTheHelpPointTag) {
  zrv_test::FakeDimension* owner = app.add_dimension(ZRV_TANGENT, 0.0, nullptr);
  owner->has_help_point = true;
  ZRV2_d_node* d = new ZRV2_d_node(nullptr, circle(), circle(), &dims, TANGENT, owner, 0);
  ASSERT_GT(d->dimension_data()->help_point_count(), 0);
  EXPECT_EQ(d->data_option(), 1);  // the tag a help point starts with
  for (const int option : {0, 1}) {
    d->set_data_option(option);
    EXPECT_EQ(d->data_option(), option);
  }
  ZRV2_d_node* without = join(point(), point(), DISTANCE);
  without->set_data_option(0);  // no help point keeps it
  EXPECT_EQ(without->data_option(), 1);
}

// ---- Dependants, attachments and partition copies ----

TEST_F(InternalTest, DependentConstraintsIgnoreNullsAndDuplicates) {
  ZRV2_g_node* g = point();
  ZRV2_d_node* d = join(point(), point(), DISTANCE);
  g->add_dependent_constraint(nullptr);
  EXPECT_EQ(g->dependencies, nullptr);
  g->remove_dependent_constraint(d);  // no record: nothing
  g->add_dependent_constraint(d);
  g->add_dependent_constraint(d);
  ASSERT_NE(g->dependencies, nullptr);
  EXPECT_EQ(g->dependencies->constraint_count, 1);
  g->release_dependent_constraint(d);
  EXPECT_EQ(g->dependencies->constraint_count, 0);
  ZRV2_r_node* r = g->new_pattern_value_node(&dims, d);
  g->add_dependent_constraint(r);
  g->release_dependent_r_node(r);
  EXPECT_EQ(g->dependencies->constraint_count, 0);
}

TEST_F(InternalTest, ReleasingADependentConstraintErasesItsHelpPointsHere) {
  ZRV2_g_node* g = circle();
  ZRV2_g_node* h = circle();
  ZRV2_d_node* d = join(g, h, TANGENT);
  ZRV2_d_node* value = join(g, h, PARAMETER_VALUE);
  g->help_points = new ZRV2_p_node_list(g);
  h->help_points = new ZRV2_p_node_list(h);
  new ZRV2_p_node(g->help_points, d->first_link(), ctx());
  new ZRV2_p_node(h->help_points, d->second_link(), ctx());
  auto* value_point = new ZRV2_p_node(g->help_points, value->first_link(), ctx());
  g->add_dependent_constraint(d);
  g->add_dependent_constraint(value);
  g->release_dependent_constraint(value);  // a PARAMETER_VALUE keeps its help points
  EXPECT_EQ(g->help_points->count(), 2);
  g->release_dependent_constraint(d);
  EXPECT_EQ(g->help_points->count(), 1);  // only the one of d's link on g
  EXPECT_EQ(h->help_points->count(), 1);
  value_point->erase();  // a PARAMETER_VALUE's own erase leaves its help points alone
}

TEST_F(InternalTest, AttachingAgainLeavesTheFormerBase) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* first = point();
  ZRV2_g_node* second = point();
  EXPECT_EQ(g->dependent_constraints(), nullptr);
  g->attach_to(nullptr);
  EXPECT_EQ(g->dependencies, nullptr);
  g->attach_to(first);
  EXPECT_EQ(g->dependent_constraints(), first);
  EXPECT_EQ(first->attached_node(0), g);
  g->attach_to(second);
  EXPECT_EQ(g->dependent_constraints(), second);
  EXPECT_EQ(second->attached_node(0), g);
  EXPECT_EQ(first->attached_node(0), nullptr);
  g->erase();
  first->erase();  // must not reach the erased node
  EXPECT_EQ(second->attached_node(0), nullptr);
}

TEST_F(InternalTest, TransferMovesLinksDependantsAndAttachments) {
  ZRV2_g_node* old_node = line();
  ZRV2_g_node* new_node = line();
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* hanging = point();
  ZRV2_d_node* on = join(p, old_node, COINCIDENT);
  auto* mirror = new ZRV2_symmetric_d_node(nullptr, p, q, old_node, &dims, nullptr, 0);
  old_node->add_dependent_constraint(mirror);
  hanging->attach_to(old_node);
  old_node->transfer_links_to(new_node);
  EXPECT_EQ(on->second_end_node(), new_node);
  EXPECT_EQ(on->first_end_node(), p);
  EXPECT_EQ(old_node->end_links->total_count, 0);
  EXPECT_EQ(mirror->axis, new_node);
  EXPECT_EQ(old_node->dependencies->constraint_count, 0);
  ASSERT_NE(new_node->dependencies, nullptr);
  EXPECT_EQ(new_node->dependencies->constraint_at(0), mirror);
  EXPECT_EQ(hanging->dependent_constraints(), new_node);
  EXPECT_EQ(new_node->attached_node(0), hanging);
  EXPECT_EQ(old_node->attached_node(0), nullptr);
  old_node->erase();
  EXPECT_EQ(hanging->dependent_constraints(), new_node);
}

TEST_F(InternalTest, PartitionCopiesGrowPastTheirFirstBlock) {
  ZRV2_g_node* g = point();
  EXPECT_EQ(g->partition_copy_count(), 0);
  EXPECT_EQ(g->partition_copy(0), nullptr);
  std::vector<ZRV2_g_node*> copies;
  for (int i = 0; i < 12; ++i) {
    copies.push_back(point());
    g->add_partition_copy(copies.back());
  }
  g->add_partition_copy(nullptr);
  EXPECT_EQ(g->partition_copy_count(), 12);
  EXPECT_EQ(g->partition_copy(0), copies[0]);
  EXPECT_EQ(g->partition_copy(11), copies[11]);
  EXPECT_EQ(g->partition_copy(12), nullptr);
  EXPECT_EQ(g->partition_copy(-1), nullptr);
  while (g->pop_partition_copy(nullptr) != 0) {
  }  // plain nodes stand in for copies: let them go first
}

using DirectedReferenceTest = nodes_test::DNodeGeometryTest;

// A directed distance measured to a line of another partition answers that line's copy in its own.
TEST_F(DirectedReferenceTest, DirectedReferenceInAnotherPartitionIsAnsweredByItsCopy) {
  ZRV2_idimension_system other_system{system->manager};
  ZRV2_ds_g_node_list other_list{&other_system};
  auto* shared =
      new ZRV2_g_node(app.add_line(10, 10, 0, 1), &other_list, kGKindLine, &other_system.counts, ctx(), 0, 0, 0, 0);
  shared->geometry_object()->load_from_owner();
  ZRV2_g_node* elsewhere = line(10, 10, 0, 1);
  ZRV2_g_node* copy = line(10, 10, 0, 1);
  auto* third =
      new ZRV2_g_node(app.add_line(10, 10, 0, 1), &other_list, kGKindLine, &other_system.counts, ctx(), 0, 0, 0, 0);
  shared->add_partition_copy(third);  // a copy outside this system is passed over
  shared->add_partition_copy(copy);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0, [&](zrv_test::FakeDimension& f) {
    f.directed_kind = ZRV_PARALLEL_TO_LINE;
    f.direction_line = shared;
  });
  ZRV2_g_node* reference = nullptr;
  EXPECT_EQ(d->distance_reference(nullptr, &reference), ZRV_PARALLEL_TO_LINE);
  EXPECT_EQ(reference, copy);
  EXPECT_EQ(d->dimension_data()->direction_record()->reference, copy);
  // A reference of this very system is answered as it is.
  d->erase();
  d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0, [&](zrv_test::FakeDimension& f) {
    f.directed_kind = ZRV_PARALLEL_TO_LINE;
    f.direction_line = elsewhere;
  });
  elsewhere->add_partition_copy(copy);
  EXPECT_EQ(d->distance_reference(nullptr, &reference), ZRV_PARALLEL_TO_LINE);
  EXPECT_EQ(reference, elsewhere);
  d->erase();
  while (shared->pop_partition_copy(nullptr) != 0) {
  }  // plain nodes stand in for copies
  while (elsewhere->pop_partition_copy(nullptr) != 0) {
  }
  third->erase();
  shared->erase();
}

// A line standing for a split original.
class SplitLine : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* get_split_original() override { return original; }
  ZRV2_g_node* original = nullptr;
};

TEST_F(InternalTest, ImpliedParallelFollowsAHalfTurnOfOneFixedReferenceDuringAMove) {
  ZRV2_g_node* ref_a = line();
  ZRV2_g_node* ref_b = line();
  ref_a->fixity = ref_b->fixity = kFixityFixed;
  ZRV2_g_node* orig_a = line();
  ZRV2_g_node* orig_b = line();
  join(orig_a, ref_a, PARALLEL);
  join(orig_b, ref_b, PERPENDICULAR);
  auto split = [&](ZRV2_g_node* original) {
    auto* g = new SplitLine(app.add_line(0, 0, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->original = original;
    return g;
  };
  ZRV2_g_node* a = split(orig_a);
  ZRV2_g_node* b = split(orig_b);
  for (ZRV2_g_node* g : {ref_a, ref_b, orig_a, orig_b, a, b}) g->geometry_object()->load_from_owner();
  ZRV2_d_node* d = new ZRV2_d_node(nullptr, a, b, &dims, PARALLEL, nullptr, 0);
  d->stored_alignment = 0;

  // ref_b is asked to turn half round.
  ZRV2_g_node* moved[] = {ref_b};
  const double half_turn[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  const double* matrices[] = {half_turn};
  ASSERT_EQ(dimension_system.record_moves(1, moved, matrices, nullptr, nullptr), 1);

  dimension_system.set_evaluation_kind(kEvaluationEvaluate);  // not a move: nothing turns
  d->orient_implied_parallel();
  EXPECT_EQ(d->stored_alignment, 0);

  dimension_system.set_evaluation_kind(kEvaluationMove);
  d->orient_implied_parallel();
  EXPECT_EQ(d->stored_alignment, 2);  // b now points against a
  ZRV2_transform_2d t;
  ref_b->geometry_object()->current_transform(t);
  EXPECT_EQ(t.c, 1.0);  // the move was put back
  expect_no_marks();

  // Without a move of either reference the quadrant stays and so does the alignment.
  d->stored_alignment = 0;
  dimension_system.set_evaluation_kind(kEvaluationNone);
  ASSERT_EQ(dimension_system.record_moves(0, nullptr, nullptr, nullptr, nullptr), 1);
  ref_b->flags &= ~ZRV2_g_node::kPendingMoveFlag;
  dimension_system.set_evaluation_kind(kEvaluationMove);
  d->orient_implied_parallel();
  EXPECT_EQ(d->stored_alignment, 0);
  dimension_system.set_evaluation_kind(kEvaluationNone);
}

}  // namespace

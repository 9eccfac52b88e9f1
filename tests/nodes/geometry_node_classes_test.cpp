// Equivalence classes of geometry nodes: class tests, the numbering walks (classes joined through
// constraints, duplicates released), dependency-ordered curve numbering and the class merges of new
// internal constraints.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/location_relabel_batch.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class GNodeClassesTest : public ::testing::Test {
 protected:
  GNodeClassesTest() { app.register_with(system); }
  ~GNodeClassesTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }
  ZRV2_g_node* add(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();  // the cached position and size the walks compare
    return g;
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  static bool released(ZRV2_d_node* d) { return !d->first_link()->is_active() && !d->second_link()->is_active(); }
  static bool pruned(ZRV2_d_node* d) { return d->status == PRUNED && released(d); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

TEST_F(GNodeClassesTest, ClassTestsNeedEqualNonzeroClasses) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_g_node* b = line(0, 1, 1, 0);
  struct Case {
    int a_class;
    int b_class;
    int same;
    int opposite;
  } cases[] = {{0, 0, 0, 0}, {3, 3, 1, 0}, {3, 4, 0, 0}, {3, -3, 0, 1}, {-3, -3, 1, 0}, {0, 3, 0, 0}};
  for (const Case& c : cases) {
    a->direction_class = a->location_class = a->radius_class = a->minor_radius_class = c.a_class;
    b->direction_class = b->location_class = b->radius_class = b->minor_radius_class = c.b_class;
    EXPECT_EQ(a->same_direction_class(b), c.same);
    EXPECT_EQ(a->same_location_class(b), c.same);
    EXPECT_EQ(a->same_radius_class_2(b), c.same);
    EXPECT_EQ(a->same_minor_radius_class(b), c.same);
    EXPECT_EQ(a->opposite_direction_class(b), c.opposite) << c.a_class << " " << c.b_class;
    EXPECT_EQ(a->same_class_for_kind(b, PERPENDICULAR), c.opposite);
    EXPECT_EQ(a->same_class_for_kind(b, PARALLEL), c.same);
    EXPECT_EQ(a->same_class_by_index(b, 3), c.same);
  }
  // Identity classes must be positive.
  a->identity_class = b->identity_class = -1;
  EXPECT_EQ(a->same_class_by_index(b, 2), 0);
  EXPECT_EQ(a->same_class_for_relation(b, 1), 0);
  a->identity_class = b->identity_class = 7;
  EXPECT_EQ(a->same_class_by_index(b, 2), 1);
  EXPECT_EQ(a->same_class_for_relation(b, 4), 1);
  EXPECT_EQ(a->same_class_for_relation(b, 5), 0);
  EXPECT_EQ(a->same_location_class(nullptr), 0);
}

TEST_F(GNodeClassesTest, EquivalentAndCoincidentGeometry) {
  ZRV2_g_node* p1 = point(1, 2);
  ZRV2_g_node* p2 = point(1, 2);
  ZRV2_g_node* p3 = point(4, 2);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(5, 0, 1, 0);
  EXPECT_EQ(p1->is_equivalent_geometry(p2), 0);  // no classes yet
  p1->location_class = p3->location_class = 2;
  EXPECT_EQ(p1->is_equivalent_geometry(p3), 1);
  EXPECT_EQ(p1->is_equivalent_geometry(l1), 0);  // other reference kind
  l1->location_class = 2;
  EXPECT_EQ(p1->same_defining_class(l1), 0);
  l1->identity_class = l2->identity_class = 4;
  EXPECT_EQ(l1->is_equivalent_geometry(l2), 1);

  EXPECT_EQ(p1->is_coincident_geometry(p2), 1);
  EXPECT_EQ(p1->is_coincident_geometry(p3), 0);
  EXPECT_EQ(l1->is_coincident_geometry(l2), 1);  // one line through another point
  EXPECT_EQ(p1->is_coincident_geometry(l1), 0);
}

TEST_F(GNodeClassesTest, ClassOfKindAndDefiningClass) {
  ZRV2_g_node* c = circle(0, 0, 1);
  const int kinds[] = {CONCENTRIC, PARALLEL, IDENTICAL, EQUAL_RADIUS, EQUAL_MAJOR_RADIUS, EQUAL_MINOR_RADIUS};
  int value = 1;
  for (int kind : kinds) {
    c->store_class_of_kind(kind, value);
    EXPECT_EQ(c->class_of_kind(kind), value) << kind;
    ++value;
  }
  EXPECT_EQ(c->location_class, 1);
  EXPECT_EQ(c->direction_class, 2);
  EXPECT_EQ(c->identity_class, 3);
  EXPECT_EQ(c->radius_class, 5);  // EQUAL_MAJOR_RADIUS writes the radius class too
  EXPECT_EQ(c->minor_radius_class, 6);
  c->store_class_of_kind(DISTANCE, 9);
  EXPECT_EQ(c->class_of_kind(DISTANCE), 0);
  EXPECT_EQ(c->defining_class(), 1);
  c->clear_shape_classes();
  EXPECT_EQ(c->identity_class, 3);
  EXPECT_EQ(c->location_class + c->direction_class + c->radius_class + c->minor_radius_class, 0);
  c->clear_all_classes();
  EXPECT_EQ(c->identity_class, 0);
}

TEST_F(GNodeClassesTest, ThreePairwiseCoincidentPointsShareOneIdentityAndPruneTheCycle) {
  ZRV2_g_node* p[3] = {point(0, 0), point(0, 0), point(0, 0)};
  ZRV2_d_node* c[3] = {constraint(p[0], p[1], COINCIDENT), constraint(p[1], p[2], COINCIDENT),
                       constraint(p[2], p[0], COINCIDENT)};
  int next = 1;
  for (ZRV2_g_node* g : p) next = g->number_identity(next, 0);
  EXPECT_EQ(next, 2);
  for (ZRV2_g_node* g : p) EXPECT_EQ(g->identity_class, 1);
  int pruned_count = 0;
  for (ZRV2_d_node* d : c) pruned_count += pruned(d) ? 1 : 0;
  EXPECT_EQ(pruned_count, 1);

  // The same points then share one location class; the pruned link no longer counts.
  int rc = 1;
  int perp = 0;
  next = 1;
  for (ZRV2_g_node* g : p) next = g->number_classes(next, &rc, &perp, 0, 0);
  EXPECT_EQ(next, 2);
  for (ZRV2_g_node* g : p) EXPECT_EQ(g->location_class, 1);
}

TEST_F(GNodeClassesTest, InternalKindsAndChainsKeepTheirIdentity) {
  ZRV2_g_node* bare = new ZRV2_g_node(&dimension_system.counts, ctx());  // NOT_GEOMETRY, owns nothing
  EXPECT_EQ(bare->number_identity(5, 0), 5);
  EXPECT_EQ(bare->identity_class, -1);
  delete bare;
  ZRV2_g_node* p = point(0, 0);
  EXPECT_EQ(p->number_identity(5, 0), 6);
  EXPECT_EQ(p->number_identity(6, 0), 6);  // already numbered
}

TEST_F(GNodeClassesTest, ParallelAndPerpendicularLinesGetSignedClasses) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  ZRV2_g_node* l3 = line(0, 0, 0, 1);
  ZRV2_d_node* perp1 = constraint(l3, l1, PERPENDICULAR);
  ZRV2_d_node* perp2 = constraint(l3, l2, PERPENDICULAR);
  ZRV2_d_node* par = constraint(l1, l2, PARALLEL);  // newest: first in l1's links
  int next = 1;
  int rc = 1;
  int perp = 0;
  for (ZRV2_g_node* g : {l1, l2, l3}) next = g->number_classes(next, &rc, &perp, 0, 0);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(l1->direction_class, 1);
  EXPECT_EQ(l2->direction_class, 1);
  EXPECT_EQ(l3->direction_class, -1);
  EXPECT_EQ(perp, 1);
  EXPECT_FALSE(released(par));
  EXPECT_EQ((pruned(perp1) ? 1 : 0) + (pruned(perp2) ? 1 : 0), 1);
  EXPECT_TRUE(l1->opposite_direction_class(l3));
  EXPECT_TRUE(dimension_system.direction_conflicts.empty());
}

TEST_F(GNodeClassesTest, ParallelBetweenDifferentClassesIsAConflictRecordedOnce) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  ZRV2_d_node* p1 = constraint(l1, l2, PARALLEL);
  ZRV2_d_node* p2 = constraint(l1, l2, PARALLEL);
  l1->set_status(UNRESOLVED, 0);
  l2->direction_class = 7;
  int perp = 0;
  EXPECT_EQ(l1->number_direction_class(1, 0, nullptr, &perp), 1);
  EXPECT_EQ(l1->status, NOT_RESOLVABLE);
  ASSERT_EQ(dimension_system.direction_conflicts.size(), 1u);
  EXPECT_EQ(dimension_system.direction_conflicts[0].first, 1);
  EXPECT_EQ(dimension_system.direction_conflicts[0].second, 7);
  EXPECT_FALSE(released(p1));
  EXPECT_FALSE(released(p2));
  EXPECT_EQ(l2->direction_class, 7);
}

TEST_F(GNodeClassesTest, ConcentricCirclesShareALocationAndEqualRadiiARadiusClass) {
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(0, 0, 2);
  ZRV2_g_node* c3 = circle(0, 0, 3);
  ZRV2_g_node* c4 = circle(9, 9, 3);
  ZRV2_d_node* con[3] = {constraint(c1, c2, CONCENTRIC), constraint(c2, c3, CONCENTRIC),
                         constraint(c3, c1, CONCENTRIC)};
  ZRV2_d_node* eq[2] = {constraint(c3, c4, EQUAL_RADIUS), constraint(c4, c3, EQUAL_RADIUS)};
  int next = 1;
  int rc = 1;
  int perp = 0;
  for (ZRV2_g_node* g : {c1, c2, c3, c4}) next = g->number_classes(next, &rc, &perp, 0, 0);
  EXPECT_EQ(c1->location_class, 1);
  EXPECT_EQ(c2->location_class, 1);
  EXPECT_EQ(c3->location_class, 1);
  EXPECT_EQ(c4->location_class, 2);
  EXPECT_EQ(next, 3);
  int pruned_count = 0;
  for (ZRV2_d_node* d : con) pruned_count += pruned(d) ? 1 : 0;
  EXPECT_EQ(pruned_count, 1);
  // Radius classes come from the radius counter: c1, c2 alone, c3 with c4.
  EXPECT_EQ(c1->radius_class, 1);
  EXPECT_EQ(c2->radius_class, 2);
  EXPECT_EQ(c3->radius_class, 3);
  EXPECT_EQ(c4->radius_class, 3);
  EXPECT_EQ(rc, 4);
  EXPECT_EQ((pruned(eq[0]) ? 1 : 0) + (pruned(eq[1]) ? 1 : 0), 1);
  EXPECT_EQ(dimension_system.recursion_budget, 400000);  // every level gave its share back
}

TEST_F(GNodeClassesTest, RadiusWalkGivesUpWhenTheBudgetIsExhausted) {
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(0, 0, 1);
  constraint(c1, c2, EQUAL_RADIUS);
  dimension_system.recursion_budget = 100;  // room for one level only
  EXPECT_EQ(zrv2_number_radius_class(c1, 1, 0, nullptr), 1);
  EXPECT_EQ(c1->radius_class, 1);
  EXPECT_EQ(c2->radius_class, 0);
  EXPECT_EQ(dimension_system.recursion_budget, 100);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);  // the cut stays reported after the walk returns
  EXPECT_FALSE(zrv2_budget_exhausted(&dimension_system));
}

TEST_F(GNodeClassesTest, FixedGeometryPassFollowsHeldConstraintsAndDeactivatesDuplicates) {
  ZRV2_g_node* p[3] = {point(0, 0), point(0, 0), point(0, 0)};
  for (ZRV2_g_node* g : p) g->fixity = kFixityFixed;
  ZRV2_d_node* c[3] = {constraint(p[0], p[1], COINCIDENT), constraint(p[1], p[2], COINCIDENT),
                       constraint(p[2], p[0], COINCIDENT)};
  for (ZRV2_d_node* d : c) d->d_flags |= ZRV2_d_node::kHeld;
  int next = 1;
  for (ZRV2_g_node* g : p) next = g->number_identity(next, 1);
  EXPECT_EQ(next, 2);
  for (ZRV2_g_node* g : p) EXPECT_EQ(g->identity_class, 1);
  int deactivated = 0;
  for (ZRV2_d_node* d : c) {
    deactivated += released(d) ? 1 : 0;
    EXPECT_EQ(d->status, UNRESOLVED);  // pass 1 only deactivates
  }
  EXPECT_EQ(deactivated, 1);

  // In pass 0 fixed nodes join through their held links, releasing none of them.
  for (ZRV2_g_node* g : p) g->clear_all_classes();
  for (ZRV2_d_node* d : c) d->activate_ends();
  next = 1;
  for (ZRV2_g_node* g : p) next = g->number_identity(next, 0);
  EXPECT_EQ(next, 2);
  for (ZRV2_g_node* g : p) EXPECT_EQ(g->identity_class, 1);
  for (ZRV2_d_node* d : c) EXPECT_FALSE(released(d));
}

TEST_F(GNodeClassesTest, LinesAtAFixedOffsetShareAMinorRadiusClass) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  ZRV2_g_node* l3 = line(0, 2, 1, 0);
  constraint(l1, l2, DISTANCE);
  constraint(l2, l3, ANGLE);
  EXPECT_EQ(l1->number_line_offset_class(4, nullptr), 1);
  EXPECT_EQ(l1->minor_radius_class, 4);
  EXPECT_EQ(l2->minor_radius_class, 4);
  EXPECT_EQ(l3->minor_radius_class, 0);
  EXPECT_EQ(l2->number_line_offset_class(5, nullptr), 0);  // already classed
}

TEST_F(GNodeClassesTest, CurvesAreNumberedAfterWhatTheyDependOn) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  constraint(a, b, DEPENDENCE);  // a depends on b
  ZRV2_stack<ZRV2_g_node> stack;
  stack.push(b);
  stack.push(a);  // popped first, deferred
  EXPECT_EQ(zrv2_number_curve_identities(stack, 10), 12);
  EXPECT_EQ(b->identity_class, 10);
  EXPECT_EQ(a->identity_class, 11);
}

TEST_F(GNodeClassesTest, DependencyCyclesTakeNumbersInTurn) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  constraint(a, b, DEPENDENCE);
  constraint(b, a, SIMPLE_DEPENDENCE);
  ZRV2_stack<ZRV2_g_node> stack;
  stack.push(b);
  stack.push(a);
  EXPECT_EQ(zrv2_number_curve_identities(stack, 1), 3);
  EXPECT_NE(a->identity_class, 0);
  EXPECT_NE(b->identity_class, 0);
  EXPECT_NE(a->identity_class, b->identity_class);
}

TEST_F(GNodeClassesTest, FailedCurveAttemptIsUndone) {
  // a and c are one geometry; c depends on a classless d, so a's attempt fails and is undone.
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* c = point(0, 0);
  ZRV2_g_node* d = point(1, 0);
  ZRV2_d_node* identity = constraint(a, c, COINCIDENT);
  constraint(c, d, DEPENDENCE);
  ZRV2_stack<ZRV2_g_node> given;
  ZRV2_stack<ZRV2_d_node> pruned_links;
  EXPECT_EQ(a->try_identity_class(3, nullptr, given, pruned_links), 0);
  EXPECT_EQ(given.count(), 2u);
  EXPECT_FALSE(released(identity));

  ZRV2_stack<ZRV2_g_node> stack;
  a->identity_class = c->identity_class = 0;
  stack.push(d);
  stack.push(a);
  const int next = zrv2_number_curve_identities(stack, 1);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(d->identity_class, 1);
  EXPECT_EQ(a->identity_class, 2);
  EXPECT_EQ(c->identity_class, 2);
}

TEST_F(GNodeClassesTest, ConcentricMergeRelabelsTheClassAndAClasslessNodeAlone) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* other = circle(0, 0, 2);
  ZRV2_g_node* same_as_other = point(0, 0);
  ZRV2_g_node* bystander = point(5, 5);
  c->location_class = 3;
  other->location_class = 8;
  same_as_other->location_class = 8;
  bystander->location_class = 0;
  c->merge_classes_for_kind(other, CONCENTRIC);
  EXPECT_EQ(other->location_class, 3);
  EXPECT_EQ(same_as_other->location_class, 3);
  EXPECT_EQ(bystander->location_class, 0);

  // A classless other node takes the class alone; the list's other classless nodes keep none.
  ZRV2_g_node* classless = circle(1, 1, 1);
  c->merge_classes_for_kind(classless, CONCENTRIC);
  EXPECT_EQ(classless->location_class, 3);
  EXPECT_EQ(bystander->location_class, 0);

  // The same for radius classes.
  c->radius_class = 2;
  ZRV2_g_node* r_classless = circle(2, 2, 1);
  c->merge_classes_for_kind(r_classless, EQUAL_RADIUS);
  EXPECT_EQ(r_classless->radius_class, 2);
  EXPECT_EQ(bystander->radius_class, 0);
  EXPECT_EQ(other->radius_class, 0);
}

// A run of merges inside a relabel batch ends with the classes the list walk gives: chains spliced
// onto an existing class, a member rewritten past the batch, members moved out of the list, a node
// added after the chains were built that joins a class and is relabelled with it, a second scope
// over the list, a member erased.
TEST_F(GNodeClassesTest, BatchedMergesRelabelAsTheListWalkDoes) {
  auto run = [&](bool batched) {
    ZRV2_ds_g_node_list elsewhere{&dimension_system};
    std::vector<ZRV2_g_node*> g;
    for (int i = 0; i < 8; ++i) g.push_back(i % 2 == 0 ? circle(i, 0, 1) : point(i, 0));
    const int classes[] = {1, 2, 2, 3, 3, 4, 0, 5};
    for (int i = 0; i < 8; ++i) g[i]->location_class = classes[i];
    // Nodes of other lists whose classes the list's members take.
    std::vector<ZRV2_g_node*> far;
    for (int c : {6, 8, 9}) {
      far.push_back(circle(20 + c, 0, 1));
      far.back()->location_class = c;
      far.back()->move_to_list(&elsewhere, nullptr);
    }
    ZRV2_g_node* added = nullptr;
    std::vector<int> out;  // the classes after the merge into 6, then at the end
    {
      ZRV2_location_relabel_batch batch(batched ? &list : nullptr);
      g[0]->merge_classes_for_kind(g[1], CONCENTRIC);  // 2 -> 1: the chains are built here
      g[3]->merge_classes_for_kind(g[0], CONCENTRIC);  // 1 -> 3, onto the chain of 3
      g[4]->location_class = 7;                        // a member rewritten past the batch
      g[5]->merge_classes_for_kind(g[0], CONCENTRIC);  // 3 -> 4: the stale chain walks the list
      g[7]->move_to_list(&elsewhere, nullptr);
      g[6]->merge_classes_for_kind(g[7], CONCENTRIC);  // the classless member joins 5
      g[5]->merge_classes_for_kind(g[6], CONCENTRIC);  // 5 -> 4, the chains built again
      {
        // A second scope over the list stays closed: the open one sees these merges too.
        ZRV2_location_relabel_batch inner(batched ? &list : nullptr);
        added = circle(9, 0, 1);                          // not in the chains
        g[0]->merge_classes_for_kind(added, CONCENTRIC);  // it joins 4 (classless)
        g[7]->merge_classes_for_kind(g[0], CONCENTRIC);   // 4 -> 5, the added node with it
      }
      g[1]->move_to_list(&elsewhere, nullptr);         // a chained member leaves the list
      far[0]->merge_classes_for_kind(g[0], CONCENTRIC);  // 5 -> 6 in the list only
      for (ZRV2_g_node* n : g) out.push_back(n->location_class);
      far[1]->merge_classes_for_kind(g[0], CONCENTRIC);  // 6 -> 8, the chains built again
      g[2]->erase();                                   // the chains hold the slot of a gone node
      g.erase(g.begin() + 2);
      far[2]->merge_classes_for_kind(g[0], CONCENTRIC);  // 8 -> 9
    }
    g.push_back(added);
    for (ZRV2_g_node* n : g) out.push_back(n->location_class);
    while (elsewhere.head != nullptr) static_cast<ZRV2_g_node*>(elsewhere.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    return out;
  };
  const std::vector<int> walked = run(false);
  EXPECT_EQ(run(true), walked);
  EXPECT_EQ(walked, (std::vector<int>{6, 5, 6, 6, 7, 6, 6, 5, 9, 5, 9, 7, 9, 9, 5, 9}));
}

TEST_F(GNodeClassesTest, AClasslessNodeJoinsTheOtherClassInsteadOfErasingIt) {
  ZRV2_g_node* classless = circle(0, 0, 1);
  ZRV2_g_node* other = circle(0, 0, 2);
  ZRV2_g_node* same_as_other = circle(3, 3, 2);
  ZRV2_g_node* bystander = point(5, 5);
  other->location_class = same_as_other->location_class = 4;
  other->radius_class = same_as_other->radius_class = 6;
  classless->merge_classes_for_kind(other, CONCENTRIC);
  classless->merge_classes_for_kind(other, EQUAL_RADIUS);
  EXPECT_EQ(classless->location_class, 4);
  EXPECT_EQ(classless->radius_class, 6);
  EXPECT_EQ(same_as_other->location_class, 4);
  EXPECT_EQ(same_as_other->radius_class, 6);
  EXPECT_EQ(bystander->location_class, 0);
  // Directions: a classless line takes the other's class, negated through a PERPENDICULAR.
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* m = line(0, 0, 0, 1);
  ZRV2_g_node* n = line(0, 1, 1, 0);
  ZRV2_g_node* k = line(0, 2, 0, 1);
  m->direction_class = 3;
  k->direction_class = 3;
  l->merge_classes_for_kind(m, PERPENDICULAR);
  EXPECT_EQ(l->direction_class, -3);
  EXPECT_EQ(k->direction_class, 3);
  n->merge_classes_for_kind(k, PARALLEL);
  EXPECT_EQ(n->direction_class, 3);
}

TEST_F(GNodeClassesTest, DirectionMergesRelabelTheFamilyWithItsPerpendiculars) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_g_node* b = line(0, 1, 1, 0);
  ZRV2_g_node* b_parallel = line(0, 2, 1, 0);
  ZRV2_g_node* b_perpendicular = line(0, 0, 0, 1);
  ZRV2_g_node* c = line(0, 3, 1, 0);
  a->direction_class = 2;
  b->direction_class = 5;
  b_parallel->direction_class = 5;
  b_perpendicular->direction_class = -5;
  a->merge_classes_for_kind(b, PERPENDICULAR);
  EXPECT_EQ(b->direction_class, -2);
  EXPECT_EQ(b_parallel->direction_class, -2);
  EXPECT_EQ(b_perpendicular->direction_class, 2);
  a->merge_classes_for_kind(c, PARALLEL);  // classless: takes the class alone
  EXPECT_EQ(c->direction_class, 2);
  EXPECT_TRUE(b->opposite_direction_class(c));
  a->merge_classes_for_kind(c, DISTANCE);  // merges nothing
  EXPECT_EQ(c->direction_class, 2);
}

TEST_F(GNodeClassesTest, RenumberingReRunsTheWalkFromACarrier) {
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(0, 0, 1);
  constraint(c1, c2, EQUAL_RADIUS);
  c1->radius_class = 4;
  EXPECT_EQ(c1->renumber_radius_class(3, 0), 0);  // carries another class
  EXPECT_EQ(c1->renumber_radius_class(4, 0), 1);
  EXPECT_EQ(c2->radius_class, 4);

  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  constraint(l1, l2, PARALLEL);
  l1->direction_class = -6;
  EXPECT_EQ(l1->renumber_direction_class(6, 0), 1);
  EXPECT_EQ(l2->direction_class, -6);
}

TEST_F(GNodeClassesTest, FixedCircleSharesTheClassOfAnEqualCircle) {
  ZRV2_g_node* fixed = circle(0, 0, 2);
  ZRV2_g_node* equal = circle(5, 5, 2);
  ZRV2_g_node* larger = circle(9, 9, 3);
  larger->radius_class = 6;
  EXPECT_EQ(fixed->share_equal_circle_class(), 0);  // not fixed
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(fixed->share_equal_circle_class(), 0);  // no classed circle of that radius
  equal->radius_class = 7;
  EXPECT_EQ(fixed->share_equal_circle_class(), 1);
  EXPECT_EQ(fixed->radius_class, 7);
}


// In pass 0 two fixed nodes that already share a property (through a held link, or for radii by
// being fixed circles of equal size) join one class before the free constraints are walked, so of
// the two free constraints that tie a third node to both, the second is a duplicate.
TEST_F(GNodeClassesTest, PassZeroJoinsFixedNodesBeforeWalkingFreeConstraints) {
  struct Case {
    const char* name;
    int kind;         // the free constraints' kind
    bool held_link;   // the fixed pair is joined by a held link of this kind
    int fixed_twice;  // a fourth free constraint between the fixed pair (-1: none)
  };
  const Case cases[] = {{"direction", PARALLEL, true, -1},
                        {"location", CONCENTRIC, true, -1},
                        {"radius", EQUAL_RADIUS, false, -1},
                        {"radius between fixed", EQUAL_RADIUS, false, EQUAL_RADIUS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool lines = c.kind == PARALLEL;
    ZRV2_g_node* a = lines ? line(0, 0, 1, 0) : circle(0, 0, 2);
    ZRV2_g_node* b = lines ? line(0, 1, 1, 0) : circle(lines ? 0 : 5, 0, 2);
    ZRV2_g_node* free_node = lines ? line(0, 2, 1, 0) : circle(0, 0, 2);
    a->fixity = b->fixity = kFixityFixed;
    ZRV2_d_node* held = c.held_link ? constraint(a, b, c.kind) : nullptr;
    if (held != nullptr) held->d_flags |= ZRV2_d_node::kHeld;
    ZRV2_d_node* between_fixed = c.fixed_twice >= 0 ? constraint(a, b, c.fixed_twice) : nullptr;
    ZRV2_d_node* to_b = constraint(free_node, b, c.kind);
    ZRV2_d_node* to_a = constraint(free_node, a, c.kind);
    int next = 1;
    int rc = 1;
    int perp = 0;
    for (ZRV2_g_node* g : {a, b, free_node}) next = g->number_classes(next, &rc, &perp, 0, 0);
    const int ka = a->class_of_kind(c.kind);
    EXPECT_NE(ka, 0);
    EXPECT_EQ(b->class_of_kind(c.kind), ka);
    EXPECT_EQ(free_node->class_of_kind(c.kind), ka);
    EXPECT_EQ((pruned(to_a) ? 1 : 0) + (pruned(to_b) ? 1 : 0), 1);
    if (held != nullptr) {
      EXPECT_FALSE(released(held));
    }
    if (between_fixed != nullptr) {
      // A duplicate between two fixed nodes cannot be resolved by moving anything.
      EXPECT_TRUE(released(between_fixed));
      EXPECT_EQ(between_fixed->status, NOT_RESOLVABLE);
    }
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// The provisional marks of pass 0 spread along identity links as a flood: a chain of coincident
// circles as long as a host makes it is marked without a call level per link.
TEST_F(GNodeClassesTest, ProvisionalMarksFloodALongIdentityChain) {
  constexpr int kChain = 40000;
  std::vector<ZRV2_g_node*> chain;
  chain.reserve(kChain);
  for (int i = 0; i < kChain; ++i) {
    chain.push_back(circle(0, 0, 1));
    if (i > 0) constraint(chain[i - 1], chain[i], COINCIDENT);
  }
  chain.front()->mark_radius_class(-7);
  chain.front()->mark_location_class(9);
  for (ZRV2_g_node* g : {chain[1], chain[kChain / 2], chain.back()}) {
    EXPECT_EQ(g->radius_class, -7);
    EXPECT_EQ(g->location_class, 9);
  }
}

}  // namespace

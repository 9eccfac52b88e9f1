// Predicates on geometry nodes: kind order, dependent shapes, dependence partners and groups, drag
// classes and pending drags.

#include <gtest/gtest.h>

#include <vector>

#include "graph/geometry_predicates.h"
#include "graph/split_graph.h"
#include "nodes/dependency_record.h"
#include "manager/auto_flag.h"
#include "nodes/graph_walk_fixture.h"
#include "sets/pattern_node.h"

namespace {

using graph_test::GraphTest;

class GeometryPredicateTest : public GraphTest {
 protected:
  ZRV2_g_node* curve() { return add(app.add_point(0, 0), kGKindParametric); }
};

TEST(GeometryPredicateKindsTest, DragClasses) {
  // type, rigid, size, offset, scale factor; 8 is both a rigid and a size drag.
  const int cases[][5] = {{0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 0, 1, 0, 0}, {4, 0, 1, 0, 0},
                          {5, 0, 0, 1, 0}, {6, 0, 0, 0, 1}, {7, 0, 0, 0, 0}, {8, 1, 1, 0, 0}, {9, 1, 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(zrv2_is_rigid_drag(c[0]), c[1]) << c[0];
    EXPECT_EQ(zrv2_is_size_drag(c[0]), c[2]) << c[0];
    EXPECT_EQ(zrv2_is_offset_drag(c[0]), c[3]) << c[0];
    EXPECT_EQ(zrv2_is_scale_factor_drag(c[0]), c[4]) << c[0];
  }
  for (int kind : {DEPENDENCE, SIMPLE_DEPENDENCE, CP_DEPENDENCE, RESOLVING_DEPENDENCE})
    EXPECT_EQ(zrv2_is_dependence_kind(kind), 1) << kind;
  EXPECT_EQ(zrv2_is_dependence_kind(DISTANCE), 0);
}

TEST_F(GeometryPredicateTest, KindOrderIsAntisymmetricAndPutsInternalKindsLast) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  ZRV2_g_node* c = circle();
  ZRV2_g_node* number = add(app.add_point(0, 0), kGKindNumber);
  EXPECT_EQ(p->compare_kind_order(l), 1);
  EXPECT_EQ(l->compare_kind_order(p), -1);
  EXPECT_EQ(l->compare_kind_order(c), -c->compare_kind_order(l));
  EXPECT_EQ(p->compare_kind_order(point()), 0);
  EXPECT_EQ(number->compare_kind_order(p), -1);
  EXPECT_EQ(p->compare_kind_order(number), 1);
  EXPECT_EQ(number->compare_kind_order(add(app.add_point(0, 0), kGKindNumber)), 0);
}

// A split copy answers is_internal, yet inside its piece it stands for its original: a copy of a
// curve is a curve node (its constraints get help-parameter columns), a copy of a point is not, and
// nodes of internal kinds never are.
TEST_F(GeometryPredicateTest, SplitCopyOfACurveIsACurveNodeLikeItsOriginal) {
  ZRV2_g_node* const c = curve();
  ZRV2_g_node* const p = point();
  EXPECT_EQ(zrv2_is_curve_node(c), 1);
  EXPECT_EQ(zrv2_is_curve_node(p), 0);
  EXPECT_EQ(zrv2_is_curve_node(add(app.add_point(0, 0), kGKindNumber)), 0);
  EXPECT_EQ(zrv2_is_curve_node(nullptr), 0);
  for (ZRV2_g_node* const original : {c, p}) {
    ZRV2_g_node* const copy = zrv2_create_split_copy(original, nullptr, &list);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_internal());
    EXPECT_EQ(zrv2_is_curve_node(copy), zrv2_is_curve_node(original)) << original->kind();
    copy->finish_split(original);
  }
}

TEST_F(GeometryPredicateTest, DependentShapeFollowsUnprunedDependences) {
  ZRV2_g_node* dependent = curve();
  ZRV2_g_node* base = line();
  EXPECT_FALSE(dependent->has_dependent_shape());
  ZRV2_d_node* d = join(dependent, base, DEPENDENCE);
  EXPECT_TRUE(dependent->has_dependent_shape());
  EXPECT_FALSE(base->has_dependent_shape());  // the second end keeps its own shape
  d->status = PRUNED;
  EXPECT_FALSE(dependent->has_dependent_shape());
  join(dependent, point(), SIMPLE_DEPENDENCE);
  EXPECT_TRUE(dependent->has_dependent_shape());
}

TEST_F(GeometryPredicateTest, SelfStandingFlexibleSplineHasADependentShapeUnlessFixed) {
  ZRV2_g_node* spline = add(app.add_point(0, 0), kGKindSpline);
  EXPECT_TRUE(spline->has_dependent_shape());
  spline->fixity = kFixityFixed;
  EXPECT_FALSE(spline->has_dependent_shape());
}

TEST_F(GeometryPredicateTest, DependencePartnersAndGroups) {
  ZRV2_g_node* dependent = curve();
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = line();
  identify(a, b);
  join(dependent, a, DEPENDENCE);
  join(dependent, b, SIMPLE_DEPENDENCE);
  join(dependent, c, DEPENDENCE);
  join(dependent, point(), DISTANCE);  // not a dependence
  c->fixity = kFixityFixed;
  int fixed = -1;
  ZRV2_g_node* first = nullptr;
  EXPECT_EQ(dependent->count_dependence_partners(0, &fixed, &first), 3);
  EXPECT_EQ(fixed, 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(dependent->count_dependence_groups(), 2);  // {a, b} and {c}
  EXPECT_EQ(dependent->depends_on_class_of(b), 1);
  EXPECT_EQ(dependent->depends_on_class_of(point()), 0);
  EXPECT_EQ(a->count_dependence_partners(0, &fixed, &first), 0);  // a point depends on nothing
  EXPECT_EQ(first, nullptr);
  expect_no_marks();
}

TEST_F(GeometryPredicateTest, TangentPartnersMarkEndsOrWholeGroups) {
  ZRV2_g_node* dependent = curve();
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  identify(a, b);
  join(dependent, a, DEPENDENCE);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    dependent->mark_tangent_partners(mark, 0);
    EXPECT_TRUE(mark.is_marked(a));
    EXPECT_FALSE(mark.is_marked(b));
    dependent->unmark_tangent_partners(mark, 0);
    EXPECT_FALSE(mark.is_marked(a));
    dependent->mark_tangent_partners(mark, 1);
    EXPECT_TRUE(mark.is_marked(a));
    EXPECT_TRUE(mark.is_marked(b));
    dependent->unmark_tangent_partners(mark, 1);
    EXPECT_FALSE(mark.is_marked(a));
    EXPECT_FALSE(mark.is_marked(b));
  }
  expect_no_marks();
}

TEST_F(GeometryPredicateTest, DragPendingSeesUnsolvedAttachedNodes) {
  ZRV2_g_node* g = point();
  g->status = UNRESOLVED;
  EXPECT_EQ(g->drag_pending(0), 1);
  g->status = RESOLVED;
  EXPECT_EQ(g->drag_pending(0), 0);
  ZRV2_g_node* attached = point();
  attached->status = NOT_RESOLVABLE;
  g->add_attached_node(attached);
  EXPECT_EQ(g->drag_pending(0), 1);
  attached->status = WELL_DEF;
  EXPECT_EQ(g->drag_pending(0), 0);
  g->remove_attached_node(attached);
}

// The geometry a pattern takes its steps from (a circular pattern's centre point) stays out of the
// scalable group search while the pattern holds it; another pattern's instance does not.
TEST_F(GeometryPredicateTest, GeometryHeldByAPatternIsNoScalableCandidate) {
  ZRV2_g_node* const centre = point(1, 1);
  centre->geometry_object()->load_from_owner();
  ZRV2_g_node* const other = point(2, 2);
  ZRV2_pattern_node* const pattern = zrv2_new_pattern_node(nullptr, centre, &list);
  ASSERT_NE(pattern, nullptr);
  ASSERT_EQ(centre->is_scalable_candidate(), 1);
  centre->add_attached_node(pattern);
  other->add_attached_node(pattern);
  EXPECT_EQ(centre->is_scalable_candidate(), 0);
  EXPECT_EQ(other->is_scalable_candidate(), 1);
  EXPECT_EQ(pattern->is_scalable_candidate(), 1);
  centre->remove_attached_node(pattern);
  other->remove_attached_node(pattern);
  EXPECT_EQ(centre->is_scalable_candidate(), 1);
}

TEST_F(GeometryPredicateTest, SearchCandidatesByKindAndFixity) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* c = circle();
  EXPECT_EQ(p->is_affine_candidate(), 1);
  EXPECT_EQ(c->is_affine_candidate(), 0);
  EXPECT_EQ(c->is_scalable_candidate(), 1);
  p->fixity = kFixityFrozen;
  EXPECT_EQ(p->is_affine_candidate(), 0);
  EXPECT_EQ(p->is_scalable_candidate(), 0);
  p->fixity = kFixityFree;
  p->status = NOT_RESOLVABLE;
  EXPECT_EQ(p->is_affine_candidate(), 0);
  EXPECT_EQ(c->is_circle(), 1);
  EXPECT_EQ(c->is_simple_kind(), 1);
  EXPECT_EQ(curve()->is_simple_kind(), 0);
  EXPECT_EQ(line()->is_point_or_line(), 1);
}

}  // namespace

namespace {

// The anchor walk of a drag help: through a chain of concentric circles as long as a host likes to a
// fixed circle at its far end, without a call level per circle; a chain without one is not anchored.
TEST_F(GeometryPredicateTest, AnchoredByRelationThroughALongConcentricChain) {
  constexpr std::uint32_t kLocation = 1u << ZRV2_d_node::kRelationLocation;
  constexpr int kLength = 60000;
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i <= kLength; ++i) chain.push_back(circle());
  for (int i = 0; i < kLength; ++i) {
    ZRV2_d_node* const d = join(chain[i], chain[i + 1], CONCENTRIC);
    d->compute_relation_bits();
    ASSERT_NE(d->relation_bits & kLocation, 0u);
  }
  dimension_system.counts.fixed_geometries = 1;
  EXPECT_EQ(chain[0]->anchored_by_relation(kLocation), 0);
  chain[kLength]->fixity = kFixityFixed;
  EXPECT_EQ(chain[0]->anchored_by_relation(kLocation), 1);
  EXPECT_EQ(chain[0]->anchored_by_relation(1u << ZRV2_d_node::kRelationDirection), 0);  // another relation
  expect_no_marks();
}

}  // namespace

namespace {

// A copy and its source are attached to each other: the walks over attached nodes ask each once and
// end; the answers follow the attached nodes' states.
TEST_F(GeometryPredicateTest, AttachedNodeWalksEndOnTwoWayAttachments) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point();
  ZRV2_g_node* const c = point();
  a->add_attached_node(b);
  b->add_attached_node(a);
  b->add_attached_node(c);
  c->add_attached_node(b);
  ASSERT_EQ(a->attached_node(0), b);
  ASSERT_EQ(b->attached_node(0), a);
  b->status = RESOLVED;
  c->status = RESOLVED;
  EXPECT_EQ(a->dependants_settled(), 1);
  c->status = UNRESOLVED;  // reached through b
  EXPECT_EQ(a->dependants_settled(), 0);
  EXPECT_EQ(a->refresh_dependent_shape(), 0);  // no dependent shape anywhere
  ZRV2_node_list elsewhere;
  a->requeue_dependent_shape(&elsewhere);
  EXPECT_EQ(elsewhere.head, nullptr);
  expect_no_marks();
}

}  // namespace

namespace {

// The unresolved centre point at the far end of a long chain of concentric circles is found without
// a call level per circle; a point already resolved, or inside a set, is not an answer.
TEST_F(GeometryPredicateTest, UnresolvedCentrePointAtTheEndOfALongConcentricChain) {
  constexpr int kLength = 60000;
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i <= kLength; ++i) chain.push_back(circle());
  for (int i = 0; i < kLength; ++i) join(chain[i], chain[i + 1], CONCENTRIC);
  ZRV2_g_node* const centre = point();
  join(chain[kLength], centre, CONCENTRIC);
  centre->status = RESOLVED;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(chain[0]->find_unresolved_centre_point(mark), nullptr);
  }
  centre->status = UNRESOLVED;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(chain[0]->find_unresolved_centre_point(mark), centre);
  }
  expect_no_marks();
}

}  // namespace

namespace {

// A resolved curve hands its turn on to the dependants attached to it and theirs: along a chain of
// attachments as long as a host likes, the walk ends without a call level per node; a dependant
// without a dependent shape of its own stays where it is.
TEST_F(GeometryPredicateTest, RequeueAndDragPendingAlongALongAttachmentChain) {
  constexpr int kLength = 60000;
  ZRV2_g_node* const source = curve();
  ZRV2_g_node* tail = source;
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i < kLength; ++i) {
    ZRV2_g_node* const next = point();
    tail->add_attached_node(next);
    chain.push_back(next);
    tail = next;
  }
  ASSERT_FALSE(source->has_dependent_shape());
  ZRV2_node_list unknown;
  source->update_neighbours(&unknown);
  EXPECT_EQ(unknown.head, nullptr);
  EXPECT_EQ(chain.back()->owner_list, chain.front()->owner_list);
  // The drag-pending test asks every node of the chain once: pending while its last node is.
  source->status = RESOLVED;
  for (ZRV2_g_node* g : chain) g->status = RESOLVED;
  EXPECT_EQ(source->drag_pending(0), 0);
  chain.back()->status = UNRESOLVED;
  EXPECT_EQ(source->drag_pending(0), 1);
  expect_no_marks();
  // The chain was attached one way only; it is taken apart before the teardown erases the nodes.
  ZRV2_g_node* g = source;
  for (ZRV2_g_node* next : chain) {
    g->dependencies->remove_attached(next);
    g = next;
  }
}

}  // namespace

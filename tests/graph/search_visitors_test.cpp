// The search visitors: what each moves, collects or counts over small constraint graphs.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/values/transform_2d.h"
#include "graph/affine_visitors.h"
#include "graph/relation_visitors.h"
#include "graph/scale_visitors.h"
#include "graph/soft_reference_visitors.h"
#include "graph/subdiagram_data.h"
#include "graph/transform_visitors.h"
#include "manager/auto_flag.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/anchor_pair_record.h"

namespace {

using graph_test::GraphTest;

// A geometry node that records the transforms it is given instead of moving.
class MovedNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  void accumulate_transform(const ZRV2_transform_2d& transform) override { moves.push_back(transform.rc1); }
  std::vector<double> moves;  // the first radius change of each transform taken
};

class VisitorTest : public GraphTest {
 protected:
  std::uint32_t* pool() { return &ctx()->flag_pool; }
  MovedNode* moved(int kind = kGKindPoint, int status = UNRESOLVED) {
    void* pointer = kind == kGKindLine ? app.add_line(0, 0, 1, 0) : app.add_point(0, 0);
    auto* g = new MovedNode(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->status = status;
    return g;
  }
  template <class V>
  void run(V& visitor, ZRV2_g_node* start) {
    start->search_recursive(&visitor, nullptr, 1, 1);
  }
};

TEST_F(VisitorTest, TransformUnresolvedExpandsEverywhereButMovesOnlyFreeUnresolvedNodes) {
  MovedNode* unresolved = moved(kGKindPoint, UNRESOLVED);
  MovedNode* resolved = moved(kGKindPoint, RESOLVED);
  MovedNode* not_changed = moved(kGKindPoint, NOT_CHANGED);
  MovedNode* fixed = moved(kGKindPoint, UNRESOLVED);
  MovedNode* beyond = moved(kGKindPoint, 4);
  fixed->fixity = kFixityFixed;
  join(unresolved, resolved, DISTANCE);
  join(resolved, not_changed, DISTANCE);
  join(not_changed, fixed, DISTANCE);
  join(fixed, beyond, DISTANCE);
  ZRV2_transform_2d shift;
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_transform_unresolved_data visitor(&shift, mark);
  unresolved->search_recursive(&visitor, nullptr, 0, 0);
  EXPECT_EQ(unresolved->moves.size(), 1u);
  EXPECT_TRUE(resolved->moves.empty());
  EXPECT_EQ(not_changed->moves.size(), 1u);
  EXPECT_TRUE(fixed->moves.empty());
  EXPECT_TRUE(beyond->moves.empty());
  EXPECT_TRUE(mark.is_marked(beyond));  // reached through the fixed node
}

TEST_F(VisitorTest, SplitMarkerVisitorWithATranslationDoesNotCrossAngularOrParallelConstraints) {
  MovedNode* start = moved(kGKindLine);
  MovedNode* parallel = moved(kGKindLine);
  MovedNode* along = moved(kGKindPoint);
  MovedNode* across = moved(kGKindPoint);
  MovedNode* resolved = moved(kGKindPoint, RESOLVED);
  MovedNode* behind_resolved = moved(kGKindPoint);
  join(start, parallel, PARALLEL);
  ZRV2_d_node* keeps = join(start, along, DISTANCE);
  join(along, resolved, DISTANCE);
  join(resolved, behind_resolved, DISTANCE);
  join(along, across, DISTANCE);
  ZRV2_transform_2d translation;
  translation.translate(ZRV2_vector_2d(1.0, 0.0));  // along the start line
  ZRV2_one_point_data visitor(&translation, 0, nullptr, 1, 1, pool());
  EXPECT_EQ(visitor.translation_only, 1);
  EXPECT_EQ(keeps->translation_keeps(visitor.translation), 1);
  run(visitor, across);
  EXPECT_EQ(across->moves.size(), 1u);
  EXPECT_EQ(along->moves.size(), 1u);
  EXPECT_TRUE(start->moves.empty());  // the DISTANCE to a line the translation runs along is kept
  EXPECT_TRUE(parallel->moves.empty());
  EXPECT_TRUE(resolved->moves.empty());
  EXPECT_TRUE(behind_resolved->moves.empty());  // a RESOLVED node is not expanded
  expect_no_marks();

  // Without the translation test every non-angular link is crossed; the PARALLEL still stops a
  // visitor with a relation code.
  ZRV2_two_point_data general(&translation, 1, nullptr, 0, 1, pool());
  run(general, across);
  EXPECT_EQ(start->moves.size(), 1u);
  EXPECT_TRUE(parallel->moves.empty());
  ZRV2_two_point_data plain(&translation, 0, nullptr, 0, 1, pool());
  run(plain, across);
  EXPECT_EQ(parallel->moves.size(), 1u);
  expect_no_marks();
}

TEST_F(VisitorTest, ResolvedSetMembersOfTheReferenceClassTakeTheRadiusChange) {
  MovedNode* reference = moved();
  MovedNode* same_class = moved();
  MovedNode* other = moved();
  MovedNode* fixed = moved();
  fixed->fixity = kFixityFixed;
  reference->identity_class = same_class->identity_class = 3;
  // Relation 2 (centres) is implied by CONCENTRIC constraints; a DISTANCE is not crossed.
  MovedNode* distant = moved();
  join(reference, same_class, CONCENTRIC);
  join(reference, other, CONCENTRIC);
  join(other, fixed, CONCENTRIC);
  join(other, distant, DISTANCE);
  ZRV2_transform_2d t;
  t.rc1 = 0.5;
  ZRV2_resolved_set_data visitor(t, reference, 2, 1, pool());
  run(visitor, reference);
  EXPECT_EQ(same_class->moves, std::vector<double>{0.5});
  EXPECT_EQ(other->moves, std::vector<double>{0.0});
  EXPECT_TRUE(fixed->moves.empty());
  EXPECT_TRUE(distant->moves.empty());
  EXPECT_EQ(reference->moves, std::vector<double>{0.5});
  expect_no_marks();
}

TEST_F(VisitorTest, SeekFixedCountsFixedNodesOverCountedActiveLinks) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* f1 = point(1, 0);
  ZRV2_g_node* f2 = point(2, 0);
  ZRV2_g_node* f3 = point(3, 0);
  f1->fixity = f2->fixity = f3->fixity = kFixityFixed;
  join(a, f1, DISTANCE);
  join(a, f2, DISTANCE);
  ZRV2_d_node* implied = join(a, f3, DISTANCE);
  implied->d_flags |= ZRV2_d_node::kHeld;
  ZRV2_seek_fixed_data visitor(pool());
  run(visitor, a);
  EXPECT_EQ(visitor.fixed_count, 2);
  EXPECT_TRUE(visitor.last_fixed == f1 || visitor.last_fixed == f2);
  expect_no_marks();
}

// A failed affine claim lowers what it reaches to UNRESOLVED over valueless constraints towards
// nodes not placed yet: a node above UNRESOLVED comes down, a NON_ALGEBRAIC one stays, a RESOLVED
// one is neither changed nor crossed.
TEST_F(VisitorTest, AffineFailureLowersTheRegionButNeverRaisesAStatus) {
  // Lines a - b - c and a - placed - beyond, all joined by PARALLEL constraints of status 12.
  enum { a, b, c, placed, beyond };
  const int start[5] = {NOT_CHANGED, NON_ALGEBRAIC, 12, RESOLVED, 12};
  const int after[5] = {UNRESOLVED, NON_ALGEBRAIC, UNRESOLVED, RESOLVED, 12};
  ZRV2_g_node* g[5];
  for (int i = 0; i < 5; ++i) {
    g[i] = line(1, 0);
    g[i]->status = start[i];
  }
  ZRV2_d_node* const d[4] = {join(g[a], g[b], PARALLEL), join(g[b], g[c], PARALLEL), join(g[a], g[placed], PARALLEL),
                             join(g[placed], g[beyond], PARALLEL)};
  const int d_after[4] = {UNRESOLVED, UNRESOLVED, 12, 12};  // nothing crossed towards a placed node
  for (ZRV2_d_node* x : d) x->status = 12;
  ZRV2_affine_failed visitor(nullptr, pool());
  run(visitor, g[a]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i]->status, after[i]) << "node " << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i]->status, d_after[i]) << "constraint " << i;
  expect_no_marks();
}

TEST_F(VisitorTest, NonAlgebraicResetsStatusesAboveFive) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  a->status = 12;
  b->status = 5;
  c->status = RESOLVED;
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bc = join(b, c, DISTANCE);
  ab->status = 12;
  bc->status = 12;
  ZRV2_non_algebraic_data visitor(nullptr, 0, pool());
  run(visitor, a);
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(b->status, 5);
  EXPECT_EQ(c->status, RESOLVED);
  EXPECT_EQ(ab->status, 0);
  EXPECT_EQ(bc->status, 12);  // its far node is RESOLVED: not crossed
  expect_no_marks();
}

TEST_F(VisitorTest, SubdiagramCollectsEachConstraintOnceAndFixedGeometryAsBoundary) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(1, 1);
  ZRV2_g_node* f = point(2, 0);
  ZRV2_g_node* done = point(3, 0);
  for (ZRV2_g_node* g : {a, b, c, f}) g->status = UNRESOLVED;
  f->fixity = kFixityFixed;
  done->status = RESOLVED;
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bc = join(b, c, DISTANCE);
  ZRV2_d_node* ca = join(c, a, DISTANCE);  // a cycle: each constraint met from both sides
  ZRV2_d_node* bf = join(b, f, DISTANCE);
  join(c, done, DISTANCE);  // an UNRESOLVED node's constraint to a RESOLVED one is not collected
  ZRV2_d_node* implied = join(a, c, DISTANCE);
  implied->d_flags |= ZRV2_d_node::kHeld;
  {
    ZRV2_subdiagram_data visitor(0, pool());
    run(visitor, a);
    EXPECT_EQ(graph_test::sorted(graph_test::entries(visitor.geometry)),
              graph_test::sorted(std::vector<ZRV2_node*>{a, b, c}));
    EXPECT_EQ(graph_test::entries(visitor.boundary), std::vector<ZRV2_node*>{f});
    EXPECT_EQ(graph_test::sorted(graph_test::entries(visitor.values)),
              graph_test::sorted(std::vector<ZRV2_node*>{ab, bc, ca, bf}));
    EXPECT_TRUE(visitor.renormalise.empty());
  }
  expect_no_marks();
}

TEST_F(VisitorTest, AffineSearchStoresThreeMetricsAndCountsParallelPerpendicularsOnce) {
  ZRV2_g_node* p[5];
  for (int i = 0; i < 5; ++i) p[i] = point(i, 0);
  for (int i = 0; i + 1 < 5; ++i) join(p[i], p[i + 1], DISTANCE);
  ZRV2_g_node* h1 = line(1, 0);
  ZRV2_g_node* v1 = line(0, 1);
  ZRV2_g_node* h2 = line(1, 0);
  ZRV2_g_node* v2 = line(0, 1);
  h1->direction_class = h2->direction_class = 1;
  v1->direction_class = v2->direction_class = -1;
  join(h1, v1, PERPENDICULAR);
  join(h2, v2, PERPENDICULAR);
  join(v1, h2, PARALLEL);      // not recorded
  join(p[0], h1, COINCIDENT);  // not recorded
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_affine_search visitor(mark);
  p[0]->search_recursive(&visitor, nullptr, 0, 0);
  EXPECT_EQ(visitor.ok, 1);
  EXPECT_EQ(visitor.metric_count, 4);
  EXPECT_NE(visitor.metric[2], nullptr);
  EXPECT_EQ(visitor.angular_count, 1);
  EXPECT_EQ(visitor.perpendicular_class, 1);
}

TEST_F(VisitorTest, AffineSearchGivesUpOnAThirdAngularConstraintAndOnFixedGeometry) {
  ZRV2_g_node* l[4];
  for (int i = 0; i < 4; ++i) {
    l[i] = line(1, i);
    l[i]->direction_class = i + 1;
  }
  for (int i = 0; i + 1 < 4; ++i) join(l[i], l[i + 1], ANGLE);
  {
    ZRV2_auto_reset_flag mark(pool());
    ZRV2_affine_search visitor(mark);
    l[0]->search_recursive(&visitor, nullptr, 0, 0);
    EXPECT_EQ(visitor.ok, 0);
    EXPECT_EQ(visitor.angular_count, 2);
  }
  l[3]->fixity = kFixityFixed;
  ZRV2_g_node* lone = line(1, 0);
  lone->fixity = kFixityFixed;
  ZRV2_auto_reset_flag mark(pool());
  ZRV2_affine_search fixed(mark);
  lone->search_recursive(&fixed, nullptr, 0, 0);
  EXPECT_EQ(fixed.ok, 0);
}

TEST_F(VisitorTest, BondsOnASetAreTheLinksLeavingTheRelation) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* outside = point(2, 0);
  ZRV2_d_node* inner = join(a, b, DISTANCE);
  inner->relation_bits |= 1u << 3;
  ZRV2_d_node* bond = join(b, outside, DISTANCE);
  ZRV2_stack<ZRV2_h_node> bonds;
  ZRV2_collect_bonds_on_set visitor(&bonds, 3, pool());
  run(visitor, a);
  ASSERT_EQ(bonds.count(), 1u);
  EXPECT_EQ(bonds.at(0), bond->first_link());
  expect_no_marks();
}

TEST_F(VisitorTest, PerpendicularSearchFollowsParallelAndPerpendicularChains) {
  ZRV2_g_node* a = line(1, 0);
  ZRV2_g_node* b = line(1, 0);
  ZRV2_g_node* c = line(0, 1);
  ZRV2_g_node* d = line(0, 1);
  join(a, b, PARALLEL);
  join(b, c, PERPENDICULAR);
  join(c, d, DISTANCE);
  ZRV2_find_perpendicular_data reach(c);
  run(reach, a);
  EXPECT_EQ(reach.found, 1);
  ZRV2_find_perpendicular_data miss(d);
  run(miss, a);
  EXPECT_EQ(miss.found, 0);
  expect_no_marks();
}

TEST_F(VisitorTest, RenormaliseCheckLooksForAPerpendicularPathBetweenThePartnerEnds) {
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(0, 1);
  ZRV2_g_node* l3 = line(1, 0);
  ZRV2_g_node* l4 = line(0, 1);
  ZRV2_g_node* middle = line(1, 0);
  auto* p = new ZRV2_renormalise_d_node(PERPENDICULAR, l1, l2, &dims);
  auto* q = new ZRV2_renormalise_d_node(PERPENDICULAR, l3, l4, &dims);
  p->link_renormalised(q);
  EXPECT_EQ(p->renormalise_check(), 0);
  join(l3, middle, PARALLEL);
  join(middle, l4, PERPENDICULAR);
  EXPECT_EQ(p->renormalise_check(), 1);
  // A path through one of the check's own ends does not count.
  ZRV2_g_node* l5 = line(0, 1);
  ZRV2_g_node* l6 = line(1, 0);
  auto* r = new ZRV2_renormalise_d_node(PERPENDICULAR, l5, l6, &dims);
  auto* s = new ZRV2_renormalise_d_node(PERPENDICULAR, l3, l4, &dims);
  r->link_renormalised(s);
  EXPECT_EQ(r->renormalise_check(), 1);
  ZRV2_g_node* l7 = line(1, 0);
  auto* t = new ZRV2_renormalise_d_node(PERPENDICULAR, l7, middle, &dims);
  auto* u = new ZRV2_renormalise_d_node(PERPENDICULAR, l1, l2, &dims);
  t->link_renormalised(u);
  join(l1, middle, PARALLEL);
  join(middle, l2, PERPENDICULAR);
  EXPECT_EQ(t->renormalise_check(), 0);  // the only path passes through `middle`, one of t's ends
  expect_no_marks();
}

TEST_F(VisitorTest, ScaleDataScalesVariablesUnlessTheFactorIsOne) {
  ZRV2_g_node* a = point();
  auto* variable = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  variable->value = 2.0;
  ZRV2_scale_record unit;
  ZRV2_scale_data none(unit, a, pool());
  EXPECT_EQ(none.unit, 1);
  EXPECT_EQ(none.accept_g_node(variable), 1);
  EXPECT_DOUBLE_EQ(variable->value, 2.0);
  ZRV2_scale_record twice;
  twice.factor = 3.0;
  ZRV2_scale_data scale(twice, a, pool());
  EXPECT_EQ(scale.unit, 0);
  EXPECT_EQ(scale.accept_g_node(variable), 1);
  EXPECT_DOUBLE_EQ(variable->value, 6.0);
  a->status = RESOLVED;
  EXPECT_EQ(scale.accept_g_node(a), 0);
  none.release_mark();
  scale.release_mark();
  expect_no_marks();
}

TEST_F(VisitorTest, SoftReferenceNumbersTheRegionAndAnchorsAtFixedGeometry) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* f = point(2, 0);
  ZRV2_g_node* g = point(5, 5);
  ZRV2_g_node* beyond = point(3, 0);
  f->fixity = g->fixity = kFixityFixed;
  for (ZRV2_g_node* n : {a, b, f, g, beyond}) n->reload_geometry(0, 0);
  join(a, b, DISTANCE);
  join(b, f, DISTANCE);
  join(a, g, DISTANCE);
  join(f, beyond, DISTANCE);
  {
    ZRV2_auto_reset_flag mark(pool());
    ZRV2_soft_reference_data visitor(1, 7, mark);
    a->search_recursive(&visitor, nullptr, 0, 0);
    EXPECT_EQ(a->order_number, 7);
    EXPECT_EQ(b->order_number, 7);
    EXPECT_EQ(beyond->order_number, 0);  // fixed geometry is not crossed
    EXPECT_EQ(visitor.anchors->count(), 2);
  }
  {
    ZRV2_auto_reset_flag mark(pool());
    ZRV2_reset_int_data reset(mark);
    a->search_recursive(&reset, nullptr, 0, 0);
    EXPECT_EQ(a->order_number, 0);
    EXPECT_EQ(b->order_number, 0);
  }
  expect_no_marks();
}

TEST_F(VisitorTest, AnchorRecordKeepsTwoDistinctNodesUntilClosed) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  for (ZRV2_g_node* n : {a, b, c}) n->reload_geometry(0, 0);
  ZRV2_anchor_pair_record record;
  record.record(a, nullptr);
  record.record(a, nullptr);
  EXPECT_EQ(record.count(), 1);
  record.record(b, nullptr);
  record.record(c, nullptr);
  EXPECT_EQ(record.first, a);
  EXPECT_EQ(record.second, b);
  ZRV2_anchor_pair_record closed;
  closed.close();
  closed.record(a, nullptr);
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(closed.found, 1);
}

}  // namespace

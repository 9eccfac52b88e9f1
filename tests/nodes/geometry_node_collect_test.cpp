// Constraint collectors of the geometry node: by kind over a node and its identity cluster, the
// class test, inactive links and statuses, predicate and cluster collectors, relation-class
// boundaries and the small finders built on them.

#include "graph_walk_fixture.h"

#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "node_fixtures.h"

namespace {

using graph_test::constraints_of;
using graph_test::GraphTest;
using graph_test::sorted;

using CollectTest = GraphTest;

TEST_F(CollectTest, KindCollectorSeesTheIdentifiedPointsAndAppliesTheClassTest) {
  // P1 == P2 (identity), each with a DISTANCE to Q, and a DISTANCE between P1 and P2.
  struct Case {
    int identity_class;
    std::size_t expected;  // the two DISTANCEs to Q, plus the inner one from each side without a class
  } cases[] = {{4, 2}, {0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity_class);
    ZRV2_g_node* p1 = point();
    ZRV2_g_node* p2 = point();
    ZRV2_g_node* q = point(1, 0);
    ZRV2_d_node* same = identify(p1, p2);
    ZRV2_d_node* d1 = join(p1, q, DISTANCE);
    ZRV2_d_node* d2 = join(p2, q, DISTANCE);
    ZRV2_d_node* inner = join(p1, p2, DISTANCE);
    p1->identity_class = p2->identity_class = c.identity_class;
    for (ZRV2_g_node* start : {p1, p2}) {
      ZRV2_stack<ZRV2_h_node> stack;
      start->collect_constraints_of_kind(DISTANCE, stack);
      EXPECT_EQ(stack.count(), c.expected);
      std::vector<ZRV2_d_node*> got = constraints_of(stack);
      EXPECT_NE(std::find(got.begin(), got.end(), d1), got.end());
      EXPECT_NE(std::find(got.begin(), got.end(), d2), got.end());
      EXPECT_EQ(std::count(got.begin(), got.end(), inner), c.identity_class > 0 ? 0 : 2);
      EXPECT_EQ(std::count(got.begin(), got.end(), same), 0);
      // The links pushed are those at the node from which the constraint was reached.
      for (std::size_t i = 0; i < stack.count(); ++i) {
        if (stack.at(i)->node() == d2) {
          EXPECT_EQ(stack.at(i)->owner_node(), p2);
        }
      }
    }
    for (ZRV2_d_node* d : {same, d1, d2, inner}) d->erase();
  }
}

TEST_F(CollectTest, ClassZeroReachesClasslessFarNodes) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* d = join(p, q, DISTANCE);
  ZRV2_stack<ZRV2_h_node> stack;
  p->collect_constraints_of_kind(DISTANCE, stack);
  ASSERT_EQ(stack.count(), 1u);
  EXPECT_EQ(stack.at(0)->node(), d);
}

TEST_F(CollectTest, ExcludedConstraintIsNeitherPushedNorFollowed) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* same = identify(p1, p2);
  ZRV2_d_node* d1 = join(p1, q, DISTANCE);
  join(p2, q, DISTANCE);
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_constraints_of_kind(DISTANCE, stack, same);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{d1});
  stack.clear();
  p1->collect_constraints_of_kind(DISTANCE, stack, d1);
  EXPECT_EQ(stack.count(), 1u);  // only P2's, through the identity
}

TEST_F(CollectTest, KindVariantsFilterByTheirKinds) {
  ZRV2_g_node* l = line();
  ZRV2_g_node* m = line(0, 1);
  ZRV2_g_node* p = point();
  ZRV2_g_node* c = circle();
  ZRV2_d_node* perp = join(l, m, PERPENDICULAR);
  ZRV2_d_node* on = join(p, l, COINCIDENT);
  ZRV2_d_node* tan = join(c, l, TANGENT);
  ZRV2_d_node* ang = join(l, m, ANGLE);
  ZRV2_stack<ZRV2_h_node> two;
  l->collect_constraints_of_kinds(PERPENDICULAR, TANGENT, two);
  EXPECT_EQ(sorted(constraints_of(two)), sorted(std::vector<ZRV2_d_node*>{perp, tan}));
  ZRV2_stack<ZRV2_h_node> three;
  l->collect_constraints_of_three_kinds(PERPENDICULAR, TANGENT, COINCIDENT, three);
  EXPECT_EQ(sorted(constraints_of(three)), sorted(std::vector<ZRV2_d_node*>{perp, tan, on}));
  ZRV2_stack<ZRV2_h_node> all;
  zrv2_collect_cluster_constraints(l, all);
  EXPECT_EQ(sorted(constraints_of(all)), sorted(std::vector<ZRV2_d_node*>{perp, tan, on, ang}));
}

TEST_F(CollectTest, EqualityCollectorTakesOnlyGroupedDistances) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* group = point();
  auto* member = new graph_test::GroupMemberDNode(p, q, &dims, group);
  join(p, q, DISTANCE);
  ZRV2_stack<ZRV2_h_node> stack;
  p->collect_equality_constraints(stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{member});
}

TEST_F(CollectTest, InactiveTailLinksAreUnseenByActiveLinkCollectors) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  ZRV2_d_node* live = join(p, q, DISTANCE);
  ZRV2_d_node* used = join(p, r, DISTANCE);
  used->first_link()->deactivate();
  ZRV2_stack<ZRV2_h_node> active;
  p->collect_constraints_of_kind(DISTANCE, active);
  EXPECT_EQ(constraints_of(active), std::vector<ZRV2_d_node*>{live});
  // The all-link collectors see the link: its constraint is not inactive by status or end flags.
  ZRV2_stack<ZRV2_h_node> all;
  p->collect_active_constraints(all);
  EXPECT_EQ(sorted(constraints_of(all)), sorted(std::vector<ZRV2_d_node*>{live, used}));
}

TEST_F(CollectTest, AllLinkCollectorsSkipInactiveConstraints) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* d = join(p, q, DISTANCE);
  struct Case {
    int status;
    bool held;
    std::uint32_t far_flags;
    bool pushed;
  } cases[] = {
      {UNRESOLVED, false, 0, true},           {REDUNDANT, false, 0, false}, {BETWEEN_FIXED, false, 0, false},
      {BETWEEN_SET_MEMBERS, false, 0, false}, {REDUNDANT, true, 0, true},   {PRUNED, false, 0, true},
      {UNRESOLVED, true, 0x8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    d->status = c.status;
    d->d_flags = c.held ? (d->d_flags | ZRV2_d_node::kHeld) : (d->d_flags & ~ZRV2_d_node::kHeld);
    q->flags = c.far_flags;
    ZRV2_stack<ZRV2_h_node> a, b, own;
    p->collect_active_constraints(a);
    zrv2_collect_active_constraints_of_kind(p, DISTANCE, b);
    p->collect_own_active_constraints_of_kind(DISTANCE, own);
    EXPECT_EQ(a.count(), c.pushed ? 1u : 0u);
    EXPECT_EQ(b.count(), c.pushed ? 1u : 0u);
    EXPECT_EQ(own.count(), c.pushed ? 1u : 0u);
  }
}

TEST_F(CollectTest, IdentityWithBothLinksInactiveIsPushedNotFollowed) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* l = line();
  ZRV2_d_node* same = identify(p1, p2);
  ZRV2_d_node* on = join(p2, l, COINCIDENT);
  same->first_link()->deactivate();
  same->second_link()->deactivate();
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_active_constraints_of_kinds(COINCIDENT, DISTANCE, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{same});
  // With one link still active the identity is followed instead.
  same->first_link()->activate();
  stack.clear();
  p1->collect_active_constraints_of_kinds(COINCIDENT, DISTANCE, stack);
  ASSERT_EQ(stack.count(), 1u);
  EXPECT_EQ(stack.at(0)->node(), on);
  EXPECT_EQ(stack.at(0)->owner_node(), p2);
}

TEST_F(CollectTest, KindCollectorEndsOnAnIdentityCycle) {
  // Identity links that close a ring break the invariant the collectors rely on; they must still end.
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* q = point();
  identify(p1, p2);
  identify(p2, p3);
  identify(p3, p1);
  ZRV2_d_node* d = join(p3, q, DISTANCE);
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_constraints_of_kind(DISTANCE, stack);
  ASSERT_GE(stack.count(), 1u);
  for (ZRV2_d_node* got : constraints_of(stack)) EXPECT_EQ(got, d);
  ZRV2_stack<ZRV2_h_node> all;
  p1->collect_active_constraints(all);
  EXPECT_GE(all.count(), 1u);
  expect_no_marks();
}

TEST_F(CollectTest, KindCollectorKeepsLinkOrderAroundTheStartNodesIdentityLink) {
  // P1's links from the head: a DISTANCE to R, the identity with P2, a DISTANCE to Q (links are made
  // at the front). The walk takes them in that order and goes into P2 at the identity link, so each
  // link before the identity is taken once and P2's DISTANCE comes between P1's two (the stack reads
  // newest first).
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* r = point(0, 1);
  ZRV2_g_node* s = point(1, 1);
  ZRV2_d_node* after = join(p1, q, DISTANCE);
  ZRV2_d_node* same = identify(p1, p2);
  ZRV2_d_node* before = join(p1, r, DISTANCE);
  ZRV2_d_node* far = join(p2, s, DISTANCE);
  ASSERT_EQ(static_cast<ZRV2_h_node*>(p1->end_links->head)->node(), before);
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_constraints_of_kind(DISTANCE, stack);
  EXPECT_EQ(constraints_of(stack), (std::vector<ZRV2_d_node*>{after, far, before}));
  expect_no_marks();
  // Excluding the identity keeps the walk on P1: its two links, in list order.
  ZRV2_stack<ZRV2_h_node> alone;
  p1->collect_constraints_of_kind(DISTANCE, alone, same);
  EXPECT_EQ(constraints_of(alone), (std::vector<ZRV2_d_node*>{after, before}));
  expect_no_marks();
}

TEST_F(CollectTest, PredicateCollectorAsksTheTestAndFollowsIdentities) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* l = line();
  identify(p1, p2);
  ZRV2_d_node* on = join(p2, l, COINCIDENT);
  ZRV2_d_node* dist = join(p1, l, DISTANCE);
  on->status = REDUNDANT;  // not skipped by this collector
  struct OnlyCoincident : ZRV2_link_test {
    int calls = 0;
    int accepts(ZRV2_h_node* link) override {
      ++calls;
      return link->node()->as_d_node()->kind == COINCIDENT ? 1 : 0;
    }
  } test;
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_constraints_if(test, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{on});
  EXPECT_EQ(test.calls, 2);  // the DISTANCE and the COINCIDENT; never the identity
  (void)dist;
}

TEST_F(CollectTest, LinkedCollectorSkipsLinksWhosePartnerIsInactive) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* q = point();
  identify(p1, p2);
  ZRV2_d_node* kept = join(p2, q, DISTANCE);
  ZRV2_d_node* half = join(p1, q, DISTANCE);
  half->second_link()->deactivate();
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_linked_constraints_of_kind(DISTANCE, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{kept});
}

TEST_F(CollectTest, ClusterRadiusLinksComeFromEveryActiveIdentityMember) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  identify(c1, c2);
  ZRV2_node_list values;
  auto* v1 = new nodes_test::ReportingVNode(&values);
  auto* v2 = new nodes_test::ReportingVNode(&values);
  auto* v3 = new nodes_test::ReportingVNode(&values);
  auto* r1 = new ZRV2_hr_node(v1, c1);
  auto* r2 = new ZRV2_hr_node(v2, c2);
  auto* r3 = new ZRV2_hr_node(v3, c2);
  r3->deactivate();
  ZRV2_stack<ZRV2_hr_node> stack;
  c1->collect_cluster_r_node_links(stack);
  EXPECT_EQ(sorted(graph_test::entries(stack)), sorted(std::vector<ZRV2_hr_node*>{r1, r2}));
  r1->erase();
  r2->erase();
  r3->erase();
  while (values.head != nullptr) {
    ZRV2_node* n = values.head;
    n->erase();
  }
}

TEST_F(CollectTest, InactiveClusterCollectorFollowsIdentitiesInAnyStateOverACycle) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* a = identify(p1, p2);
  identify(p2, p3);
  identify(p3, p1);
  a->first_link()->deactivate();
  a->second_link()->deactivate();
  ZRV2_d_node* used = join(p3, q, DISTANCE);
  join(p2, q, DISTANCE);  // active: not collected
  used->first_link()->deactivate();
  ZRV2_stack<ZRV2_h_node> stack;
  p1->collect_inactive_cluster_constraints(stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{used});
  expect_no_marks();
}

// A line that the closed-form resolution placed by its angle.
class AngleResolvedLine : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_angle_resolved() override { return 1; }
};

TEST_F(CollectTest, ActiveClusterCollectorCrossesResolvedParallelsInOneClass) {
  ZRV2_g_node* l1 =
      new AngleResolvedLine(app.add_line(0, 0, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  ZRV2_g_node* p = point();
  ZRV2_d_node* par = join(l1, l2, PARALLEL);
  ZRV2_d_node* outside = join(l2, l3, PARALLEL);
  ZRV2_d_node* on = join(p, l2, COINCIDENT);
  l1->identity_class = l2->identity_class = 3;
  ZRV2_stack<ZRV2_h_node> stack;
  l1->collect_active_cluster_constraints_of_kind(PARALLEL, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{outside});
  stack.clear();
  l1->collect_active_cluster_constraints_of_kind(COINCIDENT, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{on});
  // Without the shared class the PARALLEL is an ordinary constraint.
  l2->identity_class = 0;
  stack.clear();
  l1->collect_active_cluster_constraints_of_kind(PARALLEL, stack);
  EXPECT_EQ(constraints_of(stack), std::vector<ZRV2_d_node*>{par});
  expect_no_marks();
}

TEST_F(CollectTest, RelationBoundaryPushesEachBoundaryConstraintOnceOverACycle) {
  // Three lines parallel in a ring (relation bit 3), each with a point on it; an ANGLE joins L1 and L2.
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  join(l1, l2, PARALLEL);
  join(l2, l3, PARALLEL);
  join(l3, l1, PARALLEL);
  ZRV2_d_node* angle = join(l1, l2, ANGLE);
  std::vector<ZRV2_d_node*> on;
  for (ZRV2_g_node* l : {l1, l2, l3}) on.push_back(join(point(), l, COINCIDENT));
  ZRV2_stack<ZRV2_h_node> stack;
  l1->collect_relation_boundary(3, stack);
  std::vector<ZRV2_d_node*> expected = on;
  expected.push_back(angle);
  EXPECT_EQ(sorted(constraints_of(stack)), sorted(expected));
  expect_no_marks();

  ZRV2_stack<ZRV2_h_node> angles;
  l3->collect_relation_boundary_of_kind(3, ANGLE, angles);
  EXPECT_EQ(constraints_of(angles), std::vector<ZRV2_d_node*>{angle});

  // The active variants skip inactive constraints.
  on[1]->status = REDUNDANT;
  ZRV2_stack<ZRV2_h_node> active;
  l1->collect_active_relation_boundary(3, active);
  EXPECT_EQ(active.count(), 3u);
  ZRV2_stack<ZRV2_h_node> active_kind;
  l1->collect_active_relation_boundary_of_kind(3, COINCIDENT, active_kind);
  EXPECT_EQ(sorted(constraints_of(active_kind)), sorted(std::vector<ZRV2_d_node*>{on[0], on[2]}));

  // The test function sees the walk's mark.
  static int seen_with_bit = 0;
  seen_with_bit = 0;
  ZRV2_stack<ZRV2_h_node> tested;
  l2->collect_relation_boundary_if(
      3,
      [](ZRV2_d_node* d, ZRV2_flag& mark) {
        if (mark.bit() != 0) ++seen_with_bit;
        return d->kind == ANGLE ? 1 : 0;
      },
      tested);
  EXPECT_EQ(constraints_of(tested), std::vector<ZRV2_d_node*>{angle});
  EXPECT_EQ(seen_with_bit, 4);
  expect_no_marks();
}

TEST_F(CollectTest, RelationBoundaryWalksAClassAsLongAsTheModelAndCountsOnlyUpToItsCap) {
  // A chain of parallel lines far longer than a recursive walk could follow, each with a point on it.
  constexpr int kLines = 60000;
  std::vector<ZRV2_g_node*> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    lines.push_back(line());
    if (i > 0) join(lines[i - 1], lines[i], PARALLEL);
  }
  ZRV2_d_node* first_on = join(point(), lines.front(), COINCIDENT);
  ZRV2_d_node* last_on = join(point(), lines.back(), COINCIDENT);
  ZRV2_stack<ZRV2_h_node> stack;
  lines[kLines / 2]->collect_relation_boundary(3, stack);
  EXPECT_EQ(sorted(constraints_of(stack)), sorted(std::vector<ZRV2_d_node*>{first_on, last_on}));
  expect_no_marks();

  // The count takes the same set through the test, and stops once it passes the cap.
  auto any = [](ZRV2_d_node*, const void*) { return 1; };
  EXPECT_EQ(lines.front()->count_relation_boundary_if(3, any, nullptr, 5), 2);
  EXPECT_EQ(lines.front()->count_relation_boundary_if(3, any, nullptr, 0), 1);
  expect_no_marks();
  const int kind = COINCIDENT;
  auto of_kind = [](ZRV2_d_node* d, const void* k) { return d->kind == *static_cast<const int*>(k) ? 1 : 0; };
  EXPECT_EQ(lines.back()->count_relation_boundary_if(3, of_kind, &kind, 10), 2);
  const int angle_kind = ANGLE;
  EXPECT_EQ(lines.back()->count_relation_boundary_if(3, of_kind, &angle_kind, 10), 0);
  EXPECT_EQ(lines.back()->count_relation_boundary_if(3, nullptr, nullptr, 10), 0);
  EXPECT_EQ(lines.back()->count_relation_boundary_if(3, any, nullptr, -1), 0);
  expect_no_marks();
}

TEST_F(CollectTest, RelationBoundaryWithoutAFreeMarkBitCollectsNothing) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  join(l1, l2, PARALLEL);
  join(point(), l1, COINCIDENT);
  ctx()->flag_pool = 0xFFFFFFFFu;
  ZRV2_stack<ZRV2_h_node> stack;
  l1->collect_relation_boundary(3, stack);
  l1->collect_inactive_cluster_constraints(stack);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(ctx()->flag_pool, 0xFFFFFFFFu);
  ctx()->flag_pool = 0;
}

TEST_F(CollectTest, TangentInClassAndSharedCoincidentPoint) {
  ZRV2_g_node* curve = circle();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* other = line();
  join(curve, other, TANGENT);
  ZRV2_d_node* tangent = join(curve, l1, TANGENT);
  l1->identity_class = l2->identity_class = 7;
  ZRV2_h_node* found = nullptr;
  EXPECT_EQ(zrv2_find_tangent_in_class(curve, l2, &found, nullptr), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->node(), tangent);
  EXPECT_EQ(zrv2_find_tangent_in_class(curve, other, nullptr, nullptr), 0);  // class 0
  ZRV2_stack<ZRV2_h_node> none;
  EXPECT_EQ(zrv2_find_tangent_in_class(curve, l2, nullptr, &none), 0);  // the given list is used

  // Two lines, each with a point on it; the points share class 5.
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* pa = point();
  ZRV2_g_node* pb = point();
  join(pa, a, COINCIDENT);
  join(pb, b, COINCIDENT);
  EXPECT_EQ(a->find_shared_coincident_point(b, nullptr), nullptr);
  pa->identity_class = pb->identity_class = 5;
  EXPECT_EQ(a->find_shared_coincident_point(b, nullptr), pa);
  ZRV2_stack<ZRV2_h_node> empty;
  EXPECT_EQ(a->find_shared_coincident_point(b, &empty), nullptr);
}

}  // namespace

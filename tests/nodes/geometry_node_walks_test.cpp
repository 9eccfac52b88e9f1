// Graph walks of the geometry node on small graphs with cycles: identity and relation paths,
// direction networks, identity groups and clusters, relation classes, loop hubs, dependence,
// components bounded by settled geometry and level propagation. Every walk must end and leave
// no visit mark behind.

#include "graph_walk_fixture.h"

#include <algorithm>
#include <vector>

#include "evaluate/model_statistics.h"
#include "graph/all_connected_data.h"
#include "graph/rigid_collection.h"
#include "foundation/values/transform_2d.h"
#include "manager/auto_flag.h"
#include "nodes/level_spread.h"

namespace {

using graph_test::constraints_of;
using graph_test::entries;
using graph_test::GraphTest;
using graph_test::sorted;

using WalkTest = GraphTest;
using Nodes = std::vector<ZRV2_g_node*>;

TEST_F(WalkTest, IdentityPathPushesItsLinksLastStepFirst) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* loose = point();
  ZRV2_d_node* a = identify(p1, p2);
  ZRV2_d_node* b = identify(p2, p3);
  ZRV2_stack<ZRV2_h_node> path;
  ASSERT_EQ(p1->find_identity_path(p3, &path, nullptr), 1);
  ASSERT_EQ(path.count(), 2u);
  EXPECT_EQ(path.at(0), a->first_link());  // newest: the first step, pushed last
  EXPECT_EQ(path.at(1), b->first_link());
  EXPECT_EQ(p1->find_identity_path(loose, nullptr, nullptr), 0);
  EXPECT_EQ(p1->find_identity_path(p3, nullptr, a->first_link()), 0);
  b->first_link()->deactivate();
  EXPECT_EQ(p1->find_identity_path(p3, nullptr, nullptr), 0);
  EXPECT_EQ(p1->find_identity_path(nullptr, nullptr, nullptr), 0);
}

TEST_F(WalkTest, IdentityPathEndsOnARing) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* away = point();
  identify(p1, p2);
  identify(p2, p3);
  identify(p3, p1);
  EXPECT_EQ(p1->find_identity_path(away, nullptr, nullptr), 0);
  EXPECT_EQ(p2->find_identity_path(p1, nullptr, nullptr), 1);
}

TEST_F(WalkTest, MaskPathBetweenLinesOfOneClassJoinedByAParallel) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  l1->identity_class = l2->identity_class = 2;
  ZRV2_d_node* par = join(l1, l2, PARALLEL);
  ZRV2_stack<ZRV2_h_node> path;
  EXPECT_EQ(l1->find_relation_path_by_mask(l2, 0x2, &path), 1);
  EXPECT_EQ(constraints_of(path), std::vector<ZRV2_d_node*>{par});
  EXPECT_EQ(l1->find_relation_path_by_mask(l2, 0x4, nullptr), 0);  // CONCENTRIC only
  expect_no_marks();
}

TEST_F(WalkTest, MaskPathSelectsConstraintsAndTriesEveryNodeOnce) {
  // A ring of four lines: L1 || L2 _|_ L3 || L4 || L1; L5 is joined to L3 only by an ANGLE.
  ZRV2_g_node* l[6] = {nullptr, line(), line(), line(), line(), line()};
  join(l[1], l[2], PARALLEL);
  join(l[2], l[3], PERPENDICULAR);
  join(l[3], l[4], PARALLEL);
  join(l[4], l[1], PARALLEL);
  join(l[3], l[5], ANGLE);
  ZRV2_stack<ZRV2_h_node> path;
  EXPECT_EQ(l[1]->find_relation_path_by_mask(l[3], 0x2, &path), 1);
  ASSERT_GE(path.count(), 2u);
  EXPECT_EQ(path.at(0)->owner_node(), l[1]);  // innermost pushed first, so the first step is newest
  EXPECT_EQ(l[1]->find_relation_path_by_mask(l[5], 0x2, nullptr), 0);
  EXPECT_EQ(l[1]->find_relation_path_by_mask(l[3], 0x1 | 0x10, nullptr), 0);
  expect_no_marks();
}

TEST_F(WalkTest, RelationPathBacktracksAndClearsItsMarks) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  ZRV2_g_node* l4 = line();
  ZRV2_d_node* a = join(l1, l2, PARALLEL);
  ZRV2_d_node* b = join(l2, l3, PARALLEL);
  join(l3, l1, PARALLEL);  // a ring
  ZRV2_d_node* c = join(l3, l4, PARALLEL);
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  ZRV2_stack<ZRV2_d_node> path;
  ASSERT_EQ(l1->find_relation_path(l4, 3, path, mark, nullptr, 0, 0), 1);
  ASSERT_GE(path.count(), 2u);
  EXPECT_EQ(path.at(0), c);  // the last step is the newest entry
  for (ZRV2_g_node* g : {l1, l2, l3, l4}) EXPECT_FALSE(mark.is_marked(g));
  // Not through the relation of another bit; not through a held constraint unless asked.
  path.clear();
  EXPECT_EQ(l1->find_relation_path(l4, 1, path, mark, nullptr, 0, 0), 0);
  EXPECT_TRUE(path.empty());
  c->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(l1->find_relation_path(l4, 3, path, mark, nullptr, 0, 0), 0);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(l1->find_relation_path(l4, 3, path, mark, nullptr, 0, 1), 1);
  c->d_flags &= ~ZRV2_d_node::kHeld;
  // No step between two fixed geometries with the flag.
  path.clear();
  l1->fixity = l2->fixity = l3->fixity = kFixityFixed;
  EXPECT_EQ(l1->find_relation_path(l4, 3, path, mark, nullptr, 1, 0), 0);
  EXPECT_EQ(l1->find_relation_path(l4, 3, path, mark, nullptr, 0, 0), 1);
  (void)a;
  (void)b;
}

TEST_F(WalkTest, DirectionNetworkSplitsParallelAndPerpendicularLines) {
  // L1 || L2 _|_ L3 || L4 _|_ L1 (a ring), and an identity of L2 with L5; P is a point on L1.
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line(0, 1);
  ZRV2_g_node* l4 = line(0, 1);
  ZRV2_g_node* l5 = line();
  ZRV2_g_node* p = point();
  join(l1, l2, PARALLEL);
  join(l2, l3, PERPENDICULAR);
  join(l3, l4, PARALLEL);
  join(l4, l1, PERPENDICULAR);
  identify(l2, l5);
  join(p, l1, COINCIDENT);
  struct Case {
    int include;
    int depth;
    Nodes expected;
  } cases[] = {
      {1, -1, {l1, l2, l5}},
      {0, -1, {l3, l4}},
      {1, 0, {l1, l2}},  // the start line and its direct parallel neighbours
      {0, 0, {l4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include * 10 + c.depth);
    ZRV2_stack<ZRV2_g_node> stack;
    l1->collect_direction_network(stack, c.include, c.depth);
    EXPECT_EQ(sorted(entries(stack)), sorted(c.expected));
    expect_no_marks();
  }
  ZRV2_stack<ZRV2_g_node> none;
  p->collect_direction_network(none, 1, -1);
  EXPECT_TRUE(none.empty());
}

TEST_F(WalkTest, IdentityGroupMarksAndUnmarksARing) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* q = point();
  identify(p1, p2);
  identify(p2, p3);
  identify(p3, p1);
  join(p3, q, DISTANCE);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    p1->mark_identity_group(mark, &group, nullptr);
    EXPECT_EQ(sorted(entries(group)), sorted(Nodes{p1, p2, p3}));
    EXPECT_FALSE(mark.is_marked(q));
    p2->unmark_identity_group(mark, nullptr);
    for (ZRV2_g_node* g : {p1, p2, p3}) EXPECT_FALSE(mark.is_marked(g));
  }
  expect_no_marks();
}

TEST_F(WalkTest, IdentityGroupMeetsNodesDepthFirstInLinkOrderAndKeepsOutTheExcludedLink) {
  // Links sit newest first: p1 leads to b before a, b on to c, and c to a before the walk comes back.
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* q = point();
  identify(p1, a);
  identify(a, c);
  ZRV2_d_node* to_b = identify(p1, b);
  identify(b, c);  // a ring: every node is met once
  join(c, q, DISTANCE);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    p1->mark_identity_group(mark, &group, nullptr);
    EXPECT_EQ(entries(group), (Nodes{a, c, b, p1}));  // newest first: p1, b, c, a in the order met
    p1->unmark_identity_group(mark, nullptr);
    for (ZRV2_g_node* g : {p1, a, b, c}) EXPECT_FALSE(mark.is_marked(g));
  }
  {
    // Kept out of b's link from p1, the walk still reaches b through a and c.
    ZRV2_h_node* const excluded = to_b->first_link()->owner_node() == p1 ? to_b->first_link() : to_b->second_link();
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    p1->mark_identity_group(mark, &group, excluded);
    EXPECT_EQ(entries(group), (Nodes{b, c, a, p1}));
    p1->unmark_identity_group(mark, nullptr);
  }
  expect_no_marks();
}

TEST_F(WalkTest, IdentityGroupOfALongRunOfIdenticalPointsIsWalkedWithoutDeepRecursion) {
  constexpr int kPoints = 20000;
  std::vector<ZRV2_g_node*> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    points.push_back(point(i, 0.0));
    if (i > 0) identify(points[i - 1], points[i]);
  }
  ZRV2_auto_flag mark(&ctx()->flag_pool);
  ZRV2_stack<ZRV2_g_node> group;
  points.front()->mark_identity_group(mark, &group, nullptr);
  ASSERT_EQ(group.count(), static_cast<std::size_t>(kPoints));
  EXPECT_EQ(group.at(0), points.back());
  EXPECT_TRUE(mark.is_marked(points.back()));
  points.back()->unmark_identity_group(mark, nullptr);
  EXPECT_FALSE(mark.is_marked(points.front()));
}

// Chains as long as a host likes to make them: every walk keeps its levels on the heap.
TEST_F(WalkTest, LongChainsAreWalkedWithoutDeepRecursion) {
  constexpr int kLength = 50000;
  Nodes points;
  Nodes lines;
  points.reserve(kLength);
  lines.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    points.push_back(point(i, 0.0));
    lines.push_back(line());
    if (i == 0) continue;
    identify(points[i - 1], points[i]);
    join(lines[i - 1], lines[i], i % 2 == 0 ? PARALLEL : PERPENDICULAR);
  }
  ZRV2_g_node* const first = points.front();
  ZRV2_g_node* const last = points.back();
  ZRV2_stack<ZRV2_h_node> path;
  ASSERT_EQ(first->find_identity_path(last, &path, nullptr), 1);
  EXPECT_EQ(path.count(), static_cast<std::size_t>(kLength - 1));
  EXPECT_EQ(path.at(path.count() - 1)->partner->owner_node(), last);  // the last step, pushed first
  path.clear();
  ASSERT_EQ(first->find_relation_path_by_mask(last, 0x1, &path), 1);
  EXPECT_EQ(path.count(), static_cast<std::size_t>(kLength - 1));
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_d_node> steps;
    ASSERT_EQ(first->find_relation_path(last, 1, steps, mark, nullptr, 0, 1), 1);
    EXPECT_EQ(steps.count(), static_cast<std::size_t>(kLength - 1));
    EXPECT_FALSE(mark.is_marked(first));
    ZRV2_stack<ZRV2_g_node> cls;
    first->collect_relation_class(cls, 1, mark, nullptr, nullptr);
    EXPECT_EQ(cls.count(), static_cast<std::size_t>(kLength));
  }
  {
    // The unsettled component along the identities reaches the chain's end and crosses every link.
    std::vector<int> statuses;
    for (ZRV2_g_node* p : points) {
      statuses.push_back(p->status);
      p->status = RESOLVED;
    }
    ZRV2_stack<ZRV2_g_node> boundary;
    ZRV2_stack<ZRV2_h_node> crossed;
    EXPECT_EQ(first->collect_component_flagged(boundary, &crossed), 1);
    EXPECT_EQ(boundary.count(), 0u);
    EXPECT_EQ(crossed.count(), static_cast<std::size_t>(kLength - 1));
    // A settled end bounds it.
    last->status = WELL_DEF;
    boundary.clear();
    EXPECT_EQ(first->collect_component_flagged(boundary, nullptr), 1);
    EXPECT_EQ(entries(boundary), Nodes{last});
    for (int i = 0; i < kLength; ++i) points[i]->status = statuses[i];
    expect_no_marks();
  }
  // Lines alternately perpendicular and parallel: every second one is parallel to the first.
  ZRV2_stack<ZRV2_g_node> network;
  lines.front()->collect_direction_network(network, 1, -1);
  EXPECT_EQ(network.count(), static_cast<std::size_t>(kLength / 2));
  // Levels rise by one along a chain of tangent circles.
  Nodes circles;
  circles.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    circles.push_back(circle());
    if (i > 0) join(circles[i - 1], circles[i], TANGENT);
  }
  circles.front()->propagate_level(1, nullptr);
  EXPECT_EQ(circles.back()->order_number, kLength);
  ZRV2_stack<ZRV2_h_node> released;
  {
    ZRV2_auto_reset_flag release(&ctx()->flag_pool);
    first->collect_constraints_of_kind_marked(DISTANCE, release, released, nullptr);
  }
  EXPECT_TRUE(released.empty());
  expect_no_marks();
}

TEST_F(WalkTest, IdentityClustersOverActiveOrAllLinks) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* q = point();
  identify(p1, p2);
  ZRV2_d_node* used = identify(p2, p3);
  identify(p3, p1);  // a ring
  join(p1, q, DISTANCE);
  ZRV2_stack<ZRV2_g_node> cluster;
  ZRV2_stack<ZRV2_h_node> links;
  p1->collect_identity_cluster(cluster, &links, 0);
  EXPECT_EQ(sorted(entries(cluster)), sorted(Nodes{p1, p2, p3}));
  EXPECT_EQ(links.count(), 2u);  // one link per node reached
  expect_no_marks();

  // Only the p2-p3 identity joins q's side once the others are released.
  ZRV2_g_node* r = point();
  ZRV2_d_node* to_r = identify(q, r);
  to_r->first_link()->deactivate();
  to_r->second_link()->deactivate();
  ZRV2_stack<ZRV2_g_node> active, all;
  q->collect_identity_cluster(active, nullptr, 0);
  zrv2_collect_identity_cluster_all(q, all);
  EXPECT_EQ(entries(active), Nodes{q});
  EXPECT_EQ(sorted(entries(all)), sorted(Nodes{q, r}));
  // Internal identities are skipped with the application-only flag.
  ZRV2_stack<ZRV2_g_node> application;
  p1->collect_identity_cluster(application, nullptr, 1);
  EXPECT_EQ(entries(application), Nodes{p1});
  expect_no_marks();

  EXPECT_EQ(p1->cluster_has_well_defined(), 0);
  p3->status = WELL_DEF;
  EXPECT_EQ(p1->cluster_has_well_defined(), 1);
  used->first_link()->deactivate();
  (void)used;
}

TEST_F(WalkTest, RelationClassFollowsImpliedRelationsAndTheFilter) {
  // Relation 2 (centres): CONCENTRIC circles and identity points; a DISTANCE does not join.
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* c3 = circle();
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* first = join(c1, c2, CONCENTRIC);
  join(c2, c3, CONCENTRIC);
  join(c3, c1, CONCENTRIC);  // a ring
  join(c3, p, CONCENTRIC);
  join(p, q, DISTANCE);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> cls;
    c1->collect_relation_class(cls, 2, mark, nullptr, nullptr);
    EXPECT_EQ(sorted(entries(cls)), sorted(Nodes{c1, c2, c3, p}));
  }
  {
    struct NoPoints : ZRV2_g_node_filter {
      int rejects(ZRV2_g_node* g) override { return g->kind() == kGKindPoint ? 1 : 0; }
    } filter;
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> cls;
    c1->collect_relation_class(cls, 2, mark, first, &filter);
    EXPECT_EQ(sorted(entries(cls)), sorted(Nodes{c1, c2, c3}));  // c2 still reached round the ring
  }
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> cls;
    c1->collect_relation_class(cls, 1, mark, nullptr, nullptr);  // identity: none here
    EXPECT_EQ(entries(cls), Nodes{c1});
  }
  expect_no_marks();
}

// A loop spoke of the profile component between a geometry and its loop hub.
class SpokeDNode : public ZRV2_d_node {
 public:
  SpokeDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(nullptr, a, b, list, HXB_LOOP_SPOKE, nullptr, 0) {}
  int is_loop_spoke() override { return 1; }
};

TEST_F(WalkTest, LoopHubsThroughSpokes) {
  ZRV2_g_node* l = line();
  ZRV2_g_node* hub = add(nullptr, kGKindHxbLoopHubNode);
  ZRV2_g_node* other_hub = add(nullptr, kGKindHxbLoopHubNode);
  new SpokeDNode(l, hub, &dims);
  auto* idle = new SpokeDNode(l, other_hub, &dims);
  idle->first_link()->deactivate();
  join(l, point(), COINCIDENT);
  ZRV2_stack<ZRV2_g_node> stack;
  EXPECT_EQ(l->collect_loop_hubs(stack, 0), 1);
  EXPECT_TRUE(stack.empty());  // no hub counted in the system
  dimension_system.counts.loop_hub_count = 2;
  EXPECT_EQ(l->collect_loop_hubs(stack, 0), 1);
  EXPECT_EQ(sorted(entries(stack)), sorted(Nodes{hub, other_hub}));
  stack.clear();
  l->collect_loop_hubs(stack, 1);
  EXPECT_EQ(entries(stack), Nodes{hub});
  stack.clear();
  hub->collect_loop_hubs(stack, 0);  // a hub has none
  EXPECT_TRUE(stack.empty());
  dimension_system.counts.loop_hub_count = 0;
}

TEST_F(WalkTest, ConcentricGroupCollectsThroughIdentityGroups) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  join(c1, c2, CONCENTRIC);
  join(c2, p1, CONCENTRIC);
  identify(p1, p2);
  join(p2, c1, CONCENTRIC);  // a ring through the identity
  ZRV2_stack<ZRV2_g_node> group;
  c1->collect_concentric_group_of(group, 1);
  ASSERT_FALSE(group.empty());
  EXPECT_EQ(group.at(group.count() - 1), c1);  // this node first
  Nodes got = entries(group);
  EXPECT_EQ(std::count(got.begin(), got.end(), c2), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), p1) + std::count(got.begin(), got.end(), p2), 1);
  expect_no_marks();
}

TEST_F(WalkTest, RelationCollectorAndTheLocationGroup) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* c3 = circle();
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* far = point();
  ZRV2_d_node* around = join(c1, c2, CONCENTRIC);
  join(c1, p1, DISTANCE);  // no common location: neither pushed nor followed
  identify(p1, p2);
  ZRV2_d_node* beyond = join(p2, c3, CONCENTRIC);  // reached through p1's identity... from p1 only
  join(c3, far, DISTANCE);
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_constraints_with_relation(links, c1, 1);
  EXPECT_EQ(constraints_of(links), std::vector<ZRV2_d_node*>{around});
  links.clear();
  zrv2_collect_constraints_with_relation(links, p1, 1);  // followed through the identity link
  EXPECT_EQ(constraints_of(links), std::vector<ZRV2_d_node*>{beyond});
  links.clear();
  zrv2_collect_constraints_with_relation(links, p1, 2);  // identity links are followed, never pushed
  EXPECT_TRUE(links.empty());
  zrv2_collect_constraints_with_relation(links, c1, 32);
  zrv2_collect_constraints_with_relation(links, nullptr, 1);
  EXPECT_TRUE(links.empty());
  // The group over the location relation: c3 and one of the identified points, never `far`.
  ZRV2_stack<ZRV2_g_node> group;
  c3->collect_concentric_group_of(group, 0);
  Nodes got = entries(group);
  EXPECT_EQ(got.back(), c3);
  EXPECT_EQ(std::count(got.begin(), got.end(), p1) + std::count(got.begin(), got.end(), p2), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), far), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), c1), 0);
  expect_no_marks();
}

TEST_F(WalkTest, DependentNodesSkipParametricLinksAndEndOnACycle) {
  // D depends on P1 and on the parametric C, which depends on P2 and back on D.
  ZRV2_g_node* d = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* c = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* loose = point();
  ASSERT_EQ(c->kind(), kGKindParametric);
  join(d, p1, DEPENDENCE);
  join(d, c, SIMPLE_DEPENDENCE);
  join(c, p2, DEPENDENCE);
  join(c, d, DEPENDENCE);
  ZRV2_stack<ZRV2_g_node> stack;
  stack.push(loose);  // emptied first
  d->collect_dependent_nodes(stack, 0);
  EXPECT_EQ(sorted(entries(stack)), sorted(Nodes{p1, p2}));
  expect_no_marks();
  p1->collect_dependent_nodes(stack, 1);  // P1 is no first end: nothing
  EXPECT_TRUE(stack.empty());

  // The dependence group with a caller's mark marks what it reaches.
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  ZRV2_stack<ZRV2_g_node> group;
  d->collect_dependence_group(group, mark);
  // The ring through C leads back to D, which nothing had marked.
  EXPECT_EQ(sorted(entries(group)), sorted(Nodes{d, p1, c, p2}));
  EXPECT_TRUE(mark.is_marked(c));
}

TEST_F(WalkTest, DependantCachesAndMovedNodesLeaveNoMarks) {
  ZRV2_g_node* curve = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* p = point();
  join(curve, p, DEPENDENCE);
  join(p, curve, RESOLVING_DEPENDENCE);  // a ring
  p->clear_dependant_caches();
  expect_no_marks();
  // Nothing has been transformed: within the system's size tolerance no node counts as moved.
  EXPECT_EQ(curve->depends_on_moved_node(), 0);
  expect_no_marks();
}

// The dependence group steps the node, then each attached node after the ones hung below it, each
// once; the moved question goes down the attached nodes too. Both reach the end of an attached chain
// as long as the host makes it (an offset of an offset of ...) without a call per node, in time
// linear in its length, and give their marks back.
TEST_F(WalkTest, DependenceGroupAndMovedAnswerFollowAttachedNodes) {
  // G has B and C attached (in that order), B has D; each depends on a source point of its own,
  // and D also hangs below C (reached twice, stepped once).
  ZRV2_g_node* g = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* b = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* c = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* d = add(app.add_point(0, 0), kGKindParametric);
  Nodes sources;
  for (ZRV2_g_node* n : {g, b, c, d}) {
    sources.push_back(point());
    join(n, sources.back(), DEPENDENCE);
  }
  g->add_attached_node(b);
  g->add_attached_node(c);
  b->add_attached_node(d);
  c->add_attached_node(d);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    g->collect_dependence_group(group, mark);
    // Newest first: C's source, B's, D's, G's.
    EXPECT_EQ(entries(group), (Nodes{sources[2], sources[1], sources[3], sources[0]}));
  }
  EXPECT_EQ(g->depends_on_moved_node(), 0);
  ZRV2_transform_2d shift(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(1.0, 0.0));
  sources[3]->geometry_object()->apply_transform(shift, 0);  // D's source moves
  EXPECT_EQ(g->depends_on_moved_node(), 1);
  EXPECT_EQ(c->depends_on_moved_node(), 1);
  EXPECT_EQ(sources[0]->depends_on_moved_node(), 0);  // nothing attached to a source
  expect_no_marks();
  b->remove_attached_node(d);
  c->remove_attached_node(d);
  g->remove_attached_node(c);
  g->remove_attached_node(b);

  constexpr int kLength = 200000;
  Nodes chain;
  chain.reserve(kLength);
  for (int i = 0; i < kLength; ++i) chain.push_back(point());
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->add_attached_node(chain[i + 1]);
  chain.back()->add_attached_node(chain.front());  // and back to the start
  ZRV2_g_node* const tail = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* const source = point();
  join(tail, source, DEPENDENCE);
  chain.back()->add_attached_node(tail);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    chain.front()->collect_dependence_group(group, mark);
    EXPECT_EQ(entries(group), Nodes{source});
  }
  EXPECT_EQ(chain.front()->depends_on_moved_node(), 0);
  source->geometry_object()->apply_transform(shift, 0);
  EXPECT_EQ(chain.front()->depends_on_moved_node(), 1);
  expect_no_marks();
  chain.back()->remove_attached_node(tail);
  chain.back()->remove_attached_node(chain.front());
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->remove_attached_node(chain[i + 1]);
}

TEST_F(WalkTest, ComponentStopsAtSettledNodesAndRecordsItsLinks) {
  // S - A - B - S (a ring); A - C; B WELL_DEF, C fixed: the component of S is {S, A} bounded by B, C.
  ZRV2_g_node* s = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_g_node* c = point(3, 0);
  join(s, a, DISTANCE);
  join(a, b, DISTANCE);
  join(b, s, DISTANCE);
  join(a, c, DISTANCE);
  b->status = WELL_DEF;
  c->fixity = kFixityFixed;
  s->status = WELL_DEF;  // the start is never a boundary
  ZRV2_stack<ZRV2_g_node> boundary;
  ZRV2_stack<ZRV2_h_node> links;
  EXPECT_EQ(s->collect_component_flagged(boundary, &links), 1);
  EXPECT_EQ(sorted(entries(boundary)), sorted(Nodes{b, c}));
  EXPECT_EQ(links.count(), 3u);  // S-A, A-C and one way to B
  expect_no_marks();
}

TEST_F(WalkTest, ComponentFailsAtAnUnsettledEqualDistanceGroup) {
  ZRV2_g_node* s = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* group = point();
  new graph_test::GroupMemberDNode(s, a, &dims, group);
  a->status = WELL_DEF;
  ZRV2_stack<ZRV2_g_node> boundary;
  EXPECT_EQ(s->collect_component_flagged(boundary, nullptr), 0);
  expect_no_marks();
  group->status = UNDER_DEF;
  boundary.clear();
  EXPECT_EQ(s->collect_component_flagged(boundary, nullptr), 1);
  EXPECT_EQ(sorted(entries(boundary)), sorted(Nodes{a, group}));
  ctx()->flag_pool = 0xFFFFFFFFu;  // no mark bit: refused, not run without marks
  EXPECT_EQ(s->collect_component_flagged(boundary, nullptr), 0);
  ctx()->flag_pool = 0;
}

// The component walk keeps its levels on a work stack: a chain of distances as long as a host makes
// it is collected up to the settled node at its far end.
TEST_F(WalkTest, ComponentOfALongChainIsCollectedWithoutACallPerLink) {
  constexpr int kChain = 30000;
  ZRV2_g_node* s = point();
  ZRV2_g_node* prev = s;
  for (int i = 1; i < kChain; ++i) {
    ZRV2_g_node* next = point(i, 0);
    join(prev, next, DISTANCE);
    prev = next;
  }
  prev->status = WELL_DEF;
  ZRV2_stack<ZRV2_g_node> boundary;
  ZRV2_stack<ZRV2_h_node> links;
  EXPECT_EQ(s->collect_component_flagged(boundary, &links), 1);
  EXPECT_EQ(entries(boundary), Nodes{prev});
  EXPECT_EQ(links.count(), static_cast<std::size_t>(kChain - 1));
  expect_no_marks();
}

TEST_F(WalkTest, LevelsPassByKindAndKeepLowerStoredLevels) {
  // P1 -DISTANCE- P2 -COINCIDENT- L1 -PARALLEL- L2; L1 -TANGENT- C; C -DISTANCE- P1 closes a ring.
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* c = circle();
  join(p1, p2, DISTANCE);
  join(p2, l1, COINCIDENT);
  join(l1, l2, PARALLEL);
  join(l1, c, TANGENT);
  join(c, p1, EQUAL_RADIUS);
  p1->propagate_level(1, nullptr);
  EXPECT_EQ(p1->order_number, 1);
  EXPECT_EQ(p2->order_number, 1);
  EXPECT_EQ(l1->order_number, 2);
  EXPECT_EQ(c->order_number, 3);
  EXPECT_EQ(l2->order_number, 0);  // nothing passes a PARALLEL
  // A second pass with a higher level keeps the lower levels.
  l1->order_number = 0;
  l1->propagate_level(5, nullptr);
  EXPECT_EQ(l1->order_number, 5);
  EXPECT_EQ(p2->order_number, 1);
  EXPECT_EQ(c->order_number, 3);
  // A valued constraint on a node makes its level 1 for any given level above 1.
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  join(q, r, ANGLE);
  q->propagate_level(4, nullptr);
  EXPECT_EQ(q->order_number, 1);
  EXPECT_EQ(r->order_number, 1);
  // Level 0 would read as unset at the next visit: nothing is done.
  ZRV2_g_node* z = point();
  z->propagate_level(0, nullptr);
  EXPECT_EQ(z->order_number, 0);
}

TEST_F(WalkTest, LevelThroughAMarkedIdentityRisesByOne) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  identify(p1, p2);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    mark.mark(p1);
    p1->propagate_level(1, &mark);
  }
  EXPECT_EQ(p2->order_number, 2);
  p1->order_number = p2->order_number = 0;
  p1->propagate_level(1, nullptr);
  EXPECT_EQ(p2->order_number, 1);
}

// A caller that gives the order words back is told of each node the spread wrote from 0, once, also
// when a shorter way writes it again; a node that already held a level is not its to give back.
TEST_F(WalkTest, LevelSpreadTellsEachNodeItGaveAFirstLevel) {
  // P1 -TANGENT- C -TANGENT- L -COINCIDENT- P1: whichever of C and L is met first through the other
  // is written at 3 and again at 2 through its own link to P1. Nothing passes L -PARALLEL- M.
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* c = circle();
  ZRV2_g_node* l = line();
  ZRV2_g_node* m = line();
  ZRV2_g_node* held = point();
  join(p1, c, TANGENT);
  join(c, l, TANGENT);
  join(l, p1, COINCIDENT);
  join(l, m, PARALLEL);
  join(c, held, COINCIDENT);
  held->order_number = 1;
  std::vector<ZRV2_g_node*> reached;
  zrv2_spread_levels(p1, 1, nullptr, &reached);
  EXPECT_EQ(l->order_number, 2);
  EXPECT_EQ(m->order_number, 0);
  std::sort(reached.begin(), reached.end());
  std::vector<ZRV2_g_node*> expected{p1, c, l};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reached, expected);
  held->order_number = 0;
}

// A valued node far down a chain starts again from 1 and lowers the chain behind it, which the spread
// had already written from the start: each node ends at the lower of its two ways, and is told once.
TEST_F(WalkTest, ValuedNodeFarDownAChainLowersTheLevelsBehindIt) {
  // P1 -T- X1 -T- X2 -T- X3 -T- X4 -T- V -ANGLE- W (T: TANGENT).
  ZRV2_g_node* const p1 = point();
  std::vector<ZRV2_g_node*> chain{p1};
  for (int i = 0; i < 5; ++i) {
    chain.push_back(i < 4 ? line() : point());
    join(chain[i], chain[i + 1], TANGENT);
  }
  ZRV2_g_node* const w = point();
  join(chain.back(), w, ANGLE);
  chain.push_back(w);
  std::vector<ZRV2_g_node*> reached;
  zrv2_spread_levels(p1, 1, nullptr, &reached);
  std::vector<int> levels;
  for (ZRV2_g_node* g : chain) levels.push_back(g->order_number);
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 3, 2, 1, 1}));
  std::sort(reached.begin(), reached.end());
  std::sort(chain.begin(), chain.end());
  EXPECT_EQ(reached, chain);
}

TEST_F(WalkTest, WithAttachedAndDependenceEnds) {
  ZRV2_g_node* curve = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* p = point();
  ZRV2_d_node* dep = join(curve, p, DEPENDENCE);
  ZRV2_d_node* dist = join(curve, p, DISTANCE);
  EXPECT_EQ(zrv2_dependence_first_end(dep), curve);
  EXPECT_EQ(zrv2_dependence_second_end(dep), p);
  EXPECT_EQ(zrv2_dependence_first_end(dist), nullptr);
  EXPECT_EQ(zrv2_dependence_second_end(nullptr), nullptr);
  ZRV2_stack<ZRV2_g_node> stack;
  zrv2_collect_with_attached(curve, stack);
  EXPECT_EQ(entries(stack), Nodes{curve});
}

TEST_F(WalkTest, VisitWithoutNeighboursMarksOnceAndAsksTheVisitor) {
  struct Visitor : ZRV2_all_connected_data {
    using ZRV2_all_connected_data::ZRV2_all_connected_data;
    int is_stopped(ZRV2_s_node* node) override { return node == stop ? 1 : 0; }
    int accept_g_node(ZRV2_g_node* node) override { return node == refused ? 0 : 1; }
    ZRV2_s_node* stop = nullptr;
    ZRV2_g_node* refused = nullptr;
  };
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    Visitor visitor(mark);
    visitor.stop = b;
    visitor.refused = c;
    EXPECT_EQ(a->visit_without_neighbours(&visitor, nullptr), 0);  // accepted: expand
    EXPECT_EQ(a->visit_without_neighbours(&visitor, nullptr), 1);  // already marked
    EXPECT_EQ(b->visit_without_neighbours(&visitor, nullptr), 1);  // stopped, left unmarked
    EXPECT_FALSE(mark.is_marked(b));
    EXPECT_EQ(c->visit_without_neighbours(&visitor, nullptr), 1);  // refused, but marked
    EXPECT_TRUE(mark.is_marked(c));
    EXPECT_EQ(a->visit_without_neighbours(nullptr, nullptr), 1);
  }
  expect_no_marks();
}

// Attached nodes come before the node that holds them; a node reached along two ways is pushed on
// each. Through a mesh of attachments (the ways grow as a power of its depth) the collection still
// ends, with every node pushed once after what is attached to it.
TEST_F(WalkTest, AttachedNodesAreCollectedBeforeTheirHolderAndThroughAMesh) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* d = point();
  g->add_attached_node(b);
  g->add_attached_node(c);
  b->add_attached_node(d);
  c->add_attached_node(d);
  {
    ZRV2_stack<ZRV2_g_node> collected;
    zrv2_collect_with_attached(g, collected);
    // Newest first: G last, C after its D, B after its D.
    EXPECT_EQ(entries(collected), (Nodes{g, c, d, b, d}));
  }
  expect_no_marks();
  b->remove_attached_node(d);
  c->remove_attached_node(d);
  g->remove_attached_node(c);
  g->remove_attached_node(b);

  // Forty rows of two, each node holding both of the next row: 2^40 ways to the last row.
  constexpr int kRows = 40;
  std::vector<Nodes> rows(kRows);
  for (Nodes& row : rows) row = {point(), point()};
  for (int r = 0; r + 1 < kRows; ++r)
    for (ZRV2_g_node* holder : rows[r])
      for (ZRV2_g_node* held : rows[r + 1]) holder->add_attached_node(held);
  ZRV2_g_node* const top = point();
  for (ZRV2_g_node* held : rows.front()) top->add_attached_node(held);
  ZRV2_stack<ZRV2_g_node> collected;
  zrv2_collect_with_attached(top, collected);
  const Nodes order = entries(collected);  // newest first
  ASSERT_EQ(order.size(), static_cast<std::size_t>(2 * kRows + 1));
  EXPECT_EQ(order.front(), top);
  for (int r = 0; r < kRows; ++r)
    for (ZRV2_g_node* n : rows[r]) {
      const auto at = std::find(order.begin(), order.end(), n) - order.begin();
      for (ZRV2_g_node* held : r + 1 < kRows ? rows[r + 1] : Nodes{})
        EXPECT_GT(std::find(order.begin(), order.end(), held) - order.begin(), at);
    }
  expect_no_marks();
  for (int r = 0; r + 1 < kRows; ++r)
    for (ZRV2_g_node* holder : rows[r])
      for (ZRV2_g_node* held : rows[r + 1]) holder->remove_attached_node(held);
  for (ZRV2_g_node* held : rows.front()) top->remove_attached_node(held);
}

}  // namespace

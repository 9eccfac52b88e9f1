// Rigid clusters: collection, the representative, the start test and method 5.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "nodes/end_link_walk.h"
#include "prune/rigid_set_rules.h"
#include "resolution_fixture.h"
#include "resolve/rigid_cluster.h"

namespace {

class RigidClusterTest : public resolution_test::ResolutionTest {
 protected:
  // Two coincident points p and q (one location class, as the class numbering leaves them), each
  // with one DISTANCE to a point outside.
  void build_pair() {
    p = point(0, 0);
    q = point(0, 0);
    a = point(3, 0);
    b = point(0, 4);
    p->location_class = q->location_class = 11;
    join(p, q, COINCIDENT);
    join(p, a);
    join(q, b);
  }
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* q = nullptr;
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
};

TEST_F(RigidClusterTest, CoincidentPointsWithOneOutsideDistanceEachResolveAsOneCluster) {
  build_pair();
  ZRV2_g_node* named = nullptr;
  EXPECT_EQ(method(p, &named), 5);
  EXPECT_EQ(named, p);  // the first node reached that has an outside equation
  EXPECT_EQ(p->support_relation, 0);

  ZRV2_stack<ZRV2_h_node> links;
  int variables = -1;
  EXPECT_EQ(q->find_cluster_representative(0, &links, &variables), q);
  EXPECT_EQ(links.count(), 2u);  // the two DISTANCE links to outside
  EXPECT_EQ(variables, 0);
}

// A kit-made line drawn through a member is no governing partner of the cluster's set: the cluster
// waits for it, from whichever member it is asked, until the line is resolved. Public partners and
// nodes inside the cluster never make it wait.
TEST_F(RigidClusterTest, ClusterWaitsWhileAKitMadeNodeHangsOnAMember) {
  build_pair();
  join(p, line(0, 0, 1, 0));
  EXPECT_FALSE(zrv2_cluster_awaits_kit_nodes(p, 0));
  ZRV2_g_node* const chord = zrv2_new_pp_line_node(q, b, 0);
  ASSERT_NE(chord, nullptr);
  ASSERT_TRUE(chord->is_internal());
  join(q, chord, COINCIDENT);
  EXPECT_TRUE(zrv2_cluster_awaits_kit_nodes(p, 0));
  EXPECT_TRUE(zrv2_cluster_awaits_kit_nodes(q, 0));
  chord->status = RESOLVED;
  EXPECT_FALSE(zrv2_cluster_awaits_kit_nodes(p, 0));
  EXPECT_FALSE(zrv2_cluster_awaits_kit_nodes(nullptr, 0));
  EXPECT_FALSE(zrv2_cluster_awaits_kit_nodes(p, 5));  // no relation, no cluster
}

TEST_F(RigidClusterTest, ClusterCollectionMarksEveryMemberOnceAndReportsTheIdentification) {
  build_pair();
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p));
  ZRV2_stack<ZRV2_g_node> cluster;
  int identified = 0;
  EXPECT_EQ(zrv2_collect_rigid_cluster(p, cluster, mark, 0, 1, &identified, 0, nullptr, nullptr), 1);
  ASSERT_EQ(cluster.count(), 2u);
  EXPECT_EQ(cluster.at(1), p);
  EXPECT_EQ(cluster.at(0), q);
  EXPECT_EQ(identified, 1);
  EXPECT_TRUE(mark.is_marked(q));
  EXPECT_FALSE(mark.is_marked(a));
}

TEST_F(RigidClusterTest, TooManyOutsideEquationsBreakTheCountedCollection) {
  build_pair();
  join(q, point(7, 7));
  join(q, point(8, 8));
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p));
  ZRV2_stack<ZRV2_g_node> cluster;
  int total = 0;
  // Counting against the running freedom total the pair still stands (4 equations, 6 freedoms).
  EXPECT_EQ(zrv2_rigid_cluster_identified(p, cluster, mark, 0, 1, 0, &total), 1);
  EXPECT_EQ(total, 6);
  ZRV2_auto_reset_flag mark2(zrv2_walk::pool_of(p));
  ZRV2_stack<ZRV2_g_node> cluster2;
  // Without a total each node has 3 freedoms: q brings the count to 4.
  EXPECT_EQ(zrv2_rigid_cluster_identified(p, cluster2, mark2, 0, 1, 0, nullptr), 0);
}

// Lines try the direction relation only: two lines at a distance from one another move as one body,
// here held by a direction and a distance from outside, though the first line alone has one
// equation too many.
TEST_F(RigidClusterTest, LinesAtADistanceResolveAsOneClusterOfDirection) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const m = line(0, 1, 1, 0);
  // One class of lines at fixed distances, as the class numbering leaves them.
  l->minor_radius_class = m->minor_radius_class = 9;
  join(l, m, DISTANCE);
  join(l, point(3, 5), DISTANCE);
  join(l, line(0, 4, 1, 0), PARALLEL);
  ZRV2_g_node* named = nullptr;
  EXPECT_EQ(method(l, &named), 5);
  EXPECT_EQ(named, l);
  EXPECT_EQ(l->support_relation, 3);
  // A third outside equation leaves the body over-held.
  join(m, point(7, 8), DISTANCE);
  EXPECT_NE(method(l), 5);
}

TEST_F(RigidClusterTest, ClusterHoldingAFixedPublicNodeHasNoRepresentative) {
  build_pair();
  q->fixity = kFixityFixed;
  ZRV2_stack<ZRV2_h_node> links;
  EXPECT_EQ(p->find_cluster_representative(0, &links, nullptr), nullptr);
}

TEST_F(RigidClusterTest, SymmetryOnACountedNodeFailsTheCollection) {
  build_pair();
  join(q, point(1, 1), SYMMETRY);
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p));
  ZRV2_stack<ZRV2_g_node> cluster;
  int identified = 0;
  EXPECT_EQ(zrv2_collect_rigid_cluster(p, cluster, mark, 0, 1, &identified, 0, nullptr, nullptr), 0);
  // Without counting the constraint kinds are not looked at.
  ZRV2_auto_reset_flag mark2(zrv2_walk::pool_of(p));
  ZRV2_stack<ZRV2_g_node> cluster2;
  EXPECT_EQ(zrv2_collect_rigid_cluster(p, cluster2, mark2, 0, 0, &identified, 0, nullptr, nullptr), 1);
}

// The refusal test keeps the one link of a refusing or stopping kind a node holds; the answers must
// follow that link being cut and activated again, links made in front of it, and a node holding two
// such links, whose order decides.
TEST_F(RigidClusterTest, RefusalFollowsTheDecidingLinksThroughCutsAndNewLinks) {
  build_pair();
  auto link_of = [](ZRV2_g_node* g, ZRV2_d_node* d) {
    ZRV2_h_node* found = nullptr;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (zrv2_walk::constraint_of(link) == d) found = link;
    });
    return found;
  };
  auto collects = [&]() {
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p));
    ZRV2_stack<ZRV2_g_node> cluster;
    return zrv2_collect_rigid_cluster(p, cluster, mark, 0, 1, nullptr, 0, nullptr, nullptr);
  };
  ZRV2_g_node* const outside = point(6, 6);
  ZRV2_d_node* const cut_first = join(q, outside);
  ZRV2_d_node* const mirror = join(q, point(1, 1), SYMMETRY);
  ZRV2_h_node* const mirror_link = link_of(q, mirror);
  ASSERT_NE(mirror_link, nullptr);
  EXPECT_EQ(collects(), 0);
  EXPECT_EQ(collects(), 0);
  link_of(q, cut_first)->deactivate();  // a cut elsewhere in the list leaves the refusal
  EXPECT_EQ(collects(), 0);
  mirror_link->deactivate();
  EXPECT_EQ(collects(), 1);
  mirror_link->activate();
  EXPECT_EQ(collects(), 0);
  // Made later, a resolving dependence from q stands in front of the mirror and stops the test
  // first; cut, it leaves the mirror to refuse again; one from another node refuses by itself.
  ZRV2_d_node* const from_q = join(q, point(2, 2), RESOLVING_DEPENDENCE);
  EXPECT_EQ(collects(), 1);
  link_of(q, from_q)->deactivate();
  EXPECT_EQ(collects(), 0);
  mirror_link->deactivate();
  EXPECT_EQ(collects(), 1);
  join(point(3, 3), q, RESOLVING_DEPENDENCE);
  EXPECT_EQ(collects(), 0);
}

TEST_F(RigidClusterTest, FreeCircleWhoseConstraintsAllImplyTheRelationMayNotStartACluster) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* d = circle(0, 0, 2);
  join(c, d, CONCENTRIC);
  EXPECT_EQ(c->cluster_start_allowed(0, nullptr), 0);
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(c->cluster_start_allowed(0, &out), 1);  // asked for the representative: always
  join(c, point(5, 0));
  EXPECT_EQ(c->cluster_start_allowed(0, nullptr), 1);
}

TEST_F(RigidClusterTest, BoundaryLinksLeaveOutTheClusterAndEqualRadius) {
  build_pair();
  join(p, circle(4, 4, 1), EQUAL_RADIUS);
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_cluster_boundary_links(links, 0);
  ASSERT_EQ(links.count(), 2u);
  for (std::size_t i = 0; i < links.count(); ++i) EXPECT_EQ(zrv2_walk::constraint_of(links.at(i))->kind, DISTANCE);
}

TEST_F(RigidClusterTest, RelationTestsOfTheConstraints) {
  ZRV2_g_node* x = point(0, 0);
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_d_node* concentric = join(c, x, CONCENTRIC);
  ZRV2_d_node* radius = join(c, circle(3, 0, 1), EQUAL_RADIUS);
  EXPECT_EQ(concentric->identifies_in_relation(0), 1);
  EXPECT_EQ(concentric->identifies_in_relation(1), 0);
  EXPECT_EQ(radius->counts_for_relation(0), 0);
  EXPECT_EQ(radius->counts_for_relation(1), 1);
  EXPECT_EQ(radius->counts_for_relation(5), 0);
  EXPECT_EQ(radius->equal_dist_group_node(), nullptr);
}

}  // namespace

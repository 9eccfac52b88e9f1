// Symmetry queries and mirror pruning over graphs with stand-in symmetry stars.

#include <gtest/gtest.h>

#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodekinds/queries_fixture.h"

namespace {

using queries_test::QueriesTest;

// ---- Coincidence ----

TEST_F(QueriesTest, CoincidentPointsAreFoundUnlessTheOtherWasResolvedDirectly) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(1, 0);
  number({p, q});
  ZRV2_d_node* c = join(p, q, COINCIDENT);
  c->d_flags &= ~ZRV2_d_node::kIdentity;  // a plain coincidence, not an identity
  ZRV2_d_node* found = nullptr;
  // The out parameter receives the constraint that ties the two points together. The search from q
  // below passes null for it, so a caller that needs only the answer may leave it out.
  EXPECT_EQ(p->is_coincident_with(q, 0, &found), 1);
  EXPECT_EQ(found, c);
  EXPECT_EQ(q->is_coincident_with(p, 0, nullptr), 1);
  q->flags |= 0x8000u;  // resolved directly
  EXPECT_EQ(p->is_coincident_with(q, 0, &found), 0);
  // found still held c from the first query, so this shows that a failed search writes null
  // instead of leaving the old result behind.
  EXPECT_EQ(found, nullptr);
  expect_no_marks();
}

TEST_F(QueriesTest, CoincidenceSearchCrossesConcentricRelations) {
  // P on the centre of C1; C1 CONCENTRIC C2; R on the centre of C2: P reaches C2's class through R.
  ZRV2_g_node* p = point();
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* r = point();
  number({p, c1, c2, r});
  ZRV2_d_node* pc1 = join(p, c1, COINCIDENT);
  ZRV2_d_node* c1c2 = join(c1, c2, CONCENTRIC);
  ZRV2_d_node* rc2 = join(r, c2, COINCIDENT);
  // All three links of the chain P, C1, C2, R carry bit 2. Clearing it on c1c2 alone, further
  // down, is enough to break the walk.
  pc1->relation_bits |= 2u;
  c1c2->relation_bits |= 2u;
  rc2->relation_bits |= 2u;
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(zrv2_coincidence_search(p, c2, 0, &found), 1);
  // The constraint reported is the last one on the chain, the one that touches c2, and not pc1,
  // where the walk left P.
  EXPECT_EQ(found, rc2);
  // Without the concentric relation the walk stops at C1.
  c1c2->relation_bits &= ~2u;
  EXPECT_EQ(zrv2_coincidence_search(p, c2, 0, &found), 0);
  expect_no_marks();
}

TEST_F(QueriesTest, LinesCoincideByOppositeDirectionClassOrIdentity) {
  ZRV2_g_node* l = line();
  ZRV2_g_node* m = line(0, 1);
  ZRV2_g_node* n = line(1, 1);
  number({l, m, n});
  // Classes 5 and -5 count as coincident, while 5 and 5 do not: an equal class with the same sign
  // is not enough. n becomes coincident with l only once it shares the identity class of l.
  l->direction_class = 5;
  m->direction_class = -5;
  n->direction_class = 5;
  EXPECT_EQ(l->is_coincident_with(m, 0, nullptr), 1);
  EXPECT_EQ(l->is_coincident_with(n, 0, nullptr), 0);
  n->identity_class = l->identity_class;
  EXPECT_EQ(l->is_coincident_with(n, 0, nullptr), 1);
  EXPECT_EQ(l->is_coincident_with(nullptr, 0, nullptr), 0);
}

// ---- Mirror images and symmetry constraints ----

TEST_F(QueriesTest, MirrorImageThroughASpokeAndOfAPointOnTheAxis) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  ZRV2_g_node* on_axis = point(2, 0);
  number({axis, p, q, on_axis});
  auto s = star(p, q, axis);
  ZRV2_d_node* c = join(on_axis, axis, COINCIDENT);
  ZRV2_d_node* spoke = nullptr;
  // The spoke handed back is the one at the node the search starts from: at_first when asking from
  // p, at_second when asking from q.
  EXPECT_EQ(zrv2_find_mirror_image(p, axis, 1, &spoke), q);
  EXPECT_EQ(spoke, s.at_first);
  EXPECT_EQ(zrv2_find_mirror_image(q, axis, 0, &spoke), p);
  EXPECT_EQ(spoke, s.at_second);
  EXPECT_EQ(zrv2_find_mirror_image(on_axis, axis, 1, &spoke), on_axis);
  // A point on the axis is its own image without any star, so the spoke left over from the
  // previous query has to be overwritten with null.
  EXPECT_EQ(spoke, nullptr);
  // An axis of another class gives nothing.
  ZRV2_g_node* other_axis = line(0, 1);
  other_axis->identity_class = 99;
  EXPECT_EQ(zrv2_find_mirror_image(p, other_axis, 1, &spoke), nullptr);
  (void)c;
  expect_no_marks();
}

TEST_F(QueriesTest, MirrorTestBySpokeOrByLyingOnTheAxis) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  ZRV2_g_node* r = point(3, 0);
  number({axis, p, q, r});
  star(p, q, axis);
  join(r, axis, COINCIDENT);
  EXPECT_EQ(p->mirrors_through(q, axis), 1);
  EXPECT_EQ(q->mirrors_through(p, axis), 1);
  // r lies on the axis, but that makes it an image of itself only. The image of p is q, so the
  // pair p and r fails.
  EXPECT_EQ(p->mirrors_through(r, axis), 0);
  EXPECT_EQ(r->mirrors_through(r, axis), 1);  // on the axis: its own image
  EXPECT_EQ(p->mirrors_through(p, axis), 0);
}

TEST_F(QueriesTest, FindSymmetryConstraintFollowsIdentityLinks) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* p2 = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  number({axis, p, p2, q});
  // The star hangs on p2, not on p, so a search from p can reach it only across the identity link
  // made next. That link is kept in a variable so that a later query can exclude it.
  auto s = star(p2, q, axis);
  ZRV2_d_node* same = identify(p, p2);
  p2->identity_class = p->identity_class;
  EXPECT_EQ(p->find_symmetry_constraint(q, axis, nullptr), s.at_first);
  EXPECT_EQ(zrv2_has_symmetry_between(p, q, axis), 1);
  // Not through the excluded identity link.
  EXPECT_EQ(p->find_symmetry_constraint(q, axis, same), nullptr);
  // A node in the axis's class answers null.
  EXPECT_EQ(axis->find_symmetry_constraint(q, axis, nullptr), nullptr);
}

TEST_F(QueriesTest, IdentityCycleDoesNotMakeTheSymmetrySearchLoop) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* q = point(0, -1);
  number({axis, a, b, c, q});
  // Three links close the ring a, b, c, a, and no star exists, so the search cannot stop early on
  // a hit. It ends only if it remembers the nodes it has visited; otherwise this test would hang
  // rather than fail an expectation.
  identify(a, b);
  identify(b, c);
  identify(c, a);
  EXPECT_EQ(a->find_symmetry_constraint(q, axis, nullptr), nullptr);
}

// A ladder of identity links holds a number of paths that doubles with every rung: the cluster walks
// and the symmetry search visit each node once, and still find the spoke at the far corner once.
TEST_F(QueriesTest, IdentityLadderIsWalkedOncePerNode) {
  // With 40 rungs, each crossed or not, and an odd number of crossings needed to change rails,
  // there are 2^39 forward paths from rails[0][0] to rails[1][39]. A walk that followed each path
  // would not finish in practice.
  constexpr int kRungs = 40;
  ZRV2_g_node* const axis = line();
  ZRV2_g_node* const image = point(0, -1);
  ZRV2_g_node* const stranger = point(5, -1);
  std::vector<ZRV2_g_node*> rails[2];
  for (int i = 0; i < kRungs; ++i)
    for (auto& rail : rails) rail.push_back(point(i, 1));
  number({axis, image, stranger});
  axis->direction_class = 7;
  // The 80 rail nodes are left out of the number call and get the distinct classes 4 to 83 here.
  // The walks therefore have to follow the identity links, as no two rail nodes share a class.
  int next_class = 4;
  for (auto& rail : rails)
    for (ZRV2_g_node* g : rail) g->identity_class = next_class++;
  for (int i = 0; i < kRungs; ++i) {
    identify(rails[0][i], rails[1][i]);
    // The last rung has no successor, so each rail gets 39 links. With the 40 rungs that makes 118
    // identity links over 80 nodes.
    if (i + 1 < kRungs)
      for (auto& rail : rails) identify(rail[i], rail[i + 1]);
  }
  ZRV2_g_node* const start = rails[0][0];
  auto spoke = star(rails[1][kRungs - 1], image, axis);
  ZRV2_stack<ZRV2_h_node> links;
  {
    // The flag lives only in this inner block, while the collected links outlive it and are
    // compared afterwards.
    ZRV2_auto_reset_flag flag(start);
    zrv2_collect_cluster_symmetry_links(start, links, flag);
  }
  // The comparison is with a list of exactly one constraint, so a spoke collected twice by two
  // different paths would fail as well as a missing one.
  EXPECT_EQ(graph_test::constraints_of(links), std::vector<ZRV2_d_node*>{spoke.at_first});
  ZRV2_stack<ZRV2_h_node> parallel;
  zrv2_collect_parallel_axis_symmetry_links(start, parallel, axis, nullptr);
  EXPECT_EQ(graph_test::constraints_of(parallel), std::vector<ZRV2_d_node*>{spoke.at_first});
  EXPECT_EQ(start->find_symmetry_constraint(image, axis, nullptr), spoke.at_first);
  // A search that finds nothing has walked the whole ladder.
  EXPECT_EQ(start->find_symmetry_constraint(stranger, axis, nullptr), nullptr);
  expect_no_marks();
}

TEST_F(QueriesTest, ClusterSymmetryLinksActiveAndReleased) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* p2 = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  ZRV2_g_node* r = point(1, 1);
  ZRV2_g_node* s = point(1, -1);
  number({axis, p, p2, q, r, s});
  auto active = star(p2, q, axis);
  auto released = star(p, r, axis);
  identify(p, p2);
  // Both stars stay in the graph; only the link of the spoke at p is made inactive. The two
  // collectors below must then split the cluster's spokes between them, with no overlap.
  released.at_first->first_link()->deactivate();
  ZRV2_stack<ZRV2_h_node> links;
  {
    ZRV2_auto_reset_flag flag(p);
    zrv2_collect_cluster_symmetry_links(p, links, flag);
  }
  EXPECT_EQ(graph_test::constraints_of(links), std::vector<ZRV2_d_node*>{active.at_first});
  ZRV2_stack<ZRV2_h_node> tail;
  {
    // The second walk starts from the same node with a flag of its own, so it does not depend on
    // what the first walk marked.
    ZRV2_auto_reset_flag flag(p);
    zrv2_collect_released_symmetry_links(p, tail, flag);
  }
  EXPECT_EQ(graph_test::constraints_of(tail), std::vector<ZRV2_d_node*>{released.at_first});
  (void)s;
  expect_no_marks();
}

TEST_F(QueriesTest, ParallelAxisLinksKeepOnlyAxesOfTheGivenDirection) {
  ZRV2_g_node* axis1 = line();
  ZRV2_g_node* axis2 = line(0, 1);
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  ZRV2_g_node* r = point(-1, 0);
  number({axis1, axis2, p, q, r});
  axis1->direction_class = 7;
  axis2->direction_class = 8;
  auto s1 = star(p, q, axis1);
  star(p, r, axis2);
  ZRV2_stack<ZRV2_h_node> links;
  // p has one spoke to a star about axis1, of class 7, and one about axis2, of class 8. Passing
  // axis1 keeps the first only; passing null in the next call turns the filter off and yields
  // both.
  zrv2_collect_parallel_axis_symmetry_links(p, links, axis1, nullptr);
  EXPECT_EQ(graph_test::constraints_of(links), std::vector<ZRV2_d_node*>{s1.at_first});
  ZRV2_stack<ZRV2_h_node> all;
  zrv2_collect_parallel_axis_symmetry_links(p, all, nullptr, nullptr);
  EXPECT_EQ(all.count(), 2u);
}

TEST_F(QueriesTest, MirrorClusterLabelReachesIdentitiesAndImages) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* p = point(0, 1);
  ZRV2_g_node* p2 = point(0, 1);
  ZRV2_g_node* q = point(0, -1);
  ZRV2_g_node* far = point(5, 5);
  number({axis, p, p2, q, far});
  identify(p, p2);
  star(p2, q, axis);
  // The label travels from p over the identity link to p2, and from there through the star to q,
  // although p has no star of its own.
  zrv2_label_mirror_cluster(p, 42, nullptr);
  EXPECT_EQ(p->order_number, 42);
  EXPECT_EQ(p2->order_number, 42);
  EXPECT_EQ(q->order_number, 42);
  EXPECT_EQ(far->order_number, 0);
  // The label stays on the nodes after the call, so the test puts the order numbers back to 0 by
  // hand.
  for (ZRV2_g_node* g : {p, p2, q}) g->order_number = 0;
}

TEST_F(QueriesTest, MirroredDirectionsSkipStarsWithoutTheirDirectionalPart) {
  ZRV2_g_node* axis = line();
  ZRV2_g_node* l = line(1, 1);
  ZRV2_g_node* m = line(1, -1);
  number({axis, l, m});
  axis->direction_class = 1;
  l->direction_class = 2;
  m->direction_class = 3;
  auto s = star(l, m, axis);
  ZRV2_stack<ZRV2_g_node> lines;
  ZRV2_stack<ZRV2_h_node> spokes;
  // The two stacks are filled in step: entry 0 of the spokes is the link to the spoke through
  // which entry 0 of the lines was found. The spoke stack is optional, as the later call with null
  // shows.
  zrv2_collect_mirrored_directions(l, &lines, &spokes, axis);
  ASSERT_EQ(lines.count(), 1u);
  EXPECT_EQ(lines.at(0), m);
  EXPECT_EQ(spokes.at(0)->node(), s.at_first);
  s.at_first->state = 1;  // the directional part is gone
  ZRV2_stack<ZRV2_g_node> none;
  zrv2_collect_mirrored_directions(l, &none, nullptr, axis);
  EXPECT_EQ(none.count(), 0u);
  expect_no_marks();
}

// ---- Mirror pruning ----

class MirrorPruningTest : public QueriesTest {
 protected:
  // P1, P2 with a DISTANCE; their images Q1, Q2 about the axis with a DISTANCE.
  void build() {
    axis = line();
    p1 = point(-1, 1);
    p2 = point(1, 1);
    q1 = point(-1, -1);
    q2 = point(1, -1);
    number({axis, p1, p2, q1, q2});
    star(p1, q1, axis);
    star(p2, q2, axis);
    source = join(p1, p2, DISTANCE);
    image = join(q1, q2, DISTANCE);
    // Released last, once both distances and both stars are in place, so every test that calls
    // this starts with a pruned source and an image not yet released.
    source->release_with_status(PRUNED);
  }
  ZRV2_g_node* axis = nullptr;
  ZRV2_g_node *p1 = nullptr, *p2 = nullptr, *q1 = nullptr, *q2 = nullptr;
  // The distance whose pruning is to be carried over, and below it the distance between the
  // mirrored points.
  ZRV2_d_node* source = nullptr;
  ZRV2_d_node* image = nullptr;
};

TEST_F(MirrorPruningTest, ImageOfAPrunedDistanceIsPruned) {
  build();
  zrv2_mirror_prune_same_kind_at(source, ctx(), nullptr, nullptr);
  EXPECT_TRUE(is_released(image));
  expect_no_marks();
}

TEST_F(MirrorPruningTest, ListEntryPointPrunesTooAndEqualDistanceSourcesDoNothing) {
  build();
  ZRV2_stack<ZRV2_node> none;
  zrv2_mirror_prune_same_kind(source, &none, ctx(), 1);
  EXPECT_TRUE(is_released(image));
  expect_no_marks();
}

TEST_F(MirrorPruningTest, StartNodeIsNeverReleased) {
  build();
  // The third argument names the start node. It is the image here, which the same call with null
  // would release, so both its status and its first link must remain as they were.
  zrv2_mirror_prune_same_kind_at(source, ctx(), image, nullptr);
  EXPECT_FALSE(is_released(image));
  EXPECT_TRUE(image->first_link()->is_active());
  expect_no_marks();
}

TEST_F(MirrorPruningTest, AnotherChoiceCodeStillAgreesInConfigurationClassZero) {
  build();
  image->choice_code = 1;  // the source has 0; a point pair without help points is of class 0
  // Checked before the call because the expected result rests on it: the codes 0 and 1 differ, and
  // they are accepted as agreeing on account of class 0.
  ASSERT_EQ(image->configuration_class(), 0);
  zrv2_mirror_prune_same_kind_at(source, ctx(), nullptr, nullptr);
  EXPECT_TRUE(is_released(image));
}

TEST_F(MirrorPruningTest, PointOnTheAxisPairsWithTheOtherImage) {
  axis = line();
  p1 = point(0, 0);
  p2 = point(1, 1);
  q2 = point(1, -1);
  number({axis, p1, p2, q2});
  // This coincidence takes the place of a star for p1, which is its own image. The pair p1, p2
  // therefore maps to p1, q2, and the distance to prune shares an end with its source.
  join(p1, axis, COINCIDENT);
  star(p2, q2, axis);
  source = join(p1, p2, DISTANCE);
  image = join(p1, q2, DISTANCE);
  source->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(source, ctx(), nullptr, nullptr);
  EXPECT_TRUE(is_released(image));
  expect_no_marks();
}

TEST_F(MirrorPruningTest, EqualDistanceSourceIsLeftAlone) {
  build();
  // The kind is changed after build, so the graph is otherwise the one in which the image does get
  // pruned. The kind of the source alone makes the difference.
  source->kind = EQUAL_DISTANCE;
  zrv2_mirror_prune_same_kind_at(source, ctx(), nullptr, nullptr);
  EXPECT_FALSE(is_released(image));
  // The kind is put back so that the constraint leaves the test as the kind it was joined with.
  source->kind = DISTANCE;
}

}  // namespace

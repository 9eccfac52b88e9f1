// Graph algorithms on geometry nodes: cluster marking and tagging, dependence walks, paths to fixed
// geometry, unresolvable identity paths and the small numeric helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/dimensions/value_holders.h"
#include "graph/geometry_graph_algorithms.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/heap.h"
#include "nodes/r_node.h"
#include "nodes/graph_walk_fixture.h"
#include "support/pattern_nodes.h"

namespace {

using graph_test::entries;
using graph_test::GraphTest;
using graph_test::sorted;
using zrv2_walk::constraint_of;

// A PATTERN spoke of one pattern between two members, standing for its star: the partner across it
// is the other end and the instance step runs from the first end to the second.
class SpokeDNode : public ZRV2_d_node {
 public:
  SpokeDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_g_node* pattern_, ZRV2_g_node* star_, int step_)
      : ZRV2_d_node(nullptr, a, b, list, PATTERN, nullptr, 0), pattern(pattern_), star(star_), step(step_) {}
  ZRV2_g_node* star_end_forward_2() override { return pattern; }
  ZRV2_g_node* get_star_node() override { return star; }
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override {
    return g == first_end_node() ? second_end_node() : first_end_node();
  }
  double pattern_value_between(ZRV2_g_node* from, ZRV2_g_node*) override {
    return from == first_end_node() ? step : -step;
  }
  ZRV2_g_node* pattern;
  ZRV2_g_node* star;
  int step;
};

class GraphAlgorithmTest : public GraphTest {
 protected:
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
};

TEST(GraphHelpersTest, GreatestCommonStep) {
  const int cases[][3] = {{7, 5, 1}, {12, 18, 6}, {4, 4, 4}, {1, 9, 1}, {6, 4, 2}};
  for (const auto& c : cases) EXPECT_EQ(zrv2_gcd(c[0], c[1]), c[2]) << c[0] << ", " << c[1];
}

TEST(GraphHelpersTest, EmptyChainHasOrientationCodeOne) {
  ZRV2_stack<ZRV2_h_node> none;
  EXPECT_EQ(zrv2_chain_orientation_code(none), 1);
}

TEST(GraphHelpersTest, ValueStateOrder) {
  const double tol = 1e-6;
  struct Case {
    int sa;
    double va;
    int sb;
    double vb;
    int expected;
  };
  const Case cases[] = {
      {0, 5.0, 1, 0.0, 1},  {2, 5.0, 1, 0.0, -1}, {1, 3.0, 1, 9.0, 0},
      {0, 1.0, 0, 2.0, -1}, {0, 2.0, 0, 1.0, 1},  {0, 1.0, 0, 1.0 + tol / 2, 0},
      {2, 1.0, 2, 2.0, 1},  {2, 2.0, 2, 1.0, -1}, {5, 1.0, 5, 1.0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_compare_value_states(c.sa, c.va, c.sb, c.vb, tol), c.expected)
        << c.sa << " " << c.va << " / " << c.sb << " " << c.vb;
}

TEST_F(GraphAlgorithmTest, RigidClusterMarkingCoversIdentityPartnersOnly) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  identify(a, b);
  join(b, c, DISTANCE);
  c->status = RESOLVED;
  a->mark_rigid_cluster_under_defined(3);
  for (ZRV2_g_node* g : {a, b}) {
    EXPECT_EQ(g->status, UNDER_DEF);
    EXPECT_EQ(g->underdefined_flags, 3);
  }
  EXPECT_EQ(c->status, RESOLVED);
  b->mark_rigid_cluster_well_defined();
  EXPECT_EQ(a->status, WELL_DEF);
  EXPECT_EQ(a->underdefined_flags, 0);
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, ClusterTagsGoToTheWholeIdentityCluster) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* other = point();
  identify(a, b);
  join(b, other, DISTANCE);
  a->tag_cluster(7);
  EXPECT_EQ(a->order_number, 7);
  EXPECT_EQ(b->order_number, 7);
  EXPECT_EQ(other->order_number, 0);
  b->clear_cluster_tags();
  EXPECT_EQ(a->order_number, 0);
}

TEST_F(GraphAlgorithmTest, KindChainFollowsItsKindAndIdentityLinks) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  ZRV2_g_node* p = point();
  join(l1, l2, PARALLEL);
  join(l2, l3, PARALLEL);
  join(l3, l1, PARALLEL);  // a cycle ends the chain instead of looping
  join(l3, p, DISTANCE);
  ZRV2_stack<ZRV2_g_node> chain;
  l1->collect_kind_chain(PARALLEL, chain);
  EXPECT_EQ(sorted(entries(chain)), sorted(std::vector<ZRV2_g_node*>{l1, l2, l3}));
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, OutsideSetPartnerSearchEndsOnIdentityCycles) {
  // Three points pairwise identified: the walk comes back to its start along the third link.
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  identify(a, b);
  identify(b, c);
  identify(c, a);
  EXPECT_EQ(a->find_outside_set_partner(nullptr, nullptr), nullptr);
  expect_no_marks();
  // A fixed point at the far side of the cycle is found.
  ZRV2_g_node* fixed = point();
  fixed->fixity = kFixityFixed;
  identify(c, fixed);
  EXPECT_EQ(a->find_outside_set_partner(nullptr, nullptr), fixed);
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, DependenceCycleIsFoundAlongDependenceChains) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  join(a, b, DEPENDENCE);
  join(b, c, DEPENDENCE);
  EXPECT_EQ(a->has_dependence_cycle(), 0);
  join(c, a, DEPENDENCE);
  EXPECT_EQ(a->has_dependence_cycle(), 1);
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, DependenceSourcesAreEveryNodeDependedOnOnce) {
  ZRV2_g_node* curve = point();
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  join(curve, a, DEPENDENCE);
  join(curve, b, SIMPLE_DEPENDENCE);
  join(a, b, DEPENDENCE);
  ZRV2_stack<ZRV2_g_node> sources;
  b->collect_dependence_sources(sources);
  EXPECT_EQ(sorted(entries(sources)), sorted(std::vector<ZRV2_g_node*>{a, curve}));
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, FixedPathGivesItsNodesAndConstraints) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* f = point();
  ZRV2_g_node* stranger = point();
  f->fixity = kFixityFixed;
  ZRV2_d_node* ab = identify(a, b);
  ZRV2_d_node* bf = join(b, f, CONCENTRIC);
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_d_node> constraints;
  EXPECT_EQ(a->find_fixed_path(b, &nodes, &constraints), 1);
  EXPECT_EQ(entries(nodes), (std::vector<ZRV2_g_node*>{a, f, b}));
  EXPECT_EQ(entries(constraints), (std::vector<ZRV2_d_node*>{bf, ab}));
  EXPECT_EQ(a->find_fixed_path(stranger, nullptr, nullptr), 0);  // the key is not on the path
  EXPECT_EQ(stranger->find_fixed_path(nullptr, nullptr, nullptr), 0);
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, IdentityPathToNonCoincidentFixedGeometryBecomesUnresolvable) {
  ZRV2_g_node* s = loaded(add(app.add_point(0, 0), kGKindPoint));
  ZRV2_g_node* n = loaded(add(app.add_point(1, 0), kGKindPoint));
  ZRV2_g_node* far = loaded(add(app.add_point(5, 0), kGKindPoint));
  s->fixity = far->fixity = kFixityFixed;
  for (ZRV2_g_node* g : {s, n, far}) g->status = UNRESOLVED;
  ZRV2_d_node* sn = identify(s, n);
  ZRV2_d_node* nf = identify(n, far);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(s->mark_unresolvable_identity_path(s, mark), 1);
  }
  EXPECT_EQ(s->status, NOT_RESOLVABLE);
  EXPECT_EQ(n->status, NOT_RESOLVABLE);
  EXPECT_EQ(sn->status, NOT_RESOLVABLE);
  EXPECT_EQ(nf->status, NOT_RESOLVABLE);
  EXPECT_EQ(far->status, UNRESOLVED);  // the fixed node reached keeps its status
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, IdentityPathToCoincidentFixedGeometryIsLeftAlone) {
  ZRV2_g_node* s = loaded(add(app.add_point(2, 2), kGKindPoint));
  ZRV2_g_node* same = loaded(add(app.add_point(2, 2), kGKindPoint));
  s->fixity = same->fixity = kFixityFixed;
  s->status = same->status = UNRESOLVED;
  identify(s, same);
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  EXPECT_EQ(s->mark_unresolvable_identity_path(s, mark), 0);
  EXPECT_EQ(s->status, UNRESOLVED);
}

// Order by the tag in the order word: a smaller tag may not stay below a larger one.
bool by_tag(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return static_cast<ZRV2_node_heap_object*>(a)->node()->order_number >=
         static_cast<ZRV2_node_heap_object*>(b)->node()->order_number;
}

TEST_F(GraphAlgorithmTest, ConstraintOfKindToTheOtherClassWithItsGroupSize) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line(0.0, 1.0);
  ZRV2_g_node* l4 = line();
  ZRV2_d_node* parallel = join(l1, l2, PARALLEL);
  join(l1, l4, PERPENDICULAR);
  l2->identity_class = 7;
  l3->identity_class = 7;
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l2, PARALLEL, 0), parallel);
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l3, PARALLEL, 0), parallel);  // through the class of l2
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l3, PERPENDICULAR, 0), nullptr);
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l2, PARALLEL, 2), nullptr);  // another group size
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l4, PARALLEL, 0), nullptr);
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, nullptr, PARALLEL, 0), nullptr);
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(nullptr, l2, PARALLEL, 0), nullptr);
  // A released constraint is no longer found.
  parallel->deactivate_ends();
  EXPECT_EQ(zrv2_find_constraint_of_kind_to(l1, l2, PARALLEL, 0), nullptr);
  expect_no_marks();
}

TEST_F(GraphAlgorithmTest, StackSortedThroughTheHeapKeepsOnlyGeometryNodes) {
  ZRV2_stack<ZRV2_node> stack;
  std::vector<ZRV2_g_node*> nodes;
  for (int tag : {3, 1, 4, 2}) {
    ZRV2_g_node* g = point();
    g->order_number = tag;
    nodes.push_back(g);
    stack.push(g);
  }
  ZRV2_node_list others;
  ZRV2_node plain(&others, nullptr);
  stack.push(&plain);
  zrv2_sort_stack_by(stack, by_tag);
  ASSERT_EQ(stack.count(), 4u);
  std::vector<int> tags;
  for (std::size_t i = stack.count(); i-- > 0;) tags.push_back(stack.at(i)->order_number);
  const std::vector<int> first_popped_at_bottom{1, 2, 3, 4};
  EXPECT_EQ(tags, first_popped_at_bottom);
  plain.unlink();
  for (ZRV2_g_node* g : nodes) g->order_number = 0;
}

class PatternSpreadTest : public GraphAlgorithmTest {
 protected:
  // Members of one identity class, so that a plain DISTANCE between two of them also carries an index.
  ZRV2_g_node* member() {
    ZRV2_g_node* g = point();
    g->identity_class = 5;
    return g;
  }
  // `a` reaches a new member once over a spoke of `step` and once over a plain link.
  ZRV2_g_node* revisited(ZRV2_g_node* a, int step) {
    ZRV2_g_node* b = member();
    ZRV2_g_node* star = point();
    new SpokeDNode(a, b, &dims, hub.get(), star, step);
    join(a, b, DISTANCE);
    return b;
  }
  int spread(ZRV2_g_node* start) {
    int step = 0;
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(zrv2_pattern_index_spread(start, hub.get(), mark, &step), 1);
    return step;
  }
  test_patterns::pattern_holder hub{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0)};
};

TEST_F(PatternSpreadTest, StepIsTheCommonDivisorOfTheRevisitedInstanceDifferences) {
  ZRV2_g_node* a = member();
  revisited(a, 6);
  revisited(a, 4);
  EXPECT_EQ(spread(a), 2);
  expect_no_marks();
}

TEST_F(PatternSpreadTest, SingleRevisitGivesItsDifference) {
  ZRV2_g_node* a = member();
  revisited(a, 5);
  EXPECT_EQ(spread(a), 5);
}

TEST_F(PatternSpreadTest, SpokesOfAnotherPatternAreNotFollowed) {
  ZRV2_g_node* a = member();
  ZRV2_g_node* b = member();
  test_patterns::pattern_holder other{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0)};
  new SpokeDNode(a, b, &dims, other.get(), point(), 3);
  join(a, b, DISTANCE);
  EXPECT_EQ(spread(a), 0);
}

}  // namespace

namespace {

// Twelve points jiggled from the top of the stack down move by amplitudes 0.1, 0.2, ..., 1.0, 0.1,
// 0.2: the displacements keep those proportions (the rotation is about each point itself).
TEST_F(GraphAlgorithmTest, JiggleStackCyclesItsAmplitudes) {
  ZRV2_stack<ZRV2_g_node> stack;
  std::vector<ZRV2_vector_2d> before;
  for (int i = 0; i < 12; ++i) {
    ZRV2_g_node* p = point(i, 2.0 * i);
    p->geometry_object()->load_from_owner();
    stack.push(p);
  }
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_vector_2d at;
    stack.at(i)->geometry_object()->point_position(at, 1);
    before.push_back(at);
  }
  zrv2_jiggle_stack(stack, 0);
  std::vector<double> moved(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_vector_2d at;
    stack.at(i)->geometry_object()->point_position(at, 1);
    moved[i] = std::hypot(at.x - before[i].x, at.y - before[i].y);
  }
  const double unit = moved[0];  // the top (the last pushed): amplitude 0.1
  ASSERT_GT(unit, 0.0);
  const double expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2};  // top to bottom, in tenths
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(moved[i] / unit, expected[i], 1e-6) << i;
}

// The identity, merged-centre (also the refresh of merged relations), line-chain, kind-chain,
// dependence, fixed-path, outside-partner, related-constraint and direction walks keep their levels
// on a work stack: chains as long as a host makes them are walked to the end.
TEST_F(GraphAlgorithmTest, IdentityAndDirectionWalksFollowALongChain) {
  constexpr int kChain = 40000;
  std::vector<ZRV2_g_node*> points;
  std::vector<ZRV2_d_node*> identities;
  for (int i = 0; i < kChain; ++i) {
    points.push_back(loaded(add(app.add_point(0, 0), kGKindPoint)));
    if (i > 0) identities.push_back(identify(points[i - 1], points[i]));
  }
  ZRV2_g_node* const fixed_elsewhere = loaded(add(app.add_point(5, 0), kGKindPoint));
  fixed_elsewhere->fixity = kFixityFixed;
  identities.push_back(identify(points.back(), fixed_elsewhere));
  for (ZRV2_g_node* g : points) g->status = UNRESOLVED;
  fixed_elsewhere->status = UNRESOLVED;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> cluster;
    points.front()->collect_star_cluster(mark, cluster);
    EXPECT_EQ(cluster.count(), static_cast<std::size_t>(kChain + 1));
  }
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> group;
    points.front()->mark_merged_group(mark, &group);
    EXPECT_EQ(group.count(), static_cast<std::size_t>(kChain + 1));
    points.front()->mark_merged_group(mark, nullptr);
    EXPECT_FALSE(mark.is_marked(points.back()));
  }
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(points.front()->mark_unresolvable_identity_path(points.front(), mark), 1);
  }
  EXPECT_EQ(points.front()->status, NOT_RESOLVABLE);
  EXPECT_EQ(points.back()->status, NOT_RESOLVABLE);
  EXPECT_EQ(identities.front()->status, NOT_RESOLVABLE);
  EXPECT_EQ(identities.back()->status, NOT_RESOLVABLE);
  EXPECT_EQ(fixed_elsewhere->status, UNRESOLVED);
  points.front()->refresh_merged_relations();  // walks the whole merged chain, marks cleared behind it
  expect_no_marks();

  std::vector<ZRV2_g_node*> lines;
  for (int i = 0; i < kChain; ++i) {
    lines.push_back(line());
    if (i > 0) join(lines[i - 1], lines[i], i % 2 == 0 ? PARALLEL : PERPENDICULAR);
  }
  {
    // A PARALLEL between the ends of a long chain of parallels is related to the whole chain.
    std::vector<ZRV2_g_node*> family{line(), line()};
    ZRV2_d_node* const ends = join(family[0], family[1], PARALLEL);
    ZRV2_g_node* prev = family[0];
    for (int i = 2; i < kChain; ++i) {
      ZRV2_g_node* next = line();
      join(prev, next, PARALLEL);
      prev = next;
    }
    join(prev, family[1], PARALLEL);
    ZRV2_stack<ZRV2_d_node> related;
    EXPECT_EQ(ends->related_constraints(related), 1);
    EXPECT_EQ(related.count(), static_cast<std::size_t>(kChain - 1));
  }
  std::vector<ZRV2_g_node*> apart;  // lines at fixed distances from each other
  for (int i = 0; i < kChain; ++i) {
    apart.push_back(line());
    if (i > 0) join(apart[i - 1], apart[i], DISTANCE);
  }
  ZRV2_stack<ZRV2_d_node> distances;
  EXPECT_TRUE(apart.front()->line_chain_reaches(apart.back(), &distances));
  EXPECT_EQ(distances.count(), static_cast<std::size_t>(kChain - 1));
  {
    ZRV2_stack<ZRV2_g_node> chain;
    lines.front()->collect_kind_chain(PARALLEL, chain);  // its first link is a perpendicular
    EXPECT_EQ(chain.count(), 1u);
    chain.clear();
    apart.front()->collect_kind_chain(DISTANCE, chain);
    EXPECT_EQ(chain.count(), static_cast<std::size_t>(kChain));
    ZRV2_g_node* const side = line();
    ZRV2_d_node* const across = join(apart.back(), side, PARALLEL);
    ZRV2_stack<ZRV2_h_node> boundary;
    apart.front()->collect_kind_boundary_links(DISTANCE, PARALLEL, boundary);
    ASSERT_EQ(boundary.count(), 1u);
    EXPECT_EQ(constraint_of(boundary.at(0)), across);
  }
  {
    // Each point depends on the next; the last one's sources are all the others.
    std::vector<ZRV2_g_node*> curves;
    for (int i = 0; i < kChain; ++i) {
      curves.push_back(loaded(add(app.add_point(i, 1), kGKindPoint)));
      if (i > 0) join(curves[i - 1], curves[i], DEPENDENCE);
    }
    ZRV2_stack<ZRV2_g_node> sources;
    curves.back()->collect_dependence_sources(sources);
    EXPECT_EQ(sources.count(), static_cast<std::size_t>(kChain - 1));
    EXPECT_EQ(curves.front()->has_dependence_cycle(), 0);
    join(curves.back(), curves.front(), DEPENDENCE);
    EXPECT_EQ(curves.front()->has_dependence_cycle(), 1);
  }
  EXPECT_EQ(points.front()->find_fixed_path(nullptr, nullptr, nullptr), 1);  // through the identity chain
  EXPECT_EQ(points.front()->find_outside_set_partner(nullptr, nullptr), fixed_elsewhere);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(lines.front()->mark_direction_group(mark, 0, nullptr), 0);
    EXPECT_TRUE(mark.is_marked(lines.back()));
    EXPECT_EQ(lines.front()->mark_direction_group(mark, 1, nullptr), 0);
    EXPECT_FALSE(mark.is_marked(lines.back()));
  }
  expect_no_marks();
}

// Classes dense in cycles: a search that marks only its current path meets a node once per simple
// path to it, which grows with the factorial of a clique and the power of a diamond chain. Each
// search still answers what it answers on a small class, and ends.
TEST_F(GraphAlgorithmTest, PathSearchesEndThroughDenseCyclicClasses) {
  constexpr int kClique = 16;
  // Sixteen lines, each PARALLEL to every other, and a line beyond them joined to none.
  std::vector<ZRV2_g_node*> clique;
  for (int i = 0; i < kClique; ++i) clique.push_back(line());
  for (int i = 0; i < kClique; ++i)
    for (int j = i + 1; j < kClique; ++j) join(clique[i], clique[j], PARALLEL);
  ZRV2_g_node* const apart = line();
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_d_node> path;
    EXPECT_EQ(clique[0]->find_relation_path(apart, 3, path, mark, nullptr, 0, 1), 0);
    EXPECT_EQ(path.count(), 0u);
  }
  expect_no_marks();
  // Joined to the last line of the clique through a line of its own: the path found runs from the
  // first line to it, link by link.
  ZRV2_g_node* const bridge = line();
  join(clique.back(), bridge, PARALLEL);
  join(bridge, apart, PARALLEL);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_d_node> path;
    ASSERT_EQ(clique[0]->find_relation_path(apart, 3, path, mark, nullptr, 0, 1), 1);
    // The stack holds the newest step first: read from the oldest, the step out of the first line.
    std::vector<ZRV2_d_node*> steps = entries(path);
    std::reverse(steps.begin(), steps.end());
    ZRV2_g_node* at = clique[0];
    for (ZRV2_d_node* d : steps) {
      ASSERT_TRUE(d->first_end_node() == at || d->second_end_node() == at);
      at = d->first_end_node() == at ? d->second_end_node() : d->first_end_node();
    }
    EXPECT_EQ(at, apart);
  }
  expect_no_marks();
  // The related constraints of a PARALLEL of the clique are found, and the search leaves no mark.
  ZRV2_d_node* const tie = join(clique[1], clique[2], PARALLEL);
  ZRV2_stack<ZRV2_d_node> related;
  EXPECT_EQ(tie->related_constraints(related), 1);
  expect_no_marks();

  // Sixteen circles, each CONCENTRIC with every other: the merged-centre refresh ends.
  std::vector<ZRV2_g_node*> circles;
  for (int i = 0; i < kClique; ++i) circles.push_back(circle());
  for (int i = 0; i < kClique; ++i)
    for (int j = i + 1; j < kClique; ++j) join(circles[i], circles[j], CONCENTRIC);
  circles.front()->refresh_merged_relations();
  expect_no_marks();

  // Forty diamonds of dependences in a row: 2^40 chains from the first point to the last, no cycle;
  // a dependence from the last back to the first closes one.
  constexpr int kDiamonds = 40;
  std::vector<ZRV2_g_node*> joints{point()};
  for (int i = 0; i < kDiamonds; ++i) {
    ZRV2_g_node* const upper = point();
    ZRV2_g_node* const lower = point();
    ZRV2_g_node* const next = point();
    join(joints.back(), upper, DEPENDENCE);
    join(joints.back(), lower, DEPENDENCE);
    join(upper, next, DEPENDENCE);
    join(lower, next, DEPENDENCE);
    joints.push_back(next);
  }
  EXPECT_EQ(joints.front()->has_dependence_cycle(), 0);
  expect_no_marks();
  join(joints.back(), joints.front(), DEPENDENCE);
  EXPECT_EQ(joints.front()->has_dependence_cycle(), 1);
  expect_no_marks();
}

// A right angle is an ANGLE flagged 0x1000 whose value, brought into [-pi, pi] by whole turns, is a
// quarter turn either way. A value far beyond any turn count still gives an answer.
TEST_F(GraphAlgorithmTest, RightAngleIsAQuarterTurnAfterWholeTurns) {
  constexpr double kPi = 3.141592653589793;
  struct Case {
    double value;
    bool flagged;
    int expected;
  };
  const Case cases[] = {
      {kPi / 2, true, 1},  {-kPi / 2, true, 1},   {-3 * kPi / 2, true, 1}, {5 * kPi / 2, true, 1},
      {kPi / 2, false, 0}, {kPi / 3, true, 0},    {kPi, true, 0},          {1e300, true, 0},
      {-1e300, true, 0},   {40 * kPi + kPi / 2, true, 1}, {-300 * kPi - kPi / 2, true, 1},
  };
  ZRV2_g_node* const a = line();
  ZRV2_g_node* const b = line(0.0, 1.0);
  for (const Case& c : cases) {
    auto* const d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(ANGLE, c.value), a, b, &dims, ANGLE,
                                    nullptr, 0);
    if (c.flagged) d->d_flags |= 0x1000u;
    EXPECT_EQ(d->is_right_angle(), c.expected) << c.value;
    d->erase();
  }
}

// Two circles a and b with lines l (on a) and m (on b) at an angle, and a point on both lines: the
// tangent pair stays apart unless that point is of the location class of p or q, and the point only
// counts while the lines are of different directions and held at an angle.
TEST_F(GraphAlgorithmTest, TangentLinesAreDistinctUnlessAPointOfThePairJoinsTheirLines) {
  struct Case {
    const char* name;
    bool point_of_pair, same_direction, angle, frozen;
    int answer;
  };
  const Case cases[] = {
      {"lines apart", false, false, true, false, 1},
      {"a point of the pair on both lines", true, false, true, false, 0},
      {"lines of one direction", true, true, true, false, 1},
      {"lines not held at an angle", true, false, false, false, 1},
      {"nothing can move", false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = circle();
    ZRV2_g_node* const b = circle();
    ZRV2_g_node* const l = line();
    ZRV2_g_node* const m = line(0.0, 1.0);
    ZRV2_g_node* const on_both = point();
    ZRV2_g_node* const p = point(5, 5);
    ZRV2_g_node* const q = point(6, 6);
    join(a, l, COINCIDENT);
    join(b, m, COINCIDENT);
    join(on_both, l, COINCIDENT);
    join(on_both, m, COINCIDENT);
    if (c.angle) join(l, m, ANGLE);
    l->direction_class = 3;
    m->direction_class = c.same_direction ? 3 : 4;
    m->identity_class = 11;
    p->location_class = 21;
    q->location_class = 22;
    on_both->location_class = c.point_of_pair ? 22 : 23;
    if (c.frozen) {
      a->fixity = kFixityFixed;
      b->fixity = kFixityFrozen;
    }
    EXPECT_EQ(a->tangent_lines_distinct(b, p, q), c.answer);
  }
}

// A SYMMETRY of two geometries whose star axis is the given line.
class AxisSymmetryDNode : public ZRV2_d_node {
 public:
  AxisSymmetryDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis_, ZRV2_node_list* list)
      : ZRV2_d_node(nullptr, a, b, list, SYMMETRY, nullptr, 0), axis(axis_) {}
  ZRV2_g_node* star_end_forward() override { return axis; }
  ZRV2_g_node* axis;
};

// A symmetry of a and b about x, and on x a point with a sized circle whose tangent t runs along x:
// a line u at a distance from t ties the pair when u is coincident with a or b, of x's direction.
TEST_F(GraphAlgorithmTest, SymmetricTangentTiedByALineAtADistanceFromTheAxisCircle) {
  struct Case {
    const char* name;
    bool u_on_pair, u_along_axis, sized, partner_is_other;
    int answer;
  };
  const Case cases[] = {
      {"tied", true, true, true, true, 0},
      {"u on neither end", false, true, true, true, 1},
      {"u across the axis", true, false, true, true, 1},
      {"circle of free size", true, true, false, true, 1},
      {"symmetry with another partner", true, true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(-1, 1);
    ZRV2_g_node* const b = point(1, 1);
    ZRV2_g_node* const stranger = point(3, 3);
    ZRV2_g_node* const x = line(0.0, 1.0);
    ZRV2_g_node* const centre = point(0, 2);
    ZRV2_g_node* const k = circle();
    ZRV2_g_node* const t = line(0.0, 1.0);
    ZRV2_g_node* const u = line(c.u_along_axis ? 0.0 : 1.0, c.u_along_axis ? 1.0 : 0.0);
    a->identity_class = 31;
    b->identity_class = 32;
    stranger->identity_class = 33;
    x->direction_class = t->direction_class = 41;
    u->direction_class = c.u_along_axis ? 41 : 42;
    new AxisSymmetryDNode(a, c.partner_is_other ? b : stranger, x, &dims);
    join(centre, x, COINCIDENT);
    join(centre, k, CONCENTRIC);
    // A radius of the application's own on the circle.
    ZRV2_r_node* const radius = c.sized ? new ZRV2_r_node(nullptr, k, &dimension_system.r_list, RADIUS, nullptr) : nullptr;
    join(k, t, TANGENT);
    join(t, u, DISTANCE);
    join(u, c.u_on_pair ? b : point(8, 8), COINCIDENT);
    EXPECT_EQ(a->symmetric_tangent_free(b), c.answer);
    if (radius != nullptr) radius->erase();
  }
}

// The segments this-a and b-c taken at each line's first point: the first mirrored about the axis
// (the x axis) and compared with the second. Along the axis the mirror keeps the direction; across
// it the mirror turns it, so an unmirrored comparison would answer the other way.
TEST_F(GraphAlgorithmTest, CrossingOrientationComparesTheMirroredFirstSegment) {
  struct Case {
    const char* name;
    double ax, ay, cx, cy;
    int answer;
  };
  // This line starts at (0, 0), b's at (10, 0).
  const Case cases[] = {
      {"along the axis, same way", 2.0, 0.0, 13.0, 0.0, 1},
      {"along the axis, against", 2.0, 0.0, 7.0, 0.0, 0},
      {"across: the mirror turns the first", 0.0, 2.0, 10.0, 1.0, 0},
      {"across: with the mirrored sense", 0.0, 2.0, 10.0, -1.0, 1},
      {"square to each other", 2.0, 0.0, 10.0, 4.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto at = [&](double x, double y) { return loaded(add(app.add_line(x, y, 1.0, 1.0), kGKindLine)); };
    ZRV2_g_node* const own = at(0.0, 0.0);
    ZRV2_g_node* const a = at(c.ax, c.ay);
    ZRV2_g_node* const b = at(10.0, 0.0);
    ZRV2_g_node* const cc = at(c.cx, c.cy);
    ZRV2_g_node* const axis = loaded(add(app.add_line(0.0, 0.0, 1.0, 0.0), kGKindLine));
    EXPECT_EQ(own->crossing_orientation_kept(a, b, cc, axis), c.answer);
  }
}

// An equality member between the points a and b answers 1 at the first plain DISTANCE of a's on the
// main constraint list that reaches b (or b's identity class) with a free end.
TEST_F(GraphAlgorithmTest, EqualMemberEndpointsFixTheOtherPointThroughAPlainDistance) {
  struct Case {
    const char* name;
    int far;  // 0 b, 1 a point of b's identity class, 2 another point
    bool main_list, fixed;
    std::uint32_t flags;
    bool line_end;
    int answer;
  };
  const Case cases[] = {
      {"free distance to b", 0, true, false, 0u, false, 1},
      {"to b's identity class", 1, true, false, 0u, false, 1},
      {"to another point", 2, true, false, 0u, false, 0},
      {"off the main list", 0, false, false, 0u, false, 0},
      {"both ends fixed", 0, true, true, 0u, false, 0},
      {"flag bit 1", 0, true, false, 0x2u, false, 0},
      {"flag 0x1000", 0, true, false, 0x1000u, false, 0},
      {"member to a line", 0, true, false, 0u, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = c.line_end ? line() : point(4, 0);
    ZRV2_g_node* const twin = point(4, 0);
    ZRV2_g_node* const other = point(7, 7);
    b->identity_class = twin->identity_class = 51;
    ZRV2_g_node* const far = c.far == 0 ? b : (c.far == 1 ? twin : other);
    auto* const d = new ZRV2_d_node(nullptr, a, far, c.main_list ? &dimension_system.d_list : &dims, DISTANCE,
                                    nullptr, 0);
    d->d_flags |= c.flags;
    if (c.fixed) a->fixity = far->fixity = kFixityFixed;
    auto* const member = new ZRV2_equal_d_node(a, b, nullptr, &dims, DISTANCE, nullptr);
    EXPECT_EQ(member->endpoints_fix_other_point(), c.answer);
    if (c.main_list) d->erase();
  }
}

}  // namespace

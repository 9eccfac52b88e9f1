// Set-up of two-dimensional patterns before pruning (pre-resolution tests and tree checks, the whole
// set-up on small sketches) and the PATTERNED constraints that stand for relations afterwards.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/pattern_star.h"
#include "geometry/curves/copy_curve.h"
#include "nodes/geometry/copy_g_node.h"
#include "sets/patt2d_fixture.h"
#include "sets/patt2d_setup.h"
#include "sets/patt2d_value_nodes.h"

namespace {

using patt2d_test::Patt2dTest;

// Checks on pattern set-up and decomposition, run against small models built by hand. The first
// fixture puts geometry on the system's unknown list and then calls either one set-up function or
// the whole of set_up_patt2d, reading the outcome from flags, statuses, resolve indices and list
// membership. The second fixture starts from one pattern with steps 2 and 3 and reads the
// PATTERNED constraints back from internal_d_list, after a direct call for one source or after
// decompose_patt2d. Order matters throughout: geometry first, then relations through prepared(),
// then the pattern count or the pre-resolution, then the call under test.
class Patt2dSetupTest : public Patt2dTest {
 protected:
  // Geometry in the system's unknown list, where the set-up looks for it.
  ZRV2_g_node* unknown_point(double x, double y) {
    // Nodes made by the fixture's point() do not land on unknown_list, as the count of zero points
    // in InstancesOnTheFirstAxisCarryTheMixedOnes shows, so tests of the whole set-up need this
    // helper instead.
    auto* g = new ZRV2_g_node(app.add_point(x, y), &dimension_system.unknown_list, kGKindPoint,
                              &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  // Pattern with its references in the unknown list.
  ZRV2_patt2d_g_node* unknown_pattern() {
    // ref1 and ref2 are overwritten on each call, so after two patterns are built they name the
    // references of the second one only.
    ref1 = new ZRV2_g_node(app.add_line(0, 0, 1, 0), &dimension_system.unknown_list, kGKindLine,
                           &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ref2 = new ZRV2_g_node(app.add_line(0, 0, 0, 1), &dimension_system.unknown_list, kGKindLine,
                           &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ref1->geometry_object()->load_from_owner();
    ref2->geometry_object()->load_from_owner();
    // A fixed node is refused by zrv2_patt2d_can_pre_resolve, so fixing both references keeps them
    // from being candidates themselves.
    ref1->fixity = kFixityFixed;
    ref2->fixity = kFixityFixed;
    return attached(zrv2_patt2d_g_node_create(&dimension_system, nullptr, ref1, ref2));
  }
  // The same flag bit is read from points, circles, stars and pattern nodes, so one helper serves
  // them all.
  static bool pre_resolved(ZRV2_g_node* g) { return (g->flags & kPatt2dPreResolvedFlag) != 0; }
};

// The predicate is called directly and no set-up runs, so each answer depends only on the node's
// kind, fixity and value nodes.
TEST_F(Patt2dSetupTest, PreResolveTest) {
  ZRV2_g_node* free_point = point(0, 0);
  ZRV2_g_node* fixed_point = point(1, 0);
  fixed_point->fixity = kFixityFixed;
  ZRV2_g_node* sized = circle(0, 0, 2);
  // The r_node is not kept in a variable: attaching it to the circle is enough to turn the answer
  // for that circle to false.
  new ZRV2_r_node(nullptr, sized, &dimension_system.r_list, RADIUS, nullptr);
  ZRV2_patt2d_g_node* p = pattern();
  EXPECT_TRUE(zrv2_patt2d_can_pre_resolve(free_point));
  // References made by pattern() are left free, unlike those of unknown_pattern(), so a reference
  // line passes like any other line.
  EXPECT_TRUE(zrv2_patt2d_can_pre_resolve(ref1));
  EXPECT_FALSE(zrv2_patt2d_can_pre_resolve(fixed_point));
  EXPECT_FALSE(zrv2_patt2d_can_pre_resolve(sized)) << "an active value r_node";
  EXPECT_FALSE(zrv2_patt2d_can_pre_resolve(p)) << "not a point, line or circle kind";
  EXPECT_FALSE(zrv2_patt2d_can_pre_resolve(nullptr));
}

TEST_F(Patt2dSetupTest, RigidTreeLinks) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_d_node* concentric = kit(c, p, CONCENTRIC);
  // An equal radius between a line and a circle makes no geometric sense, but the check only needs
  // a link whose constraint kind is refused.
  ZRV2_d_node* radius_like = kit(l1, c, EQUAL_RADIUS);
  ZRV2_auto_reset_flag q(&ctx()->flag_pool);
  // The link passed is the one at the node being left: c was given to kit() first, so first_link()
  // goes with c as the near node and p as the far one.
  EXPECT_TRUE(zrv2_patt2d_rigid_tree_link(concentric->first_link(), c, p, q)) << "a circle's centre";
  EXPECT_FALSE(zrv2_patt2d_rigid_tree_link(radius_like->first_link(), l1, c, q)) << "kind not taken";
  // This call differs from the accepted one above only by the mark on the constraint, so the
  // unmarked check has to run first.
  q.mark(concentric);
  EXPECT_FALSE(zrv2_patt2d_rigid_tree_link(concentric->first_link(), c, p, q)) << "marked, to a point";
  EXPECT_FALSE(zrv2_patt2d_rigid_tree_link(nullptr, c, p, q));
}

TEST_F(Patt2dSetupTest, RigidTreeCollectsDeepestFirstAndRefusesCycles) {
  ZRV2_g_node* root = point(0, 0);
  ZRV2_g_node* mid = point(1, 0);
  ZRV2_g_node* leaf = point(2, 0);
  kit(root, mid, DISTANCE);
  kit(mid, leaf, DISTANCE);
  // Each run makes its own flags and stacks, so marks left by the first walk cannot influence the
  // second, which sees the model with one more constraint.
  auto run = [&](ZRV2_stack<ZRV2_g_node>& nodes) {
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_walk::for_active_links(root->end_links, [&](ZRV2_h_node* l) { links.push(l); });
    ZRV2_auto_reset_flag tree(&ctx()->flag_pool);
    ZRV2_auto_reset_flag q(&ctx()->flag_pool);
    // Only the links of root are handed over, not root itself, so the caller has to mark it as
    // already belonging to the tree.
    tree.mark(root);
    ZRV2_stack<ZRV2_d_node> constraints;
    ZRV2_stack<ZRV2_h_node> tree_links;
    return zrv2_patt2d_collect_rigid_tree(links, tree, q, nodes, constraints, tree_links);
  };
  ZRV2_stack<ZRV2_g_node> nodes;
  ASSERT_TRUE(run(nodes));
  ASSERT_EQ(nodes.count(), 2u);
  // Index 0 of a stack is its top, the last node pushed. With root, mid and leaf in a row, leaf is
  // pushed first and ends at index 1, and mid lies above it at index 0.
  EXPECT_EQ(nodes.at(1), leaf) << "pushed first";
  EXPECT_EQ(nodes.at(0), mid);
  // This closes the ring root, mid, leaf, root: three constraints on three nodes, where a tree
  // would have two.
  kit(leaf, root, DISTANCE);
  ZRV2_stack<ZRV2_g_node> cyclic;
  EXPECT_FALSE(run(cyclic));
}

// A chain far deeper than any call stack would take: the check walks it without recursing and
// still reports the deepest node first.
TEST_F(Patt2dSetupTest, RigidTreeWalksALongChainWithoutRecursing) {
  // Root is not counted: points 1 to 20000 each add one node and one constraint, so both stacks
  // must end with exactly kLength entries.
  constexpr int kLength = 20000;
  ZRV2_g_node* root = point(0, 0);
  ZRV2_g_node* prev = root;
  ZRV2_g_node* first = nullptr;
  for (int i = 1; i <= kLength; ++i) {
    ZRV2_g_node* next = point(i, 0);
    if (first == nullptr) first = next;
    kit(prev, next, DISTANCE);
    prev = next;
  }
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_walk::for_active_links(root->end_links, [&](ZRV2_h_node* l) { links.push(l); });
  ZRV2_auto_reset_flag tree(&ctx()->flag_pool);
  ZRV2_auto_reset_flag q(&ctx()->flag_pool);
  // As in the short chain, root is marked by the caller and so does not appear among the collected
  // nodes.
  tree.mark(root);
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_d_node> constraints;
  ZRV2_stack<ZRV2_h_node> tree_links;
  ASSERT_TRUE(zrv2_patt2d_collect_rigid_tree(links, tree, q, nodes, constraints, tree_links));
  ASSERT_EQ(nodes.count(), static_cast<std::size_t>(kLength));
  EXPECT_EQ(nodes.at(kLength - 1), prev) << "the far end of the chain is pushed first";
  EXPECT_EQ(nodes.at(0), first);
  // In a tree each node below the root is reached by exactly one constraint, so the two counts
  // must agree.
  EXPECT_EQ(constraints.count(), nodes.count());
  // The top entry is the link nearest the root, and it is recorded from the parent's side: its
  // owner is root, not the first point of the chain.
  EXPECT_EQ(tree_links.at(0)->owner_node(), root);
}

// The two conditions are tried one at a time: first a pattern count of 0, then a count of 1 with
// pre_resolve off. Either one alone must leave the instance untouched.
TEST_F(Patt2dSetupTest, SwitchedOffOrWithoutPatternsNothingChanges) {
  ZRV2_patt2d_g_node* p = unknown_pattern();
  ZRV2_g_node* s = unknown_point(0, 0);
  ZRV2_g_node* b = unknown_point(1, 0);
  prepared(s, b, p, 1, 0);
  // Taken after prepared(), so the later comparison covers only what the set-up does and not what
  // building the relation did.
  const int status = b->status;
  dimension_system.counts.patt2d_patterns = 0;
  dimension_system.set_up_patt2d();
  EXPECT_FALSE(pre_resolved(b));
  dimension_system.counts.patt2d_patterns = 1;
  ctx()->pre_resolve = 0;
  dimension_system.set_up_patt2d();
  EXPECT_FALSE(pre_resolved(b));
  EXPECT_EQ(b->status, status);
  // The switch belongs to the context and not to the sketch, so it is put back once the checks are
  // done.
  ctx()->pre_resolve = 1;
}

// The three points cover the cases: s is the source of all three relations, b is an instance in
// one, and twice is an instance in both p and q. Only b may be pre-resolved.
TEST_F(Patt2dSetupTest, AnInstanceWithOneRelationIsPreResolvedButNoSourceNorAnInstanceOfTwo) {
  ZRV2_patt2d_g_node* p = unknown_pattern();
  ZRV2_patt2d_g_node* q = unknown_pattern();
  ZRV2_g_node* s = unknown_point(0, 0);
  ZRV2_g_node* b = unknown_point(1, 0);
  ZRV2_g_node* twice = unknown_point(0, 1);
  ZRV2_patt2d_ext_d_node* r = prepared(s, b, p, 1, 0);
  prepared(s, twice, p, 0, 1);
  prepared(s, twice, q, 0, 1);
  dimension_system.counts.patt2d_patterns = 2;
  dimension_system.set_up_patt2d();
  EXPECT_TRUE(pre_resolved(b));
  EXPECT_EQ(b->status, RESOLVED);
  // Pre-resolution also moves the node: it was created on unknown_list and must now be owned by
  // resolved_list.
  EXPECT_EQ(b->owner_list, &dimension_system.resolved_list);
  // The star that stands for the relation is pre-resolved together with its instance, and its
  // first spoke becomes RESOLVED with it.
  EXPECT_TRUE(pre_resolved(r->star));
  EXPECT_EQ(r->star->first_spoke->status, RESOLVED);
  EXPECT_FALSE(pre_resolved(s));
  EXPECT_FALSE(pre_resolved(twice));
  EXPECT_TRUE(pre_resolved(p)) << "pattern nodes are pre-resolved last";
  // resolve_index grows in the order of resolution, so a larger index on the pattern proves that
  // it came after the instance.
  EXPECT_GT(p->resolve_index, b->resolve_index);
}

// A line through point instances at (1, 0) and (3, 0) of one source is a lattice line: a further
// instance on it loses its coincidence when the three lattice positions are collinear (or when it
// repeats the first instance's position) and keeps it otherwise.
TEST_F(Patt2dSetupTest, LatticeLinesPruneTheCoincidencesTheyImply) {
  struct Case {
    int m, n;
    bool pruned;
  };
  // The line's lattice points are (1, 0) and (3, 0), a step of (2, 0). For (5, 0) the offset from
  // (1, 0) is (4, 0), with cross product 2*0 - 0*4 = 0, so it is collinear. For (2, 1) the offset
  // is (1, 1), giving 2*1 - 0*1 = 2, so the coincidence must stay.
  const Case cases[] = {{5, 0, true}, {-1, 0, true}, {1, 0, true}, {2, 1, false}, {7, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fourth instance at (" << c.m << ", " << c.n << ")");
    ZRV2_patt2d_g_node* p = unknown_pattern();
    ZRV2_g_node* a = unknown_point(0, 0);
    ZRV2_g_node* b1 = unknown_point(1, 0);
    ZRV2_g_node* b3 = unknown_point(3, 0);
    // The point is drawn at its own lattice coordinates, as if both steps were 1, so (2, 1) and
    // (7, 1) really lie off the line and the others on it.
    ZRV2_g_node* b4 = unknown_point(c.m, c.n);
    ZRV2_g_node* l = new ZRV2_g_node(app.add_line(0, 0, 1, 0), &dimension_system.unknown_list, kGKindLine,
                                     &dimension_system.counts, ctx(), 0, 0, 0, 0);
    l->geometry_object()->load_from_owner();
    // A star made later comes earlier in the kit list: the (1, 0) instance is reached first.
    prepared(a, b4, p, c.m, c.n);
    prepared(a, b3, p, 3, 0);
    prepared(a, b1, p, 1, 0);
    // The line's newest link is met first: (3, 0) is the first other lattice point on it.
    ZRV2_d_node* on4 = kit(b4, l, COINCIDENT);
    ZRV2_d_node* on1 = kit(b1, l, COINCIDENT);
    ZRV2_d_node* on3 = kit(b3, l, COINCIDENT);
    dimension_system.counts.patt2d_patterns = 1;
    dimension_system.set_up_patt2d();
    // Comparing two booleans checks both directions: a pruned coincidence where one is implied,
    // and a surviving one where it is not.
    EXPECT_EQ(on4->status == PRUNED, c.pruned);
    EXPECT_NE(on1->status, PRUNED) << "a defining coincidence is marked unresolved again";
    EXPECT_NE(on3->status, PRUNED);
    // Each case builds its own pattern, and the count is set to 1 again, so the previous model has
    // to go before the next pass.
    clear_model();
  }
}

// A circle instance carries its concentric centre point into the pre-resolution (the centre first,
// then the circle); a second constraint between the two closes a cycle, and then neither is.
TEST_F(Patt2dSetupTest, AnInstanceTakesItsRigidTreeUnlessTheTreeHasACycle) {
  for (const bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "cycle" : "tree");
    ZRV2_patt2d_g_node* p = unknown_pattern();
    ZRV2_g_node* a = new ZRV2_g_node(app.add_circle(0, 0, 1), &dimension_system.unknown_list, kGKindCircle,
                                     &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* b = new ZRV2_g_node(app.add_circle(2, 0, 1), &dimension_system.unknown_list, kGKindCircle,
                                     &dimension_system.counts, ctx(), 0, 0, 0, 0);
    a->geometry_object()->load_from_owner();
    b->geometry_object()->load_from_owner();
    ZRV2_g_node* centre = unknown_point(2, 0);
    prepared(a, b, p, 1, 0);
    ZRV2_d_node* concentric = kit(b, centre, CONCENTRIC);
    // The second CONCENTRIC joins the same two nodes, with the ends swapped. It adds nothing
    // geometrically, but centre can now be reached from b by two constraints, which is the cycle.
    if (cycle) kit(centre, b, CONCENTRIC);
    dimension_system.counts.patt2d_patterns = 1;
    dimension_system.set_up_patt2d();
    EXPECT_EQ(pre_resolved(b), !cycle);
    EXPECT_EQ(pre_resolved(centre), !cycle);
    // The constraint follows its nodes: it is RESOLVED when the tree is accepted and not when the
    // tree is refused.
    EXPECT_EQ(concentric->status == RESOLVED, !cycle);
    if (!cycle) {
      EXPECT_LT(centre->resolve_index, b->resolve_index) << "the deepest tree node comes first";
      // The centre is resolved first and the circle is then positioned by the pattern, so the
      // concentric link stays active at the centre and is switched off at the circle.
      EXPECT_FALSE(concentric->link_at(b)->is_active()) << "the circle keeps only what it hangs off";
      EXPECT_TRUE(concentric->link_at(centre)->is_active());
    }
    EXPECT_FALSE(pre_resolved(a)) << "a source is never pre-resolved";
    clear_model();
  }
}

// ---- PATTERNED constraints for the relations of one source ----

class Patt2dPatternedTest : public Patt2dTest {
 protected:
  void SetUp() override {
    p = pattern();
    // With steps 2 and 3 along the axes, an instance (m, n) of a source at the origin lies at (2m,
    // 3n); for example (2, 1) is at (4, 3).
    p->geometry_object()->set_patt2d_values(2.0, 3.0);
    // Plain points are passed where the two linear patterns are expected. The tests only compare
    // them by identity with pattern_node().
    lp1 = point(100, 0);
    lp2 = point(0, 100);
    a = point(0, 0);
  }
  // The source is whatever a holds at the time of the call, so a test that needs another source
  // must replace a first.
  ZRV2_g_node* star_of(ZRV2_g_node* instance, int m, int n) { return prepared(a, instance, p, m, n)->star; }
  std::vector<ZRV2_d_node*> patterned_constraints() const {
    std::vector<ZRV2_d_node*> out;
    ZRV2_node* node = dimension_system.internal_d_list.head;
    // The list is circular and the loop below tests its condition last, so an empty list has to be
    // caught here before head is dereferenced.
    if (node == nullptr) return out;
    do {
      if (ZRV2_d_node* d = node->as_d_node()->as_patterned_d_node()) out.push_back(d);
      node = node->next;
    } while (node != dimension_system.internal_d_list.head);
    return out;
  }
  // The PATTERNED constraint from x to y, or null.
  ZRV2_patterned_d_node* between(ZRV2_g_node* x, ZRV2_g_node* y) const {
    // Direction counts: a constraint from y to x is not found. The cast holds because
    // patterned_constraints() keeps only nodes whose as_patterned_d_node() is not null.
    for (ZRV2_d_node* d : patterned_constraints())
      if (d->first_end == x && d->second_end == y) return static_cast<ZRV2_patterned_d_node*>(d);
    return nullptr;
  }
  static int multiplier(ZRV2_patterned_d_node* d) { return d->dimension_data()->value_holder()->pattern_multiplier(); }

  ZRV2_patt2d_g_node* p = nullptr;
  ZRV2_g_node* lp1 = nullptr;
  ZRV2_g_node* lp2 = nullptr;
  ZRV2_g_node* a = nullptr;
};

// Instances (1, 0) and (2, 0) hang directly off the source with multipliers 1 and 2. Instance (2,
// 1) needs something at (2, 0), and b2 is already there, so it hangs off b2 by one second step:
// three constraints and no new node.
TEST_F(Patt2dPatternedTest, InstancesOnTheFirstAxisCarryTheMixedOnes) {
  ZRV2_g_node* b1 = point(2, 0);
  ZRV2_g_node* b2 = point(4, 0);
  ZRV2_g_node* b3 = point(4, 3);
  ZRV2_stack<ZRV2_g_node> group;
  group.push(star_of(b1, 1, 0));
  group.push(star_of(b2, 2, 0));
  group.push(star_of(b3, 2, 1));
  zrv2_patt2d_add_patterned_for_source(group, lp1, lp2, dimension_system.kit_made_list, &dimension_system.unknown_list,
                                       p);
  ASSERT_EQ(patterned_constraints().size(), 3u);
  ASSERT_NE(between(a, b1), nullptr);
  ASSERT_NE(between(a, b2), nullptr);
  ASSERT_NE(between(b2, b3), nullptr);
  EXPECT_EQ(between(a, b1)->pattern_node(), lp1);
  EXPECT_EQ(multiplier(between(a, b1)), 1);
  EXPECT_EQ(multiplier(between(a, b2)), 2);
  EXPECT_EQ(between(b2, b3)->pattern_node(), lp2);
  EXPECT_EQ(multiplier(between(b2, b3)), 1);
  // b3's star was pushed last, so it is at index 0. The new constraint must point back to the
  // relation it stands for, here that of b3.
  EXPECT_EQ(between(b2, b3)->linked_constraint, zrv2_patt2d_relation_of_star(group.at(0)));
  // No intermediate instance: the unknown list holds no point.
  int points = 0;
  ZRV2_node* n = dimension_system.unknown_list.head;
  // The walk is bounded by count() because the list is circular and next never becomes null.
  for (std::size_t i = 0; i < static_cast<std::size_t>(dimension_system.unknown_list.count()); ++i, n = n->next)
    if (static_cast<ZRV2_g_node*>(n)->kind() == kGKindPoint) ++points;
  EXPECT_EQ(points, 0);
}

// Both (1, 1) and (1, 2) need a node at (1, 0), and no instance is there. One shared intermediate
// gives three constraints: source to middle, then middle to each instance. Two separate ones would
// give four.
TEST_F(Patt2dPatternedTest, MixedInstancesShareOneIntermediate) {
  ZRV2_g_node* b1 = point(2, 3);
  ZRV2_g_node* b2 = point(2, 6);
  ZRV2_stack<ZRV2_g_node> group;
  group.push(star_of(b1, 1, 1));
  group.push(star_of(b2, 1, 2));
  zrv2_patt2d_add_patterned_for_source(group, lp1, lp2, dimension_system.kit_made_list, &dimension_system.unknown_list,
                                       p);
  ZRV2_g_node* mid = nullptr;
  // The middle node is known only as the far end of the constraint that leaves the source. The
  // count of three checked below confirms that there is one such constraint.
  for (ZRV2_d_node* d : patterned_constraints())
    if (d->first_end == a) mid = d->second_end;
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->kind(), kGKindPoint);
  EXPECT_TRUE(mid->is_internal());
  EXPECT_GT(mid->identity_class, 0);
  ZRV2_vector_2d at;
  mid->geometry_object()->reference_point(at, 0);
  EXPECT_NEAR(at.x, 2.0, 1e-12) << "one step of 2 along the first direction";
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  ASSERT_EQ(patterned_constraints().size(), 3u);
  ASSERT_NE(between(a, mid), nullptr);
  EXPECT_EQ(multiplier(between(a, mid)), 1);
  ASSERT_NE(between(mid, b1), nullptr);
  EXPECT_EQ(multiplier(between(mid, b1)), 1);
  ASSERT_NE(between(mid, b2), nullptr);
  EXPECT_EQ(multiplier(between(mid, b2)), 2);
}

// A curve along the x axis through (x0, 0): the source and instances of curve relations.
class AxisCurve : public ZRV2_geometry {
 public:
  AxisCurve(double x0, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), x0_(x0) {}
  // Any output pointer may be null, and the test itself asks for the point alone. The curve is (x0
  // + t, 0), so the first derivative is constant and the second is zero.
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(x0_ + t, 0.0);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, 0.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }

 private:
  double x0_;
};

// A curve relation with both multipliers non-zero goes through an intermediate curve at lattice
// position (m, 0): a copy of the source's curve moved by m steps along the first direction, held to
// the source by a resolving dependence.
TEST_F(Patt2dPatternedTest, CurveInstancesGoThroughAMovedCopyOfTheSource) {
  auto curve = [&](double x0) {
    return new ZRV2_g_node(new AxisCurve(x0, dimension_system.counts.state(), ctx()), &dimension_system.unknown_list,
                           kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  };
  // Replaces the point made in SetUp, and must come before star_of(), which takes its source from
  // a.
  a = curve(0.0);
  // The instance is a copy of the source one step along each direction.
  ZRV2_transform_2d shift;
  // The shift of (2, 3) is one step along each direction, which matches the multipliers (1, 1)
  // given to the star.
  shift.translate(ZRV2_vector_2d(2.0, 3.0));
  ZRV2_g_node* b = new ZRV2_copy_g_node(
      a, new ZRV2_copy_parametric(a->geometry_object(), shift, dimension_system.counts.state(), ctx()),
      &dimension_system.unknown_list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  ZRV2_stack<ZRV2_g_node> group;
  group.push(star_of(b, 1, 1));
  zrv2_patt2d_add_patterned_for_source(group, lp1, lp2, dimension_system.kit_made_list, &dimension_system.unknown_list,
                                       p);
  ZRV2_g_node* mid = nullptr;
  for (ZRV2_d_node* d : patterned_constraints())
    if (d->first_end == a) mid = d->second_end;
  ASSERT_NE(mid, nullptr);
  EXPECT_NE(mid->as_copy_g_node(), nullptr);
  EXPECT_EQ(mid->kind(), kGKindParametric);
  EXPECT_GT(mid->identity_class, 0);
  EXPECT_NE(mid->identity_class, a->identity_class);
  ZRV2_vector_2d at;
  // At t = 0.5 the source gives (0.5, 0), and one first step of 2 makes it (2.5, 0). The second
  // step is left to the constraint from mid to b, so y stays 0.
  mid->geometry_object()->evaluate(0.5, &at, nullptr, nullptr, 0, 0);
  EXPECT_NEAR(at.x, 2.5, 1e-12) << "one step of 2 along the first direction";
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  bool dependence = false;
  // All links are searched, active or not, since only the existence of the dependence matters
  // here. A link may have no constraint, hence the null test.
  zrv2_walk::for_all_links(mid->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    dependence = dependence || (d != nullptr && d->kind == RESOLVING_DEPENDENCE && zrv2_walk::far_node(link) == a);
  });
  EXPECT_TRUE(dependence);
  ASSERT_NE(between(a, mid), nullptr);
  EXPECT_EQ(multiplier(between(a, mid)), 1);
  ASSERT_NE(between(mid, b), nullptr);
  EXPECT_EQ(between(mid, b)->pattern_node(), lp2);
  EXPECT_EQ(multiplier(between(mid, b)), 1);
}

// ---- decomposition of pre-resolved patterns ----

TEST_F(Patt2dPatternedTest, DecompositionMakesTwoLinearPatternsAndHandsTheValueDimensionOn) {
  ZRV2_g_node* b = point(2, 0);
  ZRV2_patt2d_ext_d_node* r = prepared(a, b, p, 1, 0);
  auto* value = new ZRV2_r_node(nullptr, p, &dimension_system.r_list, PATT2D_VALUE_2, nullptr);
  value->reset_for_evaluation(0);
  // Decomposition works on pre-resolved patterns, so the pattern is resolved by hand here instead
  // of running the whole set-up.
  zrv2_pre_resolve_g_node(p);
  dimension_system.decompose_patt2d();
  ZRV2_g_node* lp1 = p->first_linear_pattern;
  ZRV2_g_node* lp2 = p->second_linear_pattern;
  ASSERT_NE(lp1, nullptr);
  ASSERT_NE(lp2, nullptr);
  EXPECT_NE(lp1->as_linear_pattern_node(), nullptr);
  EXPECT_NEAR(lp1->geometry_object()->pattern_value(0), 2.0, 1e-12);
  EXPECT_NEAR(lp2->geometry_object()->pattern_value(0), 3.0, 1e-12);
  EXPECT_EQ(lp1->attached_node(0), p);
  // The relation is carried by one PATTERNED constraint on the first linear pattern.
  ZRV2_patterned_d_node* d = between(a, b);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pattern_node(), lp1);
  // The new constraint keeps a pointer to the original relation, whose own star is taken out of
  // use by pruning its third spoke.
  EXPECT_EQ(d->linked_constraint, r);
  EXPECT_EQ(r->star->third_spoke->status, PRUNED);
  // The value dimension now drives the second linear pattern; its own node is redundant.
  EXPECT_EQ(value->status, REDUNDANT);
  // Counts the PATTERN_VALUE nodes active on the second linear pattern. Exactly one is expected,
  // because the value dimension was of kind PATT2D_VALUE_2; links to other nodes give a null
  // r_node and are passed over.
  int handed = 0;
  zrv2_walk::for_active_links<ZRV2_ap_node>(lp2->r_links, [&](ZRV2_ap_node* link) {
    ZRV2_r_node* v = link->node()->to_r_node();
    if (v != nullptr && v->as_int_pattern_value() != nullptr && v->kind == PATTERN_VALUE) ++handed;
  });
  EXPECT_EQ(handed, 1);
}

// Relations of two sources form two groups: each source gets its own intermediate at (1, 0), even
// with the stars of the two sources interleaved in the pattern's links.
TEST_F(Patt2dPatternedTest, TwoSourcesNeverShareAnIntermediate) {
  ZRV2_g_node* a2 = point(0, 10);
  ZRV2_g_node* b1 = point(2, 3);
  // With a2 at (0, 10) and steps 2 and 3, instance (1, 1) lies at (2, 13).
  ZRV2_g_node* c1 = point(2, 13);
  ZRV2_g_node* b2 = point(2, 6);
  prepared(a, b1, p, 1, 1);
  prepared(a2, c1, p, 1, 1);
  prepared(a, b2, p, 1, 2);
  zrv2_pre_resolve_g_node(p);
  dimension_system.decompose_patt2d();
  ZRV2_g_node* from_a = nullptr;
  ZRV2_g_node* from_a2 = nullptr;
  for (ZRV2_d_node* d : patterned_constraints()) {
    if (d->first_end == a) from_a = d->second_end;
    if (d->first_end == a2) from_a2 = d->second_end;
  }
  ASSERT_NE(from_a, nullptr);
  ASSERT_NE(from_a2, nullptr);
  EXPECT_NE(from_a, from_a2);
  // The first source needs one constraint to its middle node and two onward to b1 and b2; the
  // second needs one and one. That makes 3 + 2 = 5.
  ASSERT_EQ(patterned_constraints().size(), 5u) << "two steps along the first direction, three along the second";
  EXPECT_NE(between(from_a, b1), nullptr);
  EXPECT_NE(between(from_a, b2), nullptr);
  EXPECT_NE(between(from_a2, c1), nullptr);
  ZRV2_vector_2d at;
  from_a2->geometry_object()->reference_point(at, 0);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 10.0, 1e-12) << "one step from its own source";
}

// The counterpart of the decomposition test: with no relation there is nothing to hand the value
// to, so no linear patterns are made and the value node keeps its active link to the pattern.
TEST_F(Patt2dPatternedTest, APatternWithoutStarsKeepsItsValueNodes) {
  auto* value = new ZRV2_r_node(nullptr, p, &dimension_system.r_list, PATT2D_VALUE_1, nullptr);
  value->reset_for_evaluation(0);
  zrv2_pre_resolve_g_node(p);
  dimension_system.decompose_patt2d();
  EXPECT_EQ(p->first_linear_pattern, nullptr);
  EXPECT_NE(value->status, REDUNDANT);
  EXPECT_TRUE(value->end_link->is_active());
}

}  // namespace

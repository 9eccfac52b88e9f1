// Helpers of the under-definition analysis on small graphs: the gathered freedom-removing
// constraints, equivalent restrictions, the special configurations that reduce the stack and the
// local decisions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geometry/objects/geometry.h"
#include "graph_walk_fixture.h"
#include "manager/auto_flag.h"
#include "nodes/end_link_walk.h"
#include "nodes/r_node.h"
#include "nodes/underdefined_helpers.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

std::vector<ZRV2_v_node*> values_of(const ZRV2_stack<ZRV2_v_node>& stack) { return graph_test::entries(stack); }

// An ellipse geometry of the kit with its own centre and radii.
class TestEllipse : public ZRV2_geometry {
 public:
  TestEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, double cx, double cy, double major_,
              double minor_)
      : ZRV2_geometry(kGKindEllipse, nullptr, state, context, 1), centre(cx, cy), major(major_), minor(minor_) {}
  double ellipse_major_radius(int) override { return major; }
  double ellipse_minor_radius(int) override { return minor; }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int) override { return out = centre; }
  ZRV2_vector_2d centre;
  double major, minor;
};

class UnderDefinedHelpersTest : public GraphTest {
 protected:
  // Geometry read from the application, constraints with their equation counts: the state after
  // a solve.
  ZRV2_g_node* add(void* pointer, int kind) {
    ZRV2_g_node* g = GraphTest::add(pointer, kind);
    if (g->geometry_object() != nullptr) g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double angle_x = 1.0, double angle_y = 0.0) {
    return add(app.add_line(0, 0, angle_x, angle_y), kGKindLine);
  }
  ZRV2_g_node* circle() { return add(app.add_circle(0, 0, 1), kGKindCircle); }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* d = GraphTest::join(a, b, kind);
    d->compute_equation_count();
    return d;
  }
  static void settle(ZRV2_g_node* g, int status, int flags = 0) {
    g->status = status;
    g->underdefined_flags = flags;
  }
  // An ellipse node on a geometry of its own.
  ZRV2_g_node* ellipse(double cx, double cy, double major, double minor) {
    ZRV2_g_node* probe = point();
    auto* g = new TestEllipse(probe->solve_state(), ctx(), cx, cy, major, minor);
    probe->erase();
    return new ZRV2_g_node(g, &list, kGKindEllipse, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  ZRV2_g_node* circle_at(double x, double y, double r) { return add(app.add_circle(x, y, r), kGKindCircle); }
};

TEST_F(UnderDefinedHelpersTest, EllipseNearlyCircularBand) {
  struct Case {
    double major, minor, size;
    int expected;
  };
  const Case cases[] = {
      {1.1, 1.0, 1.0, 1},    // ratio inside the band
      {1.2, 1.0, 1.0, 0},    // outside
      {1.0, 0.9, 1.0, 0},    // exactly 1 / 0.9 is not strictly inside
      {1.0, 0.003, 1.0, 1},  // a radius below 0.004 of the size
      {1.0, 0.003, 0.5, 0},  // ... but not of a smaller size
  };
  for (const Case& c : cases) {
    ZRV2_g_node* e = ellipse(0, 0, c.major, c.minor);
    EXPECT_EQ(zrv2_ellipse_nearly_circular(e, c.size), c.expected) << c.major << " " << c.minor;
  }
  EXPECT_EQ(zrv2_ellipse_nearly_circular(circle(), 1.0), 0);
  EXPECT_EQ(zrv2_ellipse_nearly_circular(nullptr, 1.0), 0);
}

TEST_F(UnderDefinedHelpersTest, KindsThatNeverCountAsEquivalent) {
  for (int kind : {SYMMETRY, PATTERN, MIDSTAR_END, MIDSTAR_CEN, PATT2D_INT})
    EXPECT_EQ(zrv2_kind_counts_for_equivalence(kind), 0) << kind;
  for (int kind : {DISTANCE, ANGLE, COINCIDENT, TANGENT, PARALLEL, AXIS_SYMMETRY})
    EXPECT_EQ(zrv2_kind_counts_for_equivalence(kind), 1) << kind;
}

TEST_F(UnderDefinedHelpersTest, EquivalentRestrictionsAtAPoint) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(1, 0);  // parallel to l1
  ZRV2_g_node* l3 = line(0, 1);
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 1);
  ZRV2_d_node* to_l1 = join(p, l1, DISTANCE);
  ZRV2_d_node* to_l2 = join(p, l2, DISTANCE);
  ZRV2_d_node* to_l3 = join(p, l3, DISTANCE);
  ZRV2_d_node* to_a = join(p, a, DISTANCE);
  ZRV2_d_node* to_b = join(p, b, DISTANCE);
  EXPECT_EQ(p->constraints_equivalent_at(to_l1, to_l2), 1);  // parallel lines
  EXPECT_EQ(p->constraints_equivalent_at(to_l1, to_l3), 0);
  EXPECT_EQ(p->constraints_equivalent_at(to_a, to_b), 0);
  // Both angular: one direction restricted twice.
  ZRV2_g_node* m = line();
  ZRV2_d_node* parallel = join(m, l1, PARALLEL);
  ZRV2_d_node* angle = join(m, l3, ANGLE);
  EXPECT_EQ(m->constraints_equivalent_at(parallel, angle), 1);
  // A SYMMETRY is never equivalent, whatever the other constraint is.
  ZRV2_d_node* symmetry = join(p, a, SYMMETRY);
  EXPECT_EQ(p->constraints_equivalent_at(symmetry, to_a), 0);
  EXPECT_EQ(p->constraints_equivalent_at(to_a, symmetry), 0);
  // A constraint that does not touch the node's class.
  ZRV2_d_node* elsewhere = join(a, b, DISTANCE);
  EXPECT_EQ(p->constraints_equivalent_at(to_a, elsewhere), 0);
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, ClusterGatheringCountsEquivalentRestrictionsOnce) {
  // p and q are one geometry; each is held at a distance from one of two parallel settled lines.
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  identify(p, q);
  p->identity_class = q->identity_class = 7;  // numbered as after a solve
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(1, 0);
  ZRV2_g_node* loose = point(3, 0);
  settle(l1, WELL_DEF);
  settle(l2, WELL_DEF);
  settle(loose, UNDER_DEF, 16);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  ZRV2_d_node* d1 = join(p, l1, DISTANCE);
  ZRV2_d_node* d2 = join(q, l2, DISTANCE);
  join(q, loose, DISTANCE);  // contributes nothing: its far end is not settled

  ZRV2_stack<ZRV2_v_node> gathered;
  p->collect_cluster_freedom_constraints(gathered);
  ASSERT_EQ(gathered.count(), 1u);
  EXPECT_TRUE(gathered.at(0) == d1 || gathered.at(0) == d2);

  // The sum has no equivalence test: both distances count.
  ZRV2_stack<ZRV2_v_node> counted;
  EXPECT_EQ(p->count_cluster_freedom_constraints(counted), 2);
  EXPECT_EQ(graph_test::sorted(values_of(counted)), graph_test::sorted(std::vector<ZRV2_v_node*>{d1, d2}));
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, LineTangentToACircleAndAtADistanceFromItsCentre) {
  ZRV2_g_node* l = line();
  ZRV2_g_node* c = circle_at(0, 2, 1);
  ZRV2_g_node* centre = point(0, 2);
  ZRV2_d_node* tangent = join(l, c, TANGENT);
  ZRV2_d_node* distance = join(l, centre, DISTANCE);
  {
    ZRV2_stack<ZRV2_v_node> stack;
    stack.push(tangent);
    stack.push(distance);
    EXPECT_EQ(l->reduce_line_tangent_pair(stack), 1);
    ASSERT_EQ(stack.count(), 1u);
    EXPECT_EQ(stack.at(0), distance);  // the top one stays
  }
  {
    // Three constraints: left alone.
    ZRV2_stack<ZRV2_v_node> stack;
    stack.push(tangent);
    stack.push(distance);
    stack.push(join(l, point(5, 5), COINCIDENT));
    EXPECT_EQ(l->reduce_line_tangent_pair(stack), 0);
    EXPECT_EQ(stack.count(), 3u);
  }
  {
    // The point is off the centre.
    ZRV2_d_node* off = join(l, point(1, 2), DISTANCE);
    ZRV2_stack<ZRV2_v_node> stack;
    stack.push(tangent);
    stack.push(off);
    EXPECT_EQ(l->reduce_line_tangent_pair(stack), 0);
    EXPECT_EQ(stack.count(), 2u);
  }
}

TEST_F(UnderDefinedHelpersTest, CircularEllipseHeldSymmetricallyLosesItsTangents) {
  ZRV2_g_node* e = ellipse(0, 0, 1, 1);
  ZRV2_g_node* m = point(0, 0);
  m->fixity = kFixityFixed;
  ZRV2_g_node* top = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_g_node* side = add(app.add_line(1, 0, 0, 1), kGKindLine);
  ZRV2_d_node* concentric = join(e, m, CONCENTRIC);
  ZRV2_d_node* t1 = join(e, top, TANGENT);
  ZRV2_d_node* t2 = join(e, side, TANGENT);
  join(top, m, DISTANCE);  // each line states its offset from the centre
  join(side, m, DISTANCE);
  ZRV2_stack<ZRV2_v_node> stack;
  stack.push(concentric);
  stack.push(t1);
  stack.push(t2);
  EXPECT_EQ(e->reduce_ellipse_constraints(stack), 1);
  EXPECT_EQ(values_of(stack), std::vector<ZRV2_v_node*>{concentric});
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, EllipseDropsARepeatedDirectionOnly) {
  ZRV2_g_node* e = ellipse(0, 0, 2, 1);
  ZRV2_g_node* m = point(0, 0);
  ZRV2_d_node* concentric = join(e, m, CONCENTRIC);
  ZRV2_d_node* near = join(e, point(2, 0), COINCIDENT);
  ZRV2_d_node* opposite = join(e, point(-2, 0), COINCIDENT);  // the same direction through the centre
  ZRV2_d_node* across = join(e, point(0, 1), COINCIDENT);
  ZRV2_stack<ZRV2_v_node> stack;
  stack.push(concentric);
  stack.push(near);
  stack.push(opposite);
  stack.push(across);
  EXPECT_EQ(e->reduce_ellipse_constraints(stack), 1);
  EXPECT_EQ(values_of(stack), (std::vector<ZRV2_v_node*>{across, near, concentric}));

  // Without a CONCENTRIC nothing is reduced.
  ZRV2_stack<ZRV2_v_node> plain;
  plain.push(near);
  plain.push(opposite);
  EXPECT_EQ(e->reduce_ellipse_constraints(plain), 0);
  EXPECT_EQ(plain.count(), 2u);
}

TEST_F(UnderDefinedHelpersTest, CentrePointFixedByTwoPointsOnTheCircle) {
  ZRV2_g_node* c = circle_at(0, 0, 1);
  ZRV2_g_node* centre = point(0, 0);
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* slanted = add(app.add_line(0, 0, 0.6, 0.8), kGKindLine);
  ZRV2_g_node* across = add(app.add_line(0, 0, 0, 1), kGKindLine);
  join(c, centre, CONCENTRIC);
  join(c, a, COINCIDENT);
  join(c, b, COINCIDENT);
  settle(a, WELL_DEF);
  settle(b, WELL_DEF);
  settle(centre, UNDER_DEF, 16);
  settle(slanted, WELL_DEF);
  settle(across, WELL_DEF);
  // The centre on the chord's perpendicular bisector can still slide along it.
  ZRV2_d_node* on_across = join(centre, across, COINCIDENT);
  EXPECT_EQ(c->centre_point_determined(), 0);
  on_across->erase();
  join(centre, slanted, COINCIDENT);
  EXPECT_EQ(c->centre_point_determined(), 1);
  // The first CONCENTRIC to an open centre point decides: a newer one to another circle or to a
  // settled point (met first in the links) is passed over.
  ZRV2_g_node* ring = circle_at(0, 0, 2);
  ZRV2_g_node* settled_centre = point(0, 0);
  settle(settled_centre, WELL_DEF);
  join(c, ring, CONCENTRIC);
  join(c, settled_centre, CONCENTRIC);
  EXPECT_EQ(c->centre_point_determined(), 1);
  // A settled centre point needs no decision.
  settle(centre, WELL_DEF);
  EXPECT_EQ(c->centre_point_determined(), 0);
}

TEST_F(UnderDefinedHelpersTest, LineDirectionTurnsThroughAChain) {
  ZRV2_g_node* l = line(1, 0);
  ZRV2_g_node* m = line(0, 1);
  ZRV2_d_node* parallel = join(l, m, PARALLEL);
  ZRV2_d_node* perpendicular = join(l, m, PERPENDICULAR);
  struct Case {
    std::vector<ZRV2_d_node*> chain;
    double x, y;
  };
  const Case cases[] = {
      {{}, 1, 0},
      {{parallel}, 1, 0},
      {{perpendicular}, 0, -1},  // a quarter turn clockwise
      {{perpendicular, perpendicular}, -1, 0},
  };
  for (const Case& c : cases) {
    std::vector<ZRV2_d_node*> chain = c.chain;
    chain.push_back(nullptr);
    ZRV2_vector_2d out;
    zrv2_line_direction_through_chain(&out, l, chain.data());
    EXPECT_NEAR(out.x, c.x, 1e-12);
    EXPECT_NEAR(out.y, c.y, 1e-12);
  }
  // Alignment sense 2 reverses.
  parallel->alignment = 2;
  ZRV2_d_node* reversed[] = {parallel, nullptr};
  ZRV2_vector_2d out;
  zrv2_line_direction_through_chain(&out, l, reversed);
  EXPECT_NEAR(out.x, -1.0, 1e-12);
}

TEST_F(UnderDefinedHelpersTest, SharedPartnerOfTwoNodes) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_v_node* partner = reinterpret_cast<ZRV2_v_node*>(&partner);
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, a), 1);
  EXPECT_EQ(partner, nullptr);
  // Nothing shared: only two immovable nodes agree.
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, b), 0);
  a->fixity = kFixityFixed;
  b->fixity = kFixityFrozen;
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, b), 1);
  a->fixity = b->fixity = kFixityFree;
  ZRV2_d_node* d = join(a, b, DISTANCE);
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, b), 1);
  EXPECT_EQ(partner, d);
  // A full-freedom circle with no attached freedom refuses; an active EQUAL_RADIUS counts as one.
  ZRV2_g_node* c = circle();
  ZRV2_d_node* e = join(c, a, CONCENTRIC);
  ASSERT_EQ(c->freedom_count, 3);
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, c), 0);
  EXPECT_EQ(partner, e);
  join(c, circle(), EQUAL_RADIUS);
  EXPECT_EQ(zrv2_same_shared_partner(nullptr, &partner, a, c), 1);
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, EqualGroupStateFromTheEndsOrAPlainDistance) {
  ZRV2_g_node* group = add(nullptr, kGKindNumber);
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  auto* member = new graph_test::GroupMemberDNode(a, b, &dims, group);
  settle(a, WELL_DEF);
  settle(b, WELL_DEF);
  EXPECT_EQ(member->equal_group_state(), 1);
  settle(b, UNDER_DEF, 16);
  EXPECT_EQ(member->equal_group_state(), 0);
  // The group node here is no settled equality group: a plain distance beside the member does not
  // stand for the group's closing member (that case is in the equality-group tests).
  join(a, b, DISTANCE);
  EXPECT_EQ(member->equal_group_state(), 0);
}

TEST_F(UnderDefinedHelpersTest, LocalDecisionForACircleNextToAnUnderDefinedNode) {
  ZRV2_g_node* c = circle_at(0, 0, 1);
  ZRV2_g_node* p = point(3, 0);
  join(c, p, DISTANCE);
  settle(c, WELL_DEF);
  settle(p, UNDER_DEF, 16);
  ZRV2_stack<ZRV2_g_node> region;
  EXPECT_EQ(c->can_decide_locally(region), 1);
  EXPECT_EQ(graph_test::entries(region), std::vector<ZRV2_g_node*>{c});
  // A settled neighbour decides nothing; nor does a neighbour the record changed.
  settle(p, WELL_DEF);
  region.clear();
  EXPECT_EQ(c->can_decide_locally(region), 0);
  settle(p, UNDER_DEF, 16);
  p->set_change_state(1);
  EXPECT_EQ(c->can_decide_locally(region), 0);
  // Curves never decide locally.
  ZRV2_g_node* spline = add(app.add_circle(0, 0, 1), kGKindSpline);
  EXPECT_EQ(spline->can_decide_locally(region), 0);
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, OpenConstraintsOfAGroupSkipEquivalentAndUnsettledOnes) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 1);
  settle(a, WELL_DEF);
  settle(b, UNDER_DEF, 16);
  ZRV2_d_node* to_a = join(p, a, DISTANCE);
  join(p, b, DISTANCE);  // unsettled far end
  ZRV2_stack<ZRV2_g_node> group;
  group.push(p);
  ZRV2_stack<ZRV2_v_node> constraints;
  zrv2_collect_open_freedom_constraints(group, constraints);
  EXPECT_EQ(values_of(constraints), std::vector<ZRV2_v_node*>{to_a});
  expect_no_marks();
}

TEST_F(UnderDefinedHelpersTest, WellDefinedCircleNextToAnUnderDefinedNodeIsFreeInPosition) {
  ZRV2_g_node* c = circle_at(0, 0, 1);
  ZRV2_g_node* p = point(3, 0);
  join(c, p, DISTANCE);
  settle(c, WELL_DEF);
  settle(p, UNDER_DEF, 16);
  // Unchanged by the current record: the circle is not looked at.
  EXPECT_EQ(c->analyse_under_definition(), 0);
  EXPECT_EQ(c->status, WELL_DEF);
  c->set_change_state(1);
  EXPECT_EQ(c->analyse_under_definition(), 1);
  EXPECT_EQ(c->status, UNDER_DEF);
  EXPECT_EQ(c->underdefined_flags, 16);
  EXPECT_EQ(p->underdefined_flags, 16);
  expect_no_marks();
}


// The region collectors keep their levels on a work stack: a chain of counted constraints, or of
// coincident points, as long as a host makes it is collected whole, in the order a call per node
// gives (each node before the nodes reached from it, in link order).
TEST_F(UnderDefinedHelpersTest, RegionCollectorsWalkALongChainInOrder) {
  constexpr int kChain = 80000;
  struct Case {
    const char* name;
    int kind;  // the chain's constraint
  } cases[] = {{"counted region", DISTANCE}, {"identity region", COINCIDENT}, {"location group", COINCIDENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZRV2_g_node*> chain;
    chain.reserve(kChain);
    for (int i = 0; i < kChain; ++i) {
      chain.push_back(point(0, 0));
      if (i > 0) join(chain[i - 1], chain[i], c.kind);
    }
    ZRV2_g_node* side = point(5, 5);
    join(chain[kChain / 2], side, DISTANCE);  // leads on from a counted region; a boundary elsewhere
    ZRV2_stack<ZRV2_g_node> stack;
    ZRV2_stack<ZRV2_h_node> boundary;
    {
      ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
      if (c.kind == DISTANCE) chain.front()->collect_counted_region(stack, mark);
      else if (std::string(c.name) == "identity region") chain.front()->collect_identity_region(mark, stack, boundary);
      else chain.front()->collect_relation_group(stack, 0, mark, nullptr);
    }
    const std::size_t expected = static_cast<std::size_t>(kChain) + (c.kind == DISTANCE ? 1 : 0);
    ASSERT_EQ(stack.count(), expected);
    EXPECT_EQ(stack.at(stack.count() - 1), chain.front());  // oldest entry: the start
    EXPECT_EQ(stack.at(0), chain.back());                   // the side point came first, at the middle
    if (std::string(c.name) == "identity region") {
      ASSERT_EQ(boundary.count(), 1u);
      EXPECT_EQ(zrv2_walk::far_node(boundary.at(0)), side);
    }
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

}  // namespace

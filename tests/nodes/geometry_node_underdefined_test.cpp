// Under-definition analysis driven directly on nodes after a solve: the verdict corrections and the
// spread to neighbours and help parameters.

#include <gtest/gtest.h>

#include "graph_walk_fixture.h"
#include "manager/auto_flag.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

class UnderDefinedTest : public GraphTest {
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
  static void solved(ZRV2_g_node* g, int status) {
    g->status = status;
    g->underdefined_flags = status == UNDER_DEF ? 0 : -1;
  }
  static void settle(ZRV2_g_node* g, int status, int flags) {
    g->status = status;
    g->underdefined_flags = flags;
  }
  ZRV2_g_node* spline() { return add(app.add_circle(0, 0, 1), kGKindSpline); }
  ZRV2_g_node* circle_at(double x, double y, double r) { return add(app.add_circle(x, y, r), kGKindCircle); }
};

// A circle placed by the numerical solver.
class NumericalCircle : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int resolving_group_kind() override { return 3; }
};

TEST_F(UnderDefinedTest, LineHeldParallelToAFixedLineIsFreeInPosition) {
  // An internal ANGLE without data asks for 0: the line is held parallel to the fixed line.
  ZRV2_g_node* fixed = line();
  fixed->fixity = kFixityFixed;
  const int fixed_status = fixed->status;
  ZRV2_g_node* l = line();
  ZRV2_d_node* angle = join(l, fixed, ANGLE);
  ASSERT_NEAR(angle->required_value(), 0.0, 1e-12);
  solved(l, WELL_DEF);
  EXPECT_EQ(l->analyse_under_definition(), 1);
  EXPECT_EQ(l->status, UNDER_DEF);
  EXPECT_EQ(l->underdefined_flags, 16);
  EXPECT_EQ(fixed->status, fixed_status);

  // A second constraint on the line: the pattern no longer applies.
  ZRV2_g_node* p = point();
  join(l, p, COINCIDENT);
  solved(l, WELL_DEF);
  EXPECT_EQ(l->analyse_under_definition(), 0);
  EXPECT_EQ(l->status, WELL_DEF);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, LineParallelToAFreeLineKeepsItsVerdict) {
  ZRV2_g_node* other = line();
  ZRV2_g_node* l = line();
  join(l, other, ANGLE)->set_value(0.0);
  solved(l, WELL_DEF);
  l->analyse_under_definition();
  EXPECT_EQ(l->status, WELL_DEF);
}

TEST_F(UnderDefinedTest, CurveOnAnUnderDefinedPointIsFreeInPositionAndAngle) {
  for (int under : {0, 1}) {
    ZRV2_g_node* curve = add(app.add_circle(0, 0, 1), kGKindParametric);
    ZRV2_g_node* a = point();
    ZRV2_g_node* b = point(1, 0);
    join(curve, a, COINCIDENT);
    join(curve, b, COINCIDENT);
    solved(curve, WELL_DEF);
    solved(a, WELL_DEF);
    solved(b, under != 0 ? UNDER_DEF : WELL_DEF);
    curve->analyse_under_definition();
    EXPECT_EQ(curve->status, under != 0 ? UNDER_DEF : WELL_DEF);
    EXPECT_EQ(curve->underdefined_flags, under != 0 ? 24 : -1);
  }
  expect_no_marks();
}

TEST_F(UnderDefinedTest, UnderDefinedPointIdenticalToAWellDefinedPointSettlesAndSpreads) {
  ZRV2_g_node* settled = point();
  ZRV2_g_node* p = point();
  identify(p, settled);
  // A neighbour over a DISTANCE, itself identical to a WELL_DEF point: reached by the spread.
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* r = point(1, 0);
  identify(q, r);
  join(p, q, DISTANCE);
  solved(settled, WELL_DEF);
  solved(p, UNDER_DEF);
  solved(q, UNDER_DEF);
  solved(r, WELL_DEF);
  p->underdefined_flags = 16;
  q->underdefined_flags = 16;

  EXPECT_EQ(p->analyse_under_definition(), 1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->underdefined_flags, 0);
  EXPECT_EQ(settled->underdefined_flags, 0);
  EXPECT_EQ(q->status, WELL_DEF);
  EXPECT_EQ(q->underdefined_flags, 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, UnderDefinedNodeWithoutSettledClusterAndFixedNodesStayAsTheyAre) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  identify(p, q);
  solved(p, UNDER_DEF);
  solved(q, UNDER_DEF);
  p->underdefined_flags = 16;
  EXPECT_EQ(p->analyse_under_definition(), 0);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(p->underdefined_flags, 16);

  ZRV2_g_node* fixed = point();
  ZRV2_g_node* w = point();
  identify(fixed, w);
  fixed->fixity = kFixityFixed;
  solved(fixed, UNDER_DEF);
  solved(w, WELL_DEF);
  EXPECT_EQ(fixed->analyse_under_definition(), 0);
  EXPECT_EQ(fixed->status, UNDER_DEF);
  // No singular-group bits come from this analysis.
  EXPECT_EQ(p->underdefined_flags & 0x180, 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, SettlingAPointPromotesTheHelpParameterOfItsConstraint) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* settled = point(2, 0);
  ZRV2_g_node* p = point(2, 0);
  identify(p, settled);
  ZRV2_d_node* d = join(c, p, DISTANCE);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(help, nullptr);
  solved(c, WELL_DEF);
  solved(settled, WELL_DEF);
  solved(p, UNDER_DEF);
  help->status = UNDER_DEF;
  p->analyse_under_definition();
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(help->status, WELL_DEF);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, ConstraintContributionFollowsTheFarGeometry) {
  struct Case {
    int constraint_kind;
    int far_status;
    int far_flags;
    int expected;
  };
  const Case cases[] = {
      {PARALLEL, WELL_DEF, 0, 1},        {PARALLEL, UNDER_DEF, 16, 1},  // only the direction matters
      {PARALLEL, UNDER_DEF, 8, 0},                                      // direction free
      {PARALLEL, UNDER_DEF, 0x2000, 0},                                 // group verdict without a direction bit
      {PARALLEL, UNDER_DEF, 0x12000, 1}, {PARALLEL, UNDER_DEF, 0x52000, 0},
      {DISTANCE, WELL_DEF, 0, 1},        {DISTANCE, UNDER_DEF, 16, 0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* l = line();
    ZRV2_g_node* far = line(0, 1);
    settle(far, c.far_status, c.far_flags);
    ZRV2_d_node* d = join(l, far, c.constraint_kind);
    EXPECT_EQ(l->constraint_contribution(d), c.expected) << c.constraint_kind << " " << c.far_flags;
  }
  // EQUAL_RADIUS: nothing while the other radius is free.
  ZRV2_g_node* a = circle();
  ZRV2_g_node* b = circle_at(3, 0, 1);
  ZRV2_d_node* equal = join(a, b, EQUAL_RADIUS);
  settle(b, UNDER_DEF, 1 | 16);
  EXPECT_EQ(a->constraint_contribution(equal), 0);
  settle(b, UNDER_DEF, 16);
  EXPECT_EQ(a->constraint_contribution(equal), 1);
  // A fixed far geometry is as good as a WELL_DEF one.
  ZRV2_g_node* p = point();
  ZRV2_g_node* fixed = point(1, 0);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(p->constraint_contribution(join(p, fixed, DISTANCE)), 1);
  EXPECT_EQ(p->constraint_contribution(nullptr), 0);
}

TEST_F(UnderDefinedTest, UnderDefinedPointHeldByTwoSettledDistancesBecomesWellDefined) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(0, 4);
  ZRV2_g_node* q = point(5, 5);  // a neighbour, itself held by p and a settled point
  ZRV2_g_node* c = point(5, 0);
  join(p, a, DISTANCE);
  join(p, b, DISTANCE);
  join(q, p, DISTANCE);
  join(q, c, DISTANCE);
  settle(a, WELL_DEF, 0);
  settle(b, WELL_DEF, 0);
  settle(c, WELL_DEF, 0);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  EXPECT_EQ(p->is_determined_by_constraints(), 1);
  EXPECT_EQ(p->analyse_under_definition(), 1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->underdefined_flags, 0);
  // The spread re-analyses q, which p now holds.
  EXPECT_EQ(q->status, WELL_DEF);
  EXPECT_EQ(q->underdefined_flags, 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, DistancesToParallelLinesFixAPointOnlyOnce) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = add(app.add_line(0, 2, 1, 0), kGKindLine);
  join(p, l1, DISTANCE);
  join(p, l2, DISTANCE);
  settle(l1, WELL_DEF, 0);
  settle(l2, WELL_DEF, 0);
  settle(p, UNDER_DEF, 16);
  EXPECT_EQ(p->is_determined_by_constraints(), 0);
  EXPECT_EQ(p->analyse_under_definition(), 0);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(p->underdefined_flags, 16);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, CircleOnASettledCentreThroughASettledPointIsDetermined) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* centre = point();
  ZRV2_g_node* on = point(1, 0);
  join(c, centre, CONCENTRIC);
  join(c, on, COINCIDENT);
  settle(centre, WELL_DEF, 0);
  settle(on, WELL_DEF, 0);
  settle(c, UNDER_DEF, 1);
  EXPECT_EQ(c->analyse_under_definition(), 1);
  EXPECT_EQ(c->status, WELL_DEF);
  EXPECT_EQ(c->underdefined_flags, 0);

  // Without the point on it the radius stays free.
  ZRV2_g_node* free_circle = circle();
  join(free_circle, centre, CONCENTRIC);
  settle(free_circle, UNDER_DEF, 1);
  EXPECT_EQ(free_circle->analyse_under_definition(), 0);
  EXPECT_EQ(free_circle->underdefined_flags, 1);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, MirrorPairAboutACircleCentre) {
  ZRV2_g_node* c = circle();
  struct Case {
    double ax, bx;
    int expected;
  };
  for (const Case& k : {Case{-1, 1, 1}, Case{-1, 2, 0}, Case{-3, 3, 1}}) {
    ZRV2_g_node* l = line();
    join(l, point(k.ax, 0), COINCIDENT);
    join(l, point(k.bx, 0), COINCIDENT);
    EXPECT_EQ(c->is_mirror_pair_on(l), k.expected) << k.ax << " " << k.bx;
  }
  ZRV2_g_node* lonely = line();
  join(lonely, point(-1, 0), COINCIDENT);
  EXPECT_EQ(c->is_mirror_pair_on(lonely), 0);
  EXPECT_EQ(c->is_mirror_pair_on(nullptr), 0);
}

TEST_F(UnderDefinedTest, NumericalCircleThroughTwoPointsOnFreeLinesIsFreeInPosition) {
  for (int lines_settled : {0, 1}) {
    auto* c =
        new NumericalCircle(app.add_circle(0, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* a = point(-1, 0);
    ZRV2_g_node* b = point(1, 0);
    ZRV2_g_node* la = add(app.add_line(-1, 0, 0, 1), kGKindLine);
    ZRV2_g_node* lb = add(app.add_line(1, 0, 0, 1), kGKindLine);
    join(c, a, COINCIDENT);
    join(c, b, COINCIDENT);
    join(a, la, COINCIDENT);
    join(b, lb, COINCIDENT);
    settle(c, WELL_DEF, 0);
    settle(a, WELL_DEF, 0);
    settle(b, WELL_DEF, 0);
    settle(la, lines_settled != 0 ? WELL_DEF : UNDER_DEF, lines_settled != 0 ? 0 : 16);
    settle(lb, UNDER_DEF, 16);
    c->check_circle_on_two_lines();
    const int expected_status = lines_settled != 0 ? WELL_DEF : UNDER_DEF;
    const int expected_flags = lines_settled != 0 ? 0 : 16;
    for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(c), a, b}) {
      EXPECT_EQ(g->status, expected_status) << lines_settled;
      EXPECT_EQ(g->underdefined_flags, expected_flags) << lines_settled;
    }
  }
  // A circle the closed-form solver placed is not looked at.
  ZRV2_g_node* plain = circle();
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0);
  join(plain, a, COINCIDENT);
  join(plain, b, COINCIDENT);
  join(a, line(0, 1), COINCIDENT);
  join(b, line(0, 1), COINCIDENT);
  settle(plain, WELL_DEF, 0);
  settle(a, WELL_DEF, 0);
  settle(b, WELL_DEF, 0);
  plain->check_circle_on_two_lines();
  EXPECT_EQ(plain->status, WELL_DEF);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, DependenceGroupCheck) {
  ZRV2_g_node* s = spline();
  ZRV2_g_node* p = point();
  join(s, p, DEPENDENCE);
  int out = 0;
  settle(p, WELL_DEF, 0);
  EXPECT_EQ(s->check_dependence_group(&out, 0), 0);
  settle(p, UNDER_DEF, 16);
  EXPECT_EQ(s->check_dependence_group(&out, 0), 0x2000);
  EXPECT_EQ(out, 0);
  // A member whose own test already decided ends the walk.
  settle(p, UNDER_DEF, 16 | 0x1000);
  EXPECT_EQ(s->check_dependence_group(&out, 0), 0x6000);
  EXPECT_EQ(out, 1);
  // Fixed members are skipped.
  out = 0;
  p->fixity = kFixityFixed;
  EXPECT_EQ(s->check_dependence_group(&out, 0), 0);
  p->fixity = kFixityFree;
  settle(p, WELL_DEF, 0);
  // A spline settles an under-defined line member whose direction is held.
  ZRV2_g_node* l = line();
  join(s, l, DEPENDENCE);
  settle(l, UNDER_DEF, 16);
  EXPECT_EQ(s->check_dependence_group(&out, 0), 0);
  EXPECT_EQ(l->status, WELL_DEF);
  EXPECT_EQ(l->underdefined_flags, 0);
  // No dependent shape: no bits.
  EXPECT_EQ(p->check_dependence_group(&out, 0), 0);
  EXPECT_EQ(spline()->check_dependence_group(nullptr, 0), 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, FreeShapeGeometriesAndUnderDefinedGroups) {
  ZRV2_g_node* outer = spline();
  ZRV2_g_node* inner = spline();
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  join(outer, inner, DEPENDENCE);
  join(outer, l, DEPENDENCE);
  join(inner, p, DEPENDENCE);

  ZRV2_stack<ZRV2_geometry> record;
  outer->list_free_shape_geometries(record);
  // inner has a dependent shape: only the line is listed.
  EXPECT_EQ(graph_test::entries(record), std::vector<ZRV2_geometry*>{l->geometry_object()});
  record.clear();
  inner->list_free_shape_geometries(record);
  EXPECT_EQ(graph_test::entries(record), std::vector<ZRV2_geometry*>{p->geometry_object()});

  settle(outer, UNDER_DEF, 16);
  settle(inner, UNDER_DEF, 16);
  ZRV2_stack<ZRV2_g_node> groups;
  outer->collect_under_defined_groups(groups);
  // The inner group first, the node itself last; a second call adds nothing.
  EXPECT_EQ(graph_test::entries(groups), (std::vector<ZRV2_g_node*>{outer, inner}));
  outer->collect_under_defined_groups(groups);
  EXPECT_EQ(groups.count(), 2u);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, SingularGroupMarksItsMembersAndUnderDefinedNeighbours) {
  // p's two distances balance its two freedoms, yet the solver left it UNDER_DEF.
  ZRV2_g_node* p = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* q = point(4, 4);
  join(p, a, DISTANCE);
  join(p, b, DISTANCE);
  join(q, p, DISTANCE);
  settle(a, WELL_DEF, 0);
  settle(b, WELL_DEF, 0);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    for (ZRV2_g_node* g : {p, q, a, b}) g->mark_singular_groups(mark);
  }
  EXPECT_EQ(p->underdefined_flags, 16 | 0x80);
  EXPECT_EQ(q->underdefined_flags, 16 | 0x180);
  EXPECT_EQ(a->underdefined_flags, 0);
  EXPECT_EQ(b->underdefined_flags, 0);
  expect_no_marks();

  // One distance short: no singular group.
  ZRV2_g_node* r = point();
  join(r, a, DISTANCE);
  settle(r, UNDER_DEF, 16);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    r->mark_singular_groups(mark);
  }
  EXPECT_EQ(r->underdefined_flags, 16);
}

TEST_F(UnderDefinedTest, AnalysisAfterASolveDecidesDefinednessAndReportsFreeQuantities) {
  // After the solve: a line held only parallel to a fixed line, a point on two settled distances
  // that the solver left UNDER_DEF, and a point held by one distance.
  ZRV2_g_node* fixed = line();
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* held = add(app.add_line(0, 3, 1, 0), kGKindLine);
  join(held, fixed, ANGLE);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(0, 4);
  ZRV2_g_node* settled = point(1, 1);
  ZRV2_g_node* sliding = point(5, 5);
  join(settled, a, DISTANCE);
  join(settled, b, DISTANCE);
  join(sliding, a, DISTANCE);
  settle(held, WELL_DEF, 0);
  settle(a, WELL_DEF, 0);
  settle(b, WELL_DEF, 0);
  settle(settled, UNDER_DEF, 16);
  settle(sliding, UNDER_DEF, 16);
  for (ZRV2_g_node* g : {fixed, held, a, b, settled, sliding}) g->check_circle_on_two_lines();
  for (ZRV2_g_node* g : {fixed, held, a, b, settled, sliding}) g->analyse_under_definition();
  for (ZRV2_g_node* g : {fixed, held, a, b, settled, sliding}) g->promote_end_help_points();
  EXPECT_EQ(held->status, UNDER_DEF);
  EXPECT_EQ(held->underdefined_flags, 16);
  EXPECT_EQ(settled->status, WELL_DEF);
  EXPECT_EQ(settled->underdefined_flags, 0);
  EXPECT_EQ(sliding->status, UNDER_DEF);
  EXPECT_EQ(sliding->underdefined_flags, 16);
  EXPECT_EQ(held->derive_public_status(), G_UNDER_DEFINED);
  EXPECT_EQ(settled->derive_public_status(), G_WELL_DEFINED);
  expect_no_marks();
}

}  // namespace

namespace {

// The post-solve hooks the evaluation driver runs over the resolved list carry the analysis: the
// verdict correction, the help-parameter promotion and the singular marks.
TEST_F(UnderDefinedTest, PostSolvePassesRunTheAnalysis) {
  ZRV2_g_node* fixed = line();
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* l = line();
  join(l, fixed, ANGLE);
  solved(l, WELL_DEF);
  l->clear_dependence_marks();
  EXPECT_EQ(l->status, UNDER_DEF);
  EXPECT_EQ(l->underdefined_flags, 16);

  // A help parameter of a settled constraint is promoted by the help-state pass alone.
  ZRV2_g_node* c = circle();
  ZRV2_g_node* p = point(2, 0);
  ZRV2_d_node* d = join(c, p, DISTANCE);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(help, nullptr);
  solved(c, WELL_DEF);
  solved(p, WELL_DEF);
  help->status = UNDER_DEF;
  c->refresh_help_state();
  EXPECT_EQ(help->status, WELL_DEF);

  // A point whose two distances balance its freedoms is marked singular.
  ZRV2_g_node* q = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(1, 0);
  join(q, a, DISTANCE);
  join(q, b, DISTANCE);
  settle(a, WELL_DEF, 0);
  settle(b, WELL_DEF, 0);
  settle(q, UNDER_DEF, 16);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    q->identify_singular_freedoms(mark);
  }
  EXPECT_EQ(q->underdefined_flags, 16 | 0x80);
  expect_no_marks();
}

}  // namespace

// Path searches: the recorded path, the free angle of two lines and the known-direction walk.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "graph/find_path.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

class PathTest : public GraphTest {
 protected:
  ZRV2_g_node* line_of_class(int direction_class, double x = 1.0, double y = 0.0) {
    ZRV2_g_node* g = line(x, y);
    g->direction_class = direction_class;
    return g;
  }
  // Runs a path visitor from `start` and clears every mark.
  void run(ZRV2_find_path& visitor, ZRV2_g_node* start) { start->search_recursive(&visitor, nullptr, 1, 1); }
};

TEST_F(PathTest, PathStackHoldsTheNearLinksFromStartToTarget) {
  ZRV2_g_node* a = line_of_class(1);
  ZRV2_g_node* b = line_of_class(1);
  ZRV2_g_node* dead_end = line_of_class(2);
  ZRV2_g_node* c = line_of_class(3);
  join(a, b, PARALLEL);
  join(a, b, PARALLEL);  // a second constraint to a node already marked
  join(b, dead_end, PERPENDICULAR);
  ZRV2_d_node* bc = join(b, c, PERPENDICULAR);
  join(a, dead_end, DISTANCE);  // not angular: never crossed
  ZRV2_stack<ZRV2_h_node> path;
  ZRV2_find_implied_angle visitor(c, &ctx()->flag_pool, 0, &path);
  run(visitor, a);
  EXPECT_EQ(visitor.found, 1);
  EXPECT_EQ(visitor.passes_variable, 0);
  ASSERT_EQ(path.count(), 2u);
  EXPECT_EQ(path.at(0), bc->first_link());  // top: the link at b, the near end of b-c
  EXPECT_EQ(path.at(0)->owner_node(), b);
  EXPECT_EQ(path.at(1)->owner_node(), a);
  EXPECT_EQ(path.at(1)->node()->as_d_node()->kind, PARALLEL);
  expect_no_marks();
}

TEST_F(PathTest, StartEqualToTargetIsFoundAtOnceWithAnEmptyPath) {
  ZRV2_g_node* a = line_of_class(1);
  ZRV2_g_node* b = line_of_class(2);
  join(a, b, PERPENDICULAR);
  ZRV2_stack<ZRV2_h_node> path;
  ZRV2_find_path visitor(a, &ctx()->flag_pool, 1, &path);
  run(visitor, a);
  EXPECT_EQ(visitor.found, 1);
  EXPECT_TRUE(path.empty());
  expect_no_marks();
}

TEST_F(PathTest, PlainPathSearchCrossesNothing) {
  ZRV2_g_node* a = line_of_class(1);
  ZRV2_g_node* b = line_of_class(2);
  join(a, b, PERPENDICULAR);
  ZRV2_find_path visitor(b, &ctx()->flag_pool, 1, nullptr);
  run(visitor, a);
  EXPECT_EQ(visitor.found, 0);
  expect_no_marks();
}

TEST_F(PathTest, ConcentricSearchFollowsIdentityRelationToTheTargetClass) {
  ZRV2_g_node* a = circle();
  ZRV2_g_node* b = circle();
  ZRV2_g_node* c = circle();
  ZRV2_d_node* ab = join(a, b, CONCENTRIC);
  ZRV2_d_node* bc = join(b, c, CONCENTRIC);
  ab->relation_bits |= 0x2u;
  bc->relation_bits |= 0x2u;
  c->identity_class = 5;
  ZRV2_g_node* target = circle();
  target->identity_class = 5;
  ZRV2_find_concentric found(target, &ctx()->flag_pool, 0, nullptr);
  run(found, a);
  EXPECT_EQ(found.found, 1);
  bc->relation_bits = 0;
  ZRV2_find_concentric cut(target, &ctx()->flag_pool, 0, nullptr);
  run(cut, a);
  EXPECT_EQ(cut.found, 0);
  expect_no_marks();
}

TEST_F(PathTest, AngleIsImpliedThroughAngularChainsOnly) {
  ZRV2_g_node* l1 = line_of_class(1);
  ZRV2_g_node* l2 = line_of_class(2);
  ZRV2_g_node* l3 = line_of_class(3);
  ZRV2_g_node* l4 = line_of_class(4);
  ZRV2_g_node* parallel_twin = line_of_class(1);
  join(l1, l2, PARALLEL);
  join(l2, l3, PERPENDICULAR);
  join(l3, l4, DISTANCE);
  EXPECT_EQ(l1->angle_not_implied(l3), 0);
  EXPECT_EQ(l1->angle_not_implied(l4), 1);             // only a DISTANCE leads there
  EXPECT_EQ(l1->angle_not_implied(parallel_twin), 0);  // one direction class
  EXPECT_EQ(dimension_system.recursion_overflow, 0);
  expect_no_marks();
}

TEST_F(PathTest, VariableDrivenAngleCarriesTheAngleOnlyWithTwoActiveTerms) {
  ZRV2_g_node* l1 = line_of_class(1);
  ZRV2_g_node* l2 = line_of_class(2);
  ZRV2_d_node* angle = join(l1, l2, ANGLE);
  auto* variable = new ZRV2_variable_g_node(nullptr, &list, angle, &dimension_system.counts, ctx());
  ASSERT_NE(angle->variable_link, nullptr);
  EXPECT_EQ(l1->angle_not_implied(l2), 1);
  auto* equation = new ZRV2_e_node(&dims, 0.0);
  variable->add_equation_term(equation, 1.0);
  EXPECT_EQ(l1->angle_not_implied(l2), 0);
  // The path search reports that it passed a variable-driven constraint.
  ZRV2_find_implied_angle visitor(l2, &ctx()->flag_pool, 0, nullptr);
  run(visitor, l1);
  EXPECT_EQ(visitor.passes_variable, 1);
  expect_no_marks();
}

TEST_F(PathTest, KnownDirectionThroughPerpendicularAndAngle) {
  ZRV2_g_node* fixed = line(1, 0);
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* across = line(0, 1);
  ZRV2_g_node* slanted = line(1, 1);
  ZRV2_g_node* loose = line(1, 2);
  for (ZRV2_g_node* g : {fixed, across, slanted, loose}) g->reload_geometry(0, 0);
  join(across, fixed, PERPENDICULAR);
  join(slanted, across, ANGLE);
  ZRV2_vector_2d d;
  double t = -1.0;
  EXPECT_EQ(fixed->find_known_direction(&d, &t), 1);
  EXPECT_NEAR(d.x, 1.0, 1e-12);
  EXPECT_NEAR(d.y, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(t, ctx()->angular_resolution);
  // A PERPENDICULAR step turns the found direction clockwise: (x, y) -> (y, -x).
  EXPECT_EQ(across->find_known_direction(&d, &t), 1);
  EXPECT_NEAR(d.x, 0.0, 1e-12);
  EXPECT_NEAR(d.y, -1.0, 1e-12);
  EXPECT_EQ(slanted->find_known_direction(&d, &t), 2);
  EXPECT_NEAR(d.y, -1.0, 1e-12);
  EXPECT_EQ(loose->find_known_direction(&d, &t), 0);
  EXPECT_EQ(across->find_known_direction(nullptr, &t), 0);
  expect_no_marks();
}

TEST_F(PathTest, KnownDirectionStopsBelowTheBudget) {
  ZRV2_g_node* fixed = line(1, 0);
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* across = line(0, 1);
  join(across, fixed, PERPENDICULAR);
  const std::int32_t budget = kKnownDirectionBudgetPerLevel + 10;  // one level only
  dimension_system.recursion_budget = budget;
  ZRV2_vector_2d d;
  double t = 0.0;
  EXPECT_EQ(across->find_known_direction(&d, &t), 0);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  expect_no_marks();
}

TEST_F(PathTest, DirectionFromTwoFixedPointsOnTheLine) {
  const double lin = ctx()->linear_resolution;
  ZRV2_g_node* l = line(3, 4);
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(3, 4);
  p->fixity = kFixityFixed;
  q->fixity = kFixityFixed;
  for (ZRV2_g_node* g : {l, p, q}) g->reload_geometry(0, 0);
  join(l, p, COINCIDENT);
  join(l, q, COINCIDENT);
  ZRV2_vector_2d d;
  double t = 0.0;
  ASSERT_EQ(l->direction_from_fixed_points(&d, &t), 1);
  EXPECT_NEAR(std::fabs(d.x * 4.0 - d.y * 3.0), 0.0, 1e-12);
  EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-12);
  EXPECT_NEAR(t, lin / 5.0, 1e-15);
  EXPECT_EQ(l->find_known_direction(&d, &t), 1);

  // Two fixed points closer than the linear resolution give no direction.
  ZRV2_g_node* m = line(1, 0);
  ZRV2_g_node* r = point(10, 0);
  ZRV2_g_node* s = point(10 + lin / 10, 0);
  r->fixity = kFixityFixed;
  s->fixity = kFixityFixed;
  for (ZRV2_g_node* g : {m, r, s}) g->reload_geometry(0, 0);
  join(m, r, COINCIDENT);
  join(m, s, COINCIDENT);
  EXPECT_EQ(m->direction_from_fixed_points(&d, &t), 0);
  // Points of one identity class are one point.
  r->identity_class = s->identity_class = 4;
  EXPECT_EQ(m->direction_from_fixed_points(&d, &t), 0);
  EXPECT_EQ(p->direction_from_fixed_points(&d, &t), 0);  // not a line
  expect_no_marks();
}

}  // namespace

namespace {
// A long PARALLEL chain: within the budget the fixed line at its far end gives the direction, beyond
// it the walk stops with no answer; either way it ends without exhausting the machine stack and leaves
// the budget as it found it.
TEST_F(PathTest, KnownDirectionAlongALongParallelChain) {
  for (const int length : {5000, 12000}) {
    ZRV2_g_node* const start = line(1, 0);
    ZRV2_g_node* tail = start;
    for (int i = 0; i < length; ++i) {
      ZRV2_g_node* const next = line(1, 0);
      join(tail, next, PARALLEL);
      tail = next;
    }
    tail->fixity = kFixityFixed;
    tail->reload_geometry(0, 0);
    const std::int32_t budget = dimension_system.recursion_budget;
    ZRV2_vector_2d d;
    double t = 0.0;
    EXPECT_EQ(start->find_known_direction(&d, &t), length * kKnownDirectionBudgetPerLevel < budget ? 1 : 0) << length;
    EXPECT_EQ(dimension_system.recursion_budget, budget);
    expect_no_marks();
  }
}
}  // namespace

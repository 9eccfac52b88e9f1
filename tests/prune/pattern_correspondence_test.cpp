// A pattern node tells whether one geometry is another carried by a number of steps: a path of its
// relations joins them and adds up to a step that is the same instance (modulo the instance count of
// a circular pattern). What the tests of patterned curves ask for their defining points.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nodes/constraints/pattern_star.h"
#include "pattern_model_fixture.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_curves.h"

namespace {

class PatternCorrespondenceTest : public zrv_test::PatternModelTest {
 protected:
  // A free-rho arc on three control-point nodes.
  Node conic(const Node (&points)[3]) {
    ZRV2_g_node* cps[3] = {points[0].node, points[1].node, points[2].node};
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = 0.3;
    r.cp_n = 3;
    r.cp_g_nodes = cps;
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0);
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_conic_g(h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << status;
    return {owner, node};
  }
};

}  // namespace

TEST_F(PatternCorrespondenceTest, InstancesCorrespondByTheStepsOfThePathBetweenThem) {
  struct Case {
    const char* name;
    bool circular;
    int count;  // instances per turn of the circular pattern (0 unknown)
    double steps;
    bool expected;
  };
  const Case cases[] = {
      {"linear, two steps along the chain", false, 0, 2.0, true},
      {"linear, one step short", false, 0, 1.0, false},
      {"linear, backwards", false, 0, -2.0, false},
      {"circular of 6, two steps plus a turn", true, 6, 8.0, true},
      {"circular of 6, two steps less a turn", true, 6, -4.0, true},
      {"circular of unknown count, a turn more", true, 0, 8.0, false},
      {"not a number", false, 0, std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(c.circular);
    const Node a = point(3, 1);
    const Node b = point(5, 1);
    const Node d = point(7, 1);
    const Node alone = point(9, 1);
    instance(a, b, p, 1);
    instance(b, d, p, 1);
    prepare();
    if (c.count != 0)
      static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->set_instance_count(c.count);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, d.node, c.steps) != 0, c.expected);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, alone.node, c.steps), 0);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, nullptr, 2.0), 0);
    erase_all();
  }
}

// A conic relation holds by its control points only when each control point of the first reaches its
// partner through the pattern: before the points are related the test must see them and refuse.
TEST_F(PatternCorrespondenceTest, ConicRelationHoldsOnlyOnceItsControlPointsCorrespond) {
  ZRV2_g_node* const p = pattern(false);
  const Node first[3] = {point(4, 1), point(5, 3), point(6, 1)};
  const Node second[3] = {point(9, 1), point(10, 3), point(11, 1)};
  const Node a = conic(first);
  const Node b = conic(second);
  zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
  d->multiplier = 1;
  auto* const relation =
      static_cast<ZRV2_patterned_d_node*>(ZRV_add_d3(h, d, a.node, b.node, p)->as_patterned_d_node());
  ASSERT_NE(relation, nullptr);
  prepare();
  ASSERT_NE(relation->star, nullptr);
  EXPECT_EQ(relation->star->third_spoke->conic_control_points_correspond(), 0);
  for (int i = 0; i < 3; ++i) instance(first[i], second[i], p, 1);
  prepare();
  EXPECT_EQ(relation->star->third_spoke->conic_control_points_correspond(), 1);
}

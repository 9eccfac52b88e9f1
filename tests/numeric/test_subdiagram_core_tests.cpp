// Analysis tests of a subdiagram: the rigid-motion estimate and the fixed-direction check.

#include <gtest/gtest.h>

#include "interface/solve_state.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"

namespace {

class SubdiagramTestsTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* free_node(ZRV2_g_node* g) {
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* fixed_line(double px, double py, double dx, double dy) {
    ZRV2_g_node* g = add(app.add_line(px, py, dx, dy), kGKindLine);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->fixity = kFixityFixed;
    return g;
  }
};

TEST_F(SubdiagramTestsTest, RigidMotionEstimateOfTheWorkedGroups) {
  struct Case {
    const char* name;
    bool two_points;  // else a single line
    int variables, equations;
    bool expected;
  };
  // Two points in two location classes: M = 3, so 4 variables and 1 equation give 4 < 4.
  // One line: one group with a translation and a rotation, M = 1 + 1 - 1 = 1.
  const Case cases[] = {
      {"two points, one distance", true, 4, 1, false},
      {"two points, two equations", true, 4, 2, true},
      {"one line, no equation", false, 2, 0, false},
      {"one line, one equation", false, 2, 1, false},
      {"one line, two equations", false, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* seed;
    if (c.two_points) {
      seed = free_node(point(0, 0));
      ZRV2_g_node* other = free_node(point(1, 0));
      seed->location_class = 1;
      other->location_class = 2;
      join(seed, other, DISTANCE);
    } else {
      seed = free_node(line());
    }
    ZRV2_subdiagram sub(seed, 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    sub.variable_count = c.variables;
    sub.equation_count = c.equations;
    EXPECT_EQ(sub.rigid_motion_test(), c.expected);
  }
}

TEST_F(SubdiagramTestsTest, FixedLinesOutOfParallelAskForAFullUpdateWhenADistanceOnTheFirstTakesPart) {
  dimension_system.counts.state()->size_tolerance = 1e-10;
  ZRV2_g_node* p = free_node(point(0, 5));
  struct Case {
    const char* name;
    double dx, dy;       // direction of the second line
    bool with_distance;  // the subdiagram holds a DISTANCE on the first line
    int expected;
  };
  const Case cases[] = {
      {"crossing lines with a distance", 0, 1, true, 1},
      {"exactly parallel lines", 2, 0, true, 0},
      {"crossing lines without a distance", 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* l1 = fixed_line(0, 0, 1, 0);
    ZRV2_g_node* l2 = fixed_line(0, 3, c.dx, c.dy);
    ZRV2_d_node* d = join(l1, p, DISTANCE);
    ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
    if (c.with_distance) sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    sub.check_fixed_directions(l1, l2, PARALLEL);
    EXPECT_EQ(sub.update_all_geometry, c.expected);
    sub.check_fixed_directions(l1, l2, ANGLE);  // other kinds are not checked
  }
}

}  // namespace

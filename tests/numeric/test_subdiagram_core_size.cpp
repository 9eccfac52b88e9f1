// The size of a subdiagram: box, centre, origin-inclusive size and the solve state's angle scale.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/curves/curve_math.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/set_g_node.h"

namespace {

class SubdiagramSizeTest : public graph_test::GraphTest {
 protected:
  struct Shape {
    char kind;          // 'p' point, 'l' line, 'c' circle
    double x, y, a, b;  // point (x, y); line through (x, y) along (a, b); circle centre (x, y) radius a
  };
  ZRV2_g_node* make(const Shape& s) {
    ZRV2_g_node* g = s.kind == 'l'   ? add(app.add_line(s.x, s.y, s.a, s.b), kGKindLine)
                     : s.kind == 'c' ? add(app.add_circle(s.x, s.y, s.a), kGKindCircle)
                                     : add(app.add_point(s.x, s.y), kGKindPoint);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  // Records placed by hand: the size needs the records' nodes only.
  void fill(ZRV2_subdiagram& sub, const std::vector<Shape>& primary, const std::vector<Shape>& secondary) {
    for (const Shape& s : primary) {
      sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.primary_records.back()->g_node = make(s);
    }
    for (const Shape& s : secondary) {
      sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.secondary_records.back()->g_node = make(s);
    }
  }
  double default_size() const { return 0.36 * ctx()->linear_resolution / ctx()->angular_resolution; }
};

TEST_F(SubdiagramSizeTest, BoxFromBoundedGeometryOrLinesAndTheirIntersections) {
  struct Case {
    const char* name;
    std::vector<Shape> primary, secondary;
    double size, tolerance_size, cx, cy;
  };
  const Case cases[] = {
      // Two lines: their points and their intersection (4, 0) make the box.
      {"two crossing lines", {{'l', 0, 0, 1, 0}, {'l', 4, 3, 0, 1}}, {}, 4.0, 4.0, 2.0, 1.5},
      // Parallel lines give no intersection point.
      {"parallel lines", {{'l', 0, 0, 1, 0}, {'l', 2, 1, 1, 0}}, {}, 2.0, 2.0, 1.0, 0.5},
      // One point: fewer than two bounded geometries, so the lines count too.
      {"point and lines", {{'p', 10, 10, 0, 0}, {'l', 14, 10, 0, 1}}, {}, 4.0, 14.0, 12.0, 10.0},
      // Two bounded geometries: the line adds nothing.
      {"two points and a line",
       {{'p', 10, 10, 0, 0}, {'l', 30, 0, 0, 1}},
       {{'p', 12, 11, 0, 0}},
       2.0,
       12.0,
       11.0,
       10.5},
      // A circle counts with its extent; far from the origin the tolerance size spans to the origin.
      {"circle and point", {{'c', 100, 100, 1, 0}}, {{'p', 101, 103, 0, 0}}, 4.0, 103.0, 100.0, 101.0},
  };
  dimension_system.counts.state()->size_tolerance = 1e-6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    fill(sub, c.primary, c.secondary);
    sub.compute_size();
    EXPECT_DOUBLE_EQ(sub.size, c.size);
    EXPECT_DOUBLE_EQ(sub.box_size, c.size);
    EXPECT_DOUBLE_EQ(sub.tolerance_size, c.tolerance_size);
    EXPECT_DOUBLE_EQ(sub.centre[0], c.cx);
    EXPECT_DOUBLE_EQ(sub.centre[1], c.cy);
    EXPECT_EQ(sub.has_proper_geometry, 1);
    EXPECT_DOUBLE_EQ(dimension_system.counts.state()->angle_scale, c.size * 0.15915494309189535);
    EXPECT_DOUBLE_EQ(dimension_system.counts.state()->squared_size_tolerance, 0.01 * c.size * c.size);
    EXPECT_DOUBLE_EQ(dimension_system.counts.state()->scale_values[0], c.size);
    EXPECT_DOUBLE_EQ(dimension_system.counts.state()->scale_values[1], c.size);
    // The curve terms of the rows scale their angles by the size of the group being solved.
    ZRV2_geometry* const g = sub.primary_records.front()->g_node->geometry_object();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->solve_state, dimension_system.counts.state());
    EXPECT_DOUBLE_EQ(zrv2_curves::solve_length_scale(g), c.size);
  }
  expect_no_marks();
}

TEST_F(SubdiagramSizeTest, ANewSubdiagramStartsFromUnitScalesItsFlagsAndTheSelectorReachesTheCurves) {
  ZRV2_solve_state* const state = dimension_system.counts.state();
  state->scale_values[0] = state->scale_values[1] = state->squared_size_tolerance = 7.0;
  state->angle_scale = 7.0;
  const double saved_tolerance = state->size_tolerance;
  state->size_tolerance = 3e-7;
  ZRV2_subdiagram sub(nullptr, 4, ctx(), &dimension_system.counts);
  EXPECT_EQ(state->squared_size_tolerance, 1.0);
  EXPECT_EQ(state->scale_values[0], 1.0);
  EXPECT_EQ(state->scale_values[1], 1.0);
  // The angle scale turns the angular resolution into a thousandth of the linear one, in degrees.
  EXPECT_DOUBLE_EQ(state->angle_scale,
                   ctx()->linear_resolution * 0.001 * 57.29577951308232 / ctx()->angular_resolution);
  EXPECT_EQ(sub.tight_linear_tolerance, 3e-7);
  EXPECT_EQ(sub.mode, 4);
  // The strategy flags that start set.
  EXPECT_EQ(sub.bound_strategy, 1);
  EXPECT_EQ(sub.direction_state, 2);
  EXPECT_EQ(sub.full_strategy, 1);
  EXPECT_EQ(sub.minimise_fresh, 1);
  EXPECT_EQ(sub.pair_mode, 0);
  EXPECT_EQ(sub.outcome, 0);
  state->size_tolerance = saved_tolerance;
  ZRV2_geometry* const g = make({'p', 1, 2, 0, 0})->geometry_object();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(zrv2_curves::solve_length_scale(g), 1.0);
  EXPECT_EQ(zrv2_curves::ellipse_tangency_selector(g), 0);
  state->ellipse_tangency_selector = 1;
  EXPECT_EQ(zrv2_curves::ellipse_tangency_selector(g), 1);
  state->ellipse_tangency_selector = 0;
  EXPECT_EQ(zrv2_curves::solve_length_scale(nullptr), 1.0);
}

// A set adds its members, and a set among the members (the solver's own sets may hold sets) adds
// its members too: here a point in the outer set and a circle in the inner one are the two bounded
// geometries, so the free line adds nothing.
TEST_F(SubdiagramSizeTest, SetsAddTheirMembersThroughNestedSets) {
  ZRV2_set_g_node* const outer = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
  ZRV2_set_g_node* const inner = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
  ASSERT_TRUE(dimension_system.move_to_set(make({'p', 1, 1, 0, 0}), outer));
  ASSERT_TRUE(dimension_system.move_to_set(make({'c', 5, 1, 1, 0}), inner));
  inner->move_to_list(outer->member_list(), nullptr);
  ASSERT_EQ(inner->containing_set(0), outer);
  {
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    sub.primary_records.back()->g_node = outer;
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    sub.primary_records.back()->g_node = make({'l', 50, 0, 0, 1});
    sub.compute_size();
    EXPECT_DOUBLE_EQ(sub.size, 5.0);  // (1, 0) .. (6, 2)
    EXPECT_DOUBLE_EQ(sub.centre[0], 3.5);
    EXPECT_DOUBLE_EQ(sub.centre[1], 1.0);
  }
  outer->erase();
  expect_no_marks();
}

TEST_F(SubdiagramSizeTest, EmptyBoxKeepsTheDefaultSizeAndATinyBoxIsCapped) {
  {
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    sub.largest_dimension_value = 5.0;
    sub.compute_size();
    EXPECT_DOUBLE_EQ(sub.size, default_size());
    EXPECT_DOUBLE_EQ(sub.tolerance_size, default_size());
    EXPECT_DOUBLE_EQ(sub.box_size, default_size());
    EXPECT_DOUBLE_EQ(sub.largest_dimension_value, 0.0);
    EXPECT_EQ(sub.centre[0], 0.0);
    EXPECT_EQ(sub.has_proper_geometry, 0);
  }
  {
    // All geometry at one point away from the origin: the size is capped by 0.2 x size tolerance /
    // relative tolerance; the centre is still the box centre.
    dimension_system.counts.state()->size_tolerance = 1e-20;
    const double cap = 0.2 * 1e-20 / ctx()->relative_tolerance;
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    fill(sub, {{'p', 3, 4, 0, 0}, {'p', 3, 4, 0, 0}}, {});
    sub.compute_size();
    EXPECT_DOUBLE_EQ(sub.size, std::min(default_size(), cap));
    EXPECT_DOUBLE_EQ(sub.box_size, default_size());
    EXPECT_DOUBLE_EQ(sub.tolerance_size, 4.0);
    EXPECT_DOUBLE_EQ(sub.centre[0], 3.0);
    EXPECT_DOUBLE_EQ(sub.centre[1], 4.0);
  }
}

}  // namespace

// Auxiliary internal geometries: the nodes the makers build and the geometry their rules recompute.

#include <gtest/gtest.h>

#include "foundation/values/vector_2d.h"
#include "nodes/geometry/int_geometry.h"
#include "resolve/level_fixture.h"

namespace level_test {
namespace {

// Supplies the list the makers need and reads lines back from a node's current geometry, so the
// same helper shows the values before and after a rule runs.
class IntGeometryTest : public LevelTest {
 protected:
  ZRV2_node_list* unknown() { return &dimension_system.unknown_list; }
  static ZRV2_vector_2d line_point(ZRV2_g_node* g) {
    ZRV2_vector_2d out;
    return g->geometry_object()->line_point(out, 1);
  }
  static ZRV2_vector_2d line_direction(ZRV2_g_node* g) {
    ZRV2_vector_2d out;
    return g->geometry_object()->line_direction(out, 1);
  }
};

TEST_F(IntGeometryTest, LineThroughTwoPointsFollowsTheSecondPoint) {
  ZRV2_g_node* const p = point(1.0, 1.0);
  ZRV2_g_node* const q = point(4.0, 5.0);
  // The direction is the unit vector from p to q: (4 - 1, 5 - 1) = (3, 4), divided by its length
  // 5, gives (0.6, 0.8).
  ZRV2_g_node* const l = p->make_pp_line(q, 3, unknown());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind(), kGKindLine);
  EXPECT_EQ(l->level, 3);
  EXPECT_TRUE(l->internal_geometry != nullptr);
  EXPECT_NEAR(line_direction(l).x, 0.6, 1e-12);
  EXPECT_NEAR(line_direction(l).y, 0.8, 1e-12);
  q->geometry_object()->set_point_data(ZRV2_vector_2d(1.0, -1.0));
  // Runs the line's rule again after q has moved. The offset from p is now (0, -2), so the
  // direction turns to (0, -1) while the line still passes through x = 1.
  l->apply_transform_records(0);
  EXPECT_NEAR(line_point(l).x, 1.0, 1e-12);
  EXPECT_NEAR(line_direction(l).x, 0.0, 1e-12);
  EXPECT_NEAR(line_direction(l).y, -1.0, 1e-12);
}

TEST_F(IntGeometryTest, CoincidentPointsGiveTheFirstAxis) {
  ZRV2_g_node* const p = point(2.0, 2.0);
  // Equal points leave a zero offset that cannot be normalised, so the direction falls back to (1,
  // 0). It is read without applying any records, so the maker must already have computed it.
  ZRV2_g_node* const l = p->make_pp_line(point(2.0, 2.0), 0, unknown());
  ASSERT_NE(l, nullptr);
  EXPECT_DOUBLE_EQ(line_direction(l).x, 1.0);
  EXPECT_DOUBLE_EQ(line_direction(l).y, 0.0);
}

TEST_F(IntGeometryTest, SymmetryAxisRunsHalfwayAlongTheFirstLine) {
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const b = line(2.0, 4.0, -1.0, 0.0);
  // The axis passes through the midpoint of (0, 0) and (2, 4), which is (1, 2). The two lines run
  // in opposite directions, so summing them would cancel to zero; the axis takes the direction of
  // the first.
  ZRV2_g_node* const axis = a->make_symmetry_axis(b, 1, unknown());
  ASSERT_NE(axis, nullptr);
  axis->apply_transform_records(0);
  EXPECT_NEAR(line_point(axis).x, 1.0, 1e-12);
  EXPECT_NEAR(line_point(axis).y, 2.0, 1e-12);
  EXPECT_NEAR(line_direction(axis).x, 1.0, 1e-12);
  EXPECT_NEAR(line_direction(axis).y, 0.0, 1e-12);
}

TEST_F(IntGeometryTest, ConcentricPointSitsAtTheCentre) {
  ZRV2_g_node* const c = circle(3.0, -2.0, 1.5);
  ZRV2_g_node* const centre = c->make_concentric_point(2, unknown());
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->kind(), kGKindPoint);
  ZRV2_vector_2d at;
  centre->geometry_object()->reference_point(at, 1);
  EXPECT_DOUBLE_EQ(at.x, 3.0);
  EXPECT_DOUBLE_EQ(at.y, -2.0);
}

TEST_F(IntGeometryTest, FixedAuxiliaryLineKeepsItsGeometry) {
  // The direction comes first and the point second: the line passes through (5, 6) and runs along
  // (0, 1).
  ZRV2_g_node* const l = zrv2_make_fixed_auxiliary_line(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(5.0, 6.0), 4,
                                                        unknown(), &dimension_system, ctx());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->level, 4);
  // Two passes show that applying the records repeatedly neither moves nor turns the line.
  for (int i = 0; i < 2; ++i) {
    l->apply_transform_records(0);
    EXPECT_DOUBLE_EQ(line_point(l).x, 5.0);
    EXPECT_DOUBLE_EQ(line_point(l).y, 6.0);
    EXPECT_DOUBLE_EQ(line_direction(l).y, 1.0);
  }
  EXPECT_EQ(zrv2_make_fixed_auxiliary_line(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(), 0, unknown(), nullptr, ctx()),
            nullptr);
}

TEST_F(IntGeometryTest, MakersRefuseAMissingList) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  // A maker reports failure by returning null, so callers must test the result before using it.
  EXPECT_EQ(p->make_pp_line(point(1.0, 0.0), 0, nullptr), nullptr);
  EXPECT_EQ(p->make_concentric_point(0, nullptr), nullptr);
}

TEST_F(IntGeometryTest, ArcLengthLineIsRadialAndSkipsACentredPoint) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* const p = point(0.0, 2.0);
  // The target starts away from the expected result, at (9, 9) along (1, 0), so the values checked
  // after the first call must have been written by the rule.
  ZRV2_g_node* const target = line(9.0, 9.0, 1.0, 0.0);
  ZRV2_ig_arc_length_line rule(nullptr, c, p);
  // From the centre (0, 0) to p at (0, 2) the offset normalises to (0, 1), which becomes the
  // line's direction.
  rule.compute_geometry(target->geometry_object(), nullptr, 0);
  EXPECT_NEAR(line_point(target).y, 2.0, 1e-12);
  EXPECT_NEAR(line_direction(target).y, 1.0, 1e-12);
  // With p on the centre there is no radial direction to derive, so the rule must leave the
  // target's earlier geometry in place.
  p->geometry_object()->set_point_data(ZRV2_vector_2d(0.0, 0.0));
  rule.compute_geometry(target->geometry_object(), nullptr, 0);
  EXPECT_NEAR(line_point(target).y, 2.0, 1e-12);  // left as it was
}

}  // namespace
}  // namespace level_test

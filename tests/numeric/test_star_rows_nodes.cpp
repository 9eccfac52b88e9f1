// Star rows over real stars: what building a row does to the spokes, the scatter of the symmetry
// equations into the columns of the three geometries, deactivation kept in step across the spokes'
// records, the tolerance choice per equation and the over-definition marks.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/containers/flag.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "geometry/dimensions/relative_transform.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "numeric/midstar_rows.h"
#include "numeric/pattern_row.h"
#include "numeric/rows_fixture.h"
#include "numeric/star_rows.h"
#include "nodes/constraints/pattern_star.h"
#include "prune/midpoint_star.h"
#include "support/pattern_nodes.h"

namespace {

class StarRowTest : public rows_test::RowsFixture {
 protected:
  ~StarRowTest() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, dx, dy), &unknowns, kGKindLine, &dimension_system.counts,
                                  context(), 0, 0, 0, 0));
  }
  ZRV2_star_node* symmetry(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    s->prepare_for_resolution();
    return zrv2_as_star(s->symmetry_star);
  }
  // Constraint records for the three spokes (two states each).
  void spoke_records(ZRV2_star_node* s) {
    for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) c_record(d, 2);
  }
};

TEST_F(StarRowTest, BuildingMarksAllSpokesAndAttachesTheRowToEveryRecord) {
  ZRV2_star_node* s = symmetry(point(-1, 0), point(1, 0), line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_symmetry_row(4, s, &sub.rows, flag);
  EXPECT_EQ(row->entry_count(), 2);
  EXPECT_EQ(row->equation_index(0), 4);
  EXPECT_EQ(row->equation_index(1), 5);
  for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) {
    EXPECT_TRUE(flag.is_marked(d));
    ASSERT_NE(zrv2_c_record_of(d), nullptr);
    EXPECT_EQ(zrv2_c_record_of(d)->row, row);
    EXPECT_EQ(zrv2_c_record_of(d)->state_count(), 2);
  }
  EXPECT_EQ(row->row_type(), kRowSymmetry);
  EXPECT_EQ(row->is_driving(), 1);
  EXPECT_EQ(row->d_node(), nullptr);
  row->clear_marks(flag);
  for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) EXPECT_FALSE(flag.is_marked(d));
  flag.release();
}

TEST_F(StarRowTest, SymmetryRowScattersIntoTheColumnsOfAllThreeGeometries) {
  ZRV2_g_node* a = point(-1, 0.5);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_star_node* s = symmetry(a, b, axis);
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  record(a, {0, 1});
  record(b, {2, 3});
  record(axis, {4, -1});  // the axis's rotation is fixed
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_symmetry_row(0, s, &sub.rows, flag);
  flag.release();
  zrv2_vector r = residuals(2);
  row->add_residuals(r);
  // Midpoint equation: cross(a + b - 2p, d) with d = (0, 1): the x of a + b.
  EXPECT_NEAR(r[0], 1.0, 1e-12);
  zrv2_matrix j = jacobian(2, 5);
  zrv2_vector lim = limits(5);
  row->add_jacobian(j, lim);
  // Equation 0: n = perp(d) = (1, 0) for both points, 2 for the axis offset.
  EXPECT_NEAR(j(0, 0), 1.0, 1e-12);
  EXPECT_NEAR(j(0, 1), 0.0, 1e-12);
  EXPECT_NEAR(j(0, 2), 1.0, 1e-12);
  EXPECT_NEAR(j(0, 4), 2.0, 1e-12);
  // Equation 1 moves A and B in opposite senses and has no offset entry for the axis.
  EXPECT_NEAR(j(1, 0), -j(1, 2), 1e-12);
  EXPECT_NEAR(j(1, 1), -j(1, 3), 1e-12);
  EXPECT_NEAR(j(1, 4), 0.0, 1e-12);
  int count = -1;
  int columns[8] = {};
  row->collect_variables(&count, columns);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(columns[4], 4);
}

TEST_F(StarRowTest, DeactivationKeepsTheSpokesRecordsInStep) {
  ZRV2_star_node* s = symmetry(point(-1, 0), point(1, 0), line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_symmetry_row(0, s, &sub.rows, flag);
  flag.release();
  row->deactivate_equation(1, 1, 7);
  EXPECT_EQ(row->equation_index(1), kEquationDeactivated);
  EXPECT_EQ(row->equation_index(0), 0);
  for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) {
    EXPECT_EQ(zrv2_c_record_of(d)->states[1], 7);
    EXPECT_EQ(zrv2_c_record_of(d)->states[0], 2);
    EXPECT_EQ(zrv2_c_record_of(d)->inactive_count, 1);
  }
  row->deactivate_equation(1, 0, 7);
  EXPECT_EQ(row->equation_index(1), kEquationInactive);
  for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) {
    EXPECT_EQ(zrv2_c_record_of(d)->states[1], 2);
    EXPECT_EQ(zrv2_c_record_of(d)->inactive_count, 1);
  }
  // Out of range changes nothing.
  row->deactivate_equation(5, 1, 9);
  EXPECT_EQ(row->equation_index(0), 0);
}

TEST_F(StarRowTest, ToleranceFollowsTheEquationCodeAndOverDefinitionMarksSevenNodes) {
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0.001);
  ZRV2_star_node* s = symmetry(a, b, line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_symmetry_row(0, s, &sub.rows, flag);
  flag.release();
  zrv2_vector r = residuals(2);
  r[0] = 0.0;
  r[1] = 0.05;  // the normalised perpendicularity equation is tested against the angular tolerance
  EXPECT_EQ(row->is_satisfied(r, 0.01, 0.1), 1);
  EXPECT_EQ(row->is_satisfied(r, 0.1, 0.01), 0);
  r[0] = 0.05;  // the midpoint equation against the linear one
  EXPECT_EQ(row->is_satisfied(r, 0.01, 0.1), 0);

  row->mark_nodes_solved();
  for (ZRV2_g_node* g : {s->first_end(), s->second_end(), s->third_end(), static_cast<ZRV2_g_node*>(s)})
    EXPECT_EQ(g->status, OVER_DEF);
  for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) EXPECT_EQ(d->status, OVER_DEF);
}

TEST_F(StarRowTest, FrozenEndMakesTheStarRowIrremovable) {
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_star_node* s = symmetry(a, point(1, 0), line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_symmetry_row(0, s, &sub.rows, flag);
  flag.release();
  a->fixity = 0;
  EXPECT_EQ(row->is_removable(0), 1);
  a->fixity = 1;  // frozen
  EXPECT_EQ(row->is_removable(0), 0);
  a->fixity = 0;
  EXPECT_EQ(row->is_required(1), 0);  // a star spoke passes the requirement mode test 1
}

TEST_F(StarRowTest, MidstarRowFromAnySpokeMarksTheWholeStarAndMeasuresTheCentre) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_g_node* m = point(3, 0);
  auto* d = new ZRV2_midpoint_d_node(nullptr, a, b, m, &dims, nullptr, 0);
  d->reset_for_evaluation(0);
  zrv2_build_midpoint_star(d, &dimension_system.unknown_list, &dimension_system.internal_d_list);
  ZRV2_star_node* s = d->star;
  ASSERT_NE(s, nullptr);
  for (ZRV2_d_node* spoke : {s->third_spoke, s->first_spoke}) {
    c_record(spoke, 1);
    ZRV2_flag flag(pool());
    auto* row = new ZRV2_midstar_row(0, spoke, &sub.rows, flag);
    for (ZRV2_d_node* other : {s->first_spoke, s->second_spoke, s->third_spoke}) EXPECT_TRUE(flag.is_marked(other));
    row->clear_marks(flag);
    for (ZRV2_d_node* other : {s->first_spoke, s->second_spoke, s->third_spoke}) EXPECT_FALSE(flag.is_marked(other));
    flag.release();
    EXPECT_EQ(row->row_type(), kRowMidstar);
    // Axis x = 1 with direction (0, -1): the centre (3, 0) gives cross((2, 0), (0, -1)) = -2.
    zrv2_vector r = residuals(1);
    row->add_residuals(r);
    EXPECT_NEAR(r[0], -2.0, 1e-12);
    EXPECT_EQ(row->is_satisfied(r, 2.5, 0.0), 1);
    EXPECT_EQ(row->is_satisfied(r, 2.0, 9.0), 0);  // strict, and against the linear tolerance
  }
}

TEST_F(StarRowTest, AngledCircularPatternRowDrivesOnlyAFreeStepAngle) {
  auto* pattern = new ZRV2_g_node(app.add_point(0, 0), &unknowns, kGKindCircularPattern, &dimension_system.counts,
                                  context(), 0, 0, 0, 0);
  ZRV2_g_node* l1 = line(1, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 0, 1);
  auto* angle = new ZRV2_d_node(nullptr, l1, l2, &dims, ANGLE, nullptr, 0);
  c_record(angle, 1);
  auto* row = new ZRV2_angled_circular_pattern_row(0, angle, &sub.rows, pattern, 2, 0, 0);
  EXPECT_EQ(row->row_type(), kRowAngledCircularPattern);
  EXPECT_EQ(row->steps, 2);
  EXPECT_EQ(row->unused_word, -1);
  // Without a record of the pattern nothing is written and no variable is listed.
  zrv2_matrix j = jacobian(1, 4);
  zrv2_vector lim = limits(4);
  row->add_jacobian(j, lim);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(j(0, k), 0.0);
  int count = -1;
  row->collect_variables(&count, nullptr);
  EXPECT_EQ(count, 0);
  // The tolerance test is strict and angular.
  zrv2_vector r = residuals(1);
  r[0] = 0.25;
  EXPECT_EQ(row->is_satisfied(r, 1.0, 0.25), 0);
  EXPECT_EQ(row->is_satisfied(r, 0.0, 0.26), 1);
}

TEST_F(StarRowTest, PatternRowOnALinearPatternStar) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(6, 0.5);
  test_patterns::pattern_holder pattern(test_patterns::make_pattern_node(&dimension_system.counts, context(), 0, 2));
  pattern->geometry_object()->set_pattern_value_data(2.0);
  auto* p = new ZRV2_patterned_d_node(nullptr, a, b, pattern.get(), &dims, nullptr, 0);
  p->prepare_for_resolution();
  ZRV2_star_node* s = p->star;
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  record(a, {0, 1});
  record(b, {2, 3});
  record(pattern.get(), {4, 5});
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_pattern_row(0, s, &sub.rows, flag);
  flag.release();
  EXPECT_EQ(row->row_type(), kRowPattern);
  EXPECT_TRUE(row->is_linear_pattern());
  EXPECT_EQ(row->involves_geometry(a), 1);
  EXPECT_EQ(row->involves_geometry(b), 1);
  EXPECT_EQ(row->involves_geometry(pattern.get()), 0);
  // The multiplier of a constraint without a value holder is 0: (b - a) . u.
  zrv2_vector r = residuals(2);
  row->add_residuals(r);
  EXPECT_NEAR(r[0], 6.0, 1e-12);
  zrv2_matrix j = jacobian(2, 6);
  zrv2_vector lim = limits(6);
  row->add_jacobian(j, lim);
  EXPECT_NEAR(j(0, 0), -1.0, 1e-12);
  EXPECT_NEAR(j(0, 2), 1.0, 1e-12);
  EXPECT_NEAR(j(0, 4), 0.0, 1e-12);  // -m
  // The curvature of (b - a) . u: the direction's turn against both points and itself.
  zrv2_matrix hessian = jacobian(6, 6);
  row->add_second_derivatives(hessian, lim, 0);
  const double L = sub.record_of(pattern.get())->derivative_context->length_scale;
  ASSERT_GT(L, 0.0);
  EXPECT_NEAR(hessian(1, 5), -1.0 / L, 1e-12);
  EXPECT_NEAR(hessian(5, 1), -1.0 / L, 1e-12);
  EXPECT_NEAR(hessian(3, 5), 1.0 / L, 1e-12);
  EXPECT_NEAR(hessian(5, 5), -6.0 / (L * L), 1e-12);
  EXPECT_EQ(hessian(0, 0), 0.0);
  EXPECT_EQ(hessian(0, 2), 0.0);
  int count = 0;
  int columns[8] = {};
  row->collect_variables(&count, columns);
  EXPECT_EQ(count, 6);
  // The parallelism equation is angular.
  r[0] = 0.0;
  r[1] = 0.05;
  EXPECT_EQ(row->is_satisfied(r, 0.01, 0.1), 1);
  EXPECT_EQ(row->is_satisfied(r, 0.1, 0.01), 0);
  while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
}

// The equal-relative-transform row over a real star: two points and an identity transform give the
// coordinate differences of the two points (state 3), with the point's and the transform's columns
// as the relative-transform kernel writes them; it lists the three geometries' columns, tests both
// coordinate equations against the linear tolerance, and is never removable under a set flag.
TEST_F(StarRowTest, EqualRelativeTransformRowTiesTheImageOfTheFirstEndToTheSecond) {
  ZRV2_g_node* a = point(0, 1);
  ZRV2_g_node* b = point(0.5, 3);
  auto* transform = new ZRV2_g_node(new ZRV2_relative_transform(nullptr, dimension_system.counts.state(), context(), 1),
                                    &unknowns, kGKindRelativeTransform, &dimension_system.counts, context(), 1, 0, 0, 0);
  transform->reset_for_evaluation(0);
  auto* ert = new ZRV2_equal_relative_transform(nullptr, a, b, transform, &dims, nullptr);
  ert->prepare_for_resolution();
  ZRV2_star_node* s = zrv2_as_star(ert->star);
  ASSERT_NE(s, nullptr);
  spoke_records(s);
  record(a, {0, 1});
  record(b, {2, 3});
  record(transform, {4, 5, 6});
  ZRV2_flag flag(pool());
  auto* row = new ZRV2_ert_row(0, s, &sub.rows, flag);
  row->clear_marks(flag);
  flag.release();
  EXPECT_EQ(row->row_type(), kRowErt);
  ASSERT_EQ(row->entry_count(), 2);

  zrv2_vector r = residuals(2);
  row->add_residuals(r);
  EXPECT_NEAR(r[0], 0.5, 1e-12);  // b.x - a.x
  EXPECT_NEAR(r[1], 2.0, 1e-12);  // b.y - a.y
  zrv2_matrix j = jacobian(2, 7);
  zrv2_vector lim = limits(7);
  row->add_jacobian(j, lim);
  const double x_turn = 1.0 / zrv2_g_node_derivative_context(&sub, transform)->length_scale;
  const double expected[2][7] = {{-1, 0, 1, 0, -1, 0, x_turn}, {0, -1, 0, 1, 0, -1, 0}};
  for (int e = 0; e < 2; ++e)
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(j(e, k), expected[e][k], 1e-12) << e << " " << k;

  int count = 0;
  int columns[8] = {};
  row->collect_variables(&count, columns);
  ASSERT_EQ(count, 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(columns[k], k);

  r[0] = 0.05;
  r[1] = 0.05;
  EXPECT_EQ(row->is_satisfied(r, 0.1, 0.01), 1);
  EXPECT_EQ(row->is_satisfied(r, 0.01, 0.1), 0);
  EXPECT_EQ(row->is_removable(0), 1);
  EXPECT_EQ(row->is_removable(1), 0);
  EXPECT_EQ(row->is_removable(0x100), 1);
}

}  // namespace

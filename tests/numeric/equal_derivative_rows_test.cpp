// Equal-derivative rows: the worked values of the curvature and direction residuals, the alignment,
// the curvature-mode switch, the column of a held help parameter and the staged activation. The
// agreement of every entry with the residuals is the row Jacobian table's business.

#include <cmath>
#include <memory>
#include <vector>

#include "fixed_ellipse.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "numeric/derivative_context.h"
#include "numeric/equal_derivative_rows.h"
#include "nodes/p_node.h"
#include "numeric/parameter_rows.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

constexpr double kPi = 3.141592653589793;
using numeric_test::FixedEllipse;

class EqualDerivativeRows : public RowsFixture {
 protected:
  ~EqualDerivativeRows() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }

  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_g_node* ellipse(double x, double y, double phi, double a, double b) {
    auto* geometry = new FixedEllipse(dimension_system.counts.state(), context(), {{x, y}, phi, a, b}, 0);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // The user's constraint between a and b with its group and both members (a's leads the group).
  ZRV2_equal_size* group_of(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    user = new ZRV2_equal_derivative_d_node(a, b, &dims, kind, nullptr);
    ZRV2_equal_size* g = nullptr;
    if (kind == EQUAL_DIRECTION) g = new ZRV2_equal_dir(&unknowns, 1, &dimension_system.counts, context());
    else if (kind == EQUAL_CURVATURE) g = new ZRV2_equal_cur(&unknowns, 1, &dimension_system.counts, context());
    else g = new ZRV2_equal_first(&unknowns, 1, &dimension_system.counts, context());
    g->reset_for_evaluation(0);
    user->equality_group = g;
    // Each member goes to the front of the group's list: b's first, so that a's leads.
    members[1] = zrv2_make_equal_derivative_member(b, kind, static_cast<ZRV2_ap_node*>(user->second_link()), nullptr, g,
                                                   &unknowns, &dims, user);
    members[0] = zrv2_make_equal_derivative_member(a, kind, static_cast<ZRV2_ap_node*>(user->first_link()), nullptr, g,
                                                   &unknowns, &dims, user);
    return g;
  }
  ZRV2_equal_derivative_row* row_of(ZRV2_d_node* member, int equations = 1) {
    c_record(member, equations);
    return zrv2_make_equal_derivative_row(0, member, &sub.rows, pool());
  }
  double residual(ZRV2_matrix_row* row, int equation = 0) {
    zrv2_vector r = residuals(2);
    row->add_residuals(r);
    return r[equation];
  }

  ZRV2_equal_derivative_d_node* user = nullptr;
  ZRV2_equal_der_d_node* members[2] = {};
};

// Two circles of radii 2 and 3 compared in curvature mode with the group at 0.5: the first matches,
// the second is short by 1/6; the radius entries are the derivatives of 1/r.
TEST_F(EqualDerivativeRows, CurvatureOfTwoCirclesAgainstTheGroupValue) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(6, 0, 3);
  ZRV2_equal_size* g = group_of(a, b, EQUAL_CURVATURE);
  g->common_value = 0.5;
  record(a, {0, 1, 2});
  record(b, {3, 4, 5});
  record(g, {6});
  // With the group's size 10 the scale that the mode update chooses is exactly 1.
  sub.size = 10.0;
  ZRV2_equal_derivative_row* ra = row_of(members[0]);
  ZRV2_equal_derivative_row* rb = row_of(members[1]);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(ra->row_type(), kRowEqualCurvature);
  EXPECT_EQ(user->curvature_flag, 1u);
  EXPECT_DOUBLE_EQ(zrv2_g_node_derivative_context(&sub, g)->value_scale, 1.0);
  EXPECT_NEAR(residual(ra), 0.0, 1e-15);
  EXPECT_NEAR(residual(rb), 1.0 / 3.0 - 0.5, 1e-15);
  zrv2_matrix j = jacobian(1, 7);
  zrv2_vector s = limits(7);
  ra->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 2), -0.25, 1e-15);
  EXPECT_NEAR(j(0, 6), -1.0, 1e-15);
  j.set_zero();
  rb->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 5), -1.0 / 9.0, 1e-15);
  EXPECT_NEAR(j(0, 6), -1.0, 1e-15);
}

// The mode follows the smaller radius of curvature against 1% of the group's size, and the group's
// variable is rescaled with it: 1 for radii, min(0.05 L / m, 0.01 L^2) for curvatures.
TEST_F(EqualDerivativeRows, CurvatureModeFollowsTheSmallerRadiusOfCurvature) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(6, 0, 3);
  ZRV2_equal_size* g = group_of(a, b, EQUAL_CURVATURE);
  g->common_value = 2.5;
  record(a, {0, 1, 2});
  record(b, {3, 4, 5});
  record(g, {6});
  ZRV2_derivative_context* gc = zrv2_g_node_derivative_context(&sub, g);
  gc->value_scale = 7.0;
  sub.size = 1000.0;  // 1% is 10, above both radii
  auto* row = static_cast<ZRV2_equal_curvature_row*>(row_of(members[0]));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(user->curvature_flag, 0u);
  EXPECT_DOUBLE_EQ(gc->value_scale, 1.0);
  // Radius mode compares radii: 2 - 2.5.
  EXPECT_NEAR(residual(row), -0.5, 1e-12);
  zrv2_matrix j = jacobian(1, 7);
  zrv2_vector s = limits(7);
  row->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 2), 1.0, 1e-15);

  // The group shrinks to size 10: 1% is 0.1, below both radii, so curvatures are compared again.
  sub.size = 10.0;
  g->common_value = 0.4;
  zrv2_vector step(7);
  EXPECT_EQ(row->check_parameter_bounds(step, 0), 1);
  EXPECT_EQ(user->curvature_flag, 1u);
  // m = max(|0.5|, |0.4|, |0.5 - 0.4|) = 0.5: A = min(0.05 x 10 / 0.5, 0.01 x 100) = 1.
  EXPECT_DOUBLE_EQ(gc->value_scale, 1.0);
  EXPECT_DOUBLE_EQ(static_cast<ZRV2_equal_cur*>(g)->numerical_scale, 1.0);
  // Nothing changes on a second look.
  EXPECT_EQ(row->check_parameter_bounds(step, 0), 0);
}

// A line at angle 3.0 against the group angle -3.0: the residual is taken the short way round, a
// small negative angle in the line's rotation scale; the rotation entry is +1.
TEST_F(EqualDerivativeRows, DirectionOfALineIsTakenTheShortWayRound) {
  ZRV2_g_node* l = line(0, 0, 3.0);
  ZRV2_g_node* e = ellipse(5, 1, 0.3, 3.0, 1.0);
  ZRV2_equal_size* g = group_of(l, e, EQUAL_DIRECTION);
  g->common_value = -3.0;
  record(l, {0, 1});
  record(g, {2});
  zrv2_g_node_derivative_context(&sub, l)->length_scale = 4.0;
  ZRV2_equal_derivative_row* row = row_of(members[0]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->parameter, nullptr);  // a line has no help parameter
  EXPECT_NEAR(residual(row), (6.0 - 2.0 * kPi) * 4.0, 1e-12);
  zrv2_matrix j = jacobian(1, 3);
  zrv2_vector s = limits(3);
  row->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 1), 1.0, 1e-15);
}

// The member on the ellipse side: an opposite member compares the tangent with the group angle
// turned by a half turn, so the ellipse's tangent reversed satisfies it.
TEST_F(EqualDerivativeRows, AnOppositeDirectionMemberComparesWithTheHalfTurn) {
  ZRV2_g_node* e = ellipse(0, 0, 0.0, 3.0, 1.0);
  ZRV2_g_node* l = line(5, 1, 0.2);
  ZRV2_equal_size* g = group_of(e, l, EQUAL_DIRECTION);
  record(e, {0, 1, 2, 3, 4});
  record(g, {5});
  ZRV2_equal_derivative_row* row = row_of(members[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->parameter, nullptr);
  row->parameter->parameter = 0.0;  // tangent (0, 1): angle pi/2
  g->common_value = kPi / 2.0;
  EXPECT_NEAR(residual(row), 0.0, 1e-12);
  ASSERT_NE(members[0]->dimension_data(), nullptr);
  members[0]->dimension_data()->clear_flag(kEqualDerivativeAligned);
  g->common_value = -kPi / 2.0;
  EXPECT_NEAR(residual(row), 0.0, 1e-12);
  g->common_value = kPi / 2.0;
  EXPECT_NEAR(std::fabs(residual(row)), kPi * zrv2_g_node_derivative_context(&sub, e)->length_scale, 1e-9);
}

// A help parameter held at a discontinuity writes 1 in its column for each equation and no
// derivative, so the column stays regular while the parameter stands still.
TEST_F(EqualDerivativeRows, AHeldParameterKeepsItsColumnRegular) {
  ZRV2_g_node* e = ellipse(0, 0, 0.4, 3.0, 1.5);
  ZRV2_g_node* other = ellipse(6, 0, 0.0, 2.0, 1.0);
  ZRV2_equal_size* g = group_of(e, other, EQUAL_FIRST_DERIVATIVE);
  record(e, {0, 1, 2, 3, 4});
  record(g, {5, 6});
  ZRV2_equal_derivative_row* row = row_of(members[0], 2);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->number_parameters(7, nullptr), 1);
  row->parameter->placed = 1;
  zrv2_matrix j = jacobian(2, 8);
  zrv2_vector s = limits(8);
  row->add_jacobian(j, s);
  EXPECT_DOUBLE_EQ(j(0, 7), 1.0);
  EXPECT_DOUBLE_EQ(j(1, 7), 1.0);
  // The group's two components enter their own equations.
  EXPECT_DOUBLE_EQ(j(0, 5), -1.0);
  EXPECT_DOUBLE_EQ(j(1, 6), -1.0);
  EXPECT_DOUBLE_EQ(j(0, 6), 0.0);
}

// Staged activation: with help-parameter links the row comes in at stage 1, otherwise at stage 2.
TEST_F(EqualDerivativeRows, StagedActivationFollowsTheHelpParameterLinks) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(6, 0, 3);
  group_of(a, b, EQUAL_CURVATURE);
  ZRV2_equal_derivative_row* row = row_of(members[0]);
  ASSERT_NE(row, nullptr);
  for (int stage = 0; stage <= 4; ++stage) EXPECT_EQ(row->is_required(stage), stage == 2 ? 0 : 1) << stage;
  members[0]->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  for (int stage = 0; stage <= 4; ++stage) EXPECT_EQ(row->is_required(stage), stage == 1 ? 0 : 1) << stage;
}

// Only members of a group get these rows; a lone constraint of a member kind is a spline condition.
TEST_F(EqualDerivativeRows, OnlyGroupMembersGetTheRows) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(6, 0, 3);
  auto* lone = new ZRV2_d_node(nullptr, a, b, &dims, CURVATURE, nullptr, 0);
  EXPECT_FALSE(zrv2_is_equal_derivative_member(lone));
  EXPECT_EQ(zrv2_make_equal_derivative_row(0, lone, &sub.rows, pool()), nullptr);
  EXPECT_EQ(zrv2_make_equal_derivative_row(0, nullptr, &sub.rows, pool()), nullptr);
  group_of(a, b, EQUAL_CURVATURE);
  EXPECT_TRUE(zrv2_is_equal_derivative_member(members[0]));
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// The subdiagram hands a group its step in the units its rows measure it in: an equal-direction
// group's step is divided by the angle scale the rows multiply the angle residual with, so a row
// entry of -1 predicts the step's effect on the residual. (The group used to add the scaled step
// as an angle, so Newton overshot by the angle scale.)
TEST_F(EqualDerivativeRows, TheGroupTakesItsStepInTheRowsUnits) {
  ZRV2_g_node* l = line(0, 0, 0.5);
  ZRV2_g_node* e = ellipse(5, 1, 0.3, 3.0, 1.0);
  ZRV2_equal_size* g = group_of(l, e, EQUAL_DIRECTION);
  g->common_value = 0.2;
  sub.counts = &dimension_system.counts;
  sub.counts->state()->angle_scale = 4.0;
  sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(g, 1, 0));
  ZRV2_subdiagram_g_record* r = sub.primary_records.back().get();
  sub.init_g_record(r, 0);
  r->columns[0] = 0;
  r->set_fixed(0, 0);
  EXPECT_DOUBLE_EQ(r->derivative_context->length_scale, 4.0);
  zrv2_vector step(1);
  step[0] = 0.4;
  sub.apply_step(step);
  EXPECT_NEAR(g->common_value, 0.2 + 0.4 / 4.0, 1e-15);
}

// A member whose help point a PARAMETER_VALUE pins takes the pinning row along: deactivating the
// member deactivates the parameter row with the same code, and a renumbering of the member renumbers
// it; re-admitting the member leaves the parameter row alone.
TEST_F(EqualDerivativeRows, DeactivationReachesTheRowThatPinsTheHelpParameter) {
  ZRV2_g_node* a = ellipse(0, 0, 0.0, 3.0, 1.0);
  ZRV2_g_node* b = ellipse(8, 0, 0.0, 2.0, 1.0);
  ZRV2_equal_size* g = group_of(a, b, EQUAL_CURVATURE);
  g->common_value = 0.5;
  record(a, {0, 1, 2, 3, 4});
  record(b, {5, 6, 7, 8, 9});
  record(g, {10});
  ZRV2_equal_der_d_node* member = members[0];
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, static_cast<ZRV2_ap_node*>(member->first_link()));
  ASSERT_NE(help, nullptr);
  auto* tie = new ZRV2_d_node(nullptr, a, b, &dims, PARAMETER_VALUE, nullptr, 0);
  help->set_fixing_link(static_cast<ZRV2_ap_node*>(tie->first_link()));
  ZRV2_subdiagram_c_record* tie_record = c_record(tie, 1);
  auto* pin = new ZRV2_fixed_parameter_row(3, tie, &sub.rows, pool());
  ZRV2_equal_derivative_row* row = row_of(member);
  ASSERT_NE(row, nullptr);
  ZRV2_subdiagram_c_record* own = zrv2_c_record_of(member);

  // Without the help-parameter links the member does not reach the pin.
  member->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
  row->deactivate_equation(-1, 1, 5);
  EXPECT_EQ(pin->equation_index(0), 3);
  row->deactivate_equation(-1, 0, 0);

  member->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  row->deactivate_equation(-1, 1, 5);
  EXPECT_EQ(row->equation_index(0), kEquationDeactivated);
  EXPECT_EQ(own->states[0], 5);
  EXPECT_EQ(pin->equation_index(0), kEquationDeactivated);
  EXPECT_EQ(tie_record->states[0], 5);
  EXPECT_EQ(tie_record->inactive_count, 1);
  // Re-admission is the member's own.
  pin->set_equation_index(0, 3);
  row->deactivate_equation(-1, 0, 0);
  EXPECT_EQ(row->equation_index(0), kEquationInactive);
  EXPECT_EQ(own->states[0], ZRV2_subdiagram_c_record::kStateActive);
  EXPECT_EQ(pin->equation_index(0), 3);
  // Setting the member's indices sets the pin's.
  row->set_equation_indices(-1, 7);
  EXPECT_EQ(pin->equation_index(0), 7);
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// The curvature scale of a group's record: the squared-size value while the user's constraint behind
// the group compares curvatures, 1.0 while it compares radii of curvature, 0 for any other geometry.
TEST_F(EqualDerivativeRows, CurvatureScaleOfAGroupFollowsTheUsersCurvatureMode) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(5, 0, 3);
  ZRV2_equal_size* g = group_of(a, b, EQUAL_CURVATURE);
  sub.counts = &dimension_system.counts;
  dimension_system.counts.state()->squared_size_tolerance = 0.25;
  ZRV2_derivative_context dc;
  sub.set_curvature_scale(g, &dc);
  EXPECT_DOUBLE_EQ(dc.curvature_scale, 0.25);
  user->curvature_flag = 0;
  sub.set_curvature_scale(g, &dc);
  EXPECT_DOUBLE_EQ(dc.curvature_scale, 1.0);
  sub.set_curvature_scale(a, &dc);
  EXPECT_DOUBLE_EQ(dc.curvature_scale, 0.0);
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// An equality group stays a record of the subdiagram only while every member constraint takes part;
// with a member outside, its value is a reference and the record goes, the others keeping their order.
TEST_F(EqualDerivativeRows, AGroupWithAMemberOutsideTheSubdiagramLeavesTheRecords) {
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both);
    ZRV2_g_node* a = circle(0, 0, 2);
    ZRV2_g_node* b = circle(5, 0, 3);
    ZRV2_equal_size* g = group_of(a, b, EQUAL_CURVATURE);
    sub.primary_records.clear();
    sub.constraint_records.clear();
    record(a, {0, 1, 2});
    record(g, {3});
    record(b, {4, 5, 6});
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(members[0], 1));
    if (both) sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(members[1], 1));
    sub.mode = 1;
    sub.remove_inactive_nodes(0);
    std::vector<ZRV2_g_node*> kept;
    for (auto& r : sub.primary_records) kept.push_back(r->g_node);
    EXPECT_EQ(kept, both ? (std::vector<ZRV2_g_node*>{a, g, b}) : (std::vector<ZRV2_g_node*>{a, b}));
    EXPECT_EQ(sub.nothing_removed, both ? 1 : 0);
  }
  sub.primary_records.clear();
  sub.constraint_records.clear();
}

}  // namespace
}  // namespace rows_test

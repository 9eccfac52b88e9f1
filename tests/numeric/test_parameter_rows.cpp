// Parameter rows: a PARAMETER_VALUE row finds the help-parameter record of the row that carries the
// parameter (searching the list after itself and wrapping), writes its +1 into that record's column
// and -1 into the column of the group it follows, and answers 0 when no row carries the parameter
// and it may not make its own record; the row factory picks the class by the constraint's kind
// (parameter, curve-length and offset-pair rows).

#include <cmath>
#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "manager/auto_flag.h"
#include "nodes/p_node.h"
#include "numeric/curve_length_row.h"
#include "numeric/parameter_rows.h"
#include "numeric/parametric_row.h"
#include "numeric/point_pair_rows.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// An application-like ellipse with its own data (a curve node of the solve).
class PlainEllipse : public ZRV2_geometry {
 public:
  using V = ZRV2_vector_2d;
  PlainEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  V& ellipse_center(V& out, int transformed) override {
    out = c_;
    return finish_point(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override {
    out = u_;
    return finish_direction(out, transformed);
  }
  double ellipse_major_radius(int) override { return a_; }
  double ellipse_minor_radius(int) override { return b_; }
  V& reference_point(V& out, int transformed) override { return ellipse_center(out, transformed); }
  V& reference_direction(V& out, int transformed) override { return ellipse_direction(out, transformed); }

 private:
  V c_, u_;
  double a_, b_;
};

class ParameterRowTest : public RowsFixture {
 protected:
  // An ellipse with its translations and rotation in columns 0-2 and a point in columns 3-4, joined
  // by a DISTANCE whose parametric row carries the help parameter on the ellipse; the help point
  // of that end is tied by a PARAMETER_VALUE constraint.
  void SetUp() override {
    curve = ellipse_node(1.0, 2.0, 0.4, 3.0, 1.5);
    target = point(6.0, 4.0);
    record(curve, {0, 1, 2, -1, -1});
    record(target, {3, 4});
    distance = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 0.5), curve, target, &dims, DISTANCE,
                               nullptr, 0);
    c_record(distance, 3);
    help = zrv2_find_or_make_p_node(&dimension_system, distance->first_link());
    tie = new ZRV2_d_node(nullptr, curve, target, &dims, PARAMETER_VALUE, nullptr, 0);
    c_record(tie, 1);
    if (help != nullptr) help->set_fixing_link(static_cast<ZRV2_ap_node*>(tie->first_link()));
  }
  ZRV2_g_node* ellipse_node(double x, double y, double phi, double a, double b) {
    auto* geometry = new PlainEllipse(dimension_system.counts.state(), context(), ZRV2_vector_2d(x, y), phi, a, b);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }

  ZRV2_g_node* curve = nullptr;
  ZRV2_g_node* target = nullptr;
  ZRV2_d_node* distance = nullptr;
  ZRV2_d_node* tie = nullptr;
  ZRV2_p_node* help = nullptr;
};

TEST_F(ParameterRowTest, FixedRowSharesTheCarryingRowsRecordWhereverItStandsInTheList) {
  ASSERT_NE(help, nullptr);
  // The parameter row is made first, so the carrying row stands before it: the search wraps.
  for (int carrier_first = 0; carrier_first < 2; ++carrier_first) {
    ZRV2_parametric_row* carrier = nullptr;
    if (carrier_first != 0) carrier = new ZRV2_parametric_row(0, distance, &sub.rows, pool());
    auto* row = new ZRV2_fixed_parameter_row(3, tie, &sub.rows, pool());
    if (carrier_first == 0) carrier = new ZRV2_parametric_row(0, distance, &sub.rows, pool());
    EXPECT_EQ(row->help_point, help);
    ASSERT_EQ(row->find_help_parameter(), 1) << carrier_first;
    EXPECT_EQ(row->record, carrier->record(0)) << carrier_first;
    EXPECT_EQ(row->owns_record, 0);
    EXPECT_EQ(row->help_parameter_count(), 1);
    // Columns: the carrier numbers the record; the parameter row takes none.
    EXPECT_EQ(carrier->number_parameters(5, nullptr), 1);
    EXPECT_EQ(row->number_parameters(6, nullptr), 0);
    zrv2_matrix j = jacobian(4, 6);
    zrv2_vector s = limits(6);
    row->add_jacobian(j, s);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(j(3, k), k == 5 ? 1.0 : 0.0) << "column " << k;
    EXPECT_EQ(row->row_type(), kRowFixedParameter);
    EXPECT_EQ(row->is_required(0), 0);
    EXPECT_EQ(row->is_required(1), 1);
    sub.delete_rows();
  }
}

TEST_F(ParameterRowTest, WithoutACarryingRowTheFixedRowFindsNothingAndTheSetUpMustFail) {
  ASSERT_NE(help, nullptr);
  auto* row = new ZRV2_fixed_parameter_row(0, tie, &sub.rows, pool());
  new ZRV2_dimension_row(1, nullptr, &sub.rows, 1, pool());
  EXPECT_EQ(row->find_help_parameter(), 0);
  EXPECT_EQ(row->record, nullptr);
  EXPECT_EQ(row->help_parameter_count(), 0);
  EXPECT_FALSE(zrv2_rows_find_help_parameters(&sub, &sub.rows));
  // Nothing to write without a record.
  zrv2_matrix j = jacobian(2, 5);
  zrv2_vector s = limits(5);
  row->add_jacobian(j, s);
  EXPECT_EQ(j.max_abs(), 0.0);
  zrv2_vector r = residuals(2);
  row->add_residuals(r);
  EXPECT_EQ(r[0], 0.0);
}

TEST_F(ParameterRowTest, VariableRowWritesOnlyItsOwnColumnWithoutAVariableNode) {
  ASSERT_NE(help, nullptr);
  auto* carrier = new ZRV2_parametric_row(0, distance, &sub.rows, pool());
  auto* row = new ZRV2_var_parameter_row(3, tie, &sub.rows, pool());
  ASSERT_EQ(row->find_help_parameter(), 1);
  carrier->number_parameters(5, nullptr);
  zrv2_matrix j = jacobian(4, 6);
  zrv2_vector s = limits(6);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(3, 5), 1.0);
  EXPECT_EQ(j.max_abs(), 1.0);
  EXPECT_EQ(row->is_required(0), 1);
  EXPECT_EQ(row->is_removable(0), 0);
  EXPECT_EQ(row->is_driving(), 0);
}

// The residual compares the record's parameter with the help point's after wrapping both into the
// period of an unbounded curve: 6.3 against 0.01 on an ellipse is 6.3 - 2 pi - 0.01, not 6.29.
TEST_F(ParameterRowTest, FixedRowWrapsBothParametersIntoThePeriodOfAnUnboundedCurve) {
  ASSERT_NE(help, nullptr);
  // The distance holds its help point on the ellipse.
  ZRV2_geometry* const ellipse = curve->geometry_object();
  delete distance->dimension_data_;
  distance->dimension_data_ =
      new ZRV2_one_dimension_point(nullptr, nullptr, DISTANCE, context(), ellipse, 1, target->geometry_object());
  ZRV2_help_point* const point = help->help_point();
  ASSERT_NE(point, nullptr);
  auto* carrier = new ZRV2_parametric_row(0, distance, &sub.rows, pool());
  auto* row = new ZRV2_fixed_parameter_row(3, tie, &sub.rows, pool());
  ASSERT_EQ(row->find_help_parameter(), 1);
  carrier->number_parameters(5, nullptr);
  const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(&sub, curve);
  ASSERT_NE(c, nullptr);
  const double scale = c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
  struct Case {
    double record, help, expected;
  };
  const Case cases[] = {{6.3, 0.01, 0.01681469282041359 - 0.01},
                        {0.5, 0.25, 0.25},
                        {-0.1, 0.1, 2.0 * zrv2_numeric::kPi - 0.2}};
  for (const Case& k : cases) {
    row->record->parameter = k.record;
    distance->dimension_data()->set_help_parameter_on(ellipse, k.help);
    zrv2_vector r = residuals(4);
    row->add_residuals(r);
    EXPECT_NEAR(r[3], k.expected * scale, 1e-9) << k.record << " against " << k.help;
  }
}

TEST_F(ParameterRowTest, FactoryPicksTheRowsOfParameterLengthAndOffsetConstraints) {
  ZRV2_auto_flag f1(pool());
  ZRV2_auto_flag f2(pool());
  sub.freedom_analysis = 0;
  ZRV2_matrix_row* row = sub.create_general_row(tie, 0, f1, f2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowFixedParameter);
  sub.delete_rows();
  sub.freedom_analysis = 1;
  EXPECT_EQ(sub.create_general_row(tie, 0, f1, f2), nullptr);  // the analysis makes no fixed row
  sub.freedom_analysis = 0;
  ZRV2_d_node* length = new ZRV2_d_node(ZRV2_dimension::construct_with_value(CURVE_LENGTH, 2.0), curve, curve, &dims,
                                        CURVE_LENGTH, nullptr, 0);
  c_record(length, 1);
  row = sub.create_general_row(length, 0, f1, f2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowCurveLength);
  EXPECT_EQ(row->owner_list, &sub.rows);
  ZRV2_d_node* offsets =
      new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 1.0), curve, target, &dims, DISTANCE, nullptr, 0);
  offsets->d_flags |= ZRV2_d_node::kOffsetPair;
  c_record(offsets, 1);
  row = sub.create_general_row(offsets, 0, f1, f2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowOffset);
  EXPECT_EQ(sub.unmeasurable_row_requests, 0);
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// The arc (t, t^2 / 4) on [-2, 2].
class Arc : public ZRV2_geometry {
 public:
  Arc(ZRV2_solve_state* state, ZRV2_manager_globals* context) : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int) override {
    if (point != nullptr) {
      *point = ZRV2_vector_2d(t, 0.25 * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, 0.5 * t);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.5);
  }
};

class DraggedRowFactoryTest : public RowsFixture {
 protected:
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, 0.0), a, b, &dims, kind, nullptr, 0);
    c_record(d, 1);
    return d;
  }
};

// A dragged point on a line that touches a curve at a second point (coincident with line and curve):
// the dragged row turns the line about the tangent point; without such a point no row is made.
TEST_F(DraggedRowFactoryTest, DraggedPointOnATangentLineFindsTheTangentPoint) {
  auto* arc_geometry = new Arc(dimension_system.counts.state(), context());
  ZRV2_g_node* arc =
      new ZRV2_g_node(arc_geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  arc->reset_for_evaluation(0);
  arc->identity_class = 3;  // the touch point's coincidence is found through the curve's identity class
  ZRV2_g_node* l = loaded(new ZRV2_g_node(app.add_line(1.0, 0.25, 1.0, 0.5), &unknowns, kGKindLine,
                                          &dimension_system.counts, context(), 0, 0, 0, 0));
  ZRV2_g_node* dragged = point(3.0, 1.25);
  ZRV2_g_node* touch = point(1.0, 0.25);
  record(dragged, {0, 1});
  record(l, {2, 3});
  record(arc, {-1, -1, -1});
  join(l, arc, TANGENT);
  join(dragged, l, COINCIDENT);
  join(touch, l, COINCIDENT);
  // Without the touch point's coincidence with the curve there is no tangent point.
  EXPECT_EQ(sub.create_dragged_pp_on_l_row(dragged, l, 0, &sub.rows), nullptr);
  join(touch, arc, COINCIDENT);
  EXPECT_EQ(sub.create_dragged_pp_on_l_row(dragged, l, 0, &sub.rows), nullptr);  // touch point not in the subdiagram
  record(touch, {4, 5});
  ZRV2_matrix_row* row = sub.create_dragged_pp_on_l_row(dragged, l, 0, &sub.rows);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowDraggedPpOnL);
  auto* dragged_row = static_cast<ZRV2_dragged_pp_on_l_row*>(row);
  EXPECT_EQ(dragged_row->dragged_point, dragged);
  EXPECT_EQ(dragged_row->first_point, dragged);  // ahead of the tangent point along the line
  EXPECT_EQ(dragged_row->second_point, touch);
  // On the line, the direction from the touch point to the dragged point is the line's.
  zrv2_vector r = residuals(1);
  row->add_residuals(r);
  EXPECT_NEAR(r[0], 0.0, 1e-12);
  // After numbering the row notes whether the line's direction is a column: a negative number, or a
  // line without a record, is held.
  zrv2_note_dragged_line_directions(&sub);
  EXPECT_EQ(dragged_row->fixed_direction, 0);
  ZRV2_subdiagram_g_record* const line_record = sub.linked_record(l);
  ASSERT_NE(line_record, nullptr);
  line_record->columns[1] = -3;
  zrv2_note_dragged_line_directions(&sub);
  EXPECT_EQ(dragged_row->fixed_direction, 1);
  line_record->columns[1] = 3;
  dragged_row->line_node = nullptr;
  zrv2_note_dragged_line_directions(&sub);
  EXPECT_EQ(dragged_row->fixed_direction, 1);
  dragged_row->line_node = l;
}

// A DERIV1_DIR that answers an equality group, as an equal-direction member does.
class DirectionMember : public ZRV2_d_node {
 public:
  DirectionMember(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_g_node* group_)
      : ZRV2_d_node(ZRV2_dimension::construct_with_value(DERIV1_DIR, 0.0), a, b, list, DERIV1_DIR, nullptr, 0),
        group(group_) {}
  ZRV2_g_node* get_equal_group_node() override { return group; }
  ZRV2_g_node* group;
};

// The line is held along the curve by a tangency or by an equal-direction member: either makes the
// dragged row about the touch point, with that constraint as the row's tangent; a direction
// constraint that belongs to no equality group does not.
TEST_F(DraggedRowFactoryTest, TangencyOrEqualDirectionMemberHoldsTheLineAlongTheCurve) {
  enum Hold { kTangent, kDirectionMember, kLoneDirection };
  struct Case {
    const char* name;
    Hold hold;
    bool row;
  };
  const Case cases[] = {
      {"a tangency", kTangent, true},
      {"an equal-direction member", kDirectionMember, true},
      {"a direction outside any group", kLoneDirection, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* arc_geometry = new Arc(dimension_system.counts.state(), context());
    ZRV2_g_node* arc =
        new ZRV2_g_node(arc_geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    arc->reset_for_evaluation(0);
    arc->identity_class = 3;
    ZRV2_g_node* l = loaded(new ZRV2_g_node(app.add_line(1.0, 0.25, 1.0, 0.5), &unknowns, kGKindLine,
                                            &dimension_system.counts, context(), 0, 0, 0, 0));
    ZRV2_g_node* dragged = point(3.0, 1.25);
    ZRV2_g_node* touch = point(1.0, 0.25);
    record(dragged, {0, 1});
    record(l, {2, 3});
    record(arc, {-1, -1, -1});
    record(touch, {4, 5});
    ZRV2_d_node* hold = nullptr;
    if (c.hold == kTangent) {
      hold = join(l, arc, TANGENT);
    } else {
      hold = new DirectionMember(arc, l, &dims, c.hold == kDirectionMember ? arc : nullptr);
      c_record(hold, 1);
    }
    join(dragged, l, COINCIDENT);
    join(touch, l, COINCIDENT);
    join(touch, arc, COINCIDENT);
    ZRV2_matrix_row* row = sub.create_dragged_pp_on_l_row(dragged, l, 0, &sub.rows);
    ASSERT_EQ(row != nullptr, c.row);
    if (row == nullptr) continue;
    auto* dragged_row = static_cast<ZRV2_dragged_pp_on_l_row*>(row);
    EXPECT_EQ(dragged_row->second_point, touch);
    EXPECT_EQ(row->d_node(), hold);
  }
}

}  // namespace
}  // namespace rows_test

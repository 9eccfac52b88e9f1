// Help-parameter terms of equations: an equation over a curve and a point that a coincidence joins
// depends on the coincidence's help parameter on the curve as well. The subdiagram gives the
// equation a working term for that end link; the equation's row then differentiates the residual by
// the parameter in the column of the coincidence row's record, and the terms go with the treatment.

#include <cmath>
#include <memory>

#include "fixed_ellipse.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "numeric/equation.h"
#include "numeric/equation_rows.h"
#include "numeric/parametric_row.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using numeric_test::FixedEllipse;

// An equation whose value is sin of the coincidence's help parameter on the curve, minus 0.3: only
// the help parameter moves it.
class HelpParameterEquation : public ZRV2_equation {
 public:
  HelpParameterEquation(ZRV2_d_node** constraint, ZRV2_geometry* curve)
      : ZRV2_equation(0.0), constraint_(constraint), curve_(curve) {
    type = kNonLinear;
  }
  int value(double* out, ZRV2_manager_globals*) const override {
    double t = 0.0;
    ZRV2_dimension_data* data = *constraint_ != nullptr ? (*constraint_)->dimension_data() : nullptr;
    if (data == nullptr) return 0;
    data->help_parameter_on(curve_, &t);
    *out = std::sin(t) - 0.3;
    return 1;
  }

 private:
  ZRV2_d_node** constraint_;
  ZRV2_geometry* curve_;
};

class EquationHelpParameterTerms : public RowsFixture {
 protected:
  EquationHelpParameterTerms() {
    curve_geometry = new FixedEllipse(dimension_system.counts.state(), context(), {{0.0, 0.0}, 0.2, 3.0, 1.5}, 0);
    curve = new ZRV2_g_node(curve_geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    curve->reset_for_evaluation(0);
    p = point(2.0, 1.0);
    // The coincidence of the point with the curve, its help point at parameter 0.7.
    auto* holder = new ZRV2_help_point_dimension(COINCIDENT);
    auto h = ZRV2_help_point::construct_on_geometry(curve_geometry, 0, context());
    h->set_parameter(0.7);
    holder->set_help_point_b(h.release(), curve_geometry);
    coincidence = new ZRV2_d_node(holder, p, curve, &dims, COINCIDENT, nullptr, 0);
    e = new ZRV2_e_node(&equations, 0.0, std::make_unique<HelpParameterEquation>(&coincidence, curve_geometry));
    e->set_kit_context(context());
    curve->add_to_equation(e, nullptr);
    p->add_to_equation(e, nullptr);
  }
  ~EquationHelpParameterTerms() override {
    sub.clean_up_after_treatment();
    sub.delete_rows();
    sub.constraint_records.clear();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  // A constraint record of the subdiagram for `v`, reached through v's value source.
  ZRV2_subdiagram_c_record* sub_record(ZRV2_v_node* v, int n) {
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, n));
    v->source_node = sub.constraint_records.back().get();
    return sub.constraint_records.back().get();
  }
  int terms() const {
    int n = 0;
    if (e->help_parameter_terms != nullptr && e->help_parameter_terms->head != nullptr) {
      ZRV2_node* it = e->help_parameter_terms->head;
      do {
        ++n;
        it = it->next;
      } while (it != nullptr && it != e->help_parameter_terms->head);
    }
    return n;
  }

  FixedEllipse* curve_geometry = nullptr;
  ZRV2_g_node* curve = nullptr;
  ZRV2_g_node* p = nullptr;
  ZRV2_d_node* coincidence = nullptr;
  ZRV2_e_node* e = nullptr;
};

TEST_F(EquationHelpParameterTerms, TheRowDifferentiatesByTheCoincidenceParameter) {
  record(p, {0, 1});
  record(curve, {-1, -1, -1, -1, -1});
  ZRV2_subdiagram_c_record* dr = sub_record(coincidence, 3);
  ZRV2_subdiagram_c_record* er = sub_record(e, 1);
  auto* coincidence_row = new ZRV2_parametric_row(1, coincidence, &sub.rows, pool());
  dr->attach_row(coincidence_row);
  const int parameters = coincidence_row->number_parameters(2, nullptr);
  ASSERT_GE(parameters, 1);
  ZRV2_row_help_parameter* record = coincidence_row->help_parameter_for(coincidence, coincidence->second_link());
  ASSERT_NE(record, nullptr);
  ASSERT_GE(record->column, 2);
  zrv2_g_node_derivative_context(&sub, curve)->parameter_scale = 2.0;
  auto* row = new ZRV2_nl_equation_row(0, e, &sub.rows, pool());
  er->attach_row(row);

  sub.make_equation_curve_nodes();
  EXPECT_EQ(terms(), 1);
  // A second pass over the same treatment makes no second term.
  sub.make_equation_curve_nodes();
  EXPECT_EQ(terms(), 1);

  const int columns = 2 + parameters;
  zrv2_matrix j = jacobian(1 + coincidence_row->entry_count(), columns);
  zrv2_vector s = limits(columns);
  row->add_jacobian(j, s);
  // d sin(t) / dt = cos(0.7), in the record's column, per unit of the scaled parameter.
  EXPECT_NEAR(j(0, record->column), std::cos(0.7) / 2.0, 1e-6);
  // The parameter is a variable of the row too, after the point's two components.
  int count = 0;
  int found[8] = {};
  row->collect_variables(&count, found);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(found[2], record->column);
  // The help parameter is where it was after the difference quotients.
  double t = 0.0;
  coincidence->dimension_data()->help_parameter_on(curve_geometry, &t);
  EXPECT_NEAR(t, 0.7, 1e-12);

  sub.clean_up_after_treatment();
  EXPECT_EQ(e->help_parameter_terms, nullptr);
}

// A constraint the subdiagram does not hold, or a fixed help parameter, gives no column.
TEST_F(EquationHelpParameterTerms, NoTermOrColumnOutsideTheSubdiagram) {
  record(p, {0, 1});
  record(curve, {-1, -1, -1, -1, -1});
  ZRV2_subdiagram_c_record* er = sub_record(e, 1);
  auto* row = new ZRV2_nl_equation_row(0, e, &sub.rows, pool());
  er->attach_row(row);
  sub.make_equation_curve_nodes();
  EXPECT_EQ(terms(), 0);
  zrv2_matrix j = jacobian(1, 3);
  zrv2_vector s = limits(3);
  row->add_jacobian(j, s);
  EXPECT_EQ(j.max_abs(), 0.0);
}

}  // namespace
}  // namespace rows_test

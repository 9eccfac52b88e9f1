// Curve-length rows: the residual is the length between the row's two help parameters (checked with
// the test's own quadrature), and every Jacobian column (the curve's freedoms, its radii and both
// help parameters) against central difference quotients of the row's residual; the step keeps a
// bounded curve's parameters inside its limits; the row is made for a CURVE_LENGTH constraint.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "numeric/curve_length_row.h"
#include "numeric/derivative_context.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

// Composite Simpson rule with weights 1, 4, 2, 4, ..., 4, 1, which needs an even number of panels.
// For four panels the inner weights are 4, 2, 4. With b below a the step h is negative, and so the
// sign of the integral turns.
double simpson(const std::function<double(double)>& f, double a, double b, int panels = 4000) {
  const double h = (b - a) / panels;
  double sum = f(a) + f(b);
  for (int i = 1; i < panels; ++i) sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// An ellipse with its own data that follows the moves of a solve, its radii included.
class SizableEllipse : public ZRV2_geometry {
 public:
  SizableEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  // The stored center never changes; a move of the solve is applied to the returned copy only, and
  // only when the caller asks for it. The direction and the radii work the same way.
  V& ellipse_center(V& out, int transformed) override {
    out = c_;
    return finish_point(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override {
    out = u_;
    return finish_direction(out, transformed);
  }
  double ellipse_major_radius(int transformed) override {
    double r = a_;
    // The major radius takes the first radius change and the minor one the second, so each can be
    // stepped on its own.
    if (wants_transform(transformed)) add_radius_change_to(r);
    return r;
  }
  double ellipse_minor_radius(int transformed) override {
    double r = b_;
    if (wants_transform(transformed)) add_radius2_change_to(r);
    return r;
  }
  V& reference_point(V& out, int transformed) override { return ellipse_center(out, transformed); }
  V& reference_direction(V& out, int transformed) override { return ellipse_direction(out, transformed); }

 private:
  V c_, u_;
  double a_, b_;
};

// The arc (t, t^2 / 4) on [-2, 2].
class BoundedArc : public ZRV2_geometry {
 public:
  BoundedArc(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  // The point takes the whole move, but the derivatives are only rotated, because shifting a curve
  // does not change its derivatives.
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(t, 0.25 * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) {
      *d1 = V(1.0, 0.5 * t);
      if (wants_transform(transformed)) rotate_direction(*d1);
    }
    if (d2 != nullptr) {
      *d2 = V(0.0, 0.5);
      if (wants_transform(transformed)) rotate_direction(*d2);
    }
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  // The range is constant, so the cached answer can simply be the direct one.
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }
};

class CurveLengthRowTest : public RowsFixture {
 protected:
  // The center (1, 2) and the turn of 0.4 put the ellipse in general position; neither has any
  // influence on arc length.
  ZRV2_g_node* ellipse(double a, double b) {
    auto* geometry = new SizableEllipse(dimension_system.counts.state(), context(), V(1.0, 2.0), 0.4, a, b);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  ZRV2_g_node* arc() {
    auto* geometry = new BoundedArc(dimension_system.counts.state(), context());
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // Every freedom of the curve free, in consecutive columns from 0; returns the next column.
  int free_record(ZRV2_g_node* g) {
    // The ellipse has two more freedoms than the arc, its radii, at indexes 3 and 4. The arc's
    // shape is fixed.
    const int n = g->kind() == kGKindEllipse ? 5 : 3;
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      // Freedom i gets column i, which lets the Jacobian test read the column of freedom f
      // directly as j(0, f). It also means that two records made this way would claim the same
      // columns.
      r->columns[static_cast<std::size_t>(i)] = i;
      r->set_fixed(i, 0);
    }
    sub.primary_records.push_back(std::move(r));
    return n;
  }
  // The constraint has the same curve at both ends, which is why its row has a single geometry
  // entry but two help parameters. The row goes into the subdiagram's row list and is removed
  // through delete_rows.
  ZRV2_curve_length_row* make_row(ZRV2_g_node* curve, double value) {
    ZRV2_d_node* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(CURVE_LENGTH, value), curve, curve, &dims,
                                     CURVE_LENGTH, nullptr, 0);
    c_record(d, 1);
    return new ZRV2_curve_length_row(0, d, &sub.rows, pool());
  }
  // Moves the curve along one freedom and leaves the others alone. Increments add up, so a caller
  // has to step back to restore the curve.
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  // The row adds to what the vector holds, so each call starts with a fresh one.
  double residual(ZRV2_matrix_row* row) {
    zrv2_vector r = residuals(1);
    row->add_residuals(r);
    return r[0];
  }
};

TEST_F(CurveLengthRowTest, ResidualIsTheLengthBetweenTheHelpParametersLessTheValue) {
  ZRV2_g_node* g = ellipse(3.0, 1.5);
  free_record(g);
  ZRV2_curve_length_row* row = make_row(g, 2.0);
  EXPECT_EQ(row->row_type(), kRowCurveLength);
  EXPECT_EQ(row->entry_count(), 1);
  EXPECT_EQ(row->help_parameter_count(), 2);
  row->record(0)->parameter = 0.3;
  row->record(1)->parameter = 1.9;
  // Length of the derivative of (3 cos t, 1.5 sin t). Center and turn drop out, so the expected
  // length needs neither.
  const auto speed = [](double t) { return std::hypot(3.0 * std::sin(t), 1.5 * std::cos(t)); };
  EXPECT_NEAR(residual(row), simpson(speed, 0.3, 1.9) - 2.0, 1e-8);
  // Reversed parameters measure a negative length.
  row->record(0)->parameter = 1.9;
  // Only the measured length changes sign, not the value subtracted from it: the residual becomes
  // -L - 2, not 2 - L.
  row->record(1)->parameter = 0.3;
  EXPECT_NEAR(residual(row), -simpson(speed, 0.3, 1.9) - 2.0, 1e-8);
}

TEST_F(CurveLengthRowTest, JacobianAgreesWithDifferenceQuotientsOnEveryColumn) {
  struct Case {
    std::string name;
    bool ellipse;
    double t0, t1;
  };
  const Case cases[] = {
      {"ellipse", true, 0.3, 1.9}, {"ellipse_across_zero", true, -0.8, 2.6}, {"arc", false, -1.2, 0.7}};
  for (const Case& c : cases) {
    ZRV2_g_node* g = c.ellipse ? ellipse(3.0, 1.5) : arc();
    const int geometry_columns = free_record(g);
    ZRV2_curve_length_row* row = make_row(g, 1.0);
    // The two help parameters are numbered right after the geometry: columns 5 and 6 for the
    // ellipse, 3 and 4 for the arc.
    EXPECT_EQ(row->number_parameters(geometry_columns, nullptr), 2) << c.name;
    EXPECT_EQ(row->record(0)->column, geometry_columns) << c.name;
    EXPECT_EQ(row->record(1)->column, geometry_columns + 1) << c.name;
    row->record(0)->parameter = c.t0;
    row->record(1)->parameter = c.t1;
    const int columns = geometry_columns + 2;
    zrv2_matrix j = jacobian(1, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    const double h = 1e-6;
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    for (int f = 0; f < r->freedom_count; ++f) {
      // Steps of h, -2h and h visit the points +h and -h and end where they began, so the next
      // freedom is tested from the same position.
      step(g, f, h);
      const double plus = residual(row);
      step(g, f, -2.0 * h);
      const double minus = residual(row);
      step(g, f, h);
      // The radii are forward differences with the linear resolution as step.
      EXPECT_NEAR(j(0, f), (plus - minus) / (2.0 * h), 1e-4) << c.name << ": freedom " << f;
    }
    // Agreement with the quotients would also hold if both sides were zero; these bounds make sure
    // that the radii really reach the residual.
    if (c.ellipse) {
      EXPECT_GT(std::fabs(j(0, 3)), 0.1) << c.name;
      EXPECT_GT(std::fabs(j(0, 4)), 0.1) << c.name;
    }
    // The columns are derivatives by the scaled parameter, t times scale. A step h in that unit is
    // h / scale in t, which is why the quotient below is still divided by 2h and not by 2h /
    // scale.
    const double scale = sub.record_of(g)->derivative_context->parameter_scale;
    for (int end = 0; end < 2; ++end) {
      ZRV2_row_help_parameter* p = row->record(end);
      const double t = p->parameter;
      p->parameter = t + h / scale;
      const double plus = residual(row);
      p->parameter = t - h / scale;
      const double minus = residual(row);
      p->parameter = t;
      EXPECT_NEAR(j(0, p->column), (plus - minus) / (2.0 * h), 1e-5) << c.name << ": help parameter " << end;
      EXPECT_LT(s[p->column], 1e9) << c.name << ": help parameter " << end << " has no step limit";
    }
    // The next curve's record takes index 0 and columns from 0 again, so the rows and records of
    // this one must be gone first.
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

// The step vector is in scaled units, so a move of t by d is entered as d * scale. The first
// parameter goes from -1 to -1.5 unhindered; the second would go from 1.5 to 3.5 and is stopped at
// 2.
TEST_F(CurveLengthRowTest, StepsMoveBothParametersAndStayInsideABoundedCurve) {
  ZRV2_g_node* g = arc();
  const int geometry_columns = free_record(g);
  ZRV2_curve_length_row* row = make_row(g, 1.0);
  row->number_parameters(geometry_columns, nullptr);
  row->record(0)->parameter = -1.0;
  row->record(1)->parameter = 1.5;
  const double scale = sub.record_of(g)->derivative_context->parameter_scale;
  zrv2_vector x(geometry_columns + 2);
  x.set_zero();
  x[geometry_columns] = -0.5 * scale;
  x[geometry_columns + 1] = 2.0 * scale;  // past the upper limit 2
  row->apply_parameter_step(x);
  EXPECT_NEAR(row->record(0)->parameter, -1.5, 1e-12);
  EXPECT_NEAR(row->record(1)->parameter, 2.0, 1e-12);
}

TEST_F(CurveLengthRowTest, TheRowIsNeitherRemovableNorDeactivated) {
  ZRV2_g_node* g = ellipse(3.0, 1.5);
  free_record(g);
  ZRV2_curve_length_row* row = make_row(g, 2.0);
  // The request has no effect: the equation keeps its index 0 and stays required.
  row->deactivate_equation(0, 1, kEquationDeactivated);
  EXPECT_EQ(row->equation_index(0), 0);
  EXPECT_EQ(row->is_removable(0), 0);
  EXPECT_EQ(row->is_required(0), 1);
  ZRV2_d_node* d = row->d_node();
  // Both links lead to the same curve, so the link, not the geometry, selects the parameter: the
  // first link gives record 0, the second record 1, and a null link none.
  EXPECT_EQ(row->help_parameter_for(d, static_cast<ZRV2_ap_node*>(d->first_link())), row->record(0));
  EXPECT_EQ(row->help_parameter_for(d, static_cast<ZRV2_ap_node*>(d->second_link())), row->record(1));
  EXPECT_EQ(row->help_parameter_for(d, nullptr), nullptr);
  EXPECT_EQ(row->blocks_singular_steps(), 1);
}

}  // namespace
}  // namespace rows_test

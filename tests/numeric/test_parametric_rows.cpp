// Parametric rows: equation and column numbering, residuals and Jacobian columns (geometry freedoms
// and help parameters) against central difference quotients of the row's own residuals on small
// configurations with an ellipse, the tolerance test, the step and write-back of help parameters and
// the record queries.

#include <cmath>
#include <memory>
#include <string>

#include "debug/foa_collector.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "foundation/containers/flag.h"
#include "foundation/newton/bound.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/parametric_row.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_snapshot.h"
#include "numeric/tangency_rows.h"
#include "sets/set_g_node.h"
#include "splines/ic_node.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

constexpr double kPi = 3.141592653589793;
using V = ZRV2_vector_2d;

// An application ellipse with its own data (no handle: nobody is asked) that follows the moves of a solve (its current
// transform).
class MovableEllipse : public ZRV2_geometry {
 public:
  MovableEllipse(void* owner, ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a,
                 double b)
      : ZRV2_geometry(ELLIPSE, owner, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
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

// The arc (t, t^2 / 4) on [-2, 2], following the moves of a solve like the ellipse.
class BoundedArc : public ZRV2_geometry {
 public:
  BoundedArc(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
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
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }
};

// The S-curve (t, t^3) on [-2, 2].
class CubicArc : public ZRV2_geometry {
 public:
  CubicArc(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(t, t * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = V(1.0, 3.0 * t * t);
    if (d2 != nullptr) *d2 = V(0.0, 6.0 * t);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }
};

// A curve that stands still for t <= 0 and moves off along x beyond: (max(t, 0)^2, height).
class StillThenMoving : public ZRV2_geometry {
 public:
  StillThenMoving(ZRV2_solve_state* state, ZRV2_manager_globals* context, double height)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), height_(height) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    const double s = t > 0.0 ? t : 0.0;
    if (point != nullptr) {
      *point = V(s * s, height_);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = V(2.0 * s, 0.0);
    if (d2 != nullptr) *d2 = V(t > 0.0 ? 2.0 : 0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }

 private:
  double height_;
};

class ParametricRowTest : public RowsFixture {
 protected:
  ZRV2_g_node* ellipse(double x, double y, double phi, double a, double b) {
    auto* geometry = new MovableEllipse(nullptr, dimension_system.counts.state(), context(), V(x, y), phi, a, b);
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
  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), a, b, &dims, kind, nullptr, 0);
  }
  // Consecutive columns from `first` for the translations and rotation; an ellipse's radii stay fixed.
  int free_record(ZRV2_g_node* g, int first) {
    const int k = g->kind();
    const int n = k == kGKindEllipse ? 5 : k == kGKindCircle || k == kGKindParametric ? 3 : 2;
    const int used = std::min(n, 3);
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      r->columns[static_cast<std::size_t>(i)] = i < used ? first + i : -1;
      r->set_fixed(i, i < used ? 0 : 2);
    }
    sub.primary_records.push_back(std::move(r));
    return first + used;
  }
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  zrv2_vector residual_vector(ZRV2_matrix_row* row, int n) {
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r;
  }
  zrv2_matrix jacobian_at(ZRV2_parametric_row* row, int equations, int columns) {
    zrv2_matrix j = jacobian(equations, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    return j;
  }
  // Moves column `column` by h: a help parameter of the row or a freedom of a or b.
  void nudge(ZRV2_parametric_row* row, ZRV2_g_node* a, ZRV2_g_node* b, int column, double h) {
    for (int end = 0; end < 2; ++end) {
      ZRV2_row_help_parameter* p = row->record(end);
      if (p->column == column) p->parameter += h / row->end_context(end)->parameter_scale;
    }
    for (ZRV2_g_node* g : {a, b}) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        if (r->free_column(f) != column) continue;
        step(g, f, h);
      }
    }
  }
  // The Hessian of equation e against central differences of the row's Jacobian: entry (k, m) for
  // the first `compared` columns, column k moved as a step moves it. The tolerance allows for the
  // one-sided third derivative of a curve.
  zrv2_matrix expect_hessian_matches(ZRV2_parametric_row* row, ZRV2_g_node* a, ZRV2_g_node* b, int e, int equations,
                                     int columns, int compared, const std::string& name) {
    zrv2_matrix hessian(columns, columns);
    hessian.set_zero();
    zrv2_vector s = limits(columns);
    row->add_second_derivatives(hessian, s, e);
    EXPECT_GT(hessian.max_abs(), 1e-3) << name << " equation " << e;
    const double h = 1e-5;
    for (int k = 0; k < compared; ++k) {
      nudge(row, a, b, k, h);
      const zrv2_matrix plus = jacobian_at(row, equations, columns);
      nudge(row, a, b, k, -2.0 * h);
      const zrv2_matrix minus = jacobian_at(row, equations, columns);
      nudge(row, a, b, k, h);
      for (int m = 0; m < compared; ++m) {
        const double q = (plus(e, m) - minus(e, m)) / (2.0 * h);
        EXPECT_NEAR(hessian(k, m), q, 1e-3 * (1.0 + std::fabs(q)))
            << name << ": equation " << e << ", columns " << k << ", " << m;
      }
    }
    return hessian;
  }
  ZRV2_parametric_row* make_row(ZRV2_d_node* d) {
    c_record(d, 3);
    return new ZRV2_parametric_row(0, d, &sub.rows, pool());
  }
  // Every Jacobian column of the row, the help-parameter columns included, against central
  // differences of its residuals.
  void expect_jacobian_matches(ZRV2_parametric_row* row, ZRV2_g_node* a, ZRV2_g_node* b, int equations, int columns,
                               const std::string& name) {
    zrv2_matrix j = jacobian(equations, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    EXPECT_GT(j.max_abs(), 0.1) << name;
    const double h = 1e-6;
    for (ZRV2_g_node* g : {a, b}) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        const int k = r->free_column(f);
        if (k < 0) continue;
        step(g, f, h);
        const zrv2_vector plus = residual_vector(row, equations);
        step(g, f, -2.0 * h);
        const zrv2_vector minus = residual_vector(row, equations);
        step(g, f, h);
        for (int e = 0; e < equations; ++e)
          EXPECT_NEAR(j(e, k), (plus[e] - minus[e]) / (2.0 * h), 1e-5)
              << name << ": equation " << e << ", freedom " << f << " of " << (g == a ? "end 0" : "end 1");
      }
    }
    for (int end = 0; end < 2; ++end) {
      ZRV2_row_help_parameter* p = row->record(end);
      if (p->column < 0) continue;
      const double scale = row->end_context(end)->parameter_scale;
      const double t = p->parameter;
      p->parameter = t + h / scale;
      const zrv2_vector plus = residual_vector(row, equations);
      p->parameter = t - h / scale;
      const zrv2_vector minus = residual_vector(row, equations);
      p->parameter = t;
      for (int e = 0; e < equations; ++e)
        EXPECT_NEAR(j(e, p->column), (plus[e] - minus[e]) / (2.0 * h), 1e-5)
            << name << ": equation " << e << ", help parameter " << end;
    }
  }
};

struct PairCase {
  std::string name;
  int kind;
  char a, b;  // 'p' point, 'l' line, 'c' circle, 'e' ellipse, 'f' a second ellipse
  int equations, parameters;
};

class ParametricRowPairs : public ParametricRowTest, public ::testing::WithParamInterface<PairCase> {
 protected:
  ZRV2_g_node* make(char what) {
    switch (what) {
      case 'p':
        return point(4.5, 5.0);
      case 'l':
        return line(-1.0, 6.0, 0.3);
      case 'c':
        return circle(6.0, 1.0, 0.8);
      case 'e':
        return ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
      default:
        return ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
    }
  }
};

TEST_P(ParametricRowPairs, NumberingResidualsAndJacobianAgreeWithDifferenceQuotients) {
  const PairCase& c = GetParam();
  ZRV2_g_node* a = make(c.a);
  ZRV2_g_node* b = make(c.b);
  const int geometry_columns = free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, c.kind, 0.75);
  ZRV2_parametric_row* row = make_row(d);
  EXPECT_EQ(row->row_type(), kRowParametric);
  EXPECT_EQ(row->entry_count(), c.equations) << c.name;
  ZRV2_flag mark(pool());
  EXPECT_EQ(row->number_equations(mark, 0), c.equations) << c.name;
  mark.release();
  EXPECT_EQ(row->number_parameters(geometry_columns, nullptr), c.parameters) << c.name;
  // A record on a geometry that is not a curve is constant: fixed, no column.
  for (int end = 0; end < 2; ++end) {
    const bool curve = (end == 0 ? a : b)->kind() == kGKindEllipse;
    EXPECT_EQ(row->record(end)->fixed, curve ? 0u : 1u) << c.name << " end " << end;
    EXPECT_EQ(row->record(end)->column >= 0, curve) << c.name << " end " << end;
  }
  // Move the help parameters off their start so that every equation has a residual to check.
  for (int end = 0; end < 2; ++end) row->record(end)->parameter += 0.3;
  const zrv2_vector r = residual_vector(row, c.equations);
  for (int e = 0; e < c.equations; ++e) EXPECT_GT(std::fabs(r[e]), 1e-4) << c.name << " equation " << e;
  expect_jacobian_matches(row, a, b, c.equations, geometry_columns + c.parameters, c.name);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ParametricRowPairs,
                         ::testing::Values(PairCase{"distance_point_ellipse", DISTANCE, 'p', 'e', 2, 1},
                                           PairCase{"distance_ellipse_point", DISTANCE, 'e', 'p', 2, 1},
                                           PairCase{"distance_line_ellipse", DISTANCE, 'l', 'e', 2, 1},
                                           PairCase{"tangent_ellipse_line", TANGENT, 'e', 'l', 2, 1},
                                           PairCase{"distance_circle_ellipse", DISTANCE, 'c', 'e', 2, 1},
                                           PairCase{"distance_ellipse_ellipse", DISTANCE, 'e', 'f', 3, 2},
                                           PairCase{"tangent_ellipse_ellipse", TANGENT, 'e', 'f', 3, 2}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST_F(ParametricRowTest, TwoCurvesUseTheFootFormForParameterZeroAndTheParallelFormForParameterOne) {
  ZRV2_g_node* a = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  ZRV2_g_node* b = ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
  const int columns = free_record(b, free_record(a, 0));
  ZRV2_parametric_row* row = make_row(constraint(a, b, DISTANCE, 1.0));
  row->number_parameters(columns, nullptr);
  row->record(0)->parameter = 0.7;
  row->record(1)->parameter = 2.3;
  const ZRV2_curve_point e0 = row->evaluate(0), e1 = row->evaluate(1);
  const double l0 = std::hypot(e0.d1.x, e0.d1.y), l1 = std::hypot(e1.d1.x, e1.d1.y);
  const V t0(e0.d1.x / l0, e0.d1.y / l0), t1(e1.d1.x / l1, e1.d1.y / l1);
  const zrv2_vector r = residual_vector(row, 3);
  EXPECT_NEAR(r[1], (e1.point.x - e0.point.x) * t0.x + (e1.point.y - e0.point.y) * t0.y, 1e-12);
  const double sigma = row->end_geometry(0)->solve_state->angle_scale;
  EXPECT_NEAR(r[2], (t1.x * t0.y - t1.y * t0.x) * sigma, 1e-12);
}

TEST_F(ParametricRowTest, ToleranceTestUsesTheAngularToleranceForALineEndAndTheThirdEquation) {
  const double a = 1e-3, b = 1e-6;
  struct {
    std::string name;
    bool line_end;
    double r0, r1, r2;
    int expected;
  } cases[] = {
      {"all_small", false, 1e-4, 1e-4, 1e-7, 1},        {"first_large", false, 2e-3, 0.0, 0.0, 0},
      {"second_linear_ok", false, 0.0, 5e-4, 0.0, 1},   {"third_angular", false, 0.0, 0.0, 5e-4, 0},
      {"line_second_angular", true, 0.0, 5e-4, 0.0, 0}, {"line_first_linear", true, 5e-4, 0.0, 0.0, 1},
  };
  for (const auto& c : cases) {
    ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
    ZRV2_g_node* other = c.line_end ? line(-1.0, 6.0, 0.3) : ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
    ZRV2_parametric_row* row = make_row(constraint(e, other, DISTANCE, 1.0));
    zrv2_vector r = residuals(3);
    r[0] = c.r0;
    r[1] = c.r1;
    r[2] = c.r2;
    EXPECT_EQ(row->is_satisfied(r, a, b), c.expected) << c.name;
  }
}

TEST_F(ParametricRowTest, ASteppedParameterIsWrittenBackAndWrappedUnlessNoWrap) {
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  const int columns = free_record(e, free_record(p, 0));
  ZRV2_parametric_row* row = make_row(constraint(p, e, DISTANCE, 1.0));
  ASSERT_EQ(row->number_parameters(columns, nullptr), 1);
  ZRV2_row_help_parameter* rec = row->record(1);
  const double scale = row->end_context(1)->parameter_scale;
  rec->parameter = 6.0;
  zrv2_vector x(columns + 1);
  x.set_zero();
  x[rec->column] = 0.5 * scale;
  EXPECT_EQ(row->parameter_step_factor(x), 2.0);  // a periodic curve does not shorten the step
  row->apply_parameter_step(x);
  EXPECT_NEAR(rec->parameter, 6.5, 1e-12);
  row->check_parameter_bounds(x, 0);
  EXPECT_NEAR(rec->parameter, 6.5 - 2.0 * kPi, 1e-9);

  rec->no_wrap = 1;
  rec->parameter = 6.0;
  row->apply_parameter_step(x);
  row->check_parameter_bounds(x, 0);
  EXPECT_NEAR(rec->parameter, 6.5, 1e-12);
}

TEST_F(ParametricRowTest, ABoundedCurveParameterIsClampedIntoItsLimitsOrPutBackOnTheLimitThatFixedIt) {
  ZRV2_g_node* p = point(0.5, 3.0);
  ZRV2_g_node* arc_node = arc();
  const int columns = free_record(arc_node, free_record(p, 0));
  ZRV2_parametric_row* row = make_row(constraint(p, arc_node, DISTANCE, 1.0));
  ASSERT_EQ(row->number_parameters(columns, nullptr), 1);
  ZRV2_row_help_parameter* rec = row->record(1);
  const double scale = row->end_context(1)->parameter_scale;
  zrv2_vector x(columns + 1);
  x.set_zero();
  x[rec->column] = 3.0 * scale;
  rec->parameter = 1.0;
  row->apply_parameter_step(x);
  EXPECT_EQ(rec->parameter, 2.0);
  x[rec->column] = -10.0 * scale;
  row->apply_parameter_step(x);
  EXPECT_EQ(rec->parameter, -2.0);
  // Fixed at the upper limit during this iteration: put back there whatever the step.
  rec->fixed = 1;
  rec->changed = 1;
  rec->end_code = 2;
  row->apply_parameter_step(x);
  EXPECT_EQ(rec->parameter, 2.0);
  EXPECT_EQ(row->clear_parameter_changed(), 1);
  EXPECT_EQ(rec->fixed, 0u);
}

TEST_F(ParametricRowTest, AHeldOpenParameterHasAZeroNormalConditionAndAUnitColumn) {
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  const int columns = free_record(e, free_record(p, 0));
  ZRV2_parametric_row* row = make_row(constraint(p, e, DISTANCE, 1.0));
  row->number_parameters(columns, nullptr);
  ZRV2_row_help_parameter* rec = row->record(1);
  rec->parameter = 1.0;
  // Held at a corner with no side asked for; the record keeps the link although the corner's window
  // lies elsewhere.
  ZRV2_discontinuity corner(row->end_geometry(1), 0);
  rec->side_match = 0;
  zrv2_help_parameter_hold(*rec, &corner);
  ASSERT_TRUE(row->held_open(1));
  const zrv2_vector r = residual_vector(row, 2);
  EXPECT_EQ(r[1], 0.0);
  zrv2_matrix j = jacobian(2, columns + 1);
  zrv2_vector s = limits(columns + 1);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(0, rec->column), 1.0);
  EXPECT_EQ(j(1, rec->column), 1.0);
  for (int k = 0; k < columns; ++k) EXPECT_EQ(j(1, k), 0.0);
  // The main equation is the distance to the held point, carried rigidly by the ellipse: its second
  // derivatives by the point's and the ellipse's freedoms are the changes of that Jacobian row. Only
  // the distance form gives the point a block of its own; the signed form is linear in it.
  const zrv2_matrix hessian = expect_hessian_matches(row, p, e, 0, 2, columns + 1, columns, "held open");
  EXPECT_GT(std::fabs(hessian(0, 0)), 1e-3);
  // A held parameter takes no step.
  zrv2_vector x(columns + 1);
  x.set_zero();
  x[rec->column] = 0.5;
  EXPECT_EQ(row->parameter_step_factor(x), 2.0);
  row->apply_parameter_step(x);
  EXPECT_EQ(rec->parameter, 1.0);
  zrv2_help_parameter_release_hold(*rec);
}

TEST_F(ParametricRowTest, AnEllipseTangentToALineStartsAtTheNearerOfTwoOppositePoints) {
  // Major axis along x, line y = 3 above: t = pi/2 (top, distance 1.5) is nearer than -pi/2.
  ZRV2_g_node* e = ellipse(0.0, 0.0, 0.0, 3.0, 1.5);
  ZRV2_g_node* l = line(0.0, 3.0, 0.0);
  free_record(l, free_record(e, 0));
  ZRV2_parametric_row* row = make_row(constraint(e, l, TANGENT, 0.0));
  const ZRV2_curve_point at = row->evaluate(0);
  EXPECT_GT(at.point.y, 0.0);
}

// A tangency whose two help points both sit where their curves stand still is moved off at the start
// of a solve: the first move that lands on a moving stretch with a still one behind it wins (end 0
// upwards, then downwards, then end 1), ten parameter tolerances away. Anything else stays put.
TEST_F(ParametricRowTest, ATangencyBetweenStillPointsStepsOntoAMovingStretch) {
  struct Case {
    const char* name;
    int kind;
    double t0, t1;
    int fixed0;
    bool moved0, moved1;
  };
  const Case cases[] = {
      {"both still at the turn", TANGENT, 0.0, 0.0, 0, true, false},
      {"end 0 fixed: end 1 moves", TANGENT, 0.0, 0.0, 1, false, true},
      {"deep in the still stretch nothing moves", TANGENT, -1.0, -1.0, 0, false, false},
      {"end 1 already moving", TANGENT, 0.0, 1.0, 0, false, false},
      {"not a tangency", DISTANCE, 0.0, 0.0, 0, false, false},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* curves[2] = {};
    for (int end = 0; end < 2; ++end) {
      auto* geometry = new StillThenMoving(dimension_system.counts.state(), context(), end == 0 ? 0.0 : 1.0);
      curves[end] =
          new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
      curves[end]->reset_for_evaluation(0);
    }
    ZRV2_parametric_row* row = make_row(constraint(curves[0], curves[1], c.kind, 0.0));
    row->record(0)->parameter = c.t0;
    row->record(1)->parameter = c.t1;
    row->record(0)->fixed = static_cast<std::uint32_t>(c.fixed0);
    row->check_tangent_side();
    const double w0 = 10.0 * curves[0]->geometry_object()->parameter_tolerance();
    const double w1 = 10.0 * curves[1]->geometry_object()->parameter_tolerance();
    EXPECT_DOUBLE_EQ(row->record(0)->parameter, c.moved0 ? c.t0 + w0 : c.t0) << c.name;
    EXPECT_DOUBLE_EQ(row->record(1)->parameter, c.moved1 ? c.t1 + w1 : c.t1) << c.name;
    row->erase();
  }
}

TEST_F(ParametricRowTest, RecordQueriesAndPerIterationFlags) {
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  ZRV2_g_node* f = ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
  ZRV2_d_node* d = constraint(e, f, DISTANCE, 1.0);
  ZRV2_parametric_row* row = make_row(d);
  EXPECT_EQ(row->help_parameter_count(), 2);
  EXPECT_EQ(row->help_parameter(0), row->record(0));
  EXPECT_EQ(row->help_parameter(1), row->record(1));
  EXPECT_EQ(row->help_parameter(2), nullptr);
  EXPECT_EQ(row->help_parameter_of_node(f), row->record(1));
  EXPECT_EQ(row->help_parameter_of_node(point(0, 0)), nullptr);
  EXPECT_EQ(row->help_parameter_for(d, reinterpret_cast<ZRV2_ap_node*>(d->second_link())), row->record(1));
  EXPECT_EQ(row->help_parameter_for(d, reinterpret_cast<ZRV2_ap_node*>(d->first_link())), row->record(0));
  EXPECT_EQ(row->help_parameter_for(nullptr, reinterpret_cast<ZRV2_ap_node*>(d->first_link())), nullptr);
  EXPECT_EQ(row->is_removable(0), 0);

  row->dependence_info(0);
  EXPECT_EQ(row->record(0)->side_match, 0u);
  EXPECT_EQ(row->record(1)->side_match, 0u);

  EXPECT_EQ(row->clear_parameter_changed(), 0);
  row->record(1)->changed = 1;
  row->record(1)->fixed = 1;
  EXPECT_EQ(row->clear_parameter_changed(), 1);
  EXPECT_EQ(row->record(1)->fixed, 0u);
  EXPECT_EQ(row->record(1)->changed, 0u);

  EXPECT_EQ(row->clear_parameter_flag(), 0);
  row->record(0)->jump_pending = 1;
  EXPECT_EQ(row->clear_parameter_flag(), 1);
  EXPECT_EQ(row->record(0)->jump_pending, 0u);
}

// ---- second derivatives ----

// Every Hessian entry of each equation against central differences of the row's Jacobian, the
// geometry moved as a step moves it. The tolerance allows for the one-sided third derivative.
class ParametricHessianPairs : public ParametricRowPairs {};

TEST_P(ParametricHessianPairs, SecondDerivativesMatchDifferencesOfTheJacobian) {
  const PairCase& c = GetParam();
  ZRV2_g_node* a = make(c.a);
  ZRV2_g_node* b = make(c.b);
  const int geometry_columns = free_record(b, free_record(a, 0));
  ZRV2_parametric_row* row = make_row(constraint(a, b, c.kind, 0.75));
  const int columns = geometry_columns + row->number_parameters(geometry_columns, nullptr);
  for (int end = 0; end < 2; ++end) row->record(end)->parameter += 0.3;
  for (int e = 0; e < c.equations; ++e) expect_hessian_matches(row, a, b, e, c.equations, columns, columns, c.name);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ParametricHessianPairs,
                         ::testing::Values(PairCase{"distance_point_ellipse", DISTANCE, 'p', 'e', 2, 1},
                                           PairCase{"distance_ellipse_point", DISTANCE, 'e', 'p', 2, 1},
                                           PairCase{"distance_line_ellipse", DISTANCE, 'l', 'e', 2, 1},
                                           PairCase{"tangent_ellipse_line", TANGENT, 'e', 'l', 2, 1},
                                           PairCase{"distance_ellipse_ellipse", DISTANCE, 'e', 'f', 3, 2}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// ---- tangency rows ----

TEST_F(ParametricRowTest, CommonDependeeRowCarriesOnlyTheParallelConditionWithBothParametersAsColumns) {
  ZRV2_g_node* a = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  ZRV2_g_node* b = ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
  const int columns = free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
  c_record(d, 3);
  auto* row = new ZRV2_common_dependee_tangent_row(0, d, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowCommonDependeeTangent);
  EXPECT_EQ(row->entry_count(), 1);
  EXPECT_EQ(row->end_state(), 2);
  EXPECT_EQ(row->number_parameters(columns, nullptr), 2);
  row->record(0)->parameter = 0.7;
  row->record(1)->parameter = 2.3;
  const ZRV2_curve_point e0 = row->evaluate(0), e1 = row->evaluate(1);
  const double l0 = std::hypot(e0.d1.x, e0.d1.y), l1 = std::hypot(e1.d1.x, e1.d1.y);
  const double sigma = row->end_geometry(0)->solve_state->angle_scale;
  const zrv2_vector r = residual_vector(row, 1);
  EXPECT_NEAR(r[0], (e1.d1.x * e0.d1.y - e1.d1.y * e0.d1.x) / (l0 * l1) * sigma, 1e-12);
  expect_jacobian_matches(row, a, b, 1, columns + 2, "common_dependee");
}

TEST_F(ParametricRowTest, CommonPointRowMeasuresTheTangentAngleAndHoldsTheParametersAtTheTargets) {
  // Equal ellipses side by side: the tangents at 0 and pi are anti-parallel.
  struct {
    std::string name;
    std::uint32_t flags;
    double angle;
  } cases[] = {
      {"unsigned_dot", 0u, 0.0},
      {"signed_opposite", 0x40u, 0.0},
      {"signed_same_direction", 0x50u, kPi},
  };
  for (const auto& c : cases) {
    ZRV2_g_node* a = ellipse(0.0, 0.0, 0.3, 2.0, 1.0);
    ZRV2_g_node* b = ellipse(5.0, 0.0, 0.3, 2.0, 1.0);
    const int columns = free_record(b, free_record(a, 0));
    ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
    d->dimension_data()->set_flag(c.flags);
    c_record(d, 3);
    auto* row = new ZRV2_cp_parametric_row(0, d, &sub.rows, pool(), 0.0, kPi, nullptr, nullptr);
    EXPECT_EQ(row->row_type(), kRowCpParametric);
    ASSERT_EQ(row->entry_count(), 3) << c.name;
    ASSERT_EQ(row->number_parameters(columns, nullptr), 2) << c.name;
    EXPECT_NEAR(std::fabs(row->tangent_angle()), c.angle, 1e-9) << c.name;
    row->record(0)->parameter = 0.25;
    row->record(1)->parameter = kPi - 0.5;
    const zrv2_vector r = residual_vector(row, 3);
    EXPECT_NEAR(r[1], 0.25 * row->end_context(0)->parameter_scale, 1e-12) << c.name;
    EXPECT_NEAR(r[2], -0.5 * row->end_context(1)->parameter_scale, 1e-12) << c.name;
  }
  // Away from the anti-parallel position the angle's rotation entries match difference quotients.
  ZRV2_g_node* a = ellipse(0.0, 0.0, 0.3, 2.0, 1.0);
  ZRV2_g_node* b = ellipse(5.0, 0.0, 0.9, 2.0, 1.0);
  const int columns = free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
  c_record(d, 3);
  auto* row = new ZRV2_cp_parametric_row(0, d, &sub.rows, pool(), 0.4, 2.0, nullptr, nullptr);
  row->number_parameters(columns, nullptr);
  expect_jacobian_matches(row, a, b, 3, columns + 2, "cp");
}

TEST_F(ParametricRowTest, EndTangentRowSwitchesToEndFormWhenItsBoundsCheckStopsAtItsEnd) {
  ZRV2_g_node* c = circle(3.0, 0.0, 1.2);
  ZRV2_g_node* arc_node = arc();
  const int columns = free_record(arc_node, free_record(c, 0));
  ZRV2_d_node* d = constraint(c, arc_node, TANGENT, 0.0);
  c_record(d, 3);
  // The help point at -1.5 is far from the upper end, seen from the circle's centre.
  auto* row = new ZRV2_end_tangent_row(0, d, &sub.rows, pool(), 0, 2, 0.0, -1.5);
  EXPECT_EQ(row->row_type(), kRowEndTangent);
  EXPECT_EQ(row->record(1)->fix_at_limit, 1u);  // a curve end without a free help point stops at its limits
  // The circle end counts as at its end at once; the curve is not, so the row starts in normal form.
  EXPECT_EQ(row->at_end0, 1);
  EXPECT_EQ(row->end_form, 0);
  EXPECT_EQ(row->entry_count(), 2);
  ASSERT_EQ(row->number_parameters(columns, nullptr), 1);
  ZRV2_row_help_parameter* rec = row->record(1);
  rec->fix_at_limit = 1;
  rec->parameter = 2.0 + 1e-9;  // a step carried it just past its upper limit
  zrv2_vector x(columns + 1);
  x.set_zero();
  x[rec->column] = 0.1;
  EXPECT_EQ(row->check_parameter_bounds(x, 1), 1);
  EXPECT_EQ(row->end_form, 1);
  EXPECT_EQ(row->at_end1, 1);
  EXPECT_EQ(rec->fixed, 0u);
  EXPECT_EQ(rec->end_code, 2);
  EXPECT_EQ(row->entry_count(), 2);
  EXPECT_EQ(row->end_state(), 0);  // only one end is a curve node
  // In end form a further bounds check does nothing.
  EXPECT_EQ(row->check_parameter_bounds(x, 1), 0);
  rec->parameter = 1.7;
  const zrv2_vector r = residual_vector(row, 2);
  EXPECT_NEAR(r[1], (1.7 - 2.0) * row->end_context(1)->parameter_scale, 1e-12);
  expect_jacobian_matches(row, c, arc_node, 2, columns + 1, "end_form");
}

TEST_F(ParametricRowTest, EndTangentRowIsPlacedAtItsEndOnlyWhenTheStrategyHasPlainRows) {
  ZRV2_g_node* c = circle(3.0, 0.0, 1.2);
  ZRV2_g_node* arc_node = arc();
  const int columns = free_record(arc_node, free_record(c, 0));
  (void)columns;
  ZRV2_d_node* d = constraint(c, arc_node, TANGENT, 0.0);
  c_record(d, 3);
  // The help point at 1.8 sits near the upper end, seen from the circle's centre.
  for (int pair_mode : {0, 1}) {
    sub.pair_mode = pair_mode;
    auto* row = new ZRV2_end_tangent_row(0, d, &sub.rows, pool(), 0, 2, 0.0, 1.8);
    if (pair_mode == 0) {
      EXPECT_EQ(row->at_end1, 1);
      EXPECT_EQ(row->end_form, 1);
      EXPECT_EQ(row->record(1)->end_code, 2);
      EXPECT_EQ(row->record(1)->fix_at_limit, 0u);
    } else {
      EXPECT_EQ(row->at_end0, 0);
      EXPECT_EQ(row->at_end1, 0);
      EXPECT_EQ(row->end_form, 0);
      EXPECT_EQ(row->record(1)->fix_at_limit, 1u);
    }
    sub.delete_rows();
  }
  sub.pair_mode = 0;
}

TEST_F(ParametricRowTest, SetTangentRowHoldsBothParametersAtTheFeetOfATouchingLink) {
  ZRV2_g_node* a = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  ZRV2_g_node* b = ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
  const int columns = free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
  c_record(d, 3);
  auto* row = new ZRV2_set_tangent_row(0, d, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowSetTangent);
  ASSERT_EQ(row->number_parameters(columns, nullptr), 2);
  row->record(0)->parameter = 0.7;
  row->record(1)->parameter = 2.3;
  const zrv2_vector none = residuals(3);
  EXPECT_EQ(row->is_satisfied(none, 1e-6, 1e-8), 1);
  // A touching point without a link: never satisfied, and its parameter is kept where it stands.
  ZRV2_g_node* q = point(3.0, 3.0);
  ZRV2_g_node* other = point(4.0, 0.5);
  row->touching_point0 = q;
  EXPECT_EQ(row->is_satisfied(none, 1e-6, 1e-8), 0);
  zrv2_matrix j = jacobian(3, columns + 2);
  zrv2_vector s = limits(columns + 2);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(0, row->record(0)->column), 1.0);
  EXPECT_EQ(j(0, 0), 0.0);
  // Both touching points without a link are forgotten by the search.
  row->touching_point1 = other;
  EXPECT_EQ(row->find_touching_points(), 0);
  EXPECT_EQ(row->touching_point0, nullptr);
  EXPECT_EQ(row->touching_point1, nullptr);

  // With a link between the two points each parameter is held at its point's foot.
  ZRV2_d_node* tie = constraint(q, other, COINCIDENT, 0.0);
  row->touching_link = tie->first_link();
  ASSERT_NE(row->touching_link->partner, nullptr);
  const zrv2_vector r = residual_vector(row, 3);
  const ZRV2_curve_point e0 = row->evaluate(0), e1 = row->evaluate(1);
  const double l0 = std::hypot(e0.d1.x, e0.d1.y), l1 = std::hypot(e1.d1.x, e1.d1.y);
  EXPECT_NEAR(r[0], ((3.0 - e0.point.x) * e0.d1.x + (3.0 - e0.point.y) * e0.d1.y) / l0, 1e-12);
  EXPECT_NEAR(r[1], ((4.0 - e1.point.x) * e1.d1.x + (0.5 - e1.point.y) * e1.d1.y) / l1, 1e-12);
  const double h = 1e-6;
  zrv2_matrix jl = jacobian(3, columns + 2);
  zrv2_vector sl = limits(columns + 2);
  row->add_jacobian(jl, sl);
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* p = row->record(end);
    const double scale = row->end_context(end)->parameter_scale;
    const double t = p->parameter;
    p->parameter = t + h / scale;
    const zrv2_vector plus = residual_vector(row, 3);
    p->parameter = t - h / scale;
    const zrv2_vector minus = residual_vector(row, 3);
    p->parameter = t;
    EXPECT_NEAR(jl(end, p->column), (plus[end] - minus[end]) / (2.0 * h), 1e-5) << "end " << end;
    // The diagonal second derivative against differences of that Jacobian entry.
    zrv2_matrix hessian(columns + 2, columns + 2);
    hessian.set_zero();
    zrv2_vector hs = limits(columns + 2);
    row->add_second_derivatives(hessian, hs, end);
    p->parameter = t + h / scale;
    zrv2_matrix jp = jacobian(3, columns + 2);
    row->add_jacobian(jp, hs);
    p->parameter = t - h / scale;
    zrv2_matrix jm = jacobian(3, columns + 2);
    row->add_jacobian(jm, hs);
    p->parameter = t;
    EXPECT_NEAR(hessian(p->column, p->column), (jp(end, p->column) - jm(end, p->column)) / (2.0 * h), 1e-3)
        << "end " << end;
  }
}

TEST_F(ParametricRowTest, SetTangentSearchFindsATouchingPointAndTheIdentityTyingIt) {
  // Curve 0 (in set 0) has its parameter fixed at 0, the point (2, 0), where the set's point Q lies;
  // Q is tied by an identity to R, a point of set 1 on curve 1 at parameter pi.
  ZRV2_g_node* a = ellipse(0.0, 0.0, 0.0, 2.0, 1.0);
  ZRV2_g_node* b = ellipse(5.0, 0.0, 0.0, 2.0, 1.0);
  ZRV2_g_node* q = point(2.0, 0.0);
  ZRV2_g_node* r = point(3.0, 0.0);
  auto* s0 = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  auto* s1 = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  for (auto [m, set] : {std::pair{a, s0}, std::pair{q, s0}, std::pair{b, s1}, std::pair{r, s1}})
    ASSERT_TRUE(dimension_system.move_to_set(m, set));
  ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
  c_record(d, 3);
  auto* row = new ZRV2_set_tangent_row(0, d, &sub.rows, pool());
  row->record(0)->fixed = 1;
  row->record(0)->parameter = 0.0;
  row->record(1)->parameter = kPi - 0.2;
  // Without the identity only the touching point is found, and no link.
  EXPECT_EQ(row->find_touching_points(), 0);
  EXPECT_EQ(row->touching_point0, q);
  EXPECT_EQ(row->touching_link, nullptr);
  EXPECT_EQ(row->touching_point1, nullptr);

  ZRV2_d_node* tie = constraint(q, r, COINCIDENT, 0.0);
  tie->d_flags |= ZRV2_d_node::kIdentity;
  c_record(tie, 1);
  EXPECT_EQ(row->find_touching_points(), 1);
  EXPECT_EQ(row->touching_link, tie->first_link());
  EXPECT_NEAR(row->record(1)->parameter, kPi, 1e-6);  // the free parameter moved to R's foot
  EXPECT_EQ(row->record(0)->parameter, 0.0);
  EXPECT_EQ(row->find_touching_points(), 0);  // nothing more to do with a link
  for (ZRV2_g_node* m : {a, q, b, r}) dimension_system.move_to_set(m, nullptr);
}

TEST_F(ParametricRowTest, AHelpParameterOfASetMemberMixesWithTheSetsFreedoms) {
  // A distance from a free point to an ellipse carried by a rigid set: the parameter's mixed second
  // derivatives against the set's translation and rotation, by differences of the Jacobian as the
  // set moves its member.
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  auto* set = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  ASSERT_TRUE(dimension_system.move_to_set(e, set));
  free_record(p, 0);
  // The member's own record holds no freedoms: they are the set's. A member turns about its set's
  // centre, in lengths of its own rotation scale.
  ZRV2_subdiagram_g_record* member = record(e, {-1, -1, -1, -1, -1});
  member->own_code = 0;
  ZRV2_subdiagram_g_record* carrier = record(set, {2, 3, 4});
  // The member's freedoms are found in its set's record; its derivative context stays its own.
  EXPECT_EQ(sub.record_of(e), carrier);
  EXPECT_EQ(zrv2_g_node_derivative_context(&sub, e), member->derivative_context.get());
  ZRV2_derivative_context* sc = carrier->derivative_context.get();
  sc->centre = V(0.5, 1.0);
  sc->length_scale = 2.0;
  member->derivative_context->centre = sc->centre;
  member->derivative_context->length_scale = 3.0;
  ZRV2_parametric_row* row = make_row(constraint(p, e, DISTANCE, 1.0));
  ASSERT_NE(row->is_set_carried(e), 0);
  ASSERT_EQ(row->number_parameters(5, nullptr), 1);
  ZRV2_row_help_parameter* rec = row->record(1);
  ASSERT_EQ(rec->column, 5);
  const auto jacobian_now = [&]() {
    zrv2_matrix j = jacobian(2, 6);
    zrv2_vector l = limits(6);
    row->add_jacobian(j, l);
    return j;
  };
  // The set's freedom f moves the ellipse as the set's step does: translation, then a turn about
  // the set's centre in lengths of its rotation scale.
  const auto move = [&](int f, double h) {
    ZRV2_derivative_context turn(e->geometry_object(), 0.0, 0.0);
    turn.centre = sc->centre;
    turn.length_scale = sc->length_scale;
    double q[3] = {0.0, 0.0, 0.0};
    q[f] = h;
    zrv2_apply_geometry_increment(&turn, q, 3);
  };
  const double h = 1e-5;
  for (int position = 0; position < 2; ++position) {
    zrv2_matrix hessian = jacobian(6, 6);
    zrv2_vector s = limits(6);
    row->add_second_derivatives(hessian, s, position);
    for (int f = 0; f < 3; ++f) {
      move(f, h);
      const zrv2_matrix plus = jacobian_now();
      move(f, -2.0 * h);
      const zrv2_matrix minus = jacobian_now();
      move(f, h);
      const double q = (plus(position, rec->column) - minus(position, rec->column)) / (2.0 * h);
      EXPECT_NEAR(hessian(rec->column, 2 + f), q, 1e-4 * (1.0 + std::fabs(q)))
          << "equation " << position << " set freedom " << f;
      EXPECT_EQ(hessian(2 + f, rec->column), hessian(rec->column, 2 + f));
    }
  }
  dimension_system.move_to_set(e, nullptr);
}

TEST_F(ParametricRowTest, ATangencyThatAFixedCoincidentPointImpliesKeepsOnlyItsNormalCondition) {
  // The arc (t, t^2 / 4) tangent to the fixed line y = 0, its help point at t = 0; a fixed point Q of
  // the subdiagram's coincidence with the arc at parameter u.
  struct Case {
    const char* name;
    double qx, qy, u;
    bool implied;
  };
  const Case cases[] = {
      {"the point on the line at the tangency's parameter", 0.0, 0.0, 0.0, true},
      {"the coincidence elsewhere on the curve", 1.0, 0.25, 1.0, false},
      {"the point off the line", 0.0, 0.5, 0.0, false},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* g = arc();
    ZRV2_g_node* l = line(0.0, 0.0, 0.0);
    ZRV2_g_node* q = point(c.qx, c.qy);
    l->fixity = kFixityFixed;
    q->fixity = kFixityFixed;
    free_record(g, 0);
    const auto with_help_point = [&](int kind, ZRV2_g_node* a, double t) {
      auto* holder = new ZRV2_help_point_dimension(kind);
      auto h = ZRV2_help_point::construct_on_geometry(g->geometry_object(), 0, context());
      h->set_parameter(t);
      holder->set_help_point_b(h.release(), g->geometry_object());
      auto* d = new ZRV2_d_node(holder, a, g, &dims, kind, nullptr, 0);
      d->d_flags |= 0x20u;  // its ends carry help points
      EXPECT_NE(zrv2_find_or_make_p_node(&dimension_system, static_cast<ZRV2_ap_node*>(d->second_link())), nullptr);
      return d;
    };
    ZRV2_d_node* tangent = with_help_point(TANGENT, l, 0.0);
    ZRV2_d_node* on_curve = with_help_point(COINCIDENT, q, c.u);
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(on_curve, 1));
    on_curve->source_node = sub.constraint_records.back().get();
    ZRV2_parametric_row* row = make_row(tangent);
    EXPECT_EQ(row->main_dropped, c.implied ? 1 : 0) << c.name;
    EXPECT_EQ(row->entry_count(), c.implied ? 1 : 2) << c.name;
    if (c.implied) {
      // Only the parameter's normal condition: the arc's tangent along the line, 0 at t = 0.
      ASSERT_EQ(row->number_parameters(3, nullptr), 1);
      EXPECT_EQ(row->main_position(), -1);
      const zrv2_vector r = residual_vector(row, 1);
      EXPECT_NEAR(r[0], 0.0, 1e-12) << c.name;
      row->record(1)->parameter = 0.5;
      EXPECT_GT(std::fabs(residual_vector(row, 1)[0]), 1e-3) << c.name;
    }
    sub.delete_rows();
    sub.constraint_records.clear();
  }
}

TEST_F(ParametricRowTest, EndTestAgainstACircleAndAnotherCurve) {
  ZRV2_g_node* arc_node = arc();
  ZRV2_geometry* curve = arc_node->geometry_object();
  // Same parameter: at the end whatever the other geometry.
  EXPECT_TRUE(ZRV2_end_tangent_row::end_test(curve, point(9.0, 9.0)->geometry_object(), 2.0, 2.0));
  ZRV2_geometry* near = circle(3.0, 0.0, 1.2)->geometry_object();
  EXPECT_TRUE(ZRV2_end_tangent_row::end_test(curve, near, 1.8, 2.0));
  EXPECT_FALSE(ZRV2_end_tangent_row::end_test(curve, near, -1.0, 2.0));
  // Against a curve: the tangent keeps its direction between the end and the current parameter.
  ZRV2_geometry* other = ellipse(0.0, 5.0, 0.0, 2.0, 1.0)->geometry_object();
  EXPECT_TRUE(ZRV2_end_tangent_row::end_test(curve, other, -1.0, 2.0));
  EXPECT_FALSE(ZRV2_end_tangent_row::end_test(curve, point(0, 0)->geometry_object(), 1.0, 2.0));
  // Against a line: the end counts when it lies in the window around the point where the line
  // touches the curve. On the S-curve (t, t^3) on [-2, 2] the line y = 12 x - 16 touches at the upper
  // end; y = 3 x + 2 touches at -1, whose window ends at the turning point 1 of the contact.
  CubicArc cubic(dimension_system.counts.state(), context());
  ZRV2_geometry* at_end = line(2.0, 8.0, std::atan2(12.0, 1.0))->geometry_object();
  ZRV2_geometry* inside = line(-1.0, -1.0, std::atan2(3.0, 1.0))->geometry_object();
  EXPECT_TRUE(ZRV2_end_tangent_row::end_test(&cubic, at_end, 1.5, 2.0));
  EXPECT_FALSE(ZRV2_end_tangent_row::end_test(&cubic, inside, -0.5, 2.0));
}

TEST_F(ParametricRowTest, ASnapshotPutsHelpParametersBackOffTheDiscontinuityTheAttemptLeftThemOn) {
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  ZRV2_g_node* f = ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
  ZRV2_d_node* d = constraint(e, f, DISTANCE, 1.0);
  ZRV2_parametric_row* row = make_row(d);
  row->record(0)->parameter = 0.25;
  row->record(1)->parameter = 1.5;
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  EXPECT_EQ(snapshot.parameter_count, 2);

  ZRV2_discontinuity corner(e->geometry_object(), 1);
  row->record(0)->parameter = 2.0;
  row->record(0)->attach(&corner);
  row->record(1)->parameter = -1.0;
  ASSERT_EQ(corner.user_count(), 1u);
  snapshot.restore(&sub, dimension_system.counts.state(), 1);
  EXPECT_EQ(row->record(0)->parameter, 0.25);
  EXPECT_EQ(row->record(1)->parameter, 1.5);
  EXPECT_EQ(row->record(0)->discontinuity, nullptr);
  EXPECT_EQ(corner.user_count(), 0u);
}

// A curve touching a fixed line at an interpolation condition: one measure of the tangent's turn
// from the line, and the curve parameter pinned at the condition's parameter; no distance equation.
TEST_F(ParametricRowTest, FixedLineTangentRowTurnsTheTangentOntoTheLineAtTheConditionParameter) {
  ZRV2_g_node* arc_node = arc();
  // The arc (t, t^2 / 4) at t = 1 passes (1, 0.25) along (1, 0.5): the line through there touches it.
  ZRV2_g_node* touching = line(1.0, 0.25, std::atan2(0.5, 1.0));
  const int columns = free_record(arc_node, free_record(touching, 0));
  ZRV2_d_node* d = constraint(touching, arc_node, TANGENT, 0.0);
  c_record(d, 3);
  ZRV2_ic_node condition;
  condition.set_parameter(1.0);
  auto* row = new ZRV2_fixed_pl_tangent_row(0, d, &sub.rows, pool(), &condition);
  EXPECT_EQ(row->row_type(), kRowFixedPlTangent);
  EXPECT_EQ(row->record(1)->fix_at_limit, 0u);
  ASSERT_EQ(row->entry_count(), 2);
  ASSERT_EQ(row->number_parameters(columns, nullptr), 1);
  row->record(1)->parameter = 1.0;
  zrv2_vector r = residual_vector(row, 2);
  EXPECT_NEAR(r[0], 0.0, 1e-12);
  EXPECT_NEAR(r[1], 0.0, 1e-12);
  // Off the condition's parameter the pin measures the gap; the tangent there turns from the line.
  row->record(1)->parameter = 1.4;
  r = residual_vector(row, 2);
  EXPECT_NEAR(r[1], 0.4 * row->end_context(1)->parameter_scale, 1e-12);
  EXPECT_GT(std::fabs(r[0]), 1e-3);
  expect_jacobian_matches(row, touching, arc_node, 2, columns + 1, "fixed_pl");
}

// Under the freedom analysis each free help parameter is asked through its auxiliary freedom: one
// made in the collector's list when the end has no help point, else the help point's record (made
// on first use); a held help point is no freedom, so its record is fixed and takes no column.
TEST_F(ParametricRowTest, HelpParameterColumnsFollowTheFreedomAnalysisCollector) {
  enum HelpPoint { kNone, kFree, kHeld };
  struct Case {
    const char* name;
    HelpPoint help_point;
    int columns_given;
  } cases[] = {{"no help point", kNone, 1}, {"free help point", kFree, 1}, {"held help point", kHeld, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_foa_processor processor(&dimension_system.statistics, context(), &dimension_system);
    ZRV2_foa_collector collector(&processor, &processor.independent_freedoms);
    ZRV2_g_node* p = point(4.5, 5.0);
    ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
    const int columns = free_record(e, free_record(p, 0));
    ZRV2_d_node* d = constraint(p, e, DISTANCE, 1.0);
    ZRV2_p_node* help = nullptr;
    if (c.help_point != kNone) {
      help = zrv2_find_or_make_p_node(&dimension_system, d->second_link());
      ASSERT_NE(help, nullptr);
      help->fixity = c.help_point == kHeld ? kFixityFixed : kFixityFree;
    }
    ZRV2_parametric_row* row = make_row(d);
    ASSERT_EQ(row->number_parameters(columns, &collector), c.columns_given);
    // The point's end has no help parameter to ask; the ellipse's end was asked once.
    ASSERT_EQ(collector.count(), 1u);
    EXPECT_EQ(collector.record_at(0), row->record(1));
    ZRV2_foa_freedom_node* f = collector.freedom_at(0);
    ASSERT_NE(f, nullptr);
    ZRV2_foa_auxiliary_freedom_node* aux = f->as_auxiliary();
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->constraint_node, d);
    EXPECT_EQ(aux->end, 1);
    EXPECT_EQ(aux->help_point, help);
    EXPECT_EQ(collector.made_here(f), help == nullptr);
    if (help != nullptr) {
      EXPECT_NE(help->foa_data, nullptr);
    }
    if (c.columns_given == 1) {
      EXPECT_EQ(row->record(1)->column, columns);
      EXPECT_EQ(row->record(1)->fixed, 0u);
    } else {
      EXPECT_EQ(row->record(1)->column, -2);
      EXPECT_EQ(row->record(1)->fixed, 1u);
      EXPECT_EQ(f->state, kFoaFixed);
    }
    sub.delete_rows();
  }
}

}  // namespace
}  // namespace rows_test

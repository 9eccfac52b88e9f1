// Equation, non-linear equation and inequality rows: residuals and Jacobian entries against
// difference quotients, the unit scaling of angle variables, the tolerance tests, and the activation
// of inequalities with their companion rows.

#include <cmath>
#include <vector>

#include "numeric/equation_rows.h"
#include "numeric/row_list.h"
#include "rows_fixture.h"
#include "support/inequality_bounds.h"

namespace rows_test {
namespace {

// The application's non-linear equation x^2 - 4 over `g_x`; it fails for x above `g_fail_above`.
ZRV2_variable_g_node* g_x = nullptr;
// The default of 1e300 keeps the failure branch out of reach for the values used here; a test
// lowers it below x to make the callback fail.
double g_fail_above = 1e300;
// On failure the callback returns without writing *out, so any number the caller then sees comes
// from the equation's own fallback and not from here.
int nl_residual(void*, double* out) {
  if (g_x == nullptr || g_x->value > g_fail_above) return ZRV_EQUATION_FAIL;
  *out = g_x->value * g_x->value - 4.0;
  return ZRV_EQUATION_OK;
}
// Answers 1, which ZRV2_equation::refresh_type turns into kNonLinear; nonlinear() relies on it.
int nl_type(void*) { return 1; }
double app_constant(void*) { return 4.0; }

using Bounds = zrv_test::InequalityBounds;
// This is a reference, so assigning to g_bounds writes into the shared object and does not rebind
// the name.
Bounds& g_bounds = zrv_test::inequality_bounds();
constexpr auto* minimum = &zrv_test::inequality_minimum;
constexpr auto* maximum = &zrv_test::inequality_maximum;

class EquationRowsTest : public RowsFixture {
 protected:
  EquationRowsTest() {
    app.table().equation_residual = nl_residual;
    app.table().equation_type = nl_type;
    app.table().equation_constant_value = app_constant;
    app.table().inequality_minimum = minimum;
    app.table().inequality_maximum = maximum;
    app.register_with(system);
  }
  // The globals outlive the fixture, while g_x points at a node made for one test. Both are reset
  // so that the next test starts without a stale variable or a lowered failure limit.
  ~EquationRowsTest() override {
    g_x = nullptr;
    g_fail_above = 1e300;
  }
  ZRV2_e_node* nonlinear() {
    ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
    e->set_kit_context(context());
    return e;
  }
  // The bounds are written before the node is built, so they are in place if its constructor asks
  // for them. There is one shared set: a later call replaces the bounds that earlier inequalities
  // were made with.
  ZRV2_inequality_e_node* inequality(Bounds b) {
    g_bounds = b;
    return new ZRV2_inequality_e_node(&token, &equations, pool(), context());
  }
  // Residual of the row's one equation as it writes it.
  static double residual_of(ZRV2_matrix_row* row, int n = 1) {
    // `n` must be larger than the row's first equation index, since the row writes at that index:
    // a row numbered 1 needs n = 2.
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r[row->first_equation_index()];
  }
  int token = 0;
};

// The constant is the stored value plus the offset, 2.5 + 0.5 = 3.0. With read_from_owner set, the
// application's 4.0 replaces the 2.5, giving 4.5. With kConstantCached cleared the answer is also
// 4.5, although read_from_owner is back at 0.
TEST_F(EquationRowsTest, EquationRecordConstantResidualAndType) {
  ZRV2_equation stored(2.5, &token);
  stored.offset = 0.5;
  EXPECT_DOUBLE_EQ(stored.constant_value(context()), 3.0);
  context()->read_from_owner = 1;
  EXPECT_DOUBLE_EQ(stored.constant_value(context()), 4.5);  // the application's constant plus the offset
  context()->read_from_owner = 0;
  stored.flags &= static_cast<unsigned char>(~ZRV2_equation::kConstantCached);
  EXPECT_DOUBLE_EQ(stored.constant_value(context()), 4.5);
  // The type depends on the same flag: without kConstantCached the application's answer decides,
  // with it the equation counts as linear.
  EXPECT_EQ(stored.refresh_type(context()), ZRV2_equation::kNonLinear);
  stored.flags |= ZRV2_equation::kConstantCached;
  EXPECT_EQ(stored.refresh_type(context()), ZRV2_equation::kLinear);

  // Residuals: the application's value, 1.0 and 0 when it fails or the equation is internal.
  ZRV2_e_node* e = nonlinear();
  // At x = 3 the callback gives 9 - 4 = 5.
  g_x = variable(3.0);
  double r = 0.0;
  EXPECT_EQ(e->equation->residual(&r, context()), 1);
  EXPECT_DOUBLE_EQ(r, 5.0);
  // Now x = 3 lies above the limit and the callback fails. residual() answers 0 but still stores
  // 1.0, so a caller that ignores the answer does not read a solved equation.
  g_fail_above = 1.0;
  EXPECT_EQ(e->equation->residual(&r, context()), 0);
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_DOUBLE_EQ(e->equation->residual_value(context()), 1.0);
  g_fail_above = 1e300;
  e->equation->flags |= ZRV2_equation::kProfileOwned;
  EXPECT_EQ(e->equation->residual(&r, context()), 0);
  EXPECT_DOUBLE_EQ(r, 1.0);
  // A null output pointer is accepted here, and the answer is still 0.
  EXPECT_EQ(e->equation->residual(nullptr, context()), 0);
}

TEST_F(EquationRowsTest, LinearRowMatchesDifferenceQuotients) {
  // 2 p - q + 3 = 0 over p (column 0) and q (column 1).
  ZRV2_variable_g_node* p = variable(1.0);
  ZRV2_variable_g_node* q = variable(4.0);
  ZRV2_e_node* e = linear(3.0);
  p->add_equation_term(e, 2.0);
  q->add_equation_term(e, -1.0);
  record(p, {0});
  record(q, {1});
  // The record is made before the row, because constructing the row is what fills in the record's
  // row pointer, as the next check shows.
  ZRV2_subdiagram_c_record* rec = c_record(e);
  auto* row = new ZRV2_equation_row(0, e, &sub.rows, pool());
  EXPECT_EQ(rec->row, row);
  EXPECT_EQ(row->row_type(), kRowEquation);
  // 2 * 1 - 4 + 3 = 1.
  EXPECT_DOUBLE_EQ(residual_of(row), 1.0);
  zrv2_matrix j = jacobian(1, 2);
  zrv2_vector s = limits(2);
  row->add_jacobian(j, s);
  // The equation is linear, so a forward difference has no truncation error whatever the step.
  // Only rounding remains, far below the 1e-6 allowed.
  const double h = 1e-6;
  for (auto [v, k] : {std::pair{p, 0}, std::pair{q, 1}}) {
    const double r0 = residual_of(row);
    v->value += h;
    const double fd = (residual_of(row) - r0) / h;
    v->value -= h;
    EXPECT_NEAR(j(0, k), fd, 1e-6) << "column " << k;
  }
  EXPECT_EQ(s[0], 1e9);  // length variables leave the step limits alone
  // The Jacobian adds: a second call doubles the entries.
  row->add_jacobian(j, s);
  EXPECT_DOUBLE_EQ(j(0, 0), 4.0);
}

TEST_F(EquationRowsTest, LinearJacobianUnitsAndFixedFreedoms) {
  struct Case {
    const char* name;
    int angular;
    double rotation_scale;
    double size_scale;
    int column;
    double expected;  // entry of the coefficient 3
    double limit;     // step limit of the column after the call
  };
  constexpr double kEighth = 0.39269908169872414;
  // The entry is the coefficient divided by both scales: 3 / (2 * 4) = 0.375. For an angle
  // variable it is also multiplied by the angle scale, 3 * 5 / 2 = 7.5, and the column's step
  // limit drops from 1e9 to kEighth times the rotation scale.
  const Case cases[] = {
      {"plain length variable", 0, 1.0, 1.0, 0, 3.0, 1e9},
      {"rotation and size scales divide", 0, 2.0, 4.0, 0, 3.0 / 8.0, 1e9},
      {"angle variable takes the angle scale and a set limit", 1, 2.0, 1.0, 0, 3.0 * 5.0 / 2.0, 2.0 * kEighth},
      {"fixed freedom adds nothing", 0, 1.0, 1.0, -1, 0.0, 1e9},
  };
  for (const Case& c : cases) {
    ZRV2_variable_g_node* x = variable(1.0);
    x->angular = c.angular;
    // The angle scale is set in every case but must affect only the angular one; the plain cases
    // would show it if it leaked into their entries.
    x->solve_state()->angle_scale = 5.0;
    ZRV2_e_node* e = linear(0.0);
    x->add_equation_term(e, 3.0);
    // A column of -1 marks a freedom that is held fixed, and the row has to skip it instead of
    // writing at that index.
    ZRV2_subdiagram_g_record* r = record(x, {c.column});
    r->derivative_context->length_scale = c.rotation_scale;
    r->derivative_context->size_scale = c.size_scale;
    auto* row = new ZRV2_equation_row(0, e, &sub.rows, pool());
    zrv2_matrix j = jacobian(1, 1);
    zrv2_vector s = limits(1);
    row->add_jacobian(j, s);
    EXPECT_DOUBLE_EQ(j(0, 0), c.expected) << c.name;
    EXPECT_DOUBLE_EQ(s[0], c.limit) << c.name;
    // The angle equation's residual is a length too.
    x->value = 2.0;
    // The residual is 3 * 2 = 6, and 6 * 5 = 30 for the angle variable, so residual and Jacobian
    // carry the same angle scale.
    EXPECT_DOUBLE_EQ(residual_of(row), c.angular != 0 ? 6.0 * 5.0 : 6.0) << c.name;
    x->solve_state()->angle_scale = 1.0;
    // Each case uses row 0 and column 0 again, so the rows and records of the previous one have to
    // go first.
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(EquationRowsTest, LinearToleranceFactorAndAngularTest) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> terms;  // coefficient, value
    int angular;
    double constant;
    double residual;
    int satisfied;
  };
  // Tolerances: linear 0.01, angular 0.001.
  const Case cases[] = {
      // Two non-zero small terms and the constant: F = sqrt(3).
      {"small terms: F is sqrt(terms + 1)", {{0.5, 0.5}, {-0.5, 0.5}}, 0, 0.25, 0.0172, 1},
      {"small terms: just above F t_l", {{0.5, 0.5}, {-0.5, 0.5}}, 0, 0.25, 0.0174, 0},
      {"no non-zero term: F is 1", {{2.0, 0.0}}, 0, 0.0, 0.0099, 1},
      {"large term widens F", {{1.0, 99.0}}, 0, -99.0, 0.09, 1},
      {"angle variables only use t_a", {{1.0, 0.0}}, 1, 0.0, 0.002, 0},
  };
  for (const Case& c : cases) {
    ZRV2_e_node* e = linear(c.constant);
    for (auto [coefficient, value] : c.terms) {
      ZRV2_variable_g_node* v = variable(value);
      // The choice between the linear and the angular test is driven here through length_valued;
      // the variable's `angular` field is not touched.
      v->length_valued = c.angular != 0 ? 0 : 1;
      v->add_equation_term(e, coefficient);
    }
    ZRV2_equation_row row(0, e, nullptr, pool());
    // The residual is written by hand, so only the tolerance rule is tested; the terms matter just
    // for the size of F.
    zrv2_vector r = residuals(1);
    r[0] = c.residual;
    EXPECT_EQ(row.is_satisfied(r, 0.01, 0.001), c.satisfied) << c.name;
    row.unlink();
  }
}

TEST_F(EquationRowsTest, NonLinearRowUsesTheApplicationAndCountsFailureAsOne) {
  ZRV2_variable_g_node* x = variable(3.0);
  g_x = x;
  ZRV2_e_node* e = nonlinear();
  ASSERT_EQ(e->is_linear(), 0);
  x->add_equation_term(e, 1.0);
  // Row 1 and column 2 are deliberately not zero, so an entry written without the row or column
  // offset would land in the wrong place.
  ZRV2_subdiagram_g_record* r = record(x, {2});
  r->derivative_context->length_scale = 2.0;
  auto* row = new ZRV2_nl_equation_row(1, e, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowNlEquation);
  EXPECT_DOUBLE_EQ(residual_of(row, 2), 5.0);
  zrv2_matrix j = jacobian(2, 3);
  zrv2_vector s = limits(3);
  row->add_jacobian(j, s);
  EXPECT_NEAR(j(1, 2), 6.0 / 2.0, 1e-5);  // d(x^2)/dx / rotation scale
  int count = 0;
  // The -9 fill differs from every real column and from the -1 of a fixed freedom.
  int columns[4] = {-9, -9, -9, -9};
  row->collect_variables(&count, columns);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(columns[0], 2);
  zrv2_matrix hessian = jacobian(3, 3);
  zrv2_vector v(3);
  row->add_second_derivatives(hessian, v, 0);
  // The second derivative of x^2 is 2, and the length scale divides once for each differentiation:
  // 2 / (2 * 2) = 0.5.
  EXPECT_NEAR(hessian(2, 2), 2.0 / 4.0, 1e-3);
  zrv2_vector res = residuals(2);
  res[1] = 0.009;
  EXPECT_EQ(row->is_satisfied(res, 0.01, 0.0), 1);
  res[1] = 0.01;
  EXPECT_EQ(row->is_satisfied(res, 0.01, 0.0), 0);  // strict
  // A failing application residual is 1.0, never a met equation.
  g_fail_above = 2.0;
  EXPECT_DOUBLE_EQ(residual_of(row, 2), 1.0);
  EXPECT_EQ(row->involves_geometry(x), 1);
  EXPECT_EQ(row->involves_geometry(variable(0.0)), 0);
}

TEST_F(EquationRowsTest, InequalityJacobianByBoundSide) {
  struct Case {
    const char* name;
    Bounds bounds;
    double x;
    double entry;
  };
  // The entry keeps the sign of the coefficient except below the minimum, where it flips: there
  // the residual grows as x falls. Without a violated bound the plain coefficient is used.
  const Case cases[] = {
      {"inside the bounds", {true, -1.0, true, 1.0}, 0.0, 1.0},
      {"above the maximum", {true, -1.0, true, 1.0}, 2.0, 1.0},
      {"below the minimum", {true, -1.0, true, 1.0}, -2.0, -1.0},
      {"no bounds", {}, 7.0, 1.0},
  };
  for (const Case& c : cases) {
    ZRV2_inequality_e_node* e = inequality(c.bounds);
    ZRV2_variable_g_node* v = variable(c.x);
    v->add_equation_term(e, 1.0);
    record(v, {0});
    auto* row = new ZRV2_inequality_row(e, &sub.inequalities, pool());
    // A new inequality row is inactive, which is stored as a count of -1 but reported as 0 active
    // equations, so sums over rows are not reduced by it.
    EXPECT_EQ(row->equation_count, -1) << c.name;
    EXPECT_EQ(row->active_equation_count(), 0) << c.name;
    // The row is activated by hand, setting the count and number that zrv2_activate_inequalities
    // would otherwise assign.
    row->equation_count = 1;
    row->set_first_equation(0);
    zrv2_matrix j = jacobian(1, 1);
    zrv2_vector s = limits(1);
    row->add_jacobian(j, s);
    EXPECT_DOUBLE_EQ(j(0, 0), c.entry) << c.name;
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(EquationRowsTest, InequalityOverAnAngleVariableIsNotScaledAsAnAngleEquation) {
  ZRV2_inequality_e_node* e = inequality({false, 0.0, true, 1.0});
  ZRV2_variable_g_node* v = variable(3.0);
  v->angular = 1;
  v->add_equation_term(e, 1.0);
  v->solve_state()->angle_scale = 5.0;
  auto* row = new ZRV2_inequality_row(e, &sub.inequalities, pool());
  row->equation_count = 1;
  // 3 - 1 = 2: the excess over the maximum is not multiplied by the angle scale of 5, unlike the
  // residual of a linear equation over an angle variable.
  EXPECT_DOUBLE_EQ(residual_of(row), 2.0);
  v->solve_state()->angle_scale = 1.0;
}

TEST_F(EquationRowsTest, InequalityViolationIsStrictBeyondTheTolerance) {
  ZRV2_inequality_e_node* e = inequality({true, 1.0, false, 0.0});
  ZRV2_variable_g_node* v = variable(0.0);
  v->add_equation_term(e, 1.0);
  e->bound_tolerance = 0.25;
  ZRV2_inequality_row row(e, nullptr, pool());
  // 0.75 is exact in binary, so this value sits precisely on the limit, and the nextafter value
  // below is the smallest possible step beyond it.
  v->value = 1.0 - 0.25;
  EXPECT_EQ(row.is_violated(), 0);
  v->value = std::nextafter(0.75, 0.0);
  EXPECT_EQ(row.is_violated(), 1);
  v->value = 5.0;
  EXPECT_EQ(row.is_violated(), 0);
  // A forced row counts as violated even at x = 5, well inside its bound.
  row.forced = 1;
  EXPECT_EQ(row.is_violated(), 1);
  row.unlink();
}

TEST_F(EquationRowsTest, InequalityOscillationCount) {
  ZRV2_inequality_e_node* e = inequality({});
  ZRV2_inequality_row row(e, nullptr, pool());
  // The states alternate 1, 0, 1 and so on, starting against an initial state of 0, so every pass
  // is a change. The check before the last pass sees ten changes and is still calm; the eleventh
  // tips it over.
  for (int pass = 0; pass < 11; ++pass) {
    EXPECT_EQ(row.is_oscillating(), 0) << pass;
    EXPECT_EQ(row.record_state((pass + 1) % 2), 1) << pass;
  }
  EXPECT_EQ(row.switch_count, 11);
  EXPECT_EQ(row.is_oscillating(), 1);
  // Forcing the row overrides the oscillation answer.
  row.forced = 1;
  EXPECT_EQ(row.is_oscillating(), 0);
  row.forced = 0;
  EXPECT_EQ(row.record_state(row.last_state), 0);  // unchanged: the count restarts
  EXPECT_EQ(row.switch_count, 0);
  EXPECT_EQ(row.is_oscillating(), 0);
  row.unlink();
}

TEST_F(EquationRowsTest, ActivationMovesTheCompanionWithTheInequality) {
  // x <= 1 and the linear equation x - 3 = 0 share x: the equation's row is the companion.
  ZRV2_inequality_e_node* bound = inequality({false, 0.0, true, 1.0});
  ZRV2_variable_g_node* x = variable(0.0);
  x->add_equation_term(bound, 1.0);
  ZRV2_e_node* equation = linear(-3.0);
  x->add_equation_term(equation, 1.0);
  // The variable has to be a pass-through between the two equations, or the inequality would have
  // no companion to find.
  ASSERT_EQ(x->is_pass_through(), 1);
  record(x, {0});
  c_record(equation);
  c_record(bound);
  // The companion starts in the passive list with an inactive index, so activation has to change
  // both its list and its number.
  auto* companion = new ZRV2_equation_row(0, equation, &sub.rows_second, pool());
  companion->set_equation_index(0, kEquationInactive);
  auto* row = new ZRV2_inequality_row(bound, &sub.inequalities, pool());
  ZRV2_variable_g_node* seen = nullptr;
  EXPECT_EQ(row->companion_row(&seen), companion);
  EXPECT_EQ(seen, x);

  // Inside the bound: the passive companion reports its value (x := 3), which violates the bound.
  int total = -1;
  // The arguments are four main equations, no opening pass and ten columns. The companion becomes
  // equation 4 and the inequality 5, so the total is 6; the answer 1 reports that something
  // changed.
  EXPECT_EQ(zrv2_activate_inequalities(&sub, 4, 0, 10, &total), 1);
  EXPECT_DOUBLE_EQ(x->value, 3.0);
  EXPECT_EQ(companion->owner_list, &sub.rows);
  EXPECT_EQ(companion->first_equation_index(), 4);
  EXPECT_EQ(row->equation_count, 1);
  EXPECT_EQ(row->first_equation_index(), 5);
  EXPECT_EQ(total, 6);
  // Too few columns for the equations.
  EXPECT_EQ(zrv2_activate_inequalities(&sub, 4, 0, 5, &total), 2);

  // Back within the bound on an opening pass: the companion goes back to the passive list.
  x->value = 0.0;
  EXPECT_EQ(zrv2_activate_inequalities(&sub, 4, 1, 10, &total), 1);
  EXPECT_EQ(companion->owner_list, &sub.rows_second);
  EXPECT_EQ(companion->first_equation_index(), -1);
  EXPECT_EQ(row->equation_count, -1);
  EXPECT_EQ(total, 4);
}

// One activation pass over x <= 5 (or x <= 1) with E = 4 main equations, the companion x - 3 = 0
// starting in the main list where it has one: what the pass answers and where each row ends up.
TEST_F(EquationRowsTest, ActivationPassRules) {
  enum Where { kNone, kMain, kPassive };
  struct Case {
    const char* name;
    double x;
    double maximum;
    bool companion;
    int opening;
    int last_state;
    int switch_count;
    // 0 means nothing changed, 1 that a row moved or the state changed, and 3 that the inequality
    // oscillates.
    int answer;
    Where companion_in;
    // Ignored where the case has no companion.
    int companion_index;
    int inequality_count;
    int total;
  };
  // With x = 0 the companion's residual is -3, so it stays and gets number 4, total 5. In the
  // oscillation case the stored state 0 turns into violated as the eleventh change, which gives 3;
  // with last_state 1 the same violation is no change and gives 0.
  const Case cases[] = {
      {"a satisfied companion leaves for the passive list", 3.0, 5.0, true, 0, 0, 0, 1, kPassive, -1, -1, 4},
      {"an unsatisfied companion stays, behind the main equations", 0.0, 5.0, true, 0, 0, 0, 0, kMain, 4, -1, 5},
      {"an opening pass moves it whatever its residual", 0.0, 5.0, true, 1, 0, 0, 1, kPassive, -1, -1, 4},
      {"violated alone: the inequality takes the next number", 3.0, 1.0, false, 0, 1, 0, 0, kNone, 0, 1, 5},
      {"a state change after ten changes oscillates", 3.0, 1.0, false, 0, 0, 10, 3, kNone, 0, 1, 5},
      {"a satisfied one that was violated reports the change", 0.0, 1.0, false, 0, 1, 0, 1, kNone, 0, -1, 4},
  };
  for (const Case& c : cases) {
    ZRV2_inequality_e_node* bound = inequality({false, 0.0, true, c.maximum});
    ZRV2_variable_g_node* x = variable(c.x);
    x->add_equation_term(bound, 1.0);
    ZRV2_equation_row* companion = nullptr;
    if (c.companion) {
      ZRV2_e_node* equation = linear(-3.0);
      x->add_equation_term(equation, 1.0);
      c_record(equation);
      companion = new ZRV2_equation_row(0, equation, &sub.rows, pool());
    }
    record(x, {0});
    c_record(bound);
    auto* row = new ZRV2_inequality_row(bound, &sub.inequalities, pool());
    row->last_state = c.last_state;
    row->switch_count = c.switch_count;
    // These tolerances decide whether the companion counts as satisfied: a residual of 0 at x = 3
    // does, -3 at x = 0 does not.
    sub.tight_linear_tolerance = 1e-9;
    sub.tight_angular_tolerance = 1e-9;
    int total = -1;
    EXPECT_EQ(zrv2_activate_inequalities(&sub, 4, c.opening, 10, &total), c.answer) << c.name;
    EXPECT_EQ(total, c.total) << c.name;
    EXPECT_EQ(row->equation_count, c.inequality_count) << c.name;
    if (c.inequality_count > 0) {
      // The active inequality is numbered last, so its index is one below the total.
      EXPECT_EQ(row->first_equation_index(), c.total - 1) << c.name;
    }
    if (companion != nullptr) {
      EXPECT_EQ(companion->owner_list, c.companion_in == kMain ? &sub.rows : &sub.rows_second) << c.name;
      EXPECT_EQ(companion->first_equation_index(), c.companion_index) << c.name;
    }
    sub.delete_rows();
  }
}

TEST_F(EquationRowsTest, ValueHandOverAndOverDefinitionMarks) {
  ZRV2_variable_g_node* x = variable(0.0);
  ZRV2_variable_g_node* y = variable(2.0);
  ZRV2_e_node* e = linear(-8.0);  // 2 x + y - 8 = 0
  x->add_equation_term(e, 2.0);
  y->add_equation_term(e, 1.0);
  // Only x gets a record; y is left out so that the marking below can be seen to skip it.
  record(x, {0});
  auto* row = new ZRV2_equation_row(0, e, &sub.rows, pool());
  // The row solves its equation for the given variable with the others held: x = (8 - 2) / 2 = 3.
  row->report_value(x);
  EXPECT_DOUBLE_EQ(x->value, 3.0);
  row->report_value(nullptr);  // a null variable is ignored
  row->mark_nodes_solved();
  EXPECT_EQ(e->status, OVER_DEF);
  EXPECT_EQ(x->status, OVER_DEF);
  EXPECT_NE(y->status, OVER_DEF);  // not a geometry of the subdiagram

  // An over-defined inequality marks itself and its variable, whether or not the variable is a
  // geometry of the subdiagram.
  ZRV2_inequality_e_node* bound = inequality({true, 0.0, false, 0.0});
  ZRV2_variable_g_node* z = variable(1.0);
  z->add_equation_term(bound, 1.0);
  ZRV2_inequality_row limit(bound, &sub.inequalities, pool());
  limit.mark_nodes_solved();
  EXPECT_EQ(bound->status, OVER_DEF);
  EXPECT_EQ(z->status, OVER_DEF);
  // The row is a local object linked into the subdiagram's list, so it is taken out before it goes
  // out of scope.
  limit.unlink();
}

}  // namespace
}  // namespace rows_test

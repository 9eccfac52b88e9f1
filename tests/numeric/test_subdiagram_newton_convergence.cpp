// Convergence test, residual norm and inequality activation of the subdiagram, and the number-only
// step rules of the Newton iteration (jiggle offsets, radius floor, per-variable clipping).

#include <cmath>

#include "interface/manager_globals.h"
#include "numeric/equation_rows.h"
#include "numeric/newton_step_rules.h"
#include "numeric/row_list.h"
#include "rows_fixture.h"
#include "zrv/zrv.h"

namespace rows_test {
namespace {

// The application's inequality: no minimum, maximum 1.
int no_minimum(double*, void*) { return 0; }
int maximum_one(double* out, void*) {
  *out = 1.0;
  return 1;
}

class SubdiagramConvergenceTest : public RowsFixture {
 protected:
  SubdiagramConvergenceTest() {
    app.table().inequality_minimum = no_minimum;
    app.table().inequality_maximum = maximum_one;
    app.register_with(system);
    sub.context = context();
    sub.counts = &dimension_system.counts;
  }
  ZRV2_inequality_e_node* upper_bound() { return new ZRV2_inequality_e_node(&token, &equations, pool(), context()); }
  // The row of the linear equation x - c = 0 over x (column 0), numbered as equation `index`.
  ZRV2_matrix_row* equation_row(ZRV2_variable_g_node* x, double c, int index) {
    ZRV2_e_node* e = linear(-c);
    x->add_equation_term(e, 1.0);
    c_record(e);
    auto* row = new ZRV2_equation_row(0, e, &sub.rows, pool());
    row->set_equation_index(0, index);
    return row;
  }
  int token = 0;
};

TEST_F(SubdiagramConvergenceTest, TightAndCoarseTolerances) {
  const double linear = context()->linear_resolution;
  ZRV2_variable_g_node* x = variable(3.0 + 0.1 * linear);
  record(x, {0});
  equation_row(x, 3.0, 0);
  sub.numbered_equation_count = sub.equation_count = 1;
  sub.variable_count = 1;
  sub.tight_linear_tolerance = 1e-3 * linear;
  sub.tight_angular_tolerance = 1e-3 * linear;
  zrv2_vector f = residuals(1);
  EXPECT_NEAR(sub.residual_norm(f), 0.01 * linear * linear, 1e-6 * linear * linear);
  EXPECT_EQ(sub.is_converged(f, 0), 0);  // 0.1 L is above the tight tolerance
  // The coarse pair: the linear resolution, and the angular resolution times the solve state's angle
  // scale (the variable here is read as an angle, so the scale decides).
  EXPECT_EQ(sub.is_converged(f, 1), 0);
  dimension_system.counts.state()->angle_scale = linear / context()->angular_resolution;
  EXPECT_EQ(sub.is_converged(f, 1), 1);

  // A minimisation with dependence rows judges coarsely even when asked for the tight test.
  sub.minimise_requested = 1;
  EXPECT_EQ(sub.is_converged(f, 0), 0);  // no dependence rows yet

  x->value = 3.0 + 5.0 * linear;  // beyond L times the row's tolerance factor (about 2.4 here)
  sub.residual_norm(f);
  EXPECT_EQ(sub.is_converged(f, 1), 0);
}

TEST_F(SubdiagramConvergenceTest, EveryRowIsJudgedAndInactiveRowsAreSkipped) {
  ZRV2_variable_g_node* x = variable(1.0);
  ZRV2_variable_g_node* y = variable(5.0);
  record(x, {0});
  record(y, {1});
  equation_row(x, 1.0, 0);                         // satisfied
  ZRV2_matrix_row* off = equation_row(y, 2.0, 1);  // violated by 3
  sub.numbered_equation_count = sub.equation_count = 2;
  sub.variable_count = 2;
  sub.tight_linear_tolerance = sub.tight_angular_tolerance = 1e-12;
  zrv2_vector f = residuals(2);
  EXPECT_NEAR(sub.residual_norm(f), 9.0, 1e-12);
  EXPECT_EQ(sub.is_converged(f, 1), 0);
  // The violated row leaves the system: it neither writes a residual nor is judged.
  off->set_equation_index(0, kEquationInactive);
  f[1] = 7.0;  // a stale value is cleared by the refill
  EXPECT_NEAR(sub.residual_norm(f), 0.0, 1e-24);
  EXPECT_EQ(f[1], 0.0);
  EXPECT_EQ(sub.is_converged(f, 0), 1);
}

TEST_F(SubdiagramConvergenceTest, ActivationCountsTheInequalityAndItsDrivingRow) {
  sub.numbered_equation_count = 2;
  sub.variable_count = 4;
  zrv2_vector f = residuals(4);
  // Without inequalities the count falls back to the numbered block.
  sub.equation_count = 7;
  EXPECT_EQ(sub.activate_inequalities(f, 0), 0);
  EXPECT_EQ(sub.equation_count, 2);

  // x <= 1 with the passive equation x - 3 = 0 driving x.
  ZRV2_inequality_e_node* bound = upper_bound();
  ZRV2_variable_g_node* x = variable(0.0);
  x->add_equation_term(bound, 1.0);
  ZRV2_e_node* equation = linear(-3.0);
  x->add_equation_term(equation, 1.0);
  record(x, {0});
  c_record(equation);
  c_record(bound);
  auto* driving = new ZRV2_equation_row(0, equation, &sub.rows_second, pool());
  driving->set_equation_index(0, kEquationInactive);
  auto* row = new ZRV2_inequality_row(bound, &sub.inequalities, pool());

  EXPECT_EQ(sub.activate_inequalities(f, 0), 1);  // x := 3 violates the bound: both join
  EXPECT_EQ(sub.equation_count, 4);
  EXPECT_EQ(driving->first_equation_index(), 2);
  EXPECT_EQ(row->first_equation_index(), 3);
  EXPECT_EQ(sub.activate_inequalities(f, 0), 0);  // nothing changes on a second pass
  EXPECT_EQ(sub.equation_count, 4);
  // The active inequality writes its residual into the norm.
  zrv2_vector g = residuals(4);
  EXPECT_GT(sub.residual_norm(g), 0.0);

  // Too few variables for the active equations.
  sub.variable_count = 3;
  EXPECT_EQ(sub.activate_inequalities(f, 0), 2);
  sub.variable_count = 4;

  // Back inside the bound: the forced pass sends the driving row back to the passive list.
  x->value = 0.0;
  EXPECT_EQ(sub.activate_inequalities(f, 1), 1);
  EXPECT_EQ(sub.equation_count, 2);
  EXPECT_EQ(driving->owner_list, &sub.rows_second);
  EXPECT_EQ(row->equation_count, -1);
  EXPECT_NEAR(sub.residual_norm(g), 0.0, 1e-24);  // an inactive inequality writes nothing
}

// An inequality that kept switching is brought back with its driving row, numbered after the
// active equations. When the system it makes is rank deficient (the driving equation and the bound
// over one variable) the answer is 1 and nothing is kept active; alone over its variable it has
// full rank, and it is kept active from then on. An inactive inequality that did not switch stays
// out either way.
TEST_F(SubdiagramConvergenceTest, ViolatedSwitchingInequalitiesAreBroughtBack) {
  struct Case {
    const char* name;
    bool driven;
    int deficient;
    int equations;
    int kept;
  };
  const Case cases[] = {
      {"with its driving row: rank deficient", true, 1, 2, 0},
      {"alone over its variable: kept active", false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    sub.delete_rows();
    sub.numbered_equation_count = sub.equation_count = 0;
    sub.variable_count = 1;
    ZRV2_variable_g_node* x = variable(3.0);
    record(x, {0});
    ZRV2_inequality_e_node* bound = upper_bound();
    x->add_equation_term(bound, 1.0);
    c_record(bound);
    ZRV2_equation_row* driving = nullptr;
    if (c.driven) {
      ZRV2_e_node* equation = linear(-3.0);
      x->add_equation_term(equation, 1.0);
      c_record(equation);
      driving = new ZRV2_equation_row(0, equation, &sub.rows_second, pool());
      driving->set_equation_index(0, kEquationInactive);
    }
    auto* row = new ZRV2_inequality_row(bound, &sub.inequalities, pool());
    for (int i = 0; i < 12; ++i) row->record_state(i % 2);
    ASSERT_EQ(row->is_oscillating(), 1) << c.name;
    // A second inequality, over a variable of its own, that did not switch.
    ZRV2_inequality_e_node* calm_bound = upper_bound();
    variable(5.0)->add_equation_term(calm_bound, 1.0);
    c_record(calm_bound);
    auto* calm = new ZRV2_inequality_row(calm_bound, &sub.inequalities, pool());

    EXPECT_EQ(sub.reactivate_violated(0), c.deficient) << c.name;
    EXPECT_EQ(sub.equation_count, c.equations) << c.name;
    EXPECT_EQ(row->equation_count, 1) << c.name;
    EXPECT_EQ(row->first_equation_index(), c.equations - 1) << c.name;
    if (driving != nullptr) {
      EXPECT_EQ(driving->owner_list, &sub.rows) << c.name;
      EXPECT_EQ(driving->first_equation_index(), 0) << c.name;
    }
    EXPECT_EQ(row->forced, c.kept) << c.name;
    EXPECT_EQ(calm->equation_count, -1) << c.name;
    EXPECT_EQ(calm->forced, 0) << c.name;
  }
}

// The circles whose tangencies the coarse test still judges tightly: a circle that may not shrink
// to a point, whose radius freedom belongs to an inactive record and whose radius is below
// 2 x 1.1 linear resolutions.
TEST_F(SubdiagramConvergenceTest, TinyCircleWithAnInactiveRadius) {
  struct Case {
    const char* name;
    bool is_circle;
    double radius;  // in linear resolutions
    int radius_state;
    bool recorded;
    int tiny;
    bool zero_allowed = false;
  };
  const Case cases[] = {
      {"tiny, radius inactive", true, 2.1, 4, true, 1},
      {"at the limit", true, 2.2000001, 4, true, 0},
      {"radius set aside, not inactive", true, 1.0, 3, true, 0},
      {"no record here", true, 1.0, 4, false, 0},
      {"a point", false, 1.0, 4, true, 0},
      {"zero radius allowed", true, 1.0, 4, true, 0, true},
  };
  const double linear = context()->linear_resolution;
  for (const Case& c : cases) {
    sub.primary_records.clear();
    ZRV_set_option(system, c.zero_allowed ? ZRV_OP_ALLOW_ZERO_RADIUS_ON : ZRV_OP_ALLOW_ZERO_RADIUS_OFF);
    ZRV2_g_node* g = c.is_circle ? circle(0.0, 0.0, c.radius * linear) : point(0.0, 0.0);
    if (c.recorded) {
      ZRV2_subdiagram_g_record* r = record(g, {0, 1, 2});
      r->set_fixed(2, c.radius_state);
    }
    EXPECT_EQ(sub.tiny_fixed_circle(g), c.tiny) << c.name;
  }
  EXPECT_EQ(sub.tiny_fixed_circle(nullptr), 0);
}

TEST(NewtonStepRules, JiggleOffsetsFollowTheOffsetRule) {
  zrv2_vector step;
  zrv2_jiggle_offsets(step, 6, 0.01);
  ASSERT_EQ(step.size(), 6);
  double o = 0.2;
  const double expected[6] = {0.2, 0.379238475, -0.44152305, -0.262284575, -0.0830461, 0.096192375};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(step[i], expected[i] * 0.01, 1e-15) << i;
    EXPECT_NEAR(step[i], o * 0.01, 1e-15) << i;
    EXPECT_GT(o, -0.5);
    EXPECT_LE(o, 0.5);
    o += 0.179238475;
    if (o > 0.5) o -= 1.0;
  }
  EXPECT_LT(step[2], 0.0);  // the third variable already moves the other way
  zrv2_jiggle_offsets(step, -3, 1.0);
  EXPECT_EQ(step.size(), 0);
}

TEST(NewtonStepRules, RadiusStepFraction) {
  const double L = 1e-8;
  struct Case {
    double radius, step, size_tolerance;
    int zero_allowed;
    double landing;  // radius after the shortened step; negative: fraction 1 expected
  };
  const Case cases[] = {
      {1.0, -0.5, 0.0, 0, -1.0},                           // harmless
      {1.0, -2.0, 0.0, 0, 1.0 + 0.8 * (10.0 * L - 1.0)},   // large radius: 80 % of the way to 10L
      {5.0 * L, -4.9 * L, 0.0, 0, 2.0 * L},                // small radius, below 10.1 L
      {1.0, -1.0, 1e-6, 1, 1e-6},                          // zero radius allowed: lands on the size tolerance
      {1.0, -1.0, 1e-6, 0, 1.0 + 0.8 * (10.0 * L - 1.0)},  // zero radius not allowed: the floor rule
      {1.0 * L, -5.0 * L, 0.0, 0, 2.0 * L},                // already below the floor: pushed back up to 2L
  };
  for (const Case& c : cases) {
    const double f = zrv2_radius_step_fraction(c.radius, c.step, L, c.size_tolerance, c.zero_allowed);
    if (c.landing < 0.0) {
      EXPECT_EQ(f, 1.0);
    } else {
      EXPECT_NEAR(c.radius + f * c.step, c.landing, 1e-12 * std::fabs(c.radius) + 1e-20) << c.radius;
    }
  }
  // Above 10.1 L the radius moves 80 % of the way to 10 L.
  const double r = 20.0 * L;
  const double f = zrv2_radius_step_fraction(r, -r, L, 0.0, 0);
  EXPECT_NEAR(r - f * r, r + 0.8 * (10.0 * L - r), 1e-20);
  EXPECT_EQ(zrv2_radius_step_fraction(1.0, 0.5, L, 0.0, 0), 1.0);
}

TEST(NewtonStepRules, ClippingKeepsEveryVariableWithinItsLimit) {
  zrv2_vector dx(3), limits(3);
  dx[0] = 2.0;
  dx[1] = -8.0;
  dx[2] = 0.5;
  limits.fill(4.0);
  zrv2_clip_step(dx, limits, 3);
  EXPECT_DOUBLE_EQ(dx[1], -4.0);
  EXPECT_DOUBLE_EQ(dx[0], 1.0);  // the whole step is scaled, not just the long entry
  dx[0] = 4.0;                   // exactly at the limit: left alone
  dx[1] = 0.0;
  zrv2_clip_step(dx, limits, 3);
  EXPECT_DOUBLE_EQ(dx[0], 4.0);
  dx[2] = 1e9;  // beyond the counted variables: not clipped
  zrv2_clip_step(dx, limits, 2);
  EXPECT_DOUBLE_EQ(dx[2], 1e9);
}

}  // namespace
}  // namespace rows_test

// The Newton iteration on small systems of equation rows over variables: regular, non-linear and
// rank-deficient solves, the singular search on a full-rank system, the over-determined start and
// the jiggle offsets. Built once the Jacobian assembly and the dependant update of the subdiagram
// are defined (rename to .cpp then).

#include <algorithm>
#include <cmath>

#include "interface/manager_globals.h"
#include "numeric/equation_rows.h"
#include "sets/non_rigid_set.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// The application's non-linear equation x^2 - 4 over `g_x`.
ZRV2_variable_g_node* g_x = nullptr;
double g_square = 4.0;  // the equation is x^2 - g_square: no real root when negative
double g_last_x = 0.0;  // where the residual was last evaluated (a failed solve puts x back afterwards)
int square_residual(void*, double* out) {
  if (g_x == nullptr) return ZRV_EQUATION_FAIL;
  g_last_x = g_x->value;
  *out = g_x->value * g_x->value - g_square;
  return ZRV_EQUATION_OK;
}
int nonlinear_type(void*) { return 1; }
// A derivative of the wrong sign: every Newton step of x^2 - g_square then climbs.
int uphill_derivative(void*, void*, void*, double* out) {
  if (g_x == nullptr) return ZRV_EQUATION_FAIL;
  *out = -2.0 * g_x->value;
  return ZRV_EQUATION_OK;
}

// An application-equation row that reports a changed help parameter the first `changes` times it is asked.
struct ChangedParameterRow : ZRV2_nl_equation_row {
  using ZRV2_nl_equation_row::ZRV2_nl_equation_row;
  int clear_parameter_changed() override {
    ++asked;
    return changes-- > 0 ? 1 : 0;
  }
  int changes = 0;
  int asked = 0;
};

class SubdiagramNewtonTest : public RowsFixture {
 protected:
  SubdiagramNewtonTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
    app.table().equation_residual = square_residual;
    app.table().equation_type = nonlinear_type;
    app.register_with(system);
  }
  ~SubdiagramNewtonTest() override {
    g_x = nullptr;
    g_square = 4.0;
  }
  // The row of sum(coefficient x variable) + constant = 0, numbered as equation `index`.
  ZRV2_matrix_row* equation(std::initializer_list<std::pair<ZRV2_variable_g_node*, double>> terms, double constant,
                            int index) {
    ZRV2_e_node* e = linear(constant);
    for (auto [v, c] : terms) v->add_equation_term(e, c);
    c_record(e);
    auto* row = new ZRV2_equation_row(0, e, &sub.rows, pool());
    row->set_equation_index(0, index);
    return row;
  }
  // The application's equation x^2 - g_square = 0 over a new variable x (the only column and row).
  template <class Row = ZRV2_nl_equation_row>
  ZRV2_variable_g_node* square_equation(double start, Row** made = nullptr) {
    ZRV2_variable_g_node* x = g_x = variable(start);
    record(x, {0});
    ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
    e->set_kit_context(context());
    x->add_equation_term(e, 1.0);
    c_record(e);
    auto* row = new Row(0, e, &sub.rows, pool());
    row->set_equation_index(0, 0);
    if (made != nullptr) *made = row;
    counts(1, 1);
    return x;
  }
  void counts(int equations, int variables) {
    sub.numbered_equation_count = sub.equation_count = equations;
    sub.variable_count = variables;
    sub.matrix_size = std::max(equations, variables);
  }  // Two variables starting at (x0, y0), columns 0 and 1, with the rows r0 and r1 of
  // r[0] x + r[1] y + r[2] = 0 numbered 0 and 1.
  std::pair<ZRV2_variable_g_node*, ZRV2_variable_g_node*> linear_pair(double x0, double y0, const double (&r0)[3],
                                                                      const double (&r1)[3]) {
    ZRV2_variable_g_node* x = variable(x0);
    ZRV2_variable_g_node* y = variable(y0);
    record(x, {0});
    record(y, {1});
    equation({{x, r0[0]}, {y, r0[1]}}, r0[2], 0);
    equation({{x, r1[0]}, {y, r1[1]}}, r1[2], 1);
    counts(2, 2);
    return {x, y};
  }

  int token = 0;
};

TEST_F(SubdiagramNewtonTest, RegularSystemConvergesWithANewtonStep) {
  const auto [x, y] = linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {1.0, -1.0, -1.0});
  double residual = -1.0;
  int attempted = -1, iterations = -1, limit = -1;
  EXPECT_EQ(sub.solve_numerically(0, 1, &residual, &attempted, &iterations, &limit), 3);
  EXPECT_NEAR(x->value, 2.0, 1e-12);
  EXPECT_NEAR(y->value, 1.0, 1e-12);
  EXPECT_EQ(attempted, 1);
  EXPECT_EQ(limit, 40);
  EXPECT_GE(iterations, 1);
  EXPECT_LT(residual, 1e-20);
  EXPECT_EQ(sub.geometry_moved, 1);
}

TEST_F(SubdiagramNewtonTest, NonLinearEquationConvergesOverSeveralIterations) {
  ZRV2_variable_g_node* x = square_equation(10.0);
  int iterations = 0;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, &iterations, nullptr), 3);
  EXPECT_NEAR(x->value, 2.0, 1e-9);
  EXPECT_GT(iterations, 2);
}

// Every call counts itself (solver statistic 27), adds its iterations to statistic 26 and raises
// statistic 6 to them; an equation without a real root (x^2 + 4 = 0) fails and says how far it got.
TEST_F(SubdiagramNewtonTest, EveryCallCountsItselfAndItsIterations) {
  constexpr int kWorstSteps = 6, kTotalLoops = 26, kCalls = 27;
  ZRV2_variable_g_node* x = square_equation(10.0);
  context()->reset_statistics();  // the statistics count from their first reset
  struct Case {
    const char* name;
    double square;
    double start;
    int result;
  };
  const Case cases[] = {{"a root at 2", 4.0, 10.0, 3}, {"no real root", -4.0, 10.0, 0}, {"a root at 3", 9.0, 1.0, 3}};
  double worst = 0.0;
  for (const Case& c : cases) {
    g_square = c.square;
    x->value = c.start;
    const double calls = context()->statistic(kCalls), loops = context()->statistic(kTotalLoops);
    int attempted = -1, iterations = -1;
    EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, &attempted, &iterations, nullptr), c.result) << c.name;
    EXPECT_EQ(attempted, 1) << c.name;
    EXPECT_GT(iterations, 0) << c.name;
    worst = std::max(worst, static_cast<double>(iterations));
    EXPECT_EQ(context()->statistic(kCalls), calls + 1.0) << c.name;
    EXPECT_EQ(context()->statistic(kTotalLoops), loops + iterations) << c.name;
    EXPECT_EQ(context()->statistic(kWorstSteps), worst) << c.name;
    if (c.result == 3) {
      EXPECT_NEAR(x->value, std::sqrt(c.square), 1e-9) << c.name;
    }
  }
}

// No shortened step lowers the residual when every step climbs: x + dx, x + dx/2, ... and then back
// by twice the last step to where the iteration started, and with no help parameter changed the solve stalls.
TEST_F(SubdiagramNewtonTest, AClimbingStepIsTakenBackToWhereTheIterationStarted) {
  app.table().equation_derivative_value = uphill_derivative;
  app.register_with(system);
  ChangedParameterRow* row = nullptr;
  square_equation(10.0, &row);
  int iterations = -1;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, &iterations, nullptr), 0);
  EXPECT_NEAR(g_last_x, 10.0, 1e-13);  // the last trial alone lies some 4e-12 above
  EXPECT_EQ(row->asked, 1);
  EXPECT_EQ(iterations, 0);
}

// After a failed line search a row reporting a changed help parameter earns one more iteration, once only.
TEST_F(SubdiagramNewtonTest, ChangedHelpParametersAreRetriedOnceAfterAFailedLineSearch) {
  app.table().equation_derivative_value = uphill_derivative;
  app.register_with(system);
  ChangedParameterRow* row = nullptr;
  square_equation(10.0, &row);
  row->changes = 5;
  int iterations = -1;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, &iterations, nullptr), 0);
  EXPECT_NEAR(g_last_x, 10.0, 1e-13);
  EXPECT_EQ(row->asked, 1);
  EXPECT_EQ(iterations, 1);
}

TEST_F(SubdiagramNewtonTest, RankDeficientSystemTakesThePseudoInverseStep) {
  const auto [x, y] = linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {2.0, 2.0, -6.0});  // the same equation scaled
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_NEAR(x->value + y->value, 3.0, 1e-10);
  EXPECT_NEAR(x->value, y->value, 1e-10);  // the minimum-norm step
}

TEST_F(SubdiagramNewtonTest, SingularStepsSolveARankDeficientLinearSystem) {
  // Behind the compute-singular switch the second-order step comes first; for linear rows it is
  // the range step alone, and the singular polish keeps the solution.
  const auto [x, y] = linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {2.0, 2.0, -6.0});
  context()->compute_singular = 1;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, nullptr, nullptr), 2);
  context()->compute_singular = 0;
  EXPECT_NEAR(x->value + y->value, 3.0, 1e-9);
}

// A row of a chosen type id and no equations of its own.
class TypedRow : public ZRV2_matrix_row {
 public:
  TypedRow(int type, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, -1, list, pool, 0), type_(type) {}
  int row_type() override { return type_; }

 private:
  int type_;
};

TEST_F(SubdiagramNewtonTest, SecondOrderStepDeclinesBlockedOrOverDeterminedSystems) {
  linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {2.0, 2.0, -6.0});
  zrv2_matrix j(2, 2);
  zrv2_vector limits(2), f(2), step;
  sub.form_jacobian(j, limits);
  sub.residual_norm(f);
  ASSERT_TRUE(sub.second_order_step(j, f, 2, 2, step));  // rank 1 of 2: a step is produced
  EXPECT_NEAR(j(0, 0) * step[0] + j(0, 1) * step[1], -f[0], 1e-12);
  EXPECT_FALSE(sub.second_order_step(j, f, 2, 1, step));  // more equations than variables
  // A scalable set among the records, or a geometry inside one, declines both singular steps.
  auto* const set = new ZRV2_scalable_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  ZRV2_g_node* const member = point(0.0, 0.0);
  ASSERT_TRUE(dimension_system.move_to_set(member, set));
  zrv2_matrix work(2, 2);
  for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(set), member}) {
    record(g, {-1, -1});
    EXPECT_FALSE(sub.second_order_step(j, f, 2, 2, step)) << g->kind();
    int flag = 1;
    EXPECT_EQ(sub.seek_singular_solution(work, f, 2, 2, limits, &flag), 0) << g->kind();
    sub.primary_records.pop_back();
  }
  ASSERT_TRUE(sub.second_order_step(j, f, 2, 2, step));
  new TypedRow(kRowParametric, &sub.rows, pool());
  EXPECT_FALSE(sub.second_order_step(j, f, 2, 2, step));  // a blocking row type
}

// The row of x^2 - 1 read at x = 0: no first derivative, residual -1 (a linear row with a zero
// coefficient), and the second derivative 2 along x.
class CurvedRow : public ZRV2_equation_row {
 public:
  using ZRV2_equation_row::ZRV2_equation_row;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector&, int) override { hessian(0, 0) += 2.0; }
  void collect_variables(int* count, int* columns) override {
    columns[0] = 0;
    *count = 1;
  }
};

// A dependent equation that only curves along the null direction: the second-order step moves along
// that direction by the root of the quadratic model (x^2 - 1 = 0 from x = 0: a step of 1 either way)
// and leaves the independent equation to the range part (y stays at its root).
TEST_F(SubdiagramNewtonTest, SecondOrderStepFollowsTheCurvatureAlongTheNullDirection) {
  ZRV2_variable_g_node* x = variable(0.0);
  ZRV2_variable_g_node* y = variable(0.0);
  record(x, {0});
  record(y, {1});
  equation({{y, 1.0}}, 0.0, 0);
  ZRV2_e_node* e = linear(-1.0);
  x->add_equation_term(e, 0.0);
  c_record(e);
  auto* curved = new CurvedRow(0, e, &sub.rows, pool());
  curved->set_equation_index(0, 1);
  counts(2, 2);
  zrv2_matrix j(2, 2);
  zrv2_vector limits(2), f(2), step;
  sub.form_jacobian(j, limits);
  sub.residual_norm(f);
  ASSERT_NEAR(f[1], -1.0, 1e-15);
  ASSERT_TRUE(sub.second_order_step(j, f, 2, 2, step));
  ASSERT_EQ(step.size(), 2u);
  EXPECT_NEAR(std::fabs(step[0]), 1.0, 1e-12);
  EXPECT_NEAR(step[1], 0.0, 1e-12);
  // Curvature that bends away from the root (x^2 + 1) gives no null-direction move.
  ZRV2_e_node* away = linear(1.0);
  x->add_equation_term(away, 0.0);
  c_record(away);
  curved->erase();
  (new CurvedRow(0, away, &sub.rows, pool()))->set_equation_index(0, 1);
  sub.form_jacobian(j, limits);
  sub.residual_norm(f);
  ASSERT_TRUE(sub.second_order_step(j, f, 2, 2, step));
  EXPECT_NEAR(step[0], 0.0, 1e-12);
}

TEST_F(SubdiagramNewtonTest, SecondOrderStepReachesARootAcrossTheFoldOfACurvedEquation) {
  // x^2 - 4 = 0 from x = 0, where its derivative vanishes, beside 3y - 3 = 0: the Jacobian has rank
  // 1, the dependent direction is x, and the quadratic part of the step goes the whole way to a root
  // (+2 or -2, the sign of a singular vector is free). With a third variable w in no equation the
  // null space has two directions and the step comes from the eigenvectors of the projected second
  // derivatives; w does not move.
  for (const int n : {2, 3}) {
    ZRV2_variable_g_node* x = square_equation(0.0);
    ZRV2_variable_g_node* y = variable(0.0);
    record(y, {1});
    equation({{y, 3.0}}, -3.0, 1);
    if (n == 3) record(variable(0.5), {2});
    counts(2, n);
    zrv2_matrix j(n, n);
    zrv2_vector limits(n), f(n), step;
    sub.form_jacobian(j, limits);
    sub.residual_norm(f);
    ASSERT_TRUE(sub.second_order_step(j, f, 2, n, step)) << n;
    ASSERT_EQ(step.size(), n);
    EXPECT_NEAR(std::fabs(x->value + step[0]), 2.0, 1e-5) << n;
    EXPECT_NEAR(y->value + step[1], 1.0, 1e-12) << n;
    if (n == 3) {
      EXPECT_NEAR(step[2], 0.0, 1e-9);
    }
    // Where the curvature points away from a root (x^2 + 4) the quadratic part stops and only the
    // range part is left.
    g_square = -4.0;
    sub.residual_norm(f);
    ASSERT_TRUE(sub.second_order_step(j, f, 2, n, step)) << n;
    EXPECT_NEAR(step[0], 0.0, 1e-9) << n;
    EXPECT_NEAR(y->value + step[1], 1.0, 1e-12) << n;
    g_square = 4.0;
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(SubdiagramNewtonTest, SingularSearchLandsOnTheDoubleRootOfASquare) {
  // x^2 = 0 has a double root at 0 where its Jacobian loses rank. After an attempt (flag in) the
  // search forces one rank down and steps along the null direction onto the singular solution; a
  // plain Newton step only halves x. x^2 + 1 = 0 loses rank at 0 as well, but is not solved there:
  // the search ends with the flag set, undoes everything it moved and fails.
  struct Case {
    double square;
    int result;
    double x;
  };
  for (const Case c : {Case{0.0, 1, 0.0}, Case{-1.0, 0, 0.5}}) {
    g_square = c.square;
    ZRV2_variable_g_node* x = square_equation(0.5);
    ZRV2_variable_g_node* y = variable(1.0);
    record(y, {1});
    equation({{y, 3.0}}, -3.0, 1);
    counts(2, 2);
    zrv2_matrix work(2, 2);
    zrv2_vector f(2), aux(2);
    int flag = 1;
    EXPECT_EQ(sub.seek_singular_solution(work, f, 2, 2, aux, &flag), c.result) << c.square;
    EXPECT_EQ(flag, 1) << c.square;  // the search reached its end
    EXPECT_NEAR(x->value, c.x, 1e-6) << c.square;
    EXPECT_NEAR(y->value, 1.0, 1e-12) << c.square;
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(SubdiagramNewtonTest, SingularSearchLeavesAFullRankSystemAlone) {
  const auto [x, y] = linear_pair(2.0, 1.0, {1.0, 1.0, -3.0}, {1.0, -1.0, -1.0});
  zrv2_matrix work(2, 2);
  zrv2_vector f(2), aux(2);
  for (int flag_in : {0, 1}) {
    int flag = flag_in;
    EXPECT_EQ(sub.seek_singular_solution(work, f, 2, 2, aux, &flag), 1) << flag_in;
    EXPECT_EQ(flag, 0) << flag_in;  // no singular solution was reached
    EXPECT_DOUBLE_EQ(x->value, 2.0);
    EXPECT_DOUBLE_EQ(y->value, 1.0);
  }
}

// After an attempt (flag in) the search forces one rank down, but a full-rank square system away from
// its root is no singular solution: the residual along the stronger singular direction is far above
// what that singular value allows, so the search stops at once, clears the flag and moves nothing
// (the weakest direction alone would let it go on: its singular value is small beside the residual
// there, divided by the linear resolution).
TEST_F(SubdiagramNewtonTest, ForcedSingularSearchStopsWhereALaterSingularValueIsTooSmallForTheResidual) {
  const auto [x, y] = linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {2.0, -1.0, -1.0});
  zrv2_matrix work(2, 2);
  zrv2_vector f(2), aux(2);
  int flag = 1;
  EXPECT_EQ(sub.seek_singular_solution(work, f, 2, 2, aux, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_DOUBLE_EQ(x->value, 0.0);
  EXPECT_DOUBLE_EQ(y->value, 0.0);
}

TEST_F(SubdiagramNewtonTest, WithoutPseudoInverseARankDeficientSystemFails) {
  linear_pair(0.0, 0.0, {1.0, 1.0, -3.0}, {2.0, 2.0, -6.0});
  sub.size = 1.0;
  EXPECT_EQ(sub.solve_numerically(0, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(SubdiagramNewtonTest, NoEquationsIsSolvedAtOnce) {
  counts(0, 0);
  int iterations = -1, limit = 0;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, &iterations, &limit), 3);
  EXPECT_EQ(iterations, 0);
  EXPECT_EQ(limit, -1);
}

TEST_F(SubdiagramNewtonTest, OverDeterminedStartIsJudgedOnRealResiduals) {
  // Two contradicting equations on one variable: no iteration runs; the final check decides.
  ZRV2_variable_g_node* x = variable(0.0);
  record(x, {0});
  equation({{x, 1.0}}, -1.0, 0);
  equation({{x, 1.0}}, -2.0, 1);
  counts(2, 1);
  int iterations = -1, limit = -1;
  EXPECT_EQ(sub.solve_numerically(0, 1, nullptr, nullptr, &iterations, &limit), 0);
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(iterations, 0);
}

TEST_F(SubdiagramNewtonTest, JiggleMovesTheVariablesByTheOffsetRule) {
  ZRV2_variable_g_node* v[3] = {variable(1.0), variable(1.0), variable(1.0)};
  for (int i = 0; i < 3; ++i) record(v[i], {i});
  counts(0, 3);
  sub.size = 2.0;
  sub.jiggle(1.0);
  const double a = 0.01 * 2.0;
  EXPECT_NEAR(v[0]->value - 1.0, 0.2 * a, 1e-15);
  EXPECT_NEAR(v[1]->value - 1.0, 0.379238475 * a, 1e-15);
  EXPECT_NEAR(v[2]->value - 1.0, -0.44152305 * a, 1e-15);  // the third already moves the other way
  // The second freedom-analysis flag blocks jiggles.
  dimension_system.counts.state()->analysis_flags[1] = 1;
  sub.jiggle(1.0);
  EXPECT_NEAR(v[0]->value - 1.0, 0.2 * a, 1e-15);
  dimension_system.counts.state()->analysis_flags[1] = 0;
}

TEST_F(SubdiagramNewtonTest, RadiusStepsStopAboveZero) {
  const double L = context()->linear_resolution;
  ZRV2_g_node* small = circle(0.0, 0.0, 5.0 * L);
  ZRV2_g_node* large = circle(10.0, 0.0, 1.0);
  record(small, {0, 1, 2});
  record(large, {3, 4, 5});
  counts(0, 6);
  zrv2_vector step(6);
  step[2] = -10.0 * L;  // the small radius would pass through zero
  ASSERT_EQ(sub.limit_size_steps(step, 0), 1);
  EXPECT_NEAR(5.0 * L + step[2], 2.0 * L, 1e-6 * L);  // shortened to land on 2L
  step.set_zero();
  step[5] = -2.0;  // the large one: 80 % of the way down to 10L
  ASSERT_EQ(sub.limit_size_steps(step, 0), 1);
  EXPECT_NEAR(1.0 + step[5], 1.0 + 0.8 * (10.0 * L - 1.0), 1e-12);
  step.set_zero();
  step[5] = -0.5;  // harmless: left alone
  ASSERT_EQ(sub.limit_size_steps(step, 0), 1);
  EXPECT_EQ(step[5], -0.5);
  step[5] = 2.0;  // growing sizes are never limited
  ASSERT_EQ(sub.limit_size_steps(step, 0), 1);
  EXPECT_EQ(step[5], 2.0);
}

TEST_F(SubdiagramNewtonTest, VanishedRadiusIsSetAside) {
  const double L = context()->linear_resolution;
  ZRV2_g_node* tiny = circle(0.0, 0.0, 2.0 * L);
  ZRV2_subdiagram_g_record* r = record(tiny, {0, 1, 2});
  counts(0, 3);
  zrv2_vector step(3);
  EXPECT_EQ(sub.check_size_bounds(step, 1, 0), 0);  // sizes skipped
  EXPECT_EQ(r->is_fixed(2), 0);
  EXPECT_EQ(sub.check_size_bounds(step, 0, 0), 1);
  EXPECT_EQ(r->is_fixed(2), 4);
  EXPECT_EQ(r->is_fixed(0), 0);
}

TEST_F(SubdiagramNewtonTest, CircleStartsOnTheSupportedPoint) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* p = point(5.0, 5.0);
  record(c, {0, 1, 2});
  for (ZRV2_g_node* g : {p, circle(10.0, 0.0, 2.0), circle(-10.0, 0.0, 2.0)})
    sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(g, 2, -1));
  for (int i = 0; i < 3; ++i) c_record(nullptr);
  for (auto& r : c_records) sub.constraint_records.push_back(std::move(r));
  c_records.clear();
  const ZRV2_transform_2d moved(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, 4.0));
  p->set_current_transform(moved);
  ZRV2_transform_2d seen;
  EXPECT_EQ(sub.find_start_position(), 0);  // the point is not supported
  p->make_support_record();
  p->set_support_mode(3);  // dragged
  EXPECT_EQ(sub.find_start_position(), 1);
  c->geometry_current_transform(seen);
  ZRV2_transform_2d expected;
  p->geometry_current_transform(expected);
  EXPECT_DOUBLE_EQ(seen.tx, expected.tx);
  EXPECT_DOUBLE_EQ(seen.ty, expected.ty);
  EXPECT_DOUBLE_EQ(seen.tx, 3.0);
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// A step reaches plain geometry through the record's derivative context: the point moves by its
// two increments, and a variable by its one.
TEST_F(SubdiagramNewtonTest, StepMovesPlainGeometryThroughItsRecord) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_variable_g_node* x = variable(0.0);
  ZRV2_subdiagram_g_record* r = record(p, {0, 1});
  r->derivative_context = std::make_unique<ZRV2_derivative_context>(p->geometry_object(), ZRV2_vector_2d(), 1.0);
  record(x, {2});
  counts(0, 3);
  zrv2_vector step(3);
  step[0] = 0.5;
  step[1] = -1.0;
  step[2] = 0.25;
  sub.apply_step(step);
  ZRV2_vector_2d at;
  p->geometry_object()->point_position(at, 1);
  EXPECT_NEAR(at.x, 1.5, 1e-12);
  EXPECT_NEAR(at.y, 1.0, 1e-12);
  EXPECT_NEAR(x->value, 0.25, 1e-12);
}

}  // namespace
}  // namespace rows_test

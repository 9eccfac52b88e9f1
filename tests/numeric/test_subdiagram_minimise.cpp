// Constrained minimisation on small hand-made systems over two variables: a squared distance to a
// target point is minimised on a line with a bound on one variable, and on the unit circle, whose
// curvature must enter the Hessian of the Lagrangian; with the column reduction of large systems.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interface/manager_globals.h"
#include "numeric/equation_rows.h"
#include "numeric/subdiagram_minimise.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

struct Bounds {
  bool has_max = false;
  double max = 0.0;
};
Bounds g_bounds;
int no_minimum(double*, void*) { return 0; }
int maximum(double* out, void*) {
  if (g_bounds.has_max) *out = g_bounds.max;
  return g_bounds.has_max ? 1 : 0;
}

// f = (x - a)^2 + (y - b)^2 over the variables of columns 0 and 1: the objective of the tests.
class SquaredDistanceRow : public ZRV2_matrix_row {
 public:
  SquaredDistanceRow(ZRV2_variable_g_node* x, ZRV2_variable_g_node* y, double a, double b, ZRV2_node_list* list,
                     std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, 0, list, pool, 1), x_(x), y_(y), a_(a), b_(b) {}
  void add_jacobian(zrv2_matrix& j, zrv2_vector&) override {
    const int e = equation_index(0);
    zrv2_add_jacobian_entry(j, e, 0, 2.0 * (x_->value - a_));
    zrv2_add_jacobian_entry(j, e, 1, 2.0 * (y_->value - b_));
  }
  void add_second_derivatives(zrv2_matrix& h, zrv2_vector&, int) override {
    h(0, 0) += 2.0;
    h(1, 1) += 2.0;
  }
  double row_scale(int, int, int) override { return std::hypot(x_->value - a_, y_->value - b_); }

 private:
  ZRV2_variable_g_node *x_, *y_;
  double a_, b_;
};

// x^2 + y^2 - 1 = 0 over the variables of columns 0 and 1.
class UnitCircleRow : public ZRV2_matrix_row {
 public:
  UnitCircleRow(ZRV2_variable_g_node* x, ZRV2_variable_g_node* y, int equation, ZRV2_node_list* list,
                std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, equation, list, pool, 1), x_(x), y_(y) {}
  void add_residuals(zrv2_vector& r) override {
    zrv2_set_residual(r, equation_index(0), x_->value * x_->value + y_->value * y_->value - 1.0);
  }
  void add_jacobian(zrv2_matrix& j, zrv2_vector&) override {
    zrv2_add_jacobian_entry(j, equation_index(0), 0, 2.0 * x_->value);
    zrv2_add_jacobian_entry(j, equation_index(0), 1, 2.0 * y_->value);
  }
  void add_second_derivatives(zrv2_matrix& h, zrv2_vector&, int) override {
    h(0, 0) += 2.0;
    h(1, 1) += 2.0;
  }

 private:
  ZRV2_variable_g_node *x_, *y_;
};

class SubdiagramMinimiseTest : public RowsFixture {
 protected:
  SubdiagramMinimiseTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
    sub.size = 1.0;
    app.table().inequality_minimum = no_minimum;
    app.table().inequality_maximum = maximum;
    app.register_with(system);
    x = variable(0.0);
    y = variable(0.0);
    record(x, {0});
    record(y, {1});
  }
  ~SubdiagramMinimiseTest() override { g_bounds = {}; }
  void counts(int equations, int variables) {
    sub.numbered_equation_count = sub.equation_count = equations;
    sub.variable_count = variables;
    sub.matrix_size = std::max(equations, variables);
  }
  // The row of x + y + constant = 0: equation 0 of the main list, or a passive companion.
  void line(double constant, bool passive) {
    ZRV2_e_node* e = linear(constant);
    x->add_equation_term(e, 1.0);
    y->add_equation_term(e, 1.0);
    c_record(e);
    auto* row = new ZRV2_equation_row(0, e, passive ? &sub.rows_second : &sub.rows, pool());
    row->set_equation_index(0, passive ? kEquationInactive : 0);
  }
  ZRV2_variable_g_node* x = nullptr;
  ZRV2_variable_g_node* y = nullptr;
  int token = 0;
};

TEST_F(SubdiagramMinimiseTest, BoundStaysActiveAtTheMinimumOnALine) {
  // Nearest point of x + y = 1 to (3, 2) is (1, 0); with x <= 0.5 the minimum sits on the bound.
  // The line shares x with the bound, so it waits as the bound's passive companion: the opening
  // pass puts x on the line (x = 1), finds the bound violated and activates both.
  new SquaredDistanceRow(x, y, 3.0, 2.0, &sub.objective_rows, pool());
  line(-1.0, true);
  g_bounds = {true, 0.5};
  ZRV2_inequality_e_node* bound = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
  x->add_equation_term(bound, 1.0);
  c_record(bound);
  new ZRV2_inequality_row(bound, &sub.inequalities, pool());
  counts(0, 2);
  double merit = -1.0;
  int done = 0;
  const int result = sub.minimise_prepared(&merit, &done);
  EXPECT_TRUE(result == 2 || result == 3) << result;
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(x->value, 0.5, 1e-9);
  EXPECT_NEAR(y->value, 0.5, 1e-9);
  EXPECT_NEAR(x->value + y->value, 1.0, 1e-9);
  EXPECT_GE(merit, 0.0);
  // Every row but the objective is gone.
  EXPECT_EQ(sub.rows.head, nullptr);
  EXPECT_EQ(sub.inequalities.head, nullptr);
  EXPECT_NE(sub.objective_rows.head, nullptr);
}

TEST_F(SubdiagramMinimiseTest, NearestPointOnACircleUsesTheConstraintCurvature) {
  // The nearest point of the unit circle to (3, 4) is (0.6, 0.8).
  new SquaredDistanceRow(x, y, 3.0, 4.0, &sub.objective_rows, pool());
  new UnitCircleRow(x, y, 0, &sub.rows, pool());
  x->value = 1.0;
  y->value = 0.2;
  counts(1, 2);
  // The Hessian of the Lagrangian carries -l H_e from the first iteration on.
  zrv2_matrix h;
  zrv2_vector aux, lambda(1);
  lambda[0] = 0.75;
  sub.lagrangian_hessian(h, aux, lambda);
  EXPECT_DOUBLE_EQ(h(0, 0), 2.0 - 0.75 * 2.0);
  EXPECT_DOUBLE_EQ(h(1, 1), 2.0 - 0.75 * 2.0);
  EXPECT_DOUBLE_EQ(h(0, 1), 0.0);

  int done = 0;
  const int result = sub.minimise_prepared(nullptr, &done);
  EXPECT_TRUE(result == 2 || result == 3) << result;
  EXPECT_NEAR(x->value, 0.6, 1e-8);
  EXPECT_NEAR(y->value, 0.8, 1e-8);
  EXPECT_NEAR(std::hypot(x->value, y->value), 1.0, 1e-9);
}

TEST_F(SubdiagramMinimiseTest, GradientOfTheLagrangianSubtractsTheWeightedConstraints) {
  new SquaredDistanceRow(x, y, 3.0, 4.0, &sub.objective_rows, pool());
  x->value = 1.0;
  y->value = 1.0;
  counts(1, 2);
  zrv2_matrix j(1, 2);
  j(0, 0) = 2.0;
  j(0, 1) = -1.0;
  zrv2_vector g, lambda(1);
  lambda[0] = 0.5;
  // grad f = (-4, -6); minus J^T l = (1, -0.5).
  const double norm = sub.lagrangian_gradient_norm(g, j, lambda);
  EXPECT_DOUBLE_EQ(g[0], -5.0);
  EXPECT_DOUBLE_EQ(g[1], -5.5);
  EXPECT_DOUBLE_EQ(norm, 25.0 + 30.25);
}

TEST_F(SubdiagramMinimiseTest, NoEquationsFailsAndResetsTheGeometry) {
  new SquaredDistanceRow(x, y, 3.0, 4.0, &sub.objective_rows, pool());
  counts(0, 2);
  double merit = -1.0;
  int done = 0;
  EXPECT_EQ(sub.minimise_prepared(&merit, &done), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(merit, 0.0);
}

TEST_F(SubdiagramMinimiseTest, KktTestLooksAtMultiplierStepsObjectiveChangeAndGradient) {
  new SquaredDistanceRow(x, y, 3.0, 4.0, &sub.objective_rows, pool());
  counts(1, 2);
  const double tau = context()->angular_resolution;
  zrv2_vector g(2), a(3);
  g.set_zero();
  a.set_zero();
  EXPECT_EQ(sub.kkt_converged(g, a, -100.0, 0), 1);  // no multiplier moves
  a[2] = 1.0;
  g[1] = 10.0 * tau;
  EXPECT_EQ(sub.kkt_converged(g, a, -100.0, 0), 0);  // a multiplier moves and the gradient is large
  EXPECT_EQ(sub.kkt_converged(g, a, 5.0, 0), 1);     // the objective (distance 5) no longer changes
  g[1] = 0.0;
  EXPECT_EQ(sub.kkt_converged(g, a, -100.0, 0), 1);  // a vanishing gradient
  counts(0, 2);
  EXPECT_EQ(sub.kkt_converged(g, a, -100.0, 0), 1);  // no equations
}

TEST(KktBlocksTest, LargeSystemsKeepOnlyTheColumnsInUse) {
  // 201 variables, 50 equations touching 99 columns (every other one from 0): 99 used columns.
  const int n = 201, m = 50;
  zrv2_matrix j(m, n), h(n, n);
  j.set_zero();
  h.set_zero();
  for (int c = 0, e = 0; c < 2 * 99; c += 2, e = (e + 1) % m) j(e, c) = 1.0 + c;
  h(4, 4) = 3.0;
  std::vector<int> map;
  const int q = zrv2_number_used_columns(j, h, m, n, map);
  EXPECT_EQ(q, 99);
  EXPECT_LT(q, n / 2);  // so the reduced system of order 149 is solved
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], -1);
  EXPECT_EQ(map[2], 1);
  // A Hessian entry alone makes a column count.
  h(1, 1) = 1.0;
  EXPECT_EQ(zrv2_number_used_columns(j, h, m, n, map), 100);
  EXPECT_EQ(map[1], 1);

  zrv2_vector g(n), gr;
  for (int i = 0; i < n; ++i) g[i] = i;
  zrv2_matrix jr, hr;
  zrv2_reduce_kkt_blocks(100, map, j, h, g, m, jr, hr, gr);
  EXPECT_EQ(jr(0, 0), 1.0);  // column 0
  EXPECT_EQ(jr(1, 2), 3.0);  // column 2, equation 1
  EXPECT_EQ(hr(1, 1), 1.0);  // H(1, 1)
  EXPECT_EQ(hr(map[4], map[4]), 3.0);
  EXPECT_EQ(gr[1], 1.0);
  EXPECT_EQ(gr[map[4]], 4.0);
}

TEST(KktBlocksTest, BlockMatrixAndRightHandSideUseTheLeadingBlocksOnly) {
  // Two variables, one equation; J and H are held larger than the system, as the solver keeps them.
  zrv2_matrix j(3, 3), h(3, 3), k;
  j.set_zero();
  h.set_zero();
  j(0, 0) = 2.0, j(0, 1) = -1.0, j(1, 0) = 9.0;
  h(0, 0) = 4.0, h(0, 1) = 0.5, h(1, 0) = 0.5, h(1, 1) = 3.0, h(2, 2) = 9.0;
  zrv2_assemble_kkt_matrix(j, h, k, 1, 2);
  const double expected[3][3] = {{4.0, 0.5, -2.0}, {0.5, 3.0, 1.0}, {-2.0, 1.0, 0.0}};
  ASSERT_EQ(k.rows(), 3);
  ASSERT_EQ(k.cols(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(k(r, c), expected[r][c]) << r << ", " << c;
  zrv2_vector g(3), residual(3), rhs;
  g[0] = 1.0, g[1] = -2.0, g[2] = 7.0;
  residual[0] = 0.25, residual[1] = 8.0;
  zrv2_stack_kkt_rhs(g, residual, rhs, 1, 2);
  ASSERT_EQ(rhs.size(), 3);
  EXPECT_EQ(rhs[0], 1.0);
  EXPECT_EQ(rhs[1], -2.0);
  EXPECT_EQ(rhs[2], -0.25);
}

}  // namespace
}  // namespace rows_test

// Application equations solved together with the kit's own: the application keeps the constant of
// its equation (the solver reads it, it does not assume zero), and an equation that the application
// turned from non-linear into linear since it was added is solved as the linear one it is now.
// Two equations over two variables, x + y + c = 0 from the application and x - y - 1 = 0 held by
// the kit, from starts away from the answer; the test checks the values the application hears.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "nodes/e_node.h"
#include "numeric/equation.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

struct AppVariable {
  double value = 0.0;
};

// The application's equation x + y + constant = 0 (both coefficients 1).
struct AppEquation {
  int type = ZRV_LINEAR_EQUATION;
  double constant = -5.0;
};
AppEquation g_equation;
int g_inequality = 0;  // the handle of an application inequality

double start_value(void* v) { return static_cast<AppVariable*>(v)->value; }
void new_value(double value, void* v) { static_cast<AppVariable*>(v)->value = value; }
int equation_type(void* e) { return e == &g_inequality ? ZRV_INEQUALITY : g_equation.type; }
double equation_constant(void*) { return g_equation.constant; }
double coefficient(void*, void*, void*) { return 1.0; }
// The application answers no residual: its equation is linear by the time it is solved.
int no_residual(void*, double*) { return ZRV_EQUATION_FAIL; }

class ApplicationEquationTest : public ::testing::Test {
 protected:
  ApplicationEquationTest() {
    g_equation = AppEquation{};
    app.table().variable_start_value = start_value;
    app.table().variable_new_value = new_value;
    app.table().equation_type = equation_type;
    app.table().equation_constant_value = equation_constant;
    app.table().equation_coefficient_value = coefficient;
    app.table().equation_residual = no_residual;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~ApplicationEquationTest() override { ZRV_delete_dimension_system(h); }

  // Builds both equations over x and y (starting at 10 and -7) and evaluates the variables.
  void solve() {
    x.value = 10.0;
    y.value = -7.0;
    ZRV2_g_node* const nx = ZRV_add_v(h, &x);
    ZRV2_g_node* const ny = ZRV_add_v(h, &y);
    ASSERT_NE(nx, nullptr);
    ASSERT_NE(ny, nullptr);
    ZRV2_e_node* const sum = ZRV_add_e(h, &g_equation);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(ZRV_add_v_to_e(h, &term_x, sum, nx), 1);
    EXPECT_EQ(ZRV_add_v_to_e(h, &term_y, sum, ny), 1);
    ZRV2_e_node* const difference = ZRV_add_e_value(h, -1.0);
    ASSERT_NE(difference, nullptr);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, difference, nx), 1);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, -1.0, difference, ny), 1);
    after_adding();
    ZRV2_g_node* const all[] = {nx, ny};
    ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE);
  }
  virtual void after_adding() {}

  AppVariable x, y;
  int term_x = 0, term_y = 0;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// x + y = 5 and x - y = 1: x = 3, y = 2 (a constant taken as zero would give 0.5 and -0.5).
TEST_F(ApplicationEquationTest, ConstantOfTheApplicationsEquationIsRead) {
  solve();
  EXPECT_NEAR(x.value + y.value + g_equation.constant, 0.0, 1e-9);
  EXPECT_NEAR(x.value - y.value - 1.0, 0.0, 1e-9);
  EXPECT_NEAR(x.value, 3.0, 1e-9);
}

// The equation was non-linear when added and linear when solved: it is solved from its terms and
// constant (a type kept from the adding would rely on residuals the application no longer gives).
class ChangedEquationTypeTest : public ApplicationEquationTest {
 protected:
  ChangedEquationTypeTest() { g_equation.type = ZRV_NON_LINEAR_EQUATION; }
  void after_adding() override {
    g_equation.type = ZRV_LINEAR_EQUATION;
    g_equation.constant = -9.0;
  }
};

TEST_F(ChangedEquationTypeTest, EquationIsSolvedAsTheTypeTheApplicationGivesNow) {
  solve();
  EXPECT_NEAR(x.value + y.value + g_equation.constant, 0.0, 1e-9);
  EXPECT_NEAR(x.value - y.value - 1.0, 0.0, 1e-9);
  EXPECT_NEAR(x.value, 5.0, 1e-9);
}

// An application inequality asked for its type again (as every equation is before a numerical
// solve) stays an inequality: its constant is the application's, not a stored one that would make
// the refreshed type linear.
TEST_F(ApplicationEquationTest, AnInequalityKeepsItsTypeWhenAskedAgain) {
  ZRV2_e_node* const e = ZRV_add_e(h, &g_inequality);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->equation, nullptr);
  EXPECT_EQ(e->is_inequality(), 1);
  EXPECT_EQ(e->equation->refresh_type(e->kit_context()), ZRV2_equation::kInequality);
  EXPECT_EQ(e->equation->type, ZRV2_equation::kInequality);
}

// Curve-function terms: exact derivatives of linear equations, difference quotients with one-sided
// fall-backs for application equations, step sizes, component terms and the arc-length terms.

#include <cmath>

#include "numeric/arc_length_equation.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

// The application's non-linear equation x^2 - 4 over one variable; it fails for x above `fail_above`.
ZRV2_variable_g_node* g_x = nullptr;
// The default lies far above the values used here, so the equation fails only in tests that lower
// it.
double g_fail_above = 1e300;
// Multiplies the residual, so a test can make its differences tiny without moving the variable.
double g_scale = 1.0;
// Ignores its handle and reads the variable through g_x. On failure the output is not written. The
// comparison is strict, so x equal to the limit still evaluates.
int residual(void*, double* out) {
  if (g_x == nullptr || g_x->value > g_fail_above) return ZRV_EQUATION_FAIL;
  *out = g_scale * (g_x->value * g_x->value - 4.0);
  return ZRV_EQUATION_OK;
}
int nonlinear_type(void*) { return 1; }

// Installs the quadratic as the application's equation. The callbacks work on globals, so one test
// can have only one such variable at a time.
class CfNodesTest : public TermsFixture {
 protected:
  CfNodesTest() {
    app.table().equation_residual = residual;
    app.table().equation_type = nonlinear_type;
    app.register_with(system);
  }
  // Restores the globals, so that g_x does not point at a variable of a finished test and a
  // lowered limit or scale does not reach the next one.
  ~CfNodesTest() override {
    g_x = nullptr;
    g_fail_above = 1e300;
    g_scale = 1.0;
  }
  // The token's address serves only as a distinct handle; the residual callback never looks at it.
  ZRV2_e_node* application_equation() {
    ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
    e->set_kit_context(context());
    return e;
  }
  int token = 0;
};

TEST_F(CfNodesTest, LinearEquationGivesItsCoefficientsExactly) {
  // 2 p - q + 3 = 0.
  ZRV2_variable_g_node* p = variable(1.0);
  ZRV2_variable_g_node* q = variable(5.0);
  ZRV2_e_node* e = linear(3.0);
  ZRV2_cf_node* tp = p->add_equation_term(e, 2.0);
  ZRV2_cf_node* tq = q->add_equation_term(e, -1.0);
  ASSERT_NE(tp, nullptr);
  ASSERT_NE(tq, nullptr);
  double d = 0.0;
  ASSERT_EQ(tp->derivative(&d), 1);
  EXPECT_EQ(d, 2.0);
  ASSERT_EQ(tq->derivative(&d), 1);
  EXPECT_EQ(d, -1.0);
  // 2 * 1 - 5 + 3 = 0, so the start values already satisfy the equation.
  EXPECT_DOUBLE_EQ(e->residual_value(), 2.0 - 5.0 + 3.0);
  EXPECT_EQ(p->value, 1.0);  // nothing was shifted
}

TEST_F(CfNodesTest, FailingForwardSideUsesTheBackwardQuotient) {
  ZRV2_variable_g_node* x = variable(3.0);
  g_x = x;
  // The limit equals the start value: x = 3 evaluates, but 3 + h fails, which leaves only the
  // backward side.
  g_fail_above = 3.0;
  ZRV2_e_node* e = application_equation();
  ASSERT_EQ(e->is_linear(), 0);
  ZRV2_cf_node* t = x->add_equation_term(e, 1.0);
  ASSERT_NE(t, nullptr);
  const double h = t->step_size(context()->relative_tolerance);
  EXPECT_DOUBLE_EQ(h, 3.0 * std::sqrt(context()->angular_resolution));
  double d = 0.0;
  ASSERT_EQ(t->derivative(&d), 1);
  // The constant -4 cancels in the difference, and the quotient comes to 6 - h. The exact
  // derivative is 6, so the expected value includes the one-sided error instead of hiding it in
  // the tolerance.
  EXPECT_NEAR(d, (9.0 - (3.0 - h) * (3.0 - h)) / h, 1e-9);
  EXPECT_DOUBLE_EQ(x->value, 3.0);  // returned to the start
}

TEST_F(CfNodesTest, CentralDifferencesBelowTheSizeToleranceAreZero) {
  ZRV2_variable_g_node* x = variable(1.0);
  g_x = x;
  ZRV2_e_node* e = application_equation();
  ZRV2_cf_node* t = x->add_equation_term(e, 1.0);
  ZRV2_solve_state* state = x->solve_state();
  ASSERT_NE(state, nullptr);
  const double saved = state->size_tolerance;
  state->size_tolerance = 1e-12;
  // Starts at a value that is neither expected result, so the zero below must have been written.
  double d = -1.0;
  g_scale = 1e-12;  // residual differences of about 4e-12 h
  ASSERT_EQ(t->derivative(&d), 1);
  EXPECT_EQ(d, 0.0);
  g_scale = 1.0;
  // Unscaled, the two sides differ by (1 + h)^2 - (1 - h)^2 = 4h, far above the tolerance, and
  // dividing by 2h gives 2.
  ASSERT_EQ(t->derivative(&d), 1);
  EXPECT_NEAR(d, 2.0, 1e-6);
  state->size_tolerance = saved;
}

TEST_F(CfNodesTest, BothSidesFailingIsAFailure) {
  ZRV2_variable_g_node* x = variable(3.0);
  g_x = x;
  // With the limit at -1 the equation fails at 3 and on both sides of it. The call must still
  // write 0 over the old 5 and put x back, so a failure leaves no shifted variable behind.
  g_fail_above = -1.0;
  ZRV2_cf_node* t = x->add_equation_term(application_equation(), 1.0);
  double d = 5.0;
  EXPECT_EQ(t->derivative(&d), 0);
  EXPECT_EQ(d, 0.0);
  EXPECT_DOUBLE_EQ(x->value, 3.0);
}

TEST_F(CfNodesTest, StepSizeScalesWithTheValue) {
  // The step is this factor times the variable's magnitude, with the magnitude taken as at least
  // 1. So 1000 steps by 1000 s, while 0.001 steps by s and not by 0.001 s, which keeps steps near
  // zero from vanishing.
  const double s = std::sqrt(context()->angular_resolution);
  ZRV2_e_node* e = linear(0.0);
  ZRV2_cf_node* big = variable(1000.0)->add_equation_term(e, 1.0);
  ZRV2_cf_node* small = variable(0.001)->add_equation_term(e, 1.0);
  EXPECT_DOUBLE_EQ(big->step_size(0.0), 1000.0 * s);
  EXPECT_DOUBLE_EQ(small->step_size(0.0), s);
}

TEST_F(CfNodesTest, ArcLengthTermsDifferentiateByRole) {
  double length = 3.0, radius = 2.0, angle = 0.5;
  ZRV2_e_node* e =
      new ZRV2_e_node(&equations, 0.0, std::make_unique<ZRV2_arc_length_equation>(&length, 0.0, &radius, &angle));
  ZRV2_variable_g_node* v = variable();
  struct Case {
    int role;
    int ok;
    double derivative;
  };
  // For length - radius * angle, role 0 gives 1, role 1 gives minus the angle (-0.5) and role 2
  // gives minus the radius (-2). Role 3 has no quantity in the equation, so it fails and writes 0
  // over the 9.
  for (Case c : {Case{0, 1, 1.0}, Case{1, 1, -0.5}, Case{2, 1, -2.0}, Case{3, 0, 0.0}}) {
    ZRV2_alcf_node* t = zrv2_new_alcf_node(c.role, e, v);
    ASSERT_NE(t, nullptr);
    double d = 9.0;
    EXPECT_EQ(t->derivative(&d), c.ok) << c.role;
    EXPECT_EQ(d, c.derivative) << c.role;
  }
  double r = 0.0;
  EXPECT_EQ(e->residual(&r), 1);
  EXPECT_DOUBLE_EQ(r, 3.0 - 2.0 * 0.5);
  // Over an equation of another kind an arc-length term fails.
  ZRV2_alcf_node* stray = zrv2_new_alcf_node(0, linear(1.0), v);
  double d = 9.0;
  EXPECT_EQ(stray->derivative(&d), 0);
}

TEST_F(CfNodesTest, GeometryJoinsAnEquationOneTermPerFreedom) {
  ZRV2_g_node* p = point(3.0, 4.0);
  ZRV2_e_node* e = linear(0.0);
  ASSERT_EQ(p->add_to_equation(e, nullptr), 1);
  ASSERT_EQ(e->term_count(), 2u);
  // For a point, component 0 is x and component 1 is y, and the terms stand in that order.
  auto* x = dynamic_cast<ZRV2_gcf_node*>(e->term(0));
  auto* y = dynamic_cast<ZRV2_gcf_node*>(e->term(1));
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(x->component, 0);
  EXPECT_EQ(y->component, 1);
  EXPECT_DOUBLE_EQ(x->quantity_value(), 3.0);
  EXPECT_DOUBLE_EQ(y->quantity_value(), 4.0);
  EXPECT_EQ(zrv2_cf_node_count(p), 2);
  // A variable joins with one term carrying the application's handle.
  int handle = 0;
  ZRV2_variable_g_node* v = variable(2.0);
  ASSERT_EQ(v->add_to_equation(e, &handle), 1);
  // The newest term sits at index 0, ahead of the point's two, so an index taken before a join may
  // mean another term afterwards.
  EXPECT_EQ(e->term(0)->term->handle, &handle);
  // Erasing the point takes its terms off the equation.
  p->erase();
  // Three terms less the point's two leaves the variable's.
  EXPECT_EQ(e->term_count(), 1u);
}

TEST_F(CfNodesTest, ComponentValuesByKind) {
  // A circle's components are the centre's x and y, then the radius.
  ZRV2_g_node* c = circle(1.0, 2.0, 3.0);
  EXPECT_DOUBLE_EQ(zrv2_gcf_component_value(c, 0), 1.0);
  EXPECT_DOUBLE_EQ(zrv2_gcf_component_value(c, 1), 2.0);
  EXPECT_DOUBLE_EQ(zrv2_gcf_component_value(c, 2), 3.0);
  // The line passes through (2, 0) with direction (0, -1). Its distance is (-2) * (-1) - 0 * 0 =
  // 2, and its angle of -pi/2 is brought into range as 3 pi/2.
  ZRV2_g_node* l = loaded(new ZRV2_g_node(app.add_line(2.0, 0.0, 0.0, -1.0), &unknowns, kGKindLine,
                                          &dimension_system.counts, context(), 0, 0, 0, 0));
  // Signed distance (-p) x d and the direction angle in [0, 2 pi).
  EXPECT_DOUBLE_EQ(zrv2_gcf_component_value(l, 0), 2.0);
  EXPECT_DOUBLE_EQ(zrv2_gcf_component_value(l, 1), 1.5 * 3.14159265358979323846);
}

// A component term moves its geometry by the step and reports 0 only when a radius would fall below
// the linear resolution (the step is applied all the same).
TEST_F(CfNodesTest, ComponentShiftsMoveTheGeometryAndFlagCollapsedRadii) {
  struct Case {
    const char* name;
    ZRV2_g_node* g;
    int component;
    double step;
    double after;
    // What shift_quantity returns. It is checked apart from the value afterwards, because the
    // collapsed radius gives 0 and yet ends at the shifted size.
    int result;
  } const cases[] = {
      {"point x", point(3.0, 4.0), 0, 0.25, 3.25, 1},
      {"point y", point(3.0, 4.0), 1, -1.0, 3.0, 1},
      {"circle radius", circle(1.0, 2.0, 3.0), 2, 0.5, 3.5, 1},
      {"circle radius to nothing", circle(1.0, 2.0, 1e-9), 2, -1e-9, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_e_node* e = linear(0.0);
    ASSERT_EQ(c.g->add_to_equation(e, nullptr), 1);
    ZRV2_gcf_node* term = nullptr;
    // Looks the term up by component, so the test does not depend on the order of terms within the
    // equation.
    for (std::size_t i = 0; i < e->term_count(); ++i)
      if (auto* t = dynamic_cast<ZRV2_gcf_node*>(e->term(i)); t != nullptr && t->component == c.component) term = t;
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->shift_quantity(c.step), c.result);
    EXPECT_NEAR(term->quantity_value(), c.after, 1e-12);
  }
}

}  // namespace
}  // namespace terms_test

// Inequality equations: exact residual, widened satisfaction, narrowed activity, the single-variable
// rule and the bound mark that keeps connected equations out of closed-form resolution.

#include "support/inequality_bounds.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

using Bounds = zrv_test::InequalityBounds;
// This is a reference to one shared object, so bounds set by one test or loop pass stay in force
// until the next assignment.
Bounds& g_bounds = zrv_test::inequality_bounds();
constexpr auto* minimum = &zrv_test::inequality_minimum;
constexpr auto* maximum = &zrv_test::inequality_maximum;

class InequalityTest : public TermsFixture {
 protected:
  InequalityTest() {
    app.table().inequality_minimum = minimum;
    app.table().inequality_maximum = maximum;
    app.register_with(system);
  }
  // The bounds are stored before the node is built, because the tests read them back from a new
  // node without calling reset_for_evaluation first.
  ZRV2_inequality_e_node* inequality(Bounds bounds) {
    g_bounds = bounds;
    auto* e = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
    return e;
  }
  int token = 0;
};

TEST_F(InequalityTest, BoundTestsUseTheToleranceOnOppositeSides) {
  const double t = ZRV2_manager_globals::kRelativeTolerance;
  struct Case {
    const char* name;
    Bounds bounds;
    double x;
    double residual;
    int satisfied;
    int active;
  };
  // Bounds lists has_min, minimum, has_max, maximum. With a maximum of 0, x = t/2 is still
  // satisfied, as the limit is widened by the tolerance t, yet already active. With a minimum of
  // 0, x = -2t lies beyond even the widened limit, so it is active and unsatisfied. For the
  // crossed pair, x = 3 misses the maximum 1 by 2.
  const Case cases[] = {
      {"no bounds", {}, 7.0, 0.0, 1, 0},
      {"half a tolerance above the maximum", {false, 0.0, true, 0.0}, t / 2, t / 2, 1, 1},
      {"two tolerances below a minimum only", {true, 0.0, false, 0.0}, -2 * t, 2 * t, 0, 1},
      {"inside both bounds", {true, -1.0, true, 1.0}, 0.5, 0.0, 1, 0},
      {"crossed bounds test the maximum first", {true, 5.0, true, 1.0}, 3.0, 2.0, 0, 1},
  };
  for (const Case& c : cases) {
    ZRV2_inequality_e_node* e = inequality(c.bounds);
    ZRV2_variable_g_node* v = variable(c.x);
    ASSERT_NE(v->add_equation_term(e, 1.0), nullptr) << c.name;
    // Bit 1 stands for a minimum and bit 2 for a maximum, so a node with both holds 3.
    EXPECT_EQ(e->bounds, (c.bounds.has_min ? 1 : 0) | (c.bounds.has_max ? 2 : 0)) << c.name;
    // No expected residual is negative, so a call that left r unwritten would fail the comparison
    // below.
    double r = -1.0;
    EXPECT_EQ(e->residual(&r), 1) << c.name;
    // The margin is far too small to hide a tolerance: the residual must be the raw distance past
    // the bound, even where the equation counts as satisfied.
    EXPECT_NEAR(r, c.residual, 1e-30) << c.name;
    EXPECT_EQ(e->check_satisfied(context(), 0), c.satisfied) << c.name;
    EXPECT_EQ(e->bound_active(), c.active) << c.name;
    EXPECT_EQ(e->is_satisfied_or_exempt(), 0) << c.name;
  }
}

TEST_F(InequalityTest, TakesOneVariableOnly) {
  ZRV2_inequality_e_node* e = inequality({true, 0.0, true, 1.0});
  ZRV2_variable_g_node* first = variable(0.5);
  ZRV2_variable_g_node* second = variable(0.5);
  EXPECT_EQ(e->equation_consistent(static_cast<ZRV2_g_node*>(point(0, 0))), 0);
  ASSERT_NE(first->add_equation_term(e, 1.0), nullptr);
  EXPECT_EQ(second->add_equation_term(e, 1.0), nullptr);
  EXPECT_EQ(e->term_count(), 1u);
  // With bounds 0 and 1, the side is 1 above the maximum, -1 below the minimum and 0 between them.
  EXPECT_EQ(e->bound_side(2.0), 1);
  EXPECT_EQ(e->bound_side(-1.0), -1);
  EXPECT_EQ(e->bound_side(0.5), 0);
}

TEST_F(InequalityTest, BoundsFollowTheApplicationAtEachReset) {
  ZRV2_inequality_e_node* e = inequality({});
  EXPECT_EQ(e->bounds, 0);
  g_bounds = {true, 1.0, false, 0.0};
  e->reset_for_evaluation(0);
  EXPECT_EQ(e->bounds, 1);
}

TEST_F(InequalityTest, ActivationKeepsConnectedEquationsFromClosedForm) {
  // v <= 1 and v + w = 3: w alone in its equation resolves in closed form until the bound is active.
  ZRV2_inequality_e_node* e = inequality({false, 0.0, true, 1.0});
  // At 2 the variable breaks v <= 1, which is what makes bound_active return 1 below.
  ZRV2_variable_g_node* v = variable(2.0);
  ZRV2_variable_g_node* w = variable(0.0);
  ZRV2_e_node* sum = linear(-3.0);
  ASSERT_NE(v->add_equation_term(e, 1.0), nullptr);
  ASSERT_NE(v->add_equation_term(sum, 1.0), nullptr);
  ASSERT_NE(w->add_equation_term(sum, 1.0), nullptr);
  EXPECT_EQ(w->mark_resolved(), 2);
  EXPECT_EQ(e->bound_active(), 1);
  e->activate_bound();
  EXPECT_TRUE(sum->has_bound_mark());
  EXPECT_TRUE(e->has_bound_mark());
  // The mark reached the sum through v, which has a term in both equations, so w can no longer be
  // resolved from the sum alone.
  EXPECT_EQ(w->mark_resolved(), -1);
  // Only v has a term in the inequality itself; w merely shares the sum with it and so reports no
  // link.
  EXPECT_EQ(v->has_inequality_link(), 1);
  EXPECT_EQ(w->has_inequality_link(), 0);
}

// Activation widens the bound tolerance to the size tolerance for a length and keeps the relative
// tolerance for a plain number; an inequality without its variable keeps what it had.
TEST_F(InequalityTest, ActivationTakesTheToleranceOfTheVariablesKind) {
  for (int length_valued : {0, 1}) {
    ZRV2_inequality_e_node* e = inequality({false, 0.0, true, 1.0});
    ZRV2_variable_g_node* v = variable(2.0);
    v->length_valued = length_valued;
    ASSERT_NE(v->add_equation_term(e, 1.0), nullptr);
    e->activate_bound();
    const double relative = zrv2_relative_tolerance(context());
    const double size = zrv2_size_tolerance(v->solve_state());
    // If the two tolerances were equal, the check below could not tell which one activation had
    // picked.
    ASSERT_NE(size, relative);
    EXPECT_EQ(e->bound_tolerance, length_valued != 0 ? size : relative) << length_valued;
  }
  ZRV2_inequality_e_node* alone = inequality({false, 0.0, true, 1.0});
  // An arbitrary value that activation would overwrite if it took a tolerance without having a
  // variable.
  alone->bound_tolerance = 0.25;
  alone->activate_bound();
  EXPECT_EQ(alone->bound_tolerance, 0.25);
  EXPECT_FALSE(alone->has_bound_mark());
}

}  // namespace
}  // namespace terms_test

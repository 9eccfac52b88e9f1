// A help parameter used in equations becomes a variable tied to it by a PARAMETER_VALUE constraint,
// with one help-parameter term per equation.

#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/constraints/var_para_d_node.h"
#include "nodes/p_node.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

class ParameterVariableTest : public TermsFixture {};

TEST_F(ParameterVariableTest, HelpParameterBecomesADrivenVariable) {
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* p = point(2, 0);
  auto* d = new ZRV2_d_node(nullptr, c, p, &dims, COINCIDENT, nullptr, 0);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(help, nullptr);
  ZRV2_e_node* e = linear(0.0);
  e->equation->type = ZRV2_equation::kNonLinear;
  int term = 0;
  EXPECT_EQ(zrv2_make_parameter_variable(help, &dims, &unknowns, context()), nullptr);  // no terms yet
  ASSERT_EQ(dimension_system.toggle_parameter_term(&term, e, help), 1);

  ZRV2_g_node* made = zrv2_make_parameter_variable(help, &dims, &unknowns, context());
  auto* variable = dynamic_cast<ZRV2_variable_g_node*>(made);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(help->variable_node, variable);
  EXPECT_EQ(zrv2_has_parameter_variable(d), 1);
  auto* tie = dynamic_cast<ZRV2_var_para_d_node*>(variable->driving_node());
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->kind, PARAMETER_VALUE);
  EXPECT_EQ(tie->is_variable_parameter(), 1);
  EXPECT_EQ(tie->get_var_para_node(), help);
  EXPECT_EQ(tie->solving_class(), kVarParaSolvingClass);
  // A PARAMETER_VALUE driver is neither a length nor sign-flipped.
  EXPECT_EQ(variable->is_driven_by_dimension(), 0);
  EXPECT_EQ(variable->length_valued, 0);
  // The equation gained a help-parameter term on the variable.
  ASSERT_EQ(e->term_count(), 1u);
  auto* cfp = dynamic_cast<ZRV2_cfp_node*>(e->term(0));
  ASSERT_NE(cfp, nullptr);
  EXPECT_EQ(cfp->help_point(), e->parameter_links.front());
  EXPECT_EQ(cfp->term->handle, &term);
  EXPECT_EQ(zrv2_cf_node_count(variable), 2);
  // Erasing the variable drops the help point's reference to it.
  variable->erase();
  EXPECT_EQ(help->variable_node, nullptr);
  EXPECT_EQ(e->term_count(), 0u);
}

// The tie is solved with the variable it drives, whatever holds the curve and the far end: a
// classification by its ends would retire it between fixed geometry and cut the variable loose.
TEST_F(ParameterVariableTest, TieIsOfTheVariableClassWhateverHoldsItsEnds) {
  struct Case {
    const char* name;
    int curve_fixity;
    int point_fixity;
  };
  const Case cases[] = {
      {"both free", kFixityFree, kFixityFree},
      {"both fixed", kFixityFixed, kFixityFixed},
      {"fixed and frozen", kFixityFixed, kFixityFrozen},
  };
  for (const Case& k : cases) {
    ZRV2_g_node* c = circle(0, 0, 2);
    ZRV2_g_node* p = point(2, 0);
    c->fixity = k.curve_fixity;
    p->fixity = k.point_fixity;
    auto* d = new ZRV2_d_node(nullptr, c, p, &dims, COINCIDENT, nullptr, 0);
    ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
    ASSERT_NE(help, nullptr) << k.name;
    ZRV2_e_node* e = linear(0.0);
    e->equation->type = ZRV2_equation::kNonLinear;
    int term = 0;
    ASSERT_EQ(dimension_system.toggle_parameter_term(&term, e, help), 1) << k.name;
    auto* variable = dynamic_cast<ZRV2_variable_g_node*>(zrv2_make_parameter_variable(help, &dims, &unknowns, context()));
    ASSERT_NE(variable, nullptr) << k.name;
    auto* tie = dynamic_cast<ZRV2_var_para_d_node*>(variable->driving_node());
    ASSERT_NE(tie, nullptr) << k.name;
    EXPECT_EQ(tie->solving_class(), kVarParaSolvingClass) << k.name;
    // An ordinary constraint between the same ends is classified by them.
    EXPECT_EQ(d->solving_class(), zrv2_joint_fixing2(c, p, 0)) << k.name;
  }
}

// A NORMAL keeps its help parameter for itself: used in an equation, it is not made a variable.
TEST_F(ParameterVariableTest, NormalConstraintKeepsItsHelpParameter) {
  ZRV2_g_node* c = circle(0, 0, 2);
  auto* n = new ZRV2_normal_d_node(nullptr, c, point(2, 0), &dims, nullptr, 0);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, n->first_link());
  ASSERT_NE(help, nullptr);
  ZRV2_e_node* e = linear(0.0);
  e->equation->type = ZRV2_equation::kNonLinear;
  int term = 0;
  ASSERT_EQ(dimension_system.toggle_parameter_term(&term, e, help), 1);
  EXPECT_EQ(zrv2_make_parameter_variable(help, &dims, &unknowns, context()), nullptr);
  EXPECT_EQ(zrv2_has_parameter_variable(n), 0);
  EXPECT_EQ(help->variable_node, nullptr);
}

TEST_F(ParameterVariableTest, FreeHelpParameterGetsTheConstraintsValueHolder) {
  ZRV2_g_node* c = circle(0, 0, 2);
  auto* free_end = new ZRV2_d_node(nullptr, c, point(2, 0), &dims, COINCIDENT, nullptr, 0);
  auto* fixed_end = new ZRV2_d_node(nullptr, c, point(0, 2), &dims, COINCIDENT, nullptr, 0);
  ZRV2_p_node* free_help = zrv2_find_or_make_p_node(&dimension_system, free_end->first_link());
  ZRV2_p_node* fixed_help = zrv2_find_or_make_p_node(&dimension_system, fixed_end->first_link());
  fixed_help->toggle_help_parameter();
  ASSERT_TRUE(fixed_help->is_fixed());
  ZRV2_e_node* e = linear(0.0);
  e->equation->type = ZRV2_equation::kNonLinear;
  int term = 0;
  for (ZRV2_p_node* help : {free_help, fixed_help}) {
    ASSERT_EQ(dimension_system.toggle_parameter_term(&term, e, help), 1);
    ASSERT_NE(zrv2_make_parameter_variable(help, &dims, &unknowns, context()), nullptr);
  }
  EXPECT_NE(free_end->dimension_data()->value_holder(), nullptr);
  EXPECT_EQ(fixed_end->dimension_data()->value_holder(), nullptr);  // fixed: none made
}

TEST_F(ParameterVariableTest, TakingOverEquationsStandsDownThePartnersTerms) {
  ZRV2_g_node* c = circle(0, 0, 2);
  auto* d1 = new ZRV2_d_node(nullptr, c, point(2, 0), &dims, COINCIDENT, nullptr, 0);
  auto* d2 = new ZRV2_d_node(nullptr, c, point(0, 2), &dims, COINCIDENT, nullptr, 0);
  ZRV2_p_node* partner = zrv2_find_or_make_p_node(&dimension_system, d1->first_link());
  ZRV2_p_node* taker = zrv2_find_or_make_p_node(&dimension_system, d2->first_link());
  ASSERT_NE(partner, nullptr);
  ASSERT_NE(taker, nullptr);
  ZRV2_e_node* e = linear(0.0);
  ZRV2_e_node* f = linear(0.0);
  e->equation->type = ZRV2_equation::kNonLinear;
  f->equation->type = ZRV2_equation::kNonLinear;
  int term = 0;
  ASSERT_EQ(dimension_system.toggle_parameter_term(&term, e, partner), 1);
  ASSERT_EQ(dimension_system.toggle_parameter_term(&term, f, partner), 1);
  ASSERT_EQ(dimension_system.toggle_parameter_term(&term, f, taker), 1);  // the taker reads f already
  ASSERT_NE(zrv2_make_parameter_variable(partner, &dims, &unknowns, context()), nullptr);
  ASSERT_EQ(e->term_count(), 1u);
  ZRV2_cf_node* over_partner = e->term(0);
  ASSERT_TRUE(over_partner->is_active());

  taker->take_over_equations(partner);
  // e gains the taker's term, f loses it (a toggle), and the partner's terms stand down on both.
  ASSERT_NE(taker->pncf_list, nullptr);
  EXPECT_NE(taker->pncf_list->find_term_of(e), nullptr);
  EXPECT_EQ(taker->pncf_list->find_term_of(f), nullptr);
  EXPECT_FALSE(over_partner->is_active());
  ASSERT_EQ(f->term_count(), 1u);
  EXPECT_FALSE(f->term(0)->is_active());
  EXPECT_NE(partner->pncf_list->find_term_of(e), nullptr);  // the partner keeps its own terms
  // Nothing to take from a node without terms.
  taker->take_over_equations(nullptr);
  taker->take_over_equations(taker->follower_p_node);
  EXPECT_NE(taker->pncf_list->find_term_of(e), nullptr);
}

}  // namespace
}  // namespace terms_test

#include "nodes/e_node.h"

#include <gtest/gtest.h>

#include <new>

#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// x + y - 3 = 0 over two variable slots, each term in its own link list.
struct LinearEquation : ::testing::Test {
  ZRV2_node_list equations;
  ZRV2_ap_node_list x_links, y_links;
  double x = 0.0, y = 1.0;
  ZRV2_e_node* node = new ZRV2_e_node(&equations, -3.0);
  ZRV2_cf_node* x_term = new ZRV2_cf_node(node, &x_links, nullptr, 1.0, &x);
  ZRV2_cf_node* y_term = new ZRV2_cf_node(node, &y_links, nullptr, 1.0, &y);
  ~LinearEquation() override {
    if (equations.head != nullptr) node->erase();
  }
};

TEST_F(LinearEquation, SolvesForOneVariableAndMeetsTheResidual) {
  double value = 0.0;
  ASSERT_EQ(node->current_value_of(x_term, &value), 1);
  EXPECT_NEAR(value, 2.0, 1e-12);
  x = value;
  EXPECT_NEAR(node->residual_value(), 0.0, 1e-12);
  EXPECT_EQ(node->check_satisfied(nullptr, 0), 1);
  EXPECT_EQ(node->term(0), y_term);  // the last pushed term comes first
  EXPECT_EQ(node->equation_count(), 1);
  EXPECT_EQ(node->to_e_node(), node);
}

TEST_F(LinearEquation, TinyCoefficientGivesNoValue) {
  x_term->term->coefficient = 1e-12;  // below the default angular resolution 1e-11
  double value = 42.0;
  EXPECT_EQ(node->current_value_of(x_term, &value), 0);
  EXPECT_EQ(value, 42.0);
}

TEST_F(LinearEquation, SatisfactionIsStrictAgainstTheLinearResolution) {
  struct Case {
    double residual;
    int satisfied;
  };
  for (Case c : {Case{5e-9, 1}, Case{2e-8, 0}, Case{-2e-8, 0}}) {
    x = 2.0 + c.residual;
    EXPECT_EQ(node->check_satisfied(nullptr, 0), c.satisfied) << c.residual;
  }
  x = 2.0 + 2e-8;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(node->check_satisfied(nullptr, 2), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "*** WARNING - Internal e_node not satisfied ***\n");
  x = 2.0 + std::nan("");
  EXPECT_EQ(node->check_satisfied(nullptr, 0), 0);
}

TEST_F(LinearEquation, ReleaseDeactivatesTermsAndAlwaysResolves) {
  EXPECT_EQ(node->release_with_status(PRUNED), 1);
  EXPECT_EQ(node->status, RESOLVED);
  EXPECT_FALSE(x_term->is_active());
  EXPECT_EQ(node->first_variable_open(), 0);
  node->reset_for_evaluation(0);
  EXPECT_TRUE(x_term->is_active());
  EXPECT_EQ(node->first_variable_open(), 1);
}

TEST_F(LinearEquation, ErasingATermTakesItOffTheStackInOrder) {
  auto* z_links = new ZRV2_ap_node_list();
  double z = 5.0;
  auto* z_term = new ZRV2_cf_node(node, z_links, nullptr, 2.0, &z);
  y_term->erase();
  ASSERT_EQ(node->term_count(), 2u);
  EXPECT_EQ(node->term(0), z_term);
  EXPECT_EQ(node->term(1), x_term);
  EXPECT_EQ(node->release_variable_link(y_term), 0);
  x = 0.0;
  EXPECT_NEAR(node->residual_value(), -3.0 + 10.0, 1e-12);
  node->erase();
  EXPECT_EQ(z_links->head, nullptr);
  EXPECT_EQ(x_links.head, nullptr);
  delete z_links;
}

TEST(ENodeTest, NoTermsIsOpenAndConsistent) {
  ZRV2_node_list equations;
  auto* node = new ZRV2_e_node(&equations, 0.0);
  EXPECT_EQ(node->first_variable_open(), 1);
  EXPECT_EQ(node->equation_consistent(), 1);
  EXPECT_EQ(node->is_satisfied_or_exempt(), 1);  // cached constant 0
  EXPECT_NEAR(node->term_scale(), 1.0, 1e-15);
  node->erase();
}

// An equation of the application is reported through erased_node; a profile equation is linear
// without asking and reports no status.
TEST(ENodeTest, ErasureAndStatusReports) {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  {
    zrv_test::FakeApplication app;
    app.register_with(system);
    ZRV2_manager_globals* context = system->manager->context;
    ZRV2_node_list equations;
    int handle = 0;
    auto* node = new ZRV2_e_node(&equations, &handle, 1, context);
    EXPECT_EQ(node->is_linear(), 1);
    EXPECT_TRUE(node->equation->is_profile_owned());
    node->erase();
    ASSERT_EQ(app.erased.size(), 1u);
    EXPECT_EQ(app.erased[0].kind, ZRV_E_NODE);
    EXPECT_EQ(app.erased[0].node, node);
    EXPECT_EQ(app.erased[0].application_pointer, &handle);
  }
  ZRV_delete_dimension_system(system);
}

}  // namespace

/*
 * Checks a linear equation node: solving for one term, testing the residual against a tolerance,
 * releasing and resetting terms, and erasing them. The fixture builds the equation straight from
 * nodes; each term is held by the node and also linked into its variable's own list, so erasure
 * has to clear both. The last two tests work on a dimension system, where a fake application
 * receives erasure reports and the public functions decide which variables may join. There the
 * system is built in local storage and torn down after the inner block ends.
 */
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
  // Members are initialised in declaration order, so the lists and the values must stand before
  // the nodes that take their addresses. They also outlive the destructor body, which erases the
  // node while its lists still exist.
  ZRV2_node_list equations;
  ZRV2_ap_node_list x_links, y_links;
  double x = 0.0, y = 1.0;
  ZRV2_e_node* node = new ZRV2_e_node(&equations, -3.0);
  ZRV2_cf_node* x_term = new ZRV2_cf_node(node, &x_links, nullptr, 1.0, &x);
  ZRV2_cf_node* y_term = new ZRV2_cf_node(node, &y_links, nullptr, 1.0, &y);
  ~LinearEquation() override {
    // A test may erase the node itself; the emptied list then keeps this from erasing it a second
    // time.
    if (equations.head != nullptr) node->erase();
  }
};

TEST_F(LinearEquation, SolvesForOneVariableAndMeetsTheResidual) {
  double value = 0.0;
  // With y = 1 the equation gives x = (3 - 1) / 1 = 2; storing that in x brings the residual to 2
  // + 1 - 3 = 0.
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
  // The odd start value shows that a refused solve leaves the output untouched.
  double value = 42.0;
  EXPECT_EQ(node->current_value_of(x_term, &value), 0);
  EXPECT_EQ(value, 42.0);
}

TEST_F(LinearEquation, SatisfactionIsStrictAgainstTheLinearResolution) {
  struct Case {
    double residual;
    int satisfied;
  };
  // With y = 1 and x = 2 + r the residual is r itself. The failing size is tried with both signs,
  // so the magnitude has to be what is compared.
  for (Case c : {Case{5e-9, 1}, Case{2e-8, 0}, Case{-2e-8, 0}}) {
    x = 2.0 + c.residual;
    EXPECT_EQ(node->check_satisfied(nullptr, 0), c.satisfied) << c.residual;
  }
  x = 2.0 + 2e-8;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(node->check_satisfied(nullptr, 2), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "*** WARNING - Internal e_node not satisfied ***\n");
  // NaN makes every ordered comparison false, so a check that only looked for a residual above the
  // tolerance would accept it.
  x = 2.0 + std::nan("");
  EXPECT_EQ(node->check_satisfied(nullptr, 0), 0);
}

TEST_F(LinearEquation, ReleaseDeactivatesTermsAndAlwaysResolves) {
  // The status passed in is not the one stored: releasing with PRUNED still leaves RESOLVED.
  EXPECT_EQ(node->release_with_status(PRUNED), 1);
  EXPECT_EQ(node->status, RESOLVED);
  EXPECT_FALSE(x_term->is_active());
  // No active term is left, so nothing is open; the reset brings the terms back. A node that never
  // had terms answers 1 instead.
  EXPECT_EQ(node->first_variable_open(), 0);
  node->reset_for_evaluation(0);
  EXPECT_TRUE(x_term->is_active());
  EXPECT_EQ(node->first_variable_open(), 1);
}

TEST_F(LinearEquation, ErasingATermTakesItOffTheStackInOrder) {
  auto* z_links = new ZRV2_ap_node_list();
  double z = 5.0;
  auto* z_term = new ZRV2_cf_node(node, z_links, nullptr, 2.0, &z);
  // New terms go to the front, so the order is z, y, x and this takes out the middle one; both
  // neighbours must stay reachable.
  y_term->erase();
  ASSERT_EQ(node->term_count(), 2u);
  EXPECT_EQ(node->term(0), z_term);
  EXPECT_EQ(node->term(1), x_term);
  EXPECT_EQ(node->release_variable_link(y_term), 0);
  x = 0.0;
  // Only x and z count now: 0 + 2 * 5 - 3 = 7. A leftover y term would make it 8.
  EXPECT_NEAR(node->residual_value(), -3.0 + 10.0, 1e-12);
  // Erasing the node unlinks its remaining terms from their variables' lists, so z_links may be
  // deleted only afterwards.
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
    // The address of handle serves as the application's identity for the equation and must come
    // back unchanged in the erasure report.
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


// Stands in the application's table as the source of start values; v is the pointer given when the
// variable was added, here an element of the values array.
double variable_start(void* v) { return *static_cast<double*>(v); }

// Terms join a linear equation through the public interface only as variables, and a variable
// driven by an angle never joins one whose driven terms are lengths (nor the other way round).
TEST(ENodeTest, LinearEquationTakesOnlyVariablesOfOneSort) {
  zrv_test::FakeApplication app;  // outlives the system, which reports its nodes' erasure to it
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system(nullptr);
  {
    app.table().variable_start_value = variable_start;
    app.register_with(h);
    zrv_test::FakeGeometry* p = app.add_point(0, 0);
    zrv_test::FakeGeometry* q = app.add_point(3, 0);
    zrv_test::FakeGeometry* l = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* m = app.add_line(0, 0, 0, 1);
    ZRV2_g_node* np = ZRV_add_g(h, p);
    ZRV2_g_node* nq = ZRV_add_g(h, q);
    ZRV2_g_node* nl = ZRV_add_g(h, l);
    ZRV2_g_node* nm = ZRV_add_g(h, m);
    ZRV2_d_node* distance = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 3.0, p, q), np, nq);
    ZRV2_d_node* angle = ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, 1.5, l, m), nl, nm);
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(angle, nullptr);
    double values[4] = {3.0, 1.5, 2.0, 7.0};
    ZRV2_g_node* by_distance = ZRV_add_vd(h, &values[0], distance);
    ZRV2_g_node* by_angle = ZRV_add_vd(h, &values[1], angle);
    ZRV2_g_node* plain = ZRV_add_v(h, &values[2]);
    ZRV2_g_node* plain_2 = ZRV_add_v(h, &values[3]);
    ASSERT_NE(by_distance, nullptr);
    ASSERT_NE(by_angle, nullptr);

    ZRV2_e_node* lengths = ZRV_add_e_value(h, 0.0);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, lengths, by_distance), 1);  // the first term: any variable
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, lengths, by_angle), 0);     // an angle among lengths
    EXPECT_EQ(ZRV_add_v_to_e_value(h, -1.0, lengths, plain), 1);       // a free variable joins any
    EXPECT_EQ(ZRV_add_g_to_e(h, p, lengths, np), 0);                   // geometry is no variable
    // The two refused calls must leave no term behind.
    EXPECT_EQ(lengths->term_count(), 2u);

    // The free variable goes in first this time, so the sort has to come from a later term,
    // by_angle, for by_distance to be refused.
    ZRV2_e_node* angles = ZRV_add_e_value(h, 0.0);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, angles, plain_2), 1);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, angles, by_angle), 1);  // the free term sets no sort
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, angles, by_distance), 0);
    EXPECT_EQ(angles->term_count(), 2u);
  }
  ZRV_delete_dimension_system(h);
}

}  // namespace

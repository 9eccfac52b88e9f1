// Equation factories of the dimension system: nodes land in the equation list with the context's
// mark pool, keep the constant and the application's pointer, and the application's equation type
// decides the node made.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/e_node.h"
#include "nodes/node_factories.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

int g_equation_type = 0;
int equation_type(void*) { return g_equation_type; }

class NodeFactoriesTest : public ::testing::Test {
 protected:
  NodeFactoriesTest() {
    app.table().equation_type = equation_type;
    app.register_with(system);
    dimension_system.equation_list = &equations;
  }
  ~NodeFactoriesTest() override {
    while (equations.head != nullptr) static_cast<ZRV2_v_node*>(equations.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_node_list equations;
};

TEST_F(NodeFactoriesTest, EquationsKeepConstantPointerAndMarkPool) {
  int token = 0;
  ZRV2_e_node* plain = dimension_system.new_equation(2.5);
  ZRV2_e_node* owned = dimension_system.new_equation_for(-1.0, &token);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(plain->owner_list, &equations);
  EXPECT_EQ(owned->owner_list, &equations);
  EXPECT_EQ(plain->mark_pool, &system->manager->context->flag_pool);
  EXPECT_DOUBLE_EQ(plain->equation->constant, 2.5);
  EXPECT_DOUBLE_EQ(owned->equation->constant, -1.0);
  EXPECT_EQ(owned->equation->handle, &token);
  EXPECT_EQ(plain->equation->handle, nullptr);
}

TEST_F(NodeFactoriesTest, ApplicationEquationTypeChoosesTheNode) {
  int token = 0;
  g_equation_type = 1;
  ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->equation->type, 1);
  EXPECT_EQ(e->equation->handle, &token);
  g_equation_type = 2;  // an inequality: no plain equation node stands in for it
  EXPECT_EQ(dimension_system.new_application_equation(&token, 0), nullptr);
  g_equation_type = 0;
}

TEST_F(NodeFactoriesTest, NoEquationListMakesNothing) {
  dimension_system.equation_list = nullptr;
  EXPECT_EQ(dimension_system.new_equation(1.0), nullptr);
  EXPECT_EQ(equations.head, nullptr);
}

}  // namespace

// The variable step of the geometry lists: every node reads its transform bias, then the variables
// of the list that prefer to move hand that bias to the geometry their driving constraint measures.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// The application's transform-bias answers: the geometry `neutral` has none, every other owner
// (the variables) answers `answer` with weight 4.5.
void* neutral = nullptr;
int answer = ZRV_TRANSFORM_BIAS_NONE;
int bias(void* owner, double* weight) {
  if (owner == neutral) return ZRV_TRANSFORM_BIAS_NONE;
  if (weight != nullptr) *weight = 4.5;
  return answer;
}

class TypedListVariablesTest : public ::testing::Test {
 protected:
  TypedListVariablesTest() {
    app.register_with(system);
    ZRV_frustum_function_table table;
    ZRV_enquire_frustum_functions(system, &table);
    table.g_transform_bias = bias;
    table.v_transform_bias = bias;
    ZRV_register_frustum_functions(system, &table);
  }
  ~TypedListVariablesTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (dimension_system.unknown_list.head != nullptr)
      static_cast<ZRV2_g_node*>(dimension_system.unknown_list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* circle(double r) {
    auto* g =
        new ZRV2_g_node(app.add_circle(0, 0, r), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  // The application's variable `token`, driven by a radius dimension on `g`.
  ZRV2_variable_g_node* driven_variable(ZRV2_g_node* g) {
    auto* r = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), g, &dims, RADIUS, nullptr);
    return new ZRV2_variable_g_node(&token, &list, r, &dimension_system.counts, ctx());
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_r_node_list dims;
  double token = 0.0;
};

TEST_F(TypedListVariablesTest, OnlyVariablesThatPreferToMovePassTheirBiasOn) {
  struct Case {
    int application_answer;
    bool passed;
  };
  const Case cases[] = {
      {ZRV_TRANSFORM_BIAS_CHANGE, true}, {ZRV_TRANSFORM_BIAS_NONE, false}, {ZRV_TRANSFORM_BIAS_DONT_CHANGE, false}};
  for (const Case& c : cases) {
    answer = c.application_answer;
    ZRV2_g_node* g = circle(3.0);
    neutral = g->application_pointer();
    ZRV2_variable_g_node* v = driven_variable(g);
    ASSERT_EQ(v->driving_node(), static_cast<ZRV2_v_node*>(dims.head));
    list.evaluate_variables();
    const zrv2_value_state* state = g->value_state_record();
    if (c.passed) {
      ASSERT_NE(state, nullptr) << c.application_answer;
      EXPECT_EQ(state->state, 0);
      EXPECT_DOUBLE_EQ(state->value, 4.5);
    } else {
      EXPECT_EQ(state, nullptr) << c.application_answer;
    }
    static_cast<ZRV2_v_node*>(dims.head)->erase();
    v->erase();
    g->erase();
  }
}

TEST_F(TypedListVariablesTest, TheBiasStepReadsTheApplicationsAnswer) {
  answer = ZRV_TRANSFORM_BIAS_NONE;
  ZRV2_g_node* g = circle(3.0);
  g->set_value_state(0, 1.0);
  // The fake application gives no bias: the stale record is dropped.
  list.evaluate_variables();
  EXPECT_EQ(g->value_state_record(), nullptr);
  EXPECT_EQ(list.count_unsettled_values(), 0);
  ZRV2_g_node_list empty;
  empty.evaluate_variables();
}

}  // namespace

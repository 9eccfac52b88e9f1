// Undo of an evaluation that moved a variable: the variable goes back to its value before the
// evaluation, the application hears that value, and the same undo again shows the solved value.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "geometry/dimensions/variable.h"
#include "nodes/geometry/variable_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

struct AppVariable {
  double start = 0.0;
  std::vector<double> reported;  // every value handed back through variable_new_value
};

double start_value(void* v) { return static_cast<AppVariable*>(v)->start; }
void new_value(double value, void* v) {
  auto* variable = static_cast<AppVariable*>(v);
  variable->reported.push_back(value);
  variable->start = value;  // the application takes the value over
}

class VariableUndoTest : public ::testing::Test {
 protected:
  VariableUndoTest() {
    app.table().variable_start_value = start_value;
    app.table().variable_new_value = new_value;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~VariableUndoTest() override { ZRV_delete_dimension_system(h); }

  // A variable held at `value` by the equation 1 x variable + (-value) = 0.
  ZRV2_g_node* held_variable(AppVariable* variable, double value) {
    ZRV2_g_node* const node = ZRV_add_v(h, variable);
    ZRV2_e_node* const equation = ZRV_add_e_value(h, -value);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, equation, node), 1);
    return node;
  }

  // Evaluates x = 2.5 from the start value 1.0, then undoes twice with the target; the application
  // hears each shown value through variable_new_value.
  void round_trip(int target) {
    variable.start = 1.0;
    ZRV2_g_node* const node = held_variable(&variable, 2.5);
    ASSERT_NE(node, nullptr);
    ZRV2_g_node* const all[] = {node};
    ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE);
    ASSERT_FALSE(variable.reported.empty());
    ASSERT_NEAR(variable.reported.back(), 2.5, 1e-9);

    variable.reported.clear();
    ZRV_undo_evaluation(h, target);
    ASSERT_EQ(variable.reported.size(), 1u);
    EXPECT_NEAR(variable.reported.back(), 1.0, 1e-9);

    ZRV_undo_evaluation(h, target);
    ASSERT_EQ(variable.reported.size(), 2u);
    EXPECT_NEAR(variable.reported.back(), 2.5, 1e-9);
  }

  AppVariable variable;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Right after one full evaluation both the initial and the previous value are the start value.
TEST_F(VariableUndoTest, UndoToInitialGivesBackTheStartValueAndTheSecondUndoTheSolvedOne) {
  round_trip(ZRV_UNDO_TO_INITIAL);
}

TEST_F(VariableUndoTest, UndoToPreviousGivesBackTheStartValueAndTheSecondUndoTheSolvedOne) {
  round_trip(ZRV_UNDO_TO_PREVIOUS);
}

// The solved value lives in the node's variable object: after the evaluation the stored value is
// the reported one and the value enquiry reads it; an evaluation that moves nothing reports nothing.
TEST_F(VariableUndoTest, EvaluationCommitsTheSolvedValueInTheVariableObject) {
  variable.start = 1.0;
  ZRV2_g_node* const node = held_variable(&variable, 2.5);
  ASSERT_NE(node, nullptr);
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(node);
  ASSERT_NE(v, nullptr);
  ZRV2_variable* const object = v->variable_object();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->application_handle(), &variable);
  ZRV2_g_node* const all[] = {node};
  ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE);
  ASSERT_EQ(variable.reported.size(), 1u);
  EXPECT_NEAR(object->stored_value(), 2.5, 1e-9);
  EXPECT_NEAR(ZRV_value(h, node), 2.5, 1e-9);
  variable.reported.clear();
  ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE);
  EXPECT_TRUE(variable.reported.empty());
  EXPECT_NEAR(ZRV_value(h, node), 2.5, 1e-9);
}

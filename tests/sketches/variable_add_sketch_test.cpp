// Variables and terms added after an evaluation: the add drops what the evaluation holds, so the
// next evaluation works from lists that hold the new variable and its terms.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-9;

struct AppVariable {
  double value = 0.0;
};

double start_value(void* v) { return static_cast<AppVariable*>(v)->value; }
void new_value(double value, void* v) { static_cast<AppVariable*>(v)->value = value; }

class VariableAddSketchTest : public ::testing::Test {
 protected:
  VariableAddSketchTest() {
    app.table().variable_start_value = start_value;
    app.table().variable_new_value = new_value;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~VariableAddSketchTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* variable(double start) {
    AppVariable& v = values.emplace_back();
    v.value = start;
    ZRV2_g_node* const node = ZRV_add_v(h, &v);
    nodes.push_back(node);
    return node;
  }
  double value(int i) const { return values[static_cast<std::size_t>(i)].value; }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  // A re-evaluation reuses what the last evaluation holds unless an edit dropped it.
  int re_evaluate() {
    return ZRV_re_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), 1, ZRV_STANDARD_SOLVE);
  }

  std::deque<AppVariable> values;  // stable addresses: the solver keeps the pointers
  std::vector<ZRV2_g_node*> nodes;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// x = 3 and x + y = 10 are solved; then a new variable w joins the solved equation (x + y + w = 10)
// and gets one of its own (w = 2). The next re-evaluation must see both: y becomes 5, not the 7 the
// held evaluation knew, and w is moved from its start to 2.
TEST_F(VariableAddSketchTest, VariableAndTermAddedAfterAnEvaluationTakePartInTheNext) {
  ZRV2_g_node* const x = variable(0.5);
  ZRV2_g_node* const y = variable(-1.0);
  ZRV2_e_node* const fix_x = ZRV_add_e_value(h, -3.0);
  ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, fix_x, x), 1);
  ZRV2_e_node* const sum = ZRV_add_e_value(h, -10.0);
  ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, sum, x), 1);
  ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, sum, y), 1);
  evaluate();
  ASSERT_NEAR(value(0), 3.0, kTolerance);
  ASSERT_NEAR(value(1), 7.0, kTolerance);

  ZRV2_g_node* const w = variable(40.0);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, sum, w), 1);
  ZRV2_e_node* const fix_w = ZRV_add_e_value(h, -2.0);
  ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, fix_w, w), 1);
  re_evaluate();
  EXPECT_NEAR(value(0), 3.0, kTolerance);
  EXPECT_NEAR(value(2), 2.0, kTolerance);
  EXPECT_NEAR(value(0) + value(1) + value(2), 10.0, kTolerance);
  EXPECT_EQ(ZRV_status_g(h, w), G_WELL_DEFINED);

  // Taking the term out again after the evaluation: y goes back to carrying the whole sum.
  EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, sum, w), 0);
  re_evaluate();
  EXPECT_NEAR(value(0) + value(1), 10.0, kTolerance);
  EXPECT_NEAR(value(2), 2.0, kTolerance);
}

// A chain of variables built one by one through the interface, each new variable's system merged
// into the model's as its terms join: v0 = 1 and v(i) + v(i-1) = 1, started away from the answer.
// Evaluated after the last merge, and again after a variable and terms are added to the evaluated
// model, the values alternate 1, 0, 1, ... as the test computes them.
TEST_F(VariableAddSketchTest, ChainOfVariablesMergedOneByOneSolves) {
  const int n = 60;
  ZRV2_g_node* previous = nullptr;
  for (int i = 0; i <= n; ++i) {
    ZRV2_g_node* const v = variable(0.3 * i - 2.0);
    ZRV2_e_node* const e = ZRV_add_e_value(h, -1.0);
    ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, e, v), 1);
    if (previous != nullptr) {
      ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, e, previous), 1);
    }
    previous = v;
    if (i == n - 1) {
      ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
      for (int k = 0; k <= i; ++k) ASSERT_NEAR(value(k), k % 2 == 0 ? 1.0 : 0.0, kTolerance) << k;
    }
  }
  ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (int k = 0; k <= n; ++k) EXPECT_NEAR(value(k), k % 2 == 0 ? 1.0 : 0.0, kTolerance) << k;
}

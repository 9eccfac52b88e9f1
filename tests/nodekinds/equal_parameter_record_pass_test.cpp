// The equal-parameter record pass of the set-up: a group whose member has a help-point change
// pending places every member's help point again; a group without a pending change is left alone.

#include <gtest/gtest.h>

#include "eqparam_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "nodes/constraints/analysis_setup_passes.h"
#include "nodes/constraints/equal_para.h"

namespace {

using eqparam_test::EqparamTest;

class EqualParameterRecordPassTest : public EqparamTest {
 protected:
  // Three points on one curve at parameters 0.1, 0.2 and 0.3; the first two help parameters in one
  // group on the system's unknown list; the second follows the third, which is fixed.
  void sketch() {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      c[i] = at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
    auto* e = new ZRV2_equal_parameter_d_node(h[0], h[1], &dims, nullptr);
    e->reset_for_evaluation(0);
    ASSERT_EQ(e->merge_into_group(&dimension_system.unknown_list, &dims), 1);
    ASSERT_NE(h[0]->equal_parameter_group(1), nullptr);
    h[1]->set_source_p_node(h[2]);
    h[2]->fixity = 0;
  }
  void run_pass() { zrv2_analysis_setup_passes(&dimension_system, kSetupEqualParameterRecords); }

  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_d_node* c[3] = {};
  ZRV2_p_node* h[3] = {};
};

}  // namespace

TEST_F(EqualParameterRecordPassTest, APendingChangePlacesEveryMemberAgain) {
  sketch();
  c[0]->dimension_data()->set_pending(0);
  ASSERT_NE(ZRV2_p_node::refresh_pending(h[0]), 0);
  run_pass();
  // The second member takes its fixed source's parameter.
  EXPECT_NEAR(h[1]->current_parameter(), 0.3, 1e-12);
}

TEST_F(EqualParameterRecordPassTest, WithoutAPendingChangeNothingMoves) {
  sketch();
  ASSERT_EQ(ZRV2_p_node::refresh_pending(h[0]), 0);
  ASSERT_EQ(ZRV2_p_node::refresh_pending(h[1]), 0);
  run_pass();
  EXPECT_NEAR(h[1]->current_parameter(), 0.2, 1e-12);
}

// The numbering of the help parameters of the equal-value constraints at the start of the analysis
// set-up, and what it leaves for the equality groups numbered after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "eqparam_fixture.h"
#include "nodes/constraints/analysis_setup_passes.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/help_parameter_numbers.h"

namespace {

using eqparam_test::EqparamTest;

class HelpParameterNumbersTest : public EqparamTest {
 protected:
  // Three points on one curve, each held on it by a COINCIDENT with its own help parameter, and two
  // EQUAL_PARAMETER constraints sharing the middle help parameter.
  void sketch() {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
    e[0] = dimension_system.add_equal_parameter(nullptr, h[0], h[1]);
    e[1] = dimension_system.add_equal_parameter(nullptr, h[1], h[2]);
    ASSERT_NE(e[0], nullptr);
    ASSERT_NE(e[1], nullptr);
  }
  std::vector<int> numbers() const {
    return {zrv2_help_parameter_number(h[0]), zrv2_help_parameter_number(h[1]), zrv2_help_parameter_number(h[2])};
  }
  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_p_node* h[3] = {};
  ZRV2_d_node* e[2] = {};
};

TEST_F(HelpParameterNumbersTest, SetUpNumbersEachHelpParameterOnceInListOrderBeforeTheGroups) {
  sketch();
  dimension_system.help_parameter_counter() = 1;
  zrv2_analysis_setup_passes(&dimension_system, kSetupHelpParameterNumbering);
  // The first constraint of the list numbers its first help parameter 1 and its second 2; the shared
  // help parameter keeps its number, so the three take 1, 2 and 3 and the counter ends at 4.
  auto* const first = static_cast<ZRV2_d_node*>(dimension_system.d_list.head);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zrv2_help_parameter_number(static_cast<ZRV2_p_node*>(first->get_equal_parameter_node_1())), 1);
  EXPECT_EQ(zrv2_help_parameter_number(static_cast<ZRV2_p_node*>(first->get_equal_parameter_node_2())), 2);
  std::vector<int> got = numbers();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dimension_system.help_parameter_counter(), 4);
  // The equal-parameter set-up that follows numbers its group above the help parameters.
  dimension_system.group_equal_parameters(&dimension_system.d_list);
  ZRV2_equal_para* const group = h[0]->equal_parameter_group(1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->group_number, 4);
  EXPECT_EQ(h[2]->equal_parameter_group(1), group);
}

TEST_F(HelpParameterNumbersTest, EverySetUpStartsTheNumbersAgain) {
  sketch();
  dimension_system.help_parameter_counter() = 1;
  EXPECT_EQ(zrv2_number_equal_value_help_parameters(&dimension_system), 3);
  const std::vector<int> first = numbers();
  dimension_system.help_parameter_counter() = 1;
  EXPECT_EQ(zrv2_number_equal_value_help_parameters(&dimension_system), 3);
  EXPECT_EQ(numbers(), first);
  ZRV2_help_parameter_numbers* const table = zrv2_help_parameter_numbers(&dimension_system, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count(), 3);
  // Without equal-value constraints nothing is numbered and the counter stays.
  e[0]->erase();
  e[1]->erase();
  dimension_system.help_parameter_counter() = 1;
  EXPECT_EQ(zrv2_number_equal_value_help_parameters(&dimension_system), 0);
  EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(dimension_system.help_parameter_counter(), 1);
}

TEST_F(HelpParameterNumbersTest, NullArgumentsAnswerNothing) {
  EXPECT_EQ(zrv2_number_equal_value_help_parameters(nullptr), 0);
  EXPECT_EQ(zrv2_help_parameter_numbers(nullptr, 1), nullptr);
  EXPECT_EQ(zrv2_help_parameter_number(nullptr), 0);
  zrv2_analysis_setup_passes(nullptr, kSetupHelpParameterNumbering);
  ZRV2_help_parameter_numbers table;
  EXPECT_EQ(table.assign(nullptr, 1), 0);
  EXPECT_EQ(table.number_of(nullptr), 0);
}

}  // namespace

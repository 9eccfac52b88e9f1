// Erasure of a help parameter: the constraints of a dimension system that name it go first, the
// application's equal-parameter constraints from the main list, the kit's equal-parameter constraints
// and the ties that made the help parameter a solver variable from the kit-made list; the rest stay
// in their order.

#include <gtest/gtest.h>

#include <vector>

#include "nodekinds/eqparam_fixture.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/constraints/var_para_d_node.h"

namespace {

class HelpParameterErasureTest : public eqparam_test::EqparamTest {
 protected:
  // Three points on one curve at parameters 0.1, 0.2 and 0.3, with their help parameters.
  void three_points() {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
  }
  static std::vector<ZRV2_node*> members(const ZRV2_node_list& l) {
    std::vector<ZRV2_node*> out;
    if (l.head == nullptr) return out;
    const ZRV2_node* n = l.head;
    do {
      out.push_back(const_cast<ZRV2_node*>(n));
      n = n->next;
    } while (n != l.head);
    return out;
  }

  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_p_node* h[3] = {};
};

TEST_F(HelpParameterErasureTest, ApplicationEqualParameterConstraintsNamingItGo) {
  three_points();
  ZRV2_d_node* e01 = dimension_system.add_equal_parameter(nullptr, h[0], h[1]);
  ZRV2_d_node* e12 = dimension_system.add_equal_parameter(nullptr, h[1], h[2]);
  ZRV2_d_node* e20 = dimension_system.add_equal_parameter(nullptr, h[2], h[0]);
  ASSERT_TRUE(e01 != nullptr && e12 != nullptr && e20 != nullptr);
  auto* kit = new ZRV2_equal_parameter_d_node(h[0], h[1], &dimension_system.internal_d_list, nullptr);

  // The main list: both constraints on h[0] go, as either help parameter; the kit's list is not
  // looked at.
  dimension_system.erase_parameter_constraints(h[0]);
  EXPECT_EQ(members(dimension_system.d_list), std::vector<ZRV2_node*>{e12});
  EXPECT_EQ(members(dimension_system.internal_d_list), std::vector<ZRV2_node*>{kit});
  EXPECT_EQ(h[1]->equal_parameter_constraint_count(), 1);  // e12 (the kit's constraint is not registered)
  EXPECT_EQ(h[2]->equal_parameter_constraint_count(), 1);

  dimension_system.erase_internal_parameter_constraints(h[0]);
  EXPECT_EQ(dimension_system.internal_d_list.head, nullptr);
  EXPECT_EQ(h[0]->equal_parameter_constraint_count(), 0);
  EXPECT_EQ(h[1]->equal_parameter_constraint_count(), 1);

  // A help parameter that nothing names leaves every list as it is; null too.
  dimension_system.erase_parameter_constraints(h[0]);
  dimension_system.erase_parameter_constraints(nullptr);
  dimension_system.erase_internal_parameter_constraints(nullptr);
  EXPECT_EQ(members(dimension_system.d_list), std::vector<ZRV2_node*>{e12});
}

TEST_F(HelpParameterErasureTest, VariableTiesDrivenByItGoFromTheKitList) {
  three_points();
  auto* tie0 = new ZRV2_var_para_d_node(h[0], k, p[0], &dimension_system.internal_d_list);
  auto* tie1 = new ZRV2_var_para_d_node(h[1], k, p[1], &dimension_system.internal_d_list);
  auto* equal = new ZRV2_equal_parameter_d_node(h[1], h[2], &dimension_system.internal_d_list, nullptr);
  const std::vector<ZRV2_node*> before = members(dimension_system.internal_d_list);

  dimension_system.erase_internal_parameter_constraints(h[0]);
  std::vector<ZRV2_node*> expected;
  for (ZRV2_node* n : before)
    if (n != tie0) expected.push_back(n);
  EXPECT_EQ(members(dimension_system.internal_d_list), expected);

  // Only the kit-made list holds such ties: the main list is not searched for them.
  dimension_system.erase_parameter_constraints(h[1]);
  EXPECT_EQ(members(dimension_system.internal_d_list), expected);
  dimension_system.erase_internal_parameter_constraints(h[1]);
  EXPECT_EQ(dimension_system.internal_d_list.head, nullptr);
  (void)tie1;
  (void)equal;
}

}  // namespace

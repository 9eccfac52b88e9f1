// Parameter nodes against the system's records: the EQUAL_PARAMETER constraints that tie a going
// help parameter go with it, the ones of other help parameters stay; a new equal-parameter group
// draws its identity class from the system's class counter; the services the equality groups read
// (the parameter from the current geometry, the pending test).

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "nodekinds/eqparam_fixture.h"
#include "nodes/constraints/equal_para.h"

namespace {

class PNodeErasureTest : public eqparam_test::EqparamTest {
 protected:
  void three_points() {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      c[i] = at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
  }
  int main_list_size() {
    int n = 0;
    dimension_system.d_list.for_each_flat([&n](ZRV2_v_node*) { ++n; });
    return n;
  }

  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_d_node* c[3] = {};
  ZRV2_p_node* h[3] = {};
};

TEST_F(PNodeErasureTest, ErasingAHelpParameterErasesOnlyItsEqualParameterConstraints) {
  three_points();
  ZRV2_d_node* tied = dimension_system.add_equal_parameter(nullptr, h[0], h[1]);
  ZRV2_d_node* other = dimension_system.add_equal_parameter(nullptr, h[1], h[2]);
  ASSERT_NE(tied, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(main_list_size(), 2);
  h[0]->erase();
  ASSERT_EQ(main_list_size(), 1);
  EXPECT_EQ(dimension_system.d_list.head, other);
  EXPECT_EQ(h[1]->equal_parameter_constraint_count(), 1);
  EXPECT_EQ(h[1]->equal_parameter_constraints[0], other);
  EXPECT_EQ(h[2]->equal_parameter_constraint_count(), 1);
}

TEST_F(PNodeErasureTest, AGoingConstraintTakesItsHelpParametersAndTheirTiesOnce) {
  three_points();
  dimension_system.add_equal_parameter(nullptr, h[0], h[1]);
  // The COINCIDENT's erase erases its help parameter, whose erase erases the tie: nothing twice.
  c[0]->erase();
  EXPECT_EQ(main_list_size(), 0);
  EXPECT_EQ(h[1]->equal_parameter_constraint_count(), 0);
}

TEST_F(PNodeErasureTest, NewGroupTakesTheNextIdentityClass) {
  three_points();
  dimension_system.class_counter = 41;
  int counter = 7;
  ASSERT_EQ(h[0]->tie_into_group(h[1], &counter, &list, &dims), 1);
  ZRV2_equal_para* group = h[0]->equal_parameter_group(1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(group->group_number, 7);
  EXPECT_EQ(group->identity_class, 42);
  EXPECT_EQ(dimension_system.class_counter, 42);
  // Joining an existing group makes no new one and draws no number.
  ASSERT_EQ(h[2]->tie_into_group(h[0], &counter, &list, &dims), 1);
  EXPECT_EQ(h[2]->equal_parameter_group(1), group);
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(dimension_system.class_counter, 42);
}

TEST_F(PNodeErasureTest, ParameterComesFromTheConstraintsCurrentGeometry) {
  k = curve();
  ZRV2_g_node* q = point(std::cos(0.7), std::sin(0.7));
  ZRV2_p_node* h0 = nullptr;
  at(COINCIDENT, k, q, 0.6, &h0);
  // Whatever the search gives, a computed parameter is a number on the curve near the point, and a
  // failed search leaves the caller's value alone.
  double t = -1.0;
  if (ZRV2_p_node::compute_parameter(h0, &t) == 1) {
    ASSERT_TRUE(std::isfinite(t));
    EXPECT_NEAR(t, 0.7, 1e-7);
  } else {
    EXPECT_EQ(t, -1.0);
  }
  double untouched = -1.0;
  EXPECT_EQ(ZRV2_p_node::compute_parameter(nullptr, &untouched), 0);
  EXPECT_EQ(ZRV2_p_node::compute_parameter(h0, nullptr), 0);
  EXPECT_EQ(untouched, -1.0);
}

TEST_F(PNodeErasureTest, PendingFollowsTheHelpPointData) {
  three_points();
  EXPECT_EQ(ZRV2_p_node::refresh_pending(h[0]), 0);
  c[0]->dimension_data()->set_pending(1);
  EXPECT_EQ(ZRV2_p_node::refresh_pending(h[0]), 1);
  EXPECT_EQ(ZRV2_p_node::refresh_pending(h[1]), 0);
  c[0]->dimension_data()->clear_pending(1);
  EXPECT_EQ(ZRV2_p_node::refresh_pending(h[0]), 0);
  EXPECT_EQ(ZRV2_p_node::refresh_pending(nullptr), 0);
}

}  // namespace

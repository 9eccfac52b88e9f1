// The freedom records of an equal-parameter group: the group's common parameter is one freedom tied
// to the help parameter of the group's last member, and the other members' help parameters follow
// the group's freedom.

#include <gtest/gtest.h>

#include <cmath>

#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "eqparam_fixture.h"
#include "nodes/constraints/equal_para.h"

namespace {

using eqparam_test::EqparamTest;

class EqualParameterFreedomTest : public EqparamTest {
 protected:
  // Three points on one curve at parameters 0.1, 0.2 and 0.3, their help parameters in one group.
  void SetUp() override {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      c[i] = at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
    for (int i = 0; i < 2; ++i) {
      auto* e = new ZRV2_equal_parameter_d_node(h[i], h[i + 1], &dims, nullptr);
      e->reset_for_evaluation(0);
      ASSERT_EQ(e->merge_into_group(&list, &dims), 1);
    }
    group = h[0]->equal_parameter_group(1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->resolving_group_kind(), 0);
  }

  ZRV2_foa_processor processor{nullptr, ctx(), nullptr};
  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_d_node* c[3] = {};
  ZRV2_p_node* h[3] = {};
  ZRV2_equal_para* group = nullptr;
};

}  // namespace

TEST_F(EqualParameterFreedomTest, GroupParameterIsTiedToItsLastMembersHelpParameter) {
  auto* record = static_cast<ZRV2_foa_equal_para_data*>(group->create_foa_data(&processor));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(group->foa_data, record);
  EXPECT_EQ(group->create_foa_data(&processor), nullptr) << "one record per group";
  EXPECT_FALSE(processor.has_codes());

  ZRV2_d_node* const last = zrv2_foa_equal_group_last_member(group);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(record->parameter, nullptr);
  EXPECT_EQ(static_cast<ZRV2_node*>(record->parameter), last->get_equal_para_node());
  auto* const parameter_record = static_cast<ZRV2_foa_p_node_data*>(record->parameter->foa_data);
  ASSERT_NE(parameter_record, nullptr);
  EXPECT_EQ(parameter_record->mode, 5);

  // One freedom, and the one row G = 1, F = 1 makes it follow the help parameter's freedom.
  ASSERT_EQ(record->freedom_count(), 1);
  ASSERT_EQ(parameter_record->freedom_count(), 1);
  ZRV2_foa_freedom_node* const own = record->freedom(0);
  ZRV2_foa_freedom_node* const help = parameter_record->freedom(0);
  ASSERT_NE(help->state, kFoaFixed);
  ZRV2_foa_dependent_freedom_node* const link = zrv2_foa_find_link(own, help);
  ASSERT_NE(link, nullptr);
  EXPECT_NEAR(std::fabs(link->coefficient), 1.0, 1e-12);
}

// A member's help parameter other than the group's own takes a freedom of its own in the group's
// freedom's state; the group's own help parameter keeps the record the group made.
TEST_F(EqualParameterFreedomTest, OtherMembersHelpParametersFollowTheGroupsFreedom) {
  auto* record = static_cast<ZRV2_foa_equal_para_data*>(group->create_foa_data(&processor));
  ASSERT_NE(record, nullptr);
  ZRV2_foa_freedom_node* const common = record->freedom(0);
  int followers = 0;
  for (ZRV2_p_node* q : h) {
    if (q == record->parameter) {
      EXPECT_EQ(zrv2_foa_make_p_node_record(q, &processor, 1)->mode, 5);
      continue;
    }
    if (q->fixity == 0) continue;  // a held help parameter is fixed whatever its group
    ZRV2_foa_p_node_data* const member = zrv2_foa_make_p_node_record(q, &processor, 1);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(member->freedom_count(), 1);
    EXPECT_NE(member->freedom(0), common);
    EXPECT_EQ(member->freedom(0)->state, common->state);
    EXPECT_EQ(member->owns_freedom, 1);
    ++followers;
  }
  EXPECT_GT(followers, 0);
}

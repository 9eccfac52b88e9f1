// Groups the numerical solver must not take: a copy resolved by dependence without a dependence
// group of its own, and two distances that both measure the pitch of one linear pattern.

#include <gtest/gtest.h>

#include <memory>

#include "evaluate/dimension_system.h"
#include "nodekinds/queries_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/pattern_node.h"
#include "support/pattern_nodes.h"

namespace {

// A copy node whose dependence group the test decides.
class CopyNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_copy_g_node() override { return 1; }
  int copy_dependence_group() override { return group; }
  int group = 0;
};

class NumericalRefusalTest : public queries_test::QueriesTest {
 protected:
  ~NumericalRefusalTest() override {
    sub.reset();
    if (pattern != nullptr) pattern->erase();
  }
  void primary(ZRV2_g_node* g) {
    sub->primary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, 2, static_cast<int>(sub->primary_records.size())));
  }
  void constrain(ZRV2_d_node* d) {
    sub->constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
  }
  // Four instances I0..I3 of a linear pattern joined by its stars, the pattern a primary record.
  void pattern_group() {
    pattern = test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0);
    ASSERT_NE(pattern->as_linear_pattern_node(), nullptr);
    for (int i = 0; i < 4; ++i) inst[i] = point(i, 0);
    number({inst[0], inst[1], inst[2], inst[3]});
    for (int i = 0; i < 3; ++i) star(inst[i], inst[i + 1], pattern, PATTERN, 1.0);
    primary(pattern);
  }

  std::unique_ptr<ZRV2_subdiagram> sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  ZRV2_pattern_node* pattern = nullptr;
  ZRV2_g_node* inst[4] = {};
};

TEST_F(NumericalRefusalTest, ACopyResolvedByDependenceNeedsADependenceGroupOfItsOwn) {
  auto* copy = new CopyNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* source = point(1, 0);
  primary(copy);
  constrain(join(copy, source, RESOLVING_DEPENDENCE));
  EXPECT_EQ(sub->unsuitable_for_numerical(), 1);
  copy->group = 1;
  EXPECT_EQ(sub->unsuitable_for_numerical(), 0);
}

TEST_F(NumericalRefusalTest, TwoDistancesAlongOneLinearPatternMakeTheGroupUnsuitable) {
  pattern_group();
  constrain(join(inst[0], inst[1], DISTANCE));
  EXPECT_EQ(sub->unsuitable_for_numerical(), 0);  // one distance fixes the pitch once
  ZRV2_d_node* second = join(inst[2], inst[3], DISTANCE);
  constrain(second);
  EXPECT_EQ(sub->unsuitable_for_numerical(), 1);
  // A distance the owner calls rigid, or one that does not run along the pattern, is no second one.
  second->d_flags |= ZRV2_d_node::kRigidDimension;
  EXPECT_EQ(sub->unsuitable_for_numerical(), 0);
  second->d_flags &= ~ZRV2_d_node::kRigidDimension;
  sub->constraint_records.pop_back();
  constrain(join(inst[2], point(5, 5), DISTANCE));
  EXPECT_EQ(sub->unsuitable_for_numerical(), 0);
}

}  // namespace

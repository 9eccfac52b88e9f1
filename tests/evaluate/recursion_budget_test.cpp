// The recursion budget held by one level of a graph walk: units come back on every way out, and a
// walk cut short deep down stays visible after the outer levels have given their units back.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class RecursionBudgetTest : public ::testing::Test {
 protected:
  RecursionBudgetTest() { app.register_with(system); }
  ~RecursionBudgetTest() override {
    delete dimension_system;
    ZRV_delete_dimension_system(system);
  }

  // A walk of `depth` nested levels of `units` each; answers the number of levels that did work.
  int walk(int depth, std::int32_t units) {
    ZRV2_recursion_budget_scope scope(dimension_system, units);
    if (scope.exhausted()) return 0;
    return depth <= 1 ? 1 : 1 + walk(depth - 1, units);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system* dimension_system = new ZRV2_idimension_system(system->manager);
};

TEST_F(RecursionBudgetTest, WalkWithinBudgetGivesEveryUnitBackAndLeavesNoOverflow) {
  const std::int32_t before = dimension_system->recursion_budget;
  EXPECT_EQ(walk(10, 1200), 10);
  EXPECT_EQ(dimension_system->recursion_budget, before);
  EXPECT_EQ(dimension_system->recursion_overflow, 0);
}

TEST_F(RecursionBudgetTest, OverflowDeepDownStaysSetAfterTheWalkReturns) {
  dimension_system->recursion_budget = 3 * 1200;
  // Levels 1-3 work, level 4 finds the budget negative and returns without work.
  EXPECT_EQ(walk(6, 1200), 3);
  EXPECT_EQ(dimension_system->recursion_budget, 3 * 1200);
  EXPECT_EQ(dimension_system->recursion_overflow, 1);
  // A later walk that fits does not clear what the earlier one reported.
  EXPECT_EQ(walk(2, 1200), 2);
  EXPECT_EQ(dimension_system->recursion_overflow, 1);
}

TEST_F(RecursionBudgetTest, RestoreGivesBackOnceAndNullSystemDoesNothing) {
  const std::int32_t before = dimension_system->recursion_budget;
  {
    ZRV2_recursion_budget_scope scope(dimension_system, 500);
    EXPECT_EQ(dimension_system->recursion_budget, before - 500);
    zrv2_recursion_budget_restore(scope);
    zrv2_recursion_budget_restore(scope);
    EXPECT_EQ(dimension_system->recursion_budget, before);
  }  // closing the scope gives nothing more
  EXPECT_EQ(dimension_system->recursion_budget, before);

  ZRV2_recursion_budget_scope none(nullptr, 500);
  EXPECT_FALSE(none.exhausted());
  zrv2_recursion_budget_restore(none);
}

}  // namespace

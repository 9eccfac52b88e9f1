// The constraint balance of one dimension system.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "manager/manager.h"
#include "nodes/freedom_summary.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class ConstraintBalanceTest : public ::testing::Test {
 protected:
  ConstraintBalanceTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~ConstraintBalanceTest() override { ZRV_delete_dimension_system(system); }
  ZRV2_idimension_system* root() const { return system->manager->root_system; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(ConstraintBalanceTest, ValidFiguresAreReportedWithTheCorrection) {
  root()->balance_valid = 1;
  root()->balance_freedoms = 9;
  root()->balance_constraints = 7;
  root()->balance_correction = 2;
  root()->dof_summary = ZRV2_dof_summary(1, 0, 2, 0, 0, 0, 1, 3, 0, 1, 0, 0);
  int f = 0, k = 0;
  ZRV2_dof_summary summary;
  EXPECT_EQ(root()->constraint_balance(&f, &k, &summary), 1);
  EXPECT_EQ(f, 9);
  EXPECT_EQ(k, 5);
  EXPECT_EQ(summary.rigid_freedoms, 3);
  EXPECT_EQ(summary.equation_total, 2);
  EXPECT_EQ(root()->balance_valid, 1);
}

TEST_F(ConstraintBalanceTest, NothingIsWrittenWhenTheFiguresAreMissingOrAnAbortIsPending) {
  int f = -1, k = -1;
  ZRV2_dof_summary summary;
  EXPECT_EQ(root()->constraint_balance(&f, &k, &summary), 0);
  EXPECT_EQ(f, -1);
  EXPECT_EQ(k, -1);
  root()->balance_valid = 1;
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  EXPECT_EQ(root()->constraint_balance(&f, &k, &summary), 0);
  EXPECT_EQ(f, -1);
  EXPECT_EQ(k, -1);
}

}  // namespace

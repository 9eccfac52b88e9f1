/*
 * Checks two scope guards against small fakes: one brackets a call with reset and finish of the
 * statistics, the other saves and restores whole_model_setup. Both are left once normally and once
 * by an exception, because their closing work must also happen when a solve throws.
 */
#include "manager/driver_scopes.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

struct FakeContext {
  std::string calls;
  void reset_statistics() { calls += "reset;"; }
  void finish_statistics() { calls += "finish;"; }
};

struct FakeManager {
  std::int32_t whole_model_setup = 1;
};

}  // namespace

TEST(DriverScopesTest, StatisticsAreResetAtStartAndFinishedAtEndAlsoWhenUnwinding) {
  FakeContext context;
  {
    ZRV2_statistics_scope scope(&context);
    EXPECT_EQ(context.calls, "reset;");
  }
  EXPECT_EQ(context.calls, "reset;finish;");
  context.calls.clear();
  try {
    ZRV2_statistics_scope scope(&context);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(context.calls, "reset;finish;");
  // A null context must do no harm on entry or exit; the cast gives the pointer the type from
  // which the scope's template argument is deduced.
  ZRV2_statistics_scope none(static_cast<FakeContext*>(nullptr));
}

TEST(DriverScopesTest, SetupScopeClearsWholeModelSetupOnlyForNamedGeometries) {
  FakeManager manager;
  {
    ZRV2_setup_scope scope(&manager, 0);
    EXPECT_EQ(manager.whole_model_setup, 1);
  }
  {
    ZRV2_setup_scope scope(&manager, 3);
    EXPECT_EQ(manager.whole_model_setup, 0);
    manager.whole_model_setup = 5;  // whatever happens inside, the saved value comes back
  }
  EXPECT_EQ(manager.whole_model_setup, 1);
  try {
    ZRV2_setup_scope scope(&manager, 2);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(manager.whole_model_setup, 1);
}

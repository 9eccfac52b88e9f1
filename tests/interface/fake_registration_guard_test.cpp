// The fake application tells a test when callback slots were filled after the table went to the
// solver: the solver keeps its own copy, so such slots are never called and whatever the test then
// claims about curves, offsets or parameters holds without them.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

double no_distance(void*, void*) { return 0.0; }
int no_limits(double*, double*, void*) { return 0; }

// Registers a fresh application, applies `late` to its table (and registers again when asked),
// then lets the application go.
template <typename Late>
void run_application(Late late, bool register_again) {
  alignas(ZRV_dimension_system) static unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  {
    zrv_test::FakeApplication app;
    app.register_with(h);
    late(app);
    if (register_again) app.register_with(h);
  }
  ZRV_delete_dimension_system(h);
}

TEST(FakeRegistrationGuardTest, SlotsFilledAfterRegistrationAreNamed) {
  EXPECT_NONFATAL_FAILURE(run_application(
                              [](zrv_test::FakeApplication& app) {
                                app.table().offset_distance = no_distance;
                                app.table().parametric_limits = no_limits;
                              },
                              false),
                          "parametric_limits, offset_distance");
}

TEST(FakeRegistrationGuardTest, RegisteringAgainOrChangingNothingIsQuiet) {
  run_application([](zrv_test::FakeApplication& app) { app.table().offset_distance = no_distance; }, true);
  run_application([](zrv_test::FakeApplication&) {}, false);
}

}  // namespace

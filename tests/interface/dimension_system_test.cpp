/*
 * Follows a dimension system from construction to deletion and checks what each step leaves in the
 * manager's context, in the process-wide current system and in the journal. The Handle helper
 * supplies the memory and deletes the system at the end of its scope, so the nesting of scopes
 * sets the order of creation and deletion that the tests rely on. The journal tests attach a
 * capture to one system and compare the call and result lines, with addresses masked as %P.
 */
#include "interface/dimension_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "geometry/curves/gl_integral.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// The handle lives in memory the application owns; these helpers play the application.
struct Handle {
  // The system lives inside the Handle and h points into these bytes, so a Handle must not be
  // copied: the copy would point into the other object and delete its system again.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  Handle(double linear, double size, ZRV_dimension_system* outer = nullptr) {
    h = new (memory) ZRV_dimension_system(linear, size, outer);
  }
  explicit Handle(ZRV_dimension_system* outer = nullptr) { h = new (memory) ZRV_dimension_system(outer); }
  // Also runs when a test has already deleted the system, which is allowed because a repeated
  // delete does nothing.
  ~Handle() { ZRV_delete_dimension_system(h); }
};

TEST(InterfaceDimensionSystemTest, ResolutionsAreCheckedAndAngularDerived) {
  // Comparisons with a NaN are false, so a range check written as "refuse if below or above" would
  // let it pass; these cases guard against that.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double linear, size, expected_linear, expected_angular;
  } cases[] = {
      {1e-8, 1000.0, 1e-8, 1e-11},
      {1e-6, 100.0, 1e-6, 1e-8},
      {1e-2, 0.05, 1e-2, std::sin(std::atan(0.2))},  // above 0.1: bent
      {1e-21, 100.0, 1e-8, 1e-11},                   // linear out of range
      {1e-6, 1e10, 1e-8, 1e-11},                     // size out of range
      {nan, 100.0, 1e-8, 1e-11},
      {1e-6, nan, 1e-8, 1e-11},
      {-1.0, 100.0, 1e-8, 1e-11},
  };
  for (const Case& c : cases) {
    // The angular value is linear over size: 1e-6 / 100 gives 1e-8. For 1e-2 / 0.05 the ratio 0.2
    // is above 0.1 and becomes sin(atan(0.2)), about 0.196. If either input is refused, both are
    // dropped for the standard pair 1e-8 and 1e-11.
    Handle sys(c.linear, c.size);
    const ZRV2_manager_globals* ctx = sys.h->manager->context;
    EXPECT_DOUBLE_EQ(ctx->linear_resolution, c.expected_linear) << c.linear << " " << c.size;
    EXPECT_DOUBLE_EQ(ctx->angular_resolution, c.expected_angular) << c.linear << " " << c.size;
  }
  Handle standard;
  EXPECT_DOUBLE_EQ(standard.h->manager->context->linear_resolution, 1e-8);
  EXPECT_DOUBLE_EQ(standard.h->manager->context->angular_resolution, 1e-11);
}

TEST(InterfaceDimensionSystemTest, ConstructionSetsCurrentSystemAndOwner) {
  Handle outer;
  // A system built without an outer one makes itself current and owns its own context.
  EXPECT_EQ(zrv2_current_system(), outer.h);
  EXPECT_EQ(outer.h->manager->context->owner, outer.h);
  EXPECT_NE(outer.h->profile_interface, nullptr);
  {
    Handle inner(outer.h);
    // The outer system stays current and owns the inner context.
    EXPECT_EQ(zrv2_current_system(), outer.h);
    EXPECT_EQ(inner.h->manager->context->owner, outer.h);
  }
  // Deleting the inner system must not disturb the current one either.
  EXPECT_EQ(zrv2_current_system(), outer.h);
}

TEST(InterfaceDimensionSystemTest, ContextOwnsTheQuadratureTables) {
  Handle sys;
  const ZRV2_manager_globals* ctx = sys.h->manager->context;
  ASSERT_NE(ctx->curve_length, nullptr);
  ASSERT_NE(ctx->curve_length->tables, nullptr);
  // Outside an interface call no budget is armed.
  EXPECT_LT(ctx->curve_length->parts_left.load(), 0);
  for (const double* array : ctx->curve_length->tables->arrays) EXPECT_NE(array, nullptr);
}

TEST(InterfaceDimensionSystemTest, CurrentSystemDoesNotDangleAfterDelete) {
  {
    Handle sys;
    EXPECT_EQ(zrv2_current_system(), sys.h);
  }
  // The memory is gone with the Handle, so a pointer left here would lead into a dead object.
  EXPECT_EQ(zrv2_current_system(), nullptr);
}

TEST(InterfaceDimensionSystemTest, ScopeRestoresAlsoWhenUnwinding) {
  Handle a;
  Handle b;
  // The system built last is current, which gives the scope below a value to restore that differs
  // from the one it sets.
  ASSERT_EQ(zrv2_current_system(), b.h);
  try {
    // The exception destroys the scope before the handler is entered, and that destructor puts b
    // back.
    ZRV2_current_system_scope scope(a.h);
    EXPECT_EQ(zrv2_current_system(), a.h);
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(zrv2_current_system(), b.h);
}

TEST(InterfaceDimensionSystemTest, BadHandlesAreHarmless) {
  ZRV_delete_dimension_system(nullptr);
  ZRV_set_option(nullptr, ZRV_OP_ABORT_ON);
  ZRV_frustum_function_table table{};
  EXPECT_EQ(ZRV_register_frustum_functions(nullptr, &table), 0);
  ZRV_enquire_frustum_functions(nullptr, &table);
  Handle sys;
  EXPECT_EQ(ZRV_register_frustum_functions(sys.h, nullptr), 0);
  ZRV_enquire_frustum_functions(sys.h, nullptr);
  // A second delete of the same handle does nothing.
  ZRV_delete_dimension_system(sys.h);
  // The handle can still be read because its bytes belong to the Handle; the null manager is what
  // marks it as deleted. The destructor at the end of the test makes a third delete.
  EXPECT_EQ(sys.h->manager, nullptr);
  ZRV_delete_dimension_system(sys.h);
}

TEST(InterfaceDimensionSystemTest, JournalShowsCallNumbersNestingAndDelete) {
  zrv_test::JournalCapture journal;
  // Made with new so that the system can be deleted, and its last lines written, before the
  // journal is read.
  auto* sys = new Handle();
  journal.attach(sys->h);
  ZRV_set_option(sys->h, ZRV_OP_ABORT_ON);
  // A number that is no known option is still journalled, with an ERROR-> mark before it.
  ZRV_set_option(sys->h, 62);
  delete sys;  // last attached system: the journal closes
  EXPECT_FALSE(R8K_journal_registry::instance().has_journal());

  const auto lines = journal.masked_lines();
  ASSERT_EQ(lines.size(), 6u) << journal.masked();
  // Numbers are taken in order; each call has a call line and a result line.
  const int n = std::stoi(lines[0]);
  const std::string first = std::to_string(n) + " %P -> ";
  const std::string second = std::to_string(n + 1) + " %P -> ";
  const std::string third = std::to_string(n + 2) + " %P -> ";
  EXPECT_EQ(lines[0], first + "ZRV_set_option ( ZRV_OP_ABORT_ON )");
  EXPECT_EQ(lines[1], first + "ZRV_set_option ( ZRV_OP_ABORT_ON ) (T)");
  EXPECT_EQ(lines[2], second + "ZRV_set_option ( ERROR-> 62 )");
  EXPECT_EQ(lines[3], second + "ZRV_set_option ( ERROR-> 62 ) (T)");
  EXPECT_EQ(lines[4], third + "ZRV_delete_dimension_system ( )");
  EXPECT_EQ(lines[5], third + "ZRV_delete_dimension_system ( ) (T)");
}

TEST(InterfaceDimensionSystemTest, SystemCreatedWhileJournalOpenWritesConstructorLine) {
  zrv_test::JournalCapture journal;
  Handle first;
  journal.attach(first.h);
  {
    Handle second(1e-6, 100.0, first.h);
    // Read while the second system is alive, since its delete adds two more lines.
    const auto lines = journal.masked_lines();
    ASSERT_EQ(lines.size(), 2u) << journal.masked();
    // The number is 1e-6 written with 17 significant digits, enough to read back the same double.
    EXPECT_NE(lines[0].find("%P -> ZRV_dimension_system ( 9.9999999999999995e-07 100 %P )"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("ZRV_dimension_system ( 9.9999999999999995e-07 100 %P ) (T)"), std::string::npos)
        << lines[1];
  }
  // Drops the lines of the second system, both its construction and its delete, so that the next
  // count starts from zero.
  journal.clear();
  // Stand-alone: the outer system is written as NULL; the size is recomputed as linear over angular.
  Handle third;
  const auto lines = journal.masked_lines();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  // The 1000 of the standard size comes back as 1e-8 / 1e-11 in doubles, hence the last digits.
  EXPECT_NE(lines[0].find("ZRV_dimension_system ( 1e-08 999.99999999999989 NULL )"), std::string::npos) << lines[0];
}

TEST(InterfaceDimensionSystemTest, DeleteSurvivesAThrowingJournalStream) {
  zrv_test::JournalCapture journal;
  auto* sys = new Handle();
  journal.attach(sys->h);
  // Set after attaching, so that the first write to fail is the one made by the delete.
  journal.throw_on_write = true;
  delete sys;  // the call line throws: the process goes on, the manager is freed (leak check)
  EXPECT_EQ(zrv2_current_system(), nullptr);
  EXPECT_TRUE(R8K_journal_registry::instance().is_consistent());
}

}  // namespace

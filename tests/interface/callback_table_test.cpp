/*
 * Checks the table of application callbacks: its memory layout, the slots that have defaults, and
 * what registration and enquiry do to it. Registration fills empty slots with defaults and enquiry
 * blanks them again, so an enquired copy can be registered back without changing the current
 * table. Where a newer and a deprecated function are both registered, the newer one is called and
 * the pair is reported; a deprecated one alone still serves. The older debug callback has no
 * handle, so it records into globals that a test must reset before counting.
 */
#include "interface/callback_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

struct System {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  // Members are initialised in declaration order, so memory has to stay above h.
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  ~System() { ZRV_delete_dimension_system(h); }
  ZRV2_manager_globals* context() const { return h->manager->context; }
};

bool all_empty(const ZRV_frustum_function_table& t) {
  for (int s = 0; s < ZRV_FRUSTUM_SLOT_COUNT; ++s)
    if (zrv2_frustum_slot(t, s) != nullptr) return false;
  return true;
}

TEST(CallbackTableTest, SlotOrderIsTheBinaryInterface) {
  EXPECT_EQ(sizeof(ZRV_frustum_function_table), 112 * sizeof(void*));
  struct Case {
    std::size_t offset;
    int slot;
    const char* name;
  } cases[] = {
      {offsetof(ZRV_frustum_function_table, g_identify), 0, "g_identify"},
      {offsetof(ZRV_frustum_function_table, scaling_centre), 14, "scaling_centre"},
      {offsetof(ZRV_frustum_function_table, dimension_type), 18, "dimension_type"},
      {offsetof(ZRV_frustum_function_table, transform), 37, "transform"},
      {offsetof(ZRV_frustum_function_table, parametric_limits), 52, "parametric_limits"},
      {offsetof(ZRV_frustum_function_table, dimension_parameter), 64, "dimension_parameter"},
      {offsetof(ZRV_frustum_function_table, variable_start_value), 80, "variable_start_value"},
      {offsetof(ZRV_frustum_function_table, autodim_weight), 94, "autodim_weight"},
      {offsetof(ZRV_frustum_function_table, abort_zrv), 106, "abort_zrv"},
      {offsetof(ZRV_frustum_function_table, debug_message), 111, "debug_message"},
  };
  // A slot's offset is its number times the pointer size, so slot 37 lies at byte 296 with 8-byte
  // pointers. Moving or inserting a member shifts the later ones and breaks callers built against
  // the old layout.
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, c.slot * sizeof(void*)) << c.name;
    EXPECT_STREQ(zrv2_frustum_slot_name(c.slot), c.name);
  }
  // The last slot is 111, so 112 is the first number out of range and has no name.
  EXPECT_EQ(zrv2_frustum_slot_name(112), nullptr);
}

TEST(CallbackTableTest, SixtyThreeSlotsHaveDefaultsSharingSixtyTwoFunctionsForHalfSpaces) {
  const int no_default[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   18,  19,  20,  21,  26, 27, 37,
                            39, 40, 41, 52, 53, 54, 55, 57, 60, 61,  62,  64,  67,  77,  78, 79, 80,
                            83, 84, 85, 86, 87, 90, 91, 96, 97, 100, 101, 102, 103, 104, 105};
  ASSERT_EQ(std::size(no_default), 49u);
  // Of 112 slots, 49 are listed as having no default, which leaves 63. Two of those share one
  // function, as checked at the end.
  std::set<int> without(std::begin(no_default), std::end(no_default));
  for (int s = 0; s < ZRV_FRUSTUM_SLOT_COUNT; ++s)
    EXPECT_EQ(zrv2_frustum_slot_has_default(s), without.count(s) == 0) << zrv2_frustum_slot_name(s);
  const auto& d = zrv2_frustum_default_table();
  EXPECT_EQ(d.dimension_half_space, d.equal_distance_half_space);
}

TEST(CallbackTableTest, RegistrationKeepsDefaultsAndEnquiryHidesThem) {
  System sys;
  // A fresh context holds every default; enquiry shows 112 empty slots.
  for (int s = 0; s < ZRV_FRUSTUM_SLOT_COUNT; ++s)
    EXPECT_EQ(zrv2_frustum_slot(*sys.context()->callbacks, s) != nullptr, zrv2_frustum_slot_has_default(s));
  ZRV_frustum_function_table out;
  // Filled with non-zero bytes first, so the empty slots found afterwards must have been written
  // by the enquiry.
  std::memset(&out, 0xff, sizeof out);
  ZRV_enquire_frustum_functions(sys.h, &out);
  EXPECT_TRUE(all_empty(out));

  ZRV_frustum_function_table empty{};
  EXPECT_EQ(ZRV_register_frustum_functions(sys.h, &empty), 1);
  EXPECT_EQ(sys.context()->callbacks->circle_allow_zero_radius, zrv2_frustum_default_table().circle_allow_zero_radius);
  EXPECT_TRUE(zrv2_scale_direction_is_default(sys.context()));
  ZRV_enquire_frustum_functions(sys.h, &out);
  EXPECT_TRUE(all_empty(out));

  // Enquire, register the copy: the current table is unchanged.
  zrv_test::FakeApplication app;
  app.register_with(sys.h);
  const ZRV_frustum_function_table before = *sys.context()->callbacks;
  ZRV_enquire_frustum_functions(sys.h, &out);
  EXPECT_EQ(out.g_identify, app.table().g_identify);
  // The fake leaves this slot empty, so the current table holds the default there, and enquiry
  // reports it as empty.
  EXPECT_EQ(out.circle_allow_zero_radius, nullptr);
  ZRV_register_frustum_functions(sys.h, &out);
  // Comparing raw bytes is valid because the table is exactly 112 pointers, with no padding
  // between them.
  EXPECT_EQ(std::memcmp(&before, sys.context()->callbacks, sizeof before), 0);
  EXPECT_FALSE(zrv2_scale_direction_is_default(nullptr));
  EXPECT_FALSE(zrv2_scale_direction_is_default(sys.context()));  // the fake host answers for itself
}

int app_abort_zrv(ZRV_dimension_system*) { return 1; }
int app_abort() { return 1; }
// The callback receives no handle or user data, so file-level variables are the only place it can
// leave what it saw.
int g_old_debug_calls = 0;
std::string g_old_debug_text;
void app_debug_message(int, const char*, const char* t2) {
  ++g_old_debug_calls;
  g_old_debug_text = t2;
}

TEST(CallbackTableTest, DeprecatedPairsAreReportedAtRegistrationAndEnquiry) {
  System sys;
  zrv_test::FakeApplication app;
  app.table().abort = app_abort;  // abort_zrv is the fake's own
  app.register_with(sys.h);
  ASSERT_EQ(app.debug_messages.size(), 1u);
  EXPECT_EQ(app.debug_messages[0].kind, ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION);
  EXPECT_EQ(app.debug_messages[0].text1, "equivalent functions registered");
  EXPECT_EQ(app.debug_messages[0].text2, "abort_zrv hides deprecated function abort");
  ZRV_frustum_function_table out;
  ZRV_enquire_frustum_functions(sys.h, &out);
  // The count rises from one to two because enquiry reports the pair again.
  EXPECT_EQ(app.debug_messages.size(), 2u);
  // abort_zrv is the one polled.
  EXPECT_EQ(ZRV_abort_zrv(sys.context()), 0);
  // The fake answers 0 and app_abort would have answered 1, so the result and this count agree on
  // which one ran.
  EXPECT_EQ(app.abort_polls, 1);

  app.table().debug_message = app_debug_message;
  // Both pairs are now in the table. The earlier reports are dropped so that this registration's
  // two messages stand alone, with the abort pair first.
  app.clear_reports();
  app.register_with(sys.h);
  ASSERT_EQ(app.debug_messages.size(), 2u);
  EXPECT_EQ(app.debug_messages[1].text2, "integration_debug_message hides deprecated function debug_message");
  EXPECT_EQ(g_old_debug_calls, 0);
}

TEST(CallbackTableTest, OlderFunctionsServeWhenOnlyTheyAreRegistered) {
  System sys;
  ZRV_frustum_function_table t{};
  t.abort = app_abort;
  t.debug_message = app_debug_message;
  // The counter is shared by the tests in this file, so it starts again from zero here.
  g_old_debug_calls = 0;
  ZRV_register_frustum_functions(sys.h, &t);
  EXPECT_EQ(g_old_debug_calls, 0);  // no pair, no message
  EXPECT_EQ(ZRV_abort_zrv(sys.context()), 1);
  // Missing-function reports reach the older debug_message without the handle.
  double p[2] = {7.0, 8.0};
  ZRV_point_point(p, nullptr, sys.context());
  EXPECT_EQ(g_old_debug_calls, 1);
  EXPECT_EQ(g_old_debug_text, "ZRV_point_point");
  EXPECT_EQ(p[0], 7.0);  // nothing was called: the output is untouched
  t.abort_zrv = app_abort_zrv;
  // With the older function removed, an answer of 1 can come only from app_abort_zrv.
  t.abort = nullptr;
  ZRV_register_frustum_functions(sys.h, &t);
  EXPECT_EQ(ZRV_abort_zrv(sys.context()), 1);
}

}  // namespace

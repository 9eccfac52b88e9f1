// The tolerance accessors: a record's own values, and the default system's values without one.

#include <cmath>

#include <gtest/gtest.h>

#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"

namespace {

// Without a record the size tolerance is 0.2 x 2.220446049250313e-15 x 1000, about 4.44e-13; the
// margin of 1e-27 leaves room for rounding only.
TEST(Tolerances, WithoutRecordsAnswerTheDefaultSystem) {
  EXPECT_EQ(zrv2_linear_resolution(nullptr), 1e-8);
  EXPECT_DOUBLE_EQ(zrv2_angular_resolution(nullptr), 1e-11);
  EXPECT_EQ(zrv2_relative_tolerance(nullptr), 2.220446049250313e-15);
  EXPECT_NEAR(zrv2_model_size(nullptr), 1000.0, 1e-9);
  // 0.2 x relative tolerance x model size.
  EXPECT_NEAR(zrv2_size_tolerance(nullptr), 0.2 * 2.220446049250313e-15 * 1000.0, 1e-27);
  EXPECT_EQ(zrv2_linear_tolerance(nullptr), 0.0);
  EXPECT_EQ(zrv2_solve_phase(nullptr), 0);
  EXPECT_EQ(zrv2_option(nullptr, ZRV2_option_table::STATUS), ZRV2_option_table::defaults[ZRV2_option_table::STATUS]);
  // The indices -1 and word_count lie just outside the valid range 0 to word_count - 1, and both
  // answer 0.
  EXPECT_EQ(zrv2_option(nullptr, -1), 0);
  EXPECT_EQ(zrv2_option(nullptr, ZRV2_option_table::word_count), 0);
}

TEST(Tolerances, RecordsAnswerTheirOwnValues) {
  ZRV2_manager_globals context(nullptr, 1e-4, 1e-7);
  context.relative_tolerance = 1e-13;
  EXPECT_EQ(zrv2_linear_resolution(&context), 1e-4);
  EXPECT_EQ(zrv2_angular_resolution(&context), 1e-7);
  EXPECT_EQ(zrv2_relative_tolerance(&context), 1e-13);
  // The linear to angular ratio is 1000 here (1e-4 / 1e-7) as for the defaults (1e-8 / 1e-11), and
  // the same model size is expected.
  EXPECT_NEAR(zrv2_model_size(&context), 1000.0, 1e-9);
  context.options->words[ZRV2_option_table::STATUS] = 12;
  EXPECT_EQ(zrv2_option(&context, ZRV2_option_table::STATUS), 12);

  // These three values come from the solve state, not from the manager globals.
  ZRV2_solve_state state;
  state.size_tolerance = 3e-9;
  state.linear_tolerance = 2e-6;
  state.phase = 5;
  EXPECT_EQ(zrv2_size_tolerance(&state), 3e-9);
  EXPECT_EQ(zrv2_linear_tolerance(&state), 2e-6);
  EXPECT_EQ(zrv2_solve_phase(&state), 5);
}

}  // namespace

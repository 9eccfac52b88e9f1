/*
 * Checks the warning line's exact framing and which standard stream receives it.
 */
#include "debug/warning.h"

#include <gtest/gtest.h>

TEST(WarningTest, WritesFramedLineToStandardError) {
  testing::internal::CaptureStderr();
  zrv2_print_warning("Internal d_node not satisfied");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** WARNING - Internal d_node not satisfied ***\n");
}

TEST(WarningTest, SwitchesToStandardOutputAndBack) {
  zrv2_select_warning_stream(1);
  testing::internal::CaptureStdout();
  zrv2_print_warning("x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** WARNING - x ***\n");
  // The selection outlasts the call, so standard error is restored for tests that run later.
  zrv2_select_warning_stream(0);
  EXPECT_EQ(zrv2_warning_stream(), stderr);
}

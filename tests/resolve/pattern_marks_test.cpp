// The marks of circular patterns that a compute takes: only inside a compute of their system, and
// gone when it ends, so no mark names a node after the compute that made it.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "resolve/pattern_marks.h"
#include "resolve/resolution_fixture.h"

namespace resolution_test {
namespace {

using PatternMarksTest = ResolutionTest;

TEST_F(PatternMarksTest, MarksLiveOnlyWhileTheirSystemComputes) {
  ZRV2_idimension_system* const system = root();
  ZRV2_g_node* const pattern = point();  // any node stands for the pattern here
  zrv2_mark_pattern(system, pattern);
  EXPECT_FALSE(zrv2_has_pattern_marks(system)) << "a mark outside a compute is not taken";
  {
    ZRV2_pattern_marks_scope outer(system);
    zrv2_mark_pattern(system, pattern);
    zrv2_mark_pattern(system, pattern);
    EXPECT_TRUE(zrv2_has_pattern_marks(system));
    {
      // A nested compute of the same system starts with the outer compute's marks and leaves them.
      ZRV2_pattern_marks_scope inner(system);
      EXPECT_TRUE(zrv2_has_pattern_marks(system));
    }
    EXPECT_TRUE(zrv2_has_pattern_marks(system));
    // The flag lands on the marked node and only there.
    ZRV2_auto_reset_flag flag(pattern);
    zrv2_apply_pattern_marks(system, flag);
    EXPECT_TRUE(flag.is_marked(pattern));
    EXPECT_EQ(flag.marked().count(), 1u) << "a node marked twice is listed once";
    EXPECT_FALSE(zrv2_has_pattern_marks(nullptr));
  }
  EXPECT_FALSE(zrv2_has_pattern_marks(system)) << "the end of the compute clears the marks";
}

}  // namespace
}  // namespace resolution_test

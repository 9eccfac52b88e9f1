/*
 * Checks the starting values of the solve state and the guard that changes its phase for one
 * scope. The guard notes the phase it finds and sets its own; its destructor puts the old one back
 * when the last argument is 1 and leaves the phase alone when it is 0. Nested guards rely on
 * ending in reverse order.
 */
#include "interface/solve_state.h"

#include <gtest/gtest.h>

#include "foundation/values/box_2d.h"

TEST(SolveStateTest, StartsWithEmptyBoundsAndClearFlags) {
  ZRV2_solve_state state;
  ASSERT_NE(state.bounds, nullptr);
  EXPECT_EQ(state.bounds->valid, 0);
  EXPECT_DOUBLE_EQ(state.bounds->xmin, 1000000.0);
  EXPECT_DOUBLE_EQ(state.bounds->xmax, -1000000.0);
  EXPECT_EQ(state.analysis_flags[0], 0);
  EXPECT_EQ(state.analysis_flags[1], 0);
}

TEST(SolveStateTest, NestedGuardsRestoreInReverseOrder) {
  ZRV2_solve_state state;
  state.set_phase(1);
  {
    ZRV2_scoped_phase outer(4, &state, 1);
    EXPECT_EQ(state.phase, 4);
    {
      ZRV2_scoped_phase inner(7, &state, 1);
      EXPECT_EQ(state.phase, 7);
      inner.set(8);
      EXPECT_EQ(state.phase, 8);
      // Saved on construction, so set(8) does not alter it.
      EXPECT_EQ(inner.saved_phase, 4);
    }
    EXPECT_EQ(state.phase, 4);
  }
  EXPECT_EQ(state.phase, 1);
}

TEST(SolveStateTest, InactiveGuardKeepsPhaseButRestoreStillWorks) {
  ZRV2_solve_state state;
  state.set_phase(2);
  {
    ZRV2_scoped_phase guard(5, &state, 0);
    EXPECT_EQ(state.phase, 5);
  }
  EXPECT_EQ(state.phase, 5);  // changed for good

  {
    ZRV2_scoped_phase guard(9, &state, 0);
    // Puts back 5, the phase this guard found, although its destructor would not.
    guard.restore();
    EXPECT_EQ(state.phase, 5);
  }
  EXPECT_EQ(state.phase, 5);
}

TEST(SolveStateTest, GuardRestoresWhenUnwinding) {
  ZRV2_solve_state state;
  state.set_phase(3);
  try {
    ZRV2_scoped_phase guard(6, &state, 1);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(state.phase, 3);
}

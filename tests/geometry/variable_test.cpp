// Variables: phase offsets, start values from the owner and the drag move total.

#include <gtest/gtest.h>

#include "geometry/dimensions/variable.h"
#include "geometry_fixture.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

namespace {

using geometry_test::GeometryFixture;

// The callbacks are plain functions without access to the fixture, so their answers and the values
// they receive go through one global of this type.
struct VariableAnswers {
  double start_value = 0.0;
  int dist_sign = ZRV_VDIST_POSITIVE;
  int angle_status = ZRV_VARIABLE_ANGLE_KEEP;
  double angle = 0.0;
  double reported = 0.0;
  int reports = 0;
};
VariableAnswers answers;

double start_value(void*) { return answers.start_value; }
int dist_start_sign(void*) { return answers.dist_sign; }
// The angle is written whatever the status; the status tells the variable whether to use it.
int angle_value(void*, double* angle) {
  *angle = answers.angle;
  return answers.angle_status;
}
void new_value(double v, void*) {
  answers.reported = v;
  ++answers.reports;
}

class VariableTest : public GeometryFixture {
 protected:
  VariableTest() {
    // The global outlives each test, so it is reset here to keep answers and report counts from
    // leaking into the next one.
    answers = VariableAnswers();
    ctx()->callbacks->variable_start_value = start_value;
    ctx()->callbacks->variable_dist_start_sign = dist_start_sign;
    ctx()->callbacks->variable_angle_value = angle_value;
    ctx()->callbacks->variable_new_value = new_value;
    ctx()->linear_resolution = 1e-6;
  }
  int handle = 0;
  // Built before the constructor body installs the callbacks. The address of handle serves as the
  // application owner.
  ZRV2_variable var{&handle, &state, ctx(), 0};
};

TEST_F(VariableTest, ConstructedAsOwnedNumberWithTagOne) {
  EXPECT_EQ(var.kind(), NUMBER);
  EXPECT_TRUE(var.has_application_owner());
  EXPECT_EQ(var.tag(), 1);
  ZRV2_variable internal(nullptr, &state, ctx(), 1);
  EXPECT_TRUE(internal.is_internal());
}

TEST_F(VariableTest, SetValueGoesToThePhaseOffsetAndPhaseZeroChangesNothing) {
  double v = 4.0;
  var.load_value(&v);
  // Phase 0 has no offset to take the difference, so the 9.0 is dropped and the stored 4.0 stands.
  var.set_value(9.0, 0);  // phase 0
  EXPECT_DOUBLE_EQ(var.value(1), 4.0);
  double o = -1.0;
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(var.offset(o, i), 0.0);

  state.phase = 2;
  var.set_value(6.5, 0);
  // The offset holds the difference from the stored value: 6.5 - 4.0 = 2.5. value(1) adds it back,
  // while value(0) gives the stored 4.0.
  EXPECT_DOUBLE_EQ(var.offset(o, 2), 2.5);
  EXPECT_DOUBLE_EQ(var.value(1), 6.5);
  EXPECT_DOUBLE_EQ(var.value(0), 4.0);

  // Composite phase 5 reads offsets 2 and 1; the setter keeps offset 1 in the sum.
  state.phase = 5;
  var.set_offset(1.0, 1);
  var.set_value(10.0, 0);
  // 10.0 less the stored 4.0 and less offset 1 of 1.0 leaves 5.0 for offset 2.
  EXPECT_DOUBLE_EQ(var.offset(o, 2), 5.0);
  EXPECT_DOUBLE_EQ(var.value(1), 10.0);
  // Folds the offsets into the stored value and leaves them negligible, so the total does not
  // change.
  var.bake_value();
  EXPECT_DOUBLE_EQ(var.stored_value(), 10.0);
  EXPECT_TRUE(var.offsets_negligible());
}

TEST_F(VariableTest, DragAccumulatesMoveTotalAndRollSavesIt) {
  double v = 1.0;
  var.load_value(&v);
  state.phase = 4;
  var.set_value(3.0, 1);
  var.set_value(2.0, 1);
  EXPECT_TRUE(var.move_total_valid());
  EXPECT_DOUBLE_EQ(var.move_total(), 1.0);  // +2, then -1
  // Moves the running total into the saved one and restarts the running total at 0.
  var.roll_offsets();
  EXPECT_TRUE(var.saved_total_valid());
  EXPECT_DOUBLE_EQ(var.saved_move_total(), 1.0);
  EXPECT_DOUBLE_EQ(var.move_total(), 0.0);
  // compose_offsets exchanges the totals back.
  var.compose_offsets();
  EXPECT_DOUBLE_EQ(var.move_total(), 1.0);
  EXPECT_DOUBLE_EQ(var.saved_move_total(), 0.0);
}

TEST_F(VariableTest, RollOffsetsByPhase) {
  double o = 0.0;
  // Phase 0 clears offset 0 (unlike help points).
  var.set_offset(3.0, 0);
  var.roll_offsets();
  EXPECT_DOUBLE_EQ(var.offset(o, 0), 0.0);

  // Phase 1 (offset 0): offset 1 takes offset 0, negated with the analysis flag; offset 0 is cleared.
  state.phase = 1;
  // The state is shared by the later steps, so this flag has to be cleared again before phase 4 is
  // tried.
  state.analysis_flags[0] = 1;
  var.set_offset(2.0, 0);
  var.roll_offsets();
  EXPECT_DOUBLE_EQ(var.offset(o, 1), -2.0);
  EXPECT_DOUBLE_EQ(var.offset(o, 0), 0.0);
  state.analysis_flags[0] = 0;

  // Phase 4 with tag 0: offset 0 moves into offset 1 negated and is kept, less the move total.
  state.phase = 4;
  var.set_keep_flag(0);
  var.set_offset(2.0, 0);
  // Adding 0.0 keeps the move total at zero, so nothing is deducted and offset 0 keeps its full
  // 2.0.
  var.add_to_move_total(0.0);
  var.roll_offsets();
  EXPECT_DOUBLE_EQ(var.offset(o, 1), -2.0);
  EXPECT_DOUBLE_EQ(var.offset(o, 0), 2.0);

  // Phase 5 takes offset 0 into offset 2 first; with tag 1 offset 2 is then cleared.
  state.phase = 5;
  var.set_keep_flag(1);
  var.set_offset(4.0, 0);
  // A marker to be overwritten: offset 1 must end at -4 from offset 0, not at -9 from this old
  // value.
  var.set_offset(9.0, 2);
  var.roll_offsets();
  EXPECT_DOUBLE_EQ(var.offset(o, 1), -4.0);
  EXPECT_DOUBLE_EQ(var.offset(o, 2), 0.0);
}

TEST_F(VariableTest, ResetAndNegateCurrentOffset) {
  double o = 0.0;
  state.phase = 4;
  var.set_offset(1.5, 1);
  // A stale value that shows the reset replaces offset 0 instead of adding to it.
  var.set_offset(0.7, 0);
  var.reset_current_offset(1);  // composite, keep: offset 0 := -offset 1
  EXPECT_DOUBLE_EQ(var.offset(o, 0), -1.5);
  var.negate_current_offset();  // composite: nothing
  EXPECT_DOUBLE_EQ(var.offset(o, 0), -1.5);
  var.reset_current_offset(0);  // tag 1 and no keep: cleared
  EXPECT_DOUBLE_EQ(var.offset(o, 0), 0.0);
  state.phase = 7;
  // Phase 7 is not composite and works on offset 3 alone, so here the negation takes effect.
  var.set_offset(2.0, 3);
  var.negate_current_offset();
  EXPECT_DOUBLE_EQ(var.offset(o, 3), -2.0);
}

TEST_F(VariableTest, StartSignKeepFollowsStoredValue) {
  struct Case {
    double stored;
    int answer;
    int expected;
  };
  // A start sign of 1 means negative. KEEP follows the stored value, with zero counted as not
  // negative; NEGATIVE wins even over a stored 5.0.
  for (const Case c : {Case{-2.5, ZRV_VDIST_KEEP, 1}, Case{0.0, ZRV_VDIST_KEEP, 0}, Case{5.0, ZRV_VDIST_NEGATIVE, 1}}) {
    answers.dist_sign = c.answer;
    var.set_stored_value(c.stored);
    var.refresh_start_sign();
    EXPECT_EQ(var.start_sign(), c.expected) << c.stored;
  }
  // With the owner-start flag the sign is not asked.
  answers.dist_sign = ZRV_VDIST_POSITIVE;
  // Brings the sign to 0 first. If the owner were asked again below, its NEGATIVE answer would
  // turn it to 1.
  var.refresh_start_sign();
  var.set_owner_start_flag(1);
  answers.dist_sign = ZRV_VDIST_NEGATIVE;
  var.set_stored_value(1.0);
  var.refresh_start_sign();
  EXPECT_EQ(var.start_sign(), 0);
}

TEST_F(VariableTest, LoadValueSources) {
  // Angle with a value answer keeps it against a given value.
  var.set_angle_flag(1);
  answers.angle_status = ZRV_VARIABLE_ANGLE_VALUE;
  answers.angle = 0.25;
  var.load_angle_value();
  EXPECT_DOUBLE_EQ(var.stored_value(), 0.25);
  double seven = 7.0;
  // The angle the owner supplied wins, so the 7.0 is ignored.
  var.load_value(&seven);
  EXPECT_DOUBLE_EQ(var.stored_value(), 0.25);
  double out = 0.0;
  EXPECT_EQ(var.start_value(out), 1);
  EXPECT_DOUBLE_EQ(out, 0.25);

  // Owner start value.
  var.set_angle_flag(0);
  var.set_owner_start_flag(1);
  answers.start_value = -3.0;
  var.load_value(&seven);
  EXPECT_DOUBLE_EQ(var.stored_value(), -3.0);

  // Given value, and 0 without one.
  var.set_owner_start_flag(0);
  var.load_value(&seven);
  EXPECT_DOUBLE_EQ(var.stored_value(), 7.0);
  var.load_value(nullptr);
  EXPECT_DOUBLE_EQ(var.stored_value(), 0.0);
}

TEST_F(VariableTest, ReadFromOwnerSwitchAsksStartValueAndReportGivesValue) {
  double v = 2.0;
  var.load_value(&v);
  answers.start_value = 11.0;
  ctx()->read_from_owner = 1;
  // While the switch is on, the owner's start value is read in place of the loaded 2.0.
  EXPECT_DOUBLE_EQ(var.value(1), 11.0);
  ctx()->read_from_owner = 0;
  state.phase = 2;
  var.set_value(5.0, 0);
  // Reports the value with its offset: stored 2.0 plus 3.0 in phase 2 gives 5.0.
  var.report_new_value();
  EXPECT_EQ(answers.reports, 1);
  EXPECT_DOUBLE_EQ(answers.reported, 5.0);
}

TEST_F(VariableTest, IsUnchangedComparesPhasesOneAndTwoAndRestoresPhase) {
  double v = 1.0;
  var.load_value(&v);
  // The comparison has to switch phases itself, so starting from 7 shows that it puts the caller's
  // phase back.
  state.phase = 7;
  var.set_offset(0.5, 0);  // phase 1 reads offset 0, phase 2 offset 2
  // Phase 1 reads 1.0 + 0.5 and phase 2 still reads 1.0. Once offset 2 is also 0.5, both give 1.5.
  EXPECT_FALSE(var.is_unchanged());
  EXPECT_EQ(state.phase, 7);
  var.set_offset(0.5, 2);
  EXPECT_TRUE(var.keeps_size());
  EXPECT_EQ(state.phase, 7);
}

TEST_F(VariableTest, PositionRecordCarriesOffsetN) {
  double v = 1.0;
  var.load_value(&v);
  var.set_offset(0.25, 3);
  ZRV2_position_record r;
  // The offset is chosen by the index passed, giving x = 1.0 + 0.25; a variable has a single
  // value, so y stays 0.
  var.position_record(r, 3);
  EXPECT_DOUBLE_EQ(r.point.x, 1.25);
  EXPECT_DOUBLE_EQ(r.point.y, 0.0);
  EXPECT_EQ(r.shape_code, 2);
}

}  // namespace

/*
 * Pins down a record that holds counts of rotations, translations and sizes, two kind codes, a
 * point and a direction. The counts start from a geometry kind, an outcome number then replaces
 * the rotation and translation counts and both kinds, and single setters adjust parts of the
 * result. Expected values stand in tables, so a changed mapping shows up as the failing kind or
 * outcome number. Records are filled with other values before a call under test, which separates
 * fields that the call resets from fields it leaves alone.
 */
#include "foundation/containers/dof_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// init_for_geometry accepts this type although kind() is its sole method, so the test can feed in
// arbitrary codes, including -1, without building real geometry.
struct FakeGeometry {
  int code;
  int kind() const { return code; }
};
}  // namespace

TEST(DofRecordTest, KindNames) {
  const char* expected[] = {
      "ZRV_DOF_NO_INFO",      "ZRV_DOF_ROT_CENTRE",           "ZRV_DOF_TRANS_DIRECTION", "ZRV_DOF_TRANS_INST_DIRECTION",
      "ZRV_DOF_TRANS_AROUND", "ZRV_DOF_TRANS_FREE_DIRECTION", "ZRV_DOF_ROT_FREE_CENTRE", "ZRV_DOF_FREE_POSITION"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(std::string(ZRV2_dof_record::kind_name(k)), expected[k]);
  // Valid kinds run from 0 to 7; a value on either side gives null, so callers must check before
  // making a string of it.
  EXPECT_EQ(ZRV2_dof_record::kind_name(8), nullptr);
  EXPECT_EQ(ZRV2_dof_record::kind_name(-1), nullptr);
}

TEST(DofRecordTest, CountsByGeometryKind) {
  struct Case {
    int kind, rotations, translations, sizes, second_size;
  };
  // Columns follow the fields of Case. Kind 3, for example, expects one rotation, two
  // translations, one size and one second size. Kinds without a rule, such as 4, 11 or -1, must
  // end with all four counts at 0 rather than keep the dirty values.
  const Case cases[] = {{0, 0, 2, 0, 0}, {10, 0, 2, 0, 0}, {1, 1, 1, 0, 0}, {2, 0, 2, 1, 0}, {3, 1, 2, 1, 1},
                        {5, 1, 2, 0, 0}, {6, 1, 2, 0, 0},  {9, 1, 2, 0, 0}, {4, 0, 0, 0, 0}, {7, 0, 0, 0, 0},
                        {8, 0, 0, 0, 0}, {11, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    ZRV2_dof_record record;
    record.set_from_outcome(13, ZRV2_vector_2d(1, 2), ZRV2_vector_2d(3, 4));  // dirty every field
    record.set_sizes(4);
    record.init_for_geometry(FakeGeometry{c.kind});
    EXPECT_EQ(record.rotations, c.rotations) << c.kind;
    EXPECT_EQ(record.translations, c.translations) << c.kind;
    EXPECT_EQ(record.sizes, c.sizes) << c.kind;
    EXPECT_EQ(record.second_size, c.second_size) << c.kind;
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.second_kind, 0);
    EXPECT_EQ(record.point.x, 0.0);
    EXPECT_EQ(record.direction.y, 0.0);
  }
}

TEST(DofRecordTest, OutcomesSetCountsAndKindsButNotSizes) {
  // Each row is indexed by outcome and lists rotations, translations, kind and second kind.
  // Outcome 5 reads 0, 1, 7, 4: no rotation, one translation, kind 7 with second kind 4.
  const int table[16][4] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {0, 2, 0, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 1, 7, 4},
                            {1, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 5, 1}, {1, 1, 5, 0}, {1, 1, 3, 1}, {1, 1, 3, 0},
                            {1, 1, 6, 2}, {1, 1, 6, 3}, {1, 1, 6, 4}, {1, 1, 0, 2}};
  for (int outcome = 0; outcome < 16; ++outcome) {
    ZRV2_dof_record record;
    // Kind 3 sets both size counts to 1, which the outcome must preserve. The 6 in second_kind
    // appears nowhere in the last table column, so a stale value cannot pass for a right one.
    record.init_for_kind(3);
    record.second_kind = 6;
    record.set_from_outcome(outcome, ZRV2_vector_2d(1.5, -2), ZRV2_vector_2d(0, 1));
    EXPECT_EQ(record.rotations, table[outcome][0]) << outcome;
    EXPECT_EQ(record.translations, table[outcome][1]) << outcome;
    EXPECT_EQ(record.kind, table[outcome][2]) << outcome;
    EXPECT_EQ(record.second_kind, table[outcome][3]) << outcome;
    EXPECT_EQ(record.sizes, 1);
    EXPECT_EQ(record.second_size, 1);
    EXPECT_EQ(record.point.x, 1.5);
    EXPECT_EQ(record.direction.y, 1.0);
  }
  // 16 is one past the last outcome. The rotation count from init_for_kind(1) stays, yet the point
  // and direction are still stored.
  ZRV2_dof_record record;
  record.init_for_kind(1);
  record.set_from_outcome(16, ZRV2_vector_2d(7, 8), ZRV2_vector_2d(9, 10));
  EXPECT_EQ(record.rotations, 1);
  EXPECT_EQ(record.point.y, 8.0);
  EXPECT_EQ(record.direction.x, 9.0);
}

TEST(DofRecordTest, SettersAndWriteOut) {
  ZRV2_dof_record record;
  record.init_for_kind(2);
  record.set_rotation_centre(ZRV2_vector_2d(3, 4));
  EXPECT_TRUE(record.is_rotation_centre());
  EXPECT_EQ(record.translations, 2);  // untouched
  record.set_translation_around(ZRV2_vector_2d(5, 6));
  EXPECT_EQ(record.kind, 4);
  EXPECT_EQ(record.translations, 1);
  record.set_instant_translation_direction(ZRV2_vector_2d(0, 1));
  EXPECT_EQ(record.kind, 3);
  record.set_translation_direction(ZRV2_vector_2d(1, 0));
  EXPECT_EQ(record.kind, 2);
  // Set to a non-zero value first, so that the zero sum below shows set_free_rotation clearing the
  // second kind as well as the first.
  record.second_kind = 5;
  record.set_free_rotation();
  EXPECT_EQ(record.rotations, 1);
  EXPECT_TRUE(record.has_no_translation());
  EXPECT_EQ(record.kind + record.second_kind, 0);
  record.clear_rotation();
  EXPECT_TRUE(record.has_no_rotation());
  record.set_second_size(1);
  record.clear_sizes();
  EXPECT_EQ(record.sizes + record.second_size, 0);
  // Puts non-zero counts back, since clear_counts would otherwise have nothing to clear.
  record.set_sizes(1);
  record.translations = 2;
  record.clear_counts();
  EXPECT_EQ(record.rotations + record.translations + record.sizes + record.second_size, 0);

  record.set_from_outcome(5, ZRV2_vector_2d(1, 2), ZRV2_vector_2d(3, 4));
  record.set_sizes(1);
  // The -1 start values make an output that was not written recognizable. The first call passes
  // null for the second kind and the direction, and the second call passes null for the others, so
  // each output is seen with a real pointer, and each null has to be skipped.
  int rotations = -1, translations = -1, sizes = -1, second = -1, kind = -1, second_kind = -1;
  double point[2] = {0, 0}, direction[2] = {-1, -1};
  record.write_out(&rotations, &translations, &sizes, &second, &kind, nullptr, point, nullptr);
  EXPECT_EQ(rotations, 0);
  EXPECT_EQ(translations, 1);
  EXPECT_EQ(sizes, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(second_kind, -1);
  EXPECT_EQ(direction[0], -1.0);
  EXPECT_EQ(point[1], 2.0);
  record.write_out(nullptr, nullptr, nullptr, nullptr, nullptr, &second_kind, nullptr, direction);
  EXPECT_EQ(second_kind, 4);
  EXPECT_EQ(direction[1], 4.0);
  ZRV2_vector_2d out;
  EXPECT_EQ(record.point_out(out).x, 1.0);
}

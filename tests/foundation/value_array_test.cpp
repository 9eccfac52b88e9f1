/*
 * Checks containers whose blocks are sized exactly: a growable array, a grid laid out over one
 * block, and a knot array managed by free functions. Counts, capacities and element pointers are
 * read after each change, and an index past the end yields null.
 */
#include "foundation/containers/value_array.h"

#include <gtest/gtest.h>

TEST(ValueArrayTest, AppendGrowsToExactlyTheNewCount) {
  ZRV2_value_array<double> array;
  const double three[] = {1, 2, 3};
  array.append(three, 3);
  EXPECT_EQ(array.capacity(), 3);
  const double two[] = {4, 5};
  // There is no spare room after the first append, so this one needs a new block; element pointers
  // taken earlier must not be kept.
  array.append(two, 2);
  EXPECT_EQ(array.count(), 5);
  EXPECT_EQ(array.capacity(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*array.element(i), i + 1.0);
  // Appending its own elements reads them before the old block goes.
  array.append(array);
  EXPECT_EQ(array.count(), 10);
  EXPECT_EQ(*array.element(9), 5.0);
}

TEST(ValueArrayTest, AssignAndReserve) {
  ZRV2_value_array<int> a, b;
  const int values[] = {7, 8, 9, 10};
  b.append(values, 4);
  a.assign(b);
  EXPECT_EQ(a.count(), 4);
  EXPECT_EQ(a.capacity(), 4);
  EXPECT_EQ(*a.element(3), 10);

  a.reserve(6, true);
  EXPECT_EQ(a.capacity(), 6);
  EXPECT_EQ(a.count(), 4);
  EXPECT_EQ(*a.element(2), 9);
  a.reserve(2, true);  // the count never exceeds the block
  EXPECT_EQ(a.count(), 2);
  EXPECT_EQ(*a.element(1), 8);
  EXPECT_EQ(a.element(2), nullptr);
  // Passing false discards the old values: element 0 held 7 and now reads 0.
  a.reserve(3, false);
  EXPECT_EQ(*a.element(0), 0);

  ZRV2_value_array<int> copy(b);
  EXPECT_EQ(*copy.element(0), 7);
  copy.release();
  EXPECT_EQ(copy.data(), nullptr);
  EXPECT_EQ(copy.count() + copy.capacity(), 0);
}

TEST(ValueArrayTest, WeightsOfRationalControlPoints) {
  ZRV2_value_array<ZRV2_weighted_point> points;
  ZRV2_weighted_point p[2];
  p[0].set(1, 2, 1.0);
  p[1].set(3, 4, 0.5);
  points.append(p, 2);
  EXPECT_TRUE(points.is_rational());
  points.set_unit_weights(true);
  // Still rational after the call with true, so the argument decides this, not whether the weights
  // differ from 1.
  EXPECT_TRUE(points.is_rational());
  points.set_unit_weights(false);
  EXPECT_FALSE(points.is_rational());
  EXPECT_EQ(points.element(1)->x, 3.0);
}

TEST(ValueArrayTest, GridAssignTakesShapeAndAddressesRowMajor) {
  ZRV2_value_grid<double> source(2, 3);
  *source.element(1, 2) = 6.0;
  ZRV2_value_grid<double> target;
  target.assign(source);
  EXPECT_EQ(target.rows(), 2);
  EXPECT_EQ(target.cols(), 3);
  EXPECT_EQ(target.capacity(), 6);
  EXPECT_EQ(*target.element(1, 2), 6.0);
  // Row 1, column 2 with 3 columns is offset 1 * 3 + 2 = 5.
  EXPECT_EQ(target.element(0, 0) + 5, target.element(1, 2));
  EXPECT_EQ(target.element(2, 0), nullptr);
}

TEST(ValueArrayTest, KnotArrayResetAndInit) {
  ZRV2_knot_array knots;
  zrv2_knots_init(&knots, 3, 8);
  EXPECT_EQ(knots.count, 8);
  EXPECT_EQ(knots.degree, 3);
  ASSERT_NE(knots.data, nullptr);
  // Writes the last of the 8 slots, which init must have allocated.
  knots.data[7] = 1.0;
  zrv2_knots_reset(&knots);
  EXPECT_EQ(knots.data, nullptr);
  EXPECT_EQ(knots.count, 0);
  EXPECT_EQ(knots.capacity, 0);
  // Reset marks the degree as unset with -1, since 0 would be a valid degree.
  EXPECT_EQ(knots.degree, -1);
  EXPECT_EQ(knots.marker, -1);
}

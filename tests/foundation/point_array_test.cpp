/*
 * Checks how growable arrays of 2D points choose their capacity and what fills the slots they
 * gain. The tests grow arrays by push, by index or by resize, then read back that old points
 * survived and that new ones are (0, 0). Copying, shrinking and releasing are covered as well.
 */
#include "foundation/containers/point_array.h"

#include <gtest/gtest.h>

#include "foundation/containers/value_array.h"

TEST(PointArrayTest, GrowsByDoublingAndZeroesNewPoints) {
  ZRV2_point_array array(2);
  for (int i = 0; i < 3; ++i) array.push_back(ZRV2_vector_2d(i, -i));
  // The third push needs room for 3 points and growth takes twice the needed count, so 2 becomes 6
  // and not 4.
  EXPECT_EQ(array.capacity(), 6);
  EXPECT_EQ(array.size(), 3);

  ZRV2_vector_2d* far = array.at_grow(7);
  ASSERT_NE(far, nullptr);
  far->x = 9;
  EXPECT_EQ(array.size(), 8);
  for (int i = 3; i < 7; ++i) {
    EXPECT_EQ(array.at(i)->x, 0.0) << i;
    EXPECT_EQ(array.at(i)->y, 0.0) << i;
  }
  EXPECT_EQ(array.at(7)->x, 9.0);
  EXPECT_EQ(array.at(2)->y, -2.0);
  EXPECT_EQ(array.at_grow(-1), nullptr);

  // Storing one of its own points while growing.
  array.set_at(20, *array.at(2));
  // The stored argument named a point inside the array itself, so its value (2, -2) had to survive
  // the growth to 21 points.
  EXPECT_EQ(array.at(20)->x, 2.0);
}

TEST(PointArrayTest, RemoveResizeAndCopies) {
  ZRV2_point_array array;
  for (int i = 0; i < 4; ++i) array.set_at(i, ZRV2_vector_2d(i, i));
  array.remove_at(1);
  EXPECT_EQ(array.size(), 3);
  EXPECT_EQ(array.at(1)->x, 2.0);
  // Index 3 equals the size by now, so nothing is removed.
  array.remove_at(3);
  EXPECT_EQ(array.size(), 3);
  array.resize(1);
  array.resize(3);
  EXPECT_EQ(array.at(2)->x, 0.0);  // regrown points are (0, 0), not the old ones

  ZRV2_point_array copy(array);
  EXPECT_EQ(copy.size(), 3);
  EXPECT_NE(copy.data(), array.data());
  ZRV2_point_array target(1);
  target.assign(array);
  EXPECT_EQ(target.size(), 3);
  EXPECT_EQ(target.at(0)->y, 0.0);
}

TEST(PointArrayTest, SmallPointArrayAndPointValueArray) {
  ZRV2_small_point_array points(2);
  points[1] = ZRV2_vector_2d(1, 2);
  points.resize(11);
  EXPECT_FALSE(points.is_inline());
  EXPECT_EQ(points[1].y, 2.0);
  EXPECT_EQ(points[10].x, 0.0);
  points.set_zero();
  EXPECT_EQ(points[1].y, 0.0);
  zrv2_small_point_array_release(&points);
  EXPECT_EQ(points.data(), nullptr);

  ZRV2_value_array<ZRV2_vector_2d> values;
  const ZRV2_vector_2d three[] = {{1, 1}, {2, 2}, {3, 3}};
  values.append(three, 3);
  const ZRV2_vector_2d two[] = {{4, 4}, {5, 5}};
  values.append(two, 2);
  // Appending made room for exactly 3 + 2 points, without doubling.
  EXPECT_EQ(values.capacity(), 5);
  EXPECT_EQ(values.element(4)->y, 5.0);
}

/*
 * Tests an array that keeps up to 10 elements inside the object and moves larger contents to the
 * heap, along with the small matrix and vector built on the same idea. Growth decides where the
 * data lives, while shrinking only lowers the count. Newly exposed elements are zero, and copies
 * own their storage.
 */
#include "foundation/containers/small_array.h"

#include <gtest/gtest.h>

TEST(SmallArrayTest, ConstructionZeroFillsInlineOrOnTheHeap) {
  struct Case {
    int n;
    int count;
    bool inline_storage;
  };
  for (const Case& c : {Case{-3, 0, true}, Case{0, 0, true}, Case{10, 10, true}, Case{11, 11, false}}) {
    ZRV2_small_int_array array(c.n);
    EXPECT_EQ(array.count(), c.count) << c.n;
    EXPECT_EQ(array.is_inline(), c.inline_storage) << c.n;
    for (int i = 0; i < array.count(); ++i) EXPECT_EQ(array[i], 0);
  }
}

TEST(SmallArrayTest, ResizeMovesToAnExactHeapBlockAndBackInline) {
  ZRV2_small_int_array array(3);
  for (int i = 0; i < 3; ++i) array[i] = i + 1;
  array.resize(12);
  EXPECT_FALSE(array.is_inline());
  EXPECT_EQ(array.count(), 12);
  EXPECT_EQ(array[2], 3);
  for (int i = 3; i < 12; ++i) EXPECT_EQ(array[i], 0) << i;
  // Fills the block with non-zero values so that stale data would show after the shrink and
  // regrowth below.
  for (int i = 3; i < 12; ++i) array[i] = 99;

  const int* heap = array.data();
  array.resize(5);  // shrinking keeps the block
  EXPECT_EQ(array.data(), heap);
  EXPECT_EQ(array.count(), 5);

  // Elements 0 to 4 are carried over, and 5 to 7 must read zero although the heap block held 99
  // there.
  array.resize(8);  // growth to 10 or fewer moves back inline
  EXPECT_TRUE(array.is_inline());
  EXPECT_EQ(array.count(), 8);
  EXPECT_EQ(array[0], 1);
  EXPECT_EQ(array[4], 99);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(array[i], 0) << i;
}

TEST(SmallArrayTest, CopyValuesOnlyBetweenEqualPositiveCounts) {
  ZRV2_small_double_array three(3), four(4), other(3);
  three.fill(1.5);
  four.fill(2.5);
  // Counts 3 and 4 differ, so the call silently does nothing.
  three.copy_values(four);
  EXPECT_EQ(three[0], 1.5);
  other.copy_values(three);
  EXPECT_EQ(other[2], 1.5);
  other.set_zero();
  EXPECT_EQ(other[1], 0.0);
}

TEST(SmallArrayTest, CopiesAreDeepAndReleaseFreesOnlyTheHeap) {
  // Twelve elements force heap storage, where a shallow copy would share the pointer.
  ZRV2_small_int_array big(12);
  big[11] = 7;
  ZRV2_small_int_array copy(big);
  EXPECT_NE(copy.data(), big.data());
  EXPECT_EQ(copy[11], 7);
  ZRV2_small_int_array assigned(2);
  assigned = big;
  EXPECT_EQ(assigned.count(), 12);
  EXPECT_EQ(assigned[11], 7);
  zrv2_small_array_release(&big);
  EXPECT_EQ(big.data(), nullptr);
  EXPECT_EQ(big.count(), 0);
  big.resize(2);  // usable again after release
  EXPECT_EQ(big[1], 0);
}

TEST(SmallArrayTest, SmallMatrixAndVectorUseInlineStorageWhileItSuffices) {
  // The matrix holds 36 elements inline, whatever its shape, and the vector 6.
  EXPECT_TRUE(ZRV2_small_matrix(6, 6).is_inline());
  EXPECT_FALSE(ZRV2_small_matrix(37, 1).is_inline());
  EXPECT_TRUE(ZRV2_small_vector(6).is_inline());
  EXPECT_FALSE(ZRV2_small_vector(7).is_inline());
  ZRV2_small_matrix m(2, 3);
  m(1, 2) = 4.0;
  EXPECT_EQ(m.data()[5], 4.0);
}

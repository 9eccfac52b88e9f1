/*
 * Checks an array of untyped pointers: its growth, the filling of gaps, removal, copying and
 * sorting. The tests store addresses from one static int array, which serve as distinct
 * identities; only the sort test writes values behind them. Slots past the count are read through
 * slot_at, because at returns null for such an index whatever the slot holds.
 */
#include "foundation/containers/ptr_array.h"

#include <gtest/gtest.h>

namespace {
int items[8];
void* p(int i) { return &items[i]; }
// The sign of the difference gives the order; it cannot overflow for the values 0 to 7 sorted
// here.
int by_value(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }
}  // namespace

TEST(PtrArrayTest, GrowthDoublesTheNeededCount) {
  ZRV2_ptr_array array(2);
  for (int i = 0; i < 3; ++i) array.push_back(p(i));
  EXPECT_EQ(array.capacity(), 6);
  EXPECT_EQ(array.size(), 3);
  // A full array of 4 grows to 10 on the next push.
  ZRV2_ptr_array four(4);
  for (int i = 0; i < 5; ++i) four.push_back(p(i));
  EXPECT_EQ(four.capacity(), 10);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(four.at(i), p(i));
}

TEST(PtrArrayTest, SetAtBeyondTheCountGrowsAndNullsTheSlotsBetween) {
  ZRV2_ptr_array array(0);
  array.set_at(5, p(5));
  EXPECT_EQ(array.size(), 6);
  // Index 5 needs 6 slots, and growth doubles that to 12.
  EXPECT_EQ(array.capacity(), 12);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(array.at(i), nullptr) << i;
  EXPECT_EQ(array.at(5), p(5));

  // Slots that held items before a clear must not reappear either.
  array.clear();
  array.set_at(3, p(3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array.at(i), nullptr) << i;
  // Index 1 is below the count of 4, so the item is replaced and the size stays.
  array.set_at(1, p(1));
  EXPECT_EQ(array.at(1), p(1));
  EXPECT_EQ(array.size(), 4);
}

TEST(PtrArrayTest, RemoveShiftsDownAndNullsTheFreedSlot) {
  ZRV2_ptr_array array(4);
  array.push_back(p(0));
  EXPECT_FALSE(array.remove(p(1)));
  EXPECT_EQ(array.size(), 1);
  EXPECT_TRUE(array.remove(p(0)));
  EXPECT_EQ(array.size(), 0);
  EXPECT_EQ(*array.slot_at(0), nullptr);

  for (int i : {0, 1, 2, 1}) array.push_back(p(i));
  EXPECT_EQ(array.index_of(p(1)), 1);
  EXPECT_TRUE(array.remove(p(1)));  // first occurrence only
  EXPECT_EQ(array.at(0), p(0));
  EXPECT_EQ(array.at(1), p(2));
  EXPECT_EQ(array.at(2), p(1));
  // Three items remain, so slot 3 is the one vacated by the shift.
  EXPECT_EQ(*array.slot_at(3), nullptr);
  EXPECT_TRUE(array.contains(p(1)));
}

TEST(PtrArrayTest, ResizeAndAssign) {
  ZRV2_ptr_array array(1);
  array.push_back(p(0));
  // Needing 4 slots where there is 1 raises the capacity to 8, which the later assignment of 5
  // items depends on.
  array.resize(4);
  EXPECT_EQ(array.size(), 4);
  EXPECT_EQ(array.at(0), p(0));
  EXPECT_EQ(array.at(3), nullptr);
  array.resize(1);
  EXPECT_EQ(array.size(), 1);

  ZRV2_ptr_array other(9);
  for (int i = 0; i < 5; ++i) other.push_back(p(i));
  ZRV2_ptr_array small(2);
  small.assign(other);  // too short: replaced by a block of the other's capacity
  EXPECT_EQ(small.size(), 5);
  EXPECT_EQ(small.capacity(), 9);
  EXPECT_EQ(small.at(4), p(4));
  array.assign(other);  // capacity 8 suffices and is kept
  EXPECT_EQ(array.capacity(), 8);
  EXPECT_EQ(array.at(3), p(3));
  ZRV2_ptr_array copy(other);
  EXPECT_EQ(copy.size(), 5);
  EXPECT_EQ(copy.at(2), p(2));
  // Assigning an array to itself must not drop the items it is about to copy.
  copy.assign(copy);
  EXPECT_EQ(copy.size(), 5);
}

TEST(PtrArrayTest, OutOfRangeIndicesAreHarmless) {
  ZRV2_ptr_array array(2);
  array.push_back(p(0));
  EXPECT_EQ(array.at(-1), nullptr);
  EXPECT_EQ(array.at(1), nullptr);
  array.remove_at(3);
  array.remove_at(-1);
  array.set_at(-2, p(1));
  array.resize(-1);
  EXPECT_EQ(array.size(), 1);
  EXPECT_EQ(array.at(0), p(0));
}

TEST(PtrArrayTest, SortsItemsByFunctionAndByObject) {
  // 5 and 8 share no factor, so each value from 0 to 7 occurs exactly once.
  for (int i = 0; i < 8; ++i) items[i] = (i * 5) % 8;  // 0 5 2 7 4 1 6 3
  ZRV2_ptr_array array(0);
  for (int i = 0; i < 8; ++i) array.push_back(p(i));
  array.sort(by_value);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(*static_cast<int*>(array.at(i)), i);
  // Swapping the arguments reverses the order, giving 7 down to 0.
  array.sort([](const void* a, const void* b) { return by_value(b, a); });
  for (int i = 0; i < 8; ++i) EXPECT_EQ(*static_cast<int*>(array.at(i)), 7 - i);
}

/*
 * Checks in-place sorts of whole records, of pointers and doubles, and of items arranged by a
 * separate key array. The sort_by calls reorder keys and items together, while the order_by calls
 * move only the items and leave the keys as they were. Items start as the indices 0, 1, 2 and so
 * on, so after a sort each item still names the position its key had in the untouched key list,
 * and that is how the pairing is verified.
 */
#include "foundation/containers/heap_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Payload and tag are both derived from the key, so a record whose bytes were not moved as one
// unit no longer matches itself.
struct Record {
  int key;
  double payload;
  char tag[12];
};

int by_key(const void* a, const void* b) {
  const int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
  // Compares rather than subtracts, because x - y can overflow for large values of opposite sign.
  return x < y ? -1 : (x > y ? 1 : 0);
}

int int_order(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// A fixed pseudo-random permutation with repeats.
std::vector<int> shuffled_keys(int n) {
  std::vector<int> keys(static_cast<std::size_t>(n));
  // Gives 11, 2, 16 and so on. 37 and 23 share no factor, so the first 23 keys are distinct and
  // repeats begin at i = 23, where 11 returns.
  for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = (i * 37 + 11) % 23;
  return keys;
}

}  // namespace

TEST(HeapSortTest, RecordSortOrdersWholeRecords) {
  int small[] = {3, 1, 2};
  zrv2_heap_sort(small, 3, sizeof(int), int_order);
  EXPECT_EQ(small[0], 1);
  EXPECT_EQ(small[1], 2);
  EXPECT_EQ(small[2], 3);

  // Covers the empty and single-record cases, where there is nothing to move, as well as sizes
  // with many equal keys.
  for (int n : {0, 1, 2, 5, 64, 101}) {
    std::vector<int> keys = shuffled_keys(n);
    std::vector<Record> records;
    for (int k : keys) records.push_back(Record{k, k * 0.5, {static_cast<char>('a' + k)}});
    zrv2_heap_sort(records.data(), n, sizeof(Record), by_key);
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(records[static_cast<std::size_t>(i)].key, keys[static_cast<std::size_t>(i)]) << n;
      ASSERT_EQ(records[static_cast<std::size_t>(i)].payload, keys[static_cast<std::size_t>(i)] * 0.5);
      ASSERT_EQ(records[static_cast<std::size_t>(i)].tag[0], 'a' + keys[static_cast<std::size_t>(i)]);
    }
  }
}

TEST(HeapSortTest, KeySortsMoveTheCompanionItems) {
  const std::vector<int> keys = shuffled_keys(40);
  std::vector<int> items(keys.size());
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);

  std::vector<int> int_keys = keys, int_items = items;
  zrv2_sort_by_int_keys(int_items.data(), int_keys.data(), 40);
  std::vector<double> double_keys(keys.begin(), keys.end());
  std::vector<int> double_items = items;
  zrv2_sort_by_double_keys(double_items.data(), double_keys.data(), 40);
  std::vector<std::uint64_t> word_keys;
  // Sets the whole upper half, so the keys use the full unsigned 64-bit range; doubles this large
  // are 2048 apart and could not tell them apart.
  for (int k : keys) word_keys.push_back(0xFFFFFFFF00000000ULL + static_cast<std::uint64_t>(k));
  std::vector<int> word_items = items;
  zrv2_sort_by_word_keys(word_items.data(), word_keys.data(), 40);
  std::vector<void*> pointer_keys;
  // The pointers refer to the elements of keys, so that vector must stay in place; the cast only
  // meets the void* parameter, as int_order just reads.
  for (const int& k : keys) pointer_keys.push_back(const_cast<int*>(&k));
  std::vector<int> pointer_items = items;
  zrv2_sort_by_pointer_keys(pointer_items.data(), pointer_keys.data(), 40, int_order);

  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(int_keys[i - 1], int_keys[i]);
    }
    ASSERT_EQ(keys[static_cast<std::size_t>(int_items[i])], int_keys[i]);
    ASSERT_EQ(keys[static_cast<std::size_t>(double_items[i])], double_keys[i]);
    // The upper half is the same in each key and k is at most 22, so the low byte gives k back.
    ASSERT_EQ(keys[static_cast<std::size_t>(word_items[i])], static_cast<int>(word_keys[i] & 0xFF));
    ASSERT_EQ(keys[static_cast<std::size_t>(pointer_items[i])], *static_cast<int*>(pointer_keys[i]));
  }
}

TEST(HeapSortTest, OrderByKeysLeavesTheKeysAlone) {
  for (int n : {3, 10, 11, 30}) {  // inline copy up to 10, heap copy beyond
    const std::vector<int> keys = shuffled_keys(n);
    std::vector<int> items(keys.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
    std::vector<int> by_int = items, by_word = items, by_double = items, by_pointer = items;
    zrv2_order_by_int_keys(by_int.data(), keys.data(), n);
    const std::vector<double> dk(keys.begin(), keys.end());
    zrv2_order_by_double_keys(by_double.data(), dk.data(), n);
    const std::vector<std::uint64_t> wk(keys.begin(), keys.end());
    zrv2_order_by_word_keys(by_word.data(), wk.data(), n);
    std::vector<void*> pk;
    for (const int& k : keys) pk.push_back(const_cast<int*>(&k));
    zrv2_order_by_pointer_keys(by_pointer.data(), pk.data(), n, int_order);
    // Rebuilding the sequence gives an independent reference for the keys after all four calls
    // have used them.
    EXPECT_EQ(keys, shuffled_keys(n));
    for (std::size_t i = 1; i < items.size(); ++i) {
      // Keys are read through the reordered indices. Equal neighbours are allowed, since n = 30
      // has repeated keys and their relative order is not fixed.
      ASSERT_LE(keys[static_cast<std::size_t>(by_int[i - 1])], keys[static_cast<std::size_t>(by_int[i])]);
      ASSERT_LE(keys[static_cast<std::size_t>(by_double[i - 1])], keys[static_cast<std::size_t>(by_double[i])]);
      ASSERT_LE(keys[static_cast<std::size_t>(by_word[i - 1])], keys[static_cast<std::size_t>(by_word[i])]);
      ASSERT_LE(keys[static_cast<std::size_t>(by_pointer[i - 1])], keys[static_cast<std::size_t>(by_pointer[i])]);
    }
  }
}

TEST(HeapSortTest, DoublesAndPointers) {
  double values[] = {2.5, -1.0, 7.0, 0.0, -1.0, 3.25};
  zrv2_sort_doubles(values, 6);
  EXPECT_TRUE(std::is_sorted(values, values + 6));
  EXPECT_EQ(values[0], -1.0);

  int numbers[] = {4, 2, 9, 1};
  void* pointers[] = {&numbers[0], &numbers[1], &numbers[2], &numbers[3]};
  zrv2_sort_pointers(pointers, 4, int_order);
  // Only the pointers move: the smallest value, 1, stays at numbers[3] and the largest, 9, at
  // numbers[2].
  EXPECT_EQ(pointers[0], &numbers[3]);
  EXPECT_EQ(pointers[3], &numbers[2]);
  struct Descending {
    // Swapping the arguments reverses the order, and shows that a function object is accepted as
    // well as a plain function.
    int operator()(const void* a, const void* b) const { return int_order(b, a); }
  };
  zrv2_sort_pointers(pointers, 4, Descending{});
  EXPECT_EQ(pointers[0], &numbers[2]);
  zrv2_sort_pointers(pointers, 4, nullptr);  // no comparison: nothing
  // A null base with a nonzero count must return without touching memory.
  zrv2_heap_sort(nullptr, 4, 8, int_order);
}

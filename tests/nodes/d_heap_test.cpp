// The constraint heap of the pruning rules: pop order by its comparison, with ties decided by the
// insertion history, and entries owned by the heap until popped.

#include "nodes/d_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

bool smaller_value_first(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return a->key >= b->key;
}
bool never_below(ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap*) { return false; }
bool always_below(ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap*) { return true; }

// Inserts entries tagged 0, 1, 2 ... with the given values and answers the tags in pop order.
std::vector<int> pop_order(ZRV2_heap_compare_f compare, const std::vector<double>& values) {
  std::uint32_t pool = 0;
  ZRV2_d_heap heap(compare);
  for (std::size_t i = 0; i < values.size(); ++i)
    heap.insert(new ZRV2_d_heap_object(nullptr, values[i], static_cast<std::int32_t>(i)), &pool);
  std::vector<int> order;
  while (ZRV2_d_heap_object* const e = heap.pop_entry()) {
    EXPECT_EQ(e->heap_index, -1);
    order.push_back(e->tag);
    delete e;
  }
  return order;
}

}  // namespace

TEST(DHeapTest, PopsInComparisonOrderAndTiesFollowInsertion) {
  EXPECT_EQ(pop_order(smaller_value_first, {3.0, 1.0, 2.0}), (std::vector<int>{1, 2, 0}));
  // Nothing may stand below anything: every new entry rises to the top, the newest pops first.
  EXPECT_EQ(pop_order(never_below, {0.0, 0.0, 0.0})[0], 2);
  // Everything may stand below everything: no entry ever rises, the first inserted pops first.
  EXPECT_EQ(pop_order(always_below, {0.0, 0.0, 0.0})[0], 0);
}

// The entries left in a heap die with it (the leak check of the sanitizer build watches this); the
// constraints they carry are never touched.
TEST(DHeapTest, DestroyingAHeapDeletesTheEntriesLeftInIt) {
  std::uint32_t pool = 0;
  auto* const heap = new ZRV2_d_heap(smaller_value_first);
  for (int i = 0; i < 5; ++i) heap->insert(new ZRV2_d_heap_object(nullptr, i, i), &pool);
  ZRV2_d_heap_object* const first = heap->pop_entry();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tag, 0);
  EXPECT_EQ(first->constraint(), nullptr);
  delete first;
  delete heap;
}

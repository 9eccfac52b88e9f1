#include "nodes/heap.h"

#include <gtest/gtest.h>

#include "nodes/heap_pop_order.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

bool min_key(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) { return a->key >= b->key; }
bool max_key(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) { return a->key <= b->key; }

int g_deleted = 0;
struct CountedEntry : ZRV2_heap_object {
  explicit CountedEntry(double k) : ZRV2_heap_object(nullptr, k) {}
  ~CountedEntry() override { ++g_deleted; }
};

std::vector<double> capacities(const ZRV2_heap& heap) {
  std::vector<double> caps;
  if (heap.head == nullptr) return caps;
  const ZRV2_node* n = heap.head;
  do {
    caps.push_back(static_cast<const ZRV2_heap_level*>(n)->capacity());
    n = n->next;
  } while (n != heap.head);
  return caps;
}

// Every entry's heap_index is its position, and no child may not stay below its parent.
void expect_sound(ZRV2_heap& heap) {
  for (int p = 0; p < heap.entry_count; ++p) {
    ZRV2_heap_object* e = heap.find(p);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->heap_index, p + 1);
    if (p > 0) {
      ASSERT_TRUE(heap.compare_entries(e, heap.find((p + 1) / 2 - 1)));
    }
  }
}

}  // namespace

TEST(HeapTest, PopsInComparisonOrderThenNull) {
  ZRV2_heap heap(min_key);
  EXPECT_EQ(heap.pop(), nullptr);  // never held an entry
  EXPECT_EQ(heap.level_count, 0);

  std::vector<std::unique_ptr<ZRV2_heap_object>> entries;
  for (double k : {5.0, 3.0, 8.0, 1.0}) {
    entries.push_back(std::make_unique<ZRV2_heap_object>(nullptr, k));
    EXPECT_EQ(entries.back()->heap_index, -1);
    heap.insert(entries.back().get(), nullptr);
    expect_sound(heap);
  }
  EXPECT_EQ(heap.find(0)->key, 1.0);
  EXPECT_EQ(heap.find(4), nullptr);
  EXPECT_EQ(heap.find(-1), nullptr);
  for (double k : {1.0, 3.0, 5.0, 8.0}) {
    ZRV2_heap_object* e = heap.pop();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, k);
    EXPECT_EQ(e->heap_index, -1);
  }
  EXPECT_EQ(heap.pop(), nullptr);

  // The comparison given at construction decides the order.
  ZRV2_heap max_heap(max_key);
  for (auto& e : entries) max_heap.insert(e.get(), nullptr);
  for (double k : {8.0, 5.0, 3.0, 1.0}) EXPECT_EQ(max_heap.pop()->key, k);
}

TEST(HeapTest, LevelsDoubleAndStayAllocated) {
  ZRV2_heap heap(min_key);
  std::vector<std::unique_ptr<ZRV2_heap_object>> entries;
  for (int i = 0; i < 8; ++i) {
    entries.push_back(std::make_unique<ZRV2_heap_object>(nullptr, 8 - i));
    heap.insert(entries.back().get(), nullptr);
  }
  EXPECT_EQ(capacities(heap), (std::vector<double>{1, 2, 4, 8}));
  EXPECT_EQ(heap.level_count, 4);
  while (heap.pop() != nullptr) {
  }
  EXPECT_EQ(heap.entry_count, 0);
  EXPECT_EQ(heap.level_count, 4);
  heap.insert(entries[0].get(), nullptr);  // level 0 again
  EXPECT_EQ(heap.find(0), entries[0].get());
  EXPECT_EQ(heap.current_level, heap.first_level);
  EXPECT_EQ(capacities(heap).size(), 4u);
  heap.pop();
}

TEST(HeapTest, RemoveAnyEntryKeepsTheHeapSound) {
  ZRV2_heap heap(min_key);
  std::vector<std::unique_ptr<ZRV2_heap_object>> entries;
  for (int i = 0; i < 10; ++i) {
    entries.push_back(std::make_unique<ZRV2_heap_object>(nullptr, (i * 7) % 10));
    heap.insert(entries.back().get(), nullptr);
  }
  ZRV2_heap_object* last = heap.find(heap.entry_count - 1);
  EXPECT_EQ(heap.remove(last), 1);  // the highest index: no sifting
  EXPECT_EQ(last->heap_index, -1);
  EXPECT_EQ(heap.remove(last), 0);  // no longer in the heap
  expect_sound(heap);
  ZRV2_heap_object* root = heap.find(0);
  EXPECT_EQ(heap.remove(root), 1);
  expect_sound(heap);
  EXPECT_EQ(heap.remove(heap.find(3)), 1);
  expect_sound(heap);
  EXPECT_EQ(heap.entry_count, 7);
  EXPECT_EQ(heap.remove(nullptr), 0);

  // An entry of another heap at a valid index of this one is refused.
  ZRV2_heap other(min_key);
  ZRV2_heap_object stranger(nullptr, 0.0);
  other.insert(&stranger, nullptr);
  EXPECT_EQ(heap.remove(&stranger), 0);
  EXPECT_EQ(stranger.heap_index, 1);
  other.pop();

  std::vector<double> popped;
  while (ZRV2_heap_object* e = heap.pop()) popped.push_back(e->key);
  EXPECT_TRUE(std::is_sorted(popped.begin(), popped.end()));
  EXPECT_EQ(popped.size(), 7u);
}

// The entry moved from the highest index into the removed one's place goes wherever the order
// wants it: up past its new parent, down below its new children, or nowhere.
TEST(HeapTest, RemovalSiftsTheMovedEntryUpOrDown) {
  struct Case {
    const char* name;
    std::vector<double> keys;  // inserted in order; each already sits where the heap puts it
    int removed;               // 0-based position
  };
  const Case cases[] = {
      // Position 4 (index 5) is under 10; the last entry 4 comes there and must rise above 10.
      {"up", {1, 10, 2, 11, 12, 3, 4}, 4},
      // The last entry 9 replaces the 2 at position 2 and must sink below its child 3.
      {"down", {1, 5, 2, 6, 7, 3, 9}, 2},
      {"stays", {1, 5, 2, 6, 7, 3, 8}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_heap heap(min_key);
    std::vector<std::unique_ptr<ZRV2_heap_object>> entries;
    for (double k : c.keys) {
      entries.push_back(std::make_unique<ZRV2_heap_object>(nullptr, k));
      heap.insert(entries.back().get(), nullptr);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i]->heap_index, static_cast<int>(i) + 1);
    ASSERT_EQ(heap.remove(entries[static_cast<std::size_t>(c.removed)].get()), 1);
    expect_sound(heap);
    std::vector<double> expected = c.keys;
    expected.erase(expected.begin() + c.removed);
    std::sort(expected.begin(), expected.end());
    std::vector<double> popped;
    while (ZRV2_heap_object* e = heap.pop()) popped.push_back(e->key);
    EXPECT_EQ(popped, expected);
  }
}

TEST(HeapTest, RandomInsertsAndRemovalsPopSorted) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> key(0.0, 100.0);
  ZRV2_heap heap(min_key);
  std::vector<std::unique_ptr<ZRV2_heap_object>> entries;
  std::vector<double> kept;
  for (int i = 0; i < 300; ++i) {
    entries.push_back(std::make_unique<ZRV2_heap_object>(nullptr, key(rng)));
    heap.insert(entries.back().get(), nullptr);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i % 3 == 0) {
      ASSERT_EQ(heap.remove(entries[i].get()), 1);
    } else {
      kept.push_back(entries[i]->key);
    }
  }
  expect_sound(heap);
  std::sort(kept.begin(), kept.end());
  std::vector<double> popped;
  while (ZRV2_heap_object* e = heap.pop()) popped.push_back(e->key);
  EXPECT_EQ(popped, kept);
}

TEST(HeapTest, ClearDeletesTheEntriesAndKeepsTheLevels) {
  g_deleted = 0;
  ZRV2_heap heap(min_key);
  heap.clear();  // empty: nothing
  for (int i = 0; i < 5; ++i) heap.insert(new CountedEntry(i), nullptr);
  heap.clear();
  EXPECT_EQ(g_deleted, 5);
  EXPECT_EQ(heap.entry_count, 0);
  EXPECT_EQ(heap.level_count, 3);
  EXPECT_EQ(heap.pop(), nullptr);
  CountedEntry again(1.0);
  heap.insert(&again, nullptr);
  EXPECT_EQ(heap.pop(), &again);
}

TEST(HeapTest, NodeHeapComparison) {
  // Serial-number mode: the smaller serial pops first.
  struct Serial : ZRV2_node {
    explicit Serial(int id_) : ZRV2_node(nullptr), id(id_) {}
    int get_id() const override { return id; }
    int id;
  };
  Serial s3(3), s8(8);
  ZRV2_node_heap_object e3(&s3, 0.0, 1), e8(&s8, 0.0, 1);
  EXPECT_TRUE(zrv2_node_heap_compare(&e8, &e3, &e3, nullptr));
  EXPECT_FALSE(zrv2_node_heap_compare(&e3, &e8, &e8, nullptr));
  // Compare mode with equal nodes: a stays below b when a's serial is at least b's.
  ZRV2_node_heap_object c3(&s3, 0.0, 0), c8(&s8, 0.0, 0);
  EXPECT_TRUE(zrv2_node_heap_compare(&c8, &c3, &c3, nullptr));
  EXPECT_TRUE(zrv2_node_heap_compare(&c3, &c3, &c3, nullptr));
  EXPECT_FALSE(zrv2_node_heap_compare(&c3, &c8, &c8, nullptr));
}

namespace {

// A comparison that is no order at all (it cycles on the key modulo three), so only the same moves
// can give the same pops.
bool cyclic_key(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  const int x = static_cast<int>(a->key) % 3;
  const int y = static_cast<int>(b->key) % 3;
  return x == y || (x + 1) % 3 == y;
}

}  // namespace

// The array sort pops exactly as the heap does: ties, a comparison that is no order, and sizes past
// the inline levels.
TEST(HeapTest, ArrayPopOrderMatchesTheHeap) {
  std::mt19937 random(7);
  for (ZRV2_heap_compare_f compare : {&min_key, &max_key, &cyclic_key}) {
    for (const int n : {1, 2, 31, 32, 33, 200}) {
      std::vector<ZRV2_heap_object> entries(static_cast<std::size_t>(n));
      for (auto& e : entries) e.key = static_cast<double>(random() % 7);  // many equal keys
      ZRV2_heap heap(compare);
      std::uint32_t pool = 0;
      for (auto& e : entries) heap.insert(&e, &pool);
      std::vector<ZRV2_heap_object*> expected;
      while (ZRV2_heap_object* e = heap.pop()) expected.push_back(e);

      std::vector<ZRV2_heap_object*> slots(static_cast<std::size_t>(n) + 1);
      std::vector<ZRV2_heap_object*> popped;
      zrv2_heap_pop_order(
          entries.data(), n, slots.data(), [&](ZRV2_heap_object* a, ZRV2_heap_object* b) { return compare(a, b, b, nullptr); },
          [&](ZRV2_heap_object* e) { popped.push_back(e); });
      EXPECT_EQ(popped, expected) << n << " entries";
    }
  }
}

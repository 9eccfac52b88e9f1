// Storage rules of the dependency record: growth and shrink of the dependent-constraint array, the
// one-by-one attached-node array, clearing, and the dependant collection under a visit mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/containers/flag.h"
#include "manager/stack.h"
#include "nodes/dependency_record.h"

namespace {

// Distinct addresses standing for constraint nodes; the storage rules never look inside them.
struct Entries {
  explicit Entries(int n) : cells(static_cast<std::size_t>(n)) {}
  ZRV2_v_node* operator[](int i) { return reinterpret_cast<ZRV2_v_node*>(&cells[static_cast<std::size_t>(i)]); }
  std::vector<long> cells;
};

TEST(DependencyRecordTest, ConstraintCapacityGrowsByAThird) {
  const int adds_to_capacity[][2] = {{1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 8}, {9, 10}};
  for (const auto& c : adds_to_capacity) {
    zrv2_pointer_set set;
    Entries e(c[0]);
    for (int i = 0; i < c[0]; ++i) set.add_constraint(e[i]);
    EXPECT_EQ(set.constraint_count, c[0]);
    EXPECT_EQ(set.constraint_capacity, c[1]) << c[0] << " additions";
    for (int i = 0; i < c[0]; ++i) EXPECT_EQ(set.constraint_at(i), e[i]);  // insertion order
  }
}

TEST(DependencyRecordTest, DuplicatesNullAndOutOfRangeReads) {
  zrv2_pointer_set set;
  Entries e(2);
  set.add_constraint(e[0]);
  set.add_constraint(e[0]);
  set.add_constraint(nullptr);
  EXPECT_EQ(set.constraint_count, 1);
  EXPECT_EQ(set.constraint_at(-1), nullptr);
  EXPECT_EQ(set.constraint_at(1), nullptr);
  set.remove_constraint(e[1]);  // absent: nothing lost
  EXPECT_EQ(set.constraint_count, 1);
  set.remove_constraint(nullptr);
  EXPECT_EQ(set.constraint_at(0), e[0]);
}

TEST(DependencyRecordTest, RemovalShrinksWhenAtMostThreeQuartersFull) {
  zrv2_pointer_set set;
  Entries e(7);
  for (int i = 0; i < 7; ++i) set.add_constraint(e[i]);  // capacity 8
  set.remove_constraint(e[6]);
  set.remove_constraint(e[5]);  // 6 of 8: 24 > 24 fails -> shrink to 7
  EXPECT_EQ(set.constraint_capacity, 7);
  EXPECT_EQ(set.constraint_count, 5);

  // Rebuild the exact case: 5 entries in capacity 8.
  zrv2_pointer_set exact;
  Entries g(7);
  for (int i = 0; i < 7; ++i) exact.add_constraint(g[i]);
  exact.remove_constraint(g[6]);  // in place: 28 > 24
  ASSERT_EQ(exact.constraint_capacity, 8);
  exact.remove_constraint(g[5]);  // 24 > 24 fails: shrink to 7
  EXPECT_EQ(exact.constraint_capacity, 7);
  exact.remove_constraint(g[0]);  // 5 of 7: 20 > 21 fails: shrink to max(2, 6) = 6
  EXPECT_EQ(exact.constraint_capacity, 6);
  ASSERT_EQ(exact.constraint_count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(exact.constraint_at(i), g[i + 1]);  // order kept

  // Small arrays (capacity below 3) always remove in place.
  zrv2_pointer_set small;
  Entries h(2);
  small.add_constraint(h[0]);
  small.add_constraint(h[1]);
  small.remove_constraint(h[0]);
  EXPECT_EQ(small.constraint_capacity, 2);
  EXPECT_EQ(small.constraint_at(0), h[1]);
}

TEST(DependencyRecordTest, ShrinkOfAnAbsentNodeKeepsEveryEntry) {
  zrv2_pointer_set set;
  Entries e(8);
  for (int i = 0; i < 7; ++i) set.add_constraint(e[i]);
  set.remove_constraint(e[6]);
  set.remove_constraint(e[5]);  // capacity 7, 5 entries
  set.remove_constraint(e[7]);  // absent: shrinks, loses nothing
  EXPECT_EQ(set.constraint_count, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(set.constraint_at(i), e[i]);
}

TEST(DependencyRecordTest, AttachedArrayGrowsByOneAndRemovesFirstOccurrence) {
  zrv2_pointer_set set;
  std::vector<long> cells(4);
  auto node = [&](int i) { return reinterpret_cast<ZRV2_g_node*>(&cells[static_cast<std::size_t>(i)]); };
  for (int i = 0; i < 4; ++i) {
    set.add_attached(node(i));
    EXPECT_EQ(set.attached_capacity, i + 1);
  }
  set.add_attached(node(2));
  set.add_attached(nullptr);
  EXPECT_EQ(set.attached_count, 4);
  set.remove_attached(node(1));
  EXPECT_EQ(set.attached_count, 3);
  EXPECT_EQ(set.attached_capacity, 4);  // never shrinks
  EXPECT_EQ(set.attached_at(0), node(0));
  EXPECT_EQ(set.attached_at(1), node(2));
  EXPECT_EQ(set.attached_at(2), node(3));
  EXPECT_EQ(set.attached_at(3), nullptr);
}

// Clearing used to free the arrays but keep the counts, so the next addition wrote through a null
// array and reads went past it.
TEST(DependencyRecordTest, ClearDropsTheCountsWithTheArrays) {
  zrv2_pointer_set set;
  Entries e(3);
  std::vector<long> cells(2);
  auto* a = reinterpret_cast<ZRV2_g_node*>(&cells[0]);
  for (int i = 0; i < 3; ++i) set.add_constraint(e[i]);
  set.add_attached(a);
  set.clear();
  EXPECT_EQ(set.constraints, nullptr);
  EXPECT_EQ(set.attached, nullptr);
  EXPECT_EQ(set.constraint_count, 0);
  EXPECT_EQ(set.attached_count, 0);
  EXPECT_EQ(set.constraint_at(0), nullptr);
  EXPECT_EQ(set.attached_at(0), nullptr);
  set.add_constraint(e[1]);
  set.add_attached(a);
  EXPECT_EQ(set.constraint_capacity, 2);
  EXPECT_EQ(set.constraint_at(0), e[1]);
  EXPECT_EQ(set.attached_at(0), a);
}

TEST(DependencyRecordTest, EnumerationsWithCapacityZeroWriteNothing) {
  zrv2_pointer_set set;
  ZRV2_v_node* out[1] = {nullptr};
  void* pointers[1] = {nullptr};
  EXPECT_EQ(set.dependent_dimensions(0, out, pointers), 0);
  EXPECT_EQ(set.dependent_r_nodes(0, out, pointers), 0);
  EXPECT_EQ(out[0], nullptr);
}

// A large record (a shared line that every part of a sketch refers to) finds its entries through a
// side index. Against a plain model of the storage rules, through growth past the point where the
// index is made, shrinks, re-additions, absent removals and the fall back below it: the same
// entries in the same order, the same count and capacity, and every place found.
TEST(DependencyRecordTest, LargeRecordKeepsTheStorageRulesAndOrder) {
  struct Model {
    std::vector<ZRV2_v_node*> entries;
    int capacity = 0;
    bool allocated = false;
    void add(ZRV2_v_node* n) {
      for (ZRV2_v_node* e : entries)
        if (e == n) return;
      const int count = static_cast<int>(entries.size());
      if (!allocated) {
        allocated = true;
        capacity = 2;
      } else if (count >= capacity) {
        capacity = std::max(4 * capacity / 3, capacity + 1);
      }
      entries.push_back(n);
    }
    void remove(ZRV2_v_node* n) {
      if (entries.empty()) return;
      const int count = static_cast<int>(entries.size());
      const bool in_place = 4 * count > 3 * capacity || capacity < 3;
      if (!in_place) capacity = std::max(2, 7 * capacity / 8);
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == n) {
          entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
    }
  };
  const int n = 300;
  Entries e(n + 1);  // e[n] is never added
  zrv2_pointer_set set;
  Model model;
  auto same = [&](const char* step, int k) {
    ASSERT_EQ(set.constraint_count, static_cast<int>(model.entries.size())) << step << " " << k;
    ASSERT_EQ(set.constraint_capacity, model.capacity) << step << " " << k;
    for (int i = 0; i < set.constraint_count; ++i) {
      ASSERT_EQ(set.constraint_at(i), model.entries[static_cast<std::size_t>(i)]) << step << " " << k;
      ASSERT_EQ(set.constraint_position(model.entries[static_cast<std::size_t>(i)]), i) << step << " " << k;
    }
    ASSERT_EQ(set.constraint_position(e[n]), -1);
  };
  for (int i = 0; i < n; ++i) {
    set.add_constraint(e[i]);
    model.add(e[i]);
    set.add_constraint(e[i / 2]);  // already present
    model.add(e[i / 2]);
    same("add", i);
  }
  // Removals spread over the array (front, back and middle), some absent, with re-additions that
  // must land at the end.
  for (int k = 0; k < n; ++k) {
    ZRV2_v_node* const victim = e[(k * 7) % n];
    set.remove_constraint(victim);
    model.remove(victim);
    set.remove_constraint(e[n]);
    model.remove(e[n]);
    if (k % 5 == 0) {
      set.add_constraint(victim);
      model.add(victim);
    }
    same("remove", k);
  }
  while (set.constraint_count > 0) {
    ZRV2_v_node* const front = set.constraint_at(0);
    set.remove_constraint(front);
    model.remove(front);
    same("drain", set.constraint_count);
  }
}

}  // namespace

namespace {

// A shared line gives up its dependants from the front while others arrive at the back: the entries
// keep their order, the capacity follows the same rules, and the live entries stay inside the block
// (the start moves up on a front removal and comes back to the block's front when the end is met).
TEST(DependencyRecordTest, FrontRemovalsAndAdditionsKeepOrderWithinTheBlock) {
  for (const int size : {3, 4, 40}) {
    Entries e(size + 120);
    zrv2_pointer_set set;
    std::vector<ZRV2_v_node*> model;
    for (int i = 0; i < size; ++i) {
      set.add_constraint(e[i]);
      model.push_back(e[i]);
    }
    const int capacity = set.constraint_capacity;
    for (int k = 0; k < 120; ++k) {
      set.remove_constraint(model.front());
      model.erase(model.begin());
      set.add_constraint(e[size + k]);
      model.push_back(e[size + k]);
      ASSERT_EQ(set.constraint_capacity, capacity) << size << " " << k;
      ASSERT_EQ(set.constraint_count, static_cast<int>(model.size()));
      ASSERT_GE(set.constraints, set.constraint_block);
      ASSERT_LE(set.constraints + set.constraint_count, set.constraint_block + set.constraint_block_size);
      for (int i = 0; i < set.constraint_count; ++i) {
        ASSERT_EQ(set.constraint_at(i), model[static_cast<std::size_t>(i)]) << size << " " << k;
        ASSERT_EQ(set.constraint_position(model[static_cast<std::size_t>(i)]), i) << size << " " << k;
      }
    }
    // Emptied from the front, the record starts again at the front of its block.
    while (!model.empty()) {
      set.remove_constraint(model.front());
      model.erase(model.begin());
    }
    EXPECT_EQ(set.constraint_count, 0);
    EXPECT_EQ(set.constraints, set.constraint_block);
  }
}

}  // namespace

namespace {

// A large record gives up its entries in the orders a teardown takes them (every second one first,
// from the back, shuffled), with additions in between: the live entries keep their order and
// places, stay inside the block, and the record ends empty at the front of its block.
TEST(DependencyRecordTest, RemovalsInAnyOrderKeepOrderAndPlaces) {
  const int n = 400;
  std::vector<int> every_second;
  for (int i = 0; i < n; i += 2) every_second.push_back(i);
  for (int i = 1; i < n; i += 2) every_second.push_back(i);
  std::vector<int> from_back;
  for (int i = n; i-- > 0;) from_back.push_back(i);
  std::vector<int> shuffled;
  for (int i = 0; i < n; ++i) shuffled.push_back((i * 151 + 17) % n);  // 151 is prime to n
  for (const auto& order : {every_second, from_back, shuffled}) {
    Entries e(n + n / 10);
    zrv2_pointer_set set;
    std::vector<ZRV2_v_node*> model;
    for (int i = 0; i < n; ++i) {
      set.add_constraint(e[i]);
      model.push_back(e[i]);
    }
    int added = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
      ZRV2_v_node* const victim = e[order[k]];
      set.remove_constraint(victim);
      model.erase(std::find(model.begin(), model.end(), victim));
      if (k % 10 == 3) {
        set.add_constraint(e[n + added]);
        model.push_back(e[n + added]);
        ++added;
      }
      ASSERT_EQ(set.constraint_count, static_cast<int>(model.size())) << k;
      ASSERT_GE(set.constraints, set.constraint_block);
      ASSERT_LE(set.constraints + set.constraint_count + set.constraint_holes,
                set.constraint_block + set.constraint_block_size);
      if (k % 7 != 0 && k + 1 != order.size()) continue;  // read back now and then, not at every step
      for (int i = 0; i < set.constraint_count; ++i) {
        ASSERT_EQ(set.constraint_at(i), model[static_cast<std::size_t>(i)]) << k << " " << i;
        ASSERT_EQ(set.constraint_position(model[static_cast<std::size_t>(i)]), i) << k << " " << i;
      }
      ASSERT_EQ(set.constraint_position(victim), -1);
    }
    while (!model.empty()) {
      set.remove_constraint(model.back());
      model.pop_back();
    }
    EXPECT_EQ(set.constraint_count, 0);
    EXPECT_EQ(set.constraint_holes, 0);
    EXPECT_EQ(set.constraints, set.constraint_block);
  }
}

}  // namespace

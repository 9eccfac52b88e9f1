#include "foundation/containers/work_list.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// An entry with member initialisers, as the walks' levels have.
struct level {
  int node = -1;
  std::size_t next = 0;
};

// Pushes and pops across the inline room and the heap block: the entries come back last in, first
// out, with their values, and the list keeps working after it has grown and been emptied.
TEST(WorkListTest, KeepsOrderAndValuesAcrossGrowth) {
  ZRV2_work_list<level, 4> list;
  EXPECT_TRUE(list.empty());
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 37; ++i) {
      list.push_back({i, static_cast<std::size_t>(2 * i)});
      ASSERT_EQ(list.size(), static_cast<std::size_t>(i + 1));
      EXPECT_EQ(list.back().node, i);
    }
    // Every entry is still in place after the growths, in push order.
    int expected = 0;
    for (const level& l : list) {
      EXPECT_EQ(l.node, expected);
      EXPECT_EQ(l.next, static_cast<std::size_t>(2 * expected));
      ++expected;
    }
    EXPECT_EQ(list[36].node, 36);
    for (int i = 36; i >= 0; --i) {
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(list.back().node, i);
      list.pop_back();
    }
    EXPECT_TRUE(list.empty());
  }
  // A pop on an empty list leaves it empty.
  list.pop_back();
  EXPECT_EQ(list.size(), 0u);
}

// An entry changed through back() keeps the change; clear() empties the list for reuse.
TEST(WorkListTest, BackIsTheEntryItselfAndClearEmpties) {
  ZRV2_work_list<level, 2> list;
  list.push_back({1, 0});
  list.back().next = 5;
  list.push_back({2, 0});
  list.push_back({3, 0});
  list.pop_back();
  list.pop_back();
  EXPECT_EQ(list.back().node, 1);
  EXPECT_EQ(list.back().next, 5u);
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back({4, 1});
  EXPECT_EQ(list[0].node, 4);
}

}  // namespace

#include "foundation/containers/inline_vector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct Level {
  int node;
  int next;
};

TEST(InlineVectorTest, KeepsOrderAcrossTheMoveToTheHeapAndAfterClear) {
  using entry = std::pair<int, int>;
  ZRV2_inline_vector<entry, 4> v;
  for (int round = 0; round < 2; ++round) {
    std::vector<entry> expected;
    for (int i = 0; i < 11; ++i) {
      v.push_back({i, round});
      expected.push_back({i, round});
      ASSERT_EQ(v.size(), expected.size());
      EXPECT_EQ(v.back(), expected.back());
    }
    // Pops from the heap, past the inline count, then pushes again.
    for (int i = 0; i < 8; ++i) {
      v.pop_back();
      expected.pop_back();
    }
    v.emplace_back(40, 41);
    expected.push_back({40, 41});
    const std::vector<entry> forward(v.begin(), v.end());
    const std::vector<entry> backward(v.rbegin(), v.rend());
    const std::vector<entry> expected_backward(expected.rbegin(), expected.rend());
    EXPECT_EQ(forward, expected) << "round " << round;
    EXPECT_EQ(backward, expected_backward) << "round " << round;
    v.clear();
    EXPECT_TRUE(v.empty());
  }
}

}  // namespace

// A work list used as a stack: growth past the inline slots keeps every value and its order, and
// the values taken back come out newest first, across the move to the heap.
TEST(InlineVectorTest, GrowthPastTheInlineSlotsKeepsOrderAndValues) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{40}}) {
    ZRV2_inline_vector<Level, 4> list;
    for (std::size_t i = 0; i < n; ++i) list.push_back({static_cast<int>(i), static_cast<int>(2 * i)});
    EXPECT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    EXPECT_EQ(list.is_inline(), n <= 4) << n;
    int expected = 0;
    for (const Level& l : list) {
      EXPECT_EQ(l.node, expected) << n;
      EXPECT_EQ(l.next, 2 * expected) << n;
      ++expected;
    }
    EXPECT_EQ(static_cast<std::size_t>(expected), n);
    for (std::size_t i = n; i-- > 0;) {
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(list.back().node, static_cast<int>(i));
      list.pop_back();
    }
    EXPECT_TRUE(list.empty());
    list.pop_back();  // nothing on an empty list
    EXPECT_EQ(list.size(), 0u);
  }
}

// The back value is written in place (walk levels advance their cursor there), and clearing keeps
// the storage: a heap block stays, so a list reused for the next walk does not allocate again.
TEST(InlineVectorTest, BackIsWritableAndClearKeepsTheStorage) {
  ZRV2_inline_vector<Level, 2> list;
  list.push_back({1, 0});
  ++list.back().next;
  ++list.back().next;
  EXPECT_EQ(list[0].next, 2);
  for (int i = 0; i < 5; ++i) list.push_back({i, i});
  ASSERT_FALSE(list.is_inline());
  const Level* const block = list.begin();
  list.clear();
  EXPECT_TRUE(list.empty());
  for (int i = 0; i < 6; ++i) list.push_back({i, -i});
  EXPECT_EQ(list.begin(), block);
  EXPECT_EQ(list[5].next, -5);
}

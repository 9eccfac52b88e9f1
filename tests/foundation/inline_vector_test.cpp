// The walks' work storage: entries keep their order across the move from the inline slots to the
// heap, and a cleared vector starts inside again.

#include "foundation/containers/inline_vector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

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

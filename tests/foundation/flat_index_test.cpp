#include "foundation/containers/flat_index.h"

#include <gtest/gtest.h>

#include <cstdint>

// Emptying is a constant-time forget: no key of an earlier use is found again, whether the storage
// was reused as it was or grown afterwards, and keys that land on an earlier use's slots are found.
TEST(FlatIndexTest, EmptiedIndexForgetsEveryKeyAndKeepsWorking) {
  ZRV2_flat_index<std::uint64_t, int> index;
  EXPECT_EQ(index.find(7), nullptr);
  for (std::uint64_t k = 0; k < 100; ++k) index.assign(k, static_cast<int>(k) + 1);
  ASSERT_EQ(index.size(), 100u);
  index.assign(5, -5);
  EXPECT_EQ(*index.find(5), -5);
  for (int round = 0; round < 3; ++round) {
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    for (std::uint64_t k = 0; k < 100; ++k) ASSERT_EQ(index.find(k), nullptr) << "round " << round << " key " << k;
    // Half the old keys again, then enough new ones to grow the storage past its earlier size.
    for (std::uint64_t k = 0; k < 100; k += 2) index.assign(k, 1000 * round + static_cast<int>(k));
    for (std::uint64_t k = 1000; k < 1000 + 200 * static_cast<std::uint64_t>(round); ++k) index.assign(k, 1);
    for (std::uint64_t k = 0; k < 100; ++k) {
      const int* const v = index.find(k);
      if (k % 2 == 0) {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, 1000 * round + static_cast<int>(k));
      } else {
        EXPECT_EQ(v, nullptr) << "an odd key of an earlier round came back";
      }
    }
    EXPECT_EQ(index.size(), 50u + 200u * static_cast<std::size_t>(round));
  }
}

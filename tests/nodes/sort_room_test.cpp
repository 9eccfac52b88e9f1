// The room of a list sort builds exactly the entries the list needs, inline or allocated, and each
// built entry is destroyed once.

#include <gtest/gtest.h>

#include "nodes/sort_room.h"

namespace {

struct counted_entry {
  static inline int built = 0;
  static inline int destroyed = 0;
  counted_entry() { ++built; }
  ~counted_entry() { ++destroyed; }
  int value = 7;  // a built entry holds its default
};

TEST(SortRoomTest, BuildsAndDestroysOnlyTheEntriesTheListNeeds) {
  constexpr int kInline = 4;
  for (const int n : {0, 1, kInline, kInline + 1, 3 * kInline}) {
    counted_entry::built = 0;
    counted_entry::destroyed = 0;
    {
      ZRV2_sort_room<counted_entry, kInline> room(n);
      EXPECT_EQ(counted_entry::built, n) << n;
      for (int i = 0; i < n; ++i) EXPECT_EQ(room.data()[i].value, 7) << n << " entry " << i;
      EXPECT_EQ(counted_entry::destroyed, 0) << n;
    }
    EXPECT_EQ(counted_entry::destroyed, n) << n;
  }
}

}  // namespace

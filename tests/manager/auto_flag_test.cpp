#include "manager/auto_flag.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

TEST(AutoFlagTest, ReleasesItsBitWhenTheScopeEnds) {
  std::uint32_t pool = 0;
  ZRV2_node node;
  {
    ZRV2_auto_flag outer(&pool);
    {
      ZRV2_auto_flag inner(&pool);
      EXPECT_EQ(inner.bit(), 2u);
      inner.mark(&node);
      EXPECT_EQ(pool, 3u);
    }
    EXPECT_EQ(pool, 1u);
    EXPECT_EQ(node.mark_word, 2u);  // the plain auto flag leaves the marks to its user
  }
  EXPECT_EQ(pool, 0u);
}

TEST(AutoFlagTest, ResetFlagClearsItsBitFromEveryNodeItMarked) {
  std::uint32_t pool = 0;
  std::vector<ZRV2_node> nodes(300);  // more than the 128 inline slots of its stack
  ZRV2_auto_flag keeper(&pool);
  for (ZRV2_node& n : nodes) keeper.mark(&n);
  {
    ZRV2_auto_reset_flag flag(&pool);
    EXPECT_EQ(flag.bit(), 2u);
    for (ZRV2_node& n : nodes) flag.mark(&n);
    EXPECT_EQ(flag.marked().count(), 300u);
    EXPECT_FALSE(flag.marked().is_inline());
    for (const ZRV2_node& n : nodes) ASSERT_EQ(n.mark_word, 3u);
  }
  for (const ZRV2_node& n : nodes) ASSERT_EQ(n.mark_word, 1u);  // only the other flag's bit stays
  EXPECT_EQ(pool, 1u);
  for (ZRV2_node& n : nodes) keeper.clear_mark(&n);
}

TEST(AutoFlagTest, ThirtyThirdMarkChangesNoMarkWord) {
  std::uint32_t pool = 0;
  std::vector<std::unique_ptr<ZRV2_auto_flag>> held;
  for (int i = 0; i < 32; ++i) held.push_back(std::make_unique<ZRV2_auto_flag>(&pool));
  ZRV2_node node;
  node.mark_word = 0x10;
  testing::internal::CaptureStderr();
  {
    ZRV2_auto_reset_flag extra(&pool);
    EXPECT_EQ(extra.bit(), 0u);
    extra.mark(&node);
    EXPECT_EQ(node.mark_word, 0x10u);
    EXPECT_FALSE(extra.is_marked(&node));
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("*** WARNING - "), std::string::npos);
  EXPECT_EQ(node.mark_word, 0x10u);  // ending it cleared nothing either
  EXPECT_EQ(pool, 0xFFFFFFFFu);
  held.clear();
  EXPECT_EQ(pool, 0u);
}

TEST(MarkBlockCacheTest, HandsOutTheLargestBlockAndDropsTheSmallestWhenFull) {
  ZRV2_mark_block_cache cache;
  std::size_t capacity = 7;
  EXPECT_EQ(cache.take(&capacity), nullptr);
  EXPECT_EQ(capacity, 0u);
  // Nine blocks for eight places: the smallest (size 1) goes at once, being the one given last.
  std::vector<ZRV2_node**> given;
  for (std::size_t size : {300u, 200u, 500u, 400u, 600u, 700u, 800u, 900u}) {
    given.push_back(new ZRV2_node*[size]);
    cache.give(given.back(), size);
  }
  cache.give(new ZRV2_node*[1], 1);
  // A larger block than any held takes the smallest place (200).
  cache.give(new ZRV2_node*[1000], 1000);
  std::vector<std::size_t> order;
  while (ZRV2_node** block = cache.take(&capacity)) {
    order.push_back(capacity);
    delete[] block;
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{1000, 900, 800, 700, 600, 500, 400, 300}));
}

TEST(MarkBlockCacheTest, MarksOnAContextReuseTheRecordOfAFinishedMark) {
  ZRV2_manager_globals context(nullptr, 1e-6, 1e-9);
  ZRV2_g_node head(nullptr, &context);
  std::vector<ZRV2_node> nodes(1000);
  ZRV2_node** first_block = nullptr;
  {
    ZRV2_auto_reset_flag flag(&head);
    for (ZRV2_node& n : nodes) flag.mark(&n);
    ASSERT_FALSE(flag.marked().is_inline());
  }
  std::size_t capacity = 0;
  first_block = context.mark_blocks.take(&capacity);
  ASSERT_NE(first_block, nullptr) << "the finished mark gave its record to the context";
  EXPECT_GE(capacity, nodes.size());
  context.mark_blocks.give(first_block, capacity);
  {
    // Two marks at once: the first takes the kept block when it outgrows its inline slots, the
    // second grows a record of its own; both clear their bits from every node.
    ZRV2_auto_reset_flag outer(&head);
    ZRV2_auto_reset_flag inner(&head);
    for (ZRV2_node& n : nodes) {
      outer.mark(&n);
      inner.mark(&n);
    }
    EXPECT_EQ(outer.marked().capacity(), capacity);
    EXPECT_EQ(outer.marked().count(), nodes.size());
    EXPECT_EQ(outer.marked().at(0), &nodes.back()) << "the newest node stays first";
    EXPECT_EQ(inner.marked().count(), nodes.size());
  }
  for (const ZRV2_node& n : nodes) ASSERT_EQ(n.mark_word, 0u);
  EXPECT_EQ(context.flag_pool, 0u);
  // Both records are kept now; the context frees them when it goes.
  ZRV2_node** a = context.mark_blocks.take(&capacity);
  ZRV2_node** b = context.mark_blocks.take(&capacity);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  context.mark_blocks.give(a, capacity);
  context.mark_blocks.give(b, capacity);
}

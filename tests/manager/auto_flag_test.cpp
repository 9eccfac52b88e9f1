#include "manager/auto_flag.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

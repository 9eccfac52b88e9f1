/*
 * Exercises visit marks: a flag claims one bit of a shared 32-bit pool, and marking a node sets
 * that bit in the node's mark_word. Several flags can therefore mark the same nodes at once, as
 * long as each holds a different bit. Releasing gives the bit back to the pool for the next flag,
 * and a flag without a bit stays usable but has no effect. The last test covers small helpers for
 * mask and word access.
 */
#include "foundation/containers/flag.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nodes/node.h"

TEST(FlagTest, TakesLowestClearBitAndReusesReleasedBitFirst) {
  std::uint32_t pool = 0;
  ZRV2_flag first(&pool);
  ZRV2_flag second(&pool);
  EXPECT_EQ(first.bit(), 1u);
  EXPECT_EQ(second.bit(), 2u);
  first.release();
  ZRV2_flag third(&pool);
  EXPECT_EQ(third.bit(), 1u);
  EXPECT_EQ(pool, 3u);
  second.release();
  third.release();
}

TEST(FlagTest, SkipsBitsAlreadyTakenInThePool) {
  std::uint32_t pool = 5;  // bits 1 and 4 taken
  ZRV2_flag flag(&pool);
  EXPECT_EQ(flag.bit(), 2u);
  EXPECT_EQ(pool, 7u);
}

// With 1 and 2 taken the flag gets 4. Its release returns ~4, the mask that takes the pool from 7
// back to 3 without touching the bits of others.
TEST(FlagTest, ReleaseClearsOnlyItsBitAndReturnsComplement) {
  std::uint32_t pool = 3;
  ZRV2_flag flag(&pool);  // takes 4
  ASSERT_EQ(pool, 7u);
  EXPECT_NE(flag.holds_bit(), 0u);
  EXPECT_EQ(flag.release(), ~4u);
  EXPECT_EQ(pool, 3u);
  EXPECT_EQ(flag.bit(), 0u);
  EXPECT_EQ(flag.holds_bit(), 0u);
  // A released flag marks and finds nothing.
  ZRV2_node node;
  flag.mark(&node);
  EXPECT_EQ(node.mark_word, 0u);
  EXPECT_FALSE(flag.is_marked(&node));
}

TEST(FlagTest, AcquireAfterReleaseTakesTheLowestFreeBitAgain) {
  std::uint32_t pool = 0;
  ZRV2_flag a(&pool);
  ZRV2_flag b(&pool);
  // Both bits are free before b acquires again, so b moves from bit 2 to bit 1. A bit must not be
  // remembered across a release.
  b.release();
  a.release();
  b.acquire();
  EXPECT_EQ(b.bit(), 1u);
  EXPECT_EQ(pool, 1u);
}

TEST(FlagTest, NestedFlagsMarkTheSameNodeIndependently) {
  std::uint32_t pool = 0;
  ZRV2_node node;
  ZRV2_flag outer(&pool);
  outer.mark(&node);
  {
    ZRV2_flag inner(&pool);
    EXPECT_FALSE(inner.is_marked(&node));
    inner.mark(&node);
    EXPECT_TRUE(inner.is_marked(&node));
    // The mark is removed while inner still holds its bit. Bits are reused, so a mark left behind
    // would make the node look visited to the next flag that gets bit 2. mark_word goes 1, 3 and
    // back to 1.
    inner.clear_mark(&node);
    inner.release();
  }
  EXPECT_TRUE(outer.is_marked(&node));
  EXPECT_EQ(node.mark_word, outer.bit());
}

TEST(FlagTest, ThirtyThirdFlagGetsNoBitAndIsReportedOnTheWarningStream) {
  std::uint32_t pool = 0;
  std::vector<std::unique_ptr<ZRV2_flag>> flags;
  for (int i = 0; i < 32; ++i) flags.push_back(std::make_unique<ZRV2_flag>(&pool));
  EXPECT_EQ(pool, 0xFFFFFFFFu);
  EXPECT_EQ(flags.back()->bit(), 0x80000000u);

  // Capturing has to start before the constructor runs, because that is where the warning is
  // written.
  testing::internal::CaptureStderr();
  ZRV2_flag extra(&pool);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(extra.bit(), 0u);
  EXPECT_EQ(warning, "*** WARNING - All 32 visit mark bits are in use: the new mark holds no bit ***\n");

  ZRV2_node node;
  extra.mark(&node);
  EXPECT_EQ(node.mark_word, 0u);
  EXPECT_FALSE(extra.is_marked(&node));
  EXPECT_EQ(pool, 0xFFFFFFFFu);  // releasing bit 0 changes nothing
  extra.release();
  EXPECT_EQ(pool, 0xFFFFFFFFu);
}

TEST(FlagTest, WordHelpers) {
  // True when the bits of the first argument are all present in the second: 0x5 lies within 0xF,
  // but 0x4 lacks bit 1. An empty first mask passes.
  EXPECT_TRUE(zrv2_mask_all_set(0x5, 0xF));
  EXPECT_FALSE(zrv2_mask_all_set(0x5, 0x4));
  EXPECT_TRUE(zrv2_mask_all_set(0, 0));
  int a = 7, b = 9;
  // Switching on stores 1 in the whole word instead of setting a bit, so 7 becomes 1.
  zrv2_switch_on(&a);
  EXPECT_EQ(zrv2_read_word(&a), 1);
  zrv2_switch_off(&a);
  EXPECT_EQ(a, 0);
  a = 3;
  zrv2_clear_two_words(&a, &b);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(zrv2_read_word(nullptr), 0);
}

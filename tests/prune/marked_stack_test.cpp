// The marked-node stack: each node once, the bit on every held node until release, heap growth in
// reading order, and a stack whose mark has no bit refusing every node.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/node.h"
#include "prune/marked_stack.h"

namespace {

class MarkedStackTest : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<ZRV2_node>> nodes(int n) {
    std::vector<std::unique_ptr<ZRV2_node>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<ZRV2_node>());
    return out;
  }
  ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
};

TEST_F(MarkedStackTest, HoldsANodeOnceAndClearsItsBitOnRelease) {
  auto n = nodes(2);
  const std::uint32_t pool_before = context.flag_pool;
  {
    zrv2_marked_stack stack;
    ASSERT_TRUE(zrv2_marked_stack_init(stack, &context, nullptr));
    const std::uint32_t bit = stack.in_use->bit();
    EXPECT_NE(bit, 0u);
    EXPECT_EQ(zrv2_marked_stack_push(stack, n[0].get()), 1);
    EXPECT_EQ(zrv2_marked_stack_push(stack, n[0].get()), 0);
    EXPECT_EQ(zrv2_marked_stack_push(stack, n[1].get()), 1);
    EXPECT_EQ(zrv2_marked_stack_push(stack, nullptr), 0);
    EXPECT_EQ(stack.count(), 2u);
    EXPECT_EQ(stack.at(0), n[1].get());
    EXPECT_NE(n[0]->mark_word & bit, 0u);
    zrv2_marked_stack_release(stack);
    EXPECT_EQ(n[0]->mark_word & bit, 0u);
    EXPECT_EQ(n[1]->mark_word & bit, 0u);
    EXPECT_EQ(context.flag_pool, pool_before);
    zrv2_marked_stack_release(stack);  // a second release changes nothing
    EXPECT_EQ(context.flag_pool, pool_before);
  }
  EXPECT_EQ(context.flag_pool, pool_before);
}

TEST_F(MarkedStackTest, GrowsOntoTheHeapKeepingTheReadingOrder) {
  auto n = nodes(300);
  zrv2_marked_stack stack;
  ASSERT_TRUE(zrv2_marked_stack_init(stack, &context, nullptr));
  for (auto& node : n) ASSERT_EQ(zrv2_marked_stack_push(stack, node.get()), 1);
  EXPECT_FALSE(stack.entries.is_inline());
  ASSERT_EQ(stack.count(), n.size());
  for (std::size_t i = 0; i < n.size(); ++i) EXPECT_EQ(stack.at(i), n[n.size() - 1 - i].get());
  const std::uint32_t bit = stack.in_use->bit();
  zrv2_marked_stack_release(stack);
  EXPECT_TRUE(stack.entries.is_inline());
  for (auto& node : n) EXPECT_EQ(node->mark_word & bit, 0u);
}

// With the caller's flag the caller's bit marks and its note_marked records the node; the stack's own
// bit is taken anyway and given back.
TEST_F(MarkedStackTest, CallersFlagMarksAndTheOwnBitReturnsToThePool) {
  auto n = nodes(1);
  ZRV2_auto_reset_flag callers(&context.flag_pool);
  const std::uint32_t pool_with_caller = context.flag_pool;
  zrv2_marked_stack stack;
  ASSERT_TRUE(zrv2_marked_stack_init(stack, &context, &callers));
  EXPECT_NE(context.flag_pool, pool_with_caller);
  EXPECT_EQ(zrv2_marked_stack_push(stack, n[0].get()), 1);
  EXPECT_TRUE(callers.is_marked(n[0].get()));
  EXPECT_EQ(callers.marked().count(), 1u);
  zrv2_marked_stack_release(stack);
  EXPECT_FALSE(callers.is_marked(n[0].get()));
  EXPECT_EQ(context.flag_pool, pool_with_caller);
}

// With all 32 bits taken the stack's mark holds none: it refuses every node and marks nothing, so a
// walk that counts on refusals ends; a caller's flag with a bit still works.
TEST_F(MarkedStackTest, WithoutAFreeBitTheStackRefusesEveryNode) {
  auto n = nodes(1);
  ZRV2_flag callers(&context.flag_pool);
  context.flag_pool = 0xffffffffu;
  zrv2_marked_stack stack;
  EXPECT_FALSE(zrv2_marked_stack_init(stack, &context, nullptr));
  EXPECT_EQ(zrv2_marked_stack_push(stack, n[0].get()), 0);
  EXPECT_EQ(zrv2_marked_stack_push(stack, n[0].get()), 0);
  EXPECT_EQ(stack.count(), 0u);
  EXPECT_EQ(n[0]->mark_word, 0u);
  zrv2_marked_stack_release(stack);
  EXPECT_EQ(context.flag_pool, 0xffffffffu);

  zrv2_marked_stack with_caller;
  EXPECT_TRUE(zrv2_marked_stack_init(with_caller, &context, &callers));
  EXPECT_EQ(zrv2_marked_stack_push(with_caller, n[0].get()), 1);
  EXPECT_EQ(zrv2_marked_stack_push(with_caller, n[0].get()), 0);
  zrv2_marked_stack_release(with_caller);
  EXPECT_EQ(n[0]->mark_word, 0u);
  EXPECT_FALSE(zrv2_marked_stack_init(with_caller, nullptr, nullptr));
  context.flag_pool = 0;
}

}  // namespace

/*
 * Exercises a stack of pointers that starts with 128 inline slots and doubles into a heap block
 * once they are full. The tests push addresses from one static array and compare the pointers that
 * come back, so the ints' contents never matter. Indexing counts down from the top: index 0 is the
 * newest entry. The last test swaps the storage by hand, which makes clear who owns a block before
 * and after each call.
 */
#include "manager/stack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
int values[2048];
}

TEST(StackTest, StaysInlineForTheFirst128EntriesThenDoubles) {
  ZRV2_stack<int> stack;
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.capacity(), 128u);
  for (int i = 0; i < 128; ++i) stack.push(&values[i]);
  EXPECT_TRUE(stack.is_inline());
  EXPECT_EQ(stack.capacity(), 128u);
  stack.push(&values[128]);
  EXPECT_FALSE(stack.is_inline());
  EXPECT_EQ(stack.capacity(), 256u);
  EXPECT_EQ(stack.count(), 129u);
  for (std::size_t i = 0; i < stack.count(); ++i) ASSERT_EQ(stack[i], &values[128 - i]) << i;

  // These 128 pushes bring 129 entries to 257, one more than 256 slots hold, so the capacity
  // doubles to 512.
  for (int i = 129; i < 257; ++i) stack.push(&values[i]);
  EXPECT_EQ(stack.capacity(), 512u);
  for (int i = 256; i >= 0; --i) ASSERT_EQ(stack.pop(), &values[i]) << i;
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.pop(), nullptr);
}

TEST(StackTest, CheckedReadAndPop) {
  ZRV2_stack<int> stack;
  int* out = &values[7];
  EXPECT_FALSE(stack.pop(&out));
  // A failed pop leaves the caller's variable as it was, and so do the out-of-range reads below.
  EXPECT_EQ(out, &values[7]);
  stack.push(&values[0]);
  stack.push(&values[1]);
  EXPECT_FALSE(stack.at(-1, &out));
  EXPECT_FALSE(stack.at(2, &out));
  EXPECT_EQ(out, &values[7]);
  EXPECT_TRUE(stack.at(1, &out));
  EXPECT_EQ(out, &values[0]);
  EXPECT_TRUE(stack.at(0, nullptr));
  EXPECT_EQ(stack.at(5), nullptr);
  EXPECT_TRUE(stack.pop(&out));
  EXPECT_EQ(out, &values[1]);
  EXPECT_TRUE(stack.pop(nullptr));
  EXPECT_TRUE(stack.empty());
}

TEST(StackTest, ClearKeepsGrownStorageForReuse) {
  ZRV2_stack<int> stack;
  for (int i = 0; i < 300; ++i) stack.push(&values[i]);
  stack.clear();
  EXPECT_EQ(stack.count(), 0u);
  EXPECT_EQ(stack.capacity(), 512u);
  // Clearing left 512 slots, so only the 513th push has to grow the storage, and 600 entries end
  // in 1024.
  for (int i = 0; i < 600; ++i) stack.push(&values[i]);
  EXPECT_EQ(stack.capacity(), 1024u);
  EXPECT_EQ(stack[0], &values[599]);
  EXPECT_EQ(stack[599], &values[0]);
}

TEST(StackTest, AdoptedBlockKeepsTheEntriesAndIsHandedBackEmpty) {
  ZRV2_stack<int> stack;
  for (int i = 0; i < 3; ++i) stack.push(&values[i]);
  int** const small = new int*[2];
  EXPECT_FALSE(stack.adopt(small, 2)) << "a block no larger than the stack's is refused";
  // A refused block still belongs to the caller, so it is freed here.
  delete[] small;
  std::size_t n = 0;
  EXPECT_EQ(stack.release_block(&n), nullptr) << "an inline stack has no block";
  int** const block = new int*[512];
  ASSERT_TRUE(stack.adopt(block, 512));
  EXPECT_EQ(stack.capacity(), 512u);
  EXPECT_EQ(stack.count(), 3u);
  EXPECT_EQ(stack.at(0), &values[2]);
  EXPECT_EQ(stack.at(2), &values[0]);
  EXPECT_EQ(stack.release_block(&n), nullptr) << "a stack that still holds entries keeps its block";
  // A null result can mark the end because no null pointer was pushed.
  while (stack.pop() != nullptr) {
  }
  EXPECT_EQ(stack.release_block(&n), block);
  EXPECT_EQ(n, 512u);
  EXPECT_TRUE(stack.is_inline());
  EXPECT_EQ(stack.capacity(), ZRV2_stack<int>::inline_capacity);
  stack.push(&values[5]);
  EXPECT_EQ(stack.at(0), &values[5]);
  // Releasing the block gave ownership back to the test, which must free it; the later push went
  // to the inline slots.
  delete[] block;
}

// The auto-reset visit flag and the scoped pointer stacks of the recursive graph searches.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/link_solution_codes.h"
#include "nodes/node.h"
#include "nodes/ptr_stack.h"
#include "nodes/graph_walk_fixture.h"

namespace {

// Reads the innermost scope from the newest entry down, asking for index 0, 1, 2 and so on. The
// false answer past the scope's last entry is the only way out of the loop, so older entries below
// the scope mark never reach the result.
std::vector<void*> scope_entries(const zrv2_ptr_stack& s) {
  std::vector<void*> out;
  void* entry = nullptr;
  for (std::int64_t i = 0; zrv2_ptr_stack_scope_item(&s, &entry, i); ++i) out.push_back(entry);
  return out;
}

// Makes distinct non-null pointer values 8 apart: tag(0) is address 8, tag(1) is 16. They point at
// no object, so they may be compared but not dereferenced.
void* tag(std::intptr_t i) { return reinterpret_cast<void*>(i * 8 + 8); }

TEST(AutoResetFlagTest, ClearsExactlyTheNotedNodesAndReturnsItsBit) {
  std::uint32_t pool = 0;
  std::vector<ZRV2_node> nodes(300);
  ZRV2_node unnoted;
  std::uint32_t bit = 0;
  {
    ZRV2_auto_reset_flag flag(&pool);
    bit = flag.bit();
    ASSERT_NE(bit, 0u);
    // The pool word records the bits in use. It started at 0, so it must now equal the one bit
    // this flag took.
    EXPECT_EQ(pool, bit);
    // 300 nodes outgrow the 128 inside slots twice (256, then 512); all are cleared at the end.
    for (ZRV2_node& n : nodes) flag.mark(&n);
    EXPECT_EQ(flag.marked().count(), 300u);
    EXPECT_EQ(flag.marked().capacity(), 512u);
    EXPECT_EQ(flag.marked().at(0), &nodes.back());  // the newest first
    // A bit set without note_marked is not the flag's to clear.
    unnoted.mark_word |= bit;
  }
  // The flag's destructor ran at the closing brace above, so the marks are already cleared and the
  // bit is back in the pool.
  for (const ZRV2_node& n : nodes) EXPECT_EQ(n.mark_word, 0u);
  EXPECT_EQ(unnoted.mark_word, bit);
  EXPECT_EQ(pool, 0u);
  // A new flag takes the same bit again.
  ZRV2_auto_reset_flag again(&pool);
  EXPECT_EQ(again.bit(), bit);
}

TEST(AutoResetFlagTest, TwoLiveFlagsHaveOwnBitsAndClearOnlyTheirOwnMarks) {
  std::uint32_t pool = 0;
  ZRV2_node a;
  // Both flags draw on the same pool and mark the same node. If they shared a bit, the end of the
  // inner flag would wipe the outer mark on a.
  ZRV2_auto_flag outer(&pool);
  outer.mark(&a);
  {
    ZRV2_auto_reset_flag inner(&pool);
    EXPECT_NE(inner.bit(), outer.bit());
    inner.mark(&a);
    inner.mark(&a);  // recorded twice, cleared twice
    EXPECT_TRUE(inner.is_marked(&a));
  }
  EXPECT_TRUE(outer.is_marked(&a));
  EXPECT_EQ(pool, outer.bit());
  outer.clear_mark(&a);
}

TEST(AutoResetFlagTest, ExhaustedPoolGivesAFlagThatMarksNothing) {
  // All 32 bits are taken, so there is none left to hand out.
  std::uint32_t pool = 0xFFFFFFFFu;
  ZRV2_node a;
  {
    ZRV2_auto_reset_flag flag(&pool);
    EXPECT_EQ(flag.bit(), 0u);
    flag.mark(&a);
    EXPECT_FALSE(flag.is_marked(&a));
  }
  // A flag without a bit must not give one back: the pool stays full, and the node's word was
  // never written.
  EXPECT_EQ(pool, 0xFFFFFFFFu);
  EXPECT_EQ(a.mark_word, 0u);
}

using AutoResetFlagNodeTest = graph_test::GraphTest;

TEST_F(AutoResetFlagNodeTest, ConstructedFromANodeTakesItsContextPool) {
  ZRV2_g_node* p = point();
  {
    ZRV2_auto_reset_flag flag(p);
    ASSERT_NE(flag.bit(), 0u);
    EXPECT_EQ(flag.pool(), &ctx()->flag_pool);
    flag.mark(p);
    EXPECT_NE(ctx()->flag_pool, 0u);
  }
  expect_no_marks();
  // The cast selects the constructor that takes a node. With no node there is no context to take a
  // pool from, so the bit is 0, as with an exhausted pool.
  ZRV2_auto_reset_flag none(static_cast<ZRV2_g_node*>(nullptr));
  EXPECT_EQ(none.bit(), 0u);
}

TEST(PtrStackTest, InitialisedEmptyOnTheInsideSlots) {
  zrv2_ptr_stack s;
  // Pushed before the initialisation, so that the init call has an entry to forget.
  zrv2_g_node_stack_push(&s, tag(1));
  EXPECT_EQ(zrv2_ptr_stack_init(&s), &s);
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.capacity, 128u);
  EXPECT_EQ(s.storage, s.slots);
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 0);
  EXPECT_FALSE(zrv2_ptr_stack_scope_pop(&s, nullptr));
}

TEST(PtrStackTest, ItemAndPopStayInsideTheScope) {
  zrv2_ptr_stack s;
  zrv2_g_node_stack_push(&s, tag(1));
  zrv2_g_node_stack_push(&s, tag(2));
  zrv2_stack_scope scope;
  zrv2_ptr_stack_scope_begin(&scope, &s);
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 2);
  zrv2_g_node_stack_push(&s, tag(3));
  // The scope size is the count less the mark: 3 - 2 = 1.
  EXPECT_EQ(zrv2_ptr_stack_scope_size(&s), 1);
  // Index equal to the scope size: false, although older entries lie below.
  void* out = tag(99);
  EXPECT_FALSE(zrv2_ptr_stack_scope_item(&s, &out, 1));
  EXPECT_FALSE(zrv2_ptr_stack_scope_item(&s, &out, -1));
  EXPECT_EQ(out, tag(99));
  // A null out pointer is allowed and turns the call into a plain test of whether the index
  // exists.
  EXPECT_TRUE(zrv2_ptr_stack_scope_item(&s, nullptr, 0));
  EXPECT_TRUE(zrv2_ptr_stack_scope_pop(&s, &out));
  EXPECT_EQ(out, tag(3));
  // Count equal to the scope mark: false, nothing changes.
  EXPECT_FALSE(zrv2_ptr_stack_scope_pop(&s, &out));
  EXPECT_EQ(s.count, 2u);
  zrv2_ptr_stack_scope_end(&scope);
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 0);
  EXPECT_EQ(scope_entries(s), (std::vector<void*>{tag(2), tag(1)}));
}

TEST(PtrStackTest, ClosingAScopeAfterGrowthRestoresTheOlderEntriesAndMark) {
  zrv2_ptr_stack s;
  zrv2_ptr_stack_set_scope_mark(&s, 0);
  for (int i = 0; i < 5; ++i) zrv2_g_node_stack_push(&s, tag(i));
  zrv2_stack_scope outer;
  zrv2_ptr_stack_scope_begin(&outer, &s);
  zrv2_g_node_stack_push(&s, tag(100));
  {
    zrv2_scope_guard inner(s);
    for (int i = 0; i < 200; ++i) zrv2_g_node_stack_push(&s, tag(1000 + i));
    // 5 + 1 + 200 = 206 entries outgrow the 128 inside slots, so one doubling to 256 is enough and
    // the storage moves away from the slots array.
    EXPECT_EQ(s.capacity, 256u);
    EXPECT_NE(s.storage, s.slots);
    EXPECT_EQ(zrv2_ptr_stack_scope_size(&s), 200);
    void* top = nullptr;
    ASSERT_TRUE(zrv2_ptr_stack_scope_item(&s, &top, 0));
    EXPECT_EQ(top, tag(1199));
  }
  // The outer scope sees its own entry again; the mark is the outer one.
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 5);
  EXPECT_EQ(scope_entries(s), (std::vector<void*>{tag(100)}));
  // Clearing drops the scope's entries but keeps it open: the mark stays at 5 until scope_end puts
  // back the earlier mark of 0.
  zrv2_ptr_stack_scope_clear(&s);
  EXPECT_EQ(zrv2_ptr_stack_scope_size(&s), 0);
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 5);
  zrv2_ptr_stack_scope_end(&outer);
  EXPECT_EQ(s.count, 5u);
  EXPECT_EQ(zrv2_ptr_stack_scope_mark(&s), 0);
  EXPECT_EQ(scope_entries(s), (std::vector<void*>{tag(4), tag(3), tag(2), tag(1), tag(0)}));
  zrv2_ptr_stack_free(&s);
  EXPECT_EQ(s.storage, s.slots);
  EXPECT_EQ(s.count, 0u);
}

TEST(PtrStackTest, NodeVariantsReadBackTheSameNodes) {
  zrv2_ptr_stack s;
  ZRV2_node a;
  ZRV2_node b;
  zrv2_node_stack_push(&s, &a);
  zrv2_node_stack_push(&s, &b);
  ZRV2_node* out = nullptr;
  EXPECT_TRUE(zrv2_node_stack_scope_item(&s, &out, 1));
  EXPECT_EQ(out, &a);
  EXPECT_TRUE(zrv2_node_stack_scope_pop(&s, &out));
  EXPECT_EQ(out, &b);
  // The pop left only a on the stack, so index 1, valid a moment ago, is now out of range.
  EXPECT_FALSE(zrv2_node_stack_scope_item(&s, &out, 1));
}

TEST(PtrStackTest, NullArgumentsAreHarmless) {
  zrv2_ptr_stack_free(nullptr);
  zrv2_g_node_stack_push(nullptr, tag(1));
  zrv2_ptr_stack_scope_begin(nullptr, nullptr);
  zrv2_ptr_stack_scope_end(nullptr);
  EXPECT_EQ(zrv2_ptr_stack_scope_size(nullptr), 0);
  EXPECT_FALSE(zrv2_ptr_stack_scope_pop(nullptr, nullptr));
  EXPECT_FALSE(zrv2_ptr_stack_scope_item(nullptr, nullptr, 0));
  zrv2_collect_constraints_of_kind(nullptr, nullptr, 0);
}

TEST(StackPushTest, DoublesAFullStackAndKeepsTheOrder) {
  ZRV2_stack<ZRV2_node> s;
  // One node more than 128, so the last push is the one that doubles the capacity.
  std::vector<ZRV2_node> nodes(129);
  for (ZRV2_node& n : nodes) zrv2_stack_push(s, &n);
  EXPECT_EQ(s.capacity(), 256u);
  // Index 0 is the newest entry: at(0) is nodes[128] and at(128) is nodes[0].
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(s.at(i), &nodes[nodes.size() - 1 - i]);
}

using PtrStackCollectTest = graph_test::GraphTest;

TEST_F(PtrStackCollectTest, CollectingWrappersPushTheCollectorsLinksInItsOrder) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_g_node* a2 = point();
  // Once identified, the two points are collected as one: starting from a also finds the distance
  // that hangs on a2.
  identify(a, a2);
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* a2c = join(a2, c, DISTANCE);
  ZRV2_stack<ZRV2_h_node> direct;
  a->collect_constraints_of_kind(DISTANCE, direct);
  zrv2_ptr_stack s;
  zrv2_node_stack_push(&s, a);  // an older entry outside the scope
  zrv2_scope_guard scope(s);
  zrv2_collect_constraints_of_kind(&s, a, DISTANCE);
  ASSERT_EQ(zrv2_ptr_stack_scope_size(&s), 2);
  for (std::int64_t i = 0; i < 2; ++i) {
    ZRV2_node* n = nullptr;
    ASSERT_TRUE(zrv2_node_stack_scope_item(&s, &n, i));
    EXPECT_EQ(n, direct.at(static_cast<std::size_t>(i)));
  }
  // The loop above only shows that both ways agree. This pins the content too, so two equally
  // wrong collections would not pass.
  EXPECT_EQ(graph_test::sorted(graph_test::constraints_of(direct)),
            graph_test::sorted(std::vector<ZRV2_d_node*>{ab, a2c}));
}

}  // namespace

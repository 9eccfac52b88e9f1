/*
 * Checks the records that recognise a repeated evaluate call. A checker is built from one call's
 * arguments and matches() then compares a later call with them: node count, node order and the
 * trailing integers, and for the dynamic kind also node ids and drag values. The plain checker is
 * tested with made-up addresses, whereas the dynamic one needs real nodes because it asks them for
 * their ids.
 */
#include "manager/checker.h"
#include "nodes/repeat_call_checkers.h"

#include <gtest/gtest.h>

#include <memory>

#include "nodes/geometry_node.h"

namespace {
// Node pointers are only compared, never followed.
ZRV2_g_node* node(int i) { return reinterpret_cast<ZRV2_g_node*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)); }
}  // namespace

TEST(CheckerTest, KindsAndFreshCounts) {
  std::unique_ptr<ZRV2_checker> changed = std::make_unique<ZRV2_changed_checker>();
  EXPECT_EQ(changed->kind(), 2);
  EXPECT_EQ(changed->count, 0);
  ZRV2_re_evaluate_checker re(0, nullptr, 0, 1);
  EXPECT_EQ(re.kind(), 0);
  EXPECT_EQ(re.count, 0);
  ZRV2_dynamic_evaluate_checker dyn(0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(dyn.kind(), 1);
}

TEST(CheckerTest, ReEvaluateCheckerMatchesOnlyIdenticalCalls) {
  ZRV2_g_node* nodes[] = {node(1), node(2), node(3)};
  ZRV2_re_evaluate_checker checker(3, nodes, 1, 0);
  ZRV2_g_node* same[] = {node(1), node(2), node(3)};
  // Holds the same nodes; the order alone makes it a different call.
  ZRV2_g_node* swapped[] = {node(2), node(1), node(3)};
  EXPECT_TRUE(checker.matches(3, same, 1, 0));
  EXPECT_FALSE(checker.matches(3, swapped, 1, 0));
  // The first two nodes agree, but a shorter call is not a repeat.
  EXPECT_FALSE(checker.matches(2, same, 1, 0));
  EXPECT_FALSE(checker.matches(3, same, 2, 0));
  EXPECT_FALSE(checker.matches(3, same, 1, 1));
  nodes[0] = node(9);  // the checker keeps its own copy
  EXPECT_TRUE(checker.matches(3, same, 1, 0));
}

TEST(CheckerTest, ReEvaluateCheckerForNoNodesMatchesAnyCallWithoutNodes) {
  ZRV2_re_evaluate_checker checker(0, nullptr, 1, 2);
  ZRV2_g_node* some[] = {node(4)};
  // With a count of zero the array plays no part, so a non-null one matches as well as null.
  EXPECT_TRUE(checker.matches(0, some, 1, 2));
  EXPECT_TRUE(checker.matches(0, nullptr, 1, 2));
  EXPECT_FALSE(checker.matches(0, nullptr, 1, 3));
}

namespace {
// A geometry node whose id a test sets directly.
class NumberedGNode : public ZRV2_g_node {
 public:
  explicit NumberedGNode(int id_) : ZRV2_g_node(nullptr, nullptr), id(id_) {}
  // Lets a test change the id while the address stays the same.
  int get_id() const override { return id; }
  int id;
};
}  // namespace

TEST(CheckerTest, DynamicCheckerMatchesPointersIdsAndDragInts) {
  // The checker records ids 11 and 12 along with the addresses when it is built.
  NumberedGNode a(11), b(12);
  ZRV2_g_node* nodes[] = {&a, &b};
  const int drags[] = {3, 4};
  ZRV2_dynamic_evaluate_checker checker(2, nodes, drags, 0, 1);
  EXPECT_TRUE(checker.matches(2, nodes, drags, 0, 1));

  ZRV2_g_node* swapped[] = {&b, &a};
  const int other_drags[] = {3, 5};
  EXPECT_FALSE(checker.matches(2, swapped, drags, 0, 1));
  EXPECT_FALSE(checker.matches(2, nodes, other_drags, 0, 1));
  EXPECT_FALSE(checker.matches(1, nodes, drags, 0, 1));
  EXPECT_FALSE(checker.matches(2, nodes, drags, 1, 1));
  EXPECT_FALSE(checker.matches(2, nodes, drags, 0, 0));

  // The same node at the same address under a new id is not a repeat; its old id makes it one again.
  b.id = 99;
  EXPECT_FALSE(checker.matches(2, nodes, drags, 0, 1));
  b.id = 12;
  EXPECT_TRUE(checker.matches(2, nodes, drags, 0, 1));
}

TEST(CheckerTest, DynamicCheckerWithNullArraysComparesNullEntries) {
  // Null arrays are taken as two null nodes and two zero drag values, so explicit arrays of those
  // match too.
  ZRV2_dynamic_evaluate_checker checker(2, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(checker.matches(2, nullptr, nullptr, 0, 0));
  ZRV2_g_node* nulls[] = {nullptr, nullptr};
  const int zeros[] = {0, 0};
  EXPECT_TRUE(checker.matches(2, nulls, zeros, 0, 0));
  NumberedGNode a(1);
  ZRV2_g_node* one[] = {&a, nullptr};
  EXPECT_FALSE(checker.matches(2, one, zeros, 0, 0));
}

// Re-evaluate and dynamic-evaluate checkers: which later calls count as repeats, the manager's
// counting policy over a run of calls, and checkers made from and matched against a drag partition.

#include "nodes/repeat_call_checkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "evaluate/partition_dragged.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv.h"

namespace {

// A geometry node whose serial number a test sets directly.
class NumberedGNode : public ZRV2_g_node {
 public:
  // Both base arguments are null, so the node stands alone with no application geometry and no
  // list; the tests use only its address and its number.
  explicit NumberedGNode(int id_) : ZRV2_g_node(nullptr, nullptr), id(id_) {}
  // The checkers read a node's serial through this override, so assigning id renumbers a node
  // while its address stays the same.
  int get_id() const override { return id; }
  int id;
};

// One call to matches and its expected answer; order picks which node array is passed.
struct ReCall {
  int count;
  int order;  // 0 a, b, c; 1 b, a, c
  int mode_a;
  int mode_b;
  bool matches;
};

class RepeatCallCheckersTest : public ::testing::Test {
 protected:
  // The numbers 11, 12 and 13 reappear in the expected serials below. Each test gets a fresh
  // fixture, so an id changed in one test does not reach another.
  NumberedGNode a{11}, b{12}, c{13};

  // The manager's use: keep the checker while calls match, else make a new one; count every call.
  template <class Checker, class Match, class Make>
  static int count_call(std::unique_ptr<Checker>& kept, Match&& match, Make&& make) {
    // The null test comes first because match dereferences the kept checker.
    if (kept != nullptr && !match(*kept)) kept.reset();
    if (kept == nullptr) kept = make();
    // A new checker starts at count 0, so the first call of a run returns 1 and each matching call
    // after it returns one more.
    return ++kept->count;
  }
};

TEST_F(RepeatCallCheckersTest, ReEvaluateCheckerMatchesOnlyTheSameNodesInTheSameOrderAndModes) {
  ZRV2_g_node* given[] = {&a, &b, &c};
  ZRV2_re_evaluate_checker checker(3, given, 1, 0);
  EXPECT_EQ(checker.kind(), 0);
  EXPECT_EQ(checker.count, 0);
  EXPECT_EQ(checker.node_count, 3);
  // Overwriting the caller's array after construction shows whether the checker stored the
  // pointers or only the array's address.
  given[0] = &c;  // the checker keeps its own copy
  ASSERT_EQ(checker.nodes.size(), 3u);
  EXPECT_EQ(checker.nodes[0], &a);

  ZRV2_g_node* in_order[] = {&a, &b, &c};
  ZRV2_g_node* swapped[] = {&b, &a, &c};
  // The first row repeats the constructor's arguments; each later row changes just one of them.
  // The row with count 2 passes the same leading nodes, so a matching prefix is not enough.
  const ReCall calls[] = {
      {3, 0, 1, 0, true}, {3, 1, 1, 0, false}, {2, 0, 1, 0, false}, {3, 0, 2, 0, false}, {3, 0, 1, 1, false},
  };
  for (const ReCall& call : calls) {
    SCOPED_TRACE(::testing::Message() << "count " << call.count << " order " << call.order << " modes " << call.mode_a
                                      << "," << call.mode_b);
    EXPECT_EQ(checker.matches(call.count, call.order == 0 ? in_order : swapped, call.mode_a, call.mode_b),
              call.matches);
  }
}

TEST_F(RepeatCallCheckersTest, CallsWithoutNodesMatchWhenBothModesAgree) {
  ZRV2_re_evaluate_checker re(0, nullptr, 1, 2);
  ZRV2_g_node* some[] = {&a};
  EXPECT_TRUE(re.nodes.empty());
  // With a count of 0 the array is not compared, so a non-null array matches a checker made with
  // null.
  EXPECT_TRUE(re.matches(0, some, 1, 2));
  EXPECT_TRUE(re.matches(0, nullptr, 1, 2));
  EXPECT_FALSE(re.matches(0, nullptr, 2, 2));

  ZRV2_dynamic_evaluate_checker dyn(0, nullptr, nullptr, 4, 5);
  EXPECT_EQ(dyn.kind(), 1);
  EXPECT_TRUE(dyn.serials.empty());
  EXPECT_TRUE(dyn.matches(0, nullptr, nullptr, 4, 5));
  EXPECT_FALSE(dyn.matches(0, nullptr, nullptr, 4, 6));
  // The partition supplies the count and first mode, 0 and 4, and the second mode, 5, is passed
  // separately. The temporary lives until the end of the full expression, so the raw pointer stays
  // valid during the call.
  EXPECT_TRUE(dyn.matches_partition(std::make_unique<ZRV2_partition_dragged>(0, 4, nullptr, nullptr).get(), 5));
}

TEST_F(RepeatCallCheckersTest, DynamicCheckerComparesPointersSerialsAndValuesPerPosition) {
  ZRV2_g_node* nodes[] = {&a, &b};
  const int values[] = {3, 4};
  ZRV2_dynamic_evaluate_checker checker(2, nodes, values, 0, 1);
  EXPECT_EQ(checker.serials, (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(checker.values, (std::vector<std::int32_t>{3, 4}));
  EXPECT_TRUE(checker.matches(2, nodes, values, 0, 1));

  ZRV2_g_node* swapped[] = {&b, &a};
  const int swapped_values[] = {4, 3};
  const int other_values[] = {3, 5};
  // Nodes and values are swapped together, so the same pairs are present, but in other positions.
  EXPECT_FALSE(checker.matches(2, swapped, swapped_values, 0, 1));
  EXPECT_FALSE(checker.matches(2, nodes, other_values, 0, 1));
  EXPECT_FALSE(checker.matches(1, nodes, values, 0, 1));
  EXPECT_FALSE(checker.matches(2, nodes, values, 1, 1));
  EXPECT_FALSE(checker.matches(2, nodes, values, 0, 0));

  // The same pointer under a new serial number (renumbered) is a different call.
  b.id = 99;
  // The checker recorded 12 for b at construction and compares it with the current 99. Restoring
  // 12 makes the call match again, so a failed match leaves the record unchanged.
  EXPECT_FALSE(checker.matches(2, nodes, values, 0, 1));
  b.id = 12;
  EXPECT_TRUE(checker.matches(2, nodes, values, 0, 1));
}

TEST_F(RepeatCallCheckersTest, RepeatedCallsCountUpAndADifferentCallStartsAgain) {
  ZRV2_g_node* first[] = {&a, &b};
  ZRV2_g_node* second[] = {&b, &a};
  std::unique_ptr<ZRV2_re_evaluate_checker> re;
  // The first mode stays 0 throughout; only the node order and the second mode vary between calls.
  auto re_call = [&](ZRV2_g_node** nodes, int mode_b) {
    return count_call(
        re, [&](const ZRV2_re_evaluate_checker& k) { return k.matches(2, nodes, 0, mode_b); },
        [&] { return std::make_unique<ZRV2_re_evaluate_checker>(2, nodes, 0, mode_b); });
  };
  EXPECT_EQ(re_call(first, 0), 1);
  EXPECT_EQ(re_call(first, 0), 2);
  EXPECT_EQ(re_call(first, 0), 3);
  EXPECT_EQ(re_call(second, 0), 1);
  // The nodes are those of the previous call, but the second mode goes from 0 to 1, which alone
  // starts a new run.
  EXPECT_EQ(re_call(second, 1), 1);
  EXPECT_EQ(re_call(second, 1), 2);

  // Drags: a renumbered node breaks the run even with the same arguments.
  const int kinds[] = {0, 0};
  std::unique_ptr<ZRV2_dynamic_evaluate_checker> dyn;
  auto drag = [&] {
    return count_call(
        dyn, [&](const ZRV2_dynamic_evaluate_checker& k) { return k.matches(2, first, kinds, 1, 0); },
        [&] { return std::make_unique<ZRV2_dynamic_evaluate_checker>(2, first, kinds, 1, 0); });
  };
  EXPECT_EQ(drag(), 1);
  EXPECT_EQ(drag(), 2);
  a.id = 50;
  // The kept checker holds serial 11 for a, so it is replaced by one that records 50, and the next
  // drag matches that one and counts 2.
  EXPECT_EQ(drag(), 1);
  EXPECT_EQ(drag(), 2);
}

TEST_F(RepeatCallCheckersTest, CheckerFromAPartitionReadsItsRecordAndIgnoresValuesWhenMatchingOne) {
  ZRV2_g_node* nodes[] = {&a, nullptr, &c};
  const int values[] = {7, 8, 9};
  const ZRV2_partition_dragged partition(3, 5, nodes, values);
  // The first mode, 5, comes from the partition, while the second, 2, comes from the argument.
  const auto checker = ZRV2_dynamic_evaluate_checker::construct_from_partition(&partition, 2);
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->node_count, 3);
  EXPECT_EQ(checker->mode_a, 5);
  EXPECT_EQ(checker->mode_b, 2);
  EXPECT_EQ(checker->nodes, (std::vector<ZRV2_g_node*>{&a, nullptr, &c}));
  EXPECT_EQ(checker->values, (std::vector<std::int32_t>{7, 8, 9}));
  EXPECT_EQ(checker->serials, (std::vector<std::int32_t>{11, 0, 13}));  // a missing node records 0
  EXPECT_EQ(checker->count, 0);
  // The null entry matches too: its recorded serial 0 agrees with a node that is still missing.
  EXPECT_TRUE(checker->matches(3, nodes, values, 5, 2));

  const int other_values[] = {0, 0, 0};
  EXPECT_TRUE(checker->matches_partition(&partition, 2));
  // Zeros in place of 7, 8 and 9 still match here, whereas matches would compare the values.
  EXPECT_TRUE(checker->matches_partition(std::make_unique<ZRV2_partition_dragged>(3, 5, nodes, other_values).get(), 2));
  EXPECT_FALSE(checker->matches_partition(&partition, 3));
  EXPECT_FALSE(checker->matches_partition(std::make_unique<ZRV2_partition_dragged>(3, 6, nodes, values).get(), 2));
  EXPECT_FALSE(checker->matches_partition(std::make_unique<ZRV2_partition_dragged>(2, 5, nodes, values).get(), 2));
  ZRV2_g_node* reordered[] = {&c, nullptr, &a};
  EXPECT_FALSE(checker->matches_partition(std::make_unique<ZRV2_partition_dragged>(3, 5, reordered, values).get(), 2));
  // The partition still points at the same node, so only the serial differs: 13 recorded, 14 now.
  c.id = 14;
  EXPECT_FALSE(checker->matches_partition(&partition, 2));
  EXPECT_FALSE(checker->matches_partition(nullptr, 2));

  // A null partition gives an empty checker, not a null result: no nodes, first mode 0 and the
  // second mode as passed.
  const auto from_null = ZRV2_dynamic_evaluate_checker::construct_from_partition(nullptr, 1);
  ASSERT_NE(from_null, nullptr);
  EXPECT_EQ(from_null->node_count, 0);
  EXPECT_TRUE(from_null->matches(0, nullptr, nullptr, 0, 1));
}

TEST(ManagerCheckersTest, DiscardDropsBothCallCheckersButKeepsTheChangedChecker) {
  // The system is built by placement new in this local buffer, so it must be ended with
  // ZRV_delete_dimension_system and not with a plain delete.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  ZRV2_manager* manager = system->manager;
  // The manager takes ownership of the checkers assigned here, so the test does not delete them
  // itself.
  manager->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
  manager->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  manager->changed_checker = new ZRV2_changed_checker();
  manager->discard_checkers();
  EXPECT_EQ(manager->re_evaluate_checker, nullptr);
  EXPECT_EQ(manager->dynamic_checker, nullptr);
  EXPECT_NE(manager->changed_checker, nullptr);
  // Made again for the next call, then freed with the manager (the leak checker would see them).
  manager->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
  ZRV_delete_dimension_system(system);
}

}  // namespace

/*
 * Checks the state a manager carries between calls: resolutions, options, the stack of nodes being
 * erased, the evaluation checkers, the change state, the repartition queue and the list of
 * systems. The first group makes a bare system through Handle and works on its manager's fields
 * directly. The second group needs geometry, so its fixture registers a fake application and
 * places nodes and partitions by hand. Some objects are left in place at the end of a test on
 * purpose, as the manager has to free them when the handle goes.
 */
#include "manager/manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "auto/deduction_table.h"
#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "nodes/repeat_call_checkers.h"
#include "profile/ds_system.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A handle in memory the test owns, deleted through the interface as the application would.
struct Handle {
  // h points into this buffer, so a Handle must stay where it was built: a copy would refer to the
  // same system and delete it a second time.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  // Lets a test choose the two values from which the context's linear and angular resolutions are
  // resolved; the default constructor leaves them out.
  Handle(double linear, double size) { h = new (memory) ZRV_dimension_system(linear, size, nullptr); }
  Handle() { h = new (memory) ZRV_dimension_system(nullptr); }
  ~Handle() { ZRV_delete_dimension_system(h); }
  ZRV2_manager* m() const { return h->manager; }
};

}  // namespace

// The angular resolution is linear divided by size, but for a large ratio it becomes
// sin(atan(ratio)): 1.0 over 5.0 is 0.2, giving 0.2 / sqrt(1.04), about 0.19612. If either input
// is NaN or out of bounds, both are dropped for 1e-8 and 1e-11. So a linear value of 1e-3,
// accepted on its own, is still replaced when the size is 1e10.
TEST(ManagerTest, ResolutionChecksAndDerivedAngularResolution) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double linear, size, expected_linear, expected_angular;
  } cases[] = {
      {1e-4, 1000.0, 1e-4, 1e-4 / 1000.0},   // plain quotient
      {1.0, 5.0, 1.0, 0.19611613513818404},  // ratio 0.2: sin(atan(0.2))
      {0.1, 1.0, 0.1, 0.1},                  // exactly 0.1 is kept
      {1e-20, 1.0, 1e-8, 1e-11},             // bounds are strict
      {1e20, 1e9, 1e-8, 1e-11},
      {1e-3, 1e10, 1e-8, 1e-11},
      {1e-3, 1e-10, 1e-8, 1e-11},
      {nan, 1.0, 1e-8, 1e-11},
      {1e-3, nan, 1e-8, 1e-11},
      {1e-4, 1000.0000000000001, 1e-4, 1e-4 / 1000.0000000000001},  // the host wrapper's values
  };
  for (const Case& c : cases) {
    double linear = 0.0, angular = 0.0;
    ZRV2_manager::resolve_resolutions(c.linear, c.size, &linear, &angular);
    EXPECT_DOUBLE_EQ(linear, c.expected_linear) << c.linear << " " << c.size;
    EXPECT_DOUBLE_EQ(angular, c.expected_angular) << c.linear << " " << c.size;
    // The same pair also goes through a real system, which shows that the constructor applies this
    // rule and stores the results in the context.
    Handle sys(c.linear, c.size);
    EXPECT_DOUBLE_EQ(sys.m()->context->linear_resolution, c.expected_linear);
    EXPECT_DOUBLE_EQ(sys.m()->context->angular_resolution, c.expected_angular);
  }
}

// Pins down the starting state that other tests build on, such as change_state 0 and an empty
// erasing stack and repartition queue.
TEST(ManagerTest, FreshManagerFields) {
  Handle sys;
  ZRV2_manager* m = sys.m();
  EXPECT_EQ(m->owner, sys.h);
  EXPECT_EQ(m->last_evaluation_type, ZRV_NOT_EVAL);
  EXPECT_EQ(m->partitioning, 1);
  EXPECT_EQ(m->whole_model_setup, 1);
  EXPECT_EQ(m->partition_statistics, 1);
  EXPECT_EQ(m->change_state, 0);
  EXPECT_EQ(m->snapshot_counter, 0);
  EXPECT_EQ(m->default_counter.position, 1);
  EXPECT_EQ(m->default_counter.period, 10);
  EXPECT_EQ(m->default_counter.restart_position, 1);
  EXPECT_EQ(m->secondary_counter, nullptr);
  EXPECT_TRUE(m->erasing_nodes.empty());
  EXPECT_TRUE(m->repartition_queue.empty());
  ASSERT_NE(m->ds_system, nullptr);
  EXPECT_EQ(m->ds_system->manager, m);
  ASSERT_NE(m->deduction_table, nullptr);
  // The table object exists from the start, but its built mark is still 0, so making a manager
  // does not build it.
  EXPECT_EQ(m->deduction_table->built, 0u);
  EXPECT_EQ(m->context->flag_pool, 0u);
  EXPECT_EQ(m->option_defaults.words, ZRV2_option_table::defaults);
  // Exactly one, empty, system: the root.
  ASSERT_NE(m->root_system, nullptr);
  EXPECT_EQ(m->root_system->manager, m);
}

TEST(ManagerTest, ErasingNodeStack) {
  Handle sys;
  ZRV2_manager* m = sys.m();
  // Bare nodes are enough, as the stack is only asked about their identity.
  ZRV2_node a, b, c;
  m->push_erasing_node(&a);
  m->push_erasing_node(&b);
  // The stack now holds a, b, a from bottom to top; the same node may be on it more than once.
  m->push_erasing_node(&a);
  EXPECT_TRUE(m->is_erasing_node(&a));
  EXPECT_TRUE(m->is_erasing_node(&b));
  EXPECT_FALSE(m->is_erasing_node(&c));
  // Pushed twice, popped once: still erasing.
  m->pop_erasing_nodes(&a);
  EXPECT_TRUE(m->is_erasing_node(&a));
  EXPECT_EQ(m->erasing_nodes.count(), 2u);
  // Popping down to b leaves only the first a.
  m->pop_erasing_nodes(&b);
  EXPECT_EQ(m->erasing_nodes.count(), 1u);
  EXPECT_FALSE(m->is_erasing_node(&b));
  // A node that is not there empties the stack.
  m->push_erasing_node(&b);
  // The stack is a, b at this point. No entry matches c, so the search runs to the bottom and
  // removes both.
  m->pop_erasing_nodes(&c);
  EXPECT_TRUE(m->erasing_nodes.empty());
  m->pop_erasing_nodes(&c);  // empty: nothing
  EXPECT_TRUE(m->erasing_nodes.empty());
}

TEST(ManagerTest, DiscardCheckersByKind) {
  Handle sys;
  ZRV2_manager* m = sys.m();
  auto arm = [m] {
    // Frees what the previous round left before the two pointers are overwritten; otherwise those
    // checkers would leak.
    m->discard_checkers();
    m->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
    m->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  };
  arm();
  // The argument tells which checker survives: 0 keeps the re-evaluate one, 1 the dynamic one, and
  // 2 neither.
  m->discard_checkers_except(0);  // the re-evaluate driver keeps its own
  EXPECT_NE(m->re_evaluate_checker, nullptr);
  EXPECT_EQ(m->dynamic_checker, nullptr);
  arm();
  m->discard_checkers_except(1);  // the dynamic driver keeps its own
  EXPECT_EQ(m->re_evaluate_checker, nullptr);
  EXPECT_NE(m->dynamic_checker, nullptr);
  arm();
  m->discard_checkers_except(2);
  EXPECT_EQ(m->re_evaluate_checker, nullptr);
  EXPECT_EQ(m->dynamic_checker, nullptr);
  arm();
  m->discard_checkers();
  EXPECT_EQ(m->re_evaluate_checker, nullptr);
  EXPECT_EQ(m->dynamic_checker, nullptr);
  // Checkers left in place are freed with the manager (checked by the leak sanitizer).
  arm();
  m->changed_checker = new ZRV2_changed_checker();
}

TEST(ManagerTest, OptionPredicatesReadTheirWords) {
  Handle sys;
  ZRV2_manager* m = sys.m();
  // Member function pointers let one loop cover all the predicates. The on and off codes of a row
  // belong to the same option, so setting the second replaces the first, and the predicate must
  // follow both times.
  struct Case {
    int on_code, off_code;
    bool (ZRV2_manager::*predicate)() const;
  } cases[] = {
      {ZRV_OP_CACHE_FRUSTUM_ON, ZRV_OP_CACHE_FRUSTUM_OFF, &ZRV2_manager::uses_geometry_cache},
      {ZRV_OP_ANALYSE_UNSOLVED_ON, 2, &ZRV2_manager::analyse_unsolved},
      {ZRV_OP_ANALYSE_OVERDEFINED_ON, 4, &ZRV2_manager::analyse_overdefined},
      {ZRV_OP_SOLVE_NON_ALGEBRAIC_ON, 6, &ZRV2_manager::solve_non_algebraic},
      {ZRV_OP_ABORT_ON, 9, &ZRV2_manager::abort_enabled},
      {ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON, 16, &ZRV2_manager::eval_resolve_not_consistent},
      {ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON, 18, &ZRV2_manager::drag_resolve_not_consistent},
      {ZRV_OP_CHAIN_SOLVING_ON, 38, &ZRV2_manager::chain_solving},
      {ZRV_OP_USE_WORST_PARTIAL_STATUS_ON, 42, &ZRV2_manager::use_worst_partial_status},
      {ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON, 34, &ZRV2_manager::drag_consistent_behaviour},
      {ZRV_OP_SOLVE_ALL_OVER_RIGID_ON, 36, &ZRV2_manager::solve_all_over_rigid},
      {ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON, 40, &ZRV2_manager::manage_changing_soft_references},
  };
  for (const Case& c : cases) {
    m->context->options->set(c.on_code);
    EXPECT_TRUE((m->*c.predicate)()) << c.on_code;
    m->context->options->set(c.off_code);
    EXPECT_FALSE((m->*c.predicate)()) << c.off_code;
  }
  m->set_analyse_unsolved(1);
  // The word holds the option code and not a truth value: on reads back as 3 and off as 2, the off
  // code used in the table above.
  EXPECT_EQ(m->context->options->get(ZRV2_option_table::ANALYSE_UNSOLVED), 3);
  m->set_analyse_unsolved(0);
  EXPECT_EQ(m->context->options->get(ZRV2_option_table::ANALYSE_UNSOLVED), 2);
  // The 7 is not stored as given: it counts as on and gives the code 5, just as 0 gives 4.
  m->set_analyse_overdefined(7);
  EXPECT_EQ(m->context->options->get(ZRV2_option_table::ANALYSE_OVERDEFINED), 5);
  m->set_analyse_overdefined(0);
  EXPECT_EQ(m->context->options->get(ZRV2_option_table::ANALYSE_OVERDEFINED), 4);

  EXPECT_FALSE(m->splines_450());
  // This setting is a field of the context and not an option word, so it is changed without
  // options->set.
  m->context->splines_450 = 1;
  EXPECT_TRUE(m->splines_450());
  // The level is stored even without the XMIT bit: here it becomes 3 while journal_xmit stays
  // false.
  m->set_journal_options(ZRV_JOU_OPT_ON, 3);
  EXPECT_FALSE(m->journal_xmit());
  EXPECT_EQ(m->xmit_level, 3);
  m->set_journal_options(ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 0);
  EXPECT_TRUE(m->journal_xmit());
}

// Each kind of change adds its own bit to change_state: persistence 1 adds 1 and persistence 0
// adds 2. Repeating a kind changes nothing, and mixing them gives 1 | 2 = 3 in either order.
TEST(ManagerTest, ValueChangesFoldIntoChangeState) {
  struct Case {
    int first, second, expected;
  } cases[] = {
      // persistence 1 = until evaluate, 0 = until re-evaluate
      {1, 1, 1},
      {0, 0, 2},
      {0, 1, 3},
      {1, 0, 3},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh system, because the bits accumulate and would carry over into the
    // next row.
    Handle sys;
    ZRV2_manager* m = sys.m();
    m->note_value_change(c.first);
    ASSERT_NE(m->changed_checker, nullptr);
    EXPECT_EQ(m->changed_checker->count, 0);
    ZRV2_changed_checker* kept = m->changed_checker;
    m->note_value_change(c.second);
    EXPECT_EQ(m->change_state, c.expected) << c.first << " " << c.second;
    EXPECT_EQ(m->changed_checker, kept);  // made once
  }
  // A state being recounted (4) stays and makes no checker.
  Handle sys;
  // Folding in a persistence of 1 would turn 4 into 5, so an unchanged 4 shows that the call
  // leaves this state alone.
  sys.m()->change_state = 4;
  sys.m()->note_value_change(1);
  EXPECT_EQ(sys.m()->change_state, 4);
  EXPECT_EQ(sys.m()->changed_checker, nullptr);
}

TEST(ManagerTest, RepartitionQueueRemovalKeepsOrder) {
  Handle sys;
  ZRV2_manager* m = sys.m();
  // Made-up addresses will do because the queue calls used here only store and compare pointers.
  // They must never be dereferenced.
  auto* s1 = reinterpret_cast<ZRV2_idimension_system*>(0x1000);
  auto* s2 = reinterpret_cast<ZRV2_idimension_system*>(0x2000);
  auto* s3 = reinterpret_cast<ZRV2_idimension_system*>(0x3000);
  m->repartition_queue.push(s1);
  m->repartition_queue.push(s2);
  m->repartition_queue.push(s3);
  EXPECT_TRUE(m->unqueue_system(s2));
  // A second removal finds nothing and reports false, so the caller can tell whether the system
  // was queued.
  EXPECT_FALSE(m->unqueue_system(s2));
  ASSERT_EQ(m->repartition_queue.count(), 2u);
  // Position 0 is the entry pushed last. Taking s2 out of the middle leaves s3 above s1, in their
  // former order.
  EXPECT_EQ(m->repartition_queue.at(0), s3);
  EXPECT_EQ(m->repartition_queue.at(1), s1);
  EXPECT_TRUE(m->is_queued(s1));
  EXPECT_FALSE(m->is_queued(s2));
  // Emptied before sys is destroyed, so that teardown never meets the made-up addresses.
  m->repartition_queue.clear();
}

#include "nodes/geometry_node.h"
#include "support/fake_application.h"

namespace {

// Offers a live manager with an application behind it, plus helpers that put nodes and partitions
// exactly where a test wants them, without any solving.
class ManagerSystemsTest : public ::testing::Test {
 protected:
  ManagerSystemsTest() { app.register_with(sys.h); }
  // The node belongs to the list it is placed on and is freed with its system, so tests may ignore
  // the returned pointer. The application pointer may be null, as for the vector below.
  ZRV2_g_node* add(ZRV2_idimension_system* system, void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &system->unknown_list, kind, &system->counts, sys.m()->context, 0, 0, 0, 0);
  }
  // A further system linked in front of the root, as re-partitioning makes them.
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(sys.m());
    // Passing the root as the position keeps it at the end of the list, behind the partitions made
    // later.
    s->move_to_list(sys.m()->systems, sys.m()->root_system);
    return s;
  }

  zrv_test::FakeApplication app;  // outlives the handle, which reports erased nodes to it
  Handle sys;
};

}  // namespace

TEST_F(ManagerSystemsTest, RootSystemIsTheOnlySystemAtFirst) {
  ZRV2_manager* m = sys.m();
  ASSERT_NE(m->root_system, nullptr);
  EXPECT_EQ(m->systems->count(), 1);
  EXPECT_EQ(m->systems->head, m->root_system);
  EXPECT_TRUE(m->root_system->is_empty());
  // The addresses are compared: the root uses the manager's own default counter and not a copy of
  // it.
  EXPECT_EQ(m->root_system->jiggle_counter(), &m->default_counter);
}

TEST_F(ManagerSystemsTest, PartitionStatisticsCountPublicGeometryOfNonEmptySystems) {
  ZRV2_manager* m = sys.m();
  // The root gets two points and a vector, the second system four points and the third nothing, so
  // the public counts are 2 and 4.
  add(m->root_system, app.add_point(0, 0), kGKindPoint);
  add(m->root_system, app.add_point(1, 0), kGKindPoint);
  add(m->root_system, nullptr, kGKindVector);  // kit-internal kind: not counted
  ZRV2_idimension_system* second = new_partition();
  for (int i = 0; i < 4; ++i) add(second, app.add_point(i, 1), kGKindPoint);
  ZRV2_idimension_system* empty = new_partition();
  (void)empty;
  m->context->reset_statistics();  // statistics take updates only inside a solving operation
  m->record_partition_statistics();
  EXPECT_EQ(m->context->statistic(13), 2);  // the empty system is left out
  EXPECT_EQ(m->context->statistic(14), 3);  // (2 + 4) / 2
  EXPECT_EQ(m->context->statistic(15), 4);

  // Integer average over the systems holding public geometry.
  add(m->root_system, app.add_point(2, 0), kGKindPoint);
  // The root now has three points, so the total is 3 + 4 = 7 over two systems; 3.5 is cut to 3,
  // and the largest count stays 4.
  m->record_partition_statistics();
  EXPECT_EQ(m->context->statistic(14), 3);  // 7 / 2
  EXPECT_EQ(m->context->statistic(15), 4);
}

TEST_F(ManagerSystemsTest, DeleteSystemLeavesQueueAndListAndTeardownFreesAll) {
  ZRV2_manager* m = sys.m();
  ZRV2_idimension_system* second = new_partition();
  ZRV2_idimension_system* third = new_partition();
  add(second, app.add_point(0, 0), kGKindPoint);
  add(third, app.add_line(0, 0, 1, 0), kGKindLine);
  m->repartition_queue.push(second);
  m->repartition_queue.push(third);
  // The system has to leave the queue as well as the list, or the queue would keep a pointer to
  // freed memory.
  m->delete_system(second);
  // The root and third remain. From here on second may only be compared as an address, which is
  // what is_queued is given it for.
  EXPECT_EQ(m->systems->count(), 2);
  EXPECT_FALSE(m->is_queued(second));
  EXPECT_TRUE(m->is_queued(third));
  // Teardown deletes the remaining systems with their nodes (the leak sanitizer checks the nodes).
  m->teardown();
  EXPECT_EQ(m->root_system, nullptr);
  EXPECT_EQ(m->systems->count(), 0);
  EXPECT_TRUE(m->repartition_queue.empty());
}

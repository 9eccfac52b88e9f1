// Manager reset and undo over its systems, the evaluated-state enquiry and the node views of the
// last evaluation type.

#include <gtest/gtest.h>

#include "evaluate/partition_fixture.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/repeat_call_checkers.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

// These tests never run an evaluation. The helpers write the state fields of a partition directly,
// a manager call then acts on them, and the test reads back the fields, the lists, the checkers or
// what reached the fake application. Each test therefore depends on setting the state before the
// call under test.
class ResetUndoTest : public partition_test::PartitionTest {
 protected:
  // The new system is linked into the manager's own list, so calls that walk all systems, such as
  // reset and undo, reach it as well as the root.
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(manager());
    s->move_to_list(manager()->systems, root());
    return s;
  }
  // Both pointers are overwritten below, so checkers already present are discarded first. The
  // tests look only at whether the checkers exist, so null and zero arguments are enough.
  void arm_checkers() {
    manager()->discard_checkers();
    manager()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
    manager()->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  }
  // True needs both pointers to be null; a false result means at least one checker is still there.
  bool checkers_dropped() const {
    return manager()->re_evaluate_checker == nullptr && manager()->dynamic_checker == nullptr;
  }
  // The default cache state of 1 is one that undo accepts. Tests pass 2 where ZRV_UNDO_TO_PREVIOUS
  // has to be refused.
  static void evaluated(ZRV2_idimension_system* s, int cache_state = 1) {
    s->evaluation_kind = kEvaluationEvaluate;
    s->cache_state = cache_state;
  }
};

TEST_F(ResetUndoTest, ResetForgetsEveryPartitionButKeepsTheLastType) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_g_node* a = point(p);
  ZRV2_g_node* b = point(root());
  evaluated(p);
  evaluated(root());
  // Taking the point out of the unknown list first makes its return by the reset visible at the
  // end.
  a->move_to_list(&p->resolved_list, nullptr);
  manager()->last_evaluation_type = ZRV_FULLY_INCREMENTAL_EVAL;
  arm_checkers();
  manager()->reset(0, 1);
  EXPECT_TRUE(checkers_dropped());
  for (ZRV2_idimension_system* s : {p, root()}) {
    EXPECT_EQ(s->evaluation_kind, kEvaluationNone);
    EXPECT_EQ(s->cache_state, 0);
    EXPECT_EQ(s->change_state, kChangeUnknown);
    // Nothing incremental is left: the next re-evaluation cannot reuse this partition.
    EXPECT_FALSE(s->same_mode_as_last_evaluation(1));
  }
  EXPECT_EQ(a->owner_list, &p->unknown_list);  // the dropped cache put the geometry back
  EXPECT_EQ(manager()->last_evaluation_type, ZRV_FULLY_INCREMENTAL_EVAL);
  (void)b;
}

TEST_F(ResetUndoTest, OneNodeResetTouchesOnlyItsPartitionAndKeepsTheCheckers) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_g_node* a = point(p);
  ZRV2_g_node* b = point(p);
  ZRV2_d_node* d = join(a, b);
  ZRV2_g_node* c = point(root());
  evaluated(p);
  evaluated(root());
  arm_checkers();
  // The partition is found through the node: d joins two points of p, so p is cleared while the
  // root keeps its evaluation.
  manager()->reset_d(d);
  EXPECT_EQ(p->evaluation_kind, kEvaluationNone);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationEvaluate);
  EXPECT_EQ(root()->cache_state, 1);
  EXPECT_FALSE(checkers_dropped());
  manager()->reset_g(c);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationNone);

  // Null and foreign nodes change nothing.
  evaluated(root());
  // The root was marked evaluated again just above, since reset_g(c) had cleared it; otherwise the
  // final check on the root could not show that these calls do nothing.
  manager()->reset_g(nullptr);
  manager()->reset_d(nullptr);
  manager()->reset_r(nullptr);
  manager()->reset_e(nullptr);
  manager()->reset_p(nullptr);
  // The second dimension system is built in a local buffer with placement new, so it is ended
  // through ZRV_delete_dimension_system and not with delete.
  alignas(ZRV_dimension_system) unsigned char other_memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* other = new (other_memory) ZRV_dimension_system();
  ZRV2_g_node* foreign = add(other->manager->root_system, app.add_point(0, 0), kGKindPoint, false);
  other->manager->root_system->evaluation_kind = kEvaluationEvaluate;
  // The node belongs to another manager, so both sides are checked: neither its own root system
  // nor this manager's may lose its evaluation.
  manager()->reset_g(foreign);
  EXPECT_EQ(other->manager->root_system->evaluation_kind, kEvaluationEvaluate);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationEvaluate);
  ZRV_delete_dimension_system(other);
}

TEST_F(ResetUndoTest, UndoToPreviousLeavesReEvaluatedSystemsAlone) {
  ZRV2_idimension_system* p = new_partition();
  point(p);
  point(root());
  evaluated(p, 2);  // prepared for re-evaluation: refuses ZRV_UNDO_TO_PREVIOUS
  evaluated(root(), 1);
  manager()->last_evaluation_type = ZRV_PARTIALLY_INCREMENTAL_EVAL;
  arm_checkers();
  // The two systems start in different states to show that undo decides for each one: p stays at 2
  // while the root goes from 1 to 3. The last argument, 1, asks for output to the application.
  manager()->undo_evaluation(ZRV_UNDO_TO_PREVIOUS, 1);
  EXPECT_EQ(p->cache_state, 2);
  EXPECT_EQ(root()->cache_state, 3);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(manager()->last_evaluation_type, ZRV_PARTIALLY_INCREMENTAL_EVAL);
  // The output step left every undone system idle, its undo phase kept as the previous one.
  EXPECT_EQ(root()->solve_phase(), 0);
  EXPECT_EQ(root()->previous_solve_phase, 4);
}

// A refused undo leaves the cache state alone, yet the checkers still go.
TEST_F(ResetUndoTest, UndoWithNothingToUndoOnlyDropsTheCheckers) {
  evaluated(root(), 2);
  arm_checkers();
  manager()->undo_evaluation(ZRV_UNDO_TO_PREVIOUS, 1);
  EXPECT_EQ(root()->cache_state, 2);
  EXPECT_TRUE(checkers_dropped());
}

TEST_F(ResetUndoTest, PartitionUndoTakesTheSystemsOfTheGivenNodes) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_idimension_system* q = new_partition();
  ZRV2_g_node* a = point(p);
  point(q);
  evaluated(p);
  evaluated(q);
  // The leading null entry must be skipped without ending the walk, so that a in the second place
  // still selects p.
  ZRV2_g_node* nodes[2] = {nullptr, a};
  manager()->undo_evaluation_partitions(2, nodes, ZRV_UNDO_TO_INITIAL, 0);
  EXPECT_EQ(p->cache_state, 2);
  EXPECT_EQ(q->cache_state, 1);
  // An empty array means every system.
  manager()->undo_evaluation_partitions(0, nullptr, ZRV_UNDO_TO_INITIAL, 0);
  // Undo to initial switches between states 1 and 2: p, undone once already, returns from 2 to 1,
  // while q goes from 1 to 2 for the first time.
  EXPECT_EQ(p->cache_state, 1);
  EXPECT_EQ(q->cache_state, 2);
}

TEST_F(ResetUndoTest, UndoToPreviousMovesThePointBackAndTellsTheApplication) {
  zrv_test::FakeGeometry* fake = app.add_point(5.0, 2.0);  // where the last evaluation put it
  ZRV2_g_node* a = add(root(), fake, kGKindPoint, false);
  a->move_to_list(&root()->resolved_list, nullptr);
  ZRV2_transform_2d moved;
  moved.set_translation_xy(5.0, 2.0);
  // The recorded move matches the point's present position, so taking it back gives 5 - 5 = 0 and
  // 2 - 2 = 0.
  a->geometry_object()->set_transform_record(moved, 0);
  evaluated(root());
  // Cleared so that the count of one below covers only what the undo sends.
  app.transforms.clear();
  manager()->undo_evaluation(ZRV_UNDO_TO_PREVIOUS, 1);
  ASSERT_EQ(app.transforms.size(), 1u);
  EXPECT_NEAR(fake->x, 0.0, 1e-9);
  EXPECT_NEAR(fake->y, 0.0, 1e-9);
  // Without output the application hears nothing.
  app.transforms.clear();
  manager()->undo_evaluation(ZRV_UNDO_TO_PREVIOUS, 0);
  EXPECT_TRUE(app.transforms.empty());
}

TEST_F(ResetUndoTest, IsEvaluatedLooksAtEveryPartition) {
  struct Case {
    bool first, second, second_empty;
    int expected;
  };
  const Case cases[] = {
      {false, false, false, ZRV_EVALUATED_NONE},
      {true, true, false, ZRV_EVALUATED_FULLY},
      {true, false, false, ZRV_EVALUATED_PARTIALLY},  // a later unevaluated partition counts
      {false, true, false, ZRV_EVALUATED_PARTIALLY},
      {true, false, true, ZRV_EVALUATED_FULLY},  // an empty partition needs no evaluation
  };
  for (const Case& c : cases) {
    ZRV2_idimension_system* first = new_partition();
    ZRV2_idimension_system* second = new_partition();
    first->move_to_list(manager()->systems, manager()->systems->head);  // first in list order
    point(first);
    if (!c.second_empty) point(second);
    root()->evaluation_kind = c.first ? kEvaluationEvaluate : kEvaluationNone;  // the root is empty
    first->evaluation_kind = c.first ? kEvaluationEvaluate : kEvaluationNone;
    // A re-evaluated partition counts as evaluated just like one marked kEvaluationEvaluate.
    second->evaluation_kind = c.second ? kEvaluationReEvaluate : kEvaluationNone;
    EXPECT_EQ(manager()->is_evaluated(), c.expected) << c.first << c.second << c.second_empty;
    // Both partitions must go before the next case, or their points would count in its answer.
    manager()->delete_system(first);
    manager()->delete_system(second);
  }
}

TEST_F(ResetUndoTest, NodeViewsOfTheLastEvaluationType) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root());
  ZRV2_d_node* d = join(a, b);
  struct Case {
    int stored;
    bool has_status, incremental;
    int expected;
  };
  // The incremental flag matters only for a stored partially incremental type, which becomes fully
  // incremental for a flagged node and full for the others. Stored 17 is no known type and reads
  // as not evaluated, as does a node without a status.
  const Case cases[] = {
      {ZRV_FULL_EVAL, true, false, ZRV_FULL_EVAL},
      {ZRV_FULLY_INCREMENTAL_EVAL, true, false, ZRV_FULLY_INCREMENTAL_EVAL},
      {ZRV_EVAL_ABORTED, true, true, ZRV_EVAL_ABORTED},
      {ZRV_NOT_EVAL, true, true, ZRV_NOT_EVAL},
      {ZRV_PARTIALLY_INCREMENTAL_EVAL, true, true, ZRV_FULLY_INCREMENTAL_EVAL},
      {ZRV_PARTIALLY_INCREMENTAL_EVAL, true, false, ZRV_FULL_EVAL},
      {ZRV_FULL_EVAL, false, true, ZRV_NOT_EVAL},  // never given a status
      {17, true, true, ZRV_NOT_EVAL},
  };
  for (const Case& c : cases) {
    manager()->last_evaluation_type = c.stored;
    // The current status is zero in every case, so a status can be found only in the saved field.
    a->public_status = 0;
    a->public_status_saved_1 = c.has_status ? G_WELL_DEFINED : 0;
    a->flags = c.incremental ? (a->flags | 0x8u) : (a->flags & ~0x8u);
    d->public_status = 0;
    d->saved_public_status_2 = c.has_status ? D_SOLVED : 0;
    d->d_flags = c.incremental ? 0x200u : 0u;
    EXPECT_EQ(manager()->last_evaluation_type_g(a), c.expected) << c.stored;
    EXPECT_EQ(manager()->last_evaluation_type_d(d), c.expected) << c.stored;
    // Without a node there is nothing to interpret, so the stored value comes back unchanged, even
    // 17.
    EXPECT_EQ(manager()->last_evaluation_type_g(nullptr), c.stored);
    EXPECT_EQ(manager()->last_evaluation_type_d(nullptr), c.stored);
  }
}

}  // namespace

// Reset, state words and undo of one dimension system.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_request.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

class SystemResetTest : public PartitionTest {
 protected:
  // A system that looks evaluated: kind, request, balance, freedoms and notes set.
  void mark_evaluated(ZRV2_idimension_system* s, int kind = kEvaluationEvaluate) {
    s->evaluation_kind = kind;
    ZRV2_g_node* nodes[1] = {nullptr};
    s->evaluation_request->assign(0, 1, nodes);
    s->balance_valid = 1;
    s->freedoms_valid = 1;
    s->change_state = kChangeNone;
  }
};

TEST_F(SystemResetTest, ResetArgumentsChooseWhatIsForgotten) {
  struct Case {
    int drop_f, drop_caches, forget, clear_notes;
    bool kind_forgotten;
    bool note_cleared;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, false},
      {0, 1, 0, 0, false, false},
      {0, 0, 1, 0, true, false},
      {0, 0, 1, 1, true, true},
      {0, 0, 0, 1, false, false},  // clearing notes only counts with forgetting
      {1, 1, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = point(root());
    ZRV2_g_node* b = point(root());
    ZRV2_d_node* d = join(a, b);
    mark_evaluated(root());
    root()->change_state = kChangeReEvaluateNotes;
    d->change_code = 0;
    root()->reset(c.drop_f, c.drop_caches, c.forget, c.clear_notes);
    // Always: the balance is stale, the notes summary is recounted and the freedoms are invalid.
    EXPECT_EQ(root()->balance_valid, 0);
    EXPECT_EQ(root()->change_state, kChangeUnknown);
    EXPECT_EQ(root()->freedoms_valid, 0);
    EXPECT_EQ(root()->cache_state, 0);
    EXPECT_EQ(root()->evaluation_kind == kEvaluationNone, c.kind_forgotten) << c.forget;
    EXPECT_EQ(root()->evaluation_request->node_count == 0, c.kind_forgotten);
    EXPECT_EQ(d->change_code == 2, c.note_cleared) << c.forget << c.clear_notes;
    a->erase();
    b->erase();
  }
}

TEST_F(SystemResetTest, ResetDropsAHeldCache) {
  ZRV2_g_node* a = point(root());
  root()->cache_state = 1;
  root()->reset(0, 0, 0, 0);
  EXPECT_EQ(root()->cache_state, 0);
  EXPECT_EQ(a->owner_list, &root()->unknown_list);
}

TEST_F(SystemResetTest, SolvePhaseSetterKeepsThePreviousPhase) {
  ZRV2_idimension_system* s = root();
  EXPECT_EQ(s->set_solve_phase(4), 1);
  EXPECT_EQ(s->set_solve_phase(2), 1);
  EXPECT_EQ(s->solve_phase(), 2);
  EXPECT_EQ(s->previous_solve_phase, 4);
  s->set_phase_idle();
  EXPECT_EQ(s->solve_phase(), 0);
  EXPECT_EQ(s->previous_solve_phase, 2);
}

TEST_F(SystemResetTest, SecondaryCounterIsTheManagersAndMadeOnce) {
  EXPECT_EQ(manager()->secondary_counter, nullptr);
  ZRV2_cyclic_counter* c = root()->secondary_jiggle_counter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, manager()->secondary_counter);
  EXPECT_EQ(c->position, 1);
  EXPECT_EQ(c->period, 11);
  EXPECT_EQ(c->restart_position, 1);
  ZRV2_idimension_system other(manager());
  EXPECT_EQ(other.secondary_jiggle_counter(), c);
  ZRV2_idimension_system orphan(nullptr);
  EXPECT_EQ(orphan.secondary_jiggle_counter()->period, 11);
}

// ---- Undo ----

TEST_F(SystemResetTest, UndoCacheStateTransitions) {
  struct Case {
    int type, cache, previous;
    int cache_after, previous_after;
    bool alternatives_due;
    int output_flag, phase;
  };
  const Case cases[] = {
      {ZRV_UNDO_TO_INITIAL, 1, 0, 2, 1, false, 0, 1},
      {ZRV_UNDO_TO_INITIAL, 3, 1, 2, 3, false, 0, 1},
      {ZRV_UNDO_TO_INITIAL, 2, 3, 3, 2, true, 0, 1},   // toggles back to the state before it
      {ZRV_UNDO_TO_PREVIOUS, 1, 0, 3, 0, false, 1, 4},
      {ZRV_UNDO_TO_PREVIOUS, 2, 1, 3, 1, false, 1, 4},
      {ZRV_UNDO_TO_PREVIOUS, 3, 0, 1, 0, true, 1, 4},
  };
  for (const Case& c : cases) {
    ZRV2_idimension_system* s = root();
    s->cache_state = c.cache;
    s->previous_cache_state = c.previous;
    s->first_alternative_due = 0;
    s->second_alternative_due = 0;
    s->freedoms_valid = 1;
    s->output_flag = 7;
    manager()->checks_numbered = 1;
    s->undo(c.type);
    EXPECT_EQ(s->cache_state, c.cache_after) << c.type << " from " << c.cache;
    EXPECT_EQ(s->previous_cache_state, c.previous_after) << c.type << " from " << c.cache;
    EXPECT_EQ(s->first_alternative_due == 1, c.alternatives_due);
    EXPECT_EQ(s->second_alternative_due == 1, c.alternatives_due);
    EXPECT_EQ(manager()->checks_numbered == 0, c.alternatives_due);
    EXPECT_EQ(s->output_flag, c.output_flag);
    EXPECT_EQ(s->solve_phase(), c.phase);
    EXPECT_EQ(s->freedoms_valid, 0);
    EXPECT_EQ(s->regeneration_routing, 1);
  }
}

TEST_F(SystemResetTest, UndoToInitialWithoutEvaluationForgetsAndStaysAtZero) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root());
  ZRV2_d_node* d = join(a, b);
  mark_evaluated(root());
  a->public_status = G_WELL_DEFINED;
  a->public_status_saved_2 = G_UNDER_DEFINED;
  d->public_status = D_SOLVED;
  d->saved_public_status_2 = D_UNKNOWN;
  root()->undo(ZRV_UNDO_TO_INITIAL);
  EXPECT_EQ(root()->cache_state, 0);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationNone);
  EXPECT_EQ(root()->change_state, kChangeUnknown);
  EXPECT_EQ(a->public_status, G_UNDER_DEFINED);  // the initial statuses are showing
  EXPECT_EQ(d->public_status, D_UNKNOWN);
}

TEST_F(SystemResetTest, AnUnknownUndoTypeRunsOnlyTheTail) {
  root()->cache_state = 1;
  root()->output_flag = 5;
  root()->freedoms_valid = 1;
  root()->undo(7);
  EXPECT_EQ(root()->cache_state, 1);
  EXPECT_EQ(root()->output_flag, 5);
  EXPECT_EQ(root()->freedoms_valid, 0);
}

TEST_F(SystemResetTest, TwoUndosOfOneTypeGiveBackPositionsStatusesAndBits) {
  for (int type : {ZRV_UNDO_TO_INITIAL, ZRV_UNDO_TO_PREVIOUS}) {
    ZRV2_g_node* a = point(root());
    a->move_to_list(&root()->resolved_list, nullptr);
    ZRV2_geometry* geometry = a->geometry_object();
    ZRV2_transform_2d t0, t1;
    t0.set_translation_xy(5.0, 2.0);
    t1.set_translation_xy(-1.0, 3.0);
    geometry->set_transform_record(t0, 0);
    geometry->set_transform_record(t1, 1);
    geometry->set_flag(0, 1);  // undo bit 0x1
    geometry->set_flag(2, 0);  // undo bit 0x4
    a->public_status = G_WELL_DEFINED;
    a->public_status_saved_1 = G_UNDER_DEFINED;
    a->public_status_saved_2 = G_NOT_CHANGED;
    root()->cache_state = 1;

    root()->undo(type);
    if (type == ZRV_UNDO_TO_INITIAL) {
      EXPECT_EQ(a->public_status, G_NOT_CHANGED);
      EXPECT_FALSE(geometry->test_flag(0));  // bits 0x1 and 0x4 exchanged
      EXPECT_TRUE(geometry->test_flag(2));
      EXPECT_NEAR(geometry->record(0).tx, -5.0, 1e-12);
    } else {
      EXPECT_EQ(a->public_status, G_UNDER_DEFINED);
      EXPECT_NEAR(geometry->record(0).tx, 1.0, 1e-12);  // record 0 := inverse(old record 1)
      EXPECT_NEAR(geometry->record(1).tx, -5.0, 1e-12);
    }
    root()->undo(type);
    EXPECT_EQ(a->public_status, G_WELL_DEFINED) << type;
    EXPECT_EQ(a->public_status_saved_1, G_UNDER_DEFINED);
    EXPECT_EQ(a->public_status_saved_2, G_NOT_CHANGED);
    EXPECT_TRUE(geometry->test_flag(0));
    EXPECT_FALSE(geometry->test_flag(2));
    EXPECT_NEAR(geometry->record(0).tx, 5.0, 1e-12) << type;
    EXPECT_NEAR(geometry->record(0).ty, 2.0, 1e-12);
    EXPECT_NEAR(geometry->record(1).tx, -1.0, 1e-12);
    EXPECT_NEAR(geometry->record(1).ty, 3.0, 1e-12);
    a->erase();
  }
}

TEST_F(SystemResetTest, UndoToPreviousAfterUndoToInitialShowsThePreviousState) {
  ZRV2_g_node* a = point(root());
  a->public_status = G_WELL_DEFINED;
  a->public_status_saved_1 = G_UNDER_DEFINED;
  a->public_status_saved_2 = G_NOT_CHANGED;
  root()->cache_state = 1;
  root()->undo(ZRV_UNDO_TO_INITIAL);
  root()->undo(ZRV_UNDO_TO_PREVIOUS);
  EXPECT_EQ(root()->cache_state, 3);
  // The initial state was showing; exchanging with the previous copy now shows the previous state.
  EXPECT_EQ(a->public_status, G_UNDER_DEFINED);
}

TEST_F(SystemResetTest, PositionBitHelpers) {
  ZRV2_g_node* a = point(root());
  ZRV2_geometry* g = a->geometry_object();
  auto bits = [g] { return (g->test_flag(0) ? 1 : 0) | (g->test_flag(1) ? 2 : 0) | (g->test_flag(2) ? 4 : 0); };
  auto set_bits = [g](int v) {
    g->set_flag(0, v & 1);
    g->set_flag(1, (v >> 1) & 1);
    g->set_flag(2, (v >> 2) & 1);
  };
  set_bits(4);
  root()->swap_initial_position_bits();
  EXPECT_EQ(bits(), 1);
  set_bits(4);
  root()->swap_previous_position_bits();
  EXPECT_EQ(bits(), 2);
  set_bits(5);
  root()->copy_current_to_previous_bits();
  EXPECT_EQ(bits(), 7);
  set_bits(1);
  root()->copy_current_to_previous_bits();
  EXPECT_EQ(bits(), 1);
}

}  // namespace

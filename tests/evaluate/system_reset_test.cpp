// Reset, state words and undo of one dimension system.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "numeric/evaluation_call_memory.h"
#include "nodes/ap_node.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// The tests act on root(), the system handed out by the base fixture. Tests that loop over rows on
// the same system set every input they depend on, or erase their nodes, so one row cannot colour
// the next.
class SystemResetTest : public PartitionTest {
 protected:
  // A system that looks evaluated: kind, request, balance, freedoms and notes set.
  void mark_evaluated(ZRV2_idimension_system* s, int kind = kEvaluationEvaluate) {
    s->evaluation_kind = kind;
    ZRV2_g_node* nodes[1] = {nullptr};
    // One null node is enough here: it makes the request's count() non-zero, so a later count of 0
    // shows that the request was forgotten.
    s->evaluation_request->store(0, 1, nodes);
    s->balance_valid = 1;
    s->freedoms_valid = 1;
    s->change_state = kChangeNone;
  }
};

TEST_F(SystemResetTest, ResetArgumentsChooseWhatIsForgotten) {
  struct Case {
    // Same order as the arguments of reset(), so a row reads like the call it makes.
    int drop_f, drop_caches, forget, clear_notes;
    bool kind_forgotten;
    bool note_cleared;
  };
  // Rows three and four separate the last two arguments: {0, 0, 1, 0} forgets the kind and request
  // but leaves the note, while {0, 0, 1, 1} loses both. The row {0, 0, 0, 1} changes neither,
  // which shows that clear_notes depends on forget.
  const Case cases[] = {
      {0, 0, 0, 0, false, false}, {0, 1, 0, 0, false, false}, {0, 0, 1, 0, true, false},
      {0, 0, 1, 1, true, true},   {0, 0, 0, 1, false, false},  // clearing notes only counts with forgetting
      {1, 1, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = point(root());
    ZRV2_g_node* b = point(root());
    ZRV2_d_node* d = join(a, b);
    mark_evaluated(root());
    // Overrides the kChangeNone left by mark_evaluated, so the reset starts from a state that
    // still has note work pending and must end at kChangeUnknown.
    root()->change_state = kChangeReEvaluateNotes;
    // Starts at 0 so that a 2 after the call can only come from the reset clearing the note.
    d->change_code = 0;
    root()->reset(c.drop_f, c.drop_caches, c.forget, c.clear_notes);
    // Always: the balance is stale, the notes summary is recounted and the freedoms are invalid.
    EXPECT_EQ(root()->balance_valid, 0);
    EXPECT_EQ(root()->change_state, kChangeUnknown);
    EXPECT_EQ(root()->freedoms_valid, 0);
    EXPECT_EQ(root()->cache_state, 0);
    // Comparing two booleans lets one line check both outcomes: the kind must be gone in
    // forgetting rows and must still be there in the others.
    EXPECT_EQ(root()->evaluation_kind == kEvaluationNone, c.kind_forgotten) << c.forget;
    EXPECT_EQ(root()->evaluation_request->count() == 0, c.kind_forgotten);
    EXPECT_EQ(d->change_code == 2, c.note_cleared) << c.forget << c.clear_notes;
    a->erase();
    b->erase();
  }
}

// All four arguments are 0, drop_caches included, and the cache state must still fall from 1 to 0:
// giving up a held cache does not depend on the arguments.
TEST_F(SystemResetTest, ResetDropsAHeldCache) {
  ZRV2_g_node* a = point(root());
  root()->cache_state = 1;
  root()->reset(0, 0, 0, 0);
  EXPECT_EQ(root()->cache_state, 0);
  // Lists are told apart by address; after the reset the point must belong to the unknown list of
  // this very system.
  EXPECT_EQ(a->owner_list, &root()->unknown_list);
}

// Each change of phase moves the old value into previous_solve_phase: 4 then 2 leaves 4 behind,
// and going idle counts as a change too, so the phase becomes 0 and 2 is remembered.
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
  // The counter is made on demand: the manager holds none until a system first asks for it.
  EXPECT_EQ(manager()->secondary_counter, nullptr);
  ZRV2_cyclic_counter* c = root()->secondary_jiggle_counter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, manager()->secondary_counter);
  EXPECT_EQ(c->position, 1);
  EXPECT_EQ(c->period, 11);
  EXPECT_EQ(c->restart_position, 1);
  // A second system on the same manager must get the same pointer, so the systems share one
  // counter position instead of each starting its own.
  ZRV2_idimension_system other(manager());
  EXPECT_EQ(other.secondary_jiggle_counter(), c);
  // A system without a manager has nowhere shared to look, yet it must still return a usable
  // counter with the same period.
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
  // Undo to initial enters state 2 and records the state it left, so 1 gives 2 with previous 1;
  // when already in 2 it swaps the two, so (2, 3) gives (3, 2). Undo to previous enters state 3
  // and leaves the previous state alone; when already in 3 it goes to 1. Only the toggling rows, 2
  // to 3 and 3 to 1, make the alternatives due and clear checks_numbered. The output flag and
  // phase follow the type alone: 0 and 1 for initial, 1 and 4 for previous.
  const Case cases[] = {
      {ZRV_UNDO_TO_INITIAL, 1, 0, 2, 1, false, 0, 1},  {ZRV_UNDO_TO_INITIAL, 3, 1, 2, 3, false, 0, 1},
      {ZRV_UNDO_TO_INITIAL, 2, 3, 3, 2, true, 0, 1},  // toggles back to the state before it
      {ZRV_UNDO_TO_PREVIOUS, 1, 0, 3, 0, false, 1, 4}, {ZRV_UNDO_TO_PREVIOUS, 2, 1, 3, 1, false, 1, 4},
      {ZRV_UNDO_TO_PREVIOUS, 3, 0, 1, 0, true, 1, 4},
  };
  for (const Case& c : cases) {
    ZRV2_idimension_system* s = root();
    s->cache_state = c.cache;
    s->previous_cache_state = c.previous;
    // The due flags start at 0 and checks_numbered at 1, the opposite of what a toggling row
    // leaves, so a row that should not touch them is caught if it does.
    s->first_alternative_due = 0;
    s->second_alternative_due = 0;
    s->freedoms_valid = 1;
    // 7 is neither of the expected results, so undo has to write the flag for both types.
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
  // This sets the kind and request but not cache_state, so the undo finds evaluation data without
  // a held cache and must stay at 0 instead of moving to 2.
  mark_evaluated(root());
  a->public_status = G_WELL_DEFINED;
  // The copies ending in 2 hold the initial statuses, which an undo to initial brings forward; the
  // copies ending in 1 belong to undo to previous.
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

// 7 matches neither undo type, so no state transition happens and no output flag is written, but
// the freedoms are still invalidated because that step is common to all types.
TEST_F(SystemResetTest, AnUnknownUndoTypeRunsOnlyTheTail) {
  root()->cache_state = 1;
  root()->output_flag = 5;
  root()->freedoms_valid = 1;
  root()->undo(7);
  EXPECT_EQ(root()->cache_state, 1);
  EXPECT_EQ(root()->output_flag, 5);
  EXPECT_EQ(root()->freedoms_valid, 0);
}

// Undo works by exchange, so repeating it must restore everything. The cache state takes the same
// round trip: 1 to 2 to 1 for initial, 1 to 3 to 1 for previous.
TEST_F(SystemResetTest, TwoUndosOfOneTypeGiveBackPositionsStatusesAndBits) {
  for (int type : {ZRV_UNDO_TO_INITIAL, ZRV_UNDO_TO_PREVIOUS}) {
    ZRV2_g_node* a = point(root());
    a->move_to_list(&root()->resolved_list, nullptr);
    ZRV2_geometry* geometry = a->geometry_object();
    ZRV2_transform_2d t0, t1;
    // Pure translations make the inverses easy to read: the inverse of (5, 2) is (-5, -2) and that
    // of (-1, 3) is (1, -3).
    t0.set_translation_xy(5.0, 2.0);
    t1.set_translation_xy(-1.0, 3.0);
    geometry->set_transform_record(t0, 0);
    geometry->set_transform_record(t1, 1);
    // The two bits start different, since exchanging equal bits would leave nothing to see.
    geometry->set_flag(0, 1);  // undo bit 0x1
    geometry->set_flag(2, 0);  // undo bit 0x4
    // Three different statuses show which saved copy was exchanged with the public one.
    a->public_status = G_WELL_DEFINED;
    a->public_status_saved_1 = G_UNDER_DEFINED;
    a->public_status_saved_2 = G_NOT_CHANGED;
    // A held cache is needed for undo to initial to reach the resolved list, where this point
    // lies; with state 0 it would handle the unknown list only.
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
    // For undo to previous the records now hold (1, -3) and (-5, -2). Inverting and crossing them
    // again gives (5, 2) in record 0 and (-1, 3) in record 1, the starting values.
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

// A node kind with its own undo exchanges, as the spline, conic and variable kinds have: it counts
// the calls of its two slots and also runs the base exchange of the geometry.
class UndoSlotNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // Despite its name this slot is the one an undo to initial runs. The base call must stay, as it
  // is what moves the geometry back.
  int get_geometry_value_1() override {
    ++initial_calls;
    return ZRV2_g_node::get_geometry_value_1();
  }
  // The counterpart run by an undo to previous, counted separately so a call to the wrong slot
  // shows up.
  int get_geometry_value_2() override {
    ++previous_calls;
    return ZRV2_g_node::get_geometry_value_2();
  }
  int initial_calls = 0;
  int previous_calls = 0;
};

// Undo reaches every node of the three g lists through its own slots, internal kinds included (a
// variable keeps its value in its node), once per node; the geometry still moves back.
TEST_F(SystemResetTest, UndoGoesThroughTheNodeSlotsOfEveryList) {
  struct Case {
    int type;
    int cache_state;
  };
  const Case cases[] = {{ZRV_UNDO_TO_INITIAL, 1}, {ZRV_UNDO_TO_INITIAL, 0}, {ZRV_UNDO_TO_PREVIOUS, 1}};
  for (const Case& c : cases) {
    // Packs both columns into one number for failure messages; the last digit is the cache state.
    SCOPED_TRACE(c.type * 10 + c.cache_state);
    auto make = [&](ZRV2_node_list* list, int kind, void* pointer) {
      // Each node is created on the unknown list with the system's own counts and only then moved
      // to its target list.
      auto* g = new UndoSlotNode(pointer, &root()->unknown_list, kind, &root()->counts, ctx(), 0, 0, 0, 0);
      g->move_to_list(list, nullptr);
      return g;
    };
    UndoSlotNode* unknown = make(&root()->unknown_list, kGKindPoint, app.add_point(0, 0));
    UndoSlotNode* resolved = make(&root()->resolved_list, kGKindPoint, app.add_point(0, 0));
    UndoSlotNode* unresolved = make(&root()->unresolved_list, kGKindPoint, app.add_point(0, 0));
    // A number has no application geometry behind it, hence the null pointer; the undo must still
    // call its slot.
    UndoSlotNode* number = make(&root()->resolved_list, kGKindNumber, nullptr);
    ZRV2_transform_2d moved;
    moved.set_translation_xy(5.0, 2.0);
    resolved->geometry_object()->set_transform_record(moved, 0);
    root()->cache_state = c.cache_state;

    root()->undo(c.type);
    // Without an evaluation held only the unknown list goes back.
    const int listed = c.type == ZRV_UNDO_TO_INITIAL && c.cache_state == 0 ? 0 : 1;
    // In the row with undo to initial and cache state 0, the unknown node expects one call and the
    // other three none; in the remaining rows all four expect exactly one.
    for (UndoSlotNode* g : {unknown, resolved, unresolved, number}) {
      const int want = g == unknown ? 1 : listed;
      EXPECT_EQ(c.type == ZRV_UNDO_TO_INITIAL ? g->initial_calls : g->previous_calls, want);
      // One undo runs one slot per node, so the other counter has to stay at 0.
      EXPECT_EQ(c.type == ZRV_UNDO_TO_INITIAL ? g->previous_calls : g->initial_calls, 0);
    }
    if (listed == 1) {
      // Undo to initial inverts record 0 in place, while undo to previous puts the inverse of the
      // old record 0 into record 1, so the same -5 is found in different records.
      if (c.type == ZRV_UNDO_TO_INITIAL) EXPECT_NEAR(resolved->geometry_object()->record(0).tx, -5.0, 1e-12);
      else EXPECT_NEAR(resolved->geometry_object()->record(1).tx, -5.0, 1e-12);
    }
    for (UndoSlotNode* g : {unknown, resolved, unresolved, number}) g->erase();
    root()->cache_state = 0;
  }
}

// Mixing the types does not toggle back. The first undo shows G_NOT_CHANGED and stores
// G_WELL_DEFINED in the initial copy; the second exchanges with the other copy and shows
// G_UNDER_DEFINED, with the cache state going 1, 2, 3.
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
  // Packs flags 0, 1 and 2 into one value with weights 1, 2 and 4, so each expectation below reads
  // as a bit mask.
  auto bits = [g] { return (g->test_flag(0) ? 1 : 0) | (g->test_flag(1) ? 2 : 0) | (g->test_flag(2) ? 4 : 0); };
  auto set_bits = [g](int v) {
    g->set_flag(0, v & 1);
    g->set_flag(1, (v >> 1) & 1);
    g->set_flag(2, (v >> 2) & 1);
  };
  // The initial swap exchanges 0x4 with 0x1, so 4 becomes 1; the previous swap below exchanges 0x4
  // with 0x2, so 4 becomes 2.
  set_bits(4);
  root()->swap_initial_position_bits();
  EXPECT_EQ(bits(), 1);
  set_bits(4);
  root()->swap_previous_position_bits();
  EXPECT_EQ(bits(), 2);
  // 5 is 0x4 plus 0x1. Copying 0x4 onto 0x2 gives 7, with 0x1 taking no part; starting from 1
  // there is nothing to copy and the value stays 1.
  set_bits(5);
  root()->copy_current_to_previous_bits();
  EXPECT_EQ(bits(), 7);
  set_bits(1);
  root()->copy_current_to_previous_bits();
  EXPECT_EQ(bits(), 1);
}

}  // namespace

// ---- List ordering before a compute pass ----

TEST_F(SystemResetTest, CheapReinitialisationOnlyForReEvaluatedCachesWhenAllowed) {
  struct Case {
    int kind, phase, cache;
    unsigned char byte;
    bool cheap;
  };
  // All conditions must hold together: a suitable kind, a later compute phase, a non-zero cache
  // state and the context's permission. Each refused row differs from the first row in a single
  // column, so it tests one condition alone.
  const Case cases[] = {
      {kEvaluationEvaluate, 4, 1, 1, true},
      {kEvaluationDynamic, 5, 2, 1, true},
      {kEvaluationReEvaluateAfterMove, 8, 3, 1, true},
      {kEvaluationMove, 4, 1, 1, false},        // never after a move-and-evaluate
      {kEvaluationReEvaluate, 4, 1, 1, false},  // nor a re-evaluation prepared with kind 2
      {kEvaluationEvaluate, 2, 1, 1, false},    // first compute phases
      {kEvaluationEvaluate, 4, 0, 1, false},    // nothing cached
      {kEvaluationEvaluate, 4, 1, 0, false},    // the context does not allow it
  };
  for (const Case& c : cases) {
    root()->evaluation_kind = c.kind;
    root()->set_solve_phase(c.phase);
    root()->cache_state = c.cache;
    ctx()->resort_cheaply = c.byte;
    EXPECT_EQ(root()->cheap_reinitialisation_allowed(), c.cheap) << c.kind << " " << c.phase << " " << c.cache;
  }
  // The last row leaves a cache state of 1, which is taken back before the fixture is torn down.
  root()->cache_state = 0;
}

TEST_F(SystemResetTest, SortForComputeCopiesStateBitAndResetsUnresolvedStatuses) {
  ZRV2_g_node* flagged = point(root());
  ZRV2_g_node* plain = point(root());
  ZRV2_g_node* waiting = point(root(), 3, 0);
  waiting->move_to_list(&root()->unresolved_list, nullptr);
  waiting->set_status(UNRESOLVED, 0);
  // Bit 0x2 is the source and 0x4 the target of the copy. This point has only the source set and
  // must gain 0x4; the next has only the target set and must lose it.
  flagged->geometry_object()->set_flag(1, 1);  // 0x2
  plain->geometry_object()->set_flag(2, 1);    // 0x4, to be cleared
  EXPECT_EQ(root()->sort_lists_for_compute(0), 1);
  EXPECT_NE(flagged->geometry_object()->flag_word() & 0x4u, 0u);
  EXPECT_EQ(plain->geometry_object()->flag_word() & 0x4u, 0u);
  EXPECT_EQ(waiting->status, UNRESOLVED);
}

// A node whose resolution method is scripted, for the chain tests.
class MethodNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // Method 4 once `watched` (when given) is inactive, else `method`.
  int find_resolution_method(ZRV2_g_node** = nullptr, ZRV2_stack<ZRV2_h_node>* = nullptr, int = 1) override {
    // The answer can change during a search: setting the watched link aside makes the node
    // placeable, which lets a test see the order in which links are tried. The arguments are
    // ignored.
    return watched != nullptr && !watched->is_active() ? 4 : method;
  }
  int method = 0;
  // Null means the node gives the same answer whatever happens to its links.
  ZRV2_h_node* watched = nullptr;
};

class ResetChainTest : public SystemResetTest {
 protected:
  MethodNode* node(int kind, void* pointer, int method) {
    auto* g = new MethodNode(pointer, &root()->unknown_list, kind, &root()->counts, ctx(), 0, 0, 0, 0);
    g->method = method;
    return g;
  }
  // The node must be one of the two ends of the constraint: anything that is not the first end is
  // answered with the second link.
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
    return d->first_end_node() == g ? d->first_link() : d->second_link();
  }
};

TEST_F(ResetChainTest, ChainMemberNeedsOneDistanceToAPointAndPassingOtherLinks) {
  MethodNode* member = node(kGKindLine, app.add_line(0, 0, 1, 0), 0);
  MethodNode* end = node(kGKindPoint, app.add_point(0, 0), 0);
  // Method 4 marks this line as placeable, so the ANGLE link to it passes and the single DISTANCE
  // to a point completes the conditions.
  MethodNode* placed = node(kGKindLine, app.add_line(0, 1, 1, 0), 4);
  join(member, end, DISTANCE);
  ZRV2_d_node* angle = join(member, placed, ANGLE);
  EXPECT_TRUE(root()->is_chain_member(member));
  // Every link the tests deactivated is active again.
  EXPECT_TRUE(angle->first_link()->is_active());
  EXPECT_TRUE(angle->second_link()->is_active());
  // A second DISTANCE to a point breaks it.
  join(member, node(kGKindPoint, app.add_point(2, 0), 0), DISTANCE);
  EXPECT_FALSE(root()->is_chain_member(member));
}

TEST_F(ResetChainTest, ChainMemberRefusals) {
  MethodNode* fixed = node(kGKindLine, app.add_line(0, 0, 1, 0), 0);
  // The line also gets its one DISTANCE to a point, so the fixity is what causes the refusal.
  fixed->fixity = kFixityFixed;
  join(fixed, node(kGKindPoint, app.add_point(0, 0), 0), DISTANCE);
  EXPECT_FALSE(root()->is_chain_member(fixed));
  EXPECT_FALSE(root()->is_chain_member(node(kGKindLine, app.add_line(0, 2, 1, 0), 0)));  // no constraints
  EXPECT_FALSE(root()->is_chain_member(nullptr));
  // A non-DISTANCE constraint to geometry that resolution cannot place by method 4 fails.
  MethodNode* member = node(kGKindLine, app.add_line(0, 3, 1, 0), 0);
  // The required DISTANCE is present; it is the ANGLE to a line answering method 2 that makes the
  // member fail.
  join(member, node(kGKindPoint, app.add_point(0, 3), 0), DISTANCE);
  join(member, node(kGKindLine, app.add_line(0, 4, 1, 0), 2), ANGLE);
  EXPECT_FALSE(root()->is_chain_member(member));
}

TEST_F(ResetChainTest, LinkPassesThroughGeometryPlacedOnceItsOwnLinksPass) {
  // a -ANGLE- b -ANGLE- c: b becomes placeable (method 4) only once its link to c passed and was
  // set aside; the test of the link a->b recurses into b's other links.
  MethodNode* a = node(kGKindLine, app.add_line(0, 0, 1, 0), 0);
  MethodNode* b = node(kGKindLine, app.add_line(0, 1, 1, 0), 0);
  MethodNode* c = node(kGKindLine, app.add_line(0, 2, 1, 0), 4);
  ZRV2_d_node* ab = join(a, b, ANGLE);
  ZRV2_d_node* bc = join(b, c, ANGLE);
  // The search from a reaches b, which answers 0 at first. It then tries b's link to c, which
  // passes because c answers 4; with that link set aside b answers 4 as well, and the link from a
  // passes.
  b->watched = link_at(bc, b);
  EXPECT_TRUE(root()->chain_link_passes(link_at(ab, a)));
  // The search deactivates links only for its own duration, so both must be active again when it
  // returns.
  EXPECT_TRUE(link_at(bc, b)->is_active());
  EXPECT_TRUE(link_at(ab, a)->is_active());
  c->method = 2;  // now nothing below b can be placed
  EXPECT_FALSE(root()->chain_link_passes(link_at(ab, a)));
  // A chain deeper than five links fails even when its end is placed.
  std::vector<MethodNode*> chain{node(kGKindLine, app.add_line(0, 10, 1, 0), 0)};
  std::vector<ZRV2_d_node*> joins;
  for (int i = 1; i <= 6; ++i) {
    chain.push_back(node(kGKindLine, app.add_line(0, 10.0 + i, 1, 0), i == 6 ? 4 : 0));
    joins.push_back(join(chain[i - 1], chain[i], ANGLE));
  }
  EXPECT_FALSE(root()->chain_link_passes(link_at(joins[0], chain[0])));
  // A refused search must put its links back just as a successful one does.
  for (ZRV2_d_node* d : joins) EXPECT_TRUE(d->first_link()->is_active() && d->second_link()->is_active());
  // The last link leads straight to chain[6], so it passes without any further search.
  EXPECT_TRUE(root()->chain_link_passes(link_at(joins[5], chain[5])));
}

// ---- List helper passes ----

TEST_F(SystemResetTest, PublicStatusClearingReachesGeometryAndConstraintLists) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  b->move_to_list(&root()->resolved_list, nullptr);
  ZRV2_d_node* d = join(a, b);
  // Built directly on the internal constraint list instead of through join(), so the clearing pass
  // has to visit that list too.
  ZRV2_d_node* kit = new ZRV2_d_node(nullptr, a, b, &root()->internal_d_list, DISTANCE, nullptr, 0);
  // The status words are spread over the nodes: a sets the first two and b the third, and likewise
  // d and kit, so skipping a word or a list leaves a trace.
  a->public_status = a->public_status_saved_1 = G_WELL_DEFINED;
  b->public_status_saved_2 = G_UNDER_DEFINED;
  d->public_status = d->saved_public_status = D_SOLVED;
  kit->saved_public_status_2 = D_OVER_DEFINED;
  root()->clear_public_statuses();
  EXPECT_EQ(a->public_status + a->public_status_saved_1 + a->public_status_saved_2, 0);
  EXPECT_EQ(b->public_status_saved_2, 0);
  EXPECT_TRUE(d->is_all_unknown());
  EXPECT_TRUE(kit->is_all_unknown());
  // The casts choose between the overloads; a null node of either type must read as status 0.
  EXPECT_EQ(ZRV2_idimension_system::public_status_of(static_cast<ZRV2_v_node*>(nullptr)), 0);
  EXPECT_EQ(ZRV2_idimension_system::public_status_of(static_cast<ZRV2_g_node*>(nullptr)), 0);
}

TEST_F(SystemResetTest, SavedStatePassesRoundTrip) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  a->set_status(UNDER_DEF, 0);
  d->set_status(RESOLVED, 0);
  root()->save_node_states();
  a->set_status(WELL_DEF, 0);
  d->set_status(OVER_DEF, 0);
  // The swap exchanges current and saved states: UNDER_DEF and RESOLVED come back while WELL_DEF
  // and OVER_DEF take their place in the saved copy, ready for the second swap.
  root()->swap_node_states_1();
  EXPECT_EQ(a->status, UNDER_DEF);
  EXPECT_EQ(d->status, RESOLVED);
  root()->swap_node_states_1();  // twice gives the state back
  EXPECT_EQ(a->status, WELL_DEF);
  EXPECT_EQ(d->status, OVER_DEF);
}

TEST_F(SystemResetTest, StateFlagPassesAndConstraintFlagReset) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  ZRV2_geometry* g = a->geometry_object();
  // Flag 1 is mask 0x2; the update copies it to 0x4, so both bits of 0x6 are then set.
  g->set_flag(1, 1);
  root()->update_status_bits();
  EXPECT_EQ(g->flag_word() & 0x6u, 0x6u);
  // Adds the remaining bit, so all three state bits are set before the clearing pass.
  g->set_flag(0, 1);
  root()->clear_state_flags();
  EXPECT_EQ(g->flag_word() & 0x7u, 0u);
  // Setting bit 2 along with bits 0 and 1 shows that the reset masks out two bits and does not
  // wipe the whole word.
  d->flags |= 0x7u;
  root()->reset_constraint_flags();
  EXPECT_EQ(d->flags & 0x7u, 0x4u);  // only the per-evaluation bits 0 and 1 go
}

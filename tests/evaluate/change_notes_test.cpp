// Change notes of a dimension system: noting a change on value and geometry nodes, the one-word
// summary with its recount, the downgrade of a reusable incremental state, and the consumption of
// the notes after re-evaluations, discarded evaluations and full evaluations.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "numeric/equation.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// The two persistences a note can carry. A node without a note holds 2 in the same field, which is
// the value the tests below expect after notes are cleared or refused.
constexpr int kReEval = CHANGED_UNTIL_RE_EVALUATE;
constexpr int kEval = CHANGED_UNTIL_EVALUATE;

// Three distances, a radius, an equation and a resolved point in the root system, none holding a
// note, with the summary known to be 0.
class ChangeNotesTest : public ::testing::Test {
 protected:
  // Builds the model through the manager where it can. The distances match the 3-4-5 position of
  // the two points and the radius matches the circle, so the model is consistent from the start.
  ChangeNotesTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    ZRV2_manager* m = system->manager;
    zrv_test::FakeGeometry* a = app.add_point(0, 0);
    zrv_test::FakeGeometry* b = app.add_point(3, 4);
    zrv_test::FakeGeometry* c = app.add_circle(0, 0, 2);
    pa = m->add_g(a, 0);
    pb = m->add_g(b, 0);
    pc = m->add_g(c, 0);
    s = m->root_system;
    for (ZRV2_d_node*& x : d) x = m->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb, 0);
    r = m->add_r(app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
    // Made directly on the resolved list, because no evaluation runs here that would put a node
    // there.
    resolved = new ZRV2_g_node(app.add_point(1, 1), &s->resolved_list, kGKindPoint, &s->counts, m->context, 0, 0, 0, 0);
    e = new ZRV2_e_node(&s->e_list, 1.0);
    e->mark_pool = &m->context->flag_pool;
    // A recount leaves a known summary alone, so the summary is set to unknown first. With no
    // notes on the nodes the recount then gives kChangeNone.
    s->change_state = kChangeUnknown;
    s->recount_change_state();
    // Drops what building the model reported, so that a test counts only the reports it causes
    // itself.
    app.clear_reports();
  }
  // The body of a destructor runs before the members go, so the system is deleted while the
  // application it is registered with still exists. Its storage is a member of the fixture, hence
  // no delete expression.
  ~ChangeNotesTest() override { ZRV_delete_dimension_system(system); }
  // The cast holds only for nodes whose geometry came from the fake application, as it does for
  // the nodes made in this fixture.
  static zrv_test::FakeGeometry* geometry_of(ZRV2_g_node* g) {
    return static_cast<zrv_test::FakeGeometry*>(g->application_pointer());
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_idimension_system* s = nullptr;
  ZRV2_g_node* pa = nullptr;
  ZRV2_g_node* pb = nullptr;
  ZRV2_g_node* pc = nullptr;
  ZRV2_g_node* resolved = nullptr;
  ZRV2_d_node* d[3] = {nullptr, nullptr, nullptr};
  ZRV2_r_node* r = nullptr;
  ZRV2_e_node* e = nullptr;
};

}  // namespace

TEST_F(ChangeNotesTest, FixtureStartsWithoutNotes) {
  for (ZRV2_d_node* x : d) ASSERT_NE(x, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(s->change_state, kChangeNone);
}

// Checks the running summary against one counted afresh from the nodes. They differ when a node
// changes its kind of note: one word cannot tell whether another node still holds the old kind, so
// the summary falls back to unknown. Noting node 0 until evaluate and then until re-evaluate gives
// unknown, and the recount finds only the re-evaluate note. If node 1 still holds an evaluate
// note, the recount finds both kinds.
TEST_F(ChangeNotesTest, NotesFoldIntoTheSummary) {
  // A note is (node index, persistence): 0-2 the distances, 3 the radius, 4 the equation, 5 the point.
  struct Note {
    int node;
    int persistence;
  };
  struct Case {
    const char* name;
    std::vector<Note> notes;
    int summary;
    int recounted;  // the summary the nodes give when counted afresh
  };
  const Case cases[] = {
      {"one until evaluate", {{0, kEval}}, kChangeEvaluateNotes, kChangeEvaluateNotes},
      {"one until re-evaluate", {{3, kReEval}}, kChangeReEvaluateNotes, kChangeReEvaluateNotes},
      {"both kinds on two nodes", {{0, kEval}, {4, kReEval}}, kChangeBothNotes, kChangeBothNotes},
      {"geometry and value node", {{5, kReEval}, {1, kEval}}, kChangeBothNotes, kChangeBothNotes},
      {"repeat changes nothing", {{0, kEval}, {0, kEval}}, kChangeEvaluateNotes, kChangeEvaluateNotes},
      {"re-noted with the other kind", {{0, kEval}, {0, kReEval}}, kChangeUnknown, kChangeReEvaluateNotes},
      {"re-noted beside both kinds",
       {{0, kEval}, {1, kEval}, {2, kReEval}, {0, kReEval}},
       kChangeUnknown,
       kChangeBothNotes},
      {"geometry re-noted", {{5, kReEval}, {5, kEval}}, kChangeUnknown, kChangeEvaluateNotes},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both steps are needed: the first takes the notes of the previous case off the nodes, the
    // second gives the fold a known summary to start from.
    s->clear_change_notes(0);
    s->change_state = kChangeNone;
    for (const Note& n : k.notes) {
      if (n.node < 3) s->note_changed_d(d[n.node], n.persistence);
      if (n.node == 3) s->note_changed_r(r, n.persistence);
      if (n.node == 4) s->note_changed(e, n.persistence);
      // The point noted here is pa, not the resolved node of the fixture.
      if (n.node == 5) s->note_changed_g(pa, n.persistence);
    }
    EXPECT_EQ(s->change_state, k.summary);
    // Without this a summary that is already known would be kept, and the check below would only
    // repeat the one above.
    s->change_state = kChangeUnknown;
    s->recount_change_state();
    EXPECT_EQ(s->change_state, k.recounted);
  }
}

TEST_F(ChangeNotesTest, NodeKeepsItsPersistenceAndReportsItsStatusOnce) {
  d[0]->public_status = D_SOLVED;
  s->note_changed_d(d[0], kEval);
  EXPECT_EQ(d[0]->change_code, kEval);
  ASSERT_EQ(app.d_statuses.size(), 1u);  // the public status goes to unknown
  EXPECT_EQ(app.d_statuses[0].old_status, D_SOLVED);
  EXPECT_EQ(app.d_statuses[0].new_status, D_UNKNOWN);
  EXPECT_EQ(d[0]->public_status, D_UNKNOWN);
  // The status is put back by hand so that a second report would have a change to tell. The count
  // staying at 1 shows that a repeated note stops before it touches the status.
  d[0]->public_status = D_SOLVED;
  s->note_changed_d(d[0], kEval);
  EXPECT_EQ(app.d_statuses.size(), 1u);
  s->note_changed_g(pb, kReEval);
  EXPECT_EQ(pb->change_persistence, kReEval);
  // The second distance ends at pb, yet it has no note: noting a geometry does not spread to the
  // dimensions on it.
  EXPECT_EQ(d[1]->change_code, 2);
}

// States 1, 2 and 3 end as 2, while 0 and 4 stay as they are. A note must therefore never raise a
// state of 0 to 2.
TEST_F(ChangeNotesTest, NoteDowngradesOnlyAReusableIncrementalState) {
  const int before[] = {0, 1, 2, 3, 4};
  const int after[] = {0, 2, 2, 2, 4};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(before[i]);
    // The equation still carries the note of the previous round. Left there, the next note would
    // count as a repeat and leave the incremental state alone, so the downgrade would go untested.
    s->clear_change_notes(0);
    s->incremental_state = before[i];
    s->note_changed(e, kReEval);
    EXPECT_EQ(s->incremental_state, after[i]);
    // A repeated note leaves even a fresh reusable state alone.
    s->incremental_state = 1;
    s->note_changed(e, kReEval);
    EXPECT_EQ(s->incremental_state, 1);
  }
}

TEST_F(ChangeNotesTest, IgnoredDuringAutomaticDimensioningAndForBadInput) {
  s->evaluation_kind = kEvaluationAutodimension;
  s->incremental_state = 1;
  s->note_changed_d(d[0], kEval);
  s->note_changed_g(pa, kReEval);
  EXPECT_EQ(d[0]->change_code, 2);
  EXPECT_EQ(pa->change_persistence, 2);
  EXPECT_EQ(s->change_state, kChangeNone);
  EXPECT_EQ(s->incremental_state, 1);

  // Notes are accepted again from here on, so the refusals below come from the arguments alone: a
  // persistence that is neither of the two kinds, or a null node.
  s->evaluation_kind = kEvaluationNone;
  s->note_changed_d(d[0], 7);
  s->note_changed_g(pa, -1);
  s->note_changed(nullptr, kEval);
  s->note_changed_g(nullptr, kEval);
  EXPECT_EQ(d[0]->change_code, 2);
  EXPECT_EQ(pa->change_persistence, 2);
  EXPECT_EQ(s->change_state, kChangeNone);
  // Covers both halves of the test: a refused note must not report a status change either.
  EXPECT_TRUE(app.d_statuses.empty());
}

TEST_F(ChangeNotesTest, RecountOfEmptySystemKeepsUnknown) {
  // A system with no nodes gives the recount nothing to read, so the summary stays unknown and
  // does not become kChangeNone.
  ZRV2_idimension_system empty(system->manager);
  empty.recount_change_state();
  EXPECT_EQ(empty.change_state, kChangeUnknown);
  // A known summary is not recounted.
  s->note_changed_d(d[0], kEval);
  // Deliberately at odds with the evaluate note on d[0]. A recount that ran would correct it, so
  // the value surviving shows the early return.
  s->change_state = kChangeReEvaluateNotes;
  s->recount_change_state();
  EXPECT_EQ(s->change_state, kChangeReEvaluateNotes);
}

// After a re-evaluation only the re-evaluate notes go. A discarded evaluation clears the notes of
// both kinds but leaves the summary unknown and the modified mark set. A full evaluation clears
// the notes, the summary, the mark and the incremental state.
TEST_F(ChangeNotesTest, ConsumingNotesAfterEachKindOfEvaluation) {
  struct Case {
    const char* name;
    int after_re_evaluate;
    int discard;
    int summary;
    int d0_code;  // d[0] was noted until evaluate
    int d1_code;  // d[1] was noted until re-evaluate
    int pa_code;  // pa was noted until re-evaluate
    int incremental;
    bool modified;  // the resolved node's modified mark
  };
  const Case cases[] = {
      {"after re-evaluate", 1, 0, kChangeEvaluateNotes, kEval, 2, 2, 2, true},
      {"discarded", 0, 1, kChangeUnknown, 2, 2, 2, 2, true},
      {"after full evaluation", 0, 0, kChangeNone, 2, 2, 2, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    s->clear_change_notes(0);
    s->change_state = kChangeNone;
    // Starts at 1 and is lowered to 2 by the first note. A final 2 therefore means that the
    // consumption left the state alone, and a 0 that it was reset.
    s->incremental_state = 1;
    s->note_changed_d(d[0], kEval);
    s->note_changed_d(d[1], kReEval);
    s->note_changed_g(pa, kReEval);
    ASSERT_EQ(s->change_state, kChangeBothNotes);
    ASSERT_EQ(s->incremental_state, 2);
    // Set again in each round, since the consumption after a full evaluation takes the mark off.
    s->mark_resolved_modified(1);
    s->consume_change_notes(k.after_re_evaluate, k.discard);
    EXPECT_EQ(s->change_state, k.summary);
    EXPECT_EQ(d[0]->change_code, k.d0_code);
    EXPECT_EQ(d[1]->change_code, k.d1_code);
    EXPECT_EQ(pa->change_persistence, k.pa_code);
    EXPECT_EQ(s->incremental_state, k.incremental);
    EXPECT_EQ((resolved->flags & ZRV2_idimension_system::kModifiedFlag) != 0, k.modified);
  }
}

// Follows one evaluate note through both steps: the re-evaluation must not use it up, because the
// full evaluation it waits for is still to come. With no note left, only_evaluate_notes is false,
// so it does not hold for an empty set of notes.
TEST_F(ChangeNotesTest, ReEvaluationKeepsEvaluateNotesUntilTheFullEvaluation) {
  s->note_changed_d(d[0], kEval);
  EXPECT_TRUE(s->only_evaluate_notes());
  s->consume_change_notes(1, 0);
  EXPECT_EQ(s->change_state, kChangeEvaluateNotes);
  EXPECT_EQ(d[0]->change_code, kEval);
  s->consume_change_notes(0, 0);
  EXPECT_EQ(s->change_state, kChangeNone);
  EXPECT_EQ(d[0]->change_code, 2);
  EXPECT_FALSE(s->only_evaluate_notes());
}

TEST_F(ChangeNotesTest, NothingToConsumeLeavesMarksAndIncrementalState) {
  s->incremental_state = 3;
  s->mark_resolved_modified(1);
  // The same arguments reset the state and the mark when there are notes to consume. Here the
  // summary is kChangeNone, so both survive.
  s->consume_change_notes(0, 0);
  EXPECT_EQ(s->incremental_state, 3);
  EXPECT_NE(resolved->flags & ZRV2_idimension_system::kModifiedFlag, 0u);
  s->mark_resolved_modified(0);
  EXPECT_EQ(resolved->flags & ZRV2_idimension_system::kModifiedFlag, 0u);
}

namespace {

// ---- Quick recomputation ----

TEST_F(ChangeNotesTest, TrialOffsetsCycleOverTheNotedNodesInListOrder) {
  ZRV2_manager* m = system->manager;
  // With the three of the fixture this makes eleven distances to note. The radius is the twelfth
  // noted node and the equation the thirteenth, enough to run past the ten multipliers and start
  // again.
  for (int i = 0; i < 8; ++i)
    m->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, geometry_of(pa), geometry_of(pb)), pa, pb, 0);
  ZRV2_d_node* quiet = m->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, geometry_of(pa), geometry_of(pb)), pa, pb, 0);
  std::vector<ZRV2_v_node*> noted;
  // The expected offsets follow the order of the list, which need not be the order of creation, so
  // the nodes are collected by walking it.
  s->d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v != quiet) noted.push_back(v);
  });
  ASSERT_EQ(noted.size(), 11u);
  noted.push_back(r);
  for (ZRV2_v_node* v : noted) s->note_changed(v, kEval);
  s->note_changed(e, kReEval);
  const double a = m->context->linear_resolution / std::sqrt(m->context->angular_resolution);
  // The multiplier climbs from 1.1 to 2.0 in steps of 0.1 and then wraps: the eleventh distance
  // gets 1.1 again, the radius 1.2 and the equation 1.3. The node without a note takes no step of
  // the cycle, or the radius would be off by one.
  const double n[] = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 1.1, 1.2};
  s->set_trial_offsets(0);
  for (std::size_t i = 0; i < noted.size(); ++i)
    EXPECT_NEAR(noted[i]->dimension_data()->value_offset(), n[i] * 1.92837465 * a, 1e-9) << i;
  EXPECT_NEAR(e->equation->offset, 1.3 * 1.92837465 * a, 1e-9);  // equations come last
  EXPECT_EQ(quiet->dimension_data()->value_offset(), 0.0);       // no note, no offset
  // The other argument takes the offsets away again, back to exactly 0.
  s->set_trial_offsets(1);
  for (ZRV2_v_node* v : noted) EXPECT_EQ(v->dimension_data()->value_offset(), 0.0);
  EXPECT_EQ(e->equation->offset, 0.0);
}

TEST_F(ChangeNotesTest, RecomputeMarkedReleasesUnmarkedResolvedGeometry) {
  resolved->set_status(RESOLVED, 0);
  // Both are cleared so that the ones found afterwards are the work of the pass.
  s->all_computed = 0;
  s->positions_current = 0;
  EXPECT_TRUE(s->recompute_marked());
  EXPECT_EQ(resolved->status, UNDER_DEF);
  EXPECT_EQ(s->all_computed, 1);
  EXPECT_EQ(s->positions_current, 1);
  EXPECT_EQ(s->compute_flag, nullptr);
  EXPECT_EQ(resolved->mark_word, 0u);  // the pass's mark is gone with the pass
  EXPECT_EQ(system->manager->context->flag_pool, 0u);
}

TEST_F(ChangeNotesTest, RecomputeMarkedStopsOnAnAbortBeforeAMarkedNode) {
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  resolved->set_status(RESOLVED, 0);
  // The mark gives the pass a node to compute, and the abort is asked for before it gets there.
  // Without the mark the node would be released, as in the test above.
  resolved->flags |= ZRV2_idimension_system::kRecomputeFlag;
  EXPECT_FALSE(s->recompute_marked());
  EXPECT_EQ(resolved->status, RESOLVED);  // never reached the release of unmarked nodes
  // The flag of the pass is given up on the abort path too.
  EXPECT_EQ(s->compute_flag, nullptr);
}

TEST_F(ChangeNotesTest, RecomputeMarkedWithNothingResolvedTouchesNothing) {
  // This empties the resolved list. The pass then succeeds without claiming that anything was
  // computed, so all_computed keeps its 0.
  resolved->move_to_list(&s->unknown_list, nullptr);
  s->all_computed = 0;
  EXPECT_TRUE(s->recompute_marked());
  EXPECT_EQ(s->all_computed, 0);
}

TEST_F(ChangeNotesTest, QuickRecomputeWithAReusableStateSkipsTheTrialPass) {
  struct Case {
    int incremental_before;
    int incremental_after;
  };
  // 1 and 4 run no trial pass; 3 becomes 0 once every geometry was computed.
  const Case cases[] = {{1, 1}, {3, 0}, {4, 4}};
  for (const Case& c : cases) {
    resolved->set_status(RESOLVED, 0);
    s->note_changed_d(d[0], kEval);
    // Set after the note, because a new note would lower 1 and 3 to 2 and the case would no longer
    // start from its own state.
    s->incremental_state = c.incremental_before;
    EXPECT_EQ(s->quick_recompute(), 1) << c.incremental_before;
    EXPECT_EQ(s->incremental_state, c.incremental_after) << c.incremental_before;
    EXPECT_EQ(d[0]->dimension_data()->value_offset(), 0.0);
  }
}

}  // namespace

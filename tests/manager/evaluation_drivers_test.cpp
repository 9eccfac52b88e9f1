/*
 * Tests how the manager's drivers walk its list of dimension systems, hand each system its share
 * of the nodes, and fold the answers into one evaluation type, move outcome or drag outcome. The
 * systems here are scripted: they solve nothing, append each call to a shared log and return what
 * the test set beforehand. A test creates its partitions, sets their answers, calls a driver on
 * the manager and reads order and arguments from the log. The log keeps growing until it is
 * cleared, so a test that compares the orders of several calls clears it between them.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "numeric/evaluation_call_memory.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// One call of a one-system operation as a scripted system saw it.
struct Call {
  // Letter of the system that took the call; order() strings these together.
  char system;
  char op;  // E evaluate, R re-evaluate, M move, D drag step
  std::vector<ZRV2_g_node*> nodes;
  std::vector<int> types;
  // The pointers as passed, not the nine numbers behind them. The tests therefore compare
  // identity, and a null entry stays visible as null.
  std::vector<const double*> matrices;
  std::vector<double> values;
  // Filled in by re-evaluation alone; the other operations leave it at 0.
  int flag = 0;
  int mode = 0;
  // This and fixed_jiggle are filled in by drag steps alone.
  int dynamic = 0;
  int fixed_jiggle = 0;
};

// A dimension system whose one-system operations answer what the test scripted and record their
// calls; abort_on_call makes the application's abort callback answer "stop" from then on.
class ScriptedSystem : public ZRV2_idimension_system {
 public:
  ScriptedSystem(ZRV2_manager* manager, char name_, std::vector<Call>* log_, zrv_test::FakeApplication* app_)
      : ZRV2_idimension_system(manager), name(name_), log(log_), app(app_) {}

  // Has no result, unlike the other three operations, so a plain evaluate has no way to say that a
  // system was reused.
  void evaluate(int count, ZRV2_g_node* const* nodes, int mode) override { note('E', count, nodes, mode); }
  int re_evaluate(int count, ZRV2_g_node* const* nodes, int flag, int mode) override {
    // The entry is completed through the reference that note returns, at once, before another call
    // can be logged.
    note('R', count, nodes, mode).flag = flag;
    return incremental;
  }
  int move_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices, const double* values,
                        const double*, int mode) override {
    Call& c = note('M', count, nodes, mode);
    // The pointer is tested before each read, so a null array leaves the vector empty, while an
    // array holding null entries gives null elements. The tests rely on telling these apart.
    for (int i = 0; matrices != nullptr && i < count; ++i) c.matrices.push_back(matrices[i]);
    for (int i = 0; values != nullptr && i < count; ++i) c.values.push_back(values[i]);
    return move_outcome;
  }
  int old_transform_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                 const double* values, const int* types, int, int* out, int mode, int fixed_jiggle,
                                 int dynamic, int) override {
    Call& c = note('D', count, nodes, mode);
    for (int i = 0; matrices != nullptr && i < count; ++i) c.matrices.push_back(matrices[i]);
    for (int i = 0; values != nullptr && i < count; ++i) c.values.push_back(values[i]);
    for (int i = 0; types != nullptr && i < count; ++i) c.types.push_back(types[i]);
    c.dynamic = dynamic;
    c.fixed_jiggle = fixed_jiggle;
    if (out != nullptr) *out = drag_failed;
    // Reuse goes back as the return value and failure through out, so a test can script a drag
    // step that is incremental and still fails.
    return incremental;
  }

  char name;
  // Answer of both re-evaluation and drag: 1 counts as incremental, 0 as evaluated anew. Left at 0
  // everywhere, the drivers answer ZRV_FULL_EVAL.
  int incremental = 0;
  // Starts at the best outcome, so a system the test did not script cannot worsen the folded
  // result.
  int move_outcome = ZRV_M_AND_E_SOLVED_EXACTLY;
  int drag_failed = ZRV_DRAG_SUCCEEDED;
  bool abort_on_call = false;

 private:
  // Logs the part that all four operations share and returns the stored entry for the rest. The
  // reference points into the vector, where the next push_back may move the entries, so it must
  // not be kept beyond the current operation.
  Call& note(char op, int count, ZRV2_g_node* const* nodes, int mode) {
    Call c{name, op, {}, {}, {}, {}, 0, mode, 0, 0};
    for (int i = 0; nodes != nullptr && i < count; ++i) c.nodes.push_back(nodes[i]);
    log->push_back(c);
    // Raised after logging, so the system that triggers the abort still appears in order(). The
    // application keeps answering "stop" until a test sets abort_answer back to 0.
    if (abort_on_call) app->abort_answer = 1;
    return log->back();
  }

  // Neither pointer is owned: both objects belong to the fixture and are still alive while its
  // destructor body deletes the handle.
  std::vector<Call>* log;
  zrv_test::FakeApplication* app;
};

// A model whose root and partitions are scripted systems, linked as re-partitioning links them
// (each new partition just before the root). The root holds no geometry, so nothing is re-partitioned.
class EvaluationDriversTest : public ::testing::Test {
 protected:
  // Replaces the manager's own root by a scripted one. The new root is linked first, since
  // link_before needs a neighbour that is already in the list. Once the old root is deleted,
  // root_system must be redirected, or it would keep the address of a deleted system.
  EvaluationDriversTest() {
    // Built by placement new in the fixture's own aligned buffer, which is why it is ended through
    // ZRV_delete_dimension_system and not by a delete expression.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    ZRV2_idimension_system* old_root = m()->root_system;
    root = link_before(new ScriptedSystem(m(), 'R', &log, &app), old_root);
    m()->delete_system(old_root);
    m()->root_system = root;
  }
  ~EvaluationDriversTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  // Puts s directly in front of the given system. If that system was the head, the head must move
  // to s, or a walk from the head would miss it. Starting from the root alone, partition('A')
  // gives A, R and partition('B') then gives A, B, R, which is the "ABR" the tests expect.
  ScriptedSystem* link_before(ScriptedSystem* s, ZRV2_idimension_system* before) {
    s->owner_list = m()->systems;
    s->link_before(before);
    if (m()->systems->head == before) m()->systems->head = s;
    return s;
  }
  // A partition holding one point.
  ScriptedSystem* partition(char name) {
    ScriptedSystem* s = link_before(new ScriptedSystem(m(), name, &log, &app), root);
    point_in(s);
    return s;
  }
  // Creates the node directly in the unknown list and counts of the chosen system instead of going
  // through an add function, so the test decides which partition holds it. The kind alone makes a
  // node a circle here; the application's geometry behind it is still a point.
  ZRV2_g_node* point_in(ZRV2_idimension_system* s, int kind = kGKindPoint) {
    return new ZRV2_g_node(app.add_point(0, 0), &s->unknown_list, kind, &s->counts, m()->context, 0, 0, 0, 0);
  }
  ZRV2_g_node* first_node(ZRV2_idimension_system* s) { return static_cast<ZRV2_g_node*>(s->unknown_list.head); }
  // The systems called, in order, e.g. "ABR".
  std::string order() const {
    std::string out;
    for (const Call& c : log) out += c.system;
    return out;
  }
  void abort_on() { m()->set_option(ZRV_OP_ABORT_ON); }
  // A system whose cached evaluation stands and that holds no notes.
  static void settle(ZRV2_idimension_system* s) {
    // Sets the previous states together with the current ones, so that neither pair shows a trace
    // of earlier work.
    s->cache_state = s->previous_cache_state = 1;
    s->change_state = s->previous_change_state = 0;
  }

  zrv_test::FakeApplication app;  // outlives the handle, which reports erased nodes to it
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  std::vector<Call> log;
  ScriptedSystem* root = nullptr;
};

}  // namespace

// ---- Evaluate ----

TEST_F(EvaluationDriversTest, EvaluateRunsEverySystemInListOrderWithItsShare) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  ZRV2_g_node* ga = first_node(a);
  ZRV2_g_node* gb = first_node(b);
  // Given against the list order and with a null in between: the null is dropped, each partition
  // gets just its own node, and the root, which owns none of them, is still called with an empty
  // share.
  ZRV2_g_node* given[] = {gb, nullptr, ga};
  EXPECT_EQ(m()->evaluate(3, given, ZRV_RELAXATION_SOLVE), ZRV_FULL_EVAL);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);
  ASSERT_EQ(order(), "ABR");
  EXPECT_EQ(log[0].nodes, std::vector<ZRV2_g_node*>{ga});
  EXPECT_EQ(log[1].nodes, std::vector<ZRV2_g_node*>{gb});
  EXPECT_TRUE(log[2].nodes.empty());
  EXPECT_EQ(log[0].mode, ZRV_RELAXATION_SOLVE);
  EXPECT_EQ(m()->whole_model_setup, 1);    // restored after the call
  EXPECT_EQ(m()->context->flag_pool, 0u);  // no mark outlives the call
}

TEST_F(EvaluationDriversTest, EvaluateAbortedAtTheOpeningCallsNoSystem) {
  partition('A');
  abort_on();
  app.abort_answer = 1;
  // Preset to another value, so the later check fails if the aborted driver returns without
  // recording its type.
  m()->last_evaluation_type = ZRV_FULL_EVAL;
  EXPECT_EQ(m()->evaluate(0, nullptr, ZRV_STANDARD_SOLVE), ZRV_EVAL_ABORTED);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_EVAL_ABORTED);
  EXPECT_TRUE(log.empty());
  // The sticky flag is reset by the next driver's opening: with the callback quiet it runs.
  app.abort_answer = 0;
  EXPECT_EQ(m()->evaluate(0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
}

TEST_F(EvaluationDriversTest, AbortAfterASystemStopsTheLoop) {
  ScriptedSystem* a = partition('A');
  partition('B');
  abort_on();
  a->abort_on_call = true;
  EXPECT_EQ(m()->evaluate(0, nullptr, ZRV_STANDARD_SOLVE), ZRV_EVAL_ABORTED);
  // A is logged because its call had begun when the abort was raised; B and the root are not
  // reached.
  EXPECT_EQ(order(), "A");
  EXPECT_EQ(m()->last_evaluation_type, ZRV_EVAL_ABORTED);
}

TEST_F(EvaluationDriversTest, EvaluatePartitionsTakesOnlyTheDistinctSystemsOfThePartitionNodes) {
  ScriptedSystem* a = partition('A');
  partition('B');
  ScriptedSystem* c = partition('C');
  ZRV2_g_node* second_in_c = point_in(c);
  // C is named by two nodes and must run once; B and the root are named by none and stay out. C is
  // collected first and A second, and taking the newest first gives "AC".
  ZRV2_g_node* pn[] = {first_node(c), nullptr, first_node(a), second_in_c};
  EXPECT_EQ(m()->evaluate_partitions(4, pn, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_EQ(order(), "AC");  // newest collected first
  // Without partition nodes the partition form is the plain one.
  log.clear();
  // The array is still passed, but with a count of 0: the count decides, not the pointer.
  EXPECT_EQ(m()->evaluate_partitions(0, pn, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_EQ(order(), "ABCR");
}

// ---- Re-evaluate and the counting rule ----

TEST_F(EvaluationDriversTest, ReEvaluateCountsIncrementalSystemsButNotTheRoot) {
  struct Case {
    int a, b, root, partitioning, expected;
  };
  // With partitioning on, the incremental partitions are compared with two: 1, 1 is two of two and
  // fully incremental, 1, 0 is one of two and partially. With it off the root counts as well, so
  // 1, 1, 0 is two of three, partially incremental, and 1, 1, 1 is three of three.
  const Case cases[] = {
      {1, 1, 0, 1, ZRV_FULLY_INCREMENTAL_EVAL},
      {1, 0, 0, 1, ZRV_PARTIALLY_INCREMENTAL_EVAL},
      {0, 0, 0, 1, ZRV_FULL_EVAL},
      {0, 0, 1, 1, ZRV_FULL_EVAL},  // only the root: 0
      {1, 1, 0, 0, ZRV_PARTIALLY_INCREMENTAL_EVAL},
      {1, 1, 1, 0, ZRV_FULLY_INCREMENTAL_EVAL},
  };
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  for (const Case& c : cases) {
    a->incremental = c.a;
    b->incremental = c.b;
    root->incremental = c.root;
    m()->partitioning = c.partitioning;
    m()->context->partitioning = c.partitioning;  // re-partitioning keeps the switch
    log.clear();
    EXPECT_EQ(m()->re_evaluate(0, nullptr, 1, ZRV_STANDARD_SOLVE), c.expected)
        << c.a << c.b << c.root << " partitioning " << c.partitioning;
    EXPECT_EQ(m()->last_evaluation_type, c.expected);
    EXPECT_EQ(order(), "ABR");  // first system of the list on top
    EXPECT_EQ(log[0].flag, 1);
  }
}

TEST_F(EvaluationDriversTest, ThirdIdenticalReEvaluateLeavesOutSettledSystemsWhileNotesArePending) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  settle(a);
  settle(b);
  settle(root);
  // The scripted re_evaluate does not touch change_state, so this note is still pending at the
  // third call. By then A and the root can be left out as settled, but B has to run.
  b->change_state = kChangeEvaluateNotes;  // changes pending somewhere
  b->incremental = 0;
  std::vector<std::string> orders;
  for (int call = 0; call < 3; ++call) {
    log.clear();
    const int type = m()->re_evaluate(0, nullptr, 0, ZRV_STANDARD_SOLVE);
    orders.push_back(order());
    if (call == 2) {
      EXPECT_EQ(type, ZRV_PARTIALLY_INCREMENTAL_EVAL);  // A and the root left out count as incremental
    }
  }
  EXPECT_EQ(orders, (std::vector<std::string>{"ABR", "ABR", "B"}));
  EXPECT_EQ(m()->re_evaluate_checker->count, 3);

  // A different call starts counting again; without pending notes nothing is left out.
  log.clear();
  // The flag changes from 0 to 1, which is enough to make this a different call and restart the
  // count.
  m()->re_evaluate(0, nullptr, 1, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->re_evaluate_checker->count, 1);
  b->change_state = 0;
  for (int call = 0; call < 3; ++call) m()->re_evaluate(0, nullptr, 1, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->changes_pending, 0);
  log.clear();
  // This is the fifth identical call in a row, yet all systems run: repetition alone leaves
  // nothing out, there must be pending changes too.
  m()->re_evaluate(0, nullptr, 1, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(order(), "ABR");
}

TEST_F(EvaluationDriversTest, ReEvaluatePartitionsPassesOnlyGeometryOfTakingPartSystems) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  ZRV2_g_node* ga = first_node(a);
  ZRV2_g_node* gb = first_node(b);
  ZRV2_g_node* pn[] = {ga};
  // gb belongs to B, which does not take part, so it must be dropped instead of being handed to A.
  ZRV2_g_node* given[] = {gb, ga};
  m()->re_evaluate_partitions(1, pn, 2, given, 0, ZRV_STANDARD_SOLVE);
  ASSERT_EQ(order(), "A");
  EXPECT_EQ(log[0].nodes, std::vector<ZRV2_g_node*>{ga});
  EXPECT_EQ(m()->context->flag_pool, 0u);
  // The combined word is zero only if both are, so this covers the system that took part and the
  // one that did not. A leftover mark could mislead the next driver call.
  EXPECT_EQ(a->mark_word | b->mark_word, 0u);
}

// ---- Move and evaluate ----

TEST_F(EvaluationDriversTest, MoveOutcomeOnlyMovesUpTheOrder) {
  struct Case {
    std::vector<int> answers;  // systems A, B, C in list order; the root answers SOLVED_EXACTLY
    int expected;
  };
  // The ranking is not the numeric one: 1 is the best answer, followed by 0, 2 and 3. So {1, 0}
  // ends as solved, {2, 0} stays failed although a better answer follows, and {3, 2} stays
  // aborted.
  const Case cases[] = {
      {{1, 1}, ZRV_M_AND_E_SOLVED_EXACTLY}, {{1, 0}, ZRV_M_AND_E_SOLVED},    {{0, 2}, ZRV_M_AND_E_FAILED},
      {{2, 0}, ZRV_M_AND_E_FAILED},         {{3, 0}, ZRV_M_AND_E_ABORTED},   {{3, 2}, ZRV_M_AND_E_ABORTED},
      {{2, 3}, ZRV_M_AND_E_ABORTED},        {{1, 2, 0}, ZRV_M_AND_E_FAILED},
  };
  ScriptedSystem* systems[] = {partition('A'), partition('B'), partition('C')};
  for (const Case& c : cases) {
    // Cases that list two answers leave C at the best outcome, which is neutral in the fold.
    for (std::size_t i = 0; i < 3; ++i)
      systems[i]->move_outcome = i < c.answers.size() ? c.answers[i] : ZRV_M_AND_E_SOLVED_EXACTLY;
    log.clear();
    EXPECT_EQ(m()->move_and_evaluate(0, nullptr, nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE), c.expected)
        << ::testing::PrintToString(c.answers);
    // A system that merely answers aborted does not end the loop; that takes the application's
    // abort callback, as in MoveAbortedAfterASystemAnswersAbortedAndKeepsTheAbortedType.
    EXPECT_EQ(order(), "ABCR");  // every system, whatever the answers
    EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);
  }
}

TEST_F(EvaluationDriversTest, MoveHandsEachSystemItsTransformsAndSizes) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  ZRV2_g_node* circle = point_in(b, kGKindCircle);
  ZRV2_g_node* pa = first_node(a);
  const double shift[9] = {1, 0, 5, 0, 1, 2, 0, 0, 1};
  // Both arrays run parallel to given: the circle has no transform and the size 7, the point has
  // the shift and the size 3. The circle is given first but its system runs second, so nodes,
  // transforms and sizes must be regrouped together.
  const double* transforms[] = {nullptr, shift};
  const double radii[] = {7.0, 3.0};
  ZRV2_g_node* given[] = {circle, pa};
  EXPECT_EQ(m()->move_and_evaluate(2, given, transforms, radii, nullptr, ZRV_STANDARD_SOLVE),
            ZRV_M_AND_E_SOLVED_EXACTLY);
  ASSERT_EQ(order(), "ABR");
  EXPECT_EQ(log[0].nodes, std::vector<ZRV2_g_node*>{pa});
  EXPECT_EQ(log[0].matrices, std::vector<const double*>{shift});
  EXPECT_EQ(log[1].nodes, std::vector<ZRV2_g_node*>{circle});
  // One null element, not an empty vector: the missing transform keeps its place, so that the
  // positions still match the nodes.
  EXPECT_EQ(log[1].matrices, std::vector<const double*>{nullptr});
  ASSERT_EQ(log[1].values.size(), 1u);
  EXPECT_DOUBLE_EQ(log[1].values[0], 7.0);  // the radius goes with the circle
}

TEST_F(EvaluationDriversTest, MoveAbortedAfterASystemAnswersAbortedAndKeepsTheAbortedType) {
  ScriptedSystem* a = partition('A');
  partition('B');
  abort_on();
  a->abort_on_call = true;
  // A itself answers solved exactly. The aborted outcome comes from the callback, and the driver
  // reports it on two scales: the move outcome it returns and the evaluation type it records.
  EXPECT_EQ(m()->move_and_evaluate(0, nullptr, nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE), ZRV_M_AND_E_ABORTED);
  EXPECT_EQ(order(), "A");
  EXPECT_EQ(m()->last_evaluation_type, ZRV_EVAL_ABORTED);
}

// ---- Dynamic evaluation ----

TEST_F(EvaluationDriversTest, DragOutcomeFailsWhenAnySystemFails) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  const int kinds[] = {ZRV_DT_GENERAL, ZRV_DT_GENERAL};
  ZRV2_g_node* given[] = {first_node(a), first_node(b)};
  int outcome = -1;
  EXPECT_EQ(
      m()->dynamic_evaluateg(2, given, nullptr, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_MINIMUM_MOVE_SOLVE),
      ZRV_FULL_EVAL);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  EXPECT_EQ(order(), "BA");      // the empty root is skipped; last of the list first
  EXPECT_EQ(log[0].dynamic, 1);  // cache state not 2
  EXPECT_EQ(log[0].types, std::vector<int>{ZRV_DT_GENERAL});

  // Failure and reuse are folded separately. A now fails but is incremental, B succeeds but is
  // not: one failure is enough for a failed drag, and one incremental system of two gives the
  // partial type.
  a->drag_failed = ZRV_DRAG_FAILED;
  a->incremental = 1;
  EXPECT_EQ(
      m()->dynamic_evaluateg(2, given, nullptr, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_MINIMUM_MOVE_SOLVE),
      ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
}

TEST_F(EvaluationDriversTest, AbortedDragLeavesTheOutcomeFailed) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  abort_on();
  b->abort_on_call = true;  // B runs first
  // Starts as succeeded, and B, the one system that runs, reports success too, so the failed
  // outcome can only come from the driver's handling of the abort.
  int outcome = ZRV_DRAG_SUCCEEDED;
  EXPECT_EQ(
      m()->dynamic_evaluateg(0, nullptr, nullptr, nullptr, nullptr, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE),
      ZRV_EVAL_ABORTED);
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
  EXPECT_EQ(order(), "B");
  (void)a;
}

TEST_F(EvaluationDriversTest, RepeatedDragVisitsOnlyTheDraggedSystemsInTheOrderMet) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  partition('C');
  ZRV2_g_node* given[] = {first_node(a), first_node(b)};
  const int kinds[] = {ZRV_DT_TRANSLATION, ZRV_DT_TRANSLATION};
  std::vector<std::string> orders;
  for (int call = 0; call < 3; ++call) {
    log.clear();
    m()->dynamic_evaluateg(2, given, nullptr, nullptr, kinds, nullptr, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
    orders.push_back(order());
  }
  // The first two drags walk the list from its end and include C, although nothing in it is
  // dragged. The third identical drag goes by the given nodes instead: A before B, as in given,
  // and no C.
  EXPECT_EQ(orders, (std::vector<std::string>{"CBA", "CBA", "AB"}));
  // A different drag starts again from the whole list.
  log.clear();
  ZRV2_g_node* other[] = {first_node(b)};
  m()->dynamic_evaluateg(1, other, nullptr, nullptr, kinds, nullptr, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(order(), "CBA");
}

TEST_F(EvaluationDriversTest, DragSettlesPendingValueChanges) {
  ScriptedSystem* a = partition('A');
  a->change_state = kChangeReEvaluateNotes;
  m()->note_value_change(0);  // CHANGED_UNTIL_RE_EVALUATE
  ASSERT_EQ(m()->change_state, 2);
  ASSERT_NE(m()->changed_checker, nullptr);
  m()->changed_checker->count = 1;  // not the first drag since the change: the notes are consumed
  // An empty system that has to recount stays unknown, and unknown wins the manager's fold, so the
  // root's state is set explicitly.
  root->change_state = 0;
  m()->dynamic_evaluateg(0, nullptr, nullptr, nullptr, nullptr, nullptr, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(a->change_state, 0);
  EXPECT_EQ(m()->change_state, 0);
  // A settled state lingers for one drag. The first drag turns current 2 into current 0 and
  // previous 2; the second turns previous into 0 as well, and at that point changed_checker is
  // released.
  EXPECT_EQ(m()->previous_change_state, 2);
  ASSERT_NE(m()->changed_checker, nullptr);  // kept while the previous state is not 0
  m()->dynamic_evaluateg(0, nullptr, nullptr, nullptr, nullptr, nullptr, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->previous_change_state, 0);
  EXPECT_EQ(m()->changed_checker, nullptr);
}

TEST_F(EvaluationDriversTest, RecountFoldsTheSystemsChangeStates) {
  struct Case {
    int a, b, expected;
  };
  // For states 0 to 3 the fold gives what a bitwise or would: 1 and 2 make 3, and 2 and 3 stay 3.
  const Case cases[] = {{0, 0, 0}, {0, 2, 2}, {1, 1, 1}, {1, 2, 3}, {3, 0, 3}, {2, 3, 3}};
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  root->change_state = 0;
  for (const Case& c : cases) {
    a->change_state = c.a;
    b->change_state = c.b;
    m()->recount_change_state();
    EXPECT_EQ(m()->change_state, c.expected) << c.a << " " << c.b;
  }
  // A system that must recount reads its nodes: a point without notes gives 0; an empty system
  // keeps 4, which wins the fold.
  a->change_state = kChangeUnknown;
  b->change_state = 1;
  m()->recount_change_state();
  EXPECT_EQ(a->change_state, 0);
  EXPECT_EQ(m()->change_state, 1);
  root->change_state = kChangeUnknown;
  m()->recount_change_state();
  EXPECT_EQ(root->change_state, kChangeUnknown);
  // Here the fold is no longer a bitwise or: B still holds 1, and 1 with 4 must give 4, not 5.
  EXPECT_EQ(m()->change_state, kChangeUnknown);
}

// ---- Older entries ----

TEST_F(EvaluationDriversTest, OldEntriesAnswerTrueOnlyWhenFullyIncremental) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  a->incremental = b->incremental = 1;
  int outcome = -1;
  EXPECT_EQ(m()->old_re_evaluate(0, nullptr, 0, ZRV_STANDARD_SOLVE), 1);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(order(), "ABR");
  EXPECT_EQ(m()->old_transform_and_evaluate2(0, nullptr, nullptr, nullptr, 0, &outcome, ZRV_STANDARD_SOLVE), 1);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  // One of two partitions is now incremental. The older entries can only say yes or no, so this
  // partial result answers 0, just as a full evaluation would; last_evaluation_type still tells
  // the two apart.
  b->incremental = 0;
  b->drag_failed = ZRV_DRAG_FAILED;
  EXPECT_EQ(m()->old_re_evaluate(0, nullptr, 0, ZRV_STANDARD_SOLVE), 0);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(m()->old_transform_and_evaluate3(0, nullptr, nullptr, nullptr, nullptr, 0, &outcome, ZRV_STANDARD_SOLVE),
            0);
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
}

TEST_F(EvaluationDriversTest, OldTransformEntriesBuildTheDragKindsFromTheValues) {
  ScriptedSystem* a = partition('A');
  ZRV2_g_node* p = first_node(a);
  ZRV2_g_node* moved_circle = point_in(a, kGKindCircle);
  ZRV2_g_node* sized_circle = point_in(a, kGKindCircle);
  ZRV2_g_node* tiny_circle = point_in(a, kGKindCircle);
  const double shift[9] = {1, 0, 5, 0, 1, 2, 0, 0, 1};
  const double* transforms[] = {shift, shift, nullptr, shift};
  // Each node is one case. The point has a shift and 4.0, but no size to change, and gets 9. The
  // circle with both gets 8, the circle with a size and no transform gets ZRV_DT_RADIUS, and the
  // circle whose size is a mere 1e-12 is treated as if it had none and gets 9.
  const double values[] = {4.0, 4.0, 4.0, 1e-12};
  ZRV2_g_node* given[] = {p, moved_circle, sized_circle, tiny_circle};
  int outcome = -1;
  m()->old_transform_and_evaluate2(4, given, transforms, values, ZRV_DRAG_POSSIBLE, &outcome, ZRV_STANDARD_SOLVE);
  ASSERT_EQ(order(), "A");
  ASSERT_EQ(log[0].nodes.size(), 4u);
  // The driver may hand the nodes over in another order than given, so the logged kinds are
  // matched back by node before they are compared.
  std::vector<int> kind_of_given;
  for (ZRV2_g_node* g : given)
    for (std::size_t i = 0; i < log[0].nodes.size(); ++i)
      if (log[0].nodes[i] == g) kind_of_given.push_back(log[0].types[i]);
  EXPECT_EQ(kind_of_given, (std::vector<int>{9, 8, ZRV_DT_RADIUS, 9}));
  // The dynamic drag above logged 1 here for a partition in the same fresh state; this older entry
  // passes 0.
  EXPECT_EQ(log[0].dynamic, 0);
  EXPECT_EQ(log[0].fixed_jiggle, 0);

  // The mode entry moves every node by the one transform, with the fixed jiggle.
  log.clear();
  // The count of 2 takes just the point and the first circle, and both get the address of the one
  // matrix, not copies of it.
  m()->old_transform_and_evaluate_mode(2, given, shift, nullptr, ZRV_DRAG_POSSIBLE, &outcome, ZRV_STANDARD_SOLVE);
  ASSERT_EQ(order(), "A");
  EXPECT_EQ(log[0].matrices, (std::vector<const double*>{shift, shift}));
  EXPECT_EQ(log[0].fixed_jiggle, 1);
}

// ---- Prediction ----

TEST_F(EvaluationDriversTest, NextReEvaluateTypeCountsReusableNonEmptySystems) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  // Fakes the record of an earlier evaluation. The prediction works from this kind and mode alone
  // here, so with A recorded one of two partitions is reusable, with B also two of two, and for
  // another solve mode none.
  const auto evaluated_with = [](ZRV2_idimension_system* s, int mode) {
    s->evaluation_kind = kEvaluationEvaluate;
    s->evaluation_request->mode = mode;
  };
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  evaluated_with(a, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_STANDARD_SOLVE), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  evaluated_with(b, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_STANDARD_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_RELAXATION_SOLVE), ZRV_FULL_EVAL);
  // A root holding geometry is to be re-partitioned: it counts, never as reusable.
  point_in(root);
  // The root's record matches the mode just as the others do, but two of three are reusable now,
  // so the prediction falls from fully to partially incremental.
  evaluated_with(root, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_STANDARD_SOLVE), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(root->mark_word, 0u);
  EXPECT_TRUE(log.empty());  // nothing evaluated
}

TEST_F(EvaluationDriversTest, NextReEvaluateTypeOfEmptySystemsIsFull) {
  // With nothing but the empty root, zero of zero systems are reusable, which must not be taken
  // for "all of them".
  EXPECT_EQ(m()->next_re_evaluate_type(ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
}

// ---- Collection ----

TEST_F(EvaluationDriversTest, CollectSystemsHonoursTheKindAndTakesPartitionCopies) {
  ScriptedSystem* a = partition('A');
  ScriptedSystem* b = partition('B');
  ScriptedSystem* c = partition('C');
  a->cache_state = 2;  // refuses kind 1
  ZRV2_g_node* pa = first_node(a);
  ZRV2_g_node* pb = first_node(b);
  ZRV2_g_node* shared = first_node(c);
  // The node belongs to C and gets a copy in A and another in B, so collecting this one node can
  // bring in three systems.
  auto* copy_in_a = new ZRV2_part_g_node(shared, &a->unknown_list);
  shared->add_partition_copy(copy_in_a);
  auto* copy_in_b = new ZRV2_part_g_node(shared, &b->unknown_list);
  shared->add_partition_copy(copy_in_b);

  const auto collect = [&](std::vector<ZRV2_g_node*> nodes, int all) {
    ZRV2_stack<ZRV2_idimension_system> collected;
    m()->collect_systems(static_cast<int>(nodes.size()), nodes.data(), &collected, m()->context, all, 1);
    std::string names;
    // Index 0 is the newest entry of the stack, so counting down from the last index gives the
    // order in which the systems were pushed.
    for (std::size_t i = collected.count(); i-- > 0;) names += static_cast<ScriptedSystem*>(collected.at(i))->name;
    return names;  // in push order
  };
  EXPECT_EQ(collect({pa, shared}, 0), "CB");  // A refused, and not taken again as a copy
  EXPECT_EQ(collect({pa, shared}, 1), "ACB");
  // What happens to A depends on the node met first. Its own node in front refuses it for the
  // whole call, as in the first case; here the copy comes first and takes it, and pa then adds
  // nothing.
  EXPECT_EQ(collect({shared, nullptr, pa}, 0), "CAB");  // copies go in whatever the kind
  // Two nodes of the same system collect it once.
  EXPECT_EQ(collect({pb, pb}, 0), "B");
  // A was refused in one of these calls and collected in others; its mark must be gone after
  // either.
  EXPECT_EQ(a->mark_word | b->mark_word | c->mark_word, 0u);
  EXPECT_EQ(m()->context->flag_pool, 0u);
}

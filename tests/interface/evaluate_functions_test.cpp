/*
 * Calls the evaluation entry points of the C interface on a small hand-built system and checks
 * what comes back: the return code, the drag outcome, the journal text and the evaluation type the
 * manager remembers. A call is normally journaled twice, once on entry and once on return with the
 * result added, and the tests compare those lines with pointers masked as %P. Evaluation runs
 * either in the manager or in an installed geometry provider; the two are told apart by their
 * return codes and by last_evaluation_type, which stays ZRV_NOT_EVAL unless the manager runs. The
 * journal, provider and timers must be installed before the calls they observe, and the provider
 * and timers are uninstalled before they go out of scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/recording_provider.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A provider that takes evaluation over and records what it was handed.
class EvaluatingProvider : public zrv_test::RecordingProvider {
 public:
  // Reads the public switch afresh each time, so a test can hand evaluation back to the manager
  // without uninstalling the provider.
  bool handles_evaluation() override { return handles; }
  // The code returned differs from the ZRV_FULL_EVAL that the manager gives in these tests, so the
  // return value alone shows who did the work.
  int evaluate(int n, ZRV2_g_node* const* g_nodes, int mode) override {
    note("evaluate", n, g_nodes, mode);
    return ZRV_FULLY_INCREMENTAL_EVAL;
  }
  // Answers another code than evaluate does, so a call routed to the wrong one of the two shows in
  // the result as well as in the record.
  int re_evaluate(int n, ZRV2_g_node* const* g_nodes, int, int mode) override {
    note("re_evaluate", n, g_nodes, mode);
    return ZRV_PARTIALLY_INCREMENTAL_EVAL;
  }
  // Writes the outcome only when the caller gave a place for it. A test that starts from
  // ZRV_DRAG_FAILED and then reads ZRV_DRAG_SUCCEEDED knows the value came from here.
  int dynamic_evaluate(int n, ZRV2_g_node* const* g_nodes, const double* const*, const double*, const int*,
                       int* drag_outcome, int, int mode) override {
    note("dynamic_evaluate", n, g_nodes, mode);
    if (drag_outcome != nullptr) *drag_outcome = ZRV_DRAG_SUCCEEDED;
    return ZRV_FULLY_INCREMENTAL_EVAL;
  }
  // Answers ZRV_M_AND_E_SOLVED, whereas the manager answers ZRV_M_AND_E_SOLVED_EXACTLY for the
  // free point moved in these tests.
  int move_and_evaluate(int n, ZRV2_g_node* const* g_nodes, const double* const*, const double*, const double*,
                        int mode) override {
    note("move_and_evaluate", n, g_nodes, mode);
    return ZRV_M_AND_E_SOLVED;
  }

  bool handles = true;
  // One record per call, appended in call order, so seen.size() is also the number of calls that
  // reached the overridden operations.
  struct Seen {
    std::string operation;
    std::vector<ZRV2_g_node*> nodes;
    int mode;
  };
  std::vector<Seen> seen;

 private:
  // Copies the node pointers out of the caller's array, so the record does not depend on that
  // array afterwards. A count of 0 with a null array gives an empty list.
  void note(const char* operation, int n, ZRV2_g_node* const* g_nodes, int mode) {
    seen.push_back({operation, std::vector<ZRV2_g_node*>(g_nodes, g_nodes + n), mode});
  }
};

// Keeps the text of each report in order of arrival and drops the figures, which vary from run to
// run.
class TimerSink : public R8K_timer_sink {
 public:
  void report(const char* text, double, const double*) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// A handle with one partition made by hand (the root stays empty, so nothing is re-partitioned); the
// partition's one-system operations answer "not evaluated".
class EvaluateFunctionsTest : public ::testing::Test {
 protected:
  EvaluateFunctionsTest() {
    // The handle is built in the fixture's own aligned buffer. The application is registered next,
    // before any partition or node exists.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    part = new ZRV2_idimension_system(m());
    part->move_to_list(m()->systems, m()->root_system);
    g1 = node_in(part, app.add_point(1, 2));
    g2 = node_in(part, app.add_point(3, 4));
  }
  // The body runs before the members are destroyed, so the application and the journal still exist
  // while the system is deleted.
  ~EvaluateFunctionsTest() override {
    if (system != nullptr) ZRV_delete_dimension_system(system);
  }

  ZRV2_manager* m() const { return system->manager; }
  // The node is created on the partition's unknown list and counts, then passed through the handle
  // table. The kind is fixed to point, so the geometry given must be a point.
  ZRV2_g_node* node_in(ZRV2_idimension_system* s, zrv_test::FakeGeometry* g) {
    // Made in place, not by an add function: handed out here, as the add function would.
    return m()->handles.hand_out(
        new ZRV2_g_node(g, &s->unknown_list, kGKindPoint, &s->counts, m()->context, 0, 0, 0, 0));
  }
  // The journal lines of the entry `name` (callback lines nested in the call are left out), with
  // the call number and handle prefix removed.
  std::vector<std::string> lines_of(const std::string& name) const {
    // Long lines are broken after a blank with a backslash; join them again.
    std::vector<std::string> joined;
    // Tells whether the previous raw line ended in a backslash. It starts false, so the first line
    // is always pushed and joined.back() never meets an empty list.
    bool continued = false;
    for (std::string line : journal.masked_lines()) {
      const bool breaks = !line.empty() && line.back() == '\\';
      // Only the backslash goes; the blank before it stays as the separator. "a \" followed by "b"
      // is joined to "a b".
      if (breaks) line.pop_back();
      if (continued) joined.back() += line;
      else joined.push_back(line);
      continued = breaks;
    }
    std::vector<std::string> out;
    for (const std::string& line : joined) {
      // The blank and bracket after the name keep a longer name from matching: a search for
      // ZRV_evaluate does not pick up ZRV_evaluate_partitions. The mask and arrow take six
      // characters, so the text kept starts at the name itself.
      const std::size_t at = line.find("%P -> " + name + " (");
      if (at != std::string::npos) out.push_back(line.substr(at + 6));
    }
    return out;
  }

  zrv_test::FakeApplication app;
  zrv_test::JournalCapture journal;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_idimension_system* part = nullptr;
  ZRV2_g_node* g1 = nullptr;
  ZRV2_g_node* g2 = nullptr;
  // A 3 by 3 matrix stored row by row, as the journal prints it: [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ]. In
  // the usual homogeneous form this is a translation by 5 and 2.
  const double shift[9] = {1, 0, 5, 0, 1, 2, 0, 0, 1};
};

}  // namespace

TEST_F(EvaluateFunctionsTest, ReEvaluateJournalsItsArgumentsAndTheResultByName) {
  journal.attach(system);
  ZRV2_g_node* given[] = {g1, g2};
  EXPECT_EQ(ZRV_re_evaluate(system, 2, given, 1, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  const auto lines = lines_of("ZRV_re_evaluate");
  // An ASSERT, since the lines are indexed below; one call must leave exactly an entry line and a
  // return line.
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[0], "ZRV_re_evaluate ( 2 [ %P %P ] TRUE ZRV_STANDARD_SOLVE )");
  EXPECT_EQ(lines[1], "ZRV_re_evaluate ( 2 [ %P %P ] TRUE ZRV_STANDARD_SOLVE ) : ZRV_FULL_EVAL (T)");
  // The manager remembers the same code it returned.
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);
}

TEST_F(EvaluateFunctionsTest, DragJournalsTheOutcomeByAddressThenByName) {
  journal.attach(system);
  ZRV2_g_node* given[] = {g1};
  const double* transforms[] = {shift};
  const int kinds[] = {ZRV_DT_GENERAL};
  int outcome = ZRV_DRAG_SUCCEEDED;
  // An unconstrained point follows the drag.
  outcome = ZRV_DRAG_FAILED;
  EXPECT_EQ(ZRV_dynamic_evaluateg(system, 1, given, transforms, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                                  ZRV_MINIMUM_MOVE_SOLVE),
            ZRV_FULL_EVAL);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  const auto lines = lines_of("ZRV_dynamic_evaluateg");
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  // The arguments before the outcome read the same in both lines. The outcome is still unknown on
  // entry, so the first line shows its masked address and the second the value written there,
  // marked with &.
  const std::string head =
      "ZRV_dynamic_evaluateg ( 1 [ %P ] [ [ [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ] ] ] NULL [ ZRV_DT_GENERAL ] ";
  EXPECT_EQ(lines[0], head + "%P ZRV_DRAG_POSSIBLE ZRV_MINIMUM_MOVE_SOLVE )");
  EXPECT_EQ(lines[1], head + "&ZRV_DRAG_SUCCEEDED ZRV_DRAG_POSSIBLE ZRV_MINIMUM_MOVE_SOLVE ) : ZRV_FULL_EVAL (T)");
}

TEST_F(EvaluateFunctionsTest, AbortedDragAnswersAbortedAndWritesTheFailedOutcome) {
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  journal.attach(system);
  // Starts at the opposite value, so ZRV_DRAG_FAILED below proves that the aborted call wrote it.
  int outcome = ZRV_DRAG_SUCCEEDED;
  EXPECT_EQ(ZRV_dynamic_evaluateg(system, 0, nullptr, nullptr, nullptr, nullptr, &outcome, ZRV_DRAG_SPECIFIC,
                                  ZRV_STANDARD_SOLVE),
            ZRV_EVAL_ABORTED);
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_EVAL_ABORTED);
  const auto lines = lines_of("ZRV_dynamic_evaluateg");
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  // With a count of 0 the null arrays are accepted and journaled as NULL, and the call gets as far
  // as the abort instead of being refused.
  EXPECT_EQ(lines[1],
            "ZRV_dynamic_evaluateg ( 0 NULL NULL NULL NULL &ZRV_DRAG_FAILED ZRV_DRAG_SPECIFIC ZRV_STANDARD_SOLVE ) : "
            "ZRV_EVAL_ABORTED (T)");
}

TEST_F(EvaluateFunctionsTest, MoveJournalsNullSizesAndMovesAPointByItsTransform) {
  journal.attach(system);
  ZRV2_g_node* given[] = {g1};
  const double* transforms[] = {shift};
  // A free point moved by its transform lands exactly where it was asked to go.
  EXPECT_EQ(ZRV_move_and_evaluate(system, 1, given, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE),
            ZRV_M_AND_E_SOLVED_EXACTLY);
  const auto lines = lines_of("ZRV_move_and_evaluate");
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  const std::string args =
      "ZRV_move_and_evaluate ( 1 [ %P ] [ [ [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ] ] ] NULL NULL "
      "ZRV_STANDARD_SOLVE )";
  EXPECT_EQ(lines[0], args);
  EXPECT_EQ(lines[1], args + " : ZRV_M_AND_E_SOLVED_EXACTLY (T)");
  // The caller gets a move-and-evaluate code, while the manager records the run on the ordinary
  // evaluation scale.
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);
}

TEST_F(EvaluateFunctionsTest, OlderEntriesJournalTheirOwnArgumentOrder) {
  journal.attach(system);
  ZRV2_g_node* given[] = {g1};
  const double* transforms[] = {shift};
  int outcome = ZRV_DRAG_SUCCEEDED;
  // This entry takes a single matrix, so the journal shows one bracket level fewer than for the
  // entry below, which takes an array of matrices.
  EXPECT_EQ(ZRV_old_transform_and_evaluate_mode(system, 1, given, shift, nullptr, ZRV_DRAG_SPECIFIC, &outcome,
                                                ZRV_STANDARD_SOLVE),
            0);
  // The outcome pointer may be null; both journal lines then show NULL in its place.
  EXPECT_EQ(ZRV_old_transform_and_evaluate2(system, 1, given, transforms, nullptr, ZRV_DRAG_POSSIBLE, nullptr,
                                            ZRV_STANDARD_SOLVE),
            0);
  // The int result is journaled as a truth value, so the 0 returned appears as FALSE, just like
  // the 0 passed as an argument.
  EXPECT_EQ(ZRV_old_re_evaluate(system, 1, given, 0, ZRV_RELAXATION_SOLVE), 0);
  auto lines = lines_of("ZRV_old_transform_and_evaluate_mode");
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[1],
            "ZRV_old_transform_and_evaluate_mode ( 1 [ %P ] [ [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ] ] NULL ZRV_DRAG_SPECIFIC "
            "&ZRV_DRAG_SUCCEEDED ZRV_STANDARD_SOLVE ) : FALSE (T)");
  lines = lines_of("ZRV_old_transform_and_evaluate2");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "ZRV_old_transform_and_evaluate2 ( 1 [ %P ] [ [ [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ] ] ] NULL ZRV_DRAG_POSSIBLE "
            "NULL ZRV_STANDARD_SOLVE )");
  EXPECT_EQ(lines[1],
            "ZRV_old_transform_and_evaluate2 ( 1 [ %P ] [ [ [ 1 0 5 ] [ 0 1 2 ] [ 0 0 1 ] ] ] NULL ZRV_DRAG_POSSIBLE "
            "NULL ZRV_STANDARD_SOLVE ) : FALSE (T)");
  lines = lines_of("ZRV_old_re_evaluate");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "ZRV_old_re_evaluate ( 1 [ %P ] FALSE ZRV_RELAXATION_SOLVE ) : FALSE (T)");
}

TEST_F(EvaluateFunctionsTest, ProviderTakesTheCallWithoutThePartitionList) {
  EvaluatingProvider provider;
  m()->context->provider = &provider;
  // Declared after the provider, so it is destroyed first and clears the pointer even when an
  // ASSERT leaves the test early. Otherwise the fixture would delete the system with the context
  // pointing at a dead provider.
  struct Uninstall {
    ZRV2_manager_globals* context;
    ~Uninstall() { context->provider = nullptr; }
  } uninstall{m()->context};
  journal.attach(system);
  // The partition list and the given list hold different nodes, so the record shows which of them
  // reached the provider.
  ZRV2_g_node* pn[] = {g2};
  ZRV2_g_node* given[] = {g1};
  EXPECT_EQ(ZRV_evaluate_partitions(system, 1, pn, 1, given, ZRV_RELAXATION_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
  ASSERT_EQ(provider.seen.size(), 1u);
  EXPECT_EQ(provider.seen[0].operation, "evaluate");
  EXPECT_EQ(provider.seen[0].nodes, std::vector<ZRV2_g_node*>{g1});
  EXPECT_EQ(provider.seen[0].mode, ZRV_RELAXATION_SOLVE);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);  // the manager was not called
  const auto lines = lines_of("ZRV_evaluate_partitions");
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[1],
            "ZRV_evaluate_partitions ( 1 [ %P ] 1 [ %P ] ZRV_RELAXATION_SOLVE ) : ZRV_FULLY_INCREMENTAL_EVAL (T)");

  int outcome = ZRV_DRAG_FAILED;
  const int kinds[] = {ZRV_DT_GENERAL};
  EXPECT_EQ(ZRV_dynamic_evaluate_partitionsg(system, 1, pn, 1, given, nullptr, nullptr, kinds, &outcome,
                                             ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE),
            ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  EXPECT_EQ(ZRV_move_and_evaluate(system, 1, given, nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE), ZRV_M_AND_E_SOLVED);
  // No nodes are given here, only a partition list, so the provider is called with a count of 0.
  EXPECT_EQ(ZRV_re_evaluate_partitions(system, 1, pn, 0, nullptr, 0, ZRV_STANDARD_SOLVE),
            ZRV_PARTIALLY_INCREMENTAL_EVAL);
  // Operations the provider leaves at their defaults answer "not evaluated".
  EXPECT_EQ(ZRV_old_re_evaluate(system, 1, given, 0, ZRV_STANDARD_SOLVE), 0);
  // Set to success first, so the failure read below must have been written by the call.
  outcome = ZRV_DRAG_SUCCEEDED;
  EXPECT_EQ(ZRV_old_transform_and_evaluate3(system, 1, given, nullptr, nullptr, kinds, 0, &outcome, 0), 0);
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);

  // The provider is asked on every call: once it stops handling evaluation the manager runs.
  provider.handles = false;
  EXPECT_EQ(ZRV_evaluate(system, 1, given, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  // Four calls were recorded: evaluate, dynamic_evaluate, move_and_evaluate and re_evaluate. The
  // two older entries reached no overridden operation, and the last ZRV_evaluate went to the
  // manager.
  EXPECT_EQ(provider.seen.size(), 4u);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);
}

TEST_F(EvaluateFunctionsTest, BadCallerArraysAreRefusedWithoutWork) {
  ZRV2_g_node* given[] = {g1};
  const int kinds[] = {ZRV_DT_GENERAL};
  struct Case {
    const char* name;
    // Gets the address of the loop's outcome; entries without an outcome argument ignore it.
    std::function<int(int*)> call;
    int expected;
  };
  // The bad input is a negative count, a positive count with a null array, or a missing array of
  // drag kinds for a node that is given. The partition list is held to the same rule as the node
  // list.
  const std::vector<Case> cases = {
      {"ZRV_evaluate", [&](int*) { return ZRV_evaluate(system, -1, given, 1); }, ZRV_NOT_EVAL},
      {"ZRV_evaluate", [&](int*) { return ZRV_evaluate(system, 2, nullptr, 1); }, ZRV_NOT_EVAL},
      {"ZRV_evaluate_partitions", [&](int*) { return ZRV_evaluate_partitions(system, 3, nullptr, 1, given, 1); },
       ZRV_NOT_EVAL},
      {"ZRV_re_evaluate", [&](int*) { return ZRV_re_evaluate(system, 5, nullptr, 0, 1); }, ZRV_NOT_EVAL},
      {"ZRV_re_evaluate_partitions",
       [&](int*) { return ZRV_re_evaluate_partitions(system, -2, given, 1, given, 0, 1); }, ZRV_NOT_EVAL},
      {"ZRV_dynamic_evaluateg",
       [&](int* o) { return ZRV_dynamic_evaluateg(system, 1, given, nullptr, nullptr, nullptr, o, 0, 1); },
       ZRV_NOT_EVAL},
      {"ZRV_dynamic_evaluate_partitionsg",
       [&](int* o) {
         return ZRV_dynamic_evaluate_partitionsg(system, 1, nullptr, 1, given, nullptr, nullptr, kinds, o, 0, 1);
       },
       ZRV_NOT_EVAL},
      {"ZRV_move_and_evaluate",
       [&](int*) { return ZRV_move_and_evaluate(system, -1, given, nullptr, nullptr, nullptr, 1); },
       ZRV_M_AND_E_FAILED},
      {"ZRV_old_re_evaluate", [&](int*) { return ZRV_old_re_evaluate(system, 4, nullptr, 0, 1); }, 0},
      {"ZRV_old_transform_and_evaluate3",
       [&](int* o) { return ZRV_old_transform_and_evaluate3(system, 1, given, nullptr, nullptr, nullptr, 0, o, 1); },
       0},
      {"ZRV_old_transform_and_evaluate2",
       [&](int* o) { return ZRV_old_transform_and_evaluate2(system, 2, nullptr, nullptr, nullptr, 0, o, 1); }, 0},
      {"ZRV_old_transform_and_evaluate_mode",
       [&](int* o) { return ZRV_old_transform_and_evaluate_mode(system, -3, given, nullptr, nullptr, 0, o, 1); }, 0},
      {"ZRV_next_re_evaluate_type", [&](int*) { return ZRV_next_re_evaluate_type(system, 2, nullptr, 1); },
       ZRV_NOT_EVAL},
  };
  journal.attach(system);
  for (const Case& c : cases) {
    // Cleared for each case, so the two lines counted below belong to this call alone.
    journal.clear();
    int outcome = ZRV_DRAG_SUCCEEDED;
    EXPECT_EQ(c.call(&outcome), c.expected) << c.name;
    // A refused call is still journaled on entry and on return.
    EXPECT_EQ(lines_of(c.name).size(), 2u) << c.name << "\n" << journal.masked();
    EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL) << c.name;  // no driver ran
    // The expected outcome is chosen by the entry's name. ZRV_old_transform_and_evaluate2 contains
    // "transform", so it must write ZRV_DRAG_FAILED; ZRV_move_and_evaluate contains neither word,
    // takes no outcome, and the starting value stays. A case added to the table has to fit this
    // naming.
    EXPECT_EQ(outcome, std::string(c.name).find("transform") != std::string::npos ||
                               std::string(c.name).find("dynamic") != std::string::npos
                           ? ZRV_DRAG_FAILED
                           : ZRV_DRAG_SUCCEEDED)
        << c.name;
  }
}

TEST_F(EvaluateFunctionsTest, NullHandleAnswersNeutrallyAndWritesNothing) {
  // Attached to the live system, so a line written by one of the calls without a handle could show
  // up in the final check.
  journal.attach(system);
  int outcome = ZRV_DRAG_SUCCEEDED;
  EXPECT_EQ(ZRV_evaluate(nullptr, 0, nullptr, 1), ZRV_NOT_EVAL);
  EXPECT_EQ(ZRV_re_evaluate(nullptr, 0, nullptr, 0, 1), ZRV_NOT_EVAL);
  EXPECT_EQ(ZRV_move_and_evaluate(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 1), ZRV_M_AND_E_FAILED);
  EXPECT_EQ(ZRV_dynamic_evaluateg(nullptr, 0, nullptr, nullptr, nullptr, nullptr, &outcome, 0, 1), ZRV_NOT_EVAL);
  // The outcome is written even when there is no handle.
  EXPECT_EQ(outcome, ZRV_DRAG_FAILED);
  EXPECT_EQ(ZRV_old_re_evaluate(nullptr, 0, nullptr, 0, 1), 0);
  EXPECT_EQ(ZRV_next_re_evaluate_type(nullptr, 0, nullptr, 1), ZRV_NOT_EVAL);
  EXPECT_TRUE(journal.text().empty());
}

TEST_F(EvaluateFunctionsTest, TimedEntriesReportUnderTheirJournalName) {
  TimerSink sink;
  // Built after the sink it reports to, so it is destroyed before it.
  R8K_timer_manager timers(&sink, 0, 16);
  m()->context->timer_manager = &timers;
  ZRV2_g_node* given[] = {g1};
  ZRV_re_evaluate(system, 1, given, 0, ZRV_STANDARD_SOLVE);
  ZRV_old_re_evaluate(system, 1, given, 0, ZRV_STANDARD_SOLVE);  // not timed
  ZRV_old_transform_and_evaluate2(system, 1, given, nullptr, nullptr, 0, nullptr, ZRV_STANDARD_SOLVE);
  ZRV_next_re_evaluate_type(system, 1, given, ZRV_STANDARD_SOLVE);  // not timed
  // The timers are local to this test, while the fixture deletes the system later, so the context
  // must let go of them here.
  m()->context->timer_manager = nullptr;
  // The phases of the systems report under their own names; only the entries are looked at here.
  std::vector<std::string> entries;
  for (const std::string& text : sink.texts)
    if (text.find("ZRV2_idimension_system::") == std::string::npos) entries.push_back(text);
  // The order is that of the calls, and the two untimed entries between and after them leave no
  // text.
  EXPECT_EQ(entries,
            (std::vector<std::string>{"ZRV2_timer <ZRV_re_evaluate", "ZRV2_timer <ZRV_old_transform_and_evaluate2"}));
}

TEST_F(EvaluateFunctionsTest, NextReEvaluateTypeIgnoresTheGivenNodes) {
  // The state that the query reads is set by hand on the partition, so no evaluation has to run
  // first.
  part->evaluation_kind = kEvaluationReEvaluate;
  part->evaluation_request->mode = ZRV_WEIGHTED_STANDARD_SOLVE;
  ZRV2_g_node* one[] = {g1};
  ZRV2_g_node* two[] = {g2, g1};
  journal.attach(system);
  EXPECT_EQ(ZRV_next_re_evaluate_type(system, 0, nullptr, ZRV_WEIGHTED_STANDARD_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_next_re_evaluate_type(system, 1, one, ZRV_WEIGHTED_STANDARD_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_next_re_evaluate_type(system, 2, two, ZRV_WEIGHTED_STANDARD_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
  // The same nodes with a mode other than the one stored in the request: the answer falls back to
  // a full evaluation.
  EXPECT_EQ(ZRV_next_re_evaluate_type(system, 2, two, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  const auto lines = lines_of("ZRV_next_re_evaluate_type");
  // Four calls with two lines each. Index 5 is the return line of the third call, the one with two
  // nodes.
  ASSERT_EQ(lines.size(), 8u) << journal.masked();
  EXPECT_EQ(lines[5],
            "ZRV_next_re_evaluate_type ( 2 [ %P %P ] ZRV_WEIGHTED_STANDARD_SOLVE ) : ZRV_FULLY_INCREMENTAL_EVAL (T)");
  // The query only predicts; it leaves the remembered evaluation type alone.
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
}

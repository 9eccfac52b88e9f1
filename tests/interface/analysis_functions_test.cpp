// The analysis interface functions: journal lines, the provider's say over the analyses, aborts, the
// caller's arrays and outputs, and the answers of the checks and enquiries.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/recording_provider.h"
#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// A provider that takes evaluation over (or not) and allows or refuses the analyses.
class AnalysisProvider : public zrv_test::RecordingProvider {
 public:
  bool handles_evaluation() override { return handles; }
  bool allows_analysis(int kind) override {
    // The kind is recorded before the answer is given, so a test can tell an analysis that was
    // refused from one the provider was never asked about.
    asked.push_back(kind);
    return allow;
  }
  // These defaults are the refusing combination: evaluation taken over, analysis denied. A test
  // flips them between calls, since both methods read the fields afresh each time.
  bool handles = true;
  bool allow = false;
  std::vector<int> asked;
};

// Gives each test a live system whose callbacks are answered by the fake application, with a
// journal that stays unattached until attach_journal(). Tests build their geometry first and
// attach afterwards, so the journal holds only the calls under test.
class AnalysisFunctionsTest : public ::testing::Test {
 protected:
  AnalysisFunctionsTest() {
    // Built in place in the fixture's own storage, so it must be ended through
    // ZRV_delete_dimension_system and never with a plain delete.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  // The destructor body runs before the members are destroyed, so the fake application and the
  // journal still exist while the system is being deleted.
  ~AnalysisFunctionsTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  // Puts a further system into the manager's list beside the root, so each call raises
  // systems->count() by one until a merge lowers it again.
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(m());
    s->move_to_list(m()->systems, m()->root_system);
    return s;
  }
  // The node is built on the unknown list and counts of s, which lets a test choose the partition
  // a geometry starts in.
  ZRV2_g_node* node_in(ZRV2_idimension_system* s, zrv_test::FakeGeometry* g) {
    // Made in place, not by an add function: handed out here, as the add function would.
    return m()->handles.hand_out(
        new ZRV2_g_node(g, &s->unknown_list, kGKindPoint, &s->counts, m()->context, 0, 0, 0, 0));
  }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  // The journal's lines of this system's calls: continued lines joined, nested callback lines left out.
  std::vector<std::string> top_lines() {
    std::string text = journal.masked();
    // Each pass removes a backslash and the newline after it, so "ab\" followed by "cd" becomes
    // "abcd". This has to come before the split below, or a long call would count as several
    // lines.
    for (std::size_t at; (at = text.find("\\\n")) != std::string::npos;) text.erase(at, 2);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a newline becomes a line; an unfinished tail is dropped. After each hit,
    // start moves just past that newline.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line[0] != ' ') lines.push_back(line);
    }
    return lines;
  }
  // The result line of the one call journalled since clear().
  std::string result_line() {
    const auto lines = top_lines();
    // One call writes exactly two top lines, the call and its result. With any other number the
    // whole journal is returned behind a marker, so the comparison fails and shows what was
    // written. Tests therefore clear the journal between calls they inspect this way.
    return lines.size() == 2 ? lines[1] : "unexpected: " + journal.masked();
  }
  // Takes the first top line without checking how many there are, so it describes the oldest call
  // since the last clear().
  std::string call_line() {
    const auto lines = top_lines();
    return lines.empty() ? "" : lines[0];
  }
  void attach_journal() {
    journal.attach(system);
    // Drops whatever attaching itself wrote, so that the next line in the journal is the tested
    // call.
    journal.clear();
  }

  zrv_test::FakeApplication app;
  zrv_test::JournalCapture journal;
  // Raw bytes have no alignment of their own beyond that of a char, so the alignas is what makes
  // the placement new in the constructor valid.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

// The line without its call number and handle prefix.
std::string body(const std::string& line) {
  // The first arrow is the one that ends the prefix. Searching from the front matters, because an
  // argument list may hold a later one, as in "ERROR-> NULL".
  const auto arrow = line.find("-> ");
  return arrow == std::string::npos ? line : line.substr(arrow + 3);
}

TEST_F(AnalysisFunctionsTest, NullHandleAnswersTheNeutralResult) {
  double value = 1.5;
  int f = 7;
  EXPECT_EQ(ZRV_autoconstrain(nullptr, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_FAILED_HXB);
  EXPECT_EQ(ZRV_autoconstrain2(nullptr, nullptr), ZRV_AUTOCON_FAILED_HXB);
  EXPECT_EQ(ZRV_autodimension(nullptr), ZRV_AUTODIM_NOT_EVALUATED);
  ZRV_add_autodimension_mask(nullptr, 0, 0, 0, 0, 3, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ZRV_deduce_constraints0(nullptr, 0, 0, ZRV_PARALLEL), 0);
  // One variable stands for all three outputs, so a write through any of them would change the 7.
  // With a null handle the outputs stay untouched, whereas a refusal on a live system sets them to
  // 0.
  EXPECT_EQ(ZRV_constraint_balance(nullptr, &f, &f, &f), ZRV_CONSBAL_FAILED_HXB);
  EXPECT_EQ(f, 7);
  EXPECT_EQ(ZRV_check_type(nullptr, ZRV_DISTANCE, nullptr, nullptr, nullptr, nullptr), ZRV_CHECK_UNKNOWN);
  EXPECT_EQ(ZRV_change_chirality(nullptr, nullptr, nullptr, nullptr), ZRV_CHIRALITY_UNKNOWN);
  EXPECT_EQ(ZRV_enquire_winding_angle(nullptr, nullptr, &value), 0);
  EXPECT_EQ(ZRV_equal_distance_help_parameter(nullptr, nullptr, nullptr, nullptr, &value), 0);
  EXPECT_EQ(ZRV_debug_xmit(nullptr, "x", 1, 0), 0);
  // Both enquiries above were given this variable, so one check covers them both.
  EXPECT_EQ(value, 1.5);
}

// ---- Automatic constraining and dimensioning ----

TEST_F(AnalysisFunctionsTest, AutodimensionJournalsAnEmptyArgumentList) {
  attach_journal();
  const int result = ZRV_autodimension(system);
  EXPECT_EQ(body(call_line()), "ZRV_autodimension ( )");
  // The outcome's name is looked up from the value returned, so the test fixes the form of the
  // line and not which outcome an empty model gives.
  EXPECT_EQ(body(result_line()), "ZRV_autodimension ( ) : " + std::string(zrv2_autodim_outcome_name(result)) + " (T)");
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
}

TEST_F(AnalysisFunctionsTest, AutoconstrainJournalsArraysWithTheirCounts) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* nodes[2] = {a, b};
  attach_journal();
  // A null array with a positive count is empty; it is written as the journal's error form.
  const int result =
      ZRV_autoconstrain(system, 0.001, 0.01, 16, nodes, 2, nullptr, 3, nullptr, 0, nodes, -1, nullptr, 0, nullptr, 0);
  EXPECT_EQ(result, ZRV_AUTOCON_SUCCEEDED);
  // The count is written as it was passed, even when it does not match the array: a real array
  // with -1 gives "[ ] -1", and a null one with 0 gives a plain "NULL 0".
  EXPECT_EQ(body(call_line()),
            "ZRV_autoconstrain ( 0.001 0.01 16 [ %P %P ] 2 ERROR-> NULL 3 NULL 0 [ ] -1 NULL 0 NULL 0 )");
  EXPECT_EQ(body(result_line()),
            "ZRV_autoconstrain ( 0.001 0.01 16 [ %P %P ] 2 ERROR-> NULL 3 NULL 0 [ ] -1 NULL 0 NULL 0 ) : "
            "ZRV_AUTOCON_SUCCEEDED (T)");
}

TEST_F(AnalysisFunctionsTest, Autoconstrain2JournalsTheRecordInItsOrder) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* nodes[1] = {a};
  // The empty braces zero every member not set below, which leaves the five other arrays null with
  // count 0. They are the five "NULL 0" pairs in the expected line.
  ZRV_autocon_data data{};
  data.version = ZRV_AUTOCON_VERSION_1;
  data.linear_tolerance = 0.5;
  data.angular_tolerance = 0.25;
  data.kind_mask = 4;
  data.g_nodes_1 = nodes;
  data.n_g_nodes_1 = 1;
  data.solving_mode = ZRV_RELAXATION_SOLVE;
  data.check_movement = ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1;
  data.movement_limit_1 = 2;
  data.movement_limit_2 = 3;
  attach_journal();
  EXPECT_EQ(ZRV_autoconstrain2(system, &data), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_EQ(body(call_line()),
            "ZRV_autoconstrain2 ( ZRV_AUTOCON_VERSION_1 0.5 0.25 4 [ %P ] 1 NULL 0 NULL 0 NULL 0 NULL 0 NULL 0 "
            "ZRV_RELAXATION_SOLVE ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1 2 3 )");
  // Without this the next call would bring the journal to four lines, and result_line() would
  // answer its "unexpected" text.
  journal.clear();
  // A missing record is refused, with both lines.
  EXPECT_EQ(ZRV_autoconstrain2(system, nullptr), ZRV_AUTOCON_FAILED_HXB);
  EXPECT_EQ(body(result_line()), "ZRV_autoconstrain2 ( NULL ) : ZRV_AUTOCON_FAILED_HXB (T)");
}

TEST_F(AnalysisFunctionsTest, ProviderDecidesWhetherTheSolverAnalyses) {
  AnalysisProvider provider;
  m()->context->provider = &provider;
  int f = 5, k = 6, t = 7;
  // Handles evaluation and refuses: nothing runs, the outputs become 0.
  m()->last_evaluation_type = ZRV_FULL_EVAL;
  EXPECT_EQ(ZRV_autoconstrain(system, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_FAILED_HXB);
  EXPECT_EQ(m()->last_evaluation_type, ZRV_FULL_EVAL);  // the manager was not called
  // The outputs start at 5, 6 and 7 so that the zeros checked next can only have been written by
  // the refused call.
  EXPECT_EQ(ZRV_constraint_balance(system, &f, &k, &t), ZRV_CONSBAL_FAILED_HXB);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(t, 0);
  // One question for each call, in call order: kind 0 came from autoconstrain and kind 1 from the
  // balance.
  EXPECT_EQ(provider.asked, (std::vector<int>{0, 1}));
  // Does not handle evaluation: not asked, the solver runs the analysis.
  provider.handles = false;
  provider.asked.clear();
  // The provider's allow is still false here, so success shows that its refusal counts only while
  // it handles evaluation.
  EXPECT_EQ(ZRV_autoconstrain(system, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_SUCCEEDED);
  // The type was set to ZRV_FULL_EVAL before the first call and survived the refusal, so the
  // change to ZRV_NOT_EVAL marks the run that reached the manager.
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
  EXPECT_TRUE(provider.asked.empty());
  // The provider is a local of this test and is gone before the fixture deletes the system, so the
  // context must not keep pointing at it.
  m()->context->provider = nullptr;
}

TEST_F(AnalysisFunctionsTest, AbortCallbackStopsTheAnalyses) {
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  // The answer stays 1 for the rest of the test, so all three analyses below meet the abort.
  app.abort_answer = 1;
  m()->last_evaluation_type = ZRV_FULL_EVAL;
  EXPECT_EQ(ZRV_autoconstrain(system, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_ABORTED);
  // An aborted run still discards the evaluation type set above, unlike a run the provider
  // refuses.
  EXPECT_EQ(m()->last_evaluation_type, ZRV_NOT_EVAL);
  EXPECT_EQ(ZRV_autodimension(system), ZRV_AUTODIM_ABORTED);
  int f = 5, k = 6, t = 7;
  attach_journal();
  // The abort is reported, not taken for a balance of zero.
  EXPECT_EQ(ZRV_constraint_balance(system, &f, &k, &t), ZRV_CONSBAL_ABORTED);
  // The sum was 18 before the call. The journal line checked next shows that each output is 0 by
  // itself.
  EXPECT_EQ(f + k + t, 0);
  EXPECT_EQ(body(result_line()), "ZRV_constraint_balance ( &0 &0 &0 ) : ZRV_CONSBAL_ABORTED (T)");
  EXPECT_GT(app.abort_polls, 0);
}

// ---- Autodimensioning masks ----

TEST_F(AnalysisFunctionsTest, MaskJournalsANullArrayAsEmptyWhateverTheCount) {
  ZRV2_g_node* a = point(0, 0);
  // The same node twice is accepted and written as two entries; the journal does not fold
  // duplicates.
  ZRV2_g_node* second[2] = {a, a};
  const double at[2] = {1.5, -2};
  attach_journal();
  ZRV_add_autodimension_mask(system, ZRV_ADG_POINT, ZRV_ADG_LINE, ZRV_ADD_DISTANCE, ZRV_ADM_FROM_G, 2, nullptr, second,
                             at, nullptr);
  // The null array with count 2 is a plain NULL here, where autoconstrain would write its error
  // form. The function returns nothing, so its result line is this same text with only the "(T)"
  // added and no " : " part.
  const std::string line =
      "ZRV_add_autodimension_mask ( ZRV_ADG_POINT ZRV_ADG_LINE ZRV_ADD_DISTANCE ZRV_ADM_FROM_G 2 "
      "NULL [ %P %P ] &( 1.5 -2 ) NULL )";
  EXPECT_EQ(body(call_line()), line);
  EXPECT_EQ(body(result_line()), line + " (T)");
  journal.clear();
  // A negative count with an array is an empty array: nothing is read from it.
  ZRV_add_autodimension_mask(system, ZRV_ADG_ALL, ZRV_ADG_ALL, ZRV_ADD_ALL, ZRV_ADM_ALL, -4, second, nullptr, nullptr,
                             nullptr);
  EXPECT_EQ(body(call_line()),
            "ZRV_add_autodimension_mask ( ZRV_ADG_ALL ZRV_ADG_ALL ZRV_ADD_ALL ZRV_ADM_ALL -4 [ ] "
            "NULL NULL NULL )");
}

// ---- Deduction ----

TEST_F(AnalysisFunctionsTest, DeductionsJournalTheTypeByNameAndMergeTheirSystems) {
  ZRV2_idimension_system* left = new_partition();
  ZRV2_idimension_system* right = new_partition();
  ZRV2_idimension_system* other = new_partition();
  ZRV2_g_node* a = node_in(left, app.add_point(0, 0));
  ZRV2_g_node* b = node_in(right, app.add_point(1, 0));
  // This geometry is passed to neither deduction. Its system is there to show how far each merge
  // reaches.
  node_in(other, app.add_point(2, 0));
  attach_journal();
  // PARALLEL joins only the two geometries' systems.
  EXPECT_EQ(ZRV_deduce_constraints2(system, 0.001, 0.002, ZRV_PARALLEL, a, b), 0);
  EXPECT_EQ(body(result_line()), "ZRV_deduce_constraints2 ( 0.001 0.002 ZRV_PARALLEL %P %P ) : 0 (T)");
  EXPECT_EQ(a->dimension_system(), b->dimension_system());
  // The list began with four systems: the root, left, right and other. Joining left and right
  // leaves three, so other was not drawn in.
  EXPECT_EQ(m()->systems->count(), 3);
  // SYMMETRIC may relate them through any geometry: everything is merged into the root.
  EXPECT_EQ(ZRV_deduce_constraints2(system, 0.001, 0.002, ZRV_SYMMETRIC, a, b), 0);
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(a->dimension_system(), m()->root_system);
  journal.clear();
  // A missing geometry keeps its place in the line as NULL, and a repeated one is written again.
  // The tolerances appear with 17 significant digits, which is why 0.1 reads 0.10000000000000001
  // while 0.001 above stays short.
  EXPECT_EQ(ZRV_deduce_constraints4(system, 0.1, 0.2, ZRV_EQUAL_DISTANCE, a, b, nullptr, a), 0);
  EXPECT_EQ(body(call_line()),
            "ZRV_deduce_constraints4 ( 0.10000000000000001 0.20000000000000001 ZRV_EQUAL_DISTANCE "
            "%P %P NULL %P )");
}

// ---- Constraint balance ----

TEST_F(AnalysisFunctionsTest, BalanceRefusesMissingOutputsAndWritesTheOthers) {
  int f = 5, t = 7;
  attach_journal();
  EXPECT_EQ(ZRV_constraint_balance(system, &f, nullptr, &t), ZRV_CONSBAL_FAILED_HXB);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(t, 0);
  // Before the call the outputs are journalled as addresses, masked to %P. The result line shows
  // the values behind them instead, and NULL stays NULL in both.
  EXPECT_EQ(body(call_line()), "ZRV_constraint_balance ( %P NULL %P )");
  EXPECT_EQ(body(result_line()), "ZRV_constraint_balance ( &0 NULL &0 ) : ZRV_CONSBAL_FAILED_HXB (T)");
}

TEST_F(AnalysisFunctionsTest, BalanceReportsTheSystemsFiguresByReference) {
  ZRV2_idimension_system* root = m()->root_system;
  // With balance_valid set, the figures stored here are the ones reported. The freedoms come back
  // as 6, and the constraints as 5 less the correction of 1, which is 4.
  root->balance_valid = 1;
  root->balance_freedoms = 6;
  root->balance_constraints = 5;
  root->balance_correction = 1;
  int f = -1, k = -1, t = -1;
  attach_journal();
  EXPECT_EQ(ZRV_constraint_balance(system, &f, &k, &t), ZRV_CONSBAL_SUCCEEDED);
  EXPECT_EQ(f, 6);
  EXPECT_EQ(k, 4);
  // The third figure is taken from t as returned, so the test checks that the journal agrees with
  // the output without fixing its value.
  EXPECT_EQ(body(result_line()),
            "ZRV_constraint_balance ( &6 &4 &" + std::to_string(t) + " ) : ZRV_CONSBAL_SUCCEEDED (T)");
}

// ---- Checks ----

TEST_F(AnalysisFunctionsTest, ChecksAnswerTheirRulesBeforeAnyTrial) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  // Unused places in g are null, and the number of geometries given helps decide which rule
  // applies. The expected answers depend on a, b and c being three distinct nodes.
  struct Case {
    int type;
    ZRV2_g_node* g[4];
    int expected;
  } cases[] = {
      {ZRV_CURVE_LENGTH, {a, b, nullptr, nullptr}, ZRV_CHECK_POSSIBLE},   // always possible
      {ZRV_DISTANCE, {a, a, nullptr, nullptr}, ZRV_CHECK_NOT_POSSIBLE},   // the same geometry twice
      {ZRV_DISTANCE, {a, b, c, nullptr}, ZRV_CHECK_NOT_POSSIBLE},         // three geometries, wrong kind
      {ZRV_SYMMETRIC, {a, b, a, nullptr}, ZRV_CHECK_NOT_POSSIBLE},        // the axis repeats an end
      {ZRV_PARALLEL, {a, b, c, a}, ZRV_CHECK_NOT_POSSIBLE},               // four geometries, wrong kind
      {ZRV_EQUAL_DISTANCE, {a, b, c, c}, ZRV_CHECK_NOT_POSSIBLE},         // second pair repeats
      {ZRV_DISTANCE, {a, b, nullptr, nullptr}, ZRV_CHECK_NOT_EVALUATED},  // the model is not evaluated
      {ZRV_DISTANCE, {nullptr, b, nullptr, nullptr}, ZRV_CHECK_UNKNOWN},  // no first geometry
  };
  // Nothing evaluates the model before this loop. The plain distance between a and b passes the
  // rules and gets ZRV_CHECK_NOT_EVALUATED, while the other rows are answered without needing an
  // evaluated model.
  for (const Case& test : cases)
    EXPECT_EQ(ZRV_check_type(system, test.type, test.g[0], test.g[1], test.g[2], test.g[3]), test.expected)
        << zrv2_dimension_type_name(test.type);
  EXPECT_EQ(ZRV_check_directed(system, a, a, nullptr), ZRV_CHECK_NOT_POSSIBLE);
}

TEST_F(AnalysisFunctionsTest, CheckDimensionAsksTheApplicationForTheKind) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  // The check call carries no type, so ZRV_CHECK_POSSIBLE can only follow from the application
  // naming this dimension a curve length. An unevaluated distance would have given
  // ZRV_CHECK_NOT_EVALUATED.
  auto* length = app.add_dimension(ZRV_CURVE_LENGTH, 1.0, nullptr);
  attach_journal();
  EXPECT_EQ(ZRV_check_dimension(system, length, a, b, nullptr, nullptr), ZRV_CHECK_POSSIBLE);
  EXPECT_EQ(body(result_line()), "ZRV_check_dimension ( %P %P %P NULL NULL ) : ZRV_CHECK_POSSIBLE (T)");
  // The dimension is required: without it nothing can be said.
  journal.clear();
  EXPECT_EQ(ZRV_check_dimension(system, nullptr, a, b, nullptr, nullptr), ZRV_CHECK_UNKNOWN);
  EXPECT_EQ(body(result_line()), "ZRV_check_dimension ( NULL %P %P NULL NULL ) : ZRV_CHECK_UNKNOWN (T)");
}

TEST_F(AnalysisFunctionsTest, CheckDirectedJournalsTheDirectionAsAPoint) {
  ZRV2_g_node* a = point(0, 0);
  const double direction[2] = {0, 1};
  attach_journal();
  // The repeated geometry settles the answer, with or without a direction, but the direction is
  // still journalled by value.
  EXPECT_EQ(ZRV_check_directed(system, a, a, direction), ZRV_CHECK_NOT_POSSIBLE);
  EXPECT_EQ(body(result_line()), "ZRV_check_directed ( %P %P &( 0 1 ) ) : ZRV_CHECK_NOT_POSSIBLE (T)");
}

// ---- Chirality and enquiries ----

TEST_F(AnalysisFunctionsTest, ChiralityOfNoDimensionIsUnknown) {
  attach_journal();
  EXPECT_EQ(ZRV_change_chirality(system, nullptr, nullptr, nullptr), ZRV_CHIRALITY_UNKNOWN);
  EXPECT_EQ(body(result_line()), "ZRV_change_chirality ( NULL NULL NULL ) : ZRV_CHIRALITY_UNKNOWN (T)");
}

TEST_F(AnalysisFunctionsTest, WindingAngleOfAPlainDistanceIsNotKnown) {
  auto* pa = app.add_point(0, 0);
  auto* pb = app.add_point(3, 4);
  ZRV2_g_node* a = m()->add_g(pa, 0);
  ZRV2_g_node* b = m()->add_g(pb, 0);
  // The points (0, 0) and (3, 4) lie 5 apart, so the dimension's value agrees with the geometry.
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, pa, pb), a, b, 0);
  // An assertion that ends the test, since the calls below need a real node.
  ASSERT_NE(d, nullptr);
  double angle = 0.75;
  attach_journal();
  EXPECT_EQ(ZRV_enquire_winding_angle(system, d, &angle), 0);
  // The enquiry answered 0 and left the caller's value alone, so the &0.75 in the result line is
  // the number put in above and not an angle.
  EXPECT_EQ(angle, 0.75);
  EXPECT_EQ(body(call_line()), "ZRV_enquire_winding_angle ( %P %P )");
  EXPECT_EQ(body(result_line()), "ZRV_enquire_winding_angle ( %P &0.75 ) : FALSE (T)");
  // A null output is never written.
  EXPECT_EQ(ZRV_enquire_winding_angle(system, d, nullptr), 0);
}

TEST_F(AnalysisFunctionsTest, EqualDistanceHelpDataOnlyForEqualDistances) {
  auto* pa = app.add_point(0, 0);
  auto* pb = app.add_point(3, 4);
  ZRV2_g_node* a = m()->add_g(pa, 0);
  ZRV2_g_node* b = m()->add_g(pb, 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, pa, pb), a, b, 0);
  ASSERT_NE(d, nullptr);
  double parameter = 0.5;
  // Within this test the name hides the fixture's point() helper; the nodes are made through add_g
  // directly.
  double point[2] = {1, 2};
  attach_journal();
  EXPECT_EQ(ZRV_equal_distance_help_parameter(system, a, b, d, &parameter), 0);
  EXPECT_EQ(parameter, 0.5);
  // This function writes its output as an address even in the result line, unlike the winding
  // angle enquiry, which shows the value.
  EXPECT_EQ(body(result_line()), "ZRV_equal_distance_help_parameter ( %P %P %P %P ) : 0 (T)");
  journal.clear();
  ZRV_equal_distance_help_point(system, a, b, d, point);
  EXPECT_EQ(point[0], 1);
  EXPECT_EQ(point[1], 2);
  // No result separator: the point as the call left it.
  EXPECT_EQ(body(result_line()), "ZRV_equal_distance_help_point ( %P %P %P &( 1 2 ) ) (T)");
  // Null outputs are refused without a write.
  EXPECT_EQ(ZRV_equal_distance_help_parameter(system, a, b, d, nullptr), 0);
  ZRV_equal_distance_help_point(system, a, b, d, nullptr);
}

// ---- Debug dump ----

TEST_F(AnalysisFunctionsTest, DebugDumpThatCannotBeWrittenAnswersFalse) {
  ZRV2_g_node* a = point(0, 0);
  (void)a;
  attach_journal();
  // The last argument does not appear in the journal: both lines end with the 3.
  EXPECT_EQ(ZRV_debug_xmit(system, "/nonexistent-directory/for/sure/dump.xmt", 3, 1), 0);
  EXPECT_EQ(body(call_line()), "ZRV_debug_xmit ( \"/nonexistent-directory/for/sure/dump.xmt\" 3 )");
  EXPECT_EQ(body(result_line()), "ZRV_debug_xmit ( \"/nonexistent-directory/for/sure/dump.xmt\" 3 ) : FALSE (T)");
  // No writer is left behind, the switches are back.
  EXPECT_EQ(m()->xmit_writer, nullptr);
  // A dump that fails must still restore these, or later calls on the same context would run with
  // the dump's settings.
  EXPECT_EQ(m()->context->read_from_owner, 0);
  EXPECT_EQ(m()->context->pass_switch, 0);
  journal.clear();
  // A null file name is refused in the same way as a path that cannot be opened, and is written as
  // NULL without quotes.
  EXPECT_EQ(ZRV_debug_xmit(system, nullptr, 3, 0), 0);
  EXPECT_EQ(body(result_line()), "ZRV_debug_xmit ( NULL 3 ) : FALSE (T)");
}

}  // namespace

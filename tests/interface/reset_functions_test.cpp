// Interface functions of reset, undo and the last-evaluation enquiries: journal lines, the provider
// hand-over of undo and the refusal of bad arrays.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "evaluate/dimension_system.h"
#include "geometry/recording_provider.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Takes undo over when asked to.
class UndoProvider : public zrv_test::RecordingProvider {
 public:
  // Answers from the field, so a test can make the provider decline between two calls.
  bool handles_evaluation() override { return handles; }
  // Only records the target and undoes nothing, so a test can tell the hand-over from the
  // manager's own undo.
  void undo_evaluation(int target) override { undo_targets.push_back(target); }
  bool handles = true;
  std::vector<int> undo_targets;
};

// The line without its "N %P -> " prefix.
std::string body(const std::string& line) {
  // Cuts at the first arrow: "7 %P -> ZRV_undo_evaluation ( ERROR-> 9 )" keeps its "ERROR-> 9",
  // since the prefix's arrow comes earlier. A line without an arrow comes back whole.
  const std::size_t at = line.find("-> ");
  return at == std::string::npos ? line : line.substr(at + 3);
}

class ResetFunctionsTest : public ::testing::Test {
 protected:
  ResetFunctionsTest() {
    // Built in the fixture's own buffer, so plain delete must not be used on it; the destructor
    // hands it to ZRV_delete_dimension_system.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  // Runs before the members are destroyed, so app and journal still exist while the system is torn
  // down.
  ~ResetFunctionsTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  // The node is tied to the list and counts of s, which lets a test choose the partition that a
  // call on the node should reach.
  ZRV2_g_node* point_in(ZRV2_idimension_system* s) {
    // Made in place, not by an add function: handed out here, as the add function would.
    return m()->handles.hand_out(
        new ZRV2_g_node(app.add_point(0, 0), &s->unknown_list, kGKindPoint, &s->counts, m()->context, 0, 0, 0, 0));
  }
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(m());
    s->move_to_list(m()->systems, m()->root_system);
    return s;
  }
  // Plants a checker whose presence tells later whether a call did real work. The old one is
  // discarded first, as the assignment would lose its pointer.
  void arm_checkers() {
    m()->discard_checkers();
    m()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
  }
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    // Lines of this call depth only; the callbacks of nested calls are indented.
    for (const std::string& line : journal.masked_lines())
      if (!line.empty() && line[0] != ' ') out.push_back(body(line));
    return out;
  }

  zrv_test::FakeApplication app;
  zrv_test::JournalCapture journal;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

// Each call writes two lines, the call and its result, so seven calls give fourteen. The node is
// made before the journal is attached and the journal is cleared after, so neither step adds
// lines.
TEST_F(ResetFunctionsTest, JournalLines) {
  ZRV2_g_node* g = point_in(m()->root_system);
  journal.attach(system);
  journal.clear();
  ZRV_undo_evaluation(system, ZRV_UNDO_TO_PREVIOUS);
  ZRV_reset(system, 1);
  ZRV_reset_g(system, g);
  ZRV_is_evaluated(system);
  ZRV_last_evaluation_type(system);
  ZRV_last_evaluation_type_g(system, nullptr);
  ZRV_undo_evaluation(system, 9);
  const std::vector<std::string> expected = {
      "ZRV_undo_evaluation ( ZRV_UNDO_TO_PREVIOUS )",
      "ZRV_undo_evaluation ( ZRV_UNDO_TO_PREVIOUS ) (T)",
      "ZRV_reset ( TRUE )",
      "ZRV_reset ( TRUE ) (T)",
      "ZRV_reset_g ( %P )",
      "ZRV_reset_g ( %P ) (T)",
      "ZRV_is_evaluated ( )",
      "ZRV_is_evaluated ( ) : ZRV_EVALUATED_NONE (T)",
      "ZRV_last_evaluation_type ( )",
      "ZRV_last_evaluation_type ( ) : ZRV_NOT_EVAL (T)",
      "ZRV_last_evaluation_type_g ( NULL )",
      "ZRV_last_evaluation_type_g ( NULL ) : ZRV_NOT_EVAL (T)",
      "ZRV_undo_evaluation ( ERROR-> 9 )",
      "ZRV_undo_evaluation ( ERROR-> 9 ) (T)",
  };
  EXPECT_EQ(bodies(), expected) << journal.masked();
}

TEST_F(ResetFunctionsTest, PartitionUndoRefusesBadArrays) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_g_node* g = point_in(p);
  p->evaluation_kind = kEvaluationEvaluate;
  p->cache_state = 1;
  journal.attach(system);
  journal.clear();
  arm_checkers();
  ZRV_undo_evaluation_partitions(system, 2, nullptr, ZRV_UNDO_TO_INITIAL);
  // The array is good but the count is negative; the journal then shows NULL in place of the
  // array.
  ZRV_undo_evaluation_partitions(system, -1, &g, ZRV_UNDO_TO_INITIAL);
  // Refused calls do no work: nothing undone, the checkers kept.
  EXPECT_EQ(p->cache_state, 1);
  EXPECT_NE(m()->re_evaluate_checker, nullptr);
  // The same partition with a valid count and array: the state goes from 1 to 2 and the checker
  // goes, which shows that the checks above could have failed.
  ZRV_undo_evaluation_partitions(system, 1, &g, ZRV_UNDO_TO_INITIAL);
  EXPECT_EQ(p->cache_state, 2);
  EXPECT_EQ(m()->re_evaluate_checker, nullptr);
  const std::vector<std::string> expected = {
      "ZRV_undo_evaluation_partitions ( 2 ERROR-> NULL ZRV_UNDO_TO_INITIAL )",
      "ZRV_undo_evaluation_partitions ( 2 ERROR-> NULL ZRV_UNDO_TO_INITIAL ) (T)",
      "ZRV_undo_evaluation_partitions ( -1 ERROR-> NULL ZRV_UNDO_TO_INITIAL )",
      "ZRV_undo_evaluation_partitions ( -1 ERROR-> NULL ZRV_UNDO_TO_INITIAL ) (T)",
      "ZRV_undo_evaluation_partitions ( 1 [ %P ] ZRV_UNDO_TO_INITIAL )",
      "ZRV_undo_evaluation_partitions ( 1 [ %P ] ZRV_UNDO_TO_INITIAL ) (T)",
  };
  EXPECT_EQ(bodies(), expected) << journal.masked();
}

TEST_F(ResetFunctionsTest, ProviderThatHandlesEvaluationTakesTheUndo) {
  UndoProvider provider;
  // The context holds a bare pointer to a local object, hence the reset to null at the end of the
  // test, before the fixture deletes the system.
  m()->context->provider = &provider;
  ZRV2_g_node* g = point_in(m()->root_system);
  m()->root_system->cache_state = 1;
  arm_checkers();
  ZRV_undo_evaluation(system, ZRV_UNDO_TO_PREVIOUS);
  ZRV_undo_evaluation_partitions(system, 1, &g, ZRV_UNDO_TO_INITIAL);
  // Both entry points pass on only their target, in call order; the node array of the second does
  // not reach the provider.
  EXPECT_EQ(provider.undo_targets, (std::vector<int>{ZRV_UNDO_TO_PREVIOUS, ZRV_UNDO_TO_INITIAL}));
  EXPECT_EQ(m()->root_system->cache_state, 1);  // the manager was not called
  EXPECT_NE(m()->re_evaluate_checker, nullptr);
  // Asked on every call: once it declines, the manager undoes.
  provider.handles = false;
  ZRV_undo_evaluation(system, ZRV_UNDO_TO_PREVIOUS);
  EXPECT_EQ(provider.undo_targets.size(), 2u);
  // Undo to the previous state leaves 3 here, where undo to the initial state left 2 in the
  // partition test.
  EXPECT_EQ(m()->root_system->cache_state, 3);
  m()->context->provider = nullptr;
}

TEST_F(ResetFunctionsTest, ResetsAndEnquiriesReachTheManager) {
  ZRV2_idimension_system* p = new_partition();
  ZRV2_g_node* a = point_in(p);
  ZRV2_g_node* b = point_in(m()->root_system);
  p->evaluation_kind = kEvaluationEvaluate;
  m()->root_system->evaluation_kind = kEvaluationEvaluate;
  // Differs from both node answers below, so each enquiry shows whether it used the node or the
  // system-wide value.
  m()->last_evaluation_type = ZRV_PARTIALLY_INCREMENTAL_EVAL;
  a->public_status = G_WELL_DEFINED;
  // With this bit a reports fully incremental; b, well defined without it, reports a full
  // evaluation.
  a->flags |= 0x8u;
  b->public_status = G_WELL_DEFINED;
  EXPECT_EQ(ZRV_is_evaluated(system), ZRV_EVALUATED_FULLY);
  EXPECT_EQ(ZRV_last_evaluation_type(system), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_g(system, a), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_v(system, a), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_g(system, b), ZRV_FULL_EVAL);
  // With no node the answer falls back to the system-wide value.
  EXPECT_EQ(ZRV_last_evaluation_type_d(system, nullptr), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_p(system, nullptr), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_r(system, nullptr), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_e(system, nullptr), ZRV_PARTIALLY_INCREMENTAL_EVAL);

  ZRV_reset_v(system, a);  // only the partition of a
  EXPECT_EQ(p->evaluation_kind, kEvaluationNone);
  // The root system is still evaluated and p is not, hence partially.
  EXPECT_EQ(ZRV_is_evaluated(system), ZRV_EVALUATED_PARTIALLY);
  ZRV_reset_d(system, nullptr);
  ZRV_reset_e(system, nullptr);
  ZRV_reset_p(system, nullptr);
  ZRV_reset_r(system, nullptr);
  EXPECT_EQ(m()->root_system->evaluation_kind, kEvaluationEvaluate);
  ZRV_reset(system, 0);
  EXPECT_EQ(ZRV_is_evaluated(system), ZRV_EVALUATED_NONE);
  EXPECT_EQ(ZRV_last_evaluation_type(system), ZRV_PARTIALLY_INCREMENTAL_EVAL);  // resets keep it
}

TEST(ResetFunctionsNullTest, NullHandlesGiveNeutralAnswers) {
  EXPECT_EQ(ZRV_is_evaluated(nullptr), ZRV_EVALUATED_NONE);
  EXPECT_EQ(ZRV_last_evaluation_type(nullptr), ZRV_NOT_EVAL);
  EXPECT_EQ(ZRV_last_evaluation_type_g(nullptr, nullptr), ZRV_NOT_EVAL);
  // The last four calls are made only to see that they come back, even with a count of 3 and no
  // array.
  ZRV_undo_evaluation(nullptr, ZRV_UNDO_TO_INITIAL);
  ZRV_undo_evaluation_partitions(nullptr, 3, nullptr, ZRV_UNDO_TO_INITIAL);
  ZRV_reset(nullptr, 1);
  ZRV_reset_g(nullptr, nullptr);
}

}  // namespace

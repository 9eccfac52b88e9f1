/*
 * Exercises parameter nodes on their own, without a constraint behind them: fixing and freeing,
 * status reports to the application, erasure, and the array of equal-parameter constraints. The
 * fixture registers a fake application whose p_status callback appends to a file-level vector,
 * which the tests then read back. The PNodeCodes tests need neither system nor application and
 * pass a null context. Nodes are allocated with new, hang on a list and go away through erase, not
 * delete.
 */
#include "nodes/p_node.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "node_fixtures.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// One recorded p_status call; p is the application pointer of the node concerned.
struct PStatus {
  int old_status, new_status;
  void* p;
};
// The callback is a plain function and cannot carry fixture state, so its records live at file
// level. The fixture's constructor clears them, which lets each test count from zero.
std::vector<PStatus> g_p_reports;
void record_p_status(int old_status, int new_status, void* p) { g_p_reports.push_back({old_status, new_status, p}); }

// A system with the fake application registered, p_status recorded, and a help-point list.
struct PNodeTest : ::testing::Test {
  // The system is constructed in this storage by placement new, so it must not be given to delete;
  // the destructor passes it to ZRV_delete_dimension_system.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication* app = new zrv_test::FakeApplication();
  ZRV2_p_node_list list;
  int handle = 0;
  PNodeTest() {
    g_p_reports.clear();
    // Set before registration, so the recorder is already in the table when the system receives
    // the application.
    app->table().p_status = &record_p_status;
    app->register_with(system);
  }
  // Nodes go first, while the application that hears of erasures and the system that owns their
  // context still exist. The loop ends because erase takes the node off the list.
  ~PNodeTest() override {
    while (list.head != nullptr) list.head->erase();
    delete app;
    ZRV_delete_dimension_system(system);
  }
  ZRV2_manager_globals* context() { return system->manager->context; }
  ZRV2_p_node* make(bool application_made) {
    auto* node = new ZRV2_p_node(&list, nullptr, context());
    if (application_made) {
      // An application-made node needs both the flag and a pointer, which is what reports hand
      // back to the application.
      node->flags |= ZRV2_p_node::kApplicationMade;
      node->application_pointer = &handle;
    }
    return node;
  }
};

TEST_F(PNodeTest, FixingTogglesAndReportsEachChange) {
  ZRV2_p_node* node = make(true);
  node->status = UNDER_DEF;
  node->public_status = G_UNDER_DEFINED;
  node->toggle_help_parameter();
  EXPECT_EQ(node->fixity, 0);
  ASSERT_EQ(g_p_reports.size(), 1u);
  EXPECT_EQ(g_p_reports[0].old_status, G_UNDER_DEFINED);
  EXPECT_EQ(g_p_reports[0].new_status, G_FIXED);
  EXPECT_EQ(g_p_reports[0].p, &handle);
  // Both saved copies move along with the report, so a later comparison with either starts from
  // what the application was last told.
  EXPECT_EQ(node->public_status_saved_1, G_FIXED);
  EXPECT_EQ(node->public_status_saved_2, G_FIXED);

  node->toggle_help_parameter();  // second call frees again, status forgotten
  EXPECT_EQ(node->fixity, 2);
  EXPECT_EQ(node->status, UNKNOWN);
  ASSERT_EQ(g_p_reports.size(), 2u);
  EXPECT_EQ(g_p_reports[1].old_status, G_FIXED);
  EXPECT_EQ(g_p_reports[1].new_status, G_UNKNOWN);

  // A frozen node becomes fixed.
  node->fixity = 1;
  node->toggle_help_parameter();
  EXPECT_EQ(node->fixity, 0);
  // Fixity was written directly, without touching public_status, so the old code in the report
  // must be derived from fixity at the time of the call.
  EXPECT_EQ(g_p_reports.back().old_status, G_FROZEN);
}

TEST_F(PNodeTest, KitMadeNodeNeverReports) {
  ZRV2_p_node* node = make(false);
  node->fixity = 1;
  node->toggle_help_parameter();
  EXPECT_EQ(node->fixity, 0);
  node->toggle_help_parameter();
  EXPECT_EQ(node->fixity, 2);
  // Changed by hand so that there is a new status the next call could report.
  node->public_status = G_WELL_DEFINED;
  node->report_status_change(1);
  node->erase();
  EXPECT_TRUE(g_p_reports.empty());
  EXPECT_TRUE(app->erased.empty());
}

TEST_F(PNodeTest, ErasureReportedAsParameterNode) {
  ZRV2_p_node* node = make(true);
  node->set_label("hp");
  // The address of an int poses as a constraint. It may be stored and dropped but never followed,
  // so erasing the node must not look inside its entries.
  node->add_equal_parameter_constraint(reinterpret_cast<ZRV2_d_node*>(&handle));
  node->erase();
  EXPECT_EQ(list.head, nullptr);
  ASSERT_EQ(app->erased.size(), 1u);
  EXPECT_EQ(app->erased[0].kind, ZRV_P_NODE);
  EXPECT_EQ(app->erased[0].node, node);
  EXPECT_EQ(app->erased[0].application_pointer, &handle);
}

TEST_F(PNodeTest, StatusCopiesDriveReportsOverAList) {
  ZRV2_p_node* a = make(true);
  ZRV2_p_node* b = make(true);
  a->public_status = b->public_status = G_UNDER_DEFINED;
  a->reset_status_copies();
  b->reset_status_copies();
  a->public_status = G_WELL_DEFINED;
  a->save_status_1();  // first copy now matches: only the second one differs
  // The second argument picks the saved copy to compare with: 1 the first, 0 the second. Node a
  // now holds G_WELL_DEFINED in the first and G_UNDER_DEFINED in the second, so only the call with
  // 0 reports it; b matches both and stays silent.
  zrv2_report_list_status_changes(&list, 1);
  EXPECT_TRUE(g_p_reports.empty());
  zrv2_report_list_status_changes(&list, 0);
  ASSERT_EQ(g_p_reports.size(), 1u);
  EXPECT_EQ(g_p_reports[0].old_status, G_UNDER_DEFINED);
  EXPECT_EQ(g_p_reports[0].new_status, G_WELL_DEFINED);

  zrv2_mark_list_unchanged(&list);
  EXPECT_TRUE(a->flags & ZRV2_p_node::kUnchangedByLastEvaluation);
  EXPECT_TRUE(b->flags & ZRV2_p_node::kUnchangedByLastEvaluation);
  // Resetting the copies also withdraws the unchanged mark.
  a->reset_status_copies();
  EXPECT_FALSE(a->flags & ZRV2_p_node::kUnchangedByLastEvaluation);
}

TEST(PNodeCodes, PublicCodeFromFixityAndStatus) {
  ZRV2_p_node_list list;
  auto* node = new ZRV2_p_node(&list, nullptr, nullptr);
  EXPECT_EQ(zrv2_all_public_codes_unknown(node), 1);
  struct Case {
    int fixity, status, code;
  };
  // Fixity outranks status: 0 and 1 ignore UNDER_DEF, and the unlisted fixity 7 gives G_UNKNOWN
  // even for WELL_DEF. The remaining cases use 2, where three different statuses collapse into
  // G_OVER_DEFINED.
  for (Case c : {Case{0, UNDER_DEF, G_FIXED}, Case{1, UNDER_DEF, G_FROZEN}, Case{7, WELL_DEF, G_UNKNOWN},
                 Case{2, NON_ALGEBRAIC, G_NON_ALGEBRAIC}, Case{2, UNRESOLVED, G_OVER_DEFINED},
                 Case{2, NOT_RESOLVABLE, G_OVER_DEFINED}, Case{2, OVER_DEF, G_OVER_DEFINED},
                 Case{2, NOT_CONSISTENT_OTHER, G_NOT_CONSISTENT_OTHER}, Case{2, NOT_CHANGED, G_NOT_CHANGED},
                 Case{2, RESOLVED, G_WELL_DEFINED}, Case{2, UNDER_DEF, G_UNDER_DEFINED}, Case{2, UNKNOWN, G_UNKNOWN}}) {
    node->fixity = c.fixity;
    node->status = c.status;
    EXPECT_EQ(zrv2_p_node_public_code(node), c.code) << c.fixity << " " << c.status;
  }
  // The loop leaves fixity at 2, so no fixed node is found until it is set to 0, when the node
  // finds itself.
  EXPECT_EQ(zrv2_find_fixed_p_node(node, 0), nullptr);
  node->fixity = 0;
  EXPECT_EQ(zrv2_find_fixed_p_node(node, 0), node);
  EXPECT_EQ(zrv2_find_fixed_p_node(nullptr, 0), nullptr);
  node->erase();
}

TEST(PNodeCodes, EqualParameterArrayKeepsOrderAndEmpties) {
  ZRV2_p_node_list list;
  auto* node = new ZRV2_p_node(&list, nullptr, nullptr);
  // Supplies three distinct addresses to pose as constraints; they are only compared, never
  // dereferenced.
  int x[3];
  auto* a = reinterpret_cast<ZRV2_d_node*>(&x[0]);
  auto* b = reinterpret_cast<ZRV2_d_node*>(&x[1]);
  auto* c = reinterpret_cast<ZRV2_d_node*>(&x[2]);
  for (auto* d : {a, b, c}) node->add_equal_parameter_constraint(d);
  EXPECT_EQ(node->remove_equal_parameter_constraint(b), 1);
  ASSERT_EQ(node->equal_parameter_constraint_count(), 2);
  EXPECT_EQ(node->equal_parameter_constraints[0], a);
  EXPECT_EQ(node->equal_parameter_constraints[1], c);
  // Removing an absent entry returns 0 and leaves the array as it was.
  EXPECT_EQ(node->remove_equal_parameter_constraint(b), 0);
  node->remove_equal_parameter_constraint(a);
  node->remove_equal_parameter_constraint(c);
  // The array pointer returns to null once the last entry is gone, so it must not be indexed
  // without checking the count.
  EXPECT_EQ(node->equal_parameter_constraints, nullptr);
  node->set_label("x");
  node->set_label(nullptr);
  EXPECT_EQ(node->label(), nullptr);
  node->erase();
}

}  // namespace

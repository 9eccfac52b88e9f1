// Node setting functions: fixity toggles with their status reports, labels, the non-algebraic
// switch, set moves and parameter nodes, with their journal lines and null arguments.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Each test starts with points at (0, 0) and (3, 4) and a distance of 5 between them, which the
// drawing already meets since hypot(3, 4) = 5. Status reports name the application's objects `a`
// and `b`, while the ZRV_ calls take their nodes `pa` and `pb`. The journal is not attached here,
// so a test that reads it must attach it first.
class NodeSettingFunctionsTest : public ::testing::Test {
 protected:
  NodeSettingFunctionsTest() {
    // The system is built in the fixture's own aligned storage, so it is ended through
    // ZRV_delete_dimension_system and `h` must not go to a delete expression.
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    a = app.add_point(0, 0);
    b = app.add_point(3, 4);
    pa = ZRV_add_g(h, a);
    pb = ZRV_add_g(h, b);
    d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb);
    // Reports made while the sketch is built are dropped, so a test can take the ones it finds as
    // the result of its own calls.
    app.clear_reports();
  }
  // This body runs before the members are destroyed, so the fake application and the journal still
  // exist while the system is torn down.
  ~NodeSettingFunctionsTest() override { ZRV_delete_dimension_system(h); }

  std::vector<std::string> lines_of(const std::string& name) const { return journal.lines_of(name); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::JournalCapture journal;
  zrv_test::FakeGeometry* a = nullptr;
  zrv_test::FakeGeometry* b = nullptr;
  ZRV2_g_node* pa = nullptr;
  ZRV2_g_node* pb = nullptr;
  ZRV2_d_node* d = nullptr;
};

}  // namespace

TEST_F(NodeSettingFunctionsTest, JournalLines) {
  ASSERT_NE(d, nullptr);
  journal.attach(h);
  // The token is known to the application only; it is never added to the system as a node.
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> lines;
  };
  // Each call is expected to leave an entry line with its arguments and an exit line that repeats
  // them, gives the answer after a colon where the function returns one, and ends in (T).
  // Addresses read as %P, so the text does not change from run to run. End number 2 is marked
  // ERROR-> in both lines and answered with NULL.
  const Case cases[] = {
      {"ZRV_fix", [&] { ZRV_fix(h, nullptr); }, {"ZRV_fix ( NULL )", "ZRV_fix ( NULL ) (T)"}},
      {"ZRV_set_g_label",
       [&] { ZRV_set_g_label(h, pa, "corner \"A\""); },
       {"ZRV_set_g_label ( %P \"corner \\\"A\\\"\" )", "ZRV_set_g_label ( %P \"corner \\\"A\\\"\" ) (T)"}},
      {"ZRV_set_d_label",
       [&] { ZRV_set_d_label(h, d, nullptr); },
       {"ZRV_set_d_label ( %P NULL )", "ZRV_set_d_label ( %P NULL ) (T)"}},
      {"ZRV_set_non_algebraic",
       [&] { ZRV_set_non_algebraic(h, 1); },
       {"ZRV_set_non_algebraic ( TRUE )", "ZRV_set_non_algebraic ( TRUE ) (T)"}},
      {"ZRV_move_to_set",
       [&] { ZRV_move_to_set(h, nullptr, pb); },
       {"ZRV_move_to_set ( NULL %P )", "ZRV_move_to_set ( NULL %P ) : FALSE (T)"}},
      {"ZRV_parameter_node_at_end",
       [&] { ZRV_parameter_node_at_end(h, token, d, 2); },
       {"ZRV_parameter_node_at_end ( %P %P ERROR-> 2 )", "ZRV_parameter_node_at_end ( %P %P ERROR-> 2 ) : NULL (T)"}},
      {"ZRV_parameter_node",
       [&] { ZRV_parameter_node(h, token, nullptr, d); },
       {"ZRV_parameter_node ( %P NULL %P )", "ZRV_parameter_node ( %P NULL %P ) : NULL (T)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The cases share one journal, so it is emptied before each call; otherwise the lines of
    // earlier calls could be counted too.
    journal.clear();
    k.call();
    EXPECT_EQ(lines_of(k.name), k.lines) << journal.masked();
  }
}

TEST_F(NodeSettingFunctionsTest, FixTogglesAndReportsEachChange) {
  ZRV_fix(h, pa);
  EXPECT_EQ(pa->fixity, kFixityFixed);
  ASSERT_FALSE(app.g_statuses.empty());
  // This is a copy, because the second ZRV_fix adds reports and the first one's old status is
  // still needed for the last check.
  const zrv_test::StatusReport first = app.g_statuses.back();
  EXPECT_EQ(first.object, a);
  EXPECT_EQ(first.new_status, G_FIXED);
  ZRV_fix(h, pa);
  EXPECT_EQ(pa->fixity, kFixityFree);
  // The size is a lower bound: only the latest report matters, and it must lead from fixed back to
  // the status held before the first call.
  ASSERT_GE(app.g_statuses.size(), 2u);
  EXPECT_EQ(app.g_statuses.back().old_status, G_FIXED);
  EXPECT_EQ(app.g_statuses.back().new_status, first.old_status);
}

// Freezing does not remember that the point was fixed: the states run fixed, frozen, free, and the
// second freeze does not return to fixed.
TEST_F(NodeSettingFunctionsTest, FreezeOfFixedPointFreezesThenFrees) {
  ZRV_fix(h, pa);
  ZRV_freeze(h, pa);
  EXPECT_EQ(pa->fixity, kFixityFrozen);
  ZRV_freeze(h, pa);
  EXPECT_EQ(pa->fixity, kFixityFree);
}

TEST_F(NodeSettingFunctionsTest, HelpParameterFixToggles) {
  pa->help_points = new ZRV2_p_node_list(pa);
  auto* p = new ZRV2_p_node(pa->help_points, nullptr, h->manager->context);
  h->manager->handles.enter(p);  // made in place, not by an add function: handed out here
  // The starting fixity is saved instead of assumed, so the test asks only that one call changes
  // it and a second call brings it back.
  const int before = p->fixity;
  ZRV_fix_p(h, p);
  EXPECT_NE(p->fixity, before);
  ZRV_fix_p(h, p);
  EXPECT_EQ(p->fixity, before);
  ZRV_fix_p(h, nullptr);
}

TEST_F(NodeSettingFunctionsTest, NonAlgebraicSwitchEqualsTheOption) {
  alignas(ZRV_dimension_system) unsigned char other_memory[sizeof(ZRV_dimension_system)];
  auto* other = new (other_memory) ZRV_dimension_system(nullptr);
  // The value 5 shows that any non-zero flag counts as on. The second system takes the matching
  // option code directly, and both sets of option words must stay equal after each round.
  for (int on : {1, 0, 5}) {
    SCOPED_TRACE(on);
    const int before = h->manager->reset_count;
    ZRV_set_non_algebraic(h, on);
    ZRV_set_option(other, on != 0 ? ZRV_OP_SOLVE_NON_ALGEBRAIC_ON : ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
    EXPECT_EQ(h->manager->context->options->words, other->manager->context->options->words);
    EXPECT_EQ(h->manager->reset_count, before + 1);  // the option's word resets the model
  }
  ZRV_delete_dimension_system(other);
}

TEST_F(NodeSettingFunctionsTest, LabelsAreSetAndCleared) {
  ZRV_set_g_label(h, pa, "first");
  ASSERT_NE(pa->label(), nullptr);
  EXPECT_STREQ(pa->label(), "first");
  // The g and v setters write the same label of a node, so "second" replaces "first" and a null
  // text then clears it.
  ZRV_set_v_label(h, pa, "second");
  EXPECT_STREQ(pa->label(), "second");
  ZRV_set_g_label(h, pa, nullptr);
  EXPECT_EQ(pa->label(), nullptr);
  ZRV_set_d_label(h, d, "dim");
  EXPECT_STREQ(d->get_debug_name(), "dim");
  // These calls have no node to label and nothing to check afterwards; the test only needs them to
  // return.
  ZRV_set_r_label(h, nullptr, "x");
  ZRV_set_e_label(h, nullptr, "x");
  ZRV_set_p_label(h, nullptr, "x");
}

TEST_F(NodeSettingFunctionsTest, RefusalsAndNullHandle) {
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  // The negative end is tried with a real dimension and the missing dimension with end 0, so each
  // refusal has its own cause.
  EXPECT_EQ(ZRV_parameter_node_at_end(h, token, d, -1), nullptr);
  EXPECT_EQ(ZRV_parameter_node_at_end(h, token, nullptr, 0), nullptr);
  EXPECT_EQ(ZRV_parameter_node(h, token, pa, nullptr), nullptr);
  EXPECT_EQ(ZRV_move_to_set(h, nullptr, nullptr), 0);
  ZRV_freeze(h, nullptr);
  EXPECT_EQ(pa->fixity, kFixityFree);

  // With a null system even valid nodes must stay untouched. The two checks at the end rely on no
  // earlier call in this test having changed `pa`: it is still free and has no label.
  ZRV_fix(nullptr, pa);
  ZRV_freeze(nullptr, pa);
  ZRV_set_g_label(nullptr, pa, "x");
  ZRV_set_non_algebraic(nullptr, 1);
  EXPECT_EQ(ZRV_move_to_set(nullptr, pa, nullptr), 0);
  EXPECT_EQ(ZRV_parameter_node(nullptr, token, pa, d), nullptr);
  EXPECT_EQ(ZRV_parameter_node_at_end(nullptr, token, d, 0), nullptr);
  EXPECT_EQ(pa->fixity, kFixityFree);
  EXPECT_EQ(pa->label(), nullptr);
}

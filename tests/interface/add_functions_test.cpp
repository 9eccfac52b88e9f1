// Interface functions that add nodes, change application pointers, note changes and erase nodes:
// their journal lines, their work through the manager, and their answers for null arguments.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "numeric/equation.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// What follows the call number, the indentation and the handle prefix of a masked line.
class AddFunctionsTest : public ::testing::Test {
 protected:
  // Registers the application before any test adds a node. The geometry fits the values the tests
  // use: a and b lie 5 apart (3-4-5 triangle), as the distance dimensions of 5.0 say, and c has
  // radius 2. The journal is not attached here, so a test chooses which calls it captures.
  AddFunctionsTest() {
    // Built in place in the member buffer, so it must never be passed to delete; the destructor
    // ends it through ZRV_delete_dimension_system. That destructor body runs before the members
    // are destroyed, so app and journal still exist while the system shuts down.
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    a = app.add_point(0, 0);
    b = app.add_point(3, 4);
    c = app.add_circle(0, 0, 2);
  }
  ~AddFunctionsTest() override { ZRV_delete_dimension_system(h); }

  // Read through h at each call rather than stored, since the manager pointer becomes null once a
  // system has ended.
  ZRV2_manager* m() const { return h->manager; }
  std::vector<std::string> lines_of(const std::string& name) const { return journal.lines_of(name); }

  zrv_test::FakeApplication app;
  // An unsigned char array has an alignment of 1 by itself; without alignas the placement new in
  // the constructor would be undefined behaviour.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::JournalCapture journal;
  zrv_test::FakeGeometry* a = nullptr;
  zrv_test::FakeGeometry* b = nullptr;
  zrv_test::FakeGeometry* c = nullptr;
};

}  // namespace

// A call leaves two lines under its name: one with the arguments, then one that repeats them and
// adds the result, if the function returns one. Non-null pointers are masked as %P and null ones
// read NULL, so the expected text does not depend on addresses.
TEST_F(AddFunctionsTest, JournalLinesShowArgumentsAndResult) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  ZRV2_e_node* e = ZRV_add_e_value(h, 2.5);
  ASSERT_TRUE(pa != nullptr && pb != nullptr && e != nullptr);
  journal.attach(h);

  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> lines;
  };
  zrv_test::FakeDimension* dim = app.add_dimension(ZRV_DISTANCE, 5.0, a, b);
  // The rows run in order on one system, and the lambdas hold references to pa, pb, e and dim,
  // which must outlive the loop. The row that erases pb comes last, so no row uses the node
  // afterwards. The change code 5 shows how a value without a name is written: marked with ERROR->
  // and followed by the number.
  const Case cases[] = {
      {"ZRV_add_g", [&] { ZRV_add_g(h, c); }, {"ZRV_add_g ( %P )", "ZRV_add_g ( %P ) : %P (T)"}},
      {"ZRV_add_d",
       [&] { ZRV_add_d(h, dim, pa, nullptr); },
       {"ZRV_add_d ( %P %P NULL )", "ZRV_add_d ( %P %P NULL ) : NULL (T)"}},
      {"ZRV_add_e_value",
       [&] { ZRV_add_e_value(h, -0.125); },
       {"ZRV_add_e_value ( -0.125 )", "ZRV_add_e_value ( -0.125 ) : %P (T)"}},
      {"ZRV_add_v_to_e_value",
       [&] { ZRV_add_v_to_e_value(h, 1.5, e, nullptr); },
       {"ZRV_add_v_to_e_value ( 1.5 %P NULL )", "ZRV_add_v_to_e_value ( 1.5 %P NULL ) : FALSE (T)"}},
      {"ZRV_changed_g",
       [&] { ZRV_changed_g(h, pa, CHANGED_UNTIL_EVALUATE); },
       {"ZRV_changed_g ( %P CHANGED_UNTIL_EVALUATE )", "ZRV_changed_g ( %P CHANGED_UNTIL_EVALUATE ) (T)"}},
      {"ZRV_changed_d",
       [&] { ZRV_changed_d(h, nullptr, 5); },
       {"ZRV_changed_d ( NULL ERROR-> 5 )", "ZRV_changed_d ( NULL ERROR-> 5 ) (T)"}},
      {"ZRV_change_e_pointer",
       [&] { ZRV_change_e_pointer(h, e, nullptr); },
       {"ZRV_change_e_pointer ( %P NULL )", "ZRV_change_e_pointer ( %P NULL ) (T)"}},
      {"ZRV_erase_v", [&] { ZRV_erase_v(h, nullptr); }, {"ZRV_erase_v ( NULL )", "ZRV_erase_v ( NULL ) (T)"}},
      {"ZRV_erase_g", [&] { ZRV_erase_g(h, pb); }, {"ZRV_erase_g ( %P )", "ZRV_erase_g ( %P ) (T)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Drops what earlier rows wrote; the row for ZRV_add_g and the others must each find exactly
    // their own two lines.
    journal.clear();
    k.call();
    // Comparing whole vectors checks the number of lines and their order as well as their text; on
    // failure the full masked journal is printed.
    EXPECT_EQ(lines_of(k.name), k.lines) << journal.masked();
  }
}

TEST_F(AddFunctionsTest, NullHandleAnswersNeutrallyAndWritesNothing) {
  // Added before the journal is attached, so this valid call leaves no ZRV_add_g line to upset the
  // emptiness check at the end.
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  journal.attach(h);
  journal.clear();
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  EXPECT_EQ(ZRV_add_g(nullptr, a), nullptr);
  EXPECT_EQ(ZRV_add_copy_g(nullptr, a, pa), nullptr);
  EXPECT_EQ(ZRV_add_offset_g(nullptr, a, pa), nullptr);
  EXPECT_EQ(ZRV_add_relative_transform(nullptr, token), nullptr);
  EXPECT_EQ(ZRV_add_pattern(nullptr, token, pa), nullptr);
  EXPECT_EQ(ZRV_add_pattern_2d(nullptr, token, pa, pa), nullptr);
  EXPECT_EQ(ZRV_add_d(nullptr, token, pa, pa), nullptr);
  EXPECT_EQ(ZRV_add_dv(nullptr, token, pa, pa), nullptr);
  EXPECT_EQ(ZRV_add_dp(nullptr, token, pa, nullptr), nullptr);
  EXPECT_EQ(ZRV_add_d3(nullptr, token, pa, pa, pa), nullptr);
  EXPECT_EQ(ZRV_add_d4(nullptr, token, pa, pa, pa, pa), nullptr);
  EXPECT_EQ(ZRV_add_r(nullptr, token, pa), nullptr);
  EXPECT_EQ(ZRV_add_e(nullptr, token), nullptr);
  EXPECT_EQ(ZRV_add_e_value(nullptr, 1.0), nullptr);
  EXPECT_EQ(ZRV_add_e_pointer_value(nullptr, token, 1.0), nullptr);
  EXPECT_EQ(ZRV_add_v(nullptr, token), nullptr);
  EXPECT_EQ(ZRV_add_vd(nullptr, token, nullptr), nullptr);
  EXPECT_EQ(ZRV_add_vr(nullptr, token, nullptr), nullptr);
  // The functions that add a term return an integer, so their refusal is 0 rather than a null
  // pointer.
  EXPECT_EQ(ZRV_add_g_to_e(nullptr, token, nullptr, pa), 0);
  EXPECT_EQ(ZRV_add_v_to_e(nullptr, token, nullptr, pa), 0);
  EXPECT_EQ(ZRV_add_v_to_e_value(nullptr, 1.0, nullptr, pa), 0);
  EXPECT_EQ(ZRV_add_p_to_e(nullptr, token, nullptr, nullptr), 0);
  // These calls return nothing, so pa is the witness: had the pointer change gone through, its
  // application pointer would be token instead of a.
  ZRV_change_g_pointer(nullptr, pa, token);
  ZRV_changed_g(nullptr, pa, CHANGED_UNTIL_EVALUATE);
  ZRV_erase_g(nullptr, pa);
  // A handle whose system has ended has no manager: refused the same way.
  alignas(ZRV_dimension_system) unsigned char ended_memory[sizeof(ZRV_dimension_system)];
  // Uses a buffer of its own, so h stays alive for the fixture's destructor to end. The storage
  // outlasts the ended system, which is why its manager field can still be read below.
  auto* ended = new (ended_memory) ZRV_dimension_system(nullptr);
  ZRV_delete_dimension_system(ended);
  ASSERT_EQ(ended->manager, nullptr);
  EXPECT_EQ(ZRV_add_g(ended, a), nullptr);
  EXPECT_EQ(ZRV_add_v_to_e_value(ended, 1.0, nullptr, pa), 0);
  ZRV_erase_g(ended, pa);
  EXPECT_EQ(pa->application_pointer(), a);
  EXPECT_EQ(pa->change_persistence, 2);
  EXPECT_TRUE(lines_of("ZRV_add_g").empty());
  EXPECT_TRUE(lines_of("ZRV_erase_g").empty());
}

TEST_F(AddFunctionsTest, NullNodesAreRefusedWithoutChange) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  // Counted after pa is in, so a system created by one of the refused calls would show as a
  // difference.
  const int systems = m()->systems->count();
  EXPECT_EQ(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, a, b), pa, nullptr), nullptr);
  EXPECT_EQ(ZRV_add_d3(h, app.add_dimension(ZRV_DISTANCE, 1.0, a, b), pa, nullptr, pa), nullptr);
  EXPECT_EQ(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, c), nullptr), nullptr);
  EXPECT_EQ(ZRV_add_v(h, nullptr), nullptr);
  EXPECT_EQ(ZRV_add_vd(h, a, nullptr), nullptr);
  EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, nullptr, pa), 0);
  EXPECT_EQ(ZRV_add_g_to_e(h, a, nullptr, pa), 0);
  ZRV_erase_d(h, nullptr);
  ZRV_erase_e(h, nullptr);
  ZRV_erase_p(h, nullptr);
  ZRV_erase_r(h, nullptr);
  ZRV_change_d_pointer(h, nullptr, a);
  ZRV_change_r_pointer(h, nullptr, a);
  ZRV_change_p_pointer(h, nullptr, a);
  ZRV_change_v_pointer(h, nullptr, a);
  ZRV_changed_e(h, nullptr, CHANGED_UNTIL_EVALUATE);
  ZRV_changed_r(h, nullptr, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(m()->systems->count(), systems);
  // The one unknown is pa itself: the refused calls added nothing beside it.
  EXPECT_EQ(m()->root_system->unknown_list.count(), 1);
  // A notice for a real node raises this to 2 or 3, as ChangeNoticesReachTheSystemAndTheManager
  // shows; notices, erasures and pointer changes for null nodes must leave it at 0.
  EXPECT_EQ(m()->change_state, 0);
}

TEST_F(AddFunctionsTest, NodesLandWhereTheManagerPutsThem) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  ZRV2_g_node* pc = ZRV_add_g(h, c);
  ASSERT_TRUE(pa != nullptr && pb != nullptr && pc != nullptr);
  EXPECT_EQ(pa->dimension_system(), m()->root_system);
  EXPECT_EQ(pa->application_pointer(), a);
  ZRV2_d_node* d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb);
  ZRV2_r_node* r = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
  ASSERT_TRUE(d != nullptr && r != nullptr);
  EXPECT_EQ(d->dimension_system(), m()->root_system);

  // Equations and free variables each get a system of their own.
  zrv_test::FakeGeometry* equation_token = app.add_point(9, 9);
  ZRV2_e_node* e = ZRV_add_e_pointer_value(h, equation_token, 4.0);
  // The variable shares its application pointer with the equation on purpose: equal pointers must
  // neither merge the two nodes nor put them in one system.
  ZRV2_g_node* v = ZRV_add_v(h, equation_token);
  ASSERT_TRUE(e != nullptr && v != nullptr);
  EXPECT_NE(e->dimension_system(), m()->root_system);
  EXPECT_NE(v->dimension_system(), m()->root_system);
  EXPECT_NE(v->dimension_system(), e->dimension_system());
  EXPECT_EQ(v->kind(), kGKindNumber);
  EXPECT_EQ(v->application_pointer(), equation_token);
  EXPECT_EQ(e->equation->handle, equation_token);
  // The root system, the equation's and the variable's. The dimension and the radius joined the
  // root system and made none.
  EXPECT_EQ(m()->systems->count(), 3);

  // Splines and conics have entries of their own: the plain addition refuses them.
  for (int type : {static_cast<int>(ZRV_SPLINE), static_cast<int>(CONIC)}) {
    zrv_test::FakeGeometry* curve = app.add_point(0, 0);
    // Overwriting the type of an ordinary point is enough here, as the refusal depends on the type
    // and not on the curve's data.
    curve->type = type;
    EXPECT_EQ(ZRV_add_g(h, curve), nullptr) << type;
  }
  // Still pa, pb and pc: v lives in its own system and the two refused curves left nothing behind.
  EXPECT_EQ(m()->root_system->unknown_list.count(), 3);
}

// A variable belongs to its dimension: asking again gives the same node, so callers need not
// remember whether they have asked. Unlike a free variable, it lives in the dimension's system.
TEST_F(AddFunctionsTest, VariableOfADimensionIsMadeOnceAndBothFormsAgree) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  ZRV2_g_node* pc = ZRV_add_g(h, c);
  ZRV2_d_node* d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb);
  ZRV2_r_node* r = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
  ASSERT_TRUE(d != nullptr && r != nullptr);
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  ZRV2_g_node* vd = ZRV_add_vd(h, token, d);
  ASSERT_NE(vd, nullptr);
  EXPECT_EQ(ZRV_add_vd(h, token, d), vd);
  EXPECT_EQ(vd->dimension_system(), d->dimension_system());
  // The token is the same as for vd, yet a different node must come back: the dimension decides
  // which variable is returned, not the application pointer.
  ZRV2_g_node* vr = ZRV_add_vr(h, token, r);
  ASSERT_NE(vr, nullptr);
  EXPECT_EQ(ZRV_add_vr(h, token, r), vr);
  EXPECT_NE(vr, vd);
  EXPECT_EQ(vr->kind(), kGKindNumber);
}

// Adding the same term twice takes it away again, so the result tells which happened: 1 for added,
// 0 for not added. With the root system there are three systems at first; the first term joins
// those of e and v, leaving two.
TEST_F(AddFunctionsTest, TermTogglesMergeSystemsAndQueueWhenNothingWasAdded) {
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  ZRV2_e_node* e = ZRV_add_e_value(h, 1.0);
  ZRV2_g_node* v = ZRV_add_v(h, token);
  ASSERT_TRUE(e != nullptr && v != nullptr);
  const int systems = m()->systems->count();
  m()->repartition_queue.clear();

  EXPECT_EQ(ZRV_add_v_to_e_value(h, 2.0, e, v), 1);
  EXPECT_EQ(e->dimension_system(), v->dimension_system());
  EXPECT_EQ(m()->systems->count(), systems - 1);
  // Taken after the merge, because either of the two former systems might be the one that remains.
  ZRV2_idimension_system* merged = e->dimension_system();

  // Emptied again so that the single entry expected below can come from the removal alone, not
  // from the merge.
  m()->repartition_queue.clear();
  EXPECT_EQ(ZRV_add_v_to_e_value(h, 2.0, e, v), 0);  // the same term again: removed
  // Without the term, e and v may no longer belong together, so their common system is queued for
  // repartitioning.
  ASSERT_EQ(m()->repartition_queue.count(), 1u);
  EXPECT_EQ(m()->repartition_queue.at(0), merged);
  EXPECT_EQ(ZRV_add_v_to_e_value(h, 3.0, e, v), 1);  // and added once more
}

TEST_F(AddFunctionsTest, ParameterTermResetsTheModelEvenWhenNothingIsAdded) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_e_node* e = ZRV_add_e_value(h, 1.0);
  pa->help_points = new ZRV2_p_node_list(pa);
  auto* p = new ZRV2_p_node(pa->help_points, nullptr, m()->context);
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  zrv_test::FakeGeometry* term = app.add_point(9, 9);

  int resets = m()->reset_count;
  // A null point adds no term and answers 0, but the reset is still counted; the result alone does
  // not tell a caller whether the model was reset.
  EXPECT_EQ(ZRV_add_p_to_e(h, term, e, nullptr), 0);
  EXPECT_EQ(m()->reset_count, resets + 1);

  resets = m()->reset_count;
  EXPECT_EQ(ZRV_add_p_to_e(h, term, e, p), 1);
  EXPECT_EQ(e->dimension_system(), m()->root_system);  // the equation joined the point's system
  EXPECT_EQ(ZRV_add_p_to_e(h, term, e, p), 0);
  // One reset for the call that added the term and one for the call that removed it.
  EXPECT_EQ(m()->reset_count, resets + 2);
}

// Each kind of node keeps its application pointer in a different place: geometry and variables
// behind an accessor, dimensions and radii in their dimension data, equations in the equation,
// points in a plain field. A change must reach the right one.
TEST_F(AddFunctionsTest, PointerChangesReachTheNode) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  ZRV2_g_node* pc = ZRV_add_g(h, c);
  ZRV2_d_node* d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb);
  ZRV2_r_node* r = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
  zrv_test::FakeGeometry* old_token = app.add_point(9, 9);
  // Same coordinates as old_token, so the two differ by address alone; the replacement dimensions
  // and a2 likewise repeat the values of what they replace.
  zrv_test::FakeGeometry* new_token = app.add_point(9, 9);
  ZRV2_e_node* e = ZRV_add_e_pointer_value(h, old_token, 1.0);
  ZRV2_g_node* v = ZRV_add_v(h, old_token);
  pa->help_points = new ZRV2_p_node_list(pa);
  auto* p = new ZRV2_p_node(pa->help_points, nullptr, m()->context);
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  ASSERT_TRUE(d != nullptr && r != nullptr && e != nullptr && v != nullptr);

  zrv_test::FakeDimension* d2 = app.add_dimension(ZRV_DISTANCE, 5.0, a, b);
  ZRV_change_d_pointer(h, d, d2);
  EXPECT_EQ(d->dimension_data()->owner_handle(), d2);
  zrv_test::FakeDimension* r2 = app.add_dimension(ZRV_RADIUS, 2.0, c);
  ZRV_change_r_pointer(h, r, r2);
  EXPECT_EQ(r->dimension_data()->owner_handle(), r2);
  ZRV_change_e_pointer(h, e, new_token);
  EXPECT_EQ(e->equation->handle, new_token);
  ZRV_change_v_pointer(h, v, new_token);
  EXPECT_EQ(v->application_pointer(), new_token);
  ZRV_change_p_pointer(h, p, new_token);
  EXPECT_EQ(p->application_pointer, new_token);
  zrv_test::FakeGeometry* a2 = app.add_point(0, 0);
  ZRV_change_g_pointer(h, pa, a2);
  EXPECT_EQ(pa->application_pointer(), a2);
}

TEST_F(AddFunctionsTest, ChangeNoticesReachTheSystemAndTheManager) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  ZRV2_d_node* d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb);
  ASSERT_NE(d, nullptr);
  ZRV2_idimension_system* s = m()->root_system;
  // Clears whatever the additions above left in the state, so the next value comes from the notice
  // alone.
  s->change_state = kChangeNone;

  ZRV_changed_d(h, d, CHANGED_UNTIL_RE_EVALUATE);
  EXPECT_EQ(d->change_code, CHANGED_UNTIL_RE_EVALUATE);
  EXPECT_EQ(s->change_state, kChangeReEvaluateNotes);
  EXPECT_EQ(m()->change_state, 2);
  EXPECT_NE(m()->changed_checker, nullptr);
  ZRV_changed_d(h, d, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(m()->change_state, 3);
  // Two notices of different kinds on one node cannot be described by either kind of note, so the
  // system falls back to the unknown state, while the manager rises from 2 to 3.
  EXPECT_EQ(s->change_state, kChangeUnknown);  // the node held the other kind before

  // A geometry notice with the persistence the node already has leaves the state alone.
  ZRV_changed_g(h, pa, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(pa->change_persistence, CHANGED_UNTIL_EVALUATE);
  // Both values are planted by hand: if the repeated notice were handled like a new one, a change
  // to either would show below.
  s->change_state = kChangeEvaluateNotes;
  s->incremental_state = 1;
  ZRV_changed_g(h, pa, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(s->change_state, kChangeEvaluateNotes);
  EXPECT_EQ(s->incremental_state, 1);
}

TEST_F(AddFunctionsTest, ErasingAGeometryErasesItsDimensionsAndReportsEachOnce) {
  ZRV2_g_node* pa = ZRV_add_g(h, a);
  ZRV2_g_node* pb = ZRV_add_g(h, b);
  zrv_test::FakeDimension* d1 = app.add_dimension(ZRV_DISTANCE, 5.0, a, b);
  // A second dimension between the same two points with the same value; both are accepted as
  // separate nodes, so the erasure has two to take along.
  zrv_test::FakeDimension* d2 = app.add_dimension(ZRV_DISTANCE, 5.0, a, b);
  ASSERT_NE(ZRV_add_d(h, d1, pa, pb), nullptr);
  ASSERT_NE(ZRV_add_d(h, d2, pa, pb), nullptr);
  // Forgets earlier reports, so the counts below cover the erasure alone.
  app.clear_reports();
  ZRV_erase_g(h, pa);
  int geometry = 0, first = 0, second = 0;
  for (const zrv_test::ErasedReport& report : app.erased) {
    // Each comparison adds 0 or 1, so a missing report ends at 0 and a repeated one at 2, for
    // instance if a dimension were reported both by itself and through its geometry.
    geometry += report.application_pointer == a;
    first += report.application_pointer == d1;
    second += report.application_pointer == d2;
  }
  EXPECT_EQ(geometry, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(m()->root_system->d_list.count(), 0);
  // The survivor is pb: losing its dimensions does not remove the geometry at their other end.
  EXPECT_EQ(m()->root_system->unknown_list.count(), 1);
}

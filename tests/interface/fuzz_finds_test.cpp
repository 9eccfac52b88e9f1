// Call sequences that once broke the ZRV_ functions: a handle that was not a live node, and a node
// of one dimension system handed to another. Each case is built through the flat interface on the
// fake application and ends with its systems deleted, so the sanitizers see the teardown too.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <new>
#include <string>

#include "interface/journal_registry.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// One dimension system on its own fake application; ended by the destructor or by end().
struct System {
  // With `details`, the application answers the dimension detail questions (directed distances).
  explicit System(bool details = false) {
    h = new (memory) ZRV_dimension_system(nullptr);
    if (details) app.enable_dimension_details();
    app.register_with(h);
  }
  ~System() { end(); }
  void end() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = nullptr;
  }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// ---- Handles answered by ZRV_add_offset_g and ZRV_add_copy_g ----

// An offset over a point or a circle, or a copy of such an offset, asked for with or without an
// application pointer, answers a live node or null: a node answered is listed by its system, refuses
// an offset without pointer (the fuzzer's next call), can be fixed, and is reported once when erased;
// the system then evaluates and ends. Without an application pointer nothing could own the new geometry, so the
// answer is null.
TEST(FuzzFindsDerivedGeometry, AnsweredHandleIsALiveNodeOrNull) {
  struct Case {
    bool copy;     // ZRV_add_copy_g, else ZRV_add_offset_g
    bool circle;   // the base is a circle, else a point
    bool pointer;  // with an application pointer
  };
  const Case cases[] = {{false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
                        {true, false, false},  {true, true, false},  {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.copy ? "copy" : "offset") + (c.circle ? " of a circle" : " of a point") +
                 (c.pointer ? ", with pointer" : ", null pointer"));
    System s;
    zrv_test::FakeGeometry* const base = c.circle ? s.app.add_circle(1, 2, 3) : s.app.add_point(1, 2);
    ZRV2_g_node* const nbase = ZRV_add_g(s.h, base);
    ASSERT_NE(nbase, nullptr);
    void* const pointer = c.pointer ? static_cast<void*>(s.app.add_circle(1, 2, 4)) : nullptr;
    // A copy is taken of an offset of the base (the fake application has no parametric curves).
    ZRV2_g_node* source = nbase;
    if (c.copy) {
      source = ZRV_add_offset_g(s.h, s.app.add_circle(1, 2, 5), nbase);
      ASSERT_NE(source, nullptr);
    }
    ZRV2_g_node* const made = c.copy ? ZRV_add_copy_g(s.h, pointer, source) : ZRV_add_offset_g(s.h, pointer, source);
    if (c.pointer) {
      EXPECT_NE(made, nullptr);
    } else {
      EXPECT_EQ(made, nullptr);
    }
    if (made != nullptr) {
      ZRV2_g_node* listed[8] = {};
      void* pointers[8] = {};
      const int count = ZRV_list_g_nodes(s.h, 8, listed, pointers);
      bool found = false;
      for (int i = 0; i < count && i < 8; ++i) found = found || (listed[i] == made && pointers[i] == pointer);
      EXPECT_TRUE(found) << "the answered handle is not among the system's nodes";
      EXPECT_EQ(ZRV_application_pointer_g(s.h, made), pointer);
      ZRV2_g_node* const second = ZRV_add_offset_g(s.h, nullptr, made);
      EXPECT_EQ(second, nullptr);
      ZRV_fix(s.h, made);
      s.app.clear_reports();
      ZRV_erase_g(s.h, made);
      int reports = 0;
      for (const zrv_test::ErasedReport& r : s.app.erased) reports += r.node == made ? 1 : 0;
      EXPECT_EQ(reports, 1);
    }
    ZRV2_g_node* const all[] = {nbase};
    EXPECT_EQ(ZRV_evaluate(s.h, 1, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    s.end();
  }
}

// ---- Nodes of another dimension system ----

// The fuzzer's sequence: a point of A erased through B, B evaluated and deleted, then A deleted. The
// erase is refused: nothing is reported, and A's point is still there to be solved and ended.
TEST(FuzzFindsOtherSystem, EraseThroughAnotherSystemThenTeardownOfBoth) {
  System a;
  System b;
  zrv_test::FakeGeometry* const p = a.app.add_point(0, 0);
  zrv_test::FakeGeometry* const q = a.app.add_point(3, 0);
  ZRV2_g_node* const np = ZRV_add_g(a.h, p);
  ZRV2_g_node* const nq = ZRV_add_g(a.h, q);
  ASSERT_TRUE(np != nullptr && nq != nullptr);

  ZRV_erase_g(b.h, np);
  EXPECT_TRUE(a.app.erased.empty());
  EXPECT_TRUE(b.app.erased.empty());
  EXPECT_EQ(ZRV_evaluate(b.h, 0, nullptr, ZRV_MINIMUM_MOVE_SOLVE), ZRV_FULL_EVAL);
  b.end();

  ZRV_fix(a.h, np);
  ASSERT_NE(ZRV_add_d(a.h, a.app.add_dimension(ZRV_DISTANCE, 5.0, p, q), np, nq), nullptr);
  ZRV2_g_node* const all[] = {np, nq};
  EXPECT_EQ(ZRV_evaluate(a.h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(q->x - p->x, q->y - p->y), 5.0, 1e-9);
  EXPECT_EQ(p->x, 0.0);
  EXPECT_EQ(p->y, 0.0);
  a.end();
}

// Every edit that takes a node refuses one of another system before anything changes: additions
// answer null or FALSE, erasures report nothing, fixing, pointer changes and change notes leave the
// node as it was. A is then solved as built (its free point moves onto the dimension, its circle keeps
// its radius dimension) and both systems end in either order.
TEST(FuzzFindsOtherSystem, EditsNamingANodeOfAnotherSystemAreRefused) {
  for (const bool b_first : {true, false}) {
    SCOPED_TRACE(b_first ? "B deleted first" : "A deleted first");
    System a;
    System b;
    zrv_test::FakeGeometry* const p = a.app.add_point(0, 0);
    zrv_test::FakeGeometry* const q = a.app.add_point(3, 0);
    zrv_test::FakeGeometry* const c = a.app.add_circle(10, 0, 1);
    ZRV2_g_node* const np = ZRV_add_g(a.h, p);
    ZRV2_g_node* const nq = ZRV_add_g(a.h, q);
    ZRV2_g_node* const nc = ZRV_add_g(a.h, c);
    ASSERT_TRUE(np != nullptr && nq != nullptr && nc != nullptr);
    ZRV_fix(a.h, np);
    zrv_test::FakeDimension* const distance = a.app.add_dimension(ZRV_DISTANCE, 5.0, p, q);
    zrv_test::FakeDimension* const radius = a.app.add_dimension(ZRV_RADIUS, 2.0, c);
    ZRV2_d_node* const nd = ZRV_add_d(a.h, distance, np, nq);
    ZRV2_r_node* const nr = ZRV_add_r(a.h, radius, nc);
    ASSERT_TRUE(nd != nullptr && nr != nullptr);
    ZRV2_g_node* const own = ZRV_add_g(b.h, b.app.add_point(7, 7));
    ASSERT_NE(own, nullptr);
    void* const stranger = b.app.add_circle(0, 0, 1);

    struct Edit {
      const char* name;
      std::function<bool()> refused;  // true when the call answered its refusal
    };
    const Edit edits[] = {
        {"ZRV_add_offset_g", [&] { return ZRV_add_offset_g(b.h, stranger, nc) == nullptr; }},
        {"ZRV_add_copy_g", [&] { return ZRV_add_copy_g(b.h, stranger, nc) == nullptr; }},
        {"ZRV_add_pattern", [&] { return ZRV_add_pattern(b.h, stranger, nc) == nullptr; }},
        {"ZRV_add_r", [&] { return ZRV_add_r(b.h, b.app.add_dimension(ZRV_RADIUS, 1.0, c), nc) == nullptr; }},
        {"ZRV_add_d", [&] { return ZRV_add_d(b.h, b.app.add_dimension(ZRV_DISTANCE, 1.0, p, q), np, nq) == nullptr; }},
        {"ZRV_add_vd", [&] { return ZRV_add_vd(b.h, stranger, nd) == nullptr; }},
        {"ZRV_parameter_node", [&] { return ZRV_parameter_node(b.h, stranger, nq, nd) == nullptr; }},
        {"ZRV_parameter_node_at_end",
         [&] { return ZRV_parameter_node_at_end(b.h, stranger, nd, ZRV_CONSTRAINT_END_ONE) == nullptr; }},
        {"ZRV_move_to_set", [&] { return ZRV_move_to_set(b.h, nq, nullptr) == 0; }},
        {"ZRV_erase_g",
         [&] {
           ZRV_erase_g(b.h, nq);
           return true;
         }},
        {"ZRV_erase_v",
         [&] {
           ZRV_erase_v(b.h, nc);
           return true;
         }},
        {"ZRV_erase_d",
         [&] {
           ZRV_erase_d(b.h, nd);
           return true;
         }},
        {"ZRV_erase_r",
         [&] {
           ZRV_erase_r(b.h, nr);
           return true;
         }},
        {"ZRV_fix",
         [&] {
           ZRV_fix(b.h, nq);
           return true;
         }},
        {"ZRV_freeze",
         [&] {
           ZRV_freeze(b.h, nq);
           return true;
         }},
        {"ZRV_change_g_pointer",
         [&] {
           ZRV_change_g_pointer(b.h, nq, stranger);
           return true;
         }},
        {"ZRV_change_d_pointer",
         [&] {
           ZRV_change_d_pointer(b.h, nd, stranger);
           return true;
         }},
        {"ZRV_change_r_pointer",
         [&] {
           ZRV_change_r_pointer(b.h, nr, stranger);
           return true;
         }},
        {"ZRV_changed_g",
         [&] {
           ZRV_changed_g(b.h, nq, CHANGED_UNTIL_EVALUATE);
           return true;
         }},
        {"ZRV_changed_d",
         [&] {
           ZRV_changed_d(b.h, nd, CHANGED_UNTIL_EVALUATE);
           return true;
         }},
        {"ZRV_changed_r",
         [&] {
           ZRV_changed_r(b.h, nr, CHANGED_UNTIL_EVALUATE);
           return true;
         }},
    };
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.name);
      EXPECT_TRUE(e.refused());
      EXPECT_TRUE(a.app.erased.empty());
      EXPECT_TRUE(b.app.erased.empty());
    }
    EXPECT_EQ(ZRV_application_pointer_g(a.h, nq), q);
    EXPECT_EQ(ZRV_application_pointer_d(a.h, nd), distance);
    EXPECT_EQ(ZRV_application_pointer_r(a.h, nr), radius);

    ZRV2_g_node* const mine[] = {own};
    EXPECT_EQ(ZRV_evaluate(b.h, 1, mine, ZRV_MINIMUM_MOVE_SOLVE), ZRV_FULL_EVAL);
    if (b_first) b.end();
    ZRV2_g_node* const all[] = {np, nq, nc};
    EXPECT_EQ(ZRV_evaluate(a.h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(q->x - p->x, q->y - p->y), 5.0, 1e-9);
    EXPECT_EQ(p->x, 0.0);
    EXPECT_EQ(p->y, 0.0);
    EXPECT_NEAR(c->radius, 2.0, 1e-9);
    a.end();
    b.end();
  }
}

// ---- Calls that name nodes of another dimension system ----

// A deduction, an automatic constraining and a dimensioning mask that name a point of B on A: each is
// refused before anything changes. The deduction among them used to merge B's root system into A's,
// so B's next addition ran on a freed system. B still adds, solves and ends, before or after A.
TEST(FuzzFindsOtherSystem, AnalysisNamingANodeOfAnotherSystemIsRefused) {
  for (const bool b_first : {true, false}) {
    SCOPED_TRACE(b_first ? "B deleted first" : "A deleted first");
    System a;
    System b;
    zrv_test::FakeGeometry* const p = a.app.add_point(0, 0);
    zrv_test::FakeGeometry* const q = a.app.add_point(0, 0);
    ZRV2_g_node* const np = ZRV_add_g(a.h, p);
    ZRV2_g_node* const nq = ZRV_add_g(a.h, q);
    zrv_test::FakeGeometry* const r = b.app.add_point(0, 0);
    ZRV2_g_node* const nr = ZRV_add_g(b.h, r);
    ASSERT_TRUE(np != nullptr && nq != nullptr && nr != nullptr);
    ZRV2_g_node* mixed[] = {np, nr};

    EXPECT_EQ(ZRV_deduce_constraints1(a.h, 1e-6, 1e-6, ZRV_COINCIDENT, nr), 0);
    EXPECT_EQ(ZRV_deduce_constraints2(a.h, 1e-6, 1e-6, ZRV_COINCIDENT, np, nr), 0);
    EXPECT_EQ(ZRV_deduce_constraints3(a.h, 1e-6, 1e-6, ZRV_COINCIDENT, np, nq, nr), 0);
    EXPECT_EQ(ZRV_deduce_constraints4(a.h, 1e-6, 1e-6, ZRV_COINCIDENT, np, nq, nr, np), 0);
    EXPECT_EQ(
        ZRV_autoconstrain(a.h, 1e-6, 1e-6, 1, mixed, 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
        ZRV_AUTOCON_FAILED_HXB);
    ZRV_add_autodimension_mask(a.h, 0, 0, 0, 0, 2, mixed, nullptr, nullptr, nullptr);
    ZRV_autodimension(a.h);  // reads the masks: none names B's point
    EXPECT_TRUE(a.app.erased.empty());
    EXPECT_TRUE(b.app.erased.empty());

    // B's own model is whole: a new point joins it and a distance places it.
    zrv_test::FakeGeometry* const s = b.app.add_point(1, 1);
    ZRV2_g_node* const ns = ZRV_add_g(b.h, s);
    ASSERT_NE(ns, nullptr);
    ZRV_fix(b.h, nr);
    ASSERT_NE(ZRV_add_d(b.h, b.app.add_dimension(ZRV_DISTANCE, 2.0, r, s), nr, ns), nullptr);
    ZRV2_g_node* const b_nodes[] = {nr, ns};
    EXPECT_EQ(ZRV_evaluate(b.h, 2, b_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(s->x - r->x, s->y - r->y), 2.0, 1e-9);
    if (b_first) b.end();
    ZRV2_g_node* const a_nodes[] = {np, nq};
    EXPECT_EQ(ZRV_evaluate(a.h, 2, a_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    a.end();
    b.end();
  }
}

// Evaluations, checks, curve calls, satisfaction enquiries, resets and undo that name a point of B on
// A answer their refusal and change nothing: B's point is neither moved nor reported, and a later
// evaluation of B alone still moves it where its own dimension says.
TEST(FuzzFindsOtherSystem, EvaluationsAndChecksNamingANodeOfAnotherSystemAreRefused) {
  System a;
  System b;
  zrv_test::FakeGeometry* const p = a.app.add_point(0, 0);
  zrv_test::FakeGeometry* const q = a.app.add_point(3, 4);
  ZRV2_g_node* const np = ZRV_add_g(a.h, p);
  ZRV2_g_node* const nq = ZRV_add_g(a.h, q);
  zrv_test::FakeGeometry* const r = b.app.add_point(0, 0);
  zrv_test::FakeGeometry* const t = b.app.add_point(1, 0);
  ZRV2_g_node* const nr = ZRV_add_g(b.h, r);
  ZRV2_g_node* const nt = ZRV_add_g(b.h, t);
  ASSERT_TRUE(np != nullptr && nq != nullptr && nr != nullptr && nt != nullptr);
  ZRV_fix(b.h, nr);
  ZRV2_d_node* const b_distance = ZRV_add_d(b.h, b.app.add_dimension(ZRV_DISTANCE, 2.0, r, t), nr, nt);
  ASSERT_NE(b_distance, nullptr);

  ZRV2_g_node* const mixed[] = {np, nt};
  static const double kShift[9] = {1, 0, 5, 0, 1, 0, 0, 0, 1};
  const double* const transforms[] = {kShift, kShift};
  const double values[] = {0.0, 0.0};
  const int kinds[] = {ZRV_DT_GENERAL, ZRV_DT_GENERAL};
  double matrix[3][3] = {{1, 0, 5}, {0, 1, 0}, {0, 0, 1}};
  double out = 0.0;
  struct Call {
    const char* name;
    std::function<bool()> refused;  // true when the call answered its refusal
  };
  const Call calls[] = {
      {"ZRV_evaluate", [&] { return ZRV_evaluate(a.h, 2, mixed, ZRV_STANDARD_SOLVE) == ZRV_NOT_EVAL; }},
      {"ZRV_evaluate_partitions",
       [&] { return ZRV_evaluate_partitions(a.h, 2, mixed, 0, nullptr, ZRV_STANDARD_SOLVE) == ZRV_NOT_EVAL; }},
      {"ZRV_re_evaluate", [&] { return ZRV_re_evaluate(a.h, 2, mixed, 0, ZRV_STANDARD_SOLVE) == ZRV_NOT_EVAL; }},
      {"ZRV_dynamic_evaluateg",
       [&] {
         int outcome = ZRV_DRAG_SUCCEEDED;
         return ZRV_dynamic_evaluateg(a.h, 2, mixed, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                                      ZRV_STANDARD_SOLVE) == ZRV_NOT_EVAL &&
                outcome == ZRV_DRAG_FAILED;
       }},
      {"ZRV_move_and_evaluate",
       [&] {
         return ZRV_move_and_evaluate(a.h, 2, mixed, transforms, values, values, ZRV_STANDARD_SOLVE) ==
                ZRV_M_AND_E_FAILED;
       }},
      {"ZRV_check_type",
       [&] { return ZRV_check_type(a.h, ZRV_DISTANCE, np, nt, nullptr, nullptr) == ZRV_CHECK_UNKNOWN; }},
      {"ZRV_check_directed", [&] { return ZRV_check_directed(a.h, np, nt, nullptr) == ZRV_CHECK_UNKNOWN; }},
      {"ZRV_check_dimension",
       [&] {
         return ZRV_check_dimension(a.h, a.app.add_dimension(ZRV_DISTANCE, 1.0, p, t), np, nt, nullptr, nullptr) ==
                ZRV_CHECK_UNKNOWN;
       }},
      {"ZRV_enquire_winding_angle", [&] { return ZRV_enquire_winding_angle(a.h, b_distance, &out) == 0; }},
      {"ZRV_satisfied_d", [&] { return ZRV_satisfied_d(a.h, b_distance, 1e-8, 100.0) == ZRV_SS_NOT_CHECKED; }},
      {"ZRV_transform_spline", [&] { return ZRV_transform_spline(a.h, nt, matrix) == ZRV_BS_STATUS_BAD_DATA; }},
      {"ZRV_transform_conic", [&] { return ZRV_transform_conic(a.h, nt, matrix) == ZRV_CONIC_STATUS_BAD_DATA; }},
      {"ZRV_update_extensions", [&] { return ZRV_update_extensions(a.h, nt) == ZRV_PARA_EXT_UPDATE_ERROR; }},
      {"ZRV_last_evaluation_type_g", [&] { return ZRV_last_evaluation_type_g(a.h, nt) == ZRV_NOT_EVAL; }},
      {"ZRV_reset_g",
       [&] {
         ZRV_reset_g(a.h, nt);
         return true;
       }},
      {"ZRV_undo_evaluation_partitions",
       [&] {
         ZRV_undo_evaluation_partitions(a.h, 2, mixed, ZRV_UNDO_TO_PREVIOUS);
         return true;
       }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.refused());
    EXPECT_EQ(r->x, 0.0);
    EXPECT_EQ(t->x, 1.0);
    EXPECT_TRUE(b.app.transforms.empty());
    EXPECT_TRUE(a.app.erased.empty());
    EXPECT_TRUE(b.app.erased.empty());
  }
  ZRV2_g_node* const b_nodes[] = {nr, nt};
  EXPECT_EQ(ZRV_evaluate(b.h, 2, b_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(t->x - r->x, t->y - r->y), 2.0, 1e-9);
  EXPECT_EQ(r->x, 0.0);
  b.end();
  ZRV2_g_node* const a_nodes[] = {np, nq};
  EXPECT_EQ(ZRV_evaluate(a.h, 2, a_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  a.end();
}

// ---- Reference lines of directed distances ----

// The application answers a line of B as the reference line of A's distance. The line is not A's to
// read: A measures the distance as an undirected one, so its point keeps the distance 5 from the
// fixed point, and A still solves and ends after B (and its line) are gone. The distance used to
// keep the line and read it after B's deletion had erased it.
TEST(FuzzFindsDirectedDistance, ReferenceLineOfAnotherSystemIsNotKept) {
  System a(true);
  zrv_test::FakeGeometry* const p = a.app.add_point(0, 0);
  zrv_test::FakeGeometry* const q = a.app.add_point(3, 4);
  ZRV2_g_node* const np = ZRV_add_g(a.h, p);
  ZRV2_g_node* const nq = ZRV_add_g(a.h, q);
  ASSERT_TRUE(np != nullptr && nq != nullptr);
  ZRV_fix(a.h, np);
  ZRV2_g_node* const a_nodes[] = {np, nq};
  {
    System b;
    ZRV2_g_node* const line = ZRV_add_g(b.h, b.app.add_line(0, 10, 1, 0));
    ASSERT_NE(line, nullptr);
    zrv_test::FakeDimension* const distance = a.app.add_dimension(ZRV_DISTANCE, 5.0, p, q);
    distance->directed_kind = ZRV_PARALLEL_TO_LINE;
    distance->direction_line = line;
    ASSERT_NE(ZRV_add_d(a.h, distance, np, nq), nullptr);
    EXPECT_EQ(ZRV_evaluate(a.h, 2, a_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(q->x - p->x, q->y - p->y), 5.0, 1e-9);
    distance->direction_line = nullptr;
  }
  q->x = 4.0;
  q->y = 4.0;
  ZRV_changed_g(a.h, nq, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(ZRV_evaluate(a.h, 2, a_nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(q->x - p->x, q->y - p->y), 5.0, 1e-9);
  a.end();
}

// ---- The journal after its systems are gone ----

namespace {

// An application journal stream that counts the bytes it is handed.
struct CountingStream {
  CountingStream() : record{&bytes, write, nullptr} {}
  static std::size_t write(const void*, std::size_t size, std::size_t count, void* bytes) {
    *static_cast<std::size_t*>(bytes) += size * count;
    return count;
  }
  std::size_t bytes = 0;
  ZRV_journal_stream record;
};

}  // namespace

// The fuzzer's state-dependent crashes: a system that switched from a stream journal to a file that
// could not be opened stayed attached to the journal registry after it was deleted. The next
// stream journal then never closed, since that stale context was still attached, and every later
// system wrote its lines through the stream of an input long gone (in the fuzzer, into a stack slot
// of an older frame). Once every system is deleted, no journal is open, and a later system writes
// nothing to the old stream.
TEST(FuzzFindsJournal, DeletedSystemsLeaveNoJournalOpen) {
  R8K_journal_registry& registry = R8K_journal_registry::instance();
  registry.close_all();
  CountingStream first;
  CountingStream second;
  {
    System a;
    ASSERT_EQ(ZRV_journal_by_ptr(a.h, &first.record, ZRV_JOU_OPT_ON, 0), 1);
    EXPECT_GT(first.bytes, 0u);
    // Switching to a file that cannot be opened closes the stream journal and leaves none open.
    EXPECT_EQ(ZRV_journal_by_name(a.h, "/nonexistent-dir/journal", ZRV_JOU_OPT_ON, 0), 0);
    EXPECT_FALSE(registry.has_journal());
  }
  {
    System b;
    ASSERT_EQ(ZRV_journal_by_ptr(b.h, &second.record, ZRV_JOU_OPT_ON, 0), 1);
    ASSERT_NE(ZRV_add_g(b.h, b.app.add_point(1, 2)), nullptr);
  }
  EXPECT_FALSE(registry.has_journal());
  const std::size_t written = second.bytes;
  EXPECT_GT(written, 0u);
  {
    System c;
    zrv_test::FakeGeometry* const p = c.app.add_point(0, 0);
    zrv_test::FakeGeometry* const q = c.app.add_point(3, 1);
    ZRV2_g_node* const np = ZRV_add_g(c.h, p);
    ZRV2_g_node* const nq = ZRV_add_g(c.h, q);
    ASSERT_TRUE(np != nullptr && nq != nullptr);
    ZRV_fix(c.h, np);
    ASSERT_NE(ZRV_add_d(c.h, c.app.add_dimension(ZRV_DISTANCE, 5.0, p, q), np, nq), nullptr);
    ZRV2_g_node* const all[] = {np, nq};
    EXPECT_EQ(ZRV_evaluate(c.h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(q->x - p->x, q->y - p->y), 5.0, 1e-9);
  }
  EXPECT_EQ(second.bytes, written) << "a later system wrote through the stream of a journal whose systems are gone";
  EXPECT_FALSE(registry.has_journal());
  registry.close_all();
}

// ---- A scalable spline and a point it is dimensioned to ----

namespace {

// Answers the solver's abort poll: 0 until the deadline has passed, then 1, so that an evaluation
// that would never end stops and the test fails instead of hanging.
struct Deadline {
  static inline std::chrono::steady_clock::time_point end;
  static inline bool passed = false;
  static int poll(ZRV_dimension_system*) {
    passed = passed || std::chrono::steady_clock::now() > end;
    return passed ? 1 : 0;
  }
  static void arm(std::chrono::seconds seconds) {
    end = std::chrono::steady_clock::now() + seconds;
    passed = false;
  }
};

}  // namespace

// The fuzzer's hang: a scalable spline given by an interpolation condition, a point, and a distance
// between them. The point was placed first (one equation), which took the distance; the spline's
// set was placed next and re-queued the far ends of all its members' links, the placed point among
// them. The point was placed again, its own link re-queued the set, and the two took turns for
// ever. Now the evaluation ends well within its deadline, nothing is aborted, and the resolve loop
// never needs its round budget (it warns when it does). Both orders of adding the two are tried.
TEST(FuzzFindsScalableSpline, PointDimensionedToTheSplineIsPlacedOnce) {
  for (const bool point_first : {false, true}) {
    SCOPED_TRACE(point_first ? "point added first" : "spline added first");
    zrv_test::FakeApplication app;
    app.table().abort_zrv = Deadline::poll;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    ZRV_set_option(h, ZRV_OP_ABORT_ON);

    zrv_test::FakeGeometry* const curve = app.add_point(0, 0, "spline");
    curve->type = ZRV_SPLINE;
    zrv_test::FakeGeometry* const p = app.add_point(1, 3, "point");
    ZRV2_g_node* np = point_first ? ZRV_add_g(h, p) : nullptr;

    double knots[7] = {0, 0, 1, 2, 3, 4, 4};
    ZRV2_g_node* cp_nodes[5] = {};
    double cp_vectors[10] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0};
    double cp_weights[5] = {1, 1, 1, 1, 1};
    int cp_freedoms[5] = {};
    ZRV2_g_node* interp_g[1] = {};
    ZRV2_g_node* interp_v[2] = {};
    double interp_vectors[2] = {0, 0};
    double interp_parameters[2] = {0, 1};
    int interp_types[1] = {ZRV_BS_ITYPE_COI};
    double interp_weights[1] = {1};
    int interp_durations[1] = {};
    int interp_statuses[1] = {1};
    int interp_d_statuses[1] = {};
    double scale_direction[2] = {1, 0};
    ZRV_spline_data s{};
    s.mask = 0x1ffffffu;  // every field given
    s.rigidity = ZRV_BS_RIGIDITY_SCALABLE;
    s.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    s.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    s.dependence = ZRV_BS_DEPENDENCE_INTERP;
    s.solving_mode = ZRV_BS_SOLVING_MODE_STANDARD;
    s.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    s.degree = 1;
    s.knots = knots;
    s.cp_n = 5;
    s.cp_g_nodes = cp_nodes;
    s.cp_vectors = cp_vectors;
    s.cp_weights = cp_weights;
    s.cp_freedoms = cp_freedoms;
    s.interp_n = 1;
    s.interp_g_nodes = interp_g;
    s.interp_v_nodes = interp_v;
    s.interp_vectors = interp_vectors;
    s.interp_parameters = interp_parameters;
    s.interp_types = interp_types;
    s.interp_weights = interp_weights;
    s.interp_durations = interp_durations;
    s.interp_statuses = interp_statuses;
    s.interp_d_statuses = interp_d_statuses;
    s.scale_direction = scale_direction;
    int status = -1;
    ZRV2_g_node* const ns = ZRV_add_spline_g(h, curve, &s, &status);
    ASSERT_NE(ns, nullptr);
    ASSERT_EQ(status, ZRV_BS_STATUS_OK);
    if (np == nullptr) np = ZRV_add_g(h, p);
    ASSERT_NE(np, nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, curve, p), ns, np), nullptr);

    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "first evaluation" : "second evaluation");
      Deadline::arm(std::chrono::seconds(20));
      const auto start = std::chrono::steady_clock::now();
      testing::internal::CaptureStderr();
      const int result = ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE);
      const std::string warnings = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(Deadline::passed) << "the evaluation ran past its deadline and was aborted";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      EXPECT_EQ(warnings.find("WARNING"), std::string::npos) << warnings;
      EXPECT_EQ(result, ZRV_FULL_EVAL);
    }
    ZRV_delete_dimension_system(h);
  }
}

// ---- Partition copies of a geometry without handle ----

// The fuzzer's sequence: a line's application pointer changed to null, the line fixed, three
// constraints from a point to it, a partition evaluation (the fixed line is then shared through a
// copy that holds the constraints' ends), and a drag of the fixed line by the older
// transform entry. The copy of a handle-less application geometry is still the application's
// geometry, not working data: the drag's reset must keep it, and with it the constraints. Nothing
// the application made is reported erased, the constraints stay listed, and the drag and the
// system's end run clean.
TEST(FuzzFindsPartitionCopy, CopyOfAHandlelessGeometryKeepsItsConstraintsThroughADrag) {
  System s;
  zrv_test::FakeGeometry* const p = s.app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const q = s.app.add_point(3, 1);
  ZRV2_g_node* const np = ZRV_add_g(s.h, p);
  ZRV2_g_node* const nq = ZRV_add_g(s.h, q);
  ASSERT_TRUE(np != nullptr && nq != nullptr);
  ZRV_change_g_pointer(s.h, np, nullptr);
  ZRV_fix(s.h, np);
  ZRV2_d_node* made[3] = {};
  for (int i = 0; i < 3; ++i) {
    made[i] = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 5.0, q, p), nq, np);
    ASSERT_NE(made[i], nullptr);
  }
  ZRV_evaluate_partitions(s.h, 0, nullptr, 0, nullptr, ZRV_STANDARD_SOLVE);
  s.app.clear_reports();

  const double shift[9] = {1, 0, 0.5, 0, 1, 0.25, 0, 0, 1};
  const double* transforms[1] = {shift};
  const int kinds[1] = {0};
  int outcome = -1;
  ZRV_old_transform_and_evaluate3(s.h, 1, &np, transforms, nullptr, kinds, 0, &outcome, ZRV_STANDARD_SOLVE);

  EXPECT_TRUE(s.app.erased.empty()) << s.app.erased.size() << " nodes reported erased";
  ZRV2_d_node* listed[8] = {};
  void* pointers[8] = {};
  EXPECT_EQ(ZRV_get_d_of_g(s.h, nq, 8, listed, pointers), 3);
  s.end();
}

#include "manager/manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/repeat_call_checkers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A model with the fake application; further partitions are made by hand in front of the root, as
// re-partitioning makes them, so that the edits' choice of systems and queueing can be observed.
class ManagerEditTest : public ::testing::Test {
 protected:
  ManagerEditTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~ManagerEditTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(m());
    s->move_to_list(m()->systems, m()->root_system);
    return s;
  }
  // A geometry node made straight in a system's unknown list.
  ZRV2_g_node* node_in(ZRV2_idimension_system* s, zrv_test::FakeGeometry* g, int kind) {
    // Made in place, not by an add function: handed out here, as the add function would.
    return m()->handles.hand_out(new ZRV2_g_node(g, &s->unknown_list, kind, &s->counts, m()->context, 0, 0, 0, 0));
  }
  void arm_checkers() {
    m()->discard_checkers();
    m()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
    m()->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  }
  bool checkers_dropped() const { return m()->re_evaluate_checker == nullptr && m()->dynamic_checker == nullptr; }
  std::vector<ZRV2_idimension_system*> queued() const {
    std::vector<ZRV2_idimension_system*> out;
    for (std::size_t i = 0; i < m()->repartition_queue.count(); ++i) out.push_back(m()->repartition_queue.at(i));
    return out;
  }

  zrv_test::FakeApplication app;  // outlives the handle, which reports erased nodes to it
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

bool contains(const std::vector<ZRV2_idimension_system*>& v, const ZRV2_idimension_system* s) {
  for (auto* x : v)
    if (x == s) return true;
  return false;
}

}  // namespace

TEST_F(ManagerEditTest, AddedGeometryLandsInTheRootSystem) {
  new_partition();  // another system exists; additions still go to the root
  arm_checkers();
  ZRV2_g_node* p = m()->add_g(app.add_point(1, 2), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dimension_system(), m()->root_system);
  EXPECT_EQ(p->owner_list, &m()->root_system->unknown_list);
  EXPECT_EQ(p->kind(), kGKindPoint);
  EXPECT_TRUE(checkers_dropped());
  // Without an application pointer nothing is made and the checkers stay.
  arm_checkers();
  EXPECT_EQ(m()->add_g(nullptr, 0), nullptr);
  EXPECT_FALSE(checkers_dropped());
}

TEST_F(ManagerEditTest, FixOfFreeGeometryQueuesEveryPartitionButFixedGeometryOnlyItsOwn) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  ZRV2_g_node* p = node_in(s1, app.add_point(0, 0), kGKindPoint);
  ASSERT_EQ(p->fixity, kFixityFree);
  arm_checkers();
  m()->fix(p);
  std::vector<ZRV2_idimension_system*> q = queued();
  EXPECT_EQ(q.size(), 2u);
  EXPECT_TRUE(contains(q, s1));
  EXPECT_TRUE(contains(q, s2));
  EXPECT_FALSE(contains(q, m()->root_system));  // the root is never queued
  EXPECT_EQ(p->fixity, kFixityFixed);
  EXPECT_TRUE(checkers_dropped());

  // Fixing it again (a toggle back to free) touches only the partition that holds it.
  m()->repartition_queue.clear();
  m()->fix(p);
  q = queued();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], s1);
  EXPECT_EQ(p->fixity, kFixityFree);
}

TEST_F(ManagerEditTest, FreezeQueuesOnlyWhenTheGeometryWasFixed) {
  ZRV2_idimension_system* s1 = new_partition();
  new_partition();
  ZRV2_g_node* p = node_in(s1, app.add_point(0, 0), kGKindPoint);
  m()->freeze(p);  // free -> frozen: no queueing
  EXPECT_TRUE(m()->repartition_queue.empty());
  m()->freeze(p);  // frozen -> free
  m()->fix(p);
  m()->repartition_queue.clear();
  m()->freeze(p);  // fixed -> frozen: its own partition
  std::vector<ZRV2_idimension_system*> q = queued();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], s1);
}

TEST_F(ManagerEditTest, AddDBetweenTwoPartitionsMergesThem) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  zrv_test::FakeGeometry* a = app.add_point(0, 0);
  zrv_test::FakeGeometry* b = app.add_point(3, 4);
  ZRV2_g_node* pa = node_in(s1, a, kGKindPoint);
  ZRV2_g_node* pb = node_in(s2, b, kGKindPoint);
  const int before = m()->systems->count();
  arm_checkers();
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(pa->dimension_system(), pb->dimension_system());
  EXPECT_EQ(d->dimension_system(), pa->dimension_system());
  EXPECT_EQ(m()->systems->count(), before - 1);
  EXPECT_TRUE(contains(queued(), pa->dimension_system()));
  EXPECT_TRUE(checkers_dropped());
  // A missing end refuses the call.
  EXPECT_EQ(m()->add_d(app.add_dimension(ZRV_DISTANCE, 1.0, a, b), pa, nullptr, 0), nullptr);
}

TEST_F(ManagerEditTest, EraseOfSharedGeometryErasesEveryCopyAndQueuesEverySystem) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  ZRV2_idimension_system* s3 = new_partition();
  zrv_test::FakeGeometry* line = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* shared = node_in(s1, line, kGKindLine);
  zrv2_register_partition_copy(shared, node_in(s2, line, kGKindLine));
  zrv2_register_partition_copy(shared, node_in(s3, line, kGKindLine));
  m()->handles.enter(shared);  // made in place, not by an add function: handed out here
  // The pointer change reaches every copy.
  zrv_test::FakeGeometry* renamed = app.add_line(0, 0, 1, 0);
  m()->change_g_pointer(shared, renamed);
  EXPECT_EQ(shared->application_pointer(), renamed);
  EXPECT_EQ(zrv2_partition_copy_at(shared, 0)->application_pointer(), renamed);
  EXPECT_EQ(zrv2_partition_copy_at(shared, 1)->application_pointer(), renamed);

  m()->erase_g(shared);
  std::vector<ZRV2_idimension_system*> q = queued();
  EXPECT_EQ(q.size(), 3u);
  EXPECT_TRUE(contains(q, s1) && contains(q, s2) && contains(q, s3));
  EXPECT_TRUE(s1->unknown_list.head == nullptr && s2->unknown_list.head == nullptr && s3->unknown_list.head == nullptr);
}

TEST_F(ManagerEditTest, NullArgumentsChangeNothing) {
  ZRV2_g_node* p = m()->add_g(app.add_point(0, 0), 0);
  arm_checkers();
  EXPECT_EQ(m()->add_r(app.add_point(0, 0), nullptr), nullptr);
  EXPECT_EQ(m()->add_d3(nullptr, p, nullptr, p, 0), nullptr);
  EXPECT_EQ(m()->add_pattern(nullptr, nullptr), nullptr);
  EXPECT_EQ(m()->add_pattern_2d(nullptr, p, nullptr), nullptr);
  EXPECT_EQ(m()->parameter_node(nullptr, p, nullptr), nullptr);
  EXPECT_EQ(m()->parameter_node_at_end(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(m()->change_chirality(nullptr, p, nullptr), 0);
  EXPECT_EQ(m()->move_to_set(nullptr, p), 0);
  m()->erase_d(nullptr);
  m()->erase_e(nullptr);
  m()->erase_g(nullptr);
  m()->erase_r(nullptr);
  m()->erase_p(nullptr);
  m()->fix(nullptr);
  m()->freeze(nullptr);
  m()->fix_p(nullptr);
  m()->changed_d(nullptr, 1);
  m()->change_g_pointer(nullptr, nullptr);
  EXPECT_FALSE(checkers_dropped());
  EXPECT_EQ(m()->change_state, 0);
  EXPECT_EQ(p->dimension_system(), m()->root_system);
}

TEST_F(ManagerEditTest, EquationsGoToTheApplicationListOfANewSystem) {
  arm_checkers();
  ZRV2_e_node* e = m()->add_e(2.5);
  ASSERT_NE(e, nullptr);
  ZRV2_idimension_system* s = e->dimension_system();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, m()->root_system);
  EXPECT_EQ(e->owner_list, &s->e_list);
  EXPECT_EQ(s->equation_list, &s->internal_e_list);  // the factory's list is put back
  EXPECT_EQ(m()->systems->count(), 2);
  EXPECT_TRUE(checkers_dropped());
  // Erasing it queues its system.
  m()->erase_e(e);
  EXPECT_TRUE(s->e_list.head == nullptr);
  EXPECT_TRUE(contains(queued(), s));
}

// ---- Labels ----

namespace {

// A labelled node of each kind, reached through the manager's label method for that kind.
struct LabelCase {
  const char* name;
  std::function<void(ZRV2_manager*, const char*)> set;
  std::function<const char*()> get;
};

std::string text_or_null(const char* text) { return text != nullptr ? std::string(text) : std::string("<null>"); }

}  // namespace

TEST_F(ManagerEditTest, LabelsAreCopiedReplacedAndClearedOnEveryNodeKind) {
  ZRV2_idimension_system* s1 = new_partition();
  zrv_test::FakeGeometry* a = app.add_point(0, 0);
  zrv_test::FakeGeometry* b = app.add_point(3, 4);
  zrv_test::FakeGeometry* c = app.add_circle(0, 0, 2);
  ZRV2_g_node* pa = node_in(s1, a, kGKindPoint);
  ZRV2_g_node* pb = node_in(s1, b, kGKindPoint);
  ZRV2_g_node* pc = m()->add_g(c, 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb, 0);
  ZRV2_r_node* r = m()->add_r(app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
  ZRV2_e_node* e = m()->add_e(1.0);
  pb->help_points = new ZRV2_p_node_list(pb);
  auto* p = new ZRV2_p_node(pb->help_points, nullptr, m()->context);
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  ASSERT_TRUE(d != nullptr && r != nullptr && e != nullptr);
  m()->repartition_queue.clear();

  const LabelCase cases[] = {
      {"g", [&](ZRV2_manager* mm, const char* t) { mm->set_g_label(pa, t); }, [&] { return pa->label(); }},
      {"v", [&](ZRV2_manager* mm, const char* t) { mm->set_v_label(pc, t); }, [&] { return pc->label(); }},
      {"d", [&](ZRV2_manager* mm, const char* t) { mm->set_d_label(d, t); }, [&] { return d->get_debug_name(); }},
      {"r", [&](ZRV2_manager* mm, const char* t) { mm->set_r_label(r, t); }, [&] { return r->get_debug_name(); }},
      {"e", [&](ZRV2_manager* mm, const char* t) { mm->set_e_label(e, t); }, [&] { return e->get_debug_name(); }},
      {"p", [&](ZRV2_manager* mm, const char* t) { mm->set_p_label(p, t); }, [&] { return p->label(); }},
  };
  for (const LabelCase& k : cases) {
    SCOPED_TRACE(k.name);
    arm_checkers();
    char buffer[] = "first label";
    k.set(m(), buffer);
    std::memcpy(buffer, "XXXXX", 5);  // the node keeps its own copy
    EXPECT_EQ(text_or_null(k.get()), "first label");
    EXPECT_NE(k.get(), buffer);
    k.set(m(), "a much longer second label, replacing the first");
    EXPECT_EQ(text_or_null(k.get()), "a much longer second label, replacing the first");
    k.set(m(), "");
    EXPECT_EQ(text_or_null(k.get()), "");
    k.set(m(), nullptr);
    EXPECT_EQ(k.get(), nullptr);
    k.set(m(), "kept until the node goes");  // freed with the node at teardown (leak check)
    // Labels drop no checker and queue nothing.
    EXPECT_FALSE(checkers_dropped());
    EXPECT_TRUE(m()->repartition_queue.empty());
  }
}

TEST_F(ManagerEditTest, LabelledNodesAreErasedWithTheirLabels) {
  // Run under the address sanitizer: a label shared with the caller or left behind shows as a
  // use-after-free or a leak.
  zrv_test::FakeGeometry* a = app.add_point(0, 0);
  zrv_test::FakeGeometry* b = app.add_point(1, 0);
  zrv_test::FakeGeometry* c = app.add_circle(0, 0, 1);
  ZRV2_g_node* pa = m()->add_g(a, 0);
  ZRV2_g_node* pb = m()->add_g(b, 0);
  ZRV2_g_node* pc = m()->add_g(c, 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 1.0, a, b), pa, pb, 0);
  ZRV2_r_node* r = m()->add_r(app.add_dimension(ZRV_RADIUS, 1.0, c), pc);
  ZRV2_e_node* e = m()->add_e(0.0);
  pa->help_points = new ZRV2_p_node_list(pa);
  auto* p = new ZRV2_p_node(pa->help_points, nullptr, m()->context);
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  ASSERT_TRUE(d != nullptr && r != nullptr && e != nullptr);
  {
    std::string text = "temporary";
    m()->set_d_label(d, text.c_str());
    m()->set_r_label(r, text.c_str());
    m()->set_e_label(e, text.c_str());
    m()->set_p_label(p, text.c_str());
    m()->set_g_label(pa, text.c_str());
    m()->set_g_label(pc, text.c_str());
  }
  EXPECT_EQ(text_or_null(d->get_debug_name()), "temporary");
  m()->erase_d(d);
  m()->erase_r(r);
  m()->erase_e(e);
  m()->erase_p(p);
  EXPECT_EQ(text_or_null(pa->label()), "temporary");
  m()->erase_g(pa);  // also takes what is left on it
  m()->erase_g(pc);
  EXPECT_EQ(m()->root_system->unknown_list.count(), 1);  // only pb, unlabelled, is left
}

TEST_F(ManagerEditTest, ErasedHelpParameterLeavesNothingOnTheErasingStack) {
  // An application-made help parameter stands on the erasing-node stack while it goes. Left there,
  // its freed address would make a later node born at the same place look as if it were being
  // erased, and that node's erasure would be skipped.
  zrv_test::FakeGeometry* a = app.add_point(0, 0);
  ZRV2_g_node* pa = m()->add_g(a, 0);
  pa->help_points = new ZRV2_p_node_list(pa);
  auto* p = new ZRV2_p_node(pa->help_points, nullptr, m()->context);
  p->flags |= ZRV2_p_node::kApplicationMade;
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  const std::size_t before = m()->erasing_nodes.count();
  arm_checkers();
  m()->erase_p(p);
  EXPECT_EQ(m()->erasing_nodes.count(), before);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(pa->help_points->head, nullptr);
}

TEST_F(ManagerEditTest, LabelOfNullNodeDoesNothing) {
  arm_checkers();
  m()->set_d_label(nullptr, "x");
  m()->set_e_label(nullptr, "x");
  m()->set_g_label(nullptr, "x");
  m()->set_p_label(nullptr, nullptr);
  m()->set_r_label(nullptr, "x");
  m()->set_v_label(nullptr, "x");
  EXPECT_FALSE(checkers_dropped());
  EXPECT_TRUE(m()->repartition_queue.empty());
}

TEST_F(ManagerEditTest, MaskAndProfileDimensionsDropTheCheckers) {
  ZRV2_g_node* pa = m()->add_g(app.add_point(0, 0), 0);
  ZRV2_g_node* list[] = {pa};
  arm_checkers();
  const double point[2] = {1.0, 2.0};
  m()->add_autodimension_mask(0, 0, 0, 0, 1, list, nullptr, point, nullptr);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(m()->root_system->unknown_list.count(), 1);  // the model is not touched

  // The profile dimensions go to the root system's high-level list, of their own kinds.
  using Add = void (ZRV2_manager::*)(void*, ZRV2_d_node**);
  struct Case {
    Add add;
    int kind;
  } cases[] = {{&ZRV2_manager::add_offset_dimension, HXB_OFFSET},
               {&ZRV2_manager::add_loop_area_dimension, HXB_LOOP_AREA},
               {&ZRV2_manager::add_loop_length_dimension, HXB_LOOP_LENGTH}};
  for (const Case& c : cases) {
    arm_checkers();
    ZRV2_d_node* out = nullptr;
    (m()->*c.add)(pa, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->kind, c.kind);
    EXPECT_EQ(out->owner_list, &m()->root_system->hxb_d_list);
    EXPECT_TRUE(checkers_dropped());
    (m()->*c.add)(pa, nullptr);  // no out place: no crash
  }
}

// ---- Change notes, variables and equation terms ----

TEST_F(ManagerEditTest, GeometryChangeNoticeReachesEveryPartitionCopy) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  zrv_test::FakeGeometry* line = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* shared = node_in(s1, line, kGKindLine);
  ZRV2_g_node* copy = node_in(s2, line, kGKindLine);
  zrv2_register_partition_copy(shared, copy);
  s1->change_state = kChangeNone;
  s2->change_state = kChangeNone;
  m()->changed_g(shared, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(shared->change_persistence, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(copy->change_persistence, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(s1->change_state, kChangeEvaluateNotes);
  EXPECT_EQ(s2->change_state, kChangeEvaluateNotes);
  // Geometry and equation notices leave the manager's own summary to the value changes.
  EXPECT_EQ(m()->change_state, 0);
  EXPECT_EQ(m()->changed_checker, nullptr);
}

TEST_F(ManagerEditTest, ChangeNoticeWithAnUnknownPersistenceIsIgnored) {
  zrv_test::FakeGeometry* a = app.add_point(0, 0);
  zrv_test::FakeGeometry* b = app.add_point(3, 4);
  ZRV2_g_node* pa = m()->add_g(a, 0);
  ZRV2_g_node* pb = m()->add_g(b, 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, a, b), pa, pb, 0);
  ASSERT_NE(d, nullptr);
  for (int persistence : {2, -1, 100}) {
    SCOPED_TRACE(persistence);
    m()->changed_d(d, persistence);
    m()->changed_g(pa, persistence);
    EXPECT_EQ(d->change_code, 2);
    EXPECT_EQ(pa->change_persistence, 2);
    EXPECT_EQ(m()->change_state, 0);
    EXPECT_EQ(m()->changed_checker, nullptr);
  }
  // The value change folds both kinds into the manager's summary.
  m()->changed_d(d, CHANGED_UNTIL_RE_EVALUATE);
  m()->changed_d(d, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(m()->change_state, 3);
  EXPECT_NE(m()->changed_checker, nullptr);
}

TEST_F(ManagerEditTest, VariablesAndRefusedTerms) {
  arm_checkers();
  zrv_test::FakeGeometry* token = app.add_point(9, 9);
  ZRV2_g_node* v = m()->add_v(token);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->dimension_system(), m()->root_system);
  EXPECT_TRUE(checkers_dropped());

  // A geometry term joins the equation (one term per freedom of the line); the merged system is
  // queued for re-partitioning.
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  zrv_test::FakeGeometry* line = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* shared = node_in(s1, line, kGKindLine);
  zrv2_register_partition_copy(shared, node_in(s2, line, kGKindLine));
  ZRV2_e_node* e = m()->add_e(1.0);
  ASSERT_NE(e, nullptr);
  m()->repartition_queue.clear();
  arm_checkers();
  EXPECT_EQ(m()->add_g_to_e(token, e, shared), 1);
  EXPECT_EQ(e->term_count(), 2u);
  EXPECT_EQ(e->dimension_system(), shared->dimension_system());
  std::vector<ZRV2_idimension_system*> q = queued();
  EXPECT_TRUE(contains(q, shared->dimension_system()));
  EXPECT_TRUE(checkers_dropped());
}

// A dimension to a help parameter goes between the geometry and the help parameter's curve, in the
// merged system, with its own help point on the curve tied to the given one by a kit-made
// EQUAL_PARAMETER; erasing it takes the tie along. Refusals change nothing.
TEST_F(ManagerEditTest, DimensionToAHelpParameterTiesItsHelpPoint) {
  ZRV2_idimension_system* const root = m()->root_system;
  // An application curve (the fake application answers no curve data; none is evaluated here).
  ZRV2_g_node* const curve = node_in(root, app.add_point(2, 0), kGKindParametric);
  zrv_test::FakeGeometry* const a = app.add_point(2, 0);
  zrv_test::FakeGeometry* const q = app.add_point(3, 1);
  ZRV2_g_node* const na = m()->add_g(a, 0);
  ZRV2_idimension_system* const other = new_partition();
  ZRV2_g_node* const nq = node_in(other, q, kGKindPoint);
  ZRV2_d_node* const on = m()->add_d(app.add_dimension(ZRV_COINCIDENT, 0.0, a), na, curve, 0);
  ASSERT_NE(on, nullptr);
  int token = 0;
  ZRV2_p_node* const p = m()->parameter_node(&token, curve, on);
  ASSERT_NE(p, nullptr);
  const int ties_before = p->equal_parameter_constraint_count();

  zrv_test::FakeDimension* const dim = app.add_dimension(ZRV_COINCIDENT, 0.0, q);
  arm_checkers();
  EXPECT_EQ(m()->add_dp(dim, nullptr, p), nullptr);
  EXPECT_EQ(m()->add_dp(dim, nq, nullptr), nullptr);
  EXPECT_EQ(m()->add_dp(dim, curve, p), nullptr);  // the help parameter's own curve
  EXPECT_EQ(nq->dimension_system(), other);        // nothing merged by a refusal

  ZRV2_d_node* const d = m()->add_dp(dim, nq, p);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(nq->dimension_system(), root);  // the two systems merged
  EXPECT_EQ(d->dimension_system(), root);
  EXPECT_TRUE((d->first_end_node() == nq && d->second_end_node() == curve) ||
              (d->first_end_node() == curve && d->second_end_node() == nq));
  ZRV2_p_node* own = nullptr;
  ASSERT_EQ(zrv2_find_help_point(curve, d, &own), 1);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(p->equal_parameter_constraint_count(), ties_before + 1);
  ZRV2_d_node* const tie = p->equal_parameter_constraints[0];
  EXPECT_EQ(tie->kind, EQUAL_PARAMETER);
  EXPECT_EQ(own->equal_parameter_constraint_count(), 1);
  EXPECT_EQ(own->equal_parameter_constraints[0], tie);

  m()->erase_d(d);
  EXPECT_EQ(p->equal_parameter_constraint_count(), ties_before);
}

// Erasing a dimension on one geometry or a help parameter cannot cut a partition: nothing is queued,
// and the checkers are dropped.
TEST_F(ManagerEditTest, ErasedRadiusAndHelpParameterQueueNothing) {
  ZRV2_idimension_system* const s1 = new_partition();
  zrv_test::FakeGeometry* const c = app.add_circle(0, 0, 2);
  ZRV2_g_node* const pc = node_in(s1, c, kGKindCircle);
  ZRV2_r_node* const r = m()->add_r(app.add_dimension(ZRV_RADIUS, 2.0, c), pc);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->dimension_system(), s1);
  pc->help_points = new ZRV2_p_node_list(pc);
  auto* const p = new ZRV2_p_node(pc->help_points, nullptr, m()->context);
  m()->handles.enter(p);  // made in place, not by an add function: handed out here
  m()->repartition_queue.clear();
  arm_checkers();
  m()->erase_r(r);
  EXPECT_TRUE(m()->repartition_queue.empty());
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(s1->r_list.count(), 0);
  arm_checkers();
  m()->erase_p(p);
  EXPECT_TRUE(m()->repartition_queue.empty());
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(pc->help_points->head, nullptr);
}

// Copies and offsets are made beside their source, in its partition; without an application object,
// or on a source the manager does not hold, nothing is made.
TEST_F(ManagerEditTest, CopiesAndOffsetsLandInTheirSourcesPartition) {
  ZRV2_idimension_system* const s1 = new_partition();
  new_partition();
  ZRV2_g_node* const curve = node_in(s1, app.add_point(2, 0), kGKindParametric);
  arm_checkers();
  ZRV2_g_node* const copy = m()->add_copy_g(app.add_point(2, 1), curve);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->dimension_system(), s1);
  EXPECT_TRUE(checkers_dropped());
  arm_checkers();
  ZRV2_g_node* const offset = m()->add_offset_g(app.add_point(2, 2), curve);
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->dimension_system(), s1);
  EXPECT_TRUE(checkers_dropped());
  arm_checkers();
  EXPECT_EQ(m()->add_copy_g(nullptr, curve), nullptr);
  EXPECT_EQ(m()->add_offset_g(app.add_point(2, 3), nullptr), nullptr);
  EXPECT_FALSE(checkers_dropped());
  EXPECT_TRUE(m()->repartition_queue.empty());
}

// With partitioning off every addition goes to the root, and an edit that would join systems or
// queue them leaves the root as it is.
TEST_F(ManagerEditTest, WithoutPartitioningEverythingStaysInTheRoot) {
  m()->partitioning = 0;
  zrv_test::FakeGeometry* const token = app.add_point(9, 9);
  ZRV2_e_node* const e = m()->add_e(1.0);
  ZRV2_g_node* const v = m()->add_v(token);
  ASSERT_TRUE(e != nullptr && v != nullptr);
  EXPECT_EQ(e->dimension_system(), m()->root_system);
  EXPECT_EQ(v->dimension_system(), m()->root_system);
  EXPECT_EQ(m()->systems->count(), 1);
  EXPECT_EQ(m()->add_v_to_e(2.0, e, v), 1);
  EXPECT_EQ(m()->add_v_to_e(2.0, e, v), 0);  // removed again: nothing to queue without partitions
  ZRV2_g_node* const p = m()->add_g(app.add_point(0, 0), 0);
  m()->fix(p);
  EXPECT_TRUE(m()->repartition_queue.empty());
  EXPECT_EQ(m()->systems->count(), 1);
}

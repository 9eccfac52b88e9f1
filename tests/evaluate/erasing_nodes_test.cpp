// Which list a node lies in decides whether its erasure is reported and whether the manager's
// erasing-node stack holds it while it goes; the system's own erasures leave that stack empty.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

class ErasingNodesTest : public ::testing::Test {
 protected:
  ErasingNodesTest() {
    app.enable_dimension_details();
    app.register_with(handle);
  }
  ~ErasingNodesTest() override {
    delete system;
    ZRV_delete_dimension_system(handle);
  }

  ZRV2_manager* manager() const { return handle->manager; }
  ZRV2_g_node* add_point(double x = 0.0) { return system->add_g(app.add_point(x, 0), 0); }
  ZRV2_d_node* add_distance(ZRV2_g_node* a, ZRV2_g_node* b) {
    FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, static_cast<FakeGeometry*>(a->application_pointer()),
                                         static_cast<FakeGeometry*>(b->application_pointer()));
    return system->add_d(d, a, b, 0);
  }
  int erased_reports(int kind) const {
    int n = 0;
    for (const auto& e : app.erased) n += e.kind == kind ? 1 : 0;
    return n;
  }
  // Erases the node directly (not through the system) and answers whether the manager's stack then
  // holds it; the stack is emptied again.
  bool pushed_by_erase(ZRV2_node* node) {
    node->erase();
    const bool pushed = manager()->is_erasing_node(node);
    manager()->pop_erasing_nodes(nullptr);
    return pushed;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system* system = new ZRV2_idimension_system(handle->manager);
};

TEST_F(ErasingNodesTest, ConstraintListDecidesMainAndAuxiliaryMembership) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1);
  ZRV2_d_node* d = add_distance(a, b);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->on_main_list());
  EXPECT_EQ(d->in_auxiliary_list(), 0);
  EXPECT_EQ(zrv2_not_in_main_d_node_list(d), 0);
  // The same application dimension moved to the kit-made list is no longer on the main list.
  d->move_to_list(&system->internal_d_list, nullptr);
  EXPECT_FALSE(d->on_main_list());
  EXPECT_EQ(d->in_auxiliary_list(), 1);
  EXPECT_EQ(zrv2_not_in_main_d_node_list(d), 1);
  d->move_to_list(&system->set_aside_d_list, nullptr);
  EXPECT_FALSE(d->on_main_list());
  EXPECT_EQ(d->in_auxiliary_list(), 0);
}

TEST_F(ErasingNodesTest, OnlyMainListNodesAreReportedAndStacked) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1);
  ZRV2_d_node* main_d = add_distance(a, b);
  ZRV2_d_node* kit_d = add_distance(a, b);
  ASSERT_TRUE(main_d != nullptr && kit_d != nullptr);
  kit_d->move_to_list(&system->internal_d_list, nullptr);
  app.clear_reports();
  EXPECT_FALSE(pushed_by_erase(kit_d));
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 0);
  EXPECT_TRUE(pushed_by_erase(main_d));
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 1);

  ZRV2_g_node* c = system->add_g(app.add_circle(0, 0, 2.0), 0);
  FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 2.0, static_cast<FakeGeometry*>(c->application_pointer()));
  ZRV2_r_node* main_r = system->add_r(radius, c);
  ZRV2_r_node* kit_r = system->add_r(radius, c);
  ASSERT_TRUE(main_r != nullptr && kit_r != nullptr);
  kit_r->move_to_list(&system->internal_r_list, nullptr);
  EXPECT_FALSE(zrv2_r_node_not_in_main_list(main_r));
  EXPECT_TRUE(zrv2_r_node_not_in_main_list(kit_r));
  EXPECT_FALSE(pushed_by_erase(kit_r));
  EXPECT_EQ(erased_reports(ZRV_R_NODE), 0);
  EXPECT_TRUE(pushed_by_erase(main_r));
  EXPECT_EQ(erased_reports(ZRV_R_NODE), 1);

  // A public geometry is stacked while it goes.
  EXPECT_TRUE(pushed_by_erase(b));
}

TEST_F(ErasingNodesTest, EquationListsDecideReportAndStack) {
  int token = 0;
  system->equation_list = &system->e_list;
  ZRV2_e_node* main_e = system->new_application_equation(&token, 0);
  system->equation_list = &system->internal_e_list;
  ZRV2_e_node* kit_e = system->new_application_equation(&token, 0);
  system->equation_list = &system->set_aside_d_list;  // any other list of the system
  ZRV2_e_node* other_e = system->new_application_equation(&token, 0);
  ASSERT_TRUE(main_e != nullptr && kit_e != nullptr && other_e != nullptr);
  EXPECT_FALSE(main_e->not_in_main_list());
  EXPECT_TRUE(kit_e->not_in_main_list());
  EXPECT_TRUE(other_e->not_in_main_list());
  app.clear_reports();
  EXPECT_FALSE(pushed_by_erase(kit_e));   // the second list is neither stacked nor reported
  EXPECT_TRUE(pushed_by_erase(other_e));  // stacked, but not reported
  EXPECT_EQ(erased_reports(ZRV_E_NODE), 0);
  EXPECT_TRUE(pushed_by_erase(main_e));
  EXPECT_EQ(erased_reports(ZRV_E_NODE), 1);
}

TEST_F(ErasingNodesTest, SystemErasuresLeaveTheStackEmpty) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1);
  ZRV2_g_node* c = add_point(2);
  ZRV2_d_node* ab = add_distance(a, b);
  ZRV2_d_node* bc = add_distance(b, c);
  ASSERT_TRUE(ab != nullptr && bc != nullptr);
  system->erase_g(b);  // takes both constraints along
  EXPECT_TRUE(manager()->erasing_nodes.empty());
  EXPECT_EQ(system->d_list.head, nullptr);
  system->erase_g(a);
  EXPECT_TRUE(manager()->erasing_nodes.empty());
}

TEST(CountsOwnerTest, SystemOwnsItsCounts) {
  ZRV2_idimension_system system(nullptr);
  EXPECT_EQ(system.statistics.dimension_system(), &system);
}

}  // namespace

// Deleting a system erases its nodes directly; none of them may stay on the manager's stack (a later
// node at a freed address would pass for one being erased).
TEST_F(ErasingNodesTest, DeletingASystemLeavesNoFreedNodeOnTheStack) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1);
  ASSERT_NE(add_distance(a, b), nullptr);
  ZRV2_node* outer = a;  // an entry pushed before the deletion stays
  manager()->push_erasing_node(outer);
  delete system;
  system = nullptr;
  ASSERT_EQ(manager()->erasing_nodes.count(), 1u);
  EXPECT_TRUE(manager()->is_erasing_node(outer));
  manager()->pop_erasing_nodes(nullptr);
}

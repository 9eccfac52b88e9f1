#pragma once
// Equality groups between geometry nodes of the fake application: points, lines and circles loaded
// from the application, groups made on the system's unknown list and members on its internal
// constraint list, all erased in the right order at the end.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/equal_group_members.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace equality_test {

class EqualityTest : public ::testing::Test {
 protected:
  EqualityTest() { app.register_with(system); }
  ~EqualityTest() override {
    erase_all(&dimension_system.d_list);
    erase_all(&dimension_system.internal_d_list);
    erase_all(&dimension_system.unknown_list);
    erase_all(&dimension_system.resolved_list);
    ZRV_delete_dimension_system(system);
  }
  static void erase_all(ZRV2_node_list* l) {
    while (l->head != nullptr) l->head->erase();
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  double lin() const { return ctx()->linear_resolution; }

  ZRV2_g_node* add(zrv_test::FakeGeometry* fake, int kind) {
    auto* g =
        new ZRV2_g_node(fake, &dimension_system.unknown_list, kind, &dimension_system.statistics, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }

  template <class Group>
  Group* group(int number = 1) {
    return new Group(&dimension_system.unknown_list, number, &dimension_system.statistics, ctx());
  }
  // A DISTANCE member without value holder between a and b.
  ZRV2_equal_dist_d_node* member(ZRV2_equal_size* g, ZRV2_g_node* a, ZRV2_g_node* b) {
    return zrv2_new_equal_dist_member(a, b, g, &dimension_system.internal_d_list, nullptr);
  }
  // A plain kit-made constraint.
  ZRV2_d_node* kit(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dimension_system.internal_d_list, kind, nullptr, 0);
  }
  // Every member link inactive.
  static void close_all(ZRV2_equal_size* g) {
    std::vector<ZRV2_hes_node*> links;
    for (ZRV2_hes_node* l = g->first_member_link(); l != nullptr; l = g->next_member_link(l)) links.push_back(l);
    for (ZRV2_hes_node* l : links) l->deactivate();
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
};

}  // namespace equality_test

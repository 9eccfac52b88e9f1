#pragma once
// Dimension nodes between geometry nodes of the fake application: points, lines and circles loaded
// from the application, kit-made constraints and the application's own dimensions (value read back
// through dimension_value, directed-distance details answered).

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace nodes_test {

class DNodeGeometryTest : public ::testing::Test {
 protected:
  DNodeGeometryTest() {
    app.enable_dimension_details();
    app.register_with(system);
  }
  ~DNodeGeometryTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    // Star nodes that decompositions built in the system's lists go while the manager stands.
    while (dimension_system.unknown_list.head != nullptr)
      static_cast<ZRV2_g_node*>(dimension_system.unknown_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  double lin() const { return ctx()->linear_resolution; }
  double ang() const { return ctx()->angular_resolution; }

  ZRV2_g_node* add(zrv_test::FakeGeometry* fake, int kind) {
    auto* g = new ZRV2_g_node(fake, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }
  static zrv_test::FakeGeometry* fake_of(ZRV2_g_node* g) {
    return static_cast<zrv_test::FakeGeometry*>(g->geometry_object()->application_handle());
  }

  // A kit-made constraint (no value, no owner).
  ZRV2_d_node* kit(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dimension_system.internal_d_list, kind, nullptr, 0);
  }
  // The application's dimension of interface type `type` with its value read back. `setup` may fill
  // the fake dimension's details before the node reads them.
  template <class Setup>
  ZRV2_d_node* owned(ZRV2_g_node* a, ZRV2_g_node* b, int type, int kind, double value, Setup setup) {
    last = app.add_dimension(type, value, fake_of(a), fake_of(b));
    setup(*last);
    auto* d = new ZRV2_d_node(nullptr, a, b, &dims, kind, last, 0);
    d->refresh_dimension_data();
    return d;
  }
  ZRV2_d_node* owned(ZRV2_g_node* a, ZRV2_g_node* b, int type, int kind, double value) {
    return owned(a, b, type, kind, value, [](zrv_test::FakeDimension&) {});
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_d_node_list& dims = dimension_system.d_list;  // the system's main constraint list
  zrv_test::FakeDimension* last = nullptr;
};

}  // namespace nodes_test

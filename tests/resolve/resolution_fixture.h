#pragma once
// Small systems of points, lines and circles built directly on the nodes of the root dimension
// system, with every constraint prepared for resolution (links active, equations counted).

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace resolution_test {

class ResolutionTest : public ::testing::Test {
 protected:
  ResolutionTest() { app.register_with(handle); }
  ~ResolutionTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_manager_globals* ctx() const { return handle->manager->context; }
  ZRV2_idimension_system* root() const { return handle->manager->root_system; }

  ZRV2_g_node* point(double x = 0.0, double y = 0.0, bool fixed = false) {
    return add(app.add_point(x, y), kGKindPoint, fixed);
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy, bool fixed = false) {
    return add(app.add_line(px, py, dx, dy), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle, false); }
  ZRV2_g_node* add(void* pointer, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(pointer, &root()->unknown_list, kind, &root()->counts, ctx(), 0, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  // A constraint of the kind from a to b, prepared for resolution.
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind = DISTANCE) {
    auto* d = new ZRV2_d_node(nullptr, a, b, &root()->d_list, kind, nullptr, 0);
    d->prepare_for_resolution();
    return d;
  }
  // The method with an input stack, and the node named for it.
  int method(ZRV2_g_node* g, ZRV2_g_node** out = nullptr, int look_ahead = 1) {
    ZRV2_stack<ZRV2_h_node> inputs;
    ZRV2_g_node* named = nullptr;
    const int m = g->find_resolution_method(&named, &inputs, look_ahead);
    if (out != nullptr) *out = named;
    return m;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

}  // namespace resolution_test

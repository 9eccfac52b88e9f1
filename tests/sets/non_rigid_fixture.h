/*
 * Gives each test its own dimension system, registered with a fake application and deleted when
 * the test ends. The point, line and circle builders make a geometry object against the shared
 * solve state and context, then pass it to one helper that wraps it in a node on the unknown list.
 */
#pragma once
// A dimension system on the fake application with builders of kit-made points, lines and circles as
// geometry nodes in the system's unknown list, for the non-rigid set tests.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace non_rigid_test {

using V = ZRV2_vector_2d;

class NonRigidFixture : public ::testing::Test {
 protected:
  NonRigidFixture() {
    app.register_with(handle);
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  // Runs before the members are destroyed, so the application still exists while the system is
  // deleted.
  ~NonRigidFixture() override { ZRV_delete_dimension_system(handle); }

  ZRV2_manager_globals* ctx() const { return handle->manager->context; }
  ZRV2_idimension_system* sys() const { return handle->manager->root_system; }
  ZRV2_solve_state* state() const { return &sys()->statistics.solve_state; }

  // Takes over a geometry pointer its callers have released; fixity is set only after
  // construction.
  ZRV2_g_node* node(ZRV2_geometry* geometry, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(geometry, &sys()->unknown_list, kind, &sys()->statistics, ctx(), 1, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_g_node* point(double x, double y, bool fixed = false) {
    return node(ZRV2_point::construct_at(V(x, y), state(), ctx()).release(), kGKindPoint, fixed);
  }
  // The direction may have any non-zero length: (1, 1) is normalised to about (0.707, 0.707).
  ZRV2_g_node* line(double px, double py, double dx, double dy, bool fixed = false) {
    V d(dx, dy);
    d.normalise();
    return node(ZRV2_line::construct_from_point_direction(V(px, py), d, state(), ctx()).release(), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(double x, double y, double r, bool fixed = false) {
    return node(ZRV2_circle::construct_from_centre_radius(V(x, y), r, state(), ctx()).release(), kGKindCircle, fixed);
  }

  // Must stay declared before handle, whose initialiser constructs the system in this storage.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

}  // namespace non_rigid_test

/*
 * Gives each test a fresh dimension system tied to its own fake application, with helpers that
 * make an application item and add it to that system in one call.
 */
#pragma once
// A dimension system with the fake application for the profile-support tests, its geometry read
// through the manager's own caches (so drag targets accept goals).

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

class ProfileFixture : public ::testing::Test {
 protected:
  ProfileFixture() {
    // Built in place inside the fixture's own buffer, so h must never be given to a delete
    // expression.
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    ZRV_set_option(h, ZRV_OP_CACHE_FRUSTUM_ON);
  }
  // The destructor body runs before the members are destroyed, so app and the buffer still exist
  // during the teardown.
  ~ProfileFixture() override { ZRV_delete_dimension_system(h); }

  ZRV2_manager* m() const { return h->manager; }
  double r() const { return m()->context->linear_resolution; }
  // Only the node comes back; a test that needs the application's item calls app.add_point itself.
  ZRV2_g_node* point(double x, double y) { return ZRV_add_g(h, app.add_point(x, y)); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) { return ZRV_add_g(h, app.add_line(px, py, dx, dy)); }
  ZRV2_g_node* circle(double cx, double cy, double radius) { return ZRV_add_g(h, app.add_circle(cx, cy, radius)); }
  ZRV2_d_node* coincident(ZRV2_g_node* a, ZRV2_g_node* b) {
    return ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), a, b);
  }

  zrv_test::FakeApplication app;
  // A plain byte array guarantees no more than byte alignment, hence the alignas for the placement
  // new.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

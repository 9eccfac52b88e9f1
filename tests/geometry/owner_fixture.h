#pragma once
// Fixture of the owner-query and output tests: a dimension system with the fake application
// registered, a solve state, a recording provider (installed on request) and a log of the extra
// callbacks that the fake application does not model. Geometries are made with either owner.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "recording_provider.h"
#include "zrv/zrv.h"

namespace zrv_test {

// Log of the callbacks installed by the tests ("callback name" plus details).
inline std::vector<std::string>& callback_log() {
  static std::vector<std::string> log;
  return log;
}
inline std::string handle_text(void* g) {
  auto* fg = static_cast<FakeGeometry*>(g);
  return fg ? fg->name : std::string("null");
}

// A geometry whose regeneration answer and underlying geometry the test chooses.
class TestCurve : public ZRV2_geometry {
 public:
  using ZRV2_geometry::ZRV2_geometry;
  bool regenerated = false;
  ZRV2_geometry* underlying = nullptr;
  bool is_regenerated() override { return regenerated; }
  ZRV2_geometry* underlying_geometry() override { return underlying ? underlying : this; }
};

class OwnerFixture : public ::testing::Test {
 protected:
  OwnerFixture() { callback_log().clear(); }
  ~OwnerFixture() override { ZRV_delete_dimension_system(h); }

  void register_app() { app.register_with(h); }
  ZRV2_manager_globals* context() const { return h->manager->context; }
  void install_provider() { context()->provider = &provider; }
  void set_option(int value) { context()->options->set(value); }

  // A geometry owned by the application (handle = the fake geometry).
  std::unique_ptr<TestCurve> app_geometry(int kind, FakeGeometry* handle) {
    return std::make_unique<TestCurve>(kind, handle, &state, context(), 0);
  }
  // A geometry owned by the profile component under the given handle.
  std::unique_ptr<TestCurve> profile_geometry(int kind, void* handle, std::string name) {
    auto g = std::make_unique<TestCurve>(kind, handle, &state, context(), 0);
    g->make_profile_owned();
    provider.name(handle, std::move(name));
    return g;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  FakeApplication app;
  RecordingProvider provider;
  ZRV2_solve_state state;
};

}  // namespace zrv_test

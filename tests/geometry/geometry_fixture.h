#pragma once
// A dimension system with the fake application registered and a solve state of its own, for the
// geometry object tests.

#include <gtest/gtest.h>

#include <new>

#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace geometry_test {

class GeometryFixture : public ::testing::Test {
 protected:
  GeometryFixture() {
    app.enable_circle_options();
    app.register_with(system);
    state.phase = 0;
    state.size_tolerance = 1e-8;
  }
  ~GeometryFixture() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  void set_option_word(int word, int value) { ctx()->options->words[word] = value; }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
};

inline void expect_near(const ZRV2_vector_2d& v, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// Clockwise quarter turn (c = 0, s = 1) followed by a translation.
inline ZRV2_transform_2d quarter_turn_then(double tx, double ty) {
  return ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, ZRV2_vector_2d(tx, ty));
}
inline ZRV2_transform_2d translation(double tx, double ty) {
  return ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(tx, ty));
}

}  // namespace geometry_test

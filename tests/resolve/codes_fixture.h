#pragma once
// A dimension system with the fake application registered and a solve state of its own, for the
// closed-form resolution tests that work on bare geometry and resolve records.

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace codes_test {

using V = ZRV2_vector_2d;

class CodesFixture : public ::testing::Test {
 protected:
  CodesFixture() {
    app.register_with(system);
    state.phase = 1;
    state.size_tolerance = 1e-12;
  }
  ~CodesFixture() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  double lin() const { return ctx()->linear_resolution; }

  ZRV2_geometry* point(double x, double y) { return keep(std::make_unique<ZRV2_point>(V(x, y), &state, ctx())); }
  ZRV2_geometry* line(double px, double py, double dx, double dy) {
    V d;
    V::unit(d, V(dx, dy));
    return keep(std::make_unique<ZRV2_line>(V(px, py), d, &state, ctx()));
  }
  ZRV2_geometry* circle(double x, double y, double r) {
    return keep(std::make_unique<ZRV2_circle>(V(x, y), r, &state, ctx()));
  }
  // DISTANCE data with the given half space (ZRV_HALF_SPACE_*) and flag bits.
  ZRV2_dimension_data* data(int half_space, std::uint32_t flags = 0) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
    d->set_alignment_attribute(half_space, 1, 0);
    d->set_flag(flags);
    data_.push_back(std::move(d));
    return data_.back().get();
  }
  ZRV2_geometry* keep(std::unique_ptr<ZRV2_geometry> g) {
    geometries_.push_back(std::move(g));
    return geometries_.back().get();
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;

 private:
  std::vector<std::unique_ptr<ZRV2_geometry>> geometries_;
  std::vector<std::unique_ptr<ZRV2_dimension_data>> data_;
};

// Where a point goes under the transform.
inline V moved(const ZRV2_transform_2d& t, V p) {
  t.apply_to_point(p, 1e-15);
  return p;
}

inline void expect_near(const V& v, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

}  // namespace codes_test

#pragma once
// A dimension system with the fake application and a solve state of its own (phase 2, so that moved
// copies report their motion), and small builders of geometries and dimension data for the
// closed-form resolver tests.

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace resolve_test {

class ResolveFixture : public ::testing::Test {
 protected:
  ResolveFixture() {
    app.register_with(system);
    state.phase = 2;
    state.size_tolerance = 1e-8;
  }
  ~ResolveFixture() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  double lin() const { return ctx()->linear_resolution; }
  double ang() const { return ctx()->angular_resolution; }

  std::unique_ptr<ZRV2_point> point(double x, double y) {
    return ZRV2_point::construct_at(ZRV2_vector_2d(x, y), &state, ctx());
  }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(px, py), ZRV2_vector_2d(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(x, y), r, &state, ctx());
  }
  // Kit-made dimension data of the kind, with the half space (0 none) and extra flag bits.
  std::unique_ptr<ZRV2_dimension_data> data(int kind, int half_space = 0, std::uint32_t flags = 0) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    if (half_space != 0) d->set_alignment_attribute(half_space, 1, 0);
    d->set_flag(flags);
    return d;
  }
  // The same with a value holder carrying the value.
  std::unique_ptr<ZRV2_dimension_data> valued_data(int kind, double value) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, ZRV2_dimension::construct_with_value(kind, value), kind,
                                                   ctx(), nullptr, nullptr);
    d->set_flag(ZRV2_dimension_data::kValued);
    return d;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
};

inline ZRV2_vector_2d moved(const ZRV2_transform_2d& t, double x, double y) {
  ZRV2_vector_2d p(x, y);
  t.apply_exact(p);
  return p;
}

inline ZRV2_vector_2d turned(const ZRV2_transform_2d& t, double x, double y) {
  ZRV2_direction_2d d(ZRV2_vector_2d(x, y));
  t.rotate_direction(d);
  return ZRV2_vector_2d(d.x, d.y);
}

inline void expect_near(const ZRV2_vector_2d& v, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

}  // namespace resolve_test

#pragma once
// A dimension system with the fake application, a solve state and builders of points, lines and
// circles, for the sized-circle and configuration tests. Also a minimal ellipse (the ellipse class
// answers its frame queries from fixed data) for the tests that need one.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace config_test {

using V = ZRV2_vector_2d;

// An ellipse with fixed centre, unit major direction and radii, read untransformed.
class FixedEllipse : public ZRV2_geometry {
 public:
  FixedEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V centre, V direction, double major,
               double minor)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 1),
        centre_(centre),
        direction_(direction),
        major_(major),
        minor_(minor) {
    direction_.normalise();
  }
  V& ellipse_center(V& out, int) override { return out = centre_; }
  V& ellipse_direction(V& out, int) override { return out = direction_; }
  double ellipse_major_radius(int) override { return major_; }
  double ellipse_minor_radius(int) override { return minor_; }
  V& reference_point(V& out, int) override { return out = centre_; }
  V& reference_direction(V& out, int) override { return out = direction_; }

 private:
  V centre_;
  V direction_;
  double major_;
  double minor_;
};

// A PARAMETRIC curve tracing the circle of radius r about the origin, C(t) = r (cos t, sin t);
// parameters coincide within 1e-9.
class ArcCurve : public ZRV2_geometry {
 public:
  ArcCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double r)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), r_(r) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(r_ * std::cos(t), r_ * std::sin(t));
    if (d1 != nullptr) *d1 = V(-r_ * std::sin(t), r_ * std::cos(t));
    if (d2 != nullptr) *d2 = V(-r_ * std::cos(t), -r_ * std::sin(t));
  }
  bool parameters_coincide(double t0, double t1) override { return std::fabs(t0 - t1) < 1e-9; }
  // Bounded to [0.5, 2]: the upper limit first.
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = 0.5;
    return true;
  }

 private:
  double r_;
};

class ConfigFixture : public ::testing::Test {
 protected:
  ConfigFixture() {
    app.enable_circle_options();
    app.register_with(system);
    state.phase = 0;
    state.size_tolerance = 1e-8;
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  ~ConfigFixture() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }

  std::unique_ptr<ZRV2_point> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    V d(dx, dy);
    d.normalise();
    return ZRV2_line::construct_from_point_direction(V(px, py), d, &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
  std::unique_ptr<FixedEllipse> ellipse(double x, double y, double dx, double dy, double a, double b) {
    return std::make_unique<FixedEllipse>(&state, ctx(), V(x, y), V(dx, dy), a, b);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
};

}  // namespace config_test

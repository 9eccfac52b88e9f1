#pragma once
// Small sketches for the equal-parameter and equal-derivative tests: kit-made unit-circle curves
// that keep help parameters, points and lines of the fake application, and constraints that act on
// a curve at a given help parameter.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace eqparam_test {

// The circle of radius r about (cx, cy) by angle, a kit-made parametric curve.
class CircleCurve : public ZRV2_geometry {
 public:
  CircleCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double r = 1.0, double phase_ = 0.0,
              bool clockwise_ = false)
      : ZRV2_geometry(kGKindParametric, nullptr, state, context, 1), radius(r), phase(phase_), clockwise(clockwise_) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    t += phase;
    const double s = clockwise ? -1.0 : 1.0;
    if (point != nullptr) *point = ZRV2_vector_2d(x + radius * std::cos(t), y + s * radius * std::sin(t));
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(-radius * std::sin(t), s * radius * std::cos(t));
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(-radius * std::cos(t), -s * radius * std::sin(t));
  }
  double normalise_parameter(double t) override { return t; }
  double parameter_tolerance() override { return 1e-9; }
  bool parameters_coincide(double a, double b) override { return std::fabs(a - b) < 1e-9; }
  double radius, phase;
  bool clockwise;
  double x = 0.0, y = 0.0;
};

class EqparamTest : public graph_test::GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  ~EqparamTest() override {
    // Kit-made constraints first: they hold links into the geometry of the test's lists.
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.internal_d_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.d_list)})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
  }
  // A circle of radius r about the origin by angle (a negative radius starts on the other side),
  // whose parameter starts at `phase`, running clockwise when asked.
  ZRV2_g_node* curve(double r = 1.0, double phase = 0.0, bool clockwise = false) {
    return new ZRV2_g_node(new CircleCurve(&state(), ctx(), r, phase, clockwise), &list, kGKindParametric,
                           &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // A constraint of `kind` between the curve and `other` acting at parameter t, with its help
  // parameter on the curve.
  ZRV2_d_node* at(int kind, ZRV2_g_node* c, ZRV2_g_node* other, double t, ZRV2_p_node** help = nullptr) {
    ZRV2_d_node* d = zrv2_new_constraint_at_parameter(kind, c, other, t, &dims);
    EXPECT_NE(d, nullptr);
    if (help != nullptr) {
      *help = nullptr;
      zrv2_find_help_point(c, d, help);
      EXPECT_NE(*help, nullptr);
    }
    return d;
  }
};

}  // namespace eqparam_test

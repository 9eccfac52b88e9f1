// Second derivatives of the parametric measure by the size freedoms of a curve end: an ellipse's
// radii and an offset curve's distance. Each block column of such a freedom must be the central
// difference of the first derivatives (both ends' entries and the help parameter's) when that
// freedom moves; a zero or wrong column makes the minimisation's Hessian lie about the curve.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/newton/bound.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_row_hessians.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

// An ellipse with its own data that follows the moves of a solve, its radii included.
class MovingEllipse : public ZRV2_geometry {
 public:
  MovingEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  V& ellipse_center(V& out, int transformed) override {
    out = c_;
    return finish_point(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override {
    out = u_;
    return finish_direction(out, transformed);
  }
  double ellipse_major_radius(int transformed) override {
    double r = a_;
    if (wants_transform(transformed)) add_radius_change_to(r);
    return r;
  }
  double ellipse_minor_radius(int transformed) override {
    double r = b_;
    if (wants_transform(transformed)) add_radius2_change_to(r);
    return r;
  }
  V& reference_point(V& out, int transformed) override { return ellipse_center(out, transformed); }
  V& reference_direction(V& out, int transformed) override { return ellipse_direction(out, transformed); }

 private:
  V c_, u_;
  double a_, b_;
};

// A fixed parabola (x, k x^2 + c) over [-10, 10].
class FixedParabola : public ZRV2_geometry {
 public:
  FixedParabola(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(t, 0.2 * t * t + 1.0);
    if (d1 != nullptr) *d1 = V(1.0, 0.4 * t);
    if (d2 != nullptr) *d2 = V(0.0, 0.4);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 10.0;
    minimum = -10.0;
    return true;
  }
  V& reference_point(V& out, int) override { return out = V(0.0, 1.0); }
};

class ParametricHessianSizes : public RowsFixture {
 protected:
  ZRV2_g_node* ellipse(V c, double phi, double a, double b) {
    auto* g = new ZRV2_g_node(new MovingEllipse(dimension_system.counts.state(), context(), c, phi, a, b), &unknowns,
                              kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  ZRV2_g_node* parabola() {
    auto* g = new ZRV2_g_node(new FixedParabola(dimension_system.counts.state(), context()), &unknowns,
                              kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  ZRV2_g_node* offset_of(ZRV2_g_node* base, double distance) {
    const int kind = ZRV2_offset_g_node::kind_over(base);
    ZRV2_orig_offset_curve* geometry = nullptr;
    if (kind == kGKindOffsetEllipse)
      geometry = new ZRV2_offset_ellipse(nullptr, dimension_system.counts.state(), context());
    else geometry = new ZRV2_offset_parametric(nullptr, dimension_system.counts.state(), context());
    auto* g = new ZRV2_offset_g_node(base, geometry, &unknowns, kind, &dimension_system.counts, context(), 1, 0, 0, 0);
    geometry->set_offset_data(distance, kind == kGKindOffsetEllipse ? 3 : 1);
    g->reset_for_evaluation(0);
    return g;
  }

  // A freedom of the curve end: its index in the end's block and how it moves by h.
  struct Freedom {
    std::string name;
    int index;
    std::function<void(double)> move;
  };

  // The first derivatives of the measure of the first end (a point, or a curve at parameter t0)
  // against the curve at parameter t, as one vector over both blocks (end 0 at 0-6, the curve at
  // 7-13, each help parameter at its curve's index).
  std::vector<double> gradient(ZRV2_geometry* point, ZRV2_geometry* curve, double t) {
    ZRV2_derivative_context c0(point, V(0.5, -0.5), kLength);
    ZRV2_derivative_context c1(curve, centre, kLength);
    const ZRV2_curve_point e0(point, t0, 1, 2);
    const ZRV2_curve_point e1(curve, t, 1, 2);
    c0.parametric_derivatives(c1, e0, e1, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    std::vector<double> g(14, 0.0);
    for (int i = 0; i < kDerivativeContextFreedoms; ++i) {
      g[static_cast<std::size_t>(i)] = c0.derivatives[i];
      g[static_cast<std::size_t>(7 + i)] = c1.derivatives[i];
    }
    g[static_cast<std::size_t>(7 + zrv2_help_parameter_index(curve->kind()))] = c1.parameter_derivative;
    if (point->kind() != POINT)
      g[static_cast<std::size_t>(zrv2_help_parameter_index(point->kind()))] = c0.parameter_derivative;
    return g;
  }

  // Every block column of the listed freedoms (and of the help parameter) against central
  // differences of the gradient.
  void expect_columns_agree(ZRV2_geometry* point, ZRV2_geometry* curve, double t, std::vector<Freedom> freedoms) {
    ZRV2_derivative_context c0(point, V(0.5, -0.5), kLength);
    ZRV2_derivative_context c1(curve, centre, kLength);
    const ZRV2_curve_point e0(point, t0, 1, 2);
    const ZRV2_curve_point e1(curve, t, 1, 2);
    double h00[7][7] = {}, h11[7][7] = {}, h01[7][7] = {};
    c0.parametric_second_derivatives(c1, e0, e1, nullptr, nullptr, nullptr, h00, h11, h01);
    const int n = zrv2_help_parameter_index(curve->kind());
    double parameter = t;
    freedoms.push_back({"help parameter", n, [&parameter](double h) { parameter += h; }});
    const double h = 1e-6;
    for (const Freedom& f : freedoms) {
      f.move(h);
      const std::vector<double> plus = gradient(point, curve, parameter);
      f.move(-2.0 * h);
      const std::vector<double> minus = gradient(point, curve, parameter);
      f.move(h);
      for (int i = 0; i < 14; ++i) {
        if (i == n + 7 && f.index == n) continue;  // d2/dt2 of the help parameter is the row's own
        const double quotient = (plus[static_cast<std::size_t>(i)] - minus[static_cast<std::size_t>(i)]) / (2.0 * h);
        const double block = i < 7 ? h01[i][f.index] : h11[i - 7][f.index];
        EXPECT_NEAR(block, quotient, 1e-5 * std::max(1.0, std::fabs(quotient)))
            << curve->kind() << ": " << f.name << ", entry " << i;
      }
    }
  }

  // Moves of a curve's freedoms through the solver's own increments, with the context of the test.
  std::function<void(double)> increment(ZRV2_geometry* g, int index, int count) {
    return [this, g, index, count](double h) {
      ZRV2_derivative_context c(g, centre, kLength);
      double p[6] = {0, 0, 0, 0, 0, 0};
      p[index] = h;
      zrv2_apply_geometry_increment(&c, p, count);
      if (index < 2) centre = V(centre.x + p[0], centre.y + p[1]);
    };
  }

  static constexpr double kLength = 2.5;
  V centre{1.2, 1.8};
  double t0 = 0.0;  // the first end's help parameter when it is a curve
};

TEST_F(ParametricHessianSizes, EllipseRadiiColumnsAgreeWithDifferencesOfTheGradient) {
  ZRV2_g_node* p = point(6.0, 4.5);
  ZRV2_g_node* e = ellipse(V(1.0, 2.0), 0.4, 3.0, 1.5);
  ZRV2_geometry* g = e->geometry_object();
  expect_columns_agree(p->geometry_object(), g, 0.9,
                       {{"x", 0, increment(g, 0, 5)},
                        {"y", 1, increment(g, 1, 5)},
                        {"rotation", 2, increment(g, 2, 5)},
                        {"major radius", 3, increment(g, 3, 5)},
                        {"minor radius", 4, increment(g, 4, 5)}});
}

TEST_F(ParametricHessianSizes, OffsetEllipseRadiiAndDistanceColumnsAgree) {
  ZRV2_g_node* p = point(6.0, 4.5);
  ZRV2_g_node* e = ellipse(V(1.0, 2.0), 0.4, 3.0, 1.5);
  ZRV2_g_node* o = offset_of(e, 0.6);
  ZRV2_geometry* base = e->geometry_object();
  ZRV2_geometry* g = o->geometry_object();
  expect_columns_agree(p->geometry_object(), g, 0.9,
                       {{"major radius", 3, increment(base, 3, 5)},
                        {"minor radius", 4, increment(base, 4, 5)},
                        {"distance", 5, [g](double h) { g->move_offset_to(g->offset_distance(1) + h, 0); }}});
}

TEST_F(ParametricHessianSizes, OffsetCurveDistanceColumnAgreesAgainstACurve) {
  // Against a point the distance's column vanishes (the offset moves along the normal it measures);
  // against another curve's tangent it turns with both help parameters.
  ZRV2_g_node* e = ellipse(V(1.0, 6.0), 0.3, 2.0, 1.0);
  ZRV2_g_node* o = offset_of(parabola(), 0.6);
  ZRV2_geometry* g = o->geometry_object();
  t0 = 4.2;
  expect_columns_agree(e->geometry_object(), g, 0.7,
                       {{"distance", 3, [g](double h) { g->move_offset_to(g->offset_distance(1) + h, 0); }}});
}

}  // namespace
}  // namespace rows_test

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
#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_row_hessians.h"
#include "rows_fixture.h"
#include "zrv/zrv_enums.h"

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

// The entries that carry a curve's own shape, against their closed forms at the help point, and the
// sign rules: s (-1 for a RIGHT half space) for a point or a curve against a curve, s_l (-1 for LEFT)
// against a line, multiplying every block.
TEST_F(ParametricHessianSizes, ShapeEntriesAndSignsOfTheMainEquation) {
  using zrv2_vec::dot;
  using zrv2_vec::perp;
  ZRV2_geometry* p = point(6.0, 4.5)->geometry_object();
  ZRV2_geometry* l = loaded(new ZRV2_g_node(app.add_line(-1.0, 6.0, std::cos(0.3), std::sin(0.3)), &unknowns,
                                            kGKindLine, &dimension_system.counts, context(), 0, 0, 0, 0))
                         ->geometry_object();
  ZRV2_geometry* c = parabola()->geometry_object();
  ZRV2_geometry* e = ellipse(V(1.0, 6.0), 0.3, 2.0, 1.0)->geometry_object();
  struct Frame {
    V P, d1, d2, T, K, dK;
  };
  const auto frame = [](ZRV2_geometry* g, double t) {
    Frame f;
    zrv2_derivative_frame(g, ZRV2_curve_point(g, t, 1, 2), &f.P, &f.d1, &f.d2, &f.T, &f.K, &f.dK);
    return f;
  };
  const double t0 = 0.8, t1 = 2.3;
  const V c0(0.5, -0.5);
  struct Blocks {
    double h00[7][7] = {}, h11[7][7] = {}, h01[7][7] = {};
  };
  const auto blocks = [&](ZRV2_geometry* a, ZRV2_geometry* b, int half_space) {
    ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, context(), nullptr, nullptr);
    data.set_alignment_attribute(half_space, 1, 0);
    ZRV2_derivative_context ca(a, c0, kLength), cb(b, centre, kLength);
    Blocks out;
    ca.parametric_second_derivatives(cb, ZRV2_curve_point(a, t0, 1, 2), ZRV2_curve_point(b, t1, 1, 2), nullptr, nullptr,
                                     &data, out.h00, out.h11, out.h01);
    return out;
  };
  // Every entry of `x` is `k` times that of `y`.
  const auto scaled_by = [](const Blocks& x, const Blocks& y, double k, const char* name) {
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(x.h00[i][j], k * y.h00[i][j]) << name << " H_00 " << i << j;
        EXPECT_EQ(x.h11[i][j], k * y.h11[i][j]) << name << " H_11 " << i << j;
        EXPECT_EQ(x.h01[i][j], k * y.h01[i][j]) << name << " H_01 " << i << j;
      }
  };
  const int n = zrv2_help_parameter_index(PARAMETRIC), ne = zrv2_help_parameter_index(ELLIPSE);
  {
    // A point against a curve: nothing in the point's own block; the parameter's diagonal.
    const Blocks plain = blocks(p, c, ZRV_HALF_SPACE_NOT_SPECIFIED);
    const Frame f = frame(c, t1);
    V q;
    p->reference_point(q, 1);
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) EXPECT_EQ(plain.h00[i][j], 0.0);
    EXPECT_NEAR(plain.h11[n][n], dot(V(q.x - f.P.x, q.y - f.P.y), perp(f.dK)) - dot(f.d1, perp(f.K)), 1e-9);
    EXPECT_GT(std::fabs(plain.h11[n][n]), 1e-3);
    scaled_by(blocks(p, c, ZRV_HALF_SPACE_RIGHT), plain, -1.0, "point, RIGHT");
    scaled_by(blocks(p, c, ZRV_HALF_SPACE_LEFT), plain, 1.0, "point, LEFT");
  }
  {
    // A line against a curve: LEFT flips every block, RIGHT leaves them.
    const Blocks plain = blocks(l, c, ZRV_HALF_SPACE_NOT_SPECIFIED);
    const Frame f = frame(c, t1);
    V d;
    l->line_direction(d, 1);
    EXPECT_NEAR(plain.h11[n][n], dot(f.d2, perp(d)), 1e-12);
    scaled_by(blocks(l, c, ZRV_HALF_SPACE_LEFT), plain, -1.0, "line, LEFT");
    scaled_by(blocks(l, c, ZRV_HALF_SPACE_RIGHT), plain, 1.0, "line, RIGHT");
  }
  {
    // Two curves: the second parameter's diagonal takes end 1's second derivative, and the pairings of
    // a parameter with the other end's rotation sit in that parameter's row or column of H_01.
    const Blocks plain = blocks(c, e, ZRV_HALF_SPACE_NOT_SPECIFIED);
    const Frame f0 = frame(c, t0), f1 = frame(e, t1);
    EXPECT_NEAR(plain.h11[ne][ne], -dot(f1.d2, perp(f0.T)), 1e-9);
    EXPECT_NEAR(plain.h01[n][ne], -dot(f1.d1, perp(f0.K)), 1e-9);
    EXPECT_NEAR(plain.h01[n][2], -dot(V(f1.P.x - centre.x, f1.P.y - centre.y), f0.K) / kLength, 1e-9);
    EXPECT_NEAR(plain.h01[2][ne], dot(f1.d1, f0.T) / kLength, 1e-9);
    EXPECT_NEAR(plain.h00[n][n], dot(V(f0.P.x - f1.P.x, f0.P.y - f1.P.y), perp(f0.dK)) + dot(f0.d1, perp(f0.K)), 1e-9);
    scaled_by(blocks(c, e, ZRV_HALF_SPACE_RIGHT), plain, -1.0, "curves, RIGHT");
  }
}

// The normal conditions: the foot form's parameter curvature when the other end is the help point
// itself, and the tangent-parallel form of two free parameters, multiplied by the solve's size scale.
TEST_F(ParametricHessianSizes, NormalConditionFootAndParallelForms) {
  using zrv2_vec::cross;
  using zrv2_vec::dot;
  ZRV2_geometry* c = parabola()->geometry_object();
  ZRV2_geometry* e = ellipse(V(1.0, 6.0), 0.3, 2.0, 1.0)->geometry_object();
  const double t = 0.8, te = 2.3;
  const ZRV2_curve_point ec(c, t, 1, 2), ee(e, te, 1, 2);
  V P, d1, d2, T, K, dK;
  zrv2_derivative_frame(c, ec, &P, &d1, &d2, &T, &K, &dK);
  const int n = zrv2_help_parameter_index(PARAMETRIC), ne = zrv2_help_parameter_index(ELLIPSE);
  ZRV2_derivative_context cc(c, V(0.5, -0.5), kLength);
  {
    ZRV2_geometry* q = point(P.x, P.y)->geometry_object();
    ZRV2_derivative_context cq(q, centre, kLength);
    double hxx[7][7] = {}, hyy[7][7] = {}, hxy[7][7] = {};
    cc.normal_condition_second_derivatives(cq, ec, ZRV2_curve_point(), nullptr, nullptr, hxx, hyy, hxy, 0);
    EXPECT_NEAR(hxx[n][n], -dot(d2, T) - 2.0 * dot(d1, K), 1e-9);
    EXPECT_NEAR(zrv2_normal_condition_parameter_curvature(cc, cq, ec), hxx[n][n], 1e-9);
  }
  V Pe, e1, e2, Te, Ke, dKe;
  zrv2_derivative_frame(e, ee, &Pe, &e1, &e2, &Te, &Ke, &dKe);
  ZRV2_derivative_context ce(e, centre, kLength);
  double fx[7][7] = {}, fy[7][7] = {}, fxy[7][7] = {};
  double px[7][7] = {}, py[7][7] = {}, pxy[7][7] = {};
  cc.normal_condition_second_derivatives(ce, ec, ee, nullptr, nullptr, fx, fy, fxy, 0);
  double& size = dimension_system.counts.state()->scale_values[1];
  const double kept = size;
  size = 4.0;
  cc.normal_condition_second_derivatives(ce, ec, ee, nullptr, nullptr, px, py, pxy, 1);
  // The foot form against the curve's help point; the parallel form scaled by the size.
  EXPECT_NEAR(fy[ne][ne], dot(e2, T), 1e-9);
  EXPECT_NEAR(fxy[n][ne], dot(e1, K), 1e-9);
  EXPECT_NEAR(px[n][n], 4.0 * cross(dK, Te), 1e-9);
  EXPECT_NEAR(pxy[n][ne], 4.0 * cross(K, Ke), 1e-9);
  EXPECT_NEAR(pxy[2][2], 4.0 * cross(T, Te) / (kLength * kLength), 1e-9);
  EXPECT_NEAR(py[ne][ne], 4.0 * cross(T, dKe), 1e-9);
  size = kept;
}

}  // namespace
}  // namespace rows_test

/*
 * Supplies curve objects with exactly known positions and derivatives, so that a solver's answer
 * can be checked against plain arithmetic. A static factory picks the shape and fills the fields
 * that shape reads; evaluate() then switches on the shape at each call. Bounds and a limit handler
 * are optional state added after construction, and the limit queries report them. The test fixture
 * sets the tolerances first, then hands its own state and context to the ellipses and help points
 * it builds.
 */
#pragma once
// Curves answered in closed form for the Newton problem tests: a circle arc (centre, radius, sense), a
// straight line, a cubic (t, k t^3) and a parabola (t, t^2), optionally bounded; plus an offset
// ellipse over a base ellipse, and resolutions set for the tests.

#include <cmath>
#include <memory>

#include "foundation/newton/bound_handler.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace curve_newton_test {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

class ClosedCurve : public ZRV2_geometry {
 public:
  enum Shape { kCircle, kLine, kCubic, kParabola };
  ClosedCurve(Shape shape, ZRV2_solve_state* s, ZRV2_manager_globals* c)
      : ZRV2_geometry(PARAMETRIC, nullptr, s, c, 1), shape_(shape) {}

  // A sense of -1 runs the arc clockwise: with centre (0, 0) and radius 1, t = pi/2 gives the
  // point (0, -1) and first derivative (-1, 0).
  static std::unique_ptr<ClosedCurve> circle(ZRV2_solve_state* s, ZRV2_manager_globals* c, V centre, double r,
                                             double sense = 1.0) {
    auto k = std::make_unique<ClosedCurve>(kCircle, s, c);
    k->a_ = centre;
    k->r_ = r;
    k->sense_ = sense;
    return k;
  }
  static std::unique_ptr<ClosedCurve> line(ZRV2_solve_state* s, ZRV2_manager_globals* c, V p, V d) {
    auto k = std::make_unique<ClosedCurve>(kLine, s, c);
    k->a_ = p;
    k->d_ = d;
    return k;
  }
  static std::unique_ptr<ClosedCurve> cubic(ZRV2_solve_state* s, ZRV2_manager_globals* c, double k3) {
    auto k = std::make_unique<ClosedCurve>(kCubic, s, c);
    // The cubic reuses the radius field for its coefficient, so r_ means something different for
    // each shape.
    k->r_ = k3;
    return k;
  }
  static std::unique_ptr<ClosedCurve> parabola(ZRV2_solve_state* s, ZRV2_manager_globals* c) {
    return std::make_unique<ClosedCurve>(kParabola, s, c);
  }
  // Returns the same object as a raw pointer for chaining; ownership stays with the unique_ptr
  // from the factory. The order of lo and hi is not checked.
  ClosedCurve* bounded(double lo, double hi) {
    bounded_ = true;
    lo_ = lo;
    hi_ = hi;
    return this;
  }

  void evaluate(double t, V* p, V* d1, V* d2, int, int) override {
    V pp, q1, q2;
    switch (shape_) {
      case kCircle: {
        const double c = std::cos(sense_ * t), s = std::sin(sense_ * t);
        pp = V(a_.x + r_ * c, a_.y + r_ * s);
        q1 = V(-sense_ * r_ * s, sense_ * r_ * c);
        // The sense is squared in the second derivative, and for 1 or -1 it drops out.
        q2 = V(-r_ * c, -r_ * s);
        break;
      }
      case kLine:
        pp = V(a_.x + t * d_.x, a_.y + t * d_.y);
        // A straight line leaves q2 as V's default constructor made it.
        q1 = d_;
        break;
      case kCubic:
        pp = V(t, r_ * t * t * t);
        q1 = V(1.0, 3.0 * r_ * t * t);
        q2 = V(0.0, 6.0 * r_ * t);
        break;
      case kParabola:
        pp = V(t, t * t);
        q1 = V(1.0, 2.0 * t);
        q2 = V(0.0, 2.0);
        break;
    }
    // Each output is optional; callers pass null for the ones they don't need.
    if (p != nullptr) *p = pp;
    if (d1 != nullptr) *d1 = q1;
    if (d2 != nullptr) *d2 = q2;
  }
  // The upper limit comes first in the argument list. Without bounds the result is false, yet both
  // outputs are still written, as 0 to 2 pi, whatever the shape.
  bool limits(double& hi, double& lo) override {
    hi = bounded_ ? hi_ : 2.0 * kPi;
    lo = bounded_ ? lo_ : 0.0;
    return bounded_;
  }
  bool has_bounds() override { return bounded_; }
  double period() override { return 2.0 * kPi; }
  double parameter_tolerance() override { return 1e-9; }
  // Writes the handler even when it is null, so the return value of 1 or 0 tells whether one is
  // set.
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (out != nullptr) *out = handler_;
    return handler_ != nullptr ? 1 : 0;
  }
  void set_handler(ZRV2_SI_bound_handler* handler) { handler_ = handler; }

 private:
  Shape shape_;
  V a_, d_;
  double r_ = 1.0, sense_ = 1.0, lo_ = 0.0, hi_ = 0.0;
  bool bounded_ = false;
  ZRV2_SI_bound_handler* handler_ = nullptr;  // not owned
};

// An offset ellipse over a base ellipse: offset distance and orientation code only.
class OffsetEllipse : public ZRV2_geometry {
 public:
  OffsetEllipse(ZRV2_geometry* base, double distance, ZRV2_solve_state* s, ZRV2_manager_globals* c)
      : ZRV2_geometry(OFFSET_ELLIPSE, nullptr, s, c, 1), base_(base), distance_(distance) {}
  ZRV2_geometry* base_curve() override { return base_; }
  double offset_distance(int) override { return distance_; }
  int offset_side() override { return side_; }
  int side_ = 1;

 private:
  ZRV2_geometry* base_;
  double distance_;
};

class CurveFixture : public geometry_test::GeometryFixture {
 protected:
  CurveFixture() {
    // Half of this, 5e-7, is a gap the intersection test expects to be acceptable but not
    // converged.
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-9;
    state.size_tolerance = 1e-9;
    state.phase = 0;
  }
  std::unique_ptr<ZRV2_temporary_ellipse> ellipse(V centre, double a, double b, V direction = V(1.0, 0.0)) {
    return std::make_unique<ZRV2_temporary_ellipse>(centre, direction, a, b, &state, ctx());
  }
  std::unique_ptr<ZRV2_help_point> help_on(ZRV2_geometry* g) {
    return ZRV2_help_point::construct_on_geometry(g, 0, ctx());
  }
  double parameter(const ZRV2_help_point& h) { return h.parameter(&state, 1); }
  V position(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
};

}  // namespace curve_newton_test

// Curve services the geometry model calls: ellipse parameter readings and extremes, curve lengths by
// quadrature, and the bound status handed through the tangency locators.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/gl_integral.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// An ellipse with fixed data: centre c, major direction at angle phi, radii a and b.
class FixedEllipse : public ZRV2_geometry {
 public:
  FixedEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 1), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  V& ellipse_center(V& out, int) override { return out = c_; }
  V& ellipse_direction(V& out, int) override { return out = u_; }
  double ellipse_major_radius(int) override { return a_; }
  double ellipse_minor_radius(int) override { return b_; }

  V point_at(double t) const {
    const V n(-u_.y, u_.x);
    return V(c_.x + a_ * std::cos(t) * u_.x + b_ * std::sin(t) * n.x,
             c_.y + a_ * std::cos(t) * u_.y + b_ * std::sin(t) * n.y);
  }
  const V& centre() const { return c_; }

 private:
  V c_, u_;
  double a_, b_;
};

class CurveServicesTest : public GeometryFixture {
 protected:
  CurveServicesTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  std::unique_ptr<FixedEllipse> ellipse(V c, double phi, double a, double b) {
    return std::make_unique<FixedEllipse>(&state, ctx(), c, phi, a, b);
  }
};

TEST_F(CurveServicesTest, EllipseAngleOfPointInvertsTheParametrisation) {
  auto e = ellipse(V(1.0, 2.0), 0.5235987755982988, 3.0, 1.0);
  for (double t : {0.0, 0.7, kPi / 2.0, 2.5, kPi, 4.0, 5.9}) {
    const V p = e->point_at(t);
    EXPECT_NEAR(ZRV2_ellipse::angle_of_point(e.get(), V(p.x - 1.0, p.y - 2.0)), t, 1e-12) << "t = " << t;
  }
  // Any point along the same ray from the centre reads the same parameter.
  const V p = e->point_at(2.5);
  EXPECT_NEAR(ZRV2_ellipse::angle_of_point(e.get(), V(3.0 * (p.x - 1.0), 3.0 * (p.y - 2.0))), 2.5, 1e-12);
}

TEST_F(CurveServicesTest, EllipseAngleOfPointDegenerateInputs) {
  auto e = ellipse(V(0.0, 0.0), 0.0, 3.0, 1.0);
  EXPECT_EQ(ZRV2_ellipse::angle_of_point(e.get(), V(1e-7, 0.0)), 0.0);  // shorter than the resolution
  EXPECT_EQ(ZRV2_ellipse::angle_of_point(nullptr, V(0.0, 1.0)), 0.0);
  // A zero minor radius reads atan2(a (p.v), 0): the point across the flat ellipse maps to its middle.
  auto flat = ellipse(V(0.0, 0.0), 0.0, 3.0, 0.0);
  EXPECT_DOUBLE_EQ(ZRV2_ellipse::angle_of_point(flat.get(), V(0.0, 1.0)), kPi / 2);
  // Just below the positive major axis reads near 2 pi, never 2 pi itself.
  const double t = ZRV2_ellipse::angle_of_point(e.get(), V(1.0, -1e-17));
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 2.0 * kPi);
}

TEST_F(CurveServicesTest, EllipseExtremesAlongADirection) {
  auto e = ellipse(V(1.0, -2.0), 0.4, 3.0, 1.5);
  for (double angle : {0.0, 0.9, 2.0, -1.3}) {
    const V u(std::cos(angle), std::sin(angle));
    V first, second;
    ASSERT_EQ(zrv2_ellipse_extreme_points(e.get(), u, first, second), 1);
    double best = -1e300, worst = 1e300;
    for (int i = 0; i < 20000; ++i) {
      const double d = V::dot(e->point_at(2.0 * kPi * i / 20000.0), u);
      best = std::max(best, d);
      worst = std::min(worst, d);
    }
    EXPECT_NEAR(V::dot(first, u), best, 1e-6);
    EXPECT_NEAR(V::dot(second, u), worst, 1e-6);
    // The two extremes are symmetric about the centre.
    EXPECT_NEAR(first.x + second.x, 2.0, 1e-12);
    EXPECT_NEAR(first.y + second.y, -4.0, 1e-12);

    // A directed measurement without help points sees both extremes, farthest first.
    double p1 = 0.0, p2 = 0.0;
    int count = 0;
    ASSERT_EQ(e->extreme_projections(nullptr, u, p1, p2, count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(p1, best, 1e-6);
    EXPECT_NEAR(p2, worst, 1e-6);
  }
}

TEST_F(CurveServicesTest, DirectedDistanceBetweenTwoEllipsesTakesTheNearestExtremes) {
  // Two circles drawn as ellipses, centres 10 apart along x, radii 2 and 3: along x the extreme
  // differences are 10 +- 2 +- 3; the one of smallest magnitude is 5.
  auto e1 = ellipse(V(0.0, 0.0), 0.0, 2.0, 2.0);
  auto e2 = ellipse(V(10.0, 0.0), 0.0, 3.0, 3.0);
  double value = 0.0;
  ASSERT_EQ(e1->directed_distance_to(e2.get(), nullptr, V(1.0, 0.0), value), 1);
  EXPECT_NEAR(value, 5.0, 1e-12);
}

TEST_F(CurveServicesTest, CurveLengthOfEllipsesByQuadrature) {
  // Lengths are refined to the solve state's linear tolerance.
  state.linear_tolerance = 1e-12;
  auto round = ellipse(V(5.0, 5.0), 0.3, 2.0, 2.0);
  double length = -1.0;
  ASSERT_TRUE(round->curve_length(0.0, kPi, length));
  EXPECT_NEAR(length, 2.0 * kPi, 1e-11);
  // A reversed interval measures the same length.
  ASSERT_TRUE(round->curve_length(kPi, 0.0, length));
  EXPECT_NEAR(length, 2.0 * kPi, 1e-11);

  // Perimeter of the ellipse with radii 3 and 1.
  auto oval = ellipse(V(0.0, 0.0), 1.1, 3.0, 1.0);
  ASSERT_TRUE(oval->curve_length(0.0, 2.0 * kPi, length));
  EXPECT_NEAR(length, 13.364893220555258, 1e-10);

  // Below the parameter tolerance: measured, length 0.
  ASSERT_TRUE(oval->curve_length(1.0, 1.0, length));
  EXPECT_EQ(length, 0.0);
}

TEST_F(CurveServicesTest, CurveLengthRejectsBadInput) {
  auto oval = ellipse(V(0.0, 0.0), 0.0, 3.0, 1.0);
  double length = -1.0;
  EXPECT_FALSE(oval->curve_length(0.0, std::numeric_limits<double>::quiet_NaN(), length));
  EXPECT_EQ(length, 0.0);
  EXPECT_FALSE(oval->curve_length(-std::numeric_limits<double>::infinity(), 1.0, length));
  // Points, lines and circles have no curve length.
  auto c = ZRV2_circle::construct_from_centre_radius(V(0.0, 0.0), 1.0, &state, ctx());
  length = -1.0;
  EXPECT_FALSE(c->curve_length(0.0, 1.0, length));
  EXPECT_EQ(length, 0.0);
}

double cubic(void*, double t) { return 4.0 * t * t * t - 3.0 * t * t + 1.0; }
double linear(void*, double t) { return 2.0 * t + 1.0; }
double sine(void*, double t) { return std::sin(t); }
double poisoned(void*, double t) { return t > 0.5 ? std::numeric_limits<double>::quiet_NaN() : 1.0; }
double kinked(void*, double t) { return std::fabs(t - 0.3); }

TEST(GlIntegralTest, AdaptiveIntegralIntegratesAsTheRulesPromise) {
  struct Case {
    double (*f)(void*, double);
    double a, b;
    int order;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {&cubic, 0.0, 2.0, 3, 10.0, 1e-12},            // exact for a cubic with three points
      {&cubic, 2.0, 0.0, 3, -10.0, 1e-12},           // reversed interval
      {&linear, 0.0, 3.0, 0, 12.0, 1e-12},           // order clamped up to the midpoint rule
      {&sine, 0.0, kPi, 3, 2.0, 1e-12},              // adaptive halving
      {&sine, 0.0, kPi, 99, 2.0, 1e-12},             // order clamped to the highest rule
      {&kinked, 0.0, 1.0, 3, 0.045 + 0.245, 1e-12},  // a kink inside the interval
      {&sine, 1.0, 1.0, 3, 0.0, 0.0},                // empty interval
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(zrv2_adaptive_gl_integral(c.f, nullptr, c.a, c.b, c.order, 1e-13), c.expected, c.tolerance)
        << c.a << " .. " << c.b << " order " << c.order;
  }
  EXPECT_FALSE(std::isfinite(zrv2_adaptive_gl_integral(&poisoned, nullptr, 0.0, 1.0, 3, 1e-13)));
  EXPECT_EQ(zrv2_adaptive_gl_integral(nullptr, nullptr, 0.0, 1.0, 3, 1e-13), 0.0);
}

// An integrand that never settles: a different value at every sample, counted.
double restless(void* calls, double t) {
  ++*static_cast<long*>(calls);
  return 1.0 + 0.5 * std::sin(1.0e7 * t) * std::cos(3.1e9 * t);
}

// A fixed-order integral of one of the functions above.
class FunctionIntegral : public ZRV2_gl_integral {
 public:
  FunctionIntegral(double (*f)(void*, double), void* data, int order, const ZRV2_gauss_legendre_tables* tables)
      : ZRV2_gl_integral(order, 1e-12, tables), f_(f), data_(data) {}
  double value(double t) override { return f_(data_, t); }

 private:
  double (*f_)(void*, double);
  void* data_;
};

// A call's part budget bounds every length refinement made under it: each halving step is taken from
// the budget, a refinement that runs it out reports that it did not settle rather than pass an
// unrefined value, and one that starts with nothing left samples nothing. A negative budget sets no
// limit of its own (the halving depth still does).
TEST(GlIntegralTest, CallBudgetBoundsTheWorkOfAllRefinements) {
  ZRV2_curve_length_settings settings(2.220446049250313e-15);
  struct Case {
    const char* what;
    double (*f)(void*, double);
    long budget;
    bool settles;
  };
  const Case cases[] = {
      {"smooth, budget to spare", &sine, ZRV2_gl_integral::kCallPartBudget, true},
      {"smooth, no call limit", &sine, -1, true},
      {"restless, budget runs out", &restless, 10, false},
      {"restless, no call limit, depth cap", &restless, -1, false},
      {"nothing left", &restless, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.parts_left = c.budget;
    long calls = 0;
    FunctionIntegral integral(c.f, &calls, 6, settings.tables);
    double estimate = 0.0;
    ASSERT_EQ(integral.integrate(0.0, kPi, estimate), 1);
    calls = 0;
    int proceed = 1;
    const double value = zrv2_refine_gl_length(estimate, 0.0, kPi, integral, 1e-13, proceed, &settings);
    EXPECT_EQ(proceed != 0, c.settles) << value;
    const long left = settings.parts_left.load();
    if (c.budget < 0) {
      EXPECT_EQ(left, c.budget);  // untouched
      // Without a call budget only the depth bounds the halving: two integrals of six points a step.
      if (c.f == &restless) {
        EXPECT_LE(calls, 12L * (1L << (ZRV2_gl_integral::kMaxDepth + 1)));
      }
      continue;
    }
    if (c.f == &sine) {
      EXPECT_NEAR(value, 2.0, 1e-12);
    }
    EXPECT_LT(left, c.budget == 0 ? 1 : c.budget);  // each refined step was paid for
    EXPECT_GE(left, 0);
    if (c.f == &restless) {
      // Each step samples two halves of six points; nothing at all when nothing was left.
      EXPECT_LE(calls, 12 * c.budget);
      EXPECT_EQ(left, 0);
    }
  }
  // A smooth refinement under a call budget pays for its steps and nothing more: a second one finds
  // the budget lowered by the same amount.
  settings.parts_left = ZRV2_gl_integral::kCallPartBudget;
  FunctionIntegral integral(&sine, nullptr, 6, settings.tables);
  double estimate = 0.0;
  integral.integrate(0.0, kPi, estimate);
  int proceed = 1;
  zrv2_refine_gl_length(estimate, 0.0, kPi, integral, 1e-13, proceed, &settings);
  const long first = ZRV2_gl_integral::kCallPartBudget - settings.parts_left.load();
  proceed = 1;
  zrv2_refine_gl_length(estimate, 0.0, kPi, integral, 1e-13, proceed, &settings);
  EXPECT_EQ(ZRV2_gl_integral::kCallPartBudget - settings.parts_left.load(), 2 * first);
}

// Every context's settings share the process-wide tables of the context tolerance (built once,
// with the same nodes and weights a set of its own would have); another tolerance gets a set of its
// own, which goes with its settings.
TEST(GlIntegralTest, ContextTolerancesShareOneSetOfTables) {
  ZRV2_curve_length_settings first(kZrv2GaussLegendreTolerance);
  ZRV2_curve_length_settings second(kZrv2GaussLegendreTolerance);
  ASSERT_NE(first.tables, nullptr);
  EXPECT_EQ(first.tables, second.tables);
  EXPECT_EQ(first.tables, zrv2_shared_gauss_legendre_tables());
  ZRV2_gauss_legendre_tables* const fresh = zrv2_create_gauss_legendre_tables(kZrv2GaussLegendreTolerance);
  for (int n = 1; n <= ZRV2_gauss_legendre_tables::kMaxOrder; ++n) {
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(zrv2_gl_node(first.tables, i, n), zrv2_gl_node(fresh, i, n));
      EXPECT_EQ(zrv2_gl_weight(first.tables, i, n), zrv2_gl_weight(fresh, i, n));
    }
  }
  zrv2_free_gauss_legendre_tables(fresh);
  ZRV2_curve_length_settings coarse(1e-6);
  ASSERT_NE(coarse.tables, nullptr);
  EXPECT_NE(coarse.tables, first.tables);
  EXPECT_NEAR(zrv2_gl_weight(coarse.tables, 1, 2), 1.0, 1e-6);
}

TEST_F(CurveServicesTest, TangencyLocatorLeavesTheBoundStatusOfPlainPairsAlone) {
  // Pairs without a curve reach no curve search: the placement is the one without a status and the
  // status stays as handed in.
  auto p = ZRV2_point::construct_at(V(3.0, 4.0), &state, ctx());
  V d(1.0, 1.0);
  d.normalise();
  auto l = ZRV2_line::construct_from_point_direction(V(0.0, 0.0), d, &state, ctx());
  auto c = ZRV2_circle::construct_from_centre_radius(V(10.0, 0.0), 2.0, &state, ctx());
  ZRV2_geometry* pairs[][2] = {{p.get(), l.get()}, {l.get(), c.get()}, {c.get(), p.get()}};
  for (auto& pair : pairs) {
    ZRV2_geometry* g1 = pair[0];
    ZRV2_geometry* g2 = pair[1];
    auto a1 = ZRV2_help_point::construct_on_geometry(g1, 0, ctx());
    auto a2 = ZRV2_help_point::construct_on_geometry(g2, 0, ctx());
    auto b1 = ZRV2_help_point::construct_on_geometry(g1, 0, ctx());
    auto b2 = ZRV2_help_point::construct_on_geometry(g2, 0, ctx());
    ZRV2_bound_status status(nullptr, 2, g1, g2);
    status.set_code(7);
    status.set_parameters(0.25, 0.5);
    const int plain = g1->locate_tangent_help_points(g2, a1.get(), a2.get(), a1.get(), a2.get());
    const int with_status = g1->locate_tangent_help_points(g2, b1.get(), b2.get(), b1.get(), b2.get(), &status);
    EXPECT_EQ(plain, with_status);
    V pa, pb;
    a1->position(pa, &state, 1);
    b1->position(pb, &state, 1);
    expect_near(pb, pa.x, pa.y);
    a2->position(pa, &state, 1);
    b2->position(pb, &state, 1);
    expect_near(pb, pa.x, pa.y);
    EXPECT_EQ(status.code, 7);
    EXPECT_EQ(status.parameter1, 0.25);
    EXPECT_EQ(status.parameter2, 0.5);
  }
}

}  // namespace
}  // namespace geometry_test

// The curve services every geometry shares: overlap and coincidence of parameters, evaluation under
// a given transform, the third derivative and the window in which a help parameter may move.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// A closed curve of kind PARAMETRIC answered by the test: the circle of radius r about the origin,
// parameter range [0, 2 pi), or the same stretch with bounds.
class TestCircleCurve : public ZRV2_geometry {
 public:
  TestCircleCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double r, bool bounded)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), r_(r), bounded_(bounded) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(r_ * std::cos(t), r_ * std::sin(t));
    if (d1 != nullptr) *d1 = V(-r_ * std::sin(t), r_ * std::cos(t));
    if (d2 != nullptr) *d2 = V(-r_ * std::cos(t), -r_ * std::sin(t));
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0 * kPi;
    minimum = 0.0;
    return true;
  }
  bool has_bounds() override { return bounded_; }
  double period() override { return 2.0 * kPi; }
  int reference_kind() const override { return 3; }
  double parameter_tolerance() override { return 1e-10; }

 private:
  double r_;
  bool bounded_;
};

class CurveParameterServicesTest : public GeometryFixture {
 protected:
  CurveParameterServicesTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  std::unique_ptr<ZRV2_ellipse> ellipse(V c, V u, double a, double b) {
    return std::make_unique<ZRV2_ellipse>(nullptr, c, u, a, b, &state, ctx());
  }
  std::unique_ptr<ZRV2_help_point> help_at(ZRV2_geometry* g, double t, bool placed) {
    auto h = ZRV2_help_point::construct_on_geometry(g, 1, ctx());
    h->set_parameter(t);
    if (placed) h->set_lasting_mark(1);
    return h;
  }
};

TEST_F(CurveParameterServicesTest, RangesOverlapAcrossOnePeriodOnlyOnClosedCurves) {
  TestCircleCurve closed(&state, ctx(), 1.0, false);
  TestCircleCurve bounded(&state, ctx(), 1.0, true);
  struct Case {
    double a, b, c, e;
    bool closed_answer, bounded_answer;
  };
  const Case cases[] = {
      {0.0, 1.0, 5.9, 6.5, true, false},    // shifted down one period it ends inside [0, 1]
      {0.0, 1.0, 5.5, 6.2, false, false},   // ends short of 2 pi: no overlap either way
      {0.0, 1.0, 0.5, 2.0, true, true},     // plain overlap
      {0.0, 1.0, -6.0, -5.5, true, false},  // shifted up one period it starts inside
      {1.0, 0.0, 0.2, 0.4, false, false},   // a reversed interval overlaps nothing
      {2.0, 3.0, 0.0, 1.0, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(closed.parameter_ranges_overlap(k.a, k.b, k.c, k.e), k.closed_answer)
        << k.a << " " << k.b << " / " << k.c << " " << k.e;
    EXPECT_EQ(bounded.parameter_ranges_overlap(k.a, k.b, k.c, k.e), k.bounded_answer)
        << k.a << " " << k.b << " / " << k.c << " " << k.e;
  }
  EXPECT_FALSE(closed.parameter_ranges_overlap(0.0, 1.0, std::nan(""), 2.0));
  // Geometries that are not frame-like have no parameter ranges.
  ZRV2_point p(V(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(p.parameter_ranges_overlap(0.0, 1.0, 0.5, 2.0));
}

TEST_F(CurveParameterServicesTest, ParametersCoincideWithinTheToleranceAcrossTheSeamAndByPosition) {
  TestCircleCurve closed(&state, ctx(), 1.0, false);
  TestCircleCurve large(&state, ctx(), 1e4, false);
  TestCircleCurve bounded(&state, ctx(), 1.0, true);
  TestCircleCurve standing(&state, ctx(), 0.0, false);
  struct Case {
    TestCircleCurve* curve;
    double t1, t2;
    bool coincide;
  };
  // Linear resolution 1e-6, parameter tolerance 1e-10.
  const Case cases[] = {
      {&closed, 0.0, 2.0 * kPi, true},  // the two ends of the seam
      {&closed, 2.0 * kPi - 1e-12, 1e-12, true},
      {&closed, 1.0, 1.0 + 0.5e-10, true},          // within the parameter tolerance
      {&closed, 1.0, 1.0 + 0.5e-6, true},           // 0.5e-6 apart on the curve
      {&closed, 2.0 * kPi - 0.4e-6, 0.4e-6, true},  // by position across the seam
      {&closed, 1.0, 1.0 + 1e-3, false},
      {&large, 1.0, 1.0 + 0.5e-6, false},  // the same step is 5e-3 along a large circle
      {&bounded, 0.0, 2.0 * kPi, false},   // one point, but no seam: far apart in parameter
      {&standing, 1.0, 2.0, true},         // a curve that does not move names one point
      {&closed, std::nan(""), 1.0, false},
  };
  for (const Case& k : cases) EXPECT_EQ(k.curve->parameters_coincide(k.t1, k.t2), k.coincide) << k.t1 << " " << k.t2;
  // A geometry that is not a curve has no parameters that name one point.
  ZRV2_point p(V(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(p.parameters_coincide(0.0, 0.0));
}

TEST_F(CurveParameterServicesTest, EvaluateWithTransformMapsPointAndRotatesDerivatives) {
  auto e = ellipse(V(1.0, 2.0), V(1.0, 0.0), 3.0, 1.0);
  ZRV2_transform_2d quarter;
  quarter.set_rotation_pair(0.0, -1.0);  // the geometry's rotation (c, s) = (0, -1): a quarter turn
  quarter.set_translation_xy(5.0, 0.0);
  V p, d1, d2, plain_p, plain_d1;
  const double t = 0.3;
  e->evaluate(t, &plain_p, &plain_d1, nullptr, 0, 2);
  e->evaluate_with_transform(t, &p, &d1, &d2, quarter, 2);
  V mapped = plain_p;
  quarter.apply_to_point(mapped, 1e-12);
  EXPECT_NEAR(p.x, mapped.x, 1e-12);
  EXPECT_NEAR(p.y, mapped.y, 1e-12);
  // The derivative keeps its length and turns with the transform.
  EXPECT_NEAR(V::length(d1), V::length(plain_d1), 1e-12);
  EXPECT_NEAR(V::dot(d1, plain_d1), 0.0, 1e-12);
  // A minor radius below the relative tolerance: the point moves along the major axis only.
  auto flat = ellipse(V(0.0, 0.0), V(1.0, 0.0), 3.0, 1e-20);
  ZRV2_transform_2d identity;
  for (double w : {0.0, 0.7, 2.0, 4.5}) {
    flat->evaluate_with_transform(w, &p, &d1, nullptr, identity, 2);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
    EXPECT_NEAR(p.x, 3.0 * std::cos(w), 1e-12);
  }
}

TEST_F(CurveParameterServicesTest, ThirdDerivativeOnlyForCurves) {
  ZRV2_point p(V(1.0, 1.0), &state, ctx());
  V out(7.0, 7.0);
  p.third_derivative_estimate(0.5, out);
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.y, 0.0);
}

TEST_F(CurveParameterServicesTest, PlacedHelpParameterKeepsANarrowWindowInsideBounds) {
  TestCircleCurve bounded(&state, ctx(), 1.0, true);
  ZRV2_point q(V(5.0, 0.0), &state, ctx());
  const double h = bounded.parameter_tolerance();
  auto at_lower = help_at(&bounded, 0.0, true);
  double lo = 0.0, hi = 0.0;
  EXPECT_EQ(bounded.parameter_window(at_lower.get(), &q, nullptr, lo, hi), 1);
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_DOUBLE_EQ(hi, 2.0 * h);
  auto inside = help_at(&bounded, 1.0, true);
  EXPECT_EQ(bounded.parameter_window(inside.get(), &q, nullptr, lo, hi), 1);
  EXPECT_DOUBLE_EQ(lo, 1.0 - h);
  EXPECT_DOUBLE_EQ(hi, 1.0 + h);
  EXPECT_EQ(bounded.parameter_window(nullptr, &q, nullptr, lo, hi), 0);
}

// Sign changes of g on [lo, hi] sampled finely: a window must hold at most one root of the
// companion residual, which is monotone between two turning points.
template <class F>
int sign_changes(F g, double lo, double hi) {
  int changes = 0;
  double previous = g(lo);
  for (int i = 1; i <= 2000; ++i) {
    const double v = g(lo + (hi - lo) * i / 2000.0);
    if (previous != 0.0 && v != 0.0 && (previous < 0.0) != (v < 0.0)) ++changes;
    if (v != 0.0) previous = v;
  }
  return changes;
}

TEST_F(CurveParameterServicesTest, WindowAgainstAPointHoldsOneFootBetweenTurningPoints) {
  auto e = ellipse(V(0.0, 0.0), V(1.0, 0.0), 3.0, 1.0);
  ZRV2_point q(V(10.0, 2.0), &state, ctx());
  auto help = help_at(e.get(), 0.2, false);
  double lo = 0.0, hi = 0.0;
  ASSERT_EQ(e->parameter_window(help.get(), &q, nullptr, lo, hi), 1);
  EXPECT_LT(lo, 0.2);
  EXPECT_GT(hi, 0.2);
  EXPECT_LE(hi - lo, 2.0 * kPi);
  // (Q - P) . T measured here: its foot near the right vertex is the only one in the window.
  auto foot = [&](double t) {
    const V p(3.0 * std::cos(t), std::sin(t));
    const V d(-3.0 * std::sin(t), std::cos(t));
    return (10.0 - p.x) * d.x + (2.0 - p.y) * d.y;
  };
  EXPECT_EQ(sign_changes(foot, lo, hi), 1);
  // The window reaches well past the foot on both sides: it is not the narrow placed window.
  EXPECT_GT(hi - lo, 0.5);
}

TEST_F(CurveParameterServicesTest, WindowAgainstALineHoldsOneParallelTangent) {
  auto e = ellipse(V(0.0, 0.0), V(1.0, 0.0), 3.0, 1.0);
  ZRV2_line l(V(0.0, 5.0), V(1.0, 0.0), &state, ctx());
  auto help = help_at(e.get(), 1.4, false);
  double lo = 0.0, hi = 0.0;
  ASSERT_EQ(e->parameter_window(help.get(), &l, nullptr, lo, hi), 1);
  EXPECT_LT(lo, 1.4);
  EXPECT_GT(hi, 1.4);
  auto parallel = [&](double t) { return std::cos(t); };  // cross((1, 0), T) with T = (-3 sin t, cos t)
  EXPECT_EQ(sign_changes(parallel, lo, hi), 1);
}

TEST_F(CurveParameterServicesTest, WindowNeedsTheOtherHelpPointForCurvesAndAKnownKind) {
  auto e = ellipse(V(0.0, 0.0), V(1.0, 0.0), 3.0, 1.0);
  auto other = ellipse(V(8.0, 0.0), V(1.0, 0.0), 2.0, 1.0);
  auto help = help_at(e.get(), 0.2, false);
  double lo = 0.0, hi = 0.0;
  EXPECT_EQ(e->parameter_window(help.get(), other.get(), nullptr, lo, hi), 0);
  auto other_help = help_at(other.get(), kPi, false);
  EXPECT_EQ(e->parameter_window(help.get(), other.get(), other_help.get(), lo, hi), 1);
  EXPECT_LT(lo, 0.2);
  EXPECT_GT(hi, 0.2);
  EXPECT_EQ(e->parameter_window(help.get(), nullptr, nullptr, lo, hi), 0);
}

}  // namespace
}  // namespace geometry_test

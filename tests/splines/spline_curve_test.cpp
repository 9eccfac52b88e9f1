#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/newton/bound_handler.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/end_extension.h"
#include "spline_fixture.h"
#include "zrv/zrv_enums.h"

namespace spline_test {
namespace {

class SplineCurveTest : public SplineFixture {
 protected:
  // Quadratic Bezier (0,0) (1,2) (2,0) as a spline on [0, 1].
  std::unique_ptr<ZRV2_spline> quadratic_bezier() { return make(3, {V(0, 0), V(1, 2), V(2, 0)}, {0, 0, 0, 1, 1, 1}); }
};

TEST_F(SplineCurveTest, QuadraticBezierMatchesBernsteinForm) {
  auto s = quadratic_bezier();
  struct Case {
    double u;
    V point, d1, d2;
  };
  // B(u) = 2u(1-u) P1 + u^2 P2; B' = 2(1-u)(P1-P0) + 2u(P2-P1); B'' = 2(P2 - 2P1 + P0).
  const Case cases[] = {
      {0.0, V(0, 0), V(2, 4), V(0, -8)},
      {0.25, V(0.5, 0.75), V(2, 2), V(0, -8)},
      {0.5, V(1, 1), V(2, 0), V(0, -8)},
      {1.0, V(2, 0), V(2, -4), V(0, -8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    V p, d1, d2;
    s->evaluate(c.u, &p, &d1, &d2, 0, 2);
    expect_point(p, c.point.x, c.point.y);
    expect_point(d1, c.d1.x, c.d1.y);
    expect_point(d2, c.d2.x, c.d2.y);
  }
  double upper = 0, lower = 0;
  EXPECT_TRUE(s->limits(upper, lower));
  EXPECT_EQ(upper, 1.0);
  EXPECT_EQ(lower, 0.0);
  EXPECT_EQ(s->spline_order(), 3);
  EXPECT_EQ(s->spline_control_point_count(), 3);
}

TEST_F(SplineCurveTest, UniformCubicStartsAndEndsAtBlendedPoints) {
  // Uniform knots: the range [3, 4]; the ends are (P0 + 4P1 + P2)/6 and (P1 + 4P2 + P3)/6.
  auto s = make(4, {V(0, 0), V(1, 1), V(2, 0), V(3, 1)}, {0, 1, 2, 3, 4, 5, 6, 7});
  V p, d1, d2;
  s->evaluate(3.0, &p, &d1, &d2, 0, 2);
  expect_point(p, 1.0, 2.0 / 3.0);
  expect_point(d1, 1.0, 0.0);   // (P2 - P0) / 2
  expect_point(d2, 0.0, -2.0);  // P0 - 2P1 + P2
  s->evaluate(4.0, &p, nullptr, nullptr, 0, 2);
  expect_point(p, 2.0, 1.0 / 3.0);
  V start;
  s->reference_point(start, 0);
  expect_point(start, 1.0, 2.0 / 3.0);
}

TEST_F(SplineCurveTest, RationalQuarterCircleStaysOnTheUnitCircle) {
  const double w = std::sqrt(0.5);
  auto s = make(3, {V(1, 0), V(1, 1), V(0, 1)}, {0, 0, 0, 1, 1, 1}, {1.0, w, 1.0});
  EXPECT_EQ(s->spline_is_rational(), 1);
  for (double u : {0.0, 0.1, 0.3, 0.5, 0.77, 1.0}) {
    SCOPED_TRACE(u);
    V p, d1;
    s->evaluate(u, &p, &d1, nullptr, 0, 2);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_NEAR(p.x * d1.x + p.y * d1.y, 0.0, 1e-12);  // the tangent is perpendicular to the radius
  }
  V mid;
  s->evaluate(0.5, &mid, nullptr, nullptr, 0, 2);
  expect_point(mid, w, w);
  V d0;
  s->evaluate(0.0, nullptr, &d0, nullptr, 0, 2);
  expect_point(d0, 0.0, 2.0 * w);  // 2 (w1 / w0) (P1 - P0)
}

TEST_F(SplineCurveTest, BoundedSplineClampsParametersOutsideItsRange) {
  auto s = quadratic_bezier();
  V p, d1, end, end_d1;
  s->evaluate(-3.0, &p, &d1, nullptr, 0, 2);
  expect_point(p, 0, 0);
  expect_point(d1, 2, 4);
  s->evaluate(7.0, &p, &d1, nullptr, 0, 2);
  s->evaluate(1.0, &end, &end_d1, nullptr, 0, 2);
  expect_point(p, end.x, end.y);
  expect_point(d1, end_d1.x, end_d1.y);
}

TEST_F(SplineCurveTest, PeriodicSplineWrapsParametersIntoThePeriod) {
  // Uniform cubic over six control points, the first three repeated: range [3, 6], period 3.
  auto s = make(4, {V(0, 0), V(2, 1), V(1, 3), V(0, 0), V(2, 1), V(1, 3)}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 1);
  EXPECT_FALSE(s->has_bounds());
  EXPECT_EQ(s->period(), 3.0);
  struct Case {
    double outside, inside;
  };
  for (const Case& c : {Case{6.5, 3.5}, Case{9.25, 3.25}, Case{2.5, 5.5}, Case{-0.5, 5.5}}) {
    SCOPED_TRACE(c.outside);
    V a, b, da, db;
    s->evaluate(c.outside, &a, &da, nullptr, 0, 2);
    s->evaluate(c.inside, &b, &db, nullptr, 0, 2);
    expect_point(a, b.x, b.y, 1e-12);
    expect_point(da, db.x, db.y, 1e-12);
  }
  // The closed curve meets itself: the end of the period is the start.
  V start, end;
  s->evaluate(3.0, &start, nullptr, nullptr, 0, 2);
  s->evaluate_base(6.0, &end, nullptr, nullptr, 2);
  expect_point(end, start.x, start.y, 1e-12);
}

TEST_F(SplineCurveTest, DiscontinuitiesByDerivativeOrder) {
  struct Case {
    const char* name;
    int order;
    std::vector<double> knots;
    std::vector<double> corners;  // first-derivative list
    std::vector<double> second;   // discontinuities_of_order(2)
  };
  const Case cases[] = {
      {"quadratic double knot", 3, {0, 0, 0, 1, 1, 2, 2, 2}, {1}, {1}},
      {"quadratic simple knots", 3, {0, 0, 0, 1, 2, 3, 3, 3}, {}, {1, 2}},
      {"linear every interior knot", 2, {0, 0, 1, 2, 3, 3}, {1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.knots.size()) - c.order;
    std::vector<V> points;
    for (int i = 0; i < n; ++i) points.emplace_back(i, i % 2);
    auto s = make(c.order, points, c.knots);
    ASSERT_EQ(s->discontinuity_count(), static_cast<int>(c.corners.size()));
    for (int i = 0; i < s->discontinuity_count(); ++i) {
      double t = -1;
      s->discontinuity_data(i, &t, nullptr, nullptr, nullptr, 1);
      EXPECT_EQ(t, c.corners[static_cast<std::size_t>(i)]);
    }
    int count = -1;
    std::vector<double> values(8, -1.0);
    s->discontinuities_of_order(2, &count, values.data());
    ASSERT_EQ(count, static_cast<int>(c.second.size()));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(values[static_cast<std::size_t>(i)], c.second[static_cast<std::size_t>(i)]);
    s->discontinuities_of_order(2, &count, nullptr);
    EXPECT_EQ(count, static_cast<int>(c.second.size()));
  }
}

TEST_F(SplineCurveTest, PeriodicJoinIsACornerOnlyWithDegreeManyKnotsAtTheStart) {
  const std::vector<V> points = {V(0, 0), V(2, 1), V(1, 3), V(-1, 2), V(0, 0), V(2, 1)};
  // Three knots at U[3] = 3 for a cubic: the join is listed first.
  auto corner = make(4, points, {0, 1, 3, 3, 3, 4, 5, 6, 7, 8}, {}, 1);
  ASSERT_EQ(corner->discontinuity_count(), 1);
  double t = 0;
  corner->discontinuity_data(0, &t, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(t, 3.0);
  // Only two there: no corner at the join.
  auto smooth = make(4, points, {0, 1, 2, 3, 3, 4, 5, 6, 7, 8}, {}, 1);
  EXPECT_EQ(smooth->discontinuity_count(), 0);
  // The lower side of the join is the end of the period, U[n] = 5.
  V lower, expected;
  corner->discontinuity_side_data(1, 0, &t, &lower, nullptr, nullptr, 0);
  EXPECT_EQ(t, 3.0);
  ZRV2_bspline_point_array values;
  ASSERT_TRUE(corner->own_curve()->evaluate(ZRV2_bspline_parameter{5.0, ZRV2_BSPLINE_LEFT_CONTINUOUS}, 0, values));
  expect_point(lower, values[0].x, values[0].y);
}

// The join of a closed spline is met again at the end of its period: a parameter within the
// parameter tolerance below U[n] reads the upper piece (the start of the period) for side 0 and the
// lower piece (the end) for side 1. Before, it always read the end of the period.
TEST_F(SplineCurveTest, OneSidedEvaluationAtTheJoinFromTheEndOfThePeriod) {
  const std::vector<V> points = {V(0, 0), V(2, 1), V(1, 3), V(-1, 2), V(0, 0), V(2, 1)};
  auto s = make(4, points, {0, 1, 3, 3, 3, 4, 5, 6, 7, 8}, {}, 1);  // corner at the join, U[p] = 3, U[n] = 5
  ASSERT_EQ(s->discontinuity_count(), 1);
  const double t = std::nextafter(5.0, 0.0);
  ASSERT_LE(5.0 - t, s->parameter_tolerance());
  V start, start_d1, end, end_d1, p, d1;
  s->discontinuity_side_data(1, 1, nullptr, &start, &start_d1, nullptr, 0);
  s->discontinuity_side_data(1, 0, nullptr, &end, &end_d1, nullptr, 0);
  ASSERT_GT(V::distance(start_d1, end_d1), 0.1);
  s->evaluate(t, &p, &d1, nullptr, 0, 0);
  expect_point(p, start.x, start.y);
  expect_point(d1, start_d1.x, start_d1.y);
  s->evaluate(t, &p, &d1, nullptr, 0, 1);
  expect_point(p, end.x, end.y, 1e-12);
  expect_point(d1, end_d1.x, end_d1.y, 1e-12);
}

TEST_F(SplineCurveTest, OneSidedEvaluationAtACorner) {
  // A polyline (0,0) (1,0) (1,1): the corner at u = 1 turns from +x to +y.
  auto s = make(2, {V(0, 0), V(1, 0), V(1, 1)}, {0, 0, 1, 2, 2});
  ASSERT_EQ(s->discontinuity_count(), 1);
  V p, d1;
  s->evaluate(1.0, &p, &d1, nullptr, 0, 1);  // the lower piece
  expect_point(p, 1, 0);
  expect_point(d1, 1, 0);
  s->evaluate(1.0, &p, &d1, nullptr, 0, 0);  // the upper piece
  expect_point(d1, 0, 1);
  s->evaluate(1.0, nullptr, &d1, nullptr, 0, 2);  // no junction handling: left-continuous
  expect_point(d1, 1, 0);
  V before, after;
  s->discontinuity_data(0, nullptr, &p, &before, &after, 1);
  expect_point(p, 1, 0);
  expect_point(before, 1, 0);
  expect_point(after, 0, 1);
}

TEST_F(SplineCurveTest, EvaluateDerivativesBySideAndBeyondTheDegree) {
  auto s = make(2, {V(0, 0), V(1, 0), V(1, 1)}, {0, 0, 1, 2, 2});
  V out[6];
  ASSERT_TRUE(s->evaluate_derivatives(1.0, 1, out, 0));
  expect_point(out[1], 1, 0);
  ASSERT_TRUE(s->evaluate_derivatives(1.0, 1, out, 1));
  expect_point(out[1], 0, 1);

  auto cubic = make(4, {V(0, 0), V(1, 1), V(2, 0), V(3, 1)}, {0, 1, 2, 3, 4, 5, 6, 7});
  for (V& v : out) v = V(9, 9);
  ASSERT_TRUE(cubic->evaluate_derivatives(3.0, 5, out, 0));
  expect_point(out[0], 1.0, 2.0 / 3.0);
  expect_point(out[1], 1.0, 0.0);
  expect_point(out[2], 0.0, -2.0);
  expect_point(out[3], 0.0, 4.0);  // -P0 + 3P1 - 3P2 + P3
  expect_point(out[4], 0, 0);
  expect_point(out[5], 0, 0);
  EXPECT_FALSE(cubic->evaluate_derivatives(3.0, -1, out, 0));
  EXPECT_FALSE(cubic->evaluate_derivatives(3.0, 2, nullptr, 0));
}

// Past an end extension's join the span is held at the join: a parameter there reads the polynomial
// of the spline proper's span at the join continued, not the curve's later spans. A quadratic has a
// constant second derivative on each span, so the continued polynomial is its Taylor expansion.
TEST_F(SplineCurveTest, EvaluateDerivativesContinuesTheSpanAtAnExtensionsJoin) {
  auto s = make(3, {V(0, 0), V(1, 2), V(3, 3), V(4, 0)}, {0, 0, 0, 0.5, 1, 1, 1});
  V at[3], out[3];
  struct Case {
    int end;
    double join, finish, inside, u;  // `inside` lies in the span at the join, `u` beyond the join
  };
  for (const Case& k :
       {Case{ZRV_PARA_EXT_END_MAX, 0.4, 1.2, 0.2, 0.7}, Case{ZRV_PARA_EXT_END_MIN, 0.6, -0.2, 0.8, 0.3}}) {
    auto* record = new ZRV2_end_extension(s.get(), k.end, ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL,
                                          ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
    record->set_parameters(k.join, k.finish);
    if (k.end == ZRV_PARA_EXT_END_MAX) s->set_max_end_extension(record);
    else s->set_min_end_extension(record);
    ASSERT_TRUE(s->evaluate_derivatives(k.inside, 2, at, 1));
    ASSERT_TRUE(s->evaluate_derivatives(k.u, 2, out, 1));
    const double h = k.u - k.inside;
    expect_point(out[0], at[0].x + h * at[1].x + 0.5 * h * h * at[2].x, at[0].y + h * at[1].y + 0.5 * h * h * at[2].y);
    expect_point(out[2], at[2].x, at[2].y);
    // With the record suspended the curve proper's own span answers, with another second derivative.
    {
      const ZRV2_end_extension_guard suspended(s.get());
      ASSERT_TRUE(s->evaluate_derivatives(k.u, 2, out, 1));
      EXPECT_GT(V::distance(out[2], at[2]), 1.0);
    }
    if (k.end == ZRV_PARA_EXT_END_MAX) s->set_max_end_extension(nullptr);
    else s->set_min_end_extension(nullptr);
  }
}

TEST_F(SplineCurveTest, CurveDirection) {
  // A closed bounded spline: start = end, so the first control-polygon leg gives the direction.
  auto closed = make(3, {V(0, 0), V(3, 4), V(0, 0)}, {0, 0, 0, 1, 1, 1});
  V d;
  closed->curve_direction(d, 0);
  expect_point(d, 0.6, 0.8);
  // An open one: its chord.
  auto open = quadratic_bezier();
  open->curve_direction(d, 0);
  expect_point(d, 1, 0);
  // Turned by the current transform outside phase 0.
  state.phase = 1;
  open->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, V(5, 5)), 0);
  open->curve_direction(d, 1);
  expect_point(d, 0, -1);
  // A uni-scalable spline answers its scale direction, never turned.
  open->set_scaling_mode(2);
  open->set_scaling_direction(V(0, 2));
  open->curve_direction(d, 1);
  expect_point(d, 0, 1);
  open->set_scaling_direction(V(0, 0));
  open->curve_direction(d, 1);
  expect_point(d, 1, 0);
}

TEST_F(SplineCurveTest, WeightsAndControlPointsAreSetIndependently) {
  auto s = make(3, {V(1, 0), V(1, 1), V(0, 1)}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
  const double weights[] = {2.0, 3.0, 4.0};
  s->set_spline_weights(weights);
  V p;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->spline_weight(i), weights[i]);
  expect_point(s->spline_control_point(p, 1, 0), 1, 1);
  expect_point(s->spline_control_point(p, 2, 0), 0, 1);
  s->set_spline_control_point(1, V(5, 6));
  EXPECT_EQ(s->spline_weight(1), 3.0);
  expect_point(s->spline_control_point(p, 1, 0), 5, 6);
  // The evaluation sees the new point at once.
  V mid;
  s->evaluate(0.5, &mid, nullptr, nullptr, 0, 2);
  // w(0.5) = 0.25 * 2 + 0.5 * 3 + 0.25 * 4 = 3; x = (0.5 * 1 + 1.5 * 5 + 0) / 3.
  expect_point(mid, 8.0 / 3.0, (0.0 + 1.5 * 6 + 1.0) / 3.0);
  // Out of range and a weight that is not positive read as nothing.
  expect_point(s->spline_control_point(p, 7, 0), 0, 0);
  EXPECT_EQ(s->spline_weight(-1), 0.0);
  EXPECT_EQ(s->spline_knot(99), 0.0);
}

TEST_F(SplineCurveTest, CompatibilityComparesStructure) {
  auto a = make(3, {V(0, 0), V(1, 1), V(2, 0), V(3, 1)}, {0, 0, 0, 1, 3, 3, 3});
  struct Case {
    const char* name;
    int order;
    std::vector<double> knots;
    std::vector<double> weights;
    int with_knots, without_knots;
  };
  const Case cases[] = {
      {"equal", 3, {0, 0, 0, 1, 3, 3, 3}, {}, 1, 1},
      {"reversed knots", 3, {0, 0, 0, 2, 3, 3, 3}, {}, 2, 1},
      {"other knots", 3, {0, 0, 0, 1.5, 3, 3, 3}, {}, 0, 1},
      {"other weights", 3, {0, 0, 0, 1, 3, 3, 3}, {1, 2, 1, 1}, 0, 0},
      {"other order", 2, {0, 0, 1, 2, 3, 3}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = make(c.order, {V(5, 0), V(6, 1), V(7, 0), V(8, 1)}, c.knots, c.weights);
    EXPECT_EQ(a->spline_compatibility(b.get(), 1), c.with_knots);
    EXPECT_EQ(a->spline_compatibility(b.get(), 0), c.without_knots);
  }
  ZRV2_spline empty(nullptr, &state, &context, 1);
  EXPECT_EQ(a->spline_compatibility(&empty, 1), 0);
  EXPECT_EQ(a->spline_compatibility(nullptr, 1), 0);
}

TEST_F(SplineCurveTest, MatricesAndTransformsMoveTheControlPoints) {
  auto s = quadratic_bezier();
  const double shift[9] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
  s->apply_matrix(shift);
  V p;
  expect_point(s->spline_control_point(p, 1, 0), 11, 22);
  EXPECT_EQ(s->spline_weight(1), 1.0);
  s->evaluate(0.5, &p, nullptr, nullptr, 0, 2);
  expect_point(p, 11, 21);

  // transform_spline: x' = c x + s y + tx, y' = c y - s x + ty.
  s->transform_spline(ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, V(1, 2)));
  expect_point(s->spline_control_point(p, 0, 0), 20 + 1, -10 + 2);

  // A current transform is applied on request outside phase 0 and baked into the control points.
  auto t = quadratic_bezier();
  state.phase = 1;
  t->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, V(3, 4)), 0);
  expect_point(t->spline_control_point(p, 2, 1), 5, 4);
  expect_point(t->spline_control_point(p, 2, 0), 2, 0);
  V moved, d1;
  t->evaluate(0.5, &moved, &d1, nullptr, 1, 2);
  expect_point(moved, 4, 5);
  expect_point(d1, 2, 0);
  t->bake_transform();
  expect_point(t->spline_control_point(p, 2, 0), 5, 4);
  expect_point(t->spline_control_point(p, 2, 1), 5, 4);
}

TEST_F(SplineCurveTest, BasisFunctions) {
  auto cubic = make(4, {V(0, 0), V(1, 1), V(2, 0), V(3, 1), V(4, 0)}, {0, 0, 0, 0, 1, 2, 2, 2, 2});
  for (double u : {0.0, 0.3, 1.0, 1.5, 1.99}) {
    SCOPED_TRACE(u);
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += cubic->basis_function(i, u);
    EXPECT_NEAR(sum, 1.0, 1e-14);
  }
  EXPECT_EQ(cubic->basis_function(0, 0.0), 1.0);
  EXPECT_EQ(cubic->basis_function(4, 2.0), 1.0);
  EXPECT_EQ(cubic->basis_function(4, 0.5), 0.0);
  EXPECT_EQ(cubic->basis_function(9, 0.5), 0.0);
  auto bezier = quadratic_bezier();
  EXPECT_NEAR(bezier->basis_function(1, 0.5), 0.5, 1e-15);
  EXPECT_NEAR(bezier->basis_function(2, 0.5), 0.25, 1e-15);
  ZRV2_spline empty(nullptr, &state, &context, 1);
  EXPECT_EQ(empty.basis_function(0, 0.5), 0.0);
}

TEST_F(SplineCurveTest, EmptySplineAnswersNothing) {
  ZRV2_spline s(nullptr, &state, &context, 1);
  EXPECT_EQ(s.spline_order(), 0);
  EXPECT_EQ(s.spline_control_point_count(), 0);
  EXPECT_EQ(s.as_spline(), &s);
  V p(7, 7), d1(7, 7);
  s.evaluate(0.5, &p, &d1, nullptr, 1, 2);
  expect_point(p, 0, 0);
  expect_point(d1, 0, 0);
  V out[2];
  EXPECT_TRUE(s.evaluate_derivatives(0.0, 1, out, 0));
  expect_point(out[0], 0, 0);
  int count = 5;
  s.discontinuities_of_order(2, &count, nullptr);
  EXPECT_EQ(count, 0);
  s.reference_point(p, 0);
  expect_point(p, 0, 0);
}

TEST_F(SplineCurveTest, CopiesCarryTheShapeThroughTheSourceTransform) {
  auto source = make(3, {V(1, 0), V(1, 1), V(0, 1)}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
  source->set_scaling_mode(2);
  source->set_scaling_direction(V(0, 3));
  state.phase = 1;
  source->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, V(10, 0)), 0);
  ZRV2_spline copy(*source);
  state.phase = 0;
  V p;
  expect_point(copy.spline_control_point(p, 1, 0), 11, 1);
  EXPECT_EQ(copy.spline_weight(1), 0.5);
  EXPECT_EQ(copy.spline_is_rational(), 1);
  EXPECT_EQ(copy.scaling_mode(), 2);
  expect_point(copy.spline_scale_direction(p), 0, 1);
  // Its records are captured at once.
  ZRV2_small_point_array saved;
  ASSERT_TRUE(copy.snapshot_points(0, saved));
  EXPECT_EQ(saved.count(), 3);
}

TEST_F(SplineCurveTest, ParameterToleranceFollowsTheRangeOfOwnedSplines) {
  auto owned = make(3, {V(0, 0), V(1, 2), V(2, 0)}, {0, 0, 0, 100, 100, 100});
  EXPECT_DOUBLE_EQ(owned->parameter_tolerance(), 100.0 * ZRV2_manager_globals::kRelativeTolerance);
  EXPECT_TRUE(owned->parameters_coincide(50.0, 50.0 + 1e-14));
  // Beyond the tolerance the points decide: the curve moves about 0.02 per unit of parameter, so 1e-3
  // apart is 2e-5 apart on the curve (within the linear resolution 1e-4) and 1e-2 apart is 2e-4.
  EXPECT_TRUE(owned->parameters_coincide(50.0, 50.0 + 1e-3));
  EXPECT_FALSE(owned->parameters_coincide(50.0, 50.0 + 1e-2));
}

}  // namespace
}  // namespace spline_test

namespace spline_test {
namespace {

// An owned spline's parameters are bounded by its own range: [U[p], U[n]] for an open spline, a
// period for a periodic one, split at the corners of one with a full interior knot; a redefinition
// that changes the shape of the range builds the bounds anew.
TEST_F(SplineCurveTest, LimitHandlerFollowsTheKnotRange) {
  struct Case {
    const char* name;
    int order;
    std::vector<V> points;
    std::vector<double> knots;
    int periodic;
    double hi, lo;
    int periodic_range;
    bool general;  // split at a corner
  };
  const std::vector<Case> cases = {
      {"open cubic", 4, {V(0, 0), V(1, 1), V(2, 0), V(3, 1), V(4, 0)}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, 0, 2, 0, 0, false},
      {"quadratic with a corner",
       3,
       {V(0, 0), V(1, 1), V(2, 0), V(3, 1), V(4, 0)},
       {0, 0, 0, 1, 1, 2, 2, 2},
       0,
       2,
       0,
       0,
       true},
      {"periodic cubic",
       4,
       {V(0, 0), V(1, 1), V(2, 0), V(0, 0), V(1, 1), V(2, 0)},
       {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6},
       1,
       3,
       0,
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.order, c.points, c.knots, {}, c.periodic);
    ZRV2_SI_bound_handler* h = nullptr;
    ASSERT_EQ(s->limit_handler(&h), 1);
    ASSERT_NE(h, nullptr);
    double hi = 0.0, lo = 0.0;
    EXPECT_EQ(h->range(hi, lo), c.periodic_range);
    EXPECT_DOUBLE_EQ(hi, c.hi);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_EQ(h->as_general() != nullptr, c.general);
  }
  // Redefined periodic over the same knots: the open bounds no longer fit and are replaced.
  auto s = make(4, cases[2].points, cases[2].knots);
  ZRV2_SI_bound_handler* h = nullptr;
  ASSERT_EQ(s->limit_handler(&h), 1);
  double hi = 0.0, lo = 0.0;
  EXPECT_EQ(h->range(hi, lo), 0);
  s->set_data(1, 0, 4, 6, cases[2].points.data(), nullptr, cases[2].knots.data(), 0);
  ASSERT_EQ(s->limit_handler(&h), 1);
  EXPECT_EQ(h->range(hi, lo), 1);
  EXPECT_DOUBLE_EQ(hi, 3.0);
  EXPECT_DOUBLE_EQ(lo, 0.0);
}

}  // namespace
}  // namespace spline_test

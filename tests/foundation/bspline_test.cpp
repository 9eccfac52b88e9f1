/*
 * Tests B-spline knots, span search, basis functions and curve evaluation against hand-worked
 * values, a plain recursive basis and central differences. Knots are set first because they fix
 * the number of control points, which are set next; evaluation then picks a span, computes the
 * basis rows for it and combines them with the control points, dividing by the weight for rational
 * curves. The parameter is passed with a hint: a negative hint asks for a span search, and any
 * other hint names the span to use. Failing calls are expected to report failure and leave the
 * curve and the output as they were.
 */
#include "foundation/newton/bspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN compares false with everything, so a plain range test such as x < lo lets it through; the
// cases using it check that it is refused explicitly.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference basis by the plain recursion (0/0 taken as 0) on the span [t_i, t_i+1) holding x.
double reference_basis(const std::vector<double>& t, int i, int p, double x) {
  // The half-open test makes the result zero for all functions when x equals the last knot. Tests
  // that compare against this function therefore stay below the upper end of the domain.
  if (p == 0) return (t[i] <= x && x < t[i + 1]) ? 1.0 : 0.0;
  double value = 0.0;
  // A zero difference means that the lower-degree function has no support, so its term is dropped
  // instead of computing 0/0. This happens at repeated knots, such as the clamped ends.
  const double d1 = t[i + p] - t[i];
  const double d2 = t[i + p + 1] - t[i + 1];
  if (d1 != 0.0) value += (x - t[i]) / d1 * reference_basis(t, i, p - 1, x);
  if (d2 != 0.0) value += (t[i + p + 1] - x) / d2 * reference_basis(t, i + 1, p - 1, x);
  return value;
}

ZRV2_bspline_curve make_curve(int p, const std::vector<double>& knots, const std::vector<ZRV2_vector_2d>& points) {
  ZRV2_bspline_curve curve;
  // The knots must come first: points is passed without a count, and the curve reads as many
  // points as the knots call for, the knot count minus p minus 1. The caller's vector must be at
  // least that long. EXPECT is used because the ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(curve.set_knots(p, static_cast<int32_t>(knots.size()), knots.data(), nullptr));
  EXPECT_TRUE(curve.set_control_points_xy(points.data()));
  return curve;
}

// Knot vectors of several degrees, with interior multiplicities and unclamped ends.
struct KnotCase {
  int degree;
  std::vector<double> knots;
};

std::vector<KnotCase> knot_cases() {
  // The domain runs from knot p to knot m - p - 1, which are not the outer knots when the ends are
  // unclamped. For the third entry, with p = 2 and seven knots, it is [0.5, 2], although the knots
  // run from -1 to 4.
  return {
      {1, {0, 0, 1, 2.5, 3, 3}},
      {2, {0, 0, 0, 1, 1, 2, 4, 4, 4}},
      {2, {-1, 0, 0.5, 1.5, 2, 3.5, 4}},
      {3, {0, 0, 0, 0, 1, 2, 2, 3.5, 5, 5, 5, 5}},
      {3, {0, 0.5, 1, 1.2, 2, 3, 3.3, 4, 6}},
      {4, {0, 0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3, 3}},
      {5, {0, 0, 0, 0, 0, 0, 0.7, 1.1, 1.1, 2, 2, 2, 2, 2, 2}},
      {6, {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3}},
  };
}

TEST(BsplineKnotsTest, MultiplicitiesExpandDistinctValues) {
  ZRV2_bspline_curve curve;
  const double values[] = {0, 1, 2};
  const int32_t mult[] = {3, 1, 3};
  // The multiplicities add up to 3 + 1 + 3 = 7 knots, and degree 2 then leaves 7 - 2 - 1 = 4
  // control points.
  ASSERT_TRUE(curve.set_knots(2, 3, values, mult));
  ASSERT_EQ(curve.knot_count(), 7);
  const double expected[] = {0, 0, 0, 1, 2, 2, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(curve.knots()[i], expected[i]) << i;
  EXPECT_EQ(curve.degree(), 2);
  EXPECT_EQ(curve.control_point_count(), 4);
  EXPECT_TRUE(curve.knots_valid());
}

TEST(BsplineKnotsTest, BadArgumentsLeaveCurveUnchanged) {
  ZRV2_bspline_curve curve;
  const double values[] = {0, 0, 1, 1};
  ASSERT_TRUE(curve.set_knots(1, 4, values, nullptr));
  const int32_t negative[] = {2, -1};
  // The sum of these multiplicities exceeds the 32-bit range, so it must be refused before it is
  // used as a size.
  const int32_t huge[] = {std::numeric_limits<int32_t>::max(), 5};
  EXPECT_FALSE(curve.set_knots(1, -1, values, nullptr));
  EXPECT_FALSE(curve.set_knots(1, 3, nullptr, nullptr));
  EXPECT_FALSE(curve.set_knots(1, 2, values, negative));
  EXPECT_FALSE(curve.set_knots(1, 2, values, huge));
  // Each refused call must leave the earlier knots in force, not an empty or partly filled list.
  EXPECT_EQ(curve.knot_count(), 4);
  EXPECT_EQ(curve.degree(), 1);
  EXPECT_TRUE(curve.knots_valid());
}

TEST(BsplineKnotsTest, ValidityRules) {
  struct Case {
    const char* name;
    int degree;
    std::vector<double> knots;
    bool valid;
  };
  // The smallest usable count is 2p + 2, so degree 2 needs six knots. In the empty-domain case
  // knots 2 and 3 are both 1, which makes the domain a single point. An inner knot may appear at
  // most p times, while the end knots of a clamped curve appear p + 1 times.
  const Case cases[] = {
      {"clamped cubic", 3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, true},
      {"interior multiplicity p", 3, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, true},
      {"interior multiplicity p + 1", 3, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, false},
      {"empty domain", 2, {0, 1, 1, 1, 1, 2}, false},
      {"decreasing", 1, {0, 0, 2, 1, 3, 3}, false},
      {"too few knots", 2, {0, 0, 0, 1, 1}, false},
      {"degree 0", 0, {0, 1}, false},
      {"NaN knot", 1, {0, 0, kNaN, 1, 1}, false},
      {"infinite knot", 1, {0, 0, 1, INFINITY}, false},
      {"unclamped", 2, {0, 1, 2, 3, 4, 5}, true},
  };
  for (const Case& c : cases) {
    ZRV2_bspline_curve curve;
    // Setting knots succeeds even for the invalid lists; the rules are applied by knots_valid, so
    // callers have to ask for it separately.
    ASSERT_TRUE(curve.set_knots(c.degree, static_cast<int32_t>(c.knots.size()), c.knots.data(), nullptr));
    EXPECT_EQ(curve.knots_valid(), c.valid) << c.name;
  }
}

TEST(BsplineKnotsTest, CurveValidityNeedsControlPointsAndUnitWeightsUnlessRational) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(curve.set_knots(2, 6, knots, nullptr));
  EXPECT_FALSE(curve.is_valid());  // no control points yet
  // Coordinates are stored multiplied by the weight, so the middle triple stands for the point (1,
  // 1) with weight 2. That single weight other than 1 is enough to turn on the rational flag.
  const ZRV2_homogeneous_point triples[] = {{0, 0, 1}, {2, 2, 2}, {2, 0, 1}};
  ASSERT_TRUE(curve.set_control_points(triples));
  EXPECT_EQ(curve.rational(), 1);
  EXPECT_TRUE(curve.is_valid());
  curve.set_rational(0, 1);  // flag cleared, weights kept: breaks the invariant
  EXPECT_FALSE(curve.is_valid());
  // The second argument decides whether the weights are kept. With 0 they are reset to 1, which
  // makes the cleared flag consistent again.
  curve.set_rational(0, 0);
  EXPECT_EQ(curve.control_points()[1].w, 1.0);
  EXPECT_TRUE(curve.is_valid());
  curve.refresh_rational();
  EXPECT_EQ(curve.rational(), 0);
  curve.clear();
  EXPECT_EQ(curve.degree(), -1);
  EXPECT_EQ(curve.knot_count(), 0);
  EXPECT_EQ(curve.control_point_count(), 0);
  // After clear there are no knots and so no count to read by, which is why the points are
  // refused.
  EXPECT_FALSE(curve.set_control_points(triples));
}

TEST(BsplineSpanTest, InteriorKnotBelongsToSpanByContinuity) {
  ZRV2_bspline_curve curve;
  // Span i runs from knot i to knot i + 1, and degree 2 makes the domain [0, 3], covering spans 2
  // to 5. At x = 1 the spans 2 and 3 meet, so the continuity side decides. At x = 2 span 4 has
  // zero length, and the choice is between 3 and 5.
  const double knots[] = {0, 0, 0, 1, 2, 2, 3, 3, 3};
  ASSERT_TRUE(curve.set_knots(2, 9, knots, nullptr));
  EXPECT_EQ(curve.find_span(1.0, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 3);
  EXPECT_EQ(curve.find_span(1.0, ZRV2_BSPLINE_LEFT_CONTINUOUS), 2);
  EXPECT_EQ(curve.find_span(2.0, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 5);  // skips the empty span 4
  EXPECT_EQ(curve.find_span(2.0, ZRV2_BSPLINE_LEFT_CONTINUOUS), 3);
  // 1.5 is strictly inside span 3, so the side does not matter, and an unknown negative hint still
  // leads to a search.
  EXPECT_EQ(curve.find_span(1.5, -7), 3);
  // Ends and beyond use the first and last non-empty spans.
  for (double x : {0.0, -5.0}) {
    EXPECT_EQ(curve.find_span(x, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 2) << x;
    EXPECT_EQ(curve.find_span(x, ZRV2_BSPLINE_LEFT_CONTINUOUS), 2) << x;
  }
  for (double x : {3.0, 9.0}) {
    EXPECT_EQ(curve.find_span(x, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 5) << x;
    EXPECT_EQ(curve.find_span(x, ZRV2_BSPLINE_LEFT_CONTINUOUS), 5) << x;
  }
  EXPECT_EQ(curve.find_span(kNaN, ZRV2_BSPLINE_LEFT_CONTINUOUS), -1);
}

TEST(BsplineSpanTest, UnclampedEndsUseDomainSpans) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(curve.set_knots(3, 8, knots, nullptr));  // domain [3, 4]
  // 0.5 lies between knots 0 and 1, but span 0 is outside the domain and lacks a full set of basis
  // functions. The search must therefore return the single domain span, 3.
  EXPECT_EQ(curve.find_span(0.5, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 3);
  EXPECT_EQ(curve.find_span(6.5, ZRV2_BSPLINE_RIGHT_CONTINUOUS), 3);
  EXPECT_EQ(curve.find_span(3.5, ZRV2_BSPLINE_LEFT_CONTINUOUS), 3);
}

TEST(BsplineBasisTest, KnownSingleSpanValuesAndDerivatives) {
  // Single-span knots on [0, 1]: N_j = binom(p, j) x^j (1 - x)^(p - j).
  struct Case {
    int degree;
    double x;
    std::vector<std::vector<double>> rows;  // values, then derivatives
  };
  // For degree 2 at x = 0.5 the functions are (1 - x)^2, 2x(1 - x) and x^2, giving 0.25, 0.5,
  // 0.25, with slopes -1, 0, 1 and second derivatives 2, -4, 2. Each derivative row sums to zero
  // because the values always sum to 1.
  const Case cases[] = {
      {1, 0.25, {{0.75, 0.25}, {-1, 1}}},
      {2, 0.5, {{0.25, 0.5, 0.25}, {-1, 0, 1}, {2, -4, 2}}},
      {3, 0.5, {{0.125, 0.375, 0.375, 0.125}, {-0.75, -0.75, 0.75, 0.75}, {3, -3, -3, 3}, {-6, 18, -18, 6}}},
      {3, 0.25, {{27.0 / 64, 27.0 / 64, 9.0 / 64, 1.0 / 64}, {-27.0 / 16, 9.0 / 16, 15.0 / 16, 3.0 / 16}}},
      {4, 0.5, {{1.0 / 16, 4.0 / 16, 6.0 / 16, 4.0 / 16, 1.0 / 16}, {-0.5, -1, 0, 1, 0.5}}},
  };
  for (const Case& c : cases) {
    std::vector<double> knots(static_cast<size_t>(c.degree + 1), 0.0);
    // Resize fills only the new places, so the list becomes p + 1 zeros followed by p + 1 ones.
    // The one span with length then has index p, which is the return value expected below.
    knots.resize(static_cast<size_t>(2 * c.degree + 2), 1.0);
    ZRV2_bspline_curve curve;
    ASSERT_TRUE(curve.set_knots(c.degree, static_cast<int32_t>(knots.size()), knots.data(), nullptr));
    ZRV2_bspline_basis basis;
    const int32_t n = static_cast<int32_t>(c.rows.size()) - 1;
    ASSERT_EQ(curve.evaluate_basis({c.x, ZRV2_BSPLINE_RIGHT_CONTINUOUS}, n, basis), c.degree);
    ASSERT_EQ(basis.rows(), n + 1);
    ASSERT_EQ(basis.cols(), c.degree + 1);
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= c.degree; ++j)
        EXPECT_NEAR(basis.at(k, j), c.rows[k][j], 1e-12) << "degree " << c.degree << " row " << k << " col " << j;
  }
}

TEST(BsplineBasisTest, MatchesRecursionWithUnitSumAndFiniteDifferenceDerivatives) {
  for (const KnotCase& kc : knot_cases()) {
    const int p = kc.degree;
    const int m = static_cast<int>(kc.knots.size());
    ZRV2_bspline_curve curve;
    ASSERT_TRUE(curve.set_knots(p, m, kc.knots.data(), nullptr));
    ASSERT_TRUE(curve.knots_valid()) << "degree " << p;
    const double lo = kc.knots[p];
    const double hi = kc.knots[m - p - 1];
    const int n = p + 1;  // one row beyond the degree, which must be zero
    for (int step = 1; step < 40; ++step) {
      // The small offset keeps the samples off the knots: on the domain [0, 4], step 10 would
      // otherwise land exactly on the knot 1, where higher derivatives can jump.
      const double x = lo + (hi - lo) * step / 40.0 + 1e-3;
      if (x >= hi) continue;
      ZRV2_bspline_basis basis;
      const int32_t span = curve.evaluate_basis({x, ZRV2_BSPLINE_RIGHT_CONTINUOUS}, n, basis);
      ASSERT_GE(span, p);
      ASSERT_TRUE(kc.knots[span] <= x && x < kc.knots[span + 1]);
      double sum = 0.0;
      for (int j = 0; j <= p; ++j) {
        sum += basis.at(0, j);
        // Only p + 1 functions are nonzero on a span, so column j of the result belongs to
        // function span - p + j of the whole curve.
        EXPECT_NEAR(basis.at(0, j), reference_basis(kc.knots, span - p + j, p, x), 1e-12)
            << "degree " << p << " x " << x << " j " << j;
      }
      EXPECT_NEAR(sum, 1.0, 1e-12);
      // The derivative of order p + 1 of a polynomial of degree p is zero, and the row must be
      // filled with exact zeros, not rounding residue.
      for (int j = 0; j <= p; ++j) EXPECT_EQ(basis.at(n, j), 0.0);
      // Row k against a central difference of row k - 1 on the same polynomial piece.
      const double h = 1e-6;
      ZRV2_bspline_basis plus;
      ZRV2_bspline_basis minus;
      // Passing the span as the hint fixes the polynomial piece. A search might choose the
      // neighbouring piece for x + h or x - h, and the difference would then mix two polynomials.
      ASSERT_EQ(curve.evaluate_basis({x + h, span}, n, plus), span);
      ASSERT_EQ(curve.evaluate_basis({x - h, span}, n, minus), span);
      for (int k = 1; k <= p; ++k) {
        double row_sum = 0.0;
        for (int j = 0; j <= p; ++j) {
          const double fd = (plus.at(k - 1, j) - minus.at(k - 1, j)) / (2 * h);
          // The allowed error grows with the derivative, because high orders on short spans become
          // large and an absolute limit would fail on rounding.
          const double scale = std::max(1.0, std::fabs(basis.at(k, j)));
          EXPECT_NEAR(basis.at(k, j), fd, 1e-5 * scale) << "degree " << p << " row " << k << " x " << x;
          row_sum += basis.at(k, j);
        }
        EXPECT_NEAR(row_sum, 0.0, 1e-8) << "degree " << p << " row " << k;
      }
    }
  }
}

TEST(BsplineBasisTest, CachedSpanIsRebuiltWhenTheSpanOrKnotsChange) {
  const std::vector<double> knots = {0, 0, 0, 0, 1, 3, 4, 4, 4, 4};
  ZRV2_bspline_curve curve;
  ASSERT_TRUE(curve.set_knots(3, 10, knots.data(), nullptr));
  // The spans visited are 3, 4, 3, 5, 4, 3. Each step changes span, including returns to an
  // earlier one, so a stale cache would give wrong basis values.
  const double xs[] = {0.5, 2.0, 0.7, 3.5, 2.5, 0.5};
  for (double x : xs) {
    ZRV2_bspline_basis basis;
    const int32_t span = curve.evaluate_basis({x, ZRV2_BSPLINE_LEFT_CONTINUOUS}, 0, basis);
    EXPECT_EQ(curve.cached_span(), span);
    for (int j = 0; j <= 3; ++j) EXPECT_NEAR(basis.at(0, j), reference_basis(knots, span - 3 + j, 3, x), 1e-12) << x;
  }
  // New knots with the same span indices: the old record must not be reused.
  const std::vector<double> other = {0, 0, 0, 0, 2, 3, 8, 8, 8, 8};
  ASSERT_TRUE(curve.set_knots(3, 10, other.data(), nullptr));
  // Span 3 is [0, 1] in the old list and [0, 2] in the new one. Comparing the index alone would
  // accept the old data, so set_knots has to reset the cached span to -1.
  EXPECT_EQ(curve.cached_span(), -1);
  ZRV2_bspline_basis basis;
  const int32_t span = curve.evaluate_basis({0.5, ZRV2_BSPLINE_LEFT_CONTINUOUS}, 0, basis);
  ASSERT_EQ(span, 3);
  for (int j = 0; j <= 3; ++j) EXPECT_NEAR(basis.at(0, j), reference_basis(other, j, 3, 0.5), 1e-12);
}

TEST(BsplineBasisTest, BadParametersFailWithoutTouchingOutput) {
  ZRV2_bspline_curve empty;
  ZRV2_bspline_basis basis;
  EXPECT_EQ(empty.evaluate_basis({0.5, -1}, 0, basis), -1);

  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 2, 2, 2};
  ASSERT_TRUE(curve.set_knots(2, 8, knots, nullptr));
  struct Case {
    const char* name;
    double x;
    int32_t hint;
    int32_t n;
  };
  // The domain is [0, 2], covering spans 2 to 4, and span 3 has zero length because the knot 1 is
  // doubled. Hints 1, 3 and 5 therefore fail for different reasons. The huge order would overflow
  // when 1 is added to get the row count.
  const Case cases[] = {
      {"NaN parameter", kNaN, -1, 0},
      {"infinite parameter", INFINITY, -2, 0},
      {"negative order", 0.5, -1, -1},
      {"hint below the domain", 0.5, 1, 0},
      {"hint on an empty span", 1.0, 3, 0},
      {"hint beyond the domain", 0.5, 5, 0},
      {"huge order", 0.5, -1, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(curve.evaluate_basis({c.x, c.hint}, c.n, basis), -1) << c.name;
    EXPECT_EQ(basis.rows(), 0) << c.name;
  }
  // A valid hint is used as given, even away from the parameter.
  EXPECT_EQ(curve.evaluate_basis({1.5, 2}, 0, basis), 2);
}

TEST(BsplineBasisTest, LargeOutputsMoveToTheHeap) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ASSERT_TRUE(curve.set_knots(3, 8, knots, nullptr));
  ZRV2_bspline_basis basis;
  // Order n needs n + 1 rows of p + 1 values, so order 3 gives 4 x 4 = 16 and order 4 gives 5 x 4
  // = 20. The inline storage must hold the first and not the second.
  ASSERT_EQ(curve.evaluate_basis({0.5, -1}, 3, basis), 3);  // 16 values
  EXPECT_FALSE(basis.on_heap());
  ASSERT_EQ(curve.evaluate_basis({0.5, -1}, 4, basis), 3);  // 20 values
  EXPECT_TRUE(basis.on_heap());
  EXPECT_EQ(basis.at(4, 0), 0.0);
}

TEST(BsplineCurveTest, SingleSpanQuadraticPointAndDerivatives) {
  // These points give the curve (2t, 4t(1 - t)). At t = 0.5 the point is (1, 1), the first
  // derivative (2, 0), the second (0, -8) and the third zero.
  ZRV2_bspline_curve curve = make_curve(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 2}, {2, 0}});
  ZRV2_bspline_point_array out;
  ASSERT_TRUE(curve.evaluate({0.5, -1}, 3, out));
  ASSERT_EQ(out.size(), 4);
  EXPECT_NEAR(out[0].x, 1.0, 1e-14);
  EXPECT_NEAR(out[0].y, 1.0, 1e-14);
  EXPECT_NEAR(out[1].x, 2.0, 1e-14);
  EXPECT_NEAR(out[1].y, 0.0, 1e-14);
  EXPECT_NEAR(out[2].x, 0.0, 1e-14);
  EXPECT_NEAR(out[2].y, -8.0, 1e-14);
  EXPECT_EQ(out[3].x, 0.0);
  EXPECT_EQ(out[3].y, 0.0);
}

TEST(BsplineCurveTest, ClampedCurveStartsAndEndsAtItsEndControlPoints) {
  const std::vector<ZRV2_vector_2d> points = {{1, 1}, {2, 4}, {5, 3}, {6, -1}, {8, 0}, {9, 2}};
  ZRV2_bspline_curve curve = make_curve(3, {0, 0, 0, 0, 1, 1.5, 4, 4, 4, 4}, points);
  ZRV2_vector_2d start;
  ZRV2_vector_2d end;
  ASSERT_TRUE(curve.start_point(start));
  ASSERT_TRUE(curve.end_point(end));
  EXPECT_NEAR(start.x, 1.0, 1e-14);
  EXPECT_NEAR(start.y, 1.0, 1e-14);
  EXPECT_NEAR(end.x, 9.0, 1e-14);
  EXPECT_NEAR(end.y, 2.0, 1e-14);
  // Inside: the plain sum of basis values times control points.
  const double x = 1.2;
  ZRV2_bspline_point_array out;
  ASSERT_TRUE(curve.evaluate({x, -2}, 0, out));
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1.5, 4, 4, 4, 4};
  double ex = 0.0;
  double ey = 0.0;
  // All six functions are summed, not only the four of the active span; the others are zero at x.
  // This makes the expected value independent of the curve's own span choice.
  for (int i = 0; i < 6; ++i) {
    const double b = reference_basis(knots, i, 3, x);
    ex += b * points[i].x;
    ey += b * points[i].y;
  }
  EXPECT_NEAR(out[0].x, ex, 1e-13);
  EXPECT_NEAR(out[0].y, ey, 1e-13);
}

// Derivative k of the curve against a central difference of derivative k - 1, for plain and
// rational curves of the closed-form and the general degrees.
TEST(BsplineCurveTest, DerivativesMatchFiniteDifferences) {
  struct Case {
    const char* name;
    int degree;
    std::vector<double> knots;
    std::vector<ZRV2_homogeneous_point> control;
    int n;
  };
  // Control triples hold weighted coordinates, so {1.5, 3, 1.5} is the point (1, 2). The rational
  // cubic goes to order 4, above its degree: a quotient of polynomials has no order at which its
  // derivatives must vanish, so the value has to be computed.
  const Case cases[] = {
      {"plain cubic",
       3,
       {0, 0, 0, 0, 1, 2.5, 3, 3, 3, 3},
       {{0, 0, 1}, {1, 3, 1}, {3, 4, 1}, {4, 1, 1}, {6, 2, 1}, {7, 0, 1}},
       3},
      {"rational quadratic", 2, {0, 0, 0, 1, 2, 2, 2}, {{0, 0, 1}, {1.5, 3, 1.5}, {1.2, 0.4, 0.4}, {4, 0, 1}}, 2},
      {"rational cubic, general quotient rule",
       3,
       {0, 0, 0, 0, 1, 2, 2, 2, 2},
       {{0, 0, 1}, {2, 2, 2}, {1.5, 0.9, 0.3}, {3, 1, 1}, {4, 0, 0.8}},
       4},
      {"plain quintic",
       5,
       {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2},
       {{0, 0, 1}, {1, 2, 1}, {2, -1, 1}, {3, 3, 1}, {4, 1, 1}, {5, 2, 1}, {6, 0, 1}},
       5},
      {"rational sextic",
       6,
       {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
       {{0, 0, 1}, {1, 2, 2}, {2, -1, 1}, {3, 3, 3}, {4, 1, 1}, {5, 2, 0.5}, {6, 0, 1}},
       3},
  };
  for (const Case& c : cases) {
    ZRV2_bspline_curve curve;
    ASSERT_TRUE(curve.set_knots(c.degree, static_cast<int32_t>(c.knots.size()), c.knots.data(), nullptr));
    ASSERT_TRUE(curve.set_control_points(c.control.data()));
    ASSERT_TRUE(curve.is_valid()) << c.name;
    const double lo = c.knots[c.degree];
    const double hi = c.knots[c.knots.size() - c.degree - 1];
    // The fractions keep x, x + h and x - h between the same two knots for every listed case,
    // since the highest derivatives may jump at a knot.
    for (double f : {0.13, 0.41, 0.77}) {
      const double x = lo + f * (hi - lo);
      const double h = 1e-5;
      ZRV2_bspline_point_array at;
      ZRV2_bspline_point_array plus;
      ZRV2_bspline_point_array minus;
      ASSERT_TRUE(curve.evaluate({x, -1}, c.n, at)) << c.name;
      ASSERT_TRUE(curve.evaluate({x + h, -1}, c.n, plus));
      ASSERT_TRUE(curve.evaluate({x - h, -1}, c.n, minus));
      for (int k = 1; k <= c.n; ++k) {
        const double fx = (plus[k - 1].x - minus[k - 1].x) / (2 * h);
        const double fy = (plus[k - 1].y - minus[k - 1].y) / (2 * h);
        const double scale = std::max(1.0, std::hypot(at[k].x, at[k].y));
        EXPECT_NEAR(at[k].x, fx, 1e-5 * scale) << c.name << " x " << x << " order " << k;
        EXPECT_NEAR(at[k].y, fy, 1e-5 * scale) << c.name << " x " << x << " order " << k;
      }
    }
  }
}

TEST(BsplineCurveTest, RationalQuarterCircleStaysOnTheCircle) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(curve.set_knots(2, 6, knots, nullptr));
  // A quarter circle needs the cosine of 45 degrees as its middle weight. At x = 0.5 the weighted
  // x is 0.25 + 0.3536 = 0.6036 and the weight 0.5 + 0.3536 = 0.8536, whose ratio 0.7071 lies on
  // the unit circle.
  const double w = std::sqrt(0.5);
  const ZRV2_homogeneous_point control[] = {zrv2_make_homogeneous({1, 0}, 1), zrv2_make_homogeneous({1, 1}, w),
                                            zrv2_make_homogeneous({0, 1}, 1)};
  EXPECT_NEAR(control[1].x, w, 1e-15);
  EXPECT_EQ(control[1].w, w);
  ASSERT_TRUE(curve.set_control_points(control));
  ASSERT_EQ(curve.rational(), 1);
  for (double x : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    ZRV2_bspline_point_array out;
    ASSERT_TRUE(curve.evaluate({x, -1}, 2, out));
    EXPECT_NEAR(std::hypot(out[0].x, out[0].y), 1.0, 1e-14) << x;
    // Tangent perpendicular to the radius; curvature vector has a radial component.
    EXPECT_NEAR(out[0].x * out[1].x + out[0].y * out[1].y, 0.0, 1e-13) << x;
  }
}

TEST(BsplineCurveTest, RationalPathWithUnitWeightsMatchesPlainPath) {
  const std::vector<ZRV2_vector_2d> points = {{0, 0}, {1, 3}, {3, 4}, {4, 1}, {6, 2}};
  ZRV2_bspline_curve plain = make_curve(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, points);
  ZRV2_bspline_curve forced = make_curve(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, points);
  // This turns the flag on and keeps the weights at 1, so the same curve goes through the quotient
  // rule. Order 4 is above the degree, and both paths must agree on zero there.
  forced.set_rational(1, 1);
  for (double x : {0.0, 0.3, 1.0, 1.7, 2.0}) {
    ZRV2_bspline_point_array a;
    ZRV2_bspline_point_array b;
    ASSERT_TRUE(plain.evaluate({x, -1}, 4, a));
    ASSERT_TRUE(forced.evaluate({x, -1}, 4, b));
    for (int k = 0; k <= 4; ++k) {
      EXPECT_NEAR(a[k].x, b[k].x, 1e-12) << x << " " << k;
      EXPECT_NEAR(a[k].y, b[k].y, 1e-12) << x << " " << k;
    }
  }
}

TEST(BsplineCurveTest, HomogeneousDerivativesAreWeightedSums) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 1, 1};
  ASSERT_TRUE(curve.set_knots(1, 4, knots, nullptr));
  const ZRV2_homogeneous_point control[] = {{2, 4, 2}, {3, 0, 1}};
  ASSERT_TRUE(curve.set_control_points(control));
  ZRV2_bspline_triple_array h;
  // The result is not divided by the weight. The first derivative is simply the difference of the
  // two control triples, (3, 0, 1) - (2, 4, 2) = (1, -4, -1).
  ASSERT_TRUE(curve.homogeneous_derivatives({0.25, -1}, 1, h));
  EXPECT_NEAR(h[0].x, 0.75 * 2 + 0.25 * 3, 1e-15);
  EXPECT_NEAR(h[0].y, 3.0, 1e-15);
  EXPECT_NEAR(h[0].w, 1.75, 1e-15);
  EXPECT_NEAR(h[1].x, 1.0, 1e-15);
  EXPECT_NEAR(h[1].y, -4.0, 1e-15);
  EXPECT_NEAR(h[1].w, -1.0, 1e-15);
}

TEST(BsplineCurveTest, TransformAndScaleActOnTheCartesianPoints) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(curve.set_knots(2, 6, knots, nullptr));
  const ZRV2_homogeneous_point control[] = {zrv2_make_homogeneous({1, 0}, 1), zrv2_make_homogeneous({2, 2}, 0.5),
                                            zrv2_make_homogeneous({0, 3}, 2)};
  ASSERT_TRUE(curve.set_control_points(control));
  ZRV2_bspline_point_array before;
  ASSERT_TRUE(curve.evaluate({0.4, -1}, 0, before));
  // Rotation by a quarter turn and a translation by (5, -1).
  const double m[9] = {0, -1, 5, 1, 0, -1, 0, 0, 1};
  ASSERT_TRUE(curve.transform_control_points(m));
  ZRV2_bspline_point_array after;
  ASSERT_TRUE(curve.evaluate({0.4, -1}, 0, after));
  EXPECT_NEAR(after[0].x, -before[0].y + 5, 1e-13);
  EXPECT_NEAR(after[0].y, before[0].x - 1, 1e-13);
  EXPECT_EQ(curve.control_points()[1].w, 0.5);
  EXPECT_FALSE(curve.transform_control_points(nullptr));

  // Scaling must act on the stored x and y and not on the weight; scaling all three would cancel
  // in the division and leave the curve where it was.
  curve.scale_control_points(3.0);
  ZRV2_bspline_point_array scaled;
  ASSERT_TRUE(curve.evaluate({0.4, -1}, 0, scaled));
  EXPECT_NEAR(scaled[0].x, 3 * after[0].x, 1e-12);
  EXPECT_NEAR(scaled[0].y, 3 * after[0].y, 1e-12);
}

TEST(BsplineCurveTest, BadCurvesAndParametersFail) {
  ZRV2_bspline_point_array out;
  ZRV2_vector_2d point{7, 7};
  ZRV2_bspline_curve empty;
  EXPECT_FALSE(empty.evaluate({0.0, -1}, 0, out));
  EXPECT_FALSE(empty.start_point(point));
  EXPECT_FALSE(empty.end_point(point));
  EXPECT_EQ(point.x, 7.0);

  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(curve.set_knots(2, 6, knots, nullptr));
  EXPECT_FALSE(curve.set_control_points_xy(nullptr));
  EXPECT_FALSE(curve.evaluate({0.5, -1}, 0, out));  // no control points
  const std::vector<ZRV2_vector_2d> points = {{0, 0}, {1, 1}, {2, 0}};
  ASSERT_TRUE(curve.set_control_points_xy(points.data()));
  EXPECT_FALSE(curve.evaluate({kNaN, -1}, 0, out));
  EXPECT_FALSE(curve.evaluate({0.5, -1}, -2, out));
  EXPECT_FALSE(curve.evaluate({0.5, 9}, 0, out));
  EXPECT_EQ(out.size(), 0);

  // A rational curve whose weights sum to zero at the parameter has no point there.
  const ZRV2_homogeneous_point control[] = {{1, 0, 1}, {0, 0, -1}, {0, 1, 1}};
  ASSERT_TRUE(curve.set_control_points(control));
  EXPECT_FALSE(curve.evaluate({0.5, -1}, 0, out));
  EXPECT_TRUE(curve.evaluate({0.1, -1}, 0, out));

  // Knots that change afterwards to a count that no longer fits the control points.
  const double longer[] = {0, 0, 0, 0.5, 1, 1, 1};
  // Seven knots of degree 2 call for four control points and the curve still holds three.
  // Evaluation must refuse this until resize_control_points brings the count into line.
  ASSERT_TRUE(curve.set_knots(2, 7, longer, nullptr));
  EXPECT_FALSE(curve.evaluate({0.5, -1}, 0, out));
  EXPECT_TRUE(curve.resize_control_points());
  EXPECT_EQ(curve.control_point_count(), 4);
}

TEST(BsplineDomainTest, DomainTypes) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 2, 2, 2};
  ASSERT_TRUE(curve.set_knots(2, 7, knots, nullptr));
  struct Case {
    double x;
    int type;
    bool inside;
  };
  // Type 0 accepts any value, even without knots. Type 1 includes the ends and type 3 excludes
  // them, while types outside the known ones are never satisfied.
  const Case cases[] = {{-1, 0, true}, {0, 1, true}, {2, 2, true},  {2.1, 1, false}, {0, 3, false},
                        {2, 3, false}, {1, 3, true}, {1, 4, false}, {1, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(curve.in_domain(c.x, c.type), c.inside) << c.x << " type " << c.type;
  ZRV2_bspline_curve empty;
  EXPECT_FALSE(empty.in_domain(0.0, 1));
  EXPECT_TRUE(empty.in_domain(0.0, 0));
}

TEST(BsplineDomainTest, DiscontinuityParametersByRunLength) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};
  ASSERT_TRUE(curve.set_knots(3, 11, knots, nullptr));
  struct Case {
    int32_t min_multiplicity;
    int32_t type;
    std::vector<double> values;
    std::vector<int32_t> multiplicities;
  };
  // The runs are 0 four times, 1 once, 2 twice and 3 four times, and the first number is the
  // shortest run that counts. At a knot of multiplicity k a cubic is in general smooth only up to
  // order 3 - k, so asking for runs of 2 finds possible jumps in the second derivative. Type 3
  // leaves out the end runs.
  const Case cases[] = {
      {1, 3, {1, 2}, {1, 2}},  // third derivative jumps at every interior knot
      {2, 3, {2}, {2}},        // second derivative jumps at the double knot only
      {3, 3, {}, {}},
      {2, 1, {0, 2, 3}, {4, 2, 4}},  // closed domain includes the end runs; the last run counts
      {1, 0, {0, 1, 2, 3}, {4, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    // The odd start value shows that the count is written even when nothing is found.
    int32_t n = -5;
    std::vector<double> values;
    std::vector<int32_t> multiplicities;
    curve.discontinuity_parameters(c.min_multiplicity, c.type, n, &values, &multiplicities);
    EXPECT_EQ(n, static_cast<int32_t>(c.values.size()));
    EXPECT_EQ(values, c.values) << c.min_multiplicity << " " << c.type;
    EXPECT_EQ(multiplicities, c.multiplicities);
  }
  int32_t n = 0;
  // Both lists are optional; a caller who needs only the count may pass null.
  curve.discontinuity_parameters(1, 3, n, nullptr, nullptr);
  EXPECT_EQ(n, 2);
}

TEST(BsplineUtilityTest, ScaledSubtraction) {
  ZRV2_vector_2d a{1, 2};
  // The scaled vector is (1, -2), so the result is 1 - 1 = 0 and 2 + 2 = 4, written back into the
  // first argument.
  zrv2_subtract_scaled(a, 2.0, ZRV2_vector_2d{0.5, -1});
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(a.y, 4.0);
}

}  // namespace

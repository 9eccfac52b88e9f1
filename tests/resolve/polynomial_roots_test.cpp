#include "resolve/polynomial_roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kTol = 1e-9;

void expect_roots(const double* roots, int count, const std::vector<double>& expected) {
  ASSERT_EQ(count, static_cast<int>(expected.size()));
  for (int i = 0; i < count; ++i) EXPECT_NEAR(roots[i], expected[i], kTol) << "root " << i;
}

TEST(PolynomialRootsTest, LinearRootAndDegenerateSlope) {
  double x = 99.0;
  EXPECT_EQ(zrv2_solve_linear(&x, 2.0, -6.0, 1e-12), 1);
  EXPECT_DOUBLE_EQ(x, 3.0);
  EXPECT_EQ(zrv2_solve_linear(&x, 1e-14, -6.0, 1e-12), 0);
}

TEST(PolynomialRootsTest, QuadraticCases) {
  struct Case {
    double a, b, c, tol;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {0.0, 0.0, 5.0, 1e-12, {}},            // no x at all
      {0.0, 2.0, -4.0, 1e-12, {2.0}},        // linear
      {1.0, -2.0, 1.0, 1e-12, {1.0}},        // double root counted once
      {1.0, 0.0, 1.0, 1e-12, {}},            // complex pair
      {-1.0, 0.0, 4.0, 1e-12, {-2.0, 2.0}},  // negative leading term: still ascending
      {2.0, -10.0, 12.0, 1e-12, {2.0, 3.0}},
      // Discriminant 1e-8 is below max(tol, b^2 tol) = 4e-6: a near double root merges.
      {1.0, -2.0, 1.0 - 2.5e-9, 1e-6, {1.0}},
  };
  for (const Case& c : cases) {
    double roots[2] = {0.0, 0.0};
    const int n = zrv2_solve_quadratic(roots, c.a, c.b, c.c, c.tol);
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    expect_roots(roots, n, c.roots);
  }
}

TEST(PolynomialRootsTest, CubicRootOrderFollowsTheAngles) {
  double roots[3];
  // x^3 - 6x^2 + 11x - 6 = (x-1)(x-2)(x-3): trigonometric form, order 1, 3, 2.
  expect_roots(roots, zrv2_solve_cubic(roots, -6.0, 11.0, -6.0), {1.0, 3.0, 2.0});
  // x^3 - 1: one real root by the Cardano form.
  expect_roots(roots, zrv2_solve_cubic(roots, 0.0, 0.0, -1.0), {1.0});
  // x^3 + 1 (R < 0 takes the plus sign).
  expect_roots(roots, zrv2_solve_cubic(roots, 0.0, 0.0, 1.0), {-1.0});
  // x^3: A = 0 gives B = 0 rather than a division by zero.
  expect_roots(roots, zrv2_solve_cubic(roots, 0.0, 0.0, 0.0), {0.0});
}

TEST(PolynomialRootsTest, QuarticCases) {
  struct Case {
    const char* name;
    double a, b, c, d;
    std::vector<double> roots;
  };
  const Case cases[] = {
      // d = 24 > 1: solved through the reciprocal polynomial.
      {"(x-1)(x-2)(x-3)(x-4)", -10.0, 35.0, -50.0, 24.0, {2.0, 3.0, 1.0, 4.0}},
      {"x^4 - 1", 0.0, 0.0, 0.0, -1.0, {1.0, -1.0}},
      {"x^4 + 1", 0.0, 0.0, 0.0, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double roots[4] = {0.0, 0.0, 0.0, 0.0};
    const int n = zrv2_solve_quartic(roots, c.a, c.b, c.c, c.d, 1e-10, 1e-10);
    expect_roots(roots, n, c.roots);
  }
}

TEST(PolynomialRootsTest, QuarticDoubleRootIsWrittenOnce) {
  // (x-1)^2 (x+2)(x-3) = x^4 - 3x^3 - 3x^2 + 11x - 6 (|d| > 1: through the reciprocal).
  double roots[4];
  const int n = zrv2_solve_quartic(roots, -3.0, -3.0, 11.0, -6.0, 1e-10, 1e-10);
  ASSERT_EQ(n, 3);
  int ones = 0, minus_twos = 0, threes = 0;
  for (int i = 0; i < n; ++i) {
    ones += std::fabs(roots[i] - 1.0) < 1e-6;
    minus_twos += std::fabs(roots[i] + 2.0) < 1e-9;
    threes += std::fabs(roots[i] - 3.0) < 1e-9;
  }
  EXPECT_EQ(ones, 1);
  EXPECT_EQ(minus_twos, 1);
  EXPECT_EQ(threes, 1);
}

TEST(PolynomialRootsTest, QuarticRootsSatisfyThePolynomial) {
  // The help-parameter form z^4 + c3 z^3 + c1 z - 1 for a spread of coefficients: every root written
  // is a root, and no more than four are written.
  for (double c3 = -7.0; c3 <= 7.0; c3 += 1.75) {
    for (double c1 = -5.0; c1 <= 5.0; c1 += 1.25) {
      double roots[4];
      const int n = zrv2_solve_quartic(roots, c3, 0.0, c1, -1.0, 1e-10, 2.220446049250313e-15);
      ASSERT_GE(n, 2) << c3 << " " << c1;  // the product of the roots is -1: a sign change exists
      ASSERT_LE(n, 4);
      for (int i = 0; i < n; ++i) {
        const double z = roots[i];
        const double value = z * z * z * z + c3 * z * z * z + c1 * z - 1.0;
        const double scale = 1.0 + std::fabs(z * z * z * z) + std::fabs(c3 * z * z * z) + std::fabs(c1 * z);
        EXPECT_NEAR(value / scale, 0.0, 1e-9) << c3 << " " << c1 << " z=" << z;
      }
    }
  }
}

}  // namespace

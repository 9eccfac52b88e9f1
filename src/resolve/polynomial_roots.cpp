/*
 * Finds real roots in closed form, without iteration. The quartic solver takes one root of its
 * resolvent cubic, uses it to split the quartic into two quadratic factors, then gathers the real
 * roots of each factor into one array. The running count passes from the first factor to the
 * second, so the written entries stay contiguous. The linear and quadratic solvers stand alone,
 * and the cubic one serves both callers and the quartic.
 */
#include "resolve/polynomial_roots.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/numeric_constants.h"

namespace {

using zrv2_numeric::kTwoPi;

// Roots of x^2 + beta x + gamma appended at out[n]; answers the new count. A discriminant within the
// double-root tolerance gives one root; the second root comes from the product of the roots, which
// avoids cancellation.
int append_factor_roots(double* out, int n, double beta, double gamma, double double_root_tolerance) {
  const double delta = beta * beta - 4.0 * gamma;
  if (std::fabs(delta) < double_root_tolerance) {
    out[n++] = -beta / 2.0;
    return n;
  }
  if (delta > 0.0) {
    const double root = std::sqrt(delta);
    // beta and root are combined with equal signs so that nothing cancels. For x^2 - 3x + 2, delta
    // is 1, q is (1 + 3) / 2 = 2 and the other root is 2 / 2 = 1.
    const double q = beta > 0.0 ? (-beta - root) / 2.0 : (root - beta) / 2.0;
    out[n++] = q;
    out[n++] = q == 0.0 ? 0.0 : gamma / q;
  }
  return n;
}

int solve_quartic_direct(double* out, double a, double b, double c, double d, double tol) {
  double cubic_roots[3];
  const int cubic_count = zrv2_solve_cubic(cubic_roots, -b, a * c - 4.0 * d, 4.0 * b * d - c * c - a * a * d);
  double y = 0.0;
  double h = 0.0;
  double g = 0.0;
  bool found = false;
  // Both square roots below need non-negative arguments, so the first cubic root giving h >= 0 and
  // g >= 0 is taken.
  for (int i = 0; i < cubic_count && !found; ++i) {
    y = cubic_roots[i];
    h = y + a * a / 4.0 - b;
    g = y * y / 4.0 - d;
    found = h >= 0.0 && g >= 0.0;
  }
  if (!found) return 0;

  const double double_root_tolerance = std::max({std::fabs(a * a * a), std::pow(std::fabs(b), 1.5),
                                                 std::pow(std::fabs(y), 1.5), std::sqrt(std::fabs(d))}) *
                                       tol / 10.0;
  // The factors multiply back to the linear coefficient c only if root_g has the sign of a y / 2 -
  // c.
  const double root_g = (a * y / 2.0 - c < 0.0) ? -std::sqrt(g) : std::sqrt(g);
  const double root_h = std::sqrt(h);
  int n = append_factor_roots(out, 0, a / 2.0 + root_h, y / 2.0 + root_g, double_root_tolerance);
  n = append_factor_roots(out, n, a / 2.0 - root_h, y / 2.0 - root_g, double_root_tolerance);
  return n;
}

}  // namespace

int zrv2_solve_linear(double* out, double a, double b, double tol) {
  if (std::fabs(a) < tol) return 0;
  out[0] = -b / a;
  return 1;
}

int zrv2_solve_quadratic(double* out, double a, double b, double c, double tol) {
  if (std::fabs(a) < tol) {
    if (std::fabs(b) < tol) return 0;
    out[0] = -c / b;
    return 1;
  }
  const double delta = b * b - 4.0 * a * c;
  if (std::fabs(delta) < std::max(tol, b * b * tol)) {
    out[0] = -b / (2.0 * a);
    return 1;
  }
  if (delta < 0.0) return 0;
  const double root = std::sqrt(delta);
  const double first = (-b - root) / (2.0 * a);
  const double second = (root - b) / (2.0 * a);
  // A negative a reverses the two: -x^2 + 1 gives first = 1 and second = -1.
  out[0] = std::min(first, second);
  out[1] = std::max(first, second);
  return 2;
}

int zrv2_solve_cubic(double* out, double a, double b, double c) {
  const double q = (a * a - 3.0 * b) / 9.0;
  const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
  const double q3 = q * q * q;
  if (q3 > r * r) {
    const double theta = std::acos(std::clamp(r / std::sqrt(q3), -1.0, 1.0));
    const double k = -2.0 * std::sqrt(q);
    out[0] = k * std::cos(theta / 3.0) - a / 3.0;
    out[1] = k * std::cos((theta + kTwoPi) / 3.0) - a / 3.0;
    out[2] = k * std::cos((theta - kTwoPi) / 3.0) - a / 3.0;
    return 3;
  }
  // Adding magnitudes and restoring the sign afterwards avoids cancellation. For x^3 - 8, q is 0
  // and r is -4, so big_a is cbrt(4 + 4) = 2 and the root is 2.
  double big_a = std::cbrt(std::sqrt(r * r - q3) + std::fabs(r));
  if (r >= 0.0) big_a = -big_a;
  // big_a is zero when q and r both vanish, which leaves the triple root -a / 3.
  const double big_b = big_a == 0.0 ? 0.0 : q / big_a;
  out[0] = big_a + big_b - a / 3.0;
  return 1;
}

int zrv2_solve_quartic(double* out, double a, double b, double c, double d, double /*tol0*/, double tol) {
  if (std::fabs(d) <= 1.0) return solve_quartic_direct(out, a, b, c, d, tol);
  // Large constant term: the reciprocal polynomial is better conditioned; its roots are 1 / x.
  double reciprocal[4];
  const int count = solve_quartic_direct(reciprocal, c / d, b / d, a / d, 1.0 / d, tol);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (reciprocal[i] != 0.0) out[n++] = 1.0 / reciprocal[i];  // a zero root would be at infinity
  }
  return n;
}

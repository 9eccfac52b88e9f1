/*
 * Stateless angle arithmetic for pattern placements: guarded arctangents, wrapping, and the
 * correction that closes k steps into whole turns.
 */
#include "resolve/pattern_angles.h"

#include <climits>
#include <cmath>

#include "foundation/values/numeric_constants.h"
#include "foundation/values/whole_turns.h"

namespace {
using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
}  // namespace

double zrv2_angle_pm_pi(double y, double x, double tol) {
  if (std::fabs(y) < tol && std::fabs(x) < tol) return 0.0;
  return std::atan2(y, x);
}

double zrv2_angle_2pi_guarded(double y, double x, double tol) {
  if (std::fabs(y) < tol && std::fabs(x) < tol) return 0.0;
  return zrv2_direction_angle_2(y, x);
}

double zrv2_nearest_step_correction(double value, int k, double& out) {
  if (k == 0) {
    out = 0.0;
    return 0.0;
  }
  // For 100 degrees and k = 3, c is 0.833, the nearer whole turn is 1 and out is 20 degrees: three
  // steps of 120 close the circle.
  const double c = k * value / kTwoPi;
  const double lower = std::floor(c);
  const double upper = std::ceil(c);
  const double nearest = (c - lower < upper - c) ? lower : upper;
  out = (nearest - c) * kTwoPi / k;
  return c - lower;
}

double zrv2_wrap_pm_pi(double x) {
  if (!std::isfinite(x)) return x;
  x = zrv2_numeric::reduced_angle(x);
  // Both ends name the same direction; keeping only +pi makes it unique.
  return x == -kPi ? kPi : x;
}

bool zrv2_between(double p, double q, double x) { return (p < x && x <= q) || (q < x && x <= p); }

std::int32_t zrv2_abs_int(std::int32_t v) {
  if (v == INT32_MIN) return INT32_MAX;  // the magnitude does not fit; saturate
  return v < 0 ? -v : v;
}

double zrv2_vector_angle(const ZRV2_vector_2d& v) { return zrv2_direction_angle_2(v.y, v.x); }

double zrv2_direction_angle_2(double y, double x) {
  double a = std::atan2(y, x);
  if (a < 0.0) a += kTwoPi;
  // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which must become 0.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

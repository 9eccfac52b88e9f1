// The bounded one-variable Newton solve and the moon functions.

#include "profile/simple_nr1.h"

#include <cmath>
#include <numbers>

// Finds a root of a one-variable function by Newton steps held near an interval, and supplies four
// such functions for circular arcs. An evaluate call gives the value, the slope or both, so the
// solver can ask for just one. The area functions refuse x = 0, where 1 / (2x) is undefined, and
// the solver turns a refusal into kFailed.
bool ZRV2_crescent_moon_area_function::evaluate(double x, double* value, double* derivative) {
  if (x == 0.0) return false;
  const double t = std::atan(1.0 / (2.0 * x));
  if (value != nullptr) *value = (x * x + 0.25) * t - (x / 2.0 + a);
  if (derivative != nullptr) *derivative = 2.0 * x * t - 1.0;
  return true;
}

bool ZRV2_gibbous_moon_area_function::evaluate(double x, double* value, double* derivative) {
  if (x == 0.0) return false;
  const double theta = std::numbers::pi - std::atan(1.0 / (2.0 * x));
  if (value != nullptr) *value = (x * x + 0.25) * theta + x / 2.0 - a;
  if (derivative != nullptr) *derivative = 2.0 * x * theta + 1.0;
  return true;
}

bool ZRV2_crescent_moon_length_function::evaluate(double x, double* value, double* derivative) {
  // x = 0 is a root for any L and c, so a start close to it converges there instead of on the
  // arc's angle.
  if (value != nullptr) *value = L * std::sin(x) - c * x;
  if (derivative != nullptr) *derivative = L * std::cos(x) - c;
  return true;
}

bool ZRV2_gibbous_moon_length_function::evaluate(double x, double* value, double* derivative) {
  if (value != nullptr) *value = L * std::sin(x) + (x - std::numbers::pi) * c;
  if (derivative != nullptr) *derivative = L * std::cos(x) + c;
  return true;
}

int ZRV2_simple_NR1_solver::solve(double start, double* out) {
  if (function == nullptr) return kFailed;
  const double x0 = start;
  double x = start;
  double evaluated_at = start;  // the point of the last value f
  double f = 0.0;
  double d = 0.0;
  bool have_value = false;
  int clamped = 0;  // -1 clamped at the lower bound in the previous iteration, 1 at the upper, 0 none
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    if (!function->evaluate(x, &f, &d)) return kFailed;
    evaluated_at = x;
    have_value = true;
    if (std::fabs(f) < convergence) {
      if (out != nullptr) *out = x;
      return kConverged;
    }
    if (f > convergence + kOverflow) {
      bool recovered = false;
      for (int h = 0; h < kMaxHalvings; ++h) {
        // From x0 = 1 and x = 9 this tries 5, 3, 2. In the first iteration x equals x0, so halving
        // changes nothing and the solve ends.
        x = x0 + (x - x0) / 2.0;
        if (!function->evaluate(x, &f, nullptr)) return kFailed;
        evaluated_at = x;
        if (f < convergence + kOverflow) {
          recovered = true;
          break;
        }
      }
      if (!recovered) break;
      // d still belongs to the point that overflowed.
      if (!function->evaluate(x, nullptr, &d)) return kFailed;
    }
    if (d == 0.0 || !std::isfinite(d)) break;
    x -= f / d;
    if (x < lower - slack) {
      // The step taken from the bound itself leads outside again, so further iterations would only
      // repeat it.
      if (clamped == -1) break;
      x = lower;
      clamped = -1;
    } else if (x > upper + slack) {
      if (clamped == 1) break;
      x = upper;
      clamped = 1;
    } else {
      clamped = 0;
    }
  }
  if (have_value && std::fabs(f) < acceptance) {
    // x may have moved on by a step that was not evaluated; f belongs to evaluated_at.
    if (out != nullptr) *out = evaluated_at;
    return kAcceptable;
  }
  return kFailed;
}

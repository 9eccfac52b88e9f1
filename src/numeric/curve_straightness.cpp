// Straight stretches of curves by sampling.

#include "numeric/curve_straightness.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"

namespace {
constexpr int kSamples = 10;
constexpr double kCurvatureFactor = 10.0;
}  // namespace

bool zrv2_is_straight_between(ZRV2_geometry* curve, double a, double b) {
  if (curve == nullptr || !std::isfinite(a) || !std::isfinite(b)) return false;
  const double tolerance = zrv2_size_tolerance(curve->solve_state);
  ZRV2_vector_2d p0, d0;
  curve->evaluate(a, &p0, &d0, nullptr, 1, 2);
  const double length = std::hypot(d0.x, d0.y);
  // The tangent is normalised by this length, and the negated test also catches a value that is
  // not a number.
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  const double tx = d0.x / length, ty = d0.y / length;
  for (int i = 0; i < kSamples; ++i) {
    // Dividing by nine makes the last of the ten samples land on b.
    const double t = a + i * (b - a) / (kSamples - 1);
    ZRV2_vector_2d x, d1, d2;
    curve->evaluate(t, &x, &d1, &d2, 1, 2);
    const double bend = std::hypot(d2.x, d2.y);
    // Cross product with the unit tangent, giving the perpendicular distance: tangent (1, 0) and
    // offset (3, 0.2) give 0.2.
    const double off = std::fabs((x.x - p0.x) * ty - (x.y - p0.y) * tx);
    // Written as negated comparisons so that a non-finite sample is refused.
    if (!(bend <= kCurvatureFactor * tolerance) || !(off <= tolerance)) return false;
  }
  return true;
}

// Number-only step rules of the Newton iteration.

#include "numeric/newton_step_rules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFirstOffset = 0.2;
constexpr double kOffsetStep = 0.179238475;
constexpr double kClipFactor = 1.1;

}  // namespace

void zrv2_jiggle_offsets(Tarnis::zrv2::matrix::v1::vector& step, int count, double amplitude) {
  if (count < 0) count = 0;
  step.resize(count);
  double offset = kFirstOffset;
  for (int i = 0; i < count; ++i) {
    step[i] = offset * amplitude;
    offset += kOffsetStep;
    if (offset > 0.5) offset -= 1.0;
  }
}

double zrv2_radius_step_fraction(double radius, double step, double linear_resolution, double size_tolerance,
                                 int zero_allowed) {
  // Written as a negation so that a NaN step also returns 1.
  if (!(step < 0.0)) return 1.0;
  const double lo = 2.0 * linear_resolution;
  const double hi = 10.0 * linear_resolution;
  if (zero_allowed != 0 && size_tolerance > std::fabs(radius + step)) return (size_tolerance - radius) / step;
  // With L = 0.01, radius 0.05 and step -0.04 give 0.75 and land on 0.02; radius 1 and step -2
  // give 0.36 and land on 0.28.
  if (radius + step < 1.01 * lo) return radius < 1.01 * hi ? (lo - radius) / step : 0.8 * (hi - radius) / step;
  return 1.0;
}

void zrv2_clip_step(Tarnis::zrv2::matrix::v1::vector& dx, const Tarnis::zrv2::matrix::v1::vector& limits, int count) {
  // Starting above 1 marks that no limit was exceeded. One common factor keeps the step's
  // direction: (4, 1) with limits (2, 5) becomes (2, 0.5).
  double s = kClipFactor;
  for (int i = 0; i < count && i < dx.size() && i < limits.size(); ++i) {
    const double a = std::fabs(dx[i]);
    if (a > limits[i]) s = std::min(s, limits[i] / a);
  }
  if (s < 1.0) dx.scale_by(s);
}

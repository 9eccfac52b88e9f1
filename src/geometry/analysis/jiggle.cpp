/*
 * Produces small displacements selected by a number n. No random source is involved, so equal
 * inputs give equal transforms. Amplitude, angle, translation and scale step are computed
 * separately, and the free functions combine those that the jiggle's switches turn on; the forms
 * with sizes also hand back matching size changes.
 */
#include "geometry/analysis/jiggle.h"

#include <cmath>
#include <numbers>

#include "foundation/values/direction_2d.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace {

constexpr double kAngleDivisor = 21959.04834;
constexpr double kRotationConstant = 1.192837465;
constexpr double kTranslationX = 1.23456789;
constexpr double kTranslationY = 1.87654321;
constexpr double kScaleConstant = 0.42379533;
constexpr double kFirstSize = 1.92837465;
constexpr double kSecondSize = 1.564378219;

}  // namespace

// Square root of resolution times size tolerance over relative tolerance: 1e-8, 1e-8 and 1e-12
// give 1e-4 under the root and 0.01 as the result. A relative tolerance or quotient that is not
// positive, NaN included, gives 0, which also zeroes the translation and the first two sizes.
double ZRV2_jiggle::amplitude() const {
  if (context == nullptr || solve_state == nullptr) return 0.0;
  const double r = context->linear_resolution;
  const double eps = context->relative_tolerance;
  if (!(eps > 0.0)) return 0.0;
  const double q = r * solve_state->size_tolerance / eps;
  return q > 0.0 ? std::sqrt(q) : 0.0;
}

double ZRV2_jiggle::angle(double n) const {
  const double r = zrv2_linear_resolution(context);
  // The resolution cancels; the quotient keeps the rounding of the established form. A zero or
  // unusable resolution takes the plain quotient instead of 0 / 0.
  const double unit = (r != 0.0 && std::isfinite(r)) ? r / (r * kAngleDivisor) : 1.0 / kAngleDivisor;
  // In radians, growing with n + 1 so that n = 0 already turns: with factor 1 that is about
  // 5.43e-5.
  return unit * (n + 1.0) * kRotationConstant * factor;
}

ZRV2_vector_2d ZRV2_jiggle::translation(double n) const {
  const double a = amplitude();
  // The y multiplier 3 - (n + 1) runs 2, 1, 0, -1 for n = 0 to 3, so successive numbers change the
  // direction as well as the length.
  const ZRV2_vector_2d v(a * (n + 1.0) * kTranslationX, (3.0 - (n + 1.0)) * a * kTranslationY);
  return ZRV2_vector_2d(factor * v.x, factor * v.y);
}

// About 1.00000307 for n = 0; factor has no influence here.
double ZRV2_jiggle::scale_step(double n) {
  return 1.0 + (n + 1.0) * kScaleConstant / (kAngleDivisor * 2.0 * std::numbers::pi);
}

void ZRV2_jiggle::size_amplitudes(double n, double* first, double* second, double* third) const {
  const double a = amplitude();
  if (first != nullptr) *first = a * (n + 1.0) * factor * kFirstSize;
  if (second != nullptr) *second = a * (n + 1.0) * factor * kSecondSize;
  // Equals scale_step(n) - 1 and, unlike the two values above, uses neither amplitude nor factor.
  if (third != nullptr) *third = (n + 1.0) * kScaleConstant / (kAngleDivisor * 2.0 * std::numbers::pi);
}

ZRV2_transform_2d& zrv2_jiggle_transform_about(const ZRV2_jiggle& jiggle, ZRV2_transform_2d& out, double n,
                                               const ZRV2_vector_2d& centre) {
  out = ZRV2_transform_2d();
  if (jiggle.context == nullptr || jiggle.solve_state == nullptr) return out;
  const ZRV2_manager_globals& ctx = *jiggle.context;
  // The turn is about centre but the scaling, which comes last, is about the origin, so the order
  // of the steps affects the result.
  if (jiggle.rotate != 0) {
    const double theta = jiggle.angle(n);
    out.rotate_about(centre, std::sin(theta), std::cos(theta), ctx.linear_resolution, ctx.angular_resolution,
                     ctx.relative_tolerance);
  }
  if (jiggle.translate != 0) out.translate(jiggle.translation(n));
  if (jiggle.scale == 1) out.scale_about_origin(ZRV2_jiggle::scale_step(n));
  return out;
}

ZRV2_transform_2d& zrv2_jiggle_transform(const ZRV2_jiggle& jiggle, ZRV2_transform_2d& out, double n) {
  return zrv2_jiggle_transform_about(jiggle, out, n, ZRV2_vector_2d(0.0, 0.0));
}

ZRV2_transform_2d& ZRV2_jiggle::transform_about_with_sizes(ZRV2_transform_2d& out, double n,
                                                           const ZRV2_vector_2d& centre, double* first, double* second,
                                                           double* third) const {
  size_amplitudes(n, first, second, third);
  return zrv2_jiggle_transform_about(*this, out, n, centre);
}

ZRV2_transform_2d& ZRV2_jiggle::transform_with_sizes(ZRV2_transform_2d& out, double n, double* first, double* second,
                                                     double* third) const {
  return transform_about_with_sizes(out, n, ZRV2_vector_2d(0.0, 0.0), first, second, third);
}

ZRV2_transform_2d& ZRV2_jiggle::uni_scalable_transform_about(ZRV2_transform_2d& out, double n,
                                                             const ZRV2_vector_2d& centre,
                                                             const ZRV2_vector_2d& scaling_direction) const {
  if (context == nullptr || solve_state == nullptr) {
    out = ZRV2_transform_2d();
    return out;
  }
  // Turn, shift and scale all go in, whatever the rotate, translate and scale switches say.
  out = ZRV2_transform_2d(centre, ZRV2_direction_2d(scaling_direction), scale_step(n), angle(n), translation(n));
  return out;
}

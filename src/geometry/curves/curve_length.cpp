// Curve lengths by Gauss-Legendre quadrature of the curve's speed.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/gl_integral.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

namespace {

struct SpeedSource {
  ZRV2_geometry* curve;
  int transformed;
};

double speed(void* context, double t) {
  auto* source = static_cast<SpeedSource*>(context);
  ZRV2_vector_2d d1;
  source->curve->evaluate(t, nullptr, &d1, nullptr, source->transformed, 2);
  return ZRV2_vector_2d::length(d1);
}

}  // namespace

int ZRV2_geometry::length_between_parameters(double from, double to, double& length, int transformed,
                                             int /*with_extensions*/) {
  length = 0.0;
  if (!std::isfinite(from) || !std::isfinite(to)) return 0;
  if (std::fabs(to - from) < parameter_tolerance()) return 1;
  const ZRV2_curve_length_settings* settings = context != nullptr ? context->curve_length : nullptr;
  const double eps = context != nullptr ? context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
  const ZRV2_gl_integral local(eps);
  const ZRV2_gl_integral& integral =
      settings != nullptr && settings->integrator != nullptr ? *settings->integrator : local;
  const int order = settings != nullptr ? settings->order : ZRV2_curve_length_settings::kDefaultOrder;
  const double tolerance = settings != nullptr ? settings->tolerance : ZRV2_curve_length_settings::kDefaultTolerance;
  SpeedSource source{this, transformed};
  long* const call_budget = context != nullptr && context->curve_length != nullptr ? &context->curve_length->parts_left : nullptr;
  const double value = integral.integrate(&speed, &source, from, to, order, tolerance, call_budget);
  if (!std::isfinite(value)) return 0;
  length = std::fabs(value);
  return 1;
}

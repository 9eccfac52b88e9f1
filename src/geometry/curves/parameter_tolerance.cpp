/*
 * Scales the relative tolerance by the largest of a range's width and its limits' magnitudes:
 * limits 1000 and 1010 give 1010 times it.
 */
#include "geometry/curves/parameter_tolerance.h"

#include <algorithm>
#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

double zrv2_parameter_tolerance_of(ZRV2_geometry* curve) {
  if (curve == nullptr) return 0.0;
  double upper = 0.0, lower = 0.0;
  curve->limits(upper, lower);
  const double relative = zrv2_relative_tolerance(curve->context);
  return std::max({upper - lower, std::fabs(upper), std::fabs(lower)}) * relative;
}

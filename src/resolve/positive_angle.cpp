/*
 * Shifts negative atan2 angles up by one turn: -pi/2 becomes 3 pi/2.
 */
#include "resolve/positive_angle.h"

#include <cmath>

#include "foundation/values/numeric_constants.h"

double zrv2_positive_angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + zrv2_numeric::kTwoPi : a;
}

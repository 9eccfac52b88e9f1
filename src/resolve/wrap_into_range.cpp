/*
 * Wraps a periodic value without looping.
 */
#include "resolve/wrap_into_range.h"

#include <cmath>

double zrv2_wrap_into_range(double value, double tolerance, double upper, double lower) {
  const double period = upper - lower;
  double r = std::fmod(value - lower, period);  // sign of the dividend
  // Over 0 to 10 with tolerance 0.1, -3 becomes 7, -0.05 stays.
  if (r <= -tolerance) r += period;
  return r + lower;
}

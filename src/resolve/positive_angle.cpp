#include "resolve/positive_angle.h"

#include <cmath>

double zrv2_positive_angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + 6.283185307179586 : a;
}

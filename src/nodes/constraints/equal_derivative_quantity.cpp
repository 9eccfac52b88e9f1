/*
 * Evaluates the first and second derivative of a curve at one parameter and reduces them to the
 * single value that kind selects.
 */
#include "nodes/constraints/equal_derivative_quantity.h"

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

bool zrv2_equal_derivative_quantity(ZRV2_geometry* curve, int kind, double t, ZRV2_vector_2d& out) {
  if (curve == nullptr) return false;
  ZRV2_vector_2d d1, d2;
  curve->evaluate(t, nullptr, &d1, &d2, 1, 2);
  const double speed = ZRV2_vector_2d::length(d1);
  switch (kind) {
    case DERIV1_DIR:
      out = speed > 0.0 ? ZRV2_vector_2d(d1.x / speed, d1.y / speed) : ZRV2_vector_2d();
      return true;
    case CURVATURE:
      // With d1 = (2, 0) and d2 = (0, 4) this is 8 / 2^3 = 1; a zero first derivative gives 0
      // instead of a division by zero.
      out = ZRV2_vector_2d(speed > 0.0 ? ZRV2_vector_2d::cross(d1, d2) / (speed * speed * speed) : 0.0, 0.0);
      return true;
    case DERIVATIVE1:
      out = d1;
      return true;
    case DERIVATIVE2:
      out = d2;
      return true;
    default:
      return false;
  }
}

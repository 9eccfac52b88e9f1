#include "numeric/arc_length_equation.h"

ZRV2_arc_length_equation::ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                                                   const double* angle_slot)
    : ZRV2_equation(0.0), length_slot_(length_slot), length_(length), radius_slot_(radius_slot), angle_slot_(angle_slot) {
  type = kNonLinear;
}

ZRV2_arc_length_equation::ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                                                   double fixed_angle)
    : ZRV2_equation(0.0), length_slot_(length_slot), length_(length), radius_slot_(radius_slot), fixed_angle_(fixed_angle) {
  type = kNonLinear;
}

int ZRV2_arc_length_equation::value(double* out, ZRV2_manager_globals*) const {
  if (out == nullptr || radius_slot_ == nullptr) return 0;
  *out = length() - radius() * angle();
  return 1;
}

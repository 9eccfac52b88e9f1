/*
 * Measures how far an arc's length is from radius times angle, reading the operands afresh at each
 * evaluation. Each getter tries a solver variable first, then a plain slot, then a fallback value,
 * so value() works the same whichever constructor ran. The pointers are kept and read later, so
 * the variables or slots must outlive the equation.
 */
#include "numeric/arc_length_equation.h"

#include "geometry/dimensions/variable.h"

ZRV2_arc_length_equation::ZRV2_arc_length_equation(ZRV2_variable* length_variable, double length,
                                                   ZRV2_variable* radius_variable, ZRV2_variable* angle_variable)
    : ZRV2_equation(0.0),
      length_variable_(length_variable),
      radius_variable_(radius_variable),
      angle_variable_(angle_variable),
      length_(length) {
  // Radius and angle are multiplied together, so the residual has no constant coefficients in
  // them.
  type = kNonLinear;
}

// Both angle pointers keep their null defaults here, which is what makes angle() fall through to
// the fixed angle.
ZRV2_arc_length_equation::ZRV2_arc_length_equation(ZRV2_variable* length_variable, double length,
                                                   ZRV2_variable* radius_variable, double fixed_angle)
    : ZRV2_equation(0.0),
      length_variable_(length_variable),
      radius_variable_(radius_variable),
      length_(length),
      fixed_angle_(fixed_angle) {
  type = kNonLinear;
}

ZRV2_arc_length_equation::ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                                                   const double* angle_slot)
    : ZRV2_equation(0.0),
      length_slot_(length_slot),
      length_(length),
      radius_slot_(radius_slot),
      angle_slot_(angle_slot) {
  type = kNonLinear;
}

ZRV2_arc_length_equation::ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                                                   double fixed_angle)
    : ZRV2_equation(0.0),
      length_slot_(length_slot),
      length_(length),
      radius_slot_(radius_slot),
      fixed_angle_(fixed_angle) {
  type = kNonLinear;
}

double ZRV2_arc_length_equation::length() const {
  if (length_variable_ != nullptr) return length_variable_->value(1);
  return length_slot_ != nullptr ? *length_slot_ : length_;
}

double ZRV2_arc_length_equation::radius() const {
  if (radius_variable_ != nullptr) return radius_variable_->value(1);
  // The 0.0 only marks a missing radius; value() rejects that case before it calls this.
  return radius_slot_ != nullptr ? *radius_slot_ : 0.0;
}

double ZRV2_arc_length_equation::angle() const {
  if (angle_variable_ != nullptr) return angle_variable_->value(1);
  return angle_slot_ != nullptr ? *angle_slot_ : fixed_angle_;
}

// With length 10, radius 2 and angle 3 the residual is 10 - 6 = 4; it is positive while the length
// is too long. On a 0 return `out` is left unwritten.
int ZRV2_arc_length_equation::value(double* out, ZRV2_manager_globals*) const {
  if (out == nullptr || (radius_variable_ == nullptr && radius_slot_ == nullptr)) return 0;
  *out = length() - radius() * angle();
  return 1;
}

#pragma once
// The internal equation of an arc-length dimension: residual L - x k, with L the length (a variable,
// or the dimension's value), x the radius variable and k the angle variable (or a fixed angle of
// whole turns). The variables (or plain value slots) belong to others; the equation owns none.

#include "numeric/equation.h"

class ZRV2_variable;

class ZRV2_arc_length_equation : public ZRV2_equation {
 public:
  // Over the variables' current values (ZRV2_variable::value with the phase offset); a null
  // `length_variable` means the constant length `length`.
  ZRV2_arc_length_equation(ZRV2_variable* length_variable, double length, ZRV2_variable* radius_variable,
                           ZRV2_variable* angle_variable);
  // Over the radius variable with a fixed angle.
  ZRV2_arc_length_equation(ZRV2_variable* length_variable, double length, ZRV2_variable* radius_variable,
                           double fixed_angle);
  // Over plain value slots; `length_slot` null means the constant length `length`.
  ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                           const double* angle_slot);
  ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot, double fixed_angle);

  // L - x k; 1 (0 without a radius).
  int value(double* out, ZRV2_manager_globals* context) const override;
  double length() const;
  double radius() const;
  // The angle variable's value, or the fixed angle.
  double angle() const;
  bool has_angle_variable() const { return angle_variable_ != nullptr || angle_slot_ != nullptr; }
  bool has_length_variable() const { return length_variable_ != nullptr || length_slot_ != nullptr; }

 private:
  ZRV2_variable* length_variable_ = nullptr;
  ZRV2_variable* radius_variable_ = nullptr;
  ZRV2_variable* angle_variable_ = nullptr;
  const double* length_slot_ = nullptr;
  double length_ = 0.0;
  const double* radius_slot_ = nullptr;
  const double* angle_slot_ = nullptr;
  double fixed_angle_ = 0.0;
};

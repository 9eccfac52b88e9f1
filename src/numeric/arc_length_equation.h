#pragma once
// The internal equation of an arc-length dimension: residual L - x k, with L the length (a variable,
// or the dimension's value), x the radius variable and k the angle variable (or a fixed angle of
// whole turns). The value slots belong to the variable nodes; the equation owns none of them.

#include "numeric/equation.h"

class ZRV2_arc_length_equation : public ZRV2_equation {
 public:
  // Over the radius and angle slots; `length_slot` null means the constant length `length`.
  ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot,
                           const double* angle_slot);
  // Over the radius slot with a fixed angle.
  ZRV2_arc_length_equation(const double* length_slot, double length, const double* radius_slot, double fixed_angle);

  // L - x k; 1 (0 without a radius slot).
  int value(double* out, ZRV2_manager_globals* context) const override;
  double length() const { return length_slot_ != nullptr ? *length_slot_ : length_; }
  double radius() const { return radius_slot_ != nullptr ? *radius_slot_ : 0.0; }
  // The angle variable's value, or the fixed angle.
  double angle() const { return angle_slot_ != nullptr ? *angle_slot_ : fixed_angle_; }
  bool has_angle_variable() const { return angle_slot_ != nullptr; }
  bool has_length_variable() const { return length_slot_ != nullptr; }

 private:
  const double* length_slot_;
  double length_;
  const double* radius_slot_;
  const double* angle_slot_ = nullptr;
  double fixed_angle_ = 0.0;
};

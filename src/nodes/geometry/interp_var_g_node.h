#pragma once
// The variable that carries the value of one spline interpolation condition (a derivative, its
// length or direction, or a curvature). Driven by the condition's interpolation d_node; it starts
// from the spline's current value for the condition and scales numerical increments by the
// condition's type. The condition belongs to the spline and is not owned here.

#include "nodes/geometry/variable_g_node.h"

class ZRV2_ic_node;
class ZRV2_solve_state;

class ZRV2_interp_var_g_node : public ZRV2_variable_g_node {
 public:
  // An internal variable for `condition` in `list`; the start value is loaded at once.
  ZRV2_interp_var_g_node(ZRV2_node_list* list, ZRV2_ic_node* condition, ZRV2_model_statistics* statistics,
                         ZRV2_manager_globals* context);

  ZRV2_g_node* as_interp_var_g_node() override { return this; }
  // value += increment / condition_scale().
  void apply_increment(const double* increments, int count) override;
  // The spline's current value for the condition.
  void load_start_value() override;
  // Forwards to apply_increment; the scale record is not used.
  void apply_scaled_increment(double increment, double rotation_scale, double value_scale) override;
  // The solve state's curvature scale for a CURVATURE condition, its angle scale for DERIV1_DIR, else 1.
  double condition_scale() const;

  ZRV2_ic_node* interp_condition = nullptr;  // not owned
};

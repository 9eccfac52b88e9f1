#pragma once
// The rho of a free, flexible Bezier conic as a scalar unknown while an evaluation runs: a variable
// node (kind NUMBER) whose every value stays inside the conic's admissible rho range. Made by the
// conic's evaluation set-up in the system's member list; the conic is not owned.

#include "nodes/geometry/variable_g_node.h"

class ZRV2_conic_g_node;

class ZRV2_rho_variable_g_node : public ZRV2_variable_g_node {
 public:
  // A kit-made variable linked at the head of `list` (`variable` is not used: the node makes its own
  // variable object); the value starts as the conic's current rho.
  ZRV2_rho_variable_g_node(ZRV2_conic_g_node* conic, void* variable, ZRV2_node_list* list,
                           ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);

  int is_rho_variable() override { return 1; }
  ZRV2_g_node* as_rho_variable() override { return this; }
  const ZRV2_g_node* as_rho_variable_const() const override { return this; }

  // The start value is the conic's current rho (a rho variable has no application variable).
  void load_start_value() override;
  // Stores the value clamped into the conic's rho range in the variable (with `accumulate`); nothing
  // goes to a driving constraint.
  void set_value(double new_value, int accumulate = 0, int driver_flag = 0) override;
  // Current value plus increment / value_scale (the rho scale), through set_value.
  void apply_scaled_increment(double increment, double rotation_scale, double value_scale) override;
  // Stores the value clamped into the conic's rho range.
  void set_rho_value(double value);
  // Keeps a jiggle step inside the rho range: zero for a fixed-shape parabola; a step that would leave
  // the range is reversed; outside the range the step points back in. `scale` is the rho scale.
  void limit_jiggle_step(double& step, double scale);

  ZRV2_conic_g_node* conic_node = nullptr;  // not owned
};

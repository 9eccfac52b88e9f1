#pragma once
// Rows of a dimension on one geometry: ZRV2_radius_row (radius, major or minor radius, pattern
// value: the measured value equals the required one) and ZRV2_scale_factor_row (the scale factor of
// a scalable set). One equation each, owned by the r_node.

#include <cstdint>

#include "numeric/matrix_row.h"

class ZRV2_r_node;

class ZRV2_radius_row : public ZRV2_matrix_row {
 public:
  // One equation numbered `first_equation`; attached to the r_node's constraint record when it has one.
  ZRV2_radius_row(int first_equation, ZRV2_r_node* r_node_, ZRV2_node_list* list, std::uint32_t* mark_pool);

  // Measured minus required value.
  void add_residuals(zrv2_vector& residuals) override;
  // +1 at the sized freedom (for a set member: the member's size / the set's rotation scale at the
  // set's scale freedom), and +-1 at the column of a variable that carries the value.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // |R| < linear tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void mark_nodes_solved() override;
  int row_type() override { return kRowRadius; }
  // The r_node's measured value goes to the variable.
  void report_value(ZRV2_g_node* variable) override;
  int equal_state() override;
  int is_required(int mode) override;
  int is_removable(int mode) override;
  int is_driving() override;
  // Every state := code and every entry := -4 (deactivate), or state 2 and entry -1; the position
  // is not used and the record's inactive count is not touched.
  void deactivate_equation(int position, int deactivate, int code) override;
  ZRV2_v_node* owner_node() override;

  // The r_node may be relaxed: renormalising under SOLVE_ALL_OVER_RIGID, or flagged relaxable.
  int is_relaxable() const;

  ZRV2_r_node* r_node = nullptr;  // not owned
};

class ZRV2_scale_factor_row : public ZRV2_matrix_row {
 public:
  ZRV2_scale_factor_row(int first_equation, ZRV2_r_node* r_node_, ZRV2_node_list* list, std::uint32_t* mark_pool);

  // (the set context's scale factor - the required value) x its rotation scale.
  void add_residuals(zrv2_vector& residuals) override;
  // The set context's scale factor, assigned at the set's scale column.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  int row_type() override { return kRowScaleFactor; }
  ZRV2_v_node* owner_node() override;

  ZRV2_r_node* r_node = nullptr;  // kind SET_SCALE_FACTOR; not owned
};

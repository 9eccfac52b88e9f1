#pragma once
// ZRV2_curve_length_row: the row of a CURVE_LENGTH constraint. One equation: the length of the
// constraint's curve (the geometry of its first end) between two help parameters equals the
// constraint's value. Both help parameters are the row's own solver columns (records of the first
// and of the second end link); both live on the first end's curve and step with its derivative
// context. The row owns its two records; the constraint and the curve are not owned.

#include <memory>

#include "numeric/dimension_row.h"
#include "numeric/row_help_parameter.h"

class ZRV2_ap_node;
class ZRV2_geometry;
class ZRV2_subdiagram;
struct ZRV2_derivative_context;

class ZRV2_curve_length_row : public ZRV2_dimension_row {
 public:
  ZRV2_curve_length_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_curve_length_row() override;

  int number_parameters(int first_column, ZRV2_foa_collector* collector) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void collect_variables(int* count, int* columns) override;
  // len(t0, t1) - value; no equation when the length cannot be measured (the residual stays).
  void add_residuals(zrv2_vector& residuals) override;
  void apply_parameter_step(zrv2_vector& step) override;
  void limit_parameter_step(zrv2_vector& step) override;
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override;
  void mark_parameters_changed() override;
  int row_type() override { return kRowCurveLength; }
  ZRV2_row_help_parameter* help_parameter(int index) override;
  ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) override;
  int help_parameter_count() override;
  int is_required(int) override { return 1; }
  int is_removable(int) override { return 0; }
  void deactivate_equation(int, int, int) override {}
  void dependence_info(int side_word) override;

  ZRV2_row_help_parameter* record(int end) { return end == 0 ? parameter0.get() : parameter1.get(); }
  // The curve: the geometry of the constraint's first end; null without one.
  ZRV2_geometry* curve() const;
  // The signed length from record 0's parameter to record 1's; false when it cannot be measured.
  bool measured_length(double& length);

  std::unique_ptr<ZRV2_row_help_parameter> parameter0;  // parameter at the first end link
  std::unique_ptr<ZRV2_row_help_parameter> parameter1;  // parameter at the second end link

 private:
  // The derivative context of the first end: the subdiagram record's, else the row's own.
  ZRV2_derivative_context* curve_context();
  std::unique_ptr<ZRV2_derivative_context> own_context_;
};

// The help-parameter record of a curve-length constraint at one of its end links: parameter and
// no-wrap flag from the dimension data's help point of that end, side default, curve the end's
// geometry, free; fixed at the curve's limits unless the end's help point is free, the constraint
// is marked to keep its parameters moving, its ends share a curve-function equation, or the group
// member driving the help point in `subdiagram` follows a settled common value.
std::unique_ptr<ZRV2_row_help_parameter> zrv2_curve_length_help_parameter(ZRV2_d_node* constraint, int end,
                                                                          ZRV2_subdiagram* subdiagram);

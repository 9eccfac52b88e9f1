#pragma once
// Equal-derivative rows: the rows of the members of an equal-derivative group (equal tangent
// direction, curvature or radius of curvature, first or second derivative vector). Each member ties
// the quantity of its curve (the member's first end) at a help parameter on that curve to the group's
// common value, a solver variable of the group node. The help parameter is the row's own record and
// solver column, handled like the parametric rows' records (bounds, discontinuities, step limits).
//
// The row lives in one row list of its subdiagram, which owns it; the row owns its record. The member
// constraint, the group node and the pinned condition are not owned.

#include <cstdint>
#include <memory>

#include "numeric/dimension_row.h"
#include "numeric/row_help_parameter.h"

class ZRV2_geometry;
class ZRV2_ic_node;
struct ZRV2_derivative_context;
struct ZRV2_vector_2d;

class ZRV2_equal_derivative_row : public ZRV2_dimension_row {
 public:
  ~ZRV2_equal_derivative_row() override;

  int number_parameters(int first_column, ZRV2_foa_collector* collector) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  void apply_parameter_step(zrv2_vector& step) override;
  void limit_parameter_step(zrv2_vector& step) override;
  // Direction against the angular tolerance, the others against the linear one; every active entry
  // strictly below it.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override;
  void mark_parameters_changed() override;
  int row_type() override = 0;
  ZRV2_row_help_parameter* help_parameter(int index) override;
  ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) override;
  int help_parameter_count() override;
  // Staged activation: kept back in every stage but 1 (with help-parameter links) or 2.
  int is_required(int stage) override;
  int is_removable(int mode) override;
  // Always all equations; the parameter rows tied to the member's help point follow.
  void deactivate_equation(int position, int deactivate, int code) override;
  void set_equation_indices(int position, std::int32_t value) override;
  void dependence_info(int side_word) override;

  // The member's curve (its first end) and that curve's geometry.
  ZRV2_g_node* curve_node() const;
  ZRV2_geometry* curve() const;
  // The parameter the quantity is measured at (see the source).
  double measure_parameter() const;
  // The member compares with the negated group value (data flag 0x10 clear).
  bool is_opposite() const;

  std::unique_ptr<ZRV2_row_help_parameter> parameter;  // null unless the curve is a curve node
  ZRV2_g_node* group_node = nullptr;                   // the equality group; not owned

 protected:
  enum class quantity : std::int32_t { direction, curvature, first, second };

  ZRV2_equal_derivative_row(int first_equation, ZRV2_d_node* member, ZRV2_node_list* list, std::uint32_t* mark_pool,
                            quantity measured);

  // The curve's context from the subdiagram's record, else the row's own.
  ZRV2_derivative_context* curve_context();
  // The group's context; null when the group takes no part in the subdiagram.
  ZRV2_derivative_context* group_context() const;
  // The curvature row: the curve's quantity compares curvatures (1) or radii of curvature (0).
  virtual bool curvature_mode() const { return true; }
  // The curvature row with a pinned condition writes no help-parameter column.
  virtual bool parameter_pinned() const { return false; }

  quantity measured_;

  // The group's common value (scalar kinds) or vector, as the group holds it.
  double group_value() const;
  ZRV2_vector_2d group_vector() const;

 private:
  // The curve-freedom entries of equation position p into the (reset) curve context.
  void curve_entries(int p, ZRV2_derivative_context& c, const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2);
  // The help-parameter derivative of equation position p (d1, d2, d3 at the parameter).
  double parameter_derivative(int p, const ZRV2_derivative_context& c, const ZRV2_vector_2d& d1,
                              const ZRV2_vector_2d& d2, const ZRV2_vector_2d& d3) const;
  // The step limit of the help parameter (both as the context's parameter_step_limit).
  double parameter_step_limit(const ZRV2_derivative_context& c, const ZRV2_vector_2d& d1,
                              const ZRV2_vector_2d& d2) const;
  std::unique_ptr<ZRV2_derivative_context> own_context_;
};

class ZRV2_equal_direction_row : public ZRV2_equal_derivative_row {
 public:
  ZRV2_equal_direction_row(int e, ZRV2_d_node* member, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_equal_derivative_row(e, member, list, pool, quantity::direction) {}
  int row_type() override { return kRowEqualDirection; }
};

class ZRV2_equal_curvature_row : public ZRV2_equal_derivative_row {
 public:
  // Runs the curvature-mode update with the construction switch set, then looks for the pinned
  // condition.
  ZRV2_equal_curvature_row(int e, ZRV2_d_node* member, ZRV2_node_list* list, std::uint32_t* pool);
  int row_type() override { return kRowEqualCurvature; }
  // The curvature-mode update; 1 when the mode or the group's scale changed.
  int check_parameter_bounds(zrv2_vector& step, int mode) override;
  void check_equal_curvature() override;

  // Switches the user's constraint between curvature and radius mode and rescales the group's
  // variable (see the source); 1 when anything changed.
  int update_curvature_mode(bool constructing);
  // The interpolation condition of a scalable spline whose parameter stands in for the help
  // parameter; null when none qualifies.
  ZRV2_ic_node* find_pinned_condition();

  ZRV2_ic_node* pinned = nullptr;  // not owned

 protected:
  bool curvature_mode() const override;
  bool parameter_pinned() const override { return pinned != nullptr; }
};

class ZRV2_equal_first_derivative_row : public ZRV2_equal_derivative_row {
 public:
  ZRV2_equal_first_derivative_row(int e, ZRV2_d_node* member, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_equal_derivative_row(e, member, list, pool, quantity::first) {}
  int row_type() override { return kRowEqualFirstDerivative; }
};

class ZRV2_equal_second_derivative_row : public ZRV2_equal_derivative_row {
 public:
  ZRV2_equal_second_derivative_row(int e, ZRV2_d_node* member, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_equal_derivative_row(e, member, list, pool, quantity::second) {}
  int row_type() override { return kRowEqualSecondDerivative; }
};

// The member of an equal-derivative group (kinds DERIV1_DIR, CURVATURE, DERIVATIVE1, DERIVATIVE2 with a
// group node); false for anything else.
bool zrv2_is_equal_derivative_member(ZRV2_d_node* d);
// The row of such a member; null for anything else.
ZRV2_equal_derivative_row* zrv2_make_equal_derivative_row(int first_equation, ZRV2_d_node* member, ZRV2_node_list* list,
                                                          std::uint32_t* mark_pool);

// The parameter rows (fixed or equal, first entry active) of the PARAMETER_VALUE constraints tied to
// the member's help parameter through equal-parameter groups get every entry set to `value`, or are
// deactivated with `code`. Nothing unless the member carries the equal-parameter flag.
void zrv2_propagate_indices_to_parameter_rows(ZRV2_matrix_row* row, ZRV2_d_node* member, std::int32_t value);
void zrv2_propagate_deactivation_to_parameter_rows(ZRV2_matrix_row* row, ZRV2_d_node* member, std::int32_t code);

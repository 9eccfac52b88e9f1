#pragma once
// ZRV2_parametric_row: the row of a distance-like constraint with at least one curve end. Each end
// has a help-parameter record (a curve parameter where the constraint acts); every record that is
// free becomes a solver column and adds a normal condition (the help point is the foot of the
// constraint on its curve). Equations in entry order: the main equation (absent when the main
// equation is dropped), the normal condition of parameter 0, that of parameter 1. The row owns its
// two records; the constraint and the geometries are not owned.

#include <cstdint>
#include <memory>

#include "numeric/derivative_context.h"
#include "numeric/dimension_row.h"
#include "numeric/row_help_parameter.h"

class ZRV2_geometry;
class ZRV2_geometry_scalability;
struct ZRV2_curve_point;

class ZRV2_parametric_row : public ZRV2_dimension_row {
 public:
  // Records for both ends, the initial parameters, the main-equation drop, entries numbered from
  // `first_equation`.
  ZRV2_parametric_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_parametric_row() override;

  // ---- overridden operations ----
  int number_equations(ZRV2_flag& mark, int first) override;
  int number_parameters(int first_column, ZRV2_foa_collector* collector) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  int check_parameter_bounds(zrv2_vector& step, int mode) override;
  double parameter_step_factor(zrv2_vector& step) override;
  void apply_parameter_step(zrv2_vector& step) override;
  int check_alignment() override;
  void limit_parameter_step(zrv2_vector& step) override;
  // Entry 0 against the linear tolerance, entry 1 against the linear one (the angular one with a
  // LINE end), entry 2 against the angular one.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override;
  void mark_parameters_changed() override;
  int row_type() override { return kRowParametric; }
  void report_value(ZRV2_g_node* variable) override;
  ZRV2_row_help_parameter* help_parameter(int index) override;
  ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) override;
  int help_parameter_count() override;
  ZRV2_row_help_parameter* help_parameter_of_node(ZRV2_g_node* node) override;
  int check_parameter_sides(int mode) override;
  void reset_discontinuity_checks() override;
  void fix_parameter_sides() override;
  void finalise_parameters() override;
  int clear_parameter_changed() override;
  int reset_parameter_at_discontinuity() override;
  void check_tangent_side() override;
  int clear_parameter_flag() override;
  void reset_parameter_cache() override;
  void end_solve() override;
  int is_removable(int) override { return 0; }
  void dependence_info(int side_word) override;

  // ---- shared with the tangency rows ----
  ZRV2_row_help_parameter* record(int end) { return end == 0 ? parameter0.get() : parameter1.get(); }
  ZRV2_g_node* end_node(int end) const;
  ZRV2_geometry* end_geometry(int end) const;
  // The context of an end from the subdiagram's record, or the row's own fallback context.
  ZRV2_derivative_context* end_context(int end);
  // The record is held at a corner with no side asked for.
  bool held_open(int end) const;
  // The curve point of the end's record (evaluated from its side on a discontinuity).
  ZRV2_curve_point evaluate(int end);
  // Equation positions: -1 when the equation is absent.
  int main_position() const { return main_dropped != 0 ? -1 : 0; }
  int normal_position(int end) const;
  // The normal-condition residual of `end`'s parameter (0 when held open).
  double normal_condition(int end, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1);
  // Form switches of the normal condition of `end`: parallel form allowed, other end held open.
  void normal_switches(int end, int& parallel, int& other_open) const;
  // The measured main value with the circle-radius adjustments, and the target.
  double main_measure(const ZRV2_curve_point& e0, const ZRV2_curve_point& e1, double* target);
  // Scalability of an end from the record that carries its copy source.
  void fill_scalability(int end, ZRV2_geometry_scalability& out) const;

  std::unique_ptr<ZRV2_row_help_parameter> parameter0;  // record of end 0
  std::unique_ptr<ZRV2_row_help_parameter> parameter1;  // record of end 1
  int second_released = 0;                              // end 1's parameter went to a singular-tangent row
  int main_dropped = 0;                                 // the row carries only normal conditions
  int straight_tangency = 0;  // line tangent to a straight stretch: the main equation is an angle

 protected:
  // The end-tangency measure's Jacobian row (equation 0): both ends' entries and their free curve
  // parameters, with the parameters' step limits.
  void add_end_tangency_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits);
  // Normal-condition rows of the Jacobian (position p, curve end k against the other end).
  void add_normal_condition_jacobian(int end, int row, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                                     zrv2_jacobian_sink jacobian, zrv2_vector& step_limits);
  // The normal condition's entries at the scale column of a set that holds an offset end's root.
  void add_normal_condition_scale_entries(int end, int row, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                                          int parallel, int other_open, zrv2_jacobian_sink jacobian);
  // The main measure's entry at the scale column of the set that holds an offset end's root curve,
  // with that column's step limit from the kernel's step ratio.
  void add_offset_scale_entry(int end, int row, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                              zrv2_jacobian_sink jacobian, zrv2_vector& step_limits);
  // Fallback contexts for ends without a subdiagram record.
  ZRV2_derivative_context own_context_[2];
};

// The main equation's measure of a distance-like constraint at the curve points of its two help-parameter
// records (the angle form for a line along a straight stretch when `straight_tangency`), with the
// circle-radius terms of its alignment, and its target into `target`. 0 for a null constraint.
double zrv2_parametric_main_measure(ZRV2_d_node* d, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                                    const ZRV2_row_help_parameter* r0, const ZRV2_row_help_parameter* r1,
                                    int straight_tangency, double* target);

// 1 when the help parameter on the end link stops for good at a limit of its curve, in `subdiagram`
// (none: outside any; defined with the help-parameter limit questions).
class ZRV2_ap_node;
int zrv2_help_parameter_fix_at_limit(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram);
// Whether the freedom analysis lets the record's parameter take a column: always without a
// collector. With one, the help parameter of the row's constraint at its first end (`first_end` 1)
// or second end is asked through its auxiliary freedom (the help point's record, made on first use,
// or a new freedom in the collector's list when the end has no help point); the freedom is pushed
// on the collector's stack and the answer is 1 unless it is fixed.
int zrv2_number_help_parameter_column(ZRV2_matrix_row* row, ZRV2_row_help_parameter* record, int first_end,
                                      ZRV2_foa_collector* collector);

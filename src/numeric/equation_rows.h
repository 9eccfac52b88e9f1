#pragma once
// Rows of the application's equations over scalar variables: a linear equation (ZRV2_equation_row),
// a non-linear one whose residual and derivatives the application computes (ZRV2_nl_equation_row),
// and an inequality that keeps one variable between bounds and takes part in the system only while
// a bound is violated (ZRV2_inequality_row). Each row has one equation and belongs to its e_node.

#include <cstdint>

#include "numeric/matrix_row.h"

class ZRV2_e_node;
class ZRV2_pcf_node;
class ZRV2_inequality_e_node;
class ZRV2_variable_g_node;
class ZRV2_solve_state;

class ZRV2_equation_row : public ZRV2_matrix_row {
 public:
  // One equation numbered `first_equation`; attached to the e_node's constraint record when it has one.
  ZRV2_equation_row(int first_equation, ZRV2_e_node* e_node_, ZRV2_node_list* list, std::uint32_t* mark_pool);

  // R, scaled to a length (angle equations by the angle scale, rho equations by the solve's size)
  // and by the first recorded variable's parameter scale, at the row's equation number.
  void add_residuals(zrv2_vector& residuals) override;
  // coefficient / rotation scale (x angle scale, / size scale, x size for rho equations) per free
  // variable; an angle variable's step limit is set to rotation scale x pi/8.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // |R| < F x t_a for an equation over angle variables only, else |R| < F x t_l, with F the
  // e_node's tolerance factor.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  // OVER_DEF on the e_node and on its variables that belong to the subdiagram (and on the set a
  // satisfiable driver of such a variable acts in).
  void mark_nodes_solved() override;
  int row_type() override { return kRowEquation; }
  // The value of the variable that satisfies the equation (0 when there is none) goes to the variable.
  void report_value(ZRV2_g_node* variable) override;
  int equal_state() override;
  int is_required(int) override { return 1; }

  // The scaled residual of the row's equation.
  double scaled_residual();

  ZRV2_e_node* e_node = nullptr;  // the owning equation node; not owned

 protected:
  // The unscaled residual (a failing application residual counts as 1.0).
  virtual double raw_residual();
  // The solve state that supplies the angle scale; null when none is reachable.
  ZRV2_solve_state* solve_state();
  // The solve's size (the subdiagram's), 1.0 outside a subdiagram.
  double length_scale();
  // A linear equation with a variable that carries an angle.
  bool is_angular_equation();
};

class ZRV2_nl_equation_row : public ZRV2_equation_row {
 public:
  ZRV2_nl_equation_row(int first_equation, ZRV2_e_node* e_node_, ZRV2_node_list* list, std::uint32_t* mark_pool);

  // The terms' derivatives (from the application or difference quotients) at their columns.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // The symmetric second derivatives of the terms, assigned into the caller's zeroed matrix.
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int* count, int* columns) override;
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int equal_state() override { return 1; }
  int involves_geometry(ZRV2_g_node* node) override;
  int row_type() override { return kRowNlEquation; }

 protected:
  double raw_residual() override;

  // One term's place in the system: its column and weight; 0 when it has none.
  struct term_column {
    int column;
    double weight;
  };
  int column_of_term(std::size_t index, term_column* out, int need_freedoms);
  // A help-parameter term's place: the column of the free record that the row of the term's
  // constraint keeps for it, weighted by 1 / the curve's parameter scale; 0 when it has none.
  int column_of_parameter_term(ZRV2_pcf_node* term, term_column* out);
};

class ZRV2_inequality_row : public ZRV2_nl_equation_row {
 public:
  // Inactive (equation count -1, entry 0), in the inequality list; forced, switch count and last
  // state 0.
  ZRV2_inequality_row(ZRV2_e_node* e_node_, ZRV2_node_list* list, std::uint32_t* mark_pool);

  void set_first_equation(int number) override;
  // +1 above the maximum, -1 below the minimum, else 0, at the variable's column; 1.0 more when
  // the entry stays below the angular resolution.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // Ignores the tolerances: 0 when the inequality's own test fails, else |residual| < its tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void mark_nodes_solved() override;
  void finish_solve() override {}
  int row_type() override { return kRowInequality; }

  // 1 when forced, or beyond a bound by more than the inequality's tolerance (strict).
  int is_violated();
  // Stores the state; 1 when it changed (the switch count grows), else 0 (the count restarts).
  int record_state(int state);
  // 1 when not forced and more than ten consecutive tests changed the state.
  int is_oscillating() const;
  // The row of the other constraint on the inequality's variable when exactly two share it; none
  // for a constraint without a record or with a parametric row. The variable goes to `variable`.
  ZRV2_matrix_row* companion_row(ZRV2_variable_g_node** variable);
  ZRV2_inequality_e_node* inequality() const;

  std::int32_t forced = 0;        // counts as violated (set on an inequality that kept switching)
  std::int32_t switch_count = 0;  // consecutive tests whose result differed from the previous one
  std::int32_t last_state = 0;    // 1 violated, 0 satisfied

 protected:
  double raw_residual() override;
};

// Activation pass over the subdiagram's inequality list, forward from its head, with the `main`
// equations of the main list after set-up: violated inequalities (with their companions) join the
// system behind them, satisfied ones leave it (a satisfied companion, or any on an opening pass,
// moves to the passive list). `total` receives the new equation count. Answers 2 when there are
// fewer than `columns` columns for the equations, else 3 when an inequality oscillates, else 1 when
// a state changed, else 0.
int zrv2_activate_inequalities(ZRV2_subdiagram* subdiagram, int main, int opening, int columns, int* total);

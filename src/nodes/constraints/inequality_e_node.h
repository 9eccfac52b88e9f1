#pragma once
// The equation node of an application inequality (equation type 2): it keeps its one variable
// between an optional minimum and an optional maximum, both read from the application at each use.
// It has no effect while the variable lies within the bounds; the numerical solver keeps it as an
// inequality row and activates it when a bound is reached.

#include <cstdint>

#include "nodes/e_node.h"

class ZRV2_inequality_e_node : public ZRV2_e_node {
 public:
  static constexpr std::int32_t kHasMinimum = 1;
  static constexpr std::int32_t kHasMaximum = 2;

  // Over the application's equation pointer, in `list`, drawing marks from `pool`; the bounds that
  // the application answers are noted and the bound tolerance is the kit's relative tolerance.
  ZRV2_inequality_e_node(void* pointer, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_manager_globals* context);

  // Bounds re-read from the application, then the equation-node reset.
  void reset_for_evaluation(int argument) override;
  // x - max above a maximum (tested first), else min - x below a minimum, else 0; always 1.
  int residual(double* out) override;
  double residual_value() override;
  int equation_unsolved() override { return 0; }
  // Only a variable, and only while the inequality has no term.
  int equation_consistent(ZRV2_g_node* g_node) override;
  using ZRV2_e_node::equation_consistent;
  // Satisfied unless beyond a bound by more than the bound tolerance.
  int check_satisfied(ZRV2_manager_globals* context, int report_mode) override;
  int is_satisfied_or_exempt() override { return 0; }
  // The variable is angle-like (dof_class above 0).
  int has_active_variable() override;
  int is_linear() override { return 0; }
  int is_inequality() override { return 1; }
  // Within the bound tolerance of a bound, or beyond it.
  int bound_active() override;
  // Bound tolerance for the variable's kind; bound mark on every connected equation.
  void activate_bound() override;

  // The application's bounds; 1 when given.
  int maximum_value(double* out) const;
  int minimum_value(double* out) const;
  // +1 above the maximum, -1 below the minimum (maximum tested first), else 0.
  int bound_side(double value) const;
  double tolerance() const { return bound_tolerance; }
  // The value of the term's variable; 0 without a term.
  double variable_value() const;

  std::int32_t bounds = 0;       // bit 0 a minimum exists, bit 1 a maximum exists
  double bound_tolerance = 0.0;  // widens or narrows the bounds in the tests

 private:
  void read_bounds();
};

// Inequality equations: the three tests use the same bounds with different tolerance sides. The
// residual is exact, the satisfaction check widens the interval by the bound tolerance and the
// activity test narrows it (a variable within the tolerance of a bound already counts as at it).

#include "nodes/constraints/inequality_e_node.h"

#include <cmath>

#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry/variable_g_node.h"

// The bounds are read last because both bound queries return 0 while the kit context is unset;
// read any earlier, the equation would look unbounded until the next reset.
ZRV2_inequality_e_node::ZRV2_inequality_e_node(void* pointer, ZRV2_node_list* list, std::uint32_t* pool,
                                               ZRV2_manager_globals* context_)
    : ZRV2_e_node(list, 0.0, pointer) {
  // The application keeps the equation: its type is asked again before a solve, and must come back
  // as an inequality rather than the linear type of a stored constant.
  equation->flags &= static_cast<unsigned char>(~ZRV2_equation::kConstantCached);
  equation->type = ZRV2_equation::kInequality;
  mark_pool = pool;
  set_kit_context(context_);
  bound_tolerance = zrv2_relative_tolerance(context_);
  read_bounds();
}

int ZRV2_inequality_e_node::maximum_value(double* out) const {
  ZRV2_manager_globals* const context = kit_context();
  if (out == nullptr || context == nullptr || equation == nullptr) return 0;
  double v = 0.0;
  // A NaN answer counts as no bound, since every later comparison with it would be false. On
  // failure `out` keeps its old value, so callers test the return value first.
  if (ZRV_inequality_maximum(&v, equation->handle, context) == 0 || std::isnan(v)) return 0;
  *out = v;
  return 1;
}

int ZRV2_inequality_e_node::minimum_value(double* out) const {
  ZRV2_manager_globals* const context = kit_context();
  if (out == nullptr || context == nullptr || equation == nullptr) return 0;
  double v = 0.0;
  if (ZRV_inequality_minimum(&v, equation->handle, context) == 0 || std::isnan(v)) return 0;
  *out = v;
  return 1;
}

// Records only which bounds exist, not their values. The tests ask for the value again, so a
// changed or withdrawn bound takes effect at once, while a newly added one is ignored until the
// next reset sets its bit.
void ZRV2_inequality_e_node::read_bounds() {
  double v = 0.0;
  bounds = 0;
  if (minimum_value(&v) != 0) bounds |= kHasMinimum;
  if (maximum_value(&v) != 0) bounds |= kHasMaximum;
}

void ZRV2_inequality_e_node::reset_for_evaluation(int argument) {
  read_bounds();
  ZRV2_e_node::reset_for_evaluation(argument);
}

double ZRV2_inequality_e_node::variable_value() const {
  // Without a term the tests compare 0 with the bounds as if it were the variable's value.
  return term_count() != 0 ? zrv2_variable_value(term(0)->owner_node()) : 0.0;
}

int ZRV2_inequality_e_node::residual(double* out) {
  if (out == nullptr) return 1;
  const double x = variable_value();
  double max = 0.0;
  double min = 0.0;
  *out = 0.0;
  // The result is a distance and never negative: x = 12 over a maximum of 10 gives 2, and x = 3
  // under a minimum of 5 also gives 2. The side comes from bound_side.
  if ((bounds & kHasMaximum) != 0 && maximum_value(&max) != 0 && x - max > 0.0) {
    *out = x - max;
  } else if ((bounds & kHasMinimum) != 0 && minimum_value(&min) != 0 && min - x > 0.0) {
    *out = min - x;
  }
  return 1;
}

double ZRV2_inequality_e_node::residual_value() {
  double r = 0.0;
  residual(&r);
  return r;
}

int ZRV2_inequality_e_node::equation_consistent(ZRV2_g_node* g_node) {
  return g_node != nullptr && g_node->is_variable() != nullptr && term_count() == 0 ? 1 : 0;
}

int ZRV2_inequality_e_node::check_satisfied(ZRV2_manager_globals*, int) {
  const double x = variable_value();
  const double t = bound_tolerance;
  double max = 0.0;
  double min = 0.0;
  // With a maximum of 10 and a tolerance of 0.01, 10.005 still passes and 10.02 fails.
  if ((bounds & kHasMaximum) != 0 && maximum_value(&max) != 0 && x - max - t > 0.0) return 0;
  if ((bounds & kHasMinimum) != 0 && minimum_value(&min) != 0 && min - t - x > 0.0) return 0;
  return 1;
}

int ZRV2_inequality_e_node::has_active_variable() {
  if (term_count() == 0) return 0;
  ZRV2_g_node* const g = term(0)->owner_node();
  return g != nullptr && g->dof_class() > 0 ? 1 : 0;
}

int ZRV2_inequality_e_node::bound_active() {
  const double x = variable_value();
  const double t = bound_tolerance;
  double max = 0.0;
  double min = 0.0;
  // The tolerance changes sign here: with a maximum of 10 and a tolerance of 0.01, 9.995 is
  // already active. A value can therefore be satisfied and active at once.
  if ((bounds & kHasMaximum) != 0 && maximum_value(&max) != 0 && x - max + t > 0.0) return 1;
  if ((bounds & kHasMinimum) != 0 && minimum_value(&min) != 0 && min + t - x > 0.0) return 1;
  return 0;
}

// Replaces the tolerance set at construction, so later satisfaction and activity tests may use a
// different width. Without a term nothing changes, not even the hold flag.
void ZRV2_inequality_e_node::activate_bound() {
  if (term_count() == 0) return;
  ZRV2_g_node* const g = term(0)->owner_node();
  auto* const variable = g != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g->as_variable()) : nullptr;
  ZRV2_manager_globals* const context = kit_context();
  const double relative = zrv2_relative_tolerance(context);
  ZRV2_solve_state* const state = g != nullptr ? g->solve_state() : nullptr;
  // A missing g_node leaves `variable` null as well, so the size tolerance is only requested with
  // a state taken from a real node.
  bound_tolerance = variable != nullptr && variable->length_valued != 0 ? zrv2_size_tolerance(state) : relative;
  set_hold_flag();
  if (variable != nullptr) variable->mark_bound_equations();
}

// Judges the caller's value, not the variable's, and applies no tolerance: a value exactly on a
// bound gives 0.
int ZRV2_inequality_e_node::bound_side(double value) const {
  double max = 0.0;
  double min = 0.0;
  if ((bounds & kHasMaximum) != 0 && maximum_value(&max) != 0 && value > max) return 1;
  if ((bounds & kHasMinimum) != 0 && minimum_value(&min) != 0 && value < min) return -1;
  return 0;
}

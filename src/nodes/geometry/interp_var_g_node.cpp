/*
 * Keeps the value of a variable node that belongs to an interpolation condition. Construction
 * derives the start value from the condition's target position, and solver increments later change
 * it after division by a scale chosen from the condition's type. Without a condition the start
 * value is 0 and the scale 1.
 */
#include "nodes/geometry/interp_var_g_node.h"

#include <cmath>

#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "splines/ic_node.h"
#include "splines/spline_solver_row.h"
#include "zrv/zrv_enums.h"

ZRV2_interp_var_g_node::ZRV2_interp_var_g_node(ZRV2_node_list* list, ZRV2_ic_node* condition,
                                               ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_)
    : ZRV2_variable_g_node(nullptr, list, nullptr, statistics, context_), interp_condition(condition) {
  owned_outside = 0;
  value_condition = condition;
  // Reads `interp_condition`, which the initializer list has already set.
  load_start_value();
}

double ZRV2_interp_var_g_node::condition_scale() const {
  // The residual scales of the last interpolation solve, which the spline rows read too.
  const int type = interp_condition != nullptr ? interp_condition->type() : -1;
  double s = 1.0;
  if (type == ZRV_BS_ITYPE_CURVATURE) s = zrv2_spline_curvature_scale(context);
  if (type == ZRV_BS_ITYPE_DERIV1_DIR) s = zrv2_spline_angle_scale(context);
  // The result is used as a divisor, so a zero scale is replaced by 1.
  return s != 0.0 ? s : 1.0;
}

void ZRV2_interp_var_g_node::apply_increment(const double* increments, int count) {
  if (increments == nullptr || count < 1) return;
  // Only the first increment is used; with a scale of 4, an increment of 2 raises the value by
  // 0.5.
  set_value(value + increments[0] / condition_scale());
}

void ZRV2_interp_var_g_node::apply_scaled_increment(double increment, double, double) {
  apply_increment(&increment, 1);
}

void ZRV2_interp_var_g_node::load_start_value() {
  if (interp_condition == nullptr) {
    load_stored_value(0.0);
    return;
  }
  ZRV2_vector_2d target;
  interp_condition->position(target, solve_state());
  double v = 0.0;
  switch (interp_condition->type()) {
    case ZRV_BS_ITYPE_DERIV1:
      v = std::hypot(target.x, target.y);
      break;
    case ZRV_BS_ITYPE_DERIV2:
      // For a target of (3, 4) the value is 4 with two v nodes and the length 5 otherwise.
      v = interp_condition->has_two_v_nodes() ? target.y : std::hypot(target.x, target.y);
      break;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      v = target.x;
      break;
    default:
      v = target.x;
      break;
  }
  // A NaN or infinite target component must not become the start value, so 0 replaces it.
  load_stored_value(std::isfinite(v) ? v : 0.0);
}

/*
 * Keeps a conic's rho as a scalar unknown that the solver can read, set and step. The value starts
 * from the conic's own rho, every later write passes through set_value, which clamps it to the
 * conic's range, and a jiggle step is bent to that range before use.
 */
#include "nodes/geometry/rho_variable_g_node.h"

#include "geometry/objects/geometry.h"
#include "nodes/geometry/conic_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The conic's rho range; [0, 1] without a conic geometry.
void rho_range_of(ZRV2_conic_g_node* conic, double& lower, double& upper) {
  lower = 0.0;
  upper = 1.0;
  if (conic == nullptr) return;
  if (ZRV2_geometry* g = conic->get_conic_geometry()) g->conic_rho_range(lower, upper);
}

}  // namespace

ZRV2_rho_variable_g_node::ZRV2_rho_variable_g_node(ZRV2_conic_g_node* conic, void* /*variable*/, ZRV2_node_list* list,
                                                   ZRV2_model_statistics* statistics,
                                                   ZRV2_manager_globals* context_record)
    : ZRV2_variable_g_node(nullptr, list, nullptr, statistics, context_record), conic_node(conic) {
  if (conic != nullptr)
    if (ZRV2_geometry* g = conic->get_conic_geometry()) load_stored_value(g->conic_rho());
}

void ZRV2_rho_variable_g_node::set_rho_value(double v) { set_value(v); }

void ZRV2_rho_variable_g_node::load_start_value() {
  if (conic_node != nullptr)
    if (ZRV2_geometry* g = conic_node->get_conic_geometry()) load_stored_value(g->conic_rho());
}

void ZRV2_rho_variable_g_node::set_value(double new_value, int accumulate, int) {
  // A NaN fails both comparisons below, so without this test it would be stored unclamped.
  if (new_value != new_value) return;  // NaN: keep the old value
  double lower = 0.0, upper = 1.0;
  rho_range_of(conic_node, lower, upper);
  if (new_value < lower) new_value = lower;
  if (new_value > upper) new_value = upper;
  store_value(new_value, accumulate);
}

void ZRV2_rho_variable_g_node::apply_scaled_increment(double increment, double, double value_scale) {
  if (value_scale != 0.0) increment /= value_scale;
  // With value 0.5, increment 2 and value_scale 2 the sum is 1.5, which set_value cuts to 1 in a
  // range of 0 to 1.
  set_value(value + increment);
}

void ZRV2_rho_variable_g_node::limit_jiggle_step(double& step, double scale) {
  ZRV2_geometry* const g = conic_node != nullptr ? conic_node->get_conic_geometry() : nullptr;
  if (g != nullptr && g->conic_type() == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER &&
      g->conic_shape() == ZRV_CONIC_SHAPE_PARABOLA) {
    step = 0.0;
    return;
  }
  // Without a usable scale the step cannot be turned into a rho change, so it stays as given.
  if (scale == 0.0 || scale != scale) return;
  double b = step / scale;
  double lower = 0.0, upper = 1.0;
  rho_range_of(conic_node, lower, upper);
  const double v = value;
  if (v < lower) {
    if (b < 0.0) b = -b;
  } else if (v > upper) {
    if (b > 0.0) b = -b;
  } else if (v + b < lower || v + b > upper) {
    // In a range of 0 to 1, value 0.9, step 0.4 and scale 2 give b = 0.2; 1.1 is outside, so the
    // step becomes -0.4.
    b = -b;
  }
  step = scale * b;
}

// Geometry-node services that the spline computing objects ask of the nodes of interpolation
// conditions: the condition list of a spline, variable values and the sharing test.

#include "nodes/ap_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"

ZRV2_ic_node* ZRV2_g_node::interp_condition_2(int) { return nullptr; }

void ZRV2_g_node::set_variable_value(double value) {
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(as_variable());
  if (variable != nullptr) variable->value = value;
}

int ZRV2_g_node::is_shared_condition_node() {
  const int open = end_links != nullptr ? end_links->active_count : 0;
  const int curve_functions = cf_links != nullptr ? cf_links->total_count : 0;
  return open == 1 && curve_functions == 0 ? 0 : 1;
}

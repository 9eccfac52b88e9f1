/*
 * Tells whether a spline node has a direction condition, with 0 for null and non-spline nodes.
 */
#include "splines/spline_direction.h"

#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"

int zrv2_spline_has_direction_condition(ZRV2_g_node* node) {
  if (node == nullptr || node->is_spline() == 0) return 0;
  ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node);
  return spline != nullptr ? spline->has_derivative_conditions() : 0;
}

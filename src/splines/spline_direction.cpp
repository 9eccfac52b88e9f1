#include "splines/spline_direction.h"

#include "nodes/geometry_node.h"

int zrv2_spline_has_direction_condition(ZRV2_g_node* node) {
  if (node == nullptr || node->is_spline() == 0) return 0;
  // PROVISIONAL: spline interpolation-condition nodes (their types and sizes) are not built; no
  // spline is known to carry a direction condition.
  return 0;
}

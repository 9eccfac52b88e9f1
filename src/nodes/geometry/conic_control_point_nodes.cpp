// The control-point nodes of a conic, as the tests and rules of curve pairs read them.

#include "nodes/geometry/conic_g_node.h"

ZRV2_g_node* ZRV2_conic_g_node::get_control_point_node(int index) {
  if (control_points == nullptr || index < 0 || index >= control_count_) return nullptr;
  return control_points[index];
}

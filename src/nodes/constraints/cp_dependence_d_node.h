#pragma once
// The control-point dependence constraint (kind CP_DEPENDENCE): ties the geometry node of one control
// point (first end) to its spline's node (second end), so that the graph knows the control point
// moves with the spline. No value holder, no application pointer. Lives in the list its creator names.

#include <cstdint>

#include "nodes/d_node.h"

class ZRV2_cp_dependence_d_node : public ZRV2_d_node {
 public:
  // The d_node between the control-point node and the spline node in `list`, with the index.
  ZRV2_cp_dependence_d_node(int index, ZRV2_g_node* control_point, ZRV2_g_node* spline, ZRV2_node_list* list);

  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  int cp_dependence_index() override { return control_point_index; }

  std::int32_t control_point_index;  // 0-based index of the control point in the spline
};

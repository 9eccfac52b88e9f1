/*
 * Sets up the constraint between a control point and its spline as a plain two-ended d_node plus
 * an index, and leaves its data record to a factory function.
 */
#include "debug/foa_factory.h"
#include "nodes/constraints/cp_dependence_d_node.h"

#include "zrv/zrv_enums.h"

ZRV2_cp_dependence_d_node::ZRV2_cp_dependence_d_node(int index, ZRV2_g_node* control_point, ZRV2_g_node* spline,
                                                     ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, control_point, spline, list, CP_DEPENDENCE, nullptr, 0), control_point_index(index) {}

int ZRV2_cp_dependence_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_cp_dependence_record(this, data);
}

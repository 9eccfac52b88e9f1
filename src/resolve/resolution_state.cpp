// The resolution state machine of geometry nodes: classification into queue levels, resolution,
// and the re-queueing of the neighbours of a resolved node.

#include "resolve/resolution_state.h"

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

int ZRV2_g_node::mark_resolved(ZRV2_g_node** node_out, int, int) {
  if (node_out != nullptr) *node_out = this;
  return -1;  // PROVISIONAL: not built yet
}

int ZRV2_g_node::resolve(ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*) {
  return 0;  // PROVISIONAL: not built yet
}

void ZRV2_g_node::on_resolved(int) {}  // PROVISIONAL: not built yet

void ZRV2_g_node::update_neighbours(ZRV2_node_list*) {}  // PROVISIONAL: not built yet

ZRV2_g_node* ZRV2_g_node::requeue_for_resolution(ZRV2_node_list*) {
  return nullptr;  // PROVISIONAL: not built yet
}

void ZRV2_g_node::mark_dimensions_resolved() {}  // PROVISIONAL: not built yet

int ZRV2_g_node::ensure_level_1_value() {
  if (weight_valid == 0) set_solve_value(method_weight());
  return 1;
}

int ZRV2_g_node::level_1_value_negligible() {
  return 0;  // PROVISIONAL: not built yet
}

int ZRV2_g_node::resolvable_at_level_0() {
  return 0;  // PROVISIONAL: not built yet
}

void ZRV2_g_node::requeue_offset_family(ZRV2_node_list*) {}  // PROVISIONAL: not built yet

ZRV2_g_node* ZRV2_g_node::find_unresolved_centre_point(ZRV2_flag&) {
  return nullptr;  // PROVISIONAL: not built yet
}

void ZRV2_g_node::transfer_to_fixed_partner() {}  // PROVISIONAL: not built yet

ZRV2_idimension_system* ZRV2_g_node::get_system_or_move(ZRV2_node_list*, int) {
  return dimension_system();  // PROVISIONAL: not built yet
}

int ZRV2_g_node::radius_input_count() {
  return count_attached_dofs();  // PROVISIONAL: not built yet
}

int ZRV2_g_node::has_unresolved_offset(ZRV2_g_node*) {
  return 0;  // PROVISIONAL: offset node kinds not built; no node has offset nodes
}

int ZRV2_g_node::find_common_set(ZRV2_g_node**, void*, void*) {
  return 0;  // PROVISIONAL: not built yet
}

void zrv2_resolve_complete_equal_groups(ZRV2_stack<ZRV2_h_node>&, ZRV2_node_list*, ZRV2_node_list*) {
  // PROVISIONAL: not built yet
}

void zrv2_drop_unused_inputs(ZRV2_stack<ZRV2_h_node>&) {
  // PROVISIONAL: not built yet
}

// Manager methods named after the interface functions they serve: the equation forms and the
// pointer changes of value nodes.

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/r_node.h"

namespace {

// The node's system stores the pointer; a node outside any system keeps it all the same. A node in a
// system of another manager, or a handle whose node is gone, is refused.
void change_value_node_pointer(const ZRV2_manager* manager, ZRV2_v_node* node, void* pointer) {
  if (node == nullptr || !manager->handles.is_live(node)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) {
    if (system->manager == manager) system->change_v_node_pointer(node, pointer);
  } else {
    node->set_application_pointer(pointer);
  }
}

}  // namespace

ZRV2_e_node* ZRV2_manager::add_e_value(double value) { return add_e(value); }

ZRV2_e_node* ZRV2_manager::add_e_pointer_value(void* pointer, double value) { return add_e(pointer, value); }

int ZRV2_manager::add_v_to_e_value(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable) {
  return add_v_to_e(coefficient, equation, variable);
}

void ZRV2_manager::change_d_pointer(ZRV2_d_node* node, void* pointer) {
  change_value_node_pointer(this, node, pointer);
}

void ZRV2_manager::change_e_pointer(ZRV2_e_node* node, void* pointer) {
  change_value_node_pointer(this, node, pointer);
}

void ZRV2_manager::change_r_pointer(ZRV2_r_node* node, void* pointer) {
  change_value_node_pointer(this, node, pointer);
}

// Text labels of a system's nodes. A label only names the node for the debug dump: attaching one
// leaves the evaluation state alone.

#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"

void ZRV2_idimension_system::set_label(ZRV2_v_node* node, const char* text) {
  if (node != nullptr) node->set_debug_name(text);
}

void ZRV2_idimension_system::set_label(ZRV2_g_node* node, const char* text) {
  if (node != nullptr) node->set_label(text);
}

void ZRV2_idimension_system::set_label(ZRV2_p_node* node, const char* text) {
  if (node != nullptr) node->set_label(text);
}

/*
 * Asks a neighbour for its method and reduces the code to 0 or 1.
 */
#include "resolve/level_services.h"

#include "nodes/geometry_node.h"

int zrv2_node_pending(ZRV2_g_node* node) {
  return node != nullptr && node->find_resolution_method(nullptr, nullptr, 1) != 0 ? 1 : 0;
}

/*
 * Gives a manager, reached through a node's dimension system, its one collection holder and
 * returns the holder's handle.
 */
#include "debug/diagnostic_collection.h"

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_collections.h"
#include "nodes/geometry_node.h"

void* zrv2_install_diagnostic_collection(ZRV2_g_node_collection_sink* sink, ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  ZRV2_idimension_system* const system = node->dimension_system();
  ZRV2_manager* const manager = system != nullptr ? system->manager : nullptr;
  // Tested before the allocation, so a second call returns null and leaves the first holder in
  // place.
  if (manager == nullptr || manager->diagnostic_collection != nullptr) return nullptr;
  manager->diagnostic_collection = new ZRV2_g_node_collection_holder(sink, manager);
  return manager->diagnostic_collection->handle();
}

/*
 * Finds the system owning a node list by asking the list its kind; null or other lists give null.
 */
#include "nodes/list_owner.h"

#include "nodes/typed_node_lists.h"

ZRV2_idimension_system* zrv2_system_of_list(const ZRV2_node_list* list) {
  if (list == nullptr) return nullptr;
  if (const ZRV2_v_node_list* const values = list->as_v_node_list()) return values->owner;
  if (list->is_g_node_list() != 0) return static_cast<const ZRV2_g_node_list*>(list)->system_owner();
  return nullptr;
}

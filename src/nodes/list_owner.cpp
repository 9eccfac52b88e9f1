#include "nodes/list_owner.h"

#include "nodes/typed_node_lists.h"

ZRV2_idimension_system* zrv2_system_of_list(const ZRV2_node_list* list) {
  if (const auto* values = dynamic_cast<const ZRV2_v_node_list*>(list)) return values->owner;
  if (const auto* geometries = dynamic_cast<const ZRV2_g_node_list*>(list)) return geometries->system_owner();
  return nullptr;
}

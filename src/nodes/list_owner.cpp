#include "nodes/list_owner.h"

#include "foundation/memo_cast.h"
#include "nodes/typed_node_lists.h"

ZRV2_idimension_system* zrv2_system_of_list(const ZRV2_node_list* list) {
  if (const auto* values = zrv2_memo_cast<ZRV2_v_node_list>(list)) return values->owner;
  if (const auto* geometries = zrv2_memo_cast<ZRV2_g_node_list>(list)) return geometries->system_owner();
  return nullptr;
}

/*
 * Drains a node list; the loop ends only if erasing unlinks the head.
 */
#include "evaluate/system_lists.h"

void zrv2_erase_all_members(ZRV2_node_list* list) {
  if (list == nullptr) return;
  while (list->head != nullptr) list->head->erase();
}

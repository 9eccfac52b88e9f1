/*
 * Registers a snapshot entry in one of the two slots of its node's snapshot link and withdraws it
 * again, so each slot names at most one entry.
 */
#include "nodes/node_info_cache.h"

#include "nodes/s_node.h"

ZRV2_node_info_cache::ZRV2_node_info_cache(ZRV2_s_node* node_, void* set_, bool second_set, int* context_data_)
    : node(node_), set(set_), context_data(context_data_), second_set_(second_set) {
  if (node == nullptr) return;
  status = node->status;
  saved_status_2 = node->saved_status_2;
  ZRV2_snapshot_link* link = node->snapshot_entries();
  ZRV2_node_info_cache*& slot = second_set ? link->second : link->first;
  if (slot == nullptr) slot = this;
}

ZRV2_node_info_cache::~ZRV2_node_info_cache() {
  if (node == nullptr || node->snapshot_link == nullptr) return;
  ZRV2_node_info_cache*& slot = second_set_ ? node->snapshot_link->second : node->snapshot_link->first;
  // An entry that found the slot taken must leave the holder's pointer alone.
  if (slot == this) slot = nullptr;
}

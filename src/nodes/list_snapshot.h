#pragma once
// Small helpers of the set-up walks: the set kinds, and the members of an intrusive list taken in
// list order before a walk that may add to the list.

#include <vector>

#include "nodes/geometry_node.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/node.h"

inline bool zrv2_is_set_kind(int kind) { return zrv2_kinds::is_set_kind(kind); }

inline std::vector<ZRV2_node*> zrv2_list_members(ZRV2_node_list* list) {
  std::vector<ZRV2_node*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* node = list->head;
  do {
    out.push_back(node);
    node = node->next;
  } while (node != nullptr && node != list->head);
  return out;
}

// The same, each member cast to the list's member class T (the caller knows what the list holds).
// Collected first, so the caller's walk survives members moving out of the list.
template <class T>
std::vector<T*> zrv2_list_members_as(ZRV2_node_list* list) {
  std::vector<T*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* node = list->head;
  do {
    out.push_back(static_cast<T*>(node));
    node = node->next;
  } while (node != nullptr && node != list->head);
  return out;
}

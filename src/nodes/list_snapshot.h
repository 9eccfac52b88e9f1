#pragma once
// Small helpers of the set-up walks: the set kinds, and the members of an intrusive list taken in
// list order before a walk that may add to the list.

#include <utility>
#include <vector>

#include "nodes/geometry_node.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/node.h"
#include "nodes/end_link_walk.h"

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

// The constraints on the node's end links with the link each stands on, in link order. Collected
// first, so the caller may move links to another node while it walks the result. Null node: empty.
inline std::vector<std::pair<ZRV2_d_node*, ZRV2_ap_node*>> zrv2_constraint_links_of(ZRV2_g_node* node) {
  std::vector<std::pair<ZRV2_d_node*, ZRV2_ap_node*>> out;
  if (node == nullptr || node->end_links == nullptr || node->end_links->head == nullptr) return out;
  ZRV2_node* link = node->end_links->head;
  do {
    auto* const ap = static_cast<ZRV2_ap_node*>(link);
    if (ZRV2_d_node* const d = zrv2_walk::constraint_of(ap)) out.emplace_back(d, ap);
    link = link->next;
  } while (link != nullptr && link != node->end_links->head);
  return out;
}

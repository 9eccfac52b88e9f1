#pragma once
// Walks shared by the position-cache and position-reset services: the manager's systems in list
// order, the members of a plain node list, and the variable object behind a variable node. Each
// walk stops after the member that was last when it started, and reads the next member before it
// calls, so a call may take its own member out of the list.

#include "geometry/dimensions/variable.h"
#include "manager/manager.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

namespace zrv2_position_walk {

// Deepest nesting of member lists and duplicate-graph lists a walk follows. Sets of sets and a copy
// set per node stay far below it; a deeper chain can only come from a damaged graph.
constexpr int kNestingBudget = 64;

// Every member of a plain node list, flat, as T.
template <class T, class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  ZRV2_node* const last = n->prev;
  while (n != nullptr) {
    ZRV2_node* const next = n->next;
    const bool done = n == last;
    f(static_cast<T*>(n));
    if (done) break;
    n = next;
  }
}

// Every system of the manager's list, in list order.
template <class F>
void for_each_system(ZRV2_manager* manager, F&& f) {
  for_each_member<ZRV2_idimension_system>(manager != nullptr ? manager->systems : nullptr, f);
}

// The variable object of a variable node; null for any other node.
inline ZRV2_variable* variable_of(ZRV2_g_node* node) {
  ZRV2_g_node* const v = node != nullptr ? node->as_variable() : nullptr;
  return v != nullptr ? static_cast<ZRV2_variable_g_node*>(v)->variable_object() : nullptr;
}

}  // namespace zrv2_position_walk

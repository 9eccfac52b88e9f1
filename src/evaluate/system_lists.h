#pragma once
// Node lists that only a dimension system keeps, beside the typed lists of the node model: the
// pending chirality-change requests, the soft references and lists of component lists. None of them
// owns its members and none knows an owner; the system erases their members when it drops them.

#include "nodes/node.h"

// Pending chirality-change requests (f nodes) of one system.
class ZRV2_f_node_list : public ZRV2_node_list {
 public:
  ZRV2_f_node_list() = default;
  ~ZRV2_f_node_list() override = default;
};

// Soft references of one system; erased whenever the system drops its evaluation cache.
class ZRV2_soft_ref_list : public ZRV2_node_list {
 public:
  ZRV2_soft_ref_list() = default;
  ~ZRV2_soft_ref_list() override = default;
};

// A list whose members are component lists (made by the graph analysis of a system).
class ZRV2_component_list_list : public ZRV2_node_list {
 public:
  ZRV2_component_list_list() = default;
  ~ZRV2_component_list_list() override = default;
};

// Erases every member of the list, head first, until it is empty. Erasing one member may erase
// others of the same list; the loop only ever touches the current head.
void zrv2_erase_all_members(ZRV2_node_list* list);

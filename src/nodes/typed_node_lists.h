#pragma once
// Typed node lists: node lists that know the dimension system owning them.

#include "nodes/node.h"

class ZRV2_idimension_system;

// PROVISIONAL: only the owner link and the list-kind answer that the geometry node needs; the typed
// lists with their counts, list-wide operations and iterators are not built.
class ZRV2_g_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_g_node_list(ZRV2_idimension_system* owner) : owner(owner) {}
  int is_g_node_list() const override { return 1; }

  ZRV2_idimension_system* owner;  // not owned; null for a list outside any system
};

#pragma once
// ZRV2_move_scope: moves a g_node (or the set that holds it, with an offset curve's root) into
// another list for the life of the scope and back to its remembered place at the end. Entering or
// leaving twice is harmless. A stack object of the candidate checks.

class ZRV2_g_node;
class ZRV2_node;
class ZRV2_node_list;

class ZRV2_move_scope {
 public:
  // Remembers the places and enters (a null node or target list: nothing moves).
  ZRV2_move_scope(ZRV2_g_node* node, ZRV2_node_list* target);
  ~ZRV2_move_scope();
  ZRV2_move_scope(const ZRV2_move_scope&) = delete;
  ZRV2_move_scope& operator=(const ZRV2_move_scope&) = delete;

  void enter();
  void leave();

  ZRV2_g_node* node = nullptr;         // the node moved (the set holding the given node)
  ZRV2_node_list* own_list = nullptr;  // where it came from
  ZRV2_node_list* target = nullptr;
  ZRV2_node* successor = nullptr;  // its successor in its own list (null: it was last)
  ZRV2_g_node* root = nullptr;     // an offset curve's root moved along, or null
  ZRV2_node_list* root_list = nullptr;
  ZRV2_node* root_successor = nullptr;
  int active = 0;  // 1 while moved
};

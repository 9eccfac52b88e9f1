// ZRV2_move_scope: a g_node moved into another list for the length of a check.

#include "manager/move_scope.h"

#include "nodes/geometry_node.h"

namespace {

// The member after `node` in its list, or null when it is the last one.
ZRV2_node* successor_of(ZRV2_node* node) {
  ZRV2_node_list* const list = node->owner_list;
  if (list == nullptr || node->next == nullptr || node->next == list->head) return nullptr;
  return node->next;
}

// Moves the node into the list before its successor; without one (it was last) to the end.
void put_back(ZRV2_node* node, ZRV2_node_list* list, ZRV2_node* successor) {
  node->move_to_list(list, successor);
  // Without a position a node joins at the front: turn the circle so that it ends the list.
  if (successor == nullptr && list->head == node && node->next != node) list->head = node->next;
}

}  // namespace

ZRV2_move_scope::ZRV2_move_scope(ZRV2_g_node* node_, ZRV2_node_list* target_) : target(target_) {
  if (node_ == nullptr || target_ == nullptr) return;
  ZRV2_g_node* const set = node_->containing_set(0);
  node = set != nullptr ? set : node_;
  if (!node->is_linked()) {
    node = nullptr;
    return;
  }
  own_list = node->owner_list;
  successor = successor_of(node);
  if (node->is_offset_g_node() != 0) {
    ZRV2_g_node* const r = node->get_offset_root();
    if (r != nullptr && r != node && r->is_linked() && r->owner_list != target) {
      root = r;
      root_list = r->owner_list;
      root_successor = successor_of(r);
    }
  }
  enter();
}

ZRV2_move_scope::~ZRV2_move_scope() { leave(); }

void ZRV2_move_scope::enter() {
  if (active != 0 || node == nullptr || own_list == target) return;
  node->move_to_list(target, nullptr);
  if (root != nullptr) root->move_to_list(target, nullptr);
  active = 1;
}

void ZRV2_move_scope::leave() {
  if (active == 0) return;
  // Back in the reverse order of entering, each before its remembered successor.
  if (root != nullptr) put_back(root, root_list, root_successor);
  put_back(node, own_list, successor);
  active = 0;
}

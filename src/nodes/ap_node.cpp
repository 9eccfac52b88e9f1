#include "nodes/ap_node.h"

#include <cstddef>
#include <vector>

#include "nodes/v_node.h"

ZRV2_ap_node::ZRV2_ap_node(ZRV2_v_node* linked, ZRV2_ap_node_list* list, std::uint32_t* pool)
    : ZRV2_node(list, pool, nullptr), linked_node(linked) {
  if (list != nullptr) {
    ++list->active_count;
    ++list->total_count;
  }
}

ZRV2_ap_node_list* ZRV2_ap_node::link_list() const { return static_cast<ZRV2_ap_node_list*>(owner_list); }

void* ZRV2_ap_node::owner() const {
  ZRV2_ap_node_list* const list = link_list();
  return list != nullptr ? list->owner : nullptr;
}

void ZRV2_ap_node::erase() {
  if (ZRV2_ap_node_list* const list = link_list(); list != nullptr && is_linked()) {
    if (inactive == 0) --list->active_count;
    --list->total_count;
  }
  ZRV2_node::erase();
}

int ZRV2_ap_node::get_id() const { return linked_node != nullptr ? linked_node->get_id() : 0; }

int ZRV2_ap_node::compare(ZRV2_node* other) {
  auto* const link = dynamic_cast<ZRV2_ap_node*>(other);
  if (link == nullptr || linked_node == nullptr || link->linked_node == nullptr) return 0;
  return linked_node->compare(link->linked_node);
}

void ZRV2_ap_node::activate() {
  if (inactive == 0) return;
  move_to_front();
  inactive = 0;
  if (ZRV2_ap_node_list* const list = link_list()) ++list->active_count;
}

void ZRV2_ap_node::deactivate() {
  if (inactive != 0) return;
  move_to_back();
  inactive = 1;
  if (ZRV2_ap_node_list* const list = link_list()) --list->active_count;
}

void ZRV2_ap_node::move_to_link_list(ZRV2_ap_node_list* target) {
  if (target == nullptr) return;
  ZRV2_ap_node_list* const old_list = is_linked() ? link_list() : nullptr;
  if (old_list != nullptr) {
    --old_list->total_count;
    if (inactive == 0) --old_list->active_count;
  }
  // Through the front, and on to the back for an inactive link, so the active links stay first.
  move_to_list(target, nullptr);
  if (target == old_list) move_to_front();
  if (inactive != 0) {
    move_to_back();
  } else {
    ++target->active_count;
  }
  ++target->total_count;
}

void ZRV2_ap_node_list::activate_all() {
  if (head == nullptr) return;
  std::vector<ZRV2_ap_node*> members;
  ZRV2_node* node = head;
  do {
    members.push_back(static_cast<ZRV2_ap_node*>(node));
    node = node->next;
  } while (node != head);
  for (std::size_t i = members.size(); i-- > 0;) members[i]->activate();
}

void ZRV2_ap_node_list::activate_all_and_sort(std::uint32_t* pool, int mode) {
  activate_all();
  sort(pool, mode);
}

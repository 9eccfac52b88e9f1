// Member links of an equality-group node: the leader link and the count of open members.

#include "nodes/constraints/equal_group_members.h"

#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "zrv/zrv_enums.h"

ZRV2_hes_node* zrv2_equal_group_last_member(ZRV2_g_node* node) {
  ZRV2_g_node* const as_group = node != nullptr ? node->as_equal_size() : nullptr;
  if (as_group == nullptr) return nullptr;
  auto* const group = static_cast<ZRV2_equal_size*>(as_group);
  // The open count must be zero, so a leader appears only after the last member link has been
  // closed. Callers have to expect null during solving.
  if (group->solution_choice == -1 || group->status == UNRESOLVED || group->open_count() != 0) return nullptr;
  ZRV2_hes_node* const last = group->last_member_link();
  if (last == nullptr) return nullptr;
  if (ZRV2_equal_d_node* const member = last->member()) {
    ZRV2_h_node* const a = member->first_link();
    ZRV2_h_node* const b = member->second_link();
    // Two active or two inactive end links both pass, and so does a member lacking one of its
    // links.
    if (a != nullptr && b != nullptr && a->is_active() != b->is_active()) return nullptr;
  }
  return last;
}

// Zero also results for a group whose links are all closed, so it does not prove that there is no
// group.
int zrv2_equal_group_open_count(ZRV2_d_node* member) {
  ZRV2_g_node* const node = member != nullptr ? member->get_equal_group_node() : nullptr;
  ZRV2_g_node* const as_group = node != nullptr ? node->as_equal_size() : nullptr;
  return as_group != nullptr ? static_cast<ZRV2_equal_size*>(as_group)->open_count() : 0;
}

#pragma once
// The members of an equality group in the order of its member list, read once before any release
// changes the list; at most as many as the list counts.

#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"

namespace zrv2_group_walk {

inline ZRV2_equal_size* group_of_member(ZRV2_d_node* member) {
  ZRV2_g_node* const g = member != nullptr ? member->get_equal_group_owner() : nullptr;
  return g != nullptr && g->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}

inline std::vector<ZRV2_d_node*> members_in_order(ZRV2_d_node* member) {
  std::vector<ZRV2_d_node*> out;
  ZRV2_equal_size* const group = group_of_member(member);
  if (group == nullptr) return out;
  const int bound = group->member_count();
  out.reserve(bound > 0 ? static_cast<std::size_t>(bound) : 0u);
  ZRV2_hes_node* link = group->first_member_link();
  for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link))
    if (ZRV2_d_node* const m = link->member()) out.push_back(m);
  return out;
}

}  // namespace zrv2_group_walk

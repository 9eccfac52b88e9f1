#pragma once
// The high-level constraint list of the profile component inside one dimension system. Its members
// are d nodes that the profile component owns; the list keeps its system as owner like the
// system's own d lists, and never owns its members.

#include "nodes/typed_node_lists.h"

// PROVISIONAL: the profile component's own flag clearing and its list-wide reset are not built;
// the list clears flags and resets its members as an ordinary d-node list does.
class ZRV2_high_level_hxb_d_node_list : public ZRV2_d_node_list {
 public:
  explicit ZRV2_high_level_hxb_d_node_list(ZRV2_idimension_system* owner_ = nullptr) : ZRV2_d_node_list(owner_) {}
  ~ZRV2_high_level_hxb_d_node_list() override = default;
};

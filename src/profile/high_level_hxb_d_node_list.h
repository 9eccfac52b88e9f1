#pragma once
// The high-level constraint list of the profile component inside one dimension system. Its members
// are d nodes that the profile component owns; the list keeps its system as owner like the
// system's own d lists, and never owns its members. The evaluation phases apply their per-member
// operations (preparation, reset, refresh, status report, save and commit, flag clearing) to it in
// list order as to any d-node list; the two status settings below are its own.

#include "nodes/typed_node_lists.h"

class ZRV2_high_level_hxb_d_node_list : public ZRV2_d_node_list {
 public:
  explicit ZRV2_high_level_hxb_d_node_list(ZRV2_idimension_system* owner_ = nullptr) : ZRV2_d_node_list(owner_) {}
  ~ZRV2_high_level_hxb_d_node_list() override = default;

  // Every member's status becomes UNKNOWN (15), in list order.
  void set_members_unknown();
  // Every member's status becomes NOT_RESOLVABLE (2), in list order.
  void set_members_not_resolvable();
};

#pragma once
// Node status snapshots: a set of entries, one per status node, each holding the node's statuses as
// they were when the entry was made. A first set is later written into the nodes' saved copies
// (restore_all), a second set re-applied to their current statuses (reapply_all). The set owns its
// entries; an entry and its node disconnect each other through the node's snapshot link, so either
// may go first. Entries whose node is gone are skipped and make the set operations answer false.

#include <cstdint>

#include "foundation/containers/ptr_array.h"
#include "nodes/node_info_cache.h"

class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_p_node;
class ZRV2_node_info_snapshot;

// Entry of a geometry node: its public status, underdefined flags and their second saved copies.
class ZRV2_g_node_info_cache : public ZRV2_node_info_cache {
 public:
  // The context data is always the address of the node's kit context info_cache_counter (null
  // without a kit context); the argument is ignored.
  ZRV2_g_node_info_cache(ZRV2_g_node* node, ZRV2_node_info_snapshot* set, int* context_data);
  // Saved copies := the snapshot (current -> first copy, second copy -> second copy) for the
  // internal and public statuses and the underdefined flags.
  bool restore_saved() override;
  // Public-status merge with the snapshot, underdefined flags := snapshot, then set_status.
  bool reapply() override;

  std::int32_t public_status = 0;
  std::int32_t public_status_saved_2 = 0;
  std::int32_t underdefined_flags = -1;
  std::int32_t underdefined_flags_saved_2 = -1;
};

// Entry of a value node: its public status and second saved public status.
class ZRV2_v_node_info_cache : public ZRV2_node_info_cache {
 public:
  ZRV2_v_node_info_cache(ZRV2_v_node* node, ZRV2_node_info_snapshot* set, int* context_data);
  bool restore_saved() override;
  // merge_public_status with the snapshot, then set_status.
  bool reapply() override;

  std::int32_t public_status = 0;
  std::int32_t saved_public_status_2 = 0;
};

// Entry of a parameter node: its public status and second saved public status.
class ZRV2_p_node_info_cache : public ZRV2_node_info_cache {
 public:
  ZRV2_p_node_info_cache(ZRV2_p_node* node, ZRV2_node_info_snapshot* set, int* context_data);
  bool restore_saved() override;
  // public status := snapshot, then set_status.
  bool reapply() override;

  std::int32_t public_status = 0;
  std::int32_t public_status_saved_2 = 0;
};

// A snapshot set, owned by the manager (its first or second set).
class ZRV2_node_info_snapshot {
 public:
  explicit ZRV2_node_info_snapshot(bool second_set);
  // Deletes every entry (disconnecting the nodes still alive), then the array.
  ~ZRV2_node_info_snapshot();
  ZRV2_node_info_snapshot(const ZRV2_node_info_snapshot&) = delete;
  ZRV2_node_info_snapshot& operator=(const ZRV2_node_info_snapshot&) = delete;

  // Makes the entry of the node's kind (geometry, value, parameter: asked in that order). False for
  // a null node, a node that already has an entry in a set of this kind, or a node of no such kind.
  bool add_node(ZRV2_s_node* node, int* context_data);
  // restore_saved on every entry whose node is alive; true only when every entry has a node.
  bool restore_all();
  // reapply on every entry whose node is alive; true only when every entry has a node.
  bool reapply_all();

  int entry_count() const { return entries.size(); }
  // Entry i in order of addition; null outside 0 .. entry_count() - 1.
  ZRV2_node_info_cache* entry(int i) const { return static_cast<ZRV2_node_info_cache*>(entries.at(i)); }

  std::uint8_t is_second_set;  // 0 first set, 1 second set
  ZRV2_ptr_array entries;      // owned ZRV2_node_info_cache entries, in order of addition
};

#pragma once
// ZRV2_node_info_cache: one entry of a node status snapshot set. It points at its status node and
// the node points back through its snapshot link, so that whichever goes first disconnects the
// other. The kinds (geometry, value, parameter entries) add the public data they copy.

#include <cstdint>

class ZRV2_s_node;

class ZRV2_node_info_cache {
 public:
  // Records the node and copies its status and second saved status; takes the node's slot for its
  // set (first or second, by `second_set`) unless that slot is already taken. A null node makes a
  // disconnected entry.
  ZRV2_node_info_cache(ZRV2_s_node* node, void* set, bool second_set, int* context_data);
  // Clears the node's slot when this entry still holds it.
  virtual ~ZRV2_node_info_cache();
  ZRV2_node_info_cache(const ZRV2_node_info_cache&) = delete;
  ZRV2_node_info_cache& operator=(const ZRV2_node_info_cache&) = delete;

  // Writes the snapshot into the node's saved copies; false when the node is gone.
  virtual bool restore_saved() = 0;
  // Re-applies the snapshot to the node's current statuses; false when the node is gone.
  virtual bool reapply() = 0;

  bool is_second_set() const { return second_set_; }

  ZRV2_s_node* node;                 // null once the node is gone
  void* set;                         // the snapshot set the entry belongs to
  std::int32_t status = 15;          // the node's status when the snapshot was taken
  std::int32_t saved_status_2 = 15;  // the node's second saved status then
  int* context_data;                 // the context's info_cache_counter word

 private:
  bool second_set_;
};

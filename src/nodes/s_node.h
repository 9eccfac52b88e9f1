#pragma once
// ZRV2_s_node: base of the nodes that carry a solving state (geometry, value and parameter nodes):
// the internal status (ZRV2_node_status_e, UNKNOWN at creation), two saved copies of it for change
// detection and undo, and the node's link into the node status snapshots.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_idimension_system;
class ZRV2_all_connected_data;
class ZRV2_all_connected_search;
class ZRV2_ap_node;
class ZRV2_node_info_cache;
class ZRV2_handle_registry;

// A node's entries in the two snapshot sets; owned by the node, the entries by their sets.
struct ZRV2_snapshot_link {
  ZRV2_node_info_cache* first = nullptr;   // entry in a first set
  ZRV2_node_info_cache* second = nullptr;  // entry in a second set
};

class ZRV2_s_node : public ZRV2_node {
 public:
  explicit ZRV2_s_node(std::uint32_t* pool = nullptr);
  ZRV2_s_node(ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before = nullptr);
  // Disconnects the node's snapshot entries (their node becomes null) and frees the link record.
  ~ZRV2_s_node() override;

  ZRV2_s_node* as_s_node() override { return this; }

  // status := the given value; the flag is not used here.
  void set_status(int status, int flag) override;

  // A set geometry node's member list; null otherwise.
  virtual ZRV2_node_list* member_list() { return nullptr; }
  // A geometry node's list of parameter nodes (help points); null otherwise.
  virtual ZRV2_node_list* help_point_list() { return nullptr; }
  // The dimension system that owns the node.
  virtual ZRV2_idimension_system* dimension_system() = 0;
  // saved_status := saved_status_2 := status; true.
  virtual bool save_status();
  // Writes the current status into the first-set snapshot entry while both of that entry's status
  // fields still hold UNKNOWN or UNRESOLVED (when `write_snapshot` is set), then saves the status as
  // save_status does. Returns the status.
  virtual int commit_status(int write_snapshot);
  // One step of a graph search: the node kind offers its neighbours to the strategy (whose visitor
  // decides); nothing in the base. `via` is the link the search came by (may be null).
  virtual int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via);
  // The search step of a node with no neighbours to offer: 1 (nothing to expand) when the search's
  // stop test rejects the node or the node carries the search's mark; else the node is marked and
  // noted, and the answer is 0 when the search accepts it, 1 otherwise. 1 for a null search or one
  // whose mark holds no bit. `via` is the end link the search came by.
  int visit_without_neighbours(ZRV2_all_connected_data* search, ZRV2_ap_node* via);
  virtual bool is_geometry_node() const { return false; }
  virtual bool is_p_node() const { return false; }
  virtual bool is_v_node() const { return false; }
  virtual bool is_d_node() const { return false; }

  // True when status is RESOLVED, WELL_DEF, UNDER_DEF, PRUNED or REDUNDANT.
  bool has_resolved_status() const;
  // Internal status := NON_ALGEBRAIC.
  void clear_status() { status = 0; }
  // The link record, created on first need.
  ZRV2_snapshot_link* snapshot_entries();
  // Enters the node in its manager's first snapshot set, when the manager keeps one and the node has
  // no first-set entry yet, with the address of the kit context's info_cache_counter. Node
  // constructors call it once the node can answer dimension_system.
  void register_info_cache();

  std::int32_t status;                          // internal status (ZRV2_node_status_e)
  std::int32_t saved_status;                    // first saved copy
  std::int32_t saved_status_2;                  // second saved copy
  ZRV2_snapshot_link* snapshot_link = nullptr;  // owned; null until the node enters a snapshot
  // The manager's record of handles when the node was handed to the application (the node leaves it
  // when destroyed); null otherwise. Not owned.
  ZRV2_handle_registry* handle_registry = nullptr;
};

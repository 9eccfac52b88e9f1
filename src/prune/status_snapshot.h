#pragma once
// The node-state snapshot of one compute call: the resolved geometry of a dimension system (set
// members and help points included) with its internal statuses, change states, split flags and
// modified bits; the end links of that geometry with their active states; the constraints that
// depend on it; and the statuses of every value node of the system's constraint, radius and equation
// lists. A staged compute pass restores it between its stages, so each stage starts from the states
// that resolution left. Lives on the caller's frame for one call; it points at nodes it does not
// own, which must outlive it. Its two tables are lent by the system's spare snapshot and handed back
// when it ends, so a compute call reuses the storage of the last one instead of allocating afresh.

#include <cstddef>
#include <cstdint>
#include <vector>

class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_ap_node;

class ZRV2_node_state_snapshot {
 public:
  ZRV2_node_state_snapshot() = default;
  // Hands the tables back to the system that lent them.
  ~ZRV2_node_state_snapshot();
  ZRV2_node_state_snapshot(const ZRV2_node_state_snapshot&) = delete;
  ZRV2_node_state_snapshot& operator=(const ZRV2_node_state_snapshot&) = delete;

  // Records every g_node of the system's resolved list (members included) with the help points,
  // end links and dependent constraints of each, then the value nodes of the application's and
  // internal constraint lists, both radius lists and both equation lists. A null system records
  // nothing. Replaces an earlier capture.
  void capture(ZRV2_idimension_system* system);
  // Writes every recorded state back: statuses (g_nodes also their under-definition flags, change
  // states, split flags and modified bit), and every recorded end link back to active or inactive.
  void restore();

  std::size_t node_count() const { return nodes_.size(); }
  std::size_t link_count() const { return links_.size(); }

 private:
  struct node_entry {
    ZRV2_s_node* node;
    ZRV2_g_node* geometry;  // the node as a g_node; null for help points and value nodes
    std::int32_t status;
    std::int32_t underdefined_flags;
    std::int32_t change_states[4];
    bool split;
    bool modified;  // bit 0 of the node's flags
  };
  struct link_entry {
    ZRV2_ap_node* link;
    bool active;
  };
  void record_geometry(ZRV2_g_node* g);
  void record_plain(ZRV2_s_node* node);
  void record_list(ZRV2_node_list* list);

  static constexpr std::size_t kFirstEntries = 16;  // room a first capture reserves in each table

  std::vector<node_entry> nodes_;
  std::vector<link_entry> links_;
  ZRV2_idimension_system* lender_ = nullptr;  // whose spare tables this snapshot holds; not owned
};

// The name the compute driver's declarations use for the same record.
class ZRV2_status_snapshot : public ZRV2_node_state_snapshot {};

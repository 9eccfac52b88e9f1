#pragma once
// The status snapshot of one compute call: the resolved geometry of a dimension system (set members
// and help points included) with its internal statuses and under-definition flags, and the end links
// of that geometry with their active states. A staged compute pass restores it between its stages, so
// each stage starts from the statuses that resolution left. Lives on the caller's frame for one call;
// it points at nodes it does not own, which must outlive it.

#include <cstdint>
#include <vector>

class ZRV2_idimension_system;
class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_ap_node;

class ZRV2_status_snapshot {
 public:
  ZRV2_status_snapshot() = default;
  ZRV2_status_snapshot(const ZRV2_status_snapshot&) = delete;
  ZRV2_status_snapshot& operator=(const ZRV2_status_snapshot&) = delete;

  // Records every g_node of the system's resolved list (members included), the help points of each
  // and the end links of each. A null system records nothing. Replaces an earlier capture.
  void capture(ZRV2_idimension_system* system);
  // Sets every recorded node back to its recorded status (g_nodes also to their under-definition
  // flags) and every recorded end link back to active or inactive as it was.
  void restore();

  std::size_t node_count() const { return nodes_.size(); }
  std::size_t link_count() const { return links_.size(); }

 private:
  struct node_entry {
    ZRV2_s_node* node;
    ZRV2_g_node* geometry;             // the node as a g_node; null for a help point
    std::int32_t status;
    std::int32_t underdefined_flags;
  };
  struct link_entry {
    ZRV2_ap_node* link;
    bool active;
  };
  void record_geometry(ZRV2_g_node* g);

  std::vector<node_entry> nodes_;
  std::vector<link_entry> links_;
};

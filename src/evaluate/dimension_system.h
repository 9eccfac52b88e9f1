#pragma once
// The dimension system of one partition: owner of the typed node lists of its geometry, its counts
// record and the link to the manager whose counters number the nodes.

#include "evaluate/model_statistics.h"

class ZRV2_manager;
class ZRV2_node_list;

// PROVISIONAL: only the manager link and the counts record that the geometry node needs; the
// evaluation driver defines the system with its typed lists, resolution queues and evaluation state.
class ZRV2_idimension_system {
 public:
  explicit ZRV2_idimension_system(ZRV2_manager* manager) : manager(manager) {}
  ZRV2_idimension_system(const ZRV2_idimension_system&) = delete;
  ZRV2_idimension_system& operator=(const ZRV2_idimension_system&) = delete;

  ZRV2_manager* manager;          // not owned
  ZRV2_model_statistics counts;   // the record every geometry node of the system points to
  // PROVISIONAL: the list in which the kit makes its internal constraints; set by whoever owns the
  // system's lists (null: internal constraints cannot be made).
  ZRV2_node_list* kit_made_list = nullptr;
};

/*
 * Maintains the solving status of a node, its two saved copies and its tie to the status
 * snapshots. Registration creates the link record and offers the node to the manager's first
 * snapshot set; a commit can then carry the status into that entry, and destruction cuts the ties
 * from both sides. The node owns the link record but not the entries it points to.
 */
#include "nodes/s_node.h"

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/handle_registry.h"
#include "manager/manager.h"
#include "nodes/node_info_cache.h"
#include "nodes/status_snapshots.h"
#include "nodes/node_status.h"
#include "zrv/zrv_enums.h"

ZRV2_s_node::ZRV2_s_node(std::uint32_t* pool)
    : ZRV2_node(pool), status(UNKNOWN), saved_status(UNKNOWN), saved_status_2(UNKNOWN) {}

ZRV2_s_node::ZRV2_s_node(ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before)
    : ZRV2_node(list, pool, before), status(UNKNOWN), saved_status(UNKNOWN), saved_status_2(UNKNOWN) {}

ZRV2_s_node::~ZRV2_s_node() {
  // From here on the node is no longer a geometry node (its class mark goes as its vtable would).
  node_class &= static_cast<std::uint8_t>(~kGeometryNodeClass);
  if (handle_registry != nullptr) handle_registry->forget(this);
  if (snapshot_link == nullptr) return;
  // The entries belong to their sets and stay allocated, so their pointers back to this node are
  // cleared before the link record is deleted. Otherwise they would point at a destroyed node.
  if (snapshot_link->first != nullptr) snapshot_link->first->node = nullptr;
  if (snapshot_link->second != nullptr) snapshot_link->second->node = nullptr;
  delete snapshot_link;
  snapshot_link = nullptr;
}

void ZRV2_s_node::set_status(int new_status, int) { status = new_status; }

bool ZRV2_s_node::save_status() {
  saved_status = status;
  saved_status_2 = status;
  return true;
}

int ZRV2_s_node::commit_status(int write_snapshot) {
  if (write_snapshot != 0 && snapshot_link != nullptr && snapshot_link->first != nullptr) {
    ZRV2_node_info_cache* const entry = snapshot_link->first;
    // A status already recorded in the entry is kept. If both fields are UNKNOWN and the node is
    // WELL_DEF, both become WELL_DEF; a later commit with UNDER_DEF leaves them alone and updates
    // just the node's saved copies.
    const auto unset = [](int s) { return s == UNKNOWN || s == UNRESOLVED; };
    if (unset(entry->status) && unset(entry->saved_status_2)) {
      entry->status = status;
      entry->saved_status_2 = status;
    }
  }
  saved_status = status;
  saved_status_2 = status;
  return status;
}

int ZRV2_s_node::visit_connected(ZRV2_all_connected_search*, ZRV2_ap_node*) { return 0; }

// A range test, so it depends on the order of the enumerators: a status value inserted between
// RESOLVED and REDUNDANT would count as resolved.
bool ZRV2_s_node::has_resolved_status() const { return status >= RESOLVED && status <= REDUNDANT; }

ZRV2_snapshot_link* ZRV2_s_node::snapshot_entries() {
  if (snapshot_link == nullptr) snapshot_link = new ZRV2_snapshot_link();
  return snapshot_link;
}

void ZRV2_s_node::register_info_cache() {
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr || system->manager == nullptr) return;
  ZRV2_node_info_snapshot* const set = system->manager->g_collection_0;
  if (set == nullptr) return;
  // Makes a repeated call harmless: a node that already has a first-set entry is not added again.
  if (snapshot_link != nullptr && snapshot_link->first != nullptr) return;
  snapshot_entries();
  ZRV2_manager_globals* const context = system->manager->context;
  set->add_node(this, context != nullptr ? &context->info_cache_counter : nullptr);
}

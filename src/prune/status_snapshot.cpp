#include "prune/status_snapshot.h"

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/resolved_leave_count.h"
#include "nodes/s_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"

void ZRV2_node_state_snapshot::record_plain(ZRV2_s_node* node) {
  if (node == nullptr) return;
  nodes_.push_back({node, nullptr, node->status, 0, {0, 0, 0, 0}, false, false});
}

void ZRV2_node_state_snapshot::record_list(ZRV2_node_list* list) {
  if (list == nullptr || list->head == nullptr) return;
  // The walk stops after the member that was last at its start (no count first).
  ZRV2_node* const last = list->tail();
  for (ZRV2_node* node = list->head; node != nullptr; node = node == last ? nullptr : node->next)
    record_plain(static_cast<ZRV2_s_node*>(node));
}

void ZRV2_node_state_snapshot::record_geometry(ZRV2_g_node* g) {
  node_entry entry{g,
                   g,
                   g->status,
                   g->underdefined_flags,
                   {0, 0, 0, 0},
                   g->split_flag_set() != 0,
                   (g->flags & ZRV2_g_node::kModifiedFlag) != 0};
  for (int i = 0; i < 4; ++i) entry.change_states[i] = zrv2_change_state_at(g, i);
  nodes_.push_back(entry);
  record_list(g->help_point_list());
  if (g->end_links != nullptr && g->end_links->head != nullptr) {
    ZRV2_node* const last = g->end_links->tail();
    for (ZRV2_node* node = g->end_links->head; node != nullptr; node = node == last ? nullptr : node->next) {
      ZRV2_ap_node* const link = static_cast<ZRV2_ap_node*>(node);
      links_.push_back({link, link->is_active()});
    }
  }
  if (const zrv2_pointer_set* const dependents = g->dependency_record()) {
    for (int i = 0; i < dependents->constraint_count; ++i) record_plain(dependents->constraint_at(i));
  }
}

ZRV2_node_state_snapshot::~ZRV2_node_state_snapshot() {
  if (lender_ == nullptr) return;
  // Kept only when larger than what the spare holds now (a nested capture may have lent it again).
  ZRV2_node_state_snapshot& spare = lender_->snapshot_spare;
  if (spare.nodes_.capacity() < nodes_.capacity()) spare.nodes_.swap(nodes_);
  if (spare.links_.capacity() < links_.capacity()) spare.links_.swap(links_);
  spare.nodes_.clear();
  spare.links_.clear();
}

void ZRV2_node_state_snapshot::capture(ZRV2_idimension_system* system) {
  if (system != nullptr && lender_ == nullptr && &system->snapshot_spare != this) {
    lender_ = system;
    nodes_.swap(system->snapshot_spare.nodes_);
    links_.swap(system->snapshot_spare.links_);
  }
  nodes_.clear();
  links_.clear();
  if (system == nullptr) return;
  // A first capture starts with room for a small sketch, so that it does not grow step by step.
  if (nodes_.capacity() == 0) nodes_.reserve(kFirstEntries);
  if (links_.capacity() == 0) links_.reserve(kFirstEntries);
  system->resolved_list.for_each_deep([this](ZRV2_g_node* g) { record_geometry(g); });
  record_list(&system->d_list);
  record_list(&system->internal_d_list);
  record_list(&system->r_list);
  record_list(&system->internal_r_list);
  record_list(&system->e_list);
  record_list(&system->internal_e_list);
}

void ZRV2_node_state_snapshot::restore() {
  for (const node_entry& entry : nodes_) {
    zrv2_note_status_write(entry.node->status, entry.status);
    entry.node->status = entry.status;
    ZRV2_g_node* const g = entry.geometry;
    if (g == nullptr) continue;
    g->underdefined_flags = entry.underdefined_flags;
    for (int i = 0; i < 4; ++i) g->change_states[i] = entry.change_states[i];
    if (entry.split != (g->split_flag_set() != 0)) {
      if (entry.split) g->set_split_flag();
      else g->clear_split_flag();
    }
    g->flags = entry.modified ? (g->flags | ZRV2_g_node::kModifiedFlag) : (g->flags & ~ZRV2_g_node::kModifiedFlag);
  }
  // Activating moves a link to the front of its list and deactivating to the back; the entries hold
  // the links themselves, so the order of the calls does not matter.
  for (const link_entry& entry : links_) {
    if (entry.active == entry.link->is_active()) continue;
    if (entry.active) entry.link->activate();
    else entry.link->deactivate();
  }
}

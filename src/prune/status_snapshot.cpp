#include "prune/status_snapshot.h"

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/s_node.h"
#include "nodes/typed_node_lists.h"

void ZRV2_status_snapshot::record_geometry(ZRV2_g_node* g) {
  nodes_.push_back({g, g, g->status, g->underdefined_flags});
  if (ZRV2_node_list* help_points = g->help_point_list(); help_points != nullptr && help_points->head != nullptr) {
    ZRV2_node* node = help_points->head;
    for (int remaining = help_points->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
      ZRV2_s_node* const p = static_cast<ZRV2_s_node*>(node);
      nodes_.push_back({p, nullptr, p->status, 0});
    }
  }
  if (g->end_links != nullptr && g->end_links->head != nullptr) {
    ZRV2_node* node = g->end_links->head;
    for (int remaining = g->end_links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
      ZRV2_ap_node* const link = static_cast<ZRV2_ap_node*>(node);
      links_.push_back({link, link->is_active()});
    }
  }
}

void ZRV2_status_snapshot::capture(ZRV2_idimension_system* system) {
  nodes_.clear();
  links_.clear();
  if (system == nullptr) return;
  // PROVISIONAL: the two further kinds of dependent records that the over-definition pass attaches
  // to resolved geometry are not built; none are captured.
  system->resolved_list.for_each_deep([this](ZRV2_g_node* g) { record_geometry(g); });
}

void ZRV2_status_snapshot::restore() {
  for (const node_entry& entry : nodes_) {
    entry.node->status = entry.status;
    if (entry.geometry != nullptr) entry.geometry->underdefined_flags = entry.underdefined_flags;
  }
  // Activating moves a link to the front of its list and deactivating to the back; the entries hold
  // the links themselves, so the order of the calls does not matter.
  for (const link_entry& entry : links_) {
    if (entry.active == entry.link->is_active()) continue;
    if (entry.active)
      entry.link->activate();
    else
      entry.link->deactivate();
  }
}

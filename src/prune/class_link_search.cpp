// Look-ups of a constraint between a node and an identity class.

#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/class_link_search.h"

// The search stops at the first link that matches the class. With the inactive test set, an
// inactive match answers null even if an active one follows.
ZRV2_h_node* zrv2_find_link_to_class(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* node, int inactive_test) {
  if (node == nullptr || node->identity_class <= 0) return nullptr;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr || far->identity_class != node->identity_class) continue;
    if (inactive_test != 0 && !link->is_active()) return nullptr;
    return link;
  }
  return nullptr;
}

ZRV2_h_node* zrv2_find_constraint_to_class(ZRV2_g_node* node, ZRV2_g_node* other, int kind) {
  if (node == nullptr || other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kind(kind, links);
  // The inactive test is off here, so the link returned may be inactive and the caller must check
  // it where that matters.
  return zrv2_find_link_to_class(links, other, 0);
}

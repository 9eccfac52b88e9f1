#pragma once
// Small steps shared by the non-rigid set code: walking a node's end links and value links, the
// constraint behind a link, and the constraint classes that member walks pass over.

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace zrv2_sets {

// A constraint the solver added itself (flag bit 1): never an outside constraint of a set.
inline bool is_flagged(const ZRV2_d_node* d) { return d != nullptr && d->test_flag(ZRV2_d_node::kHeld); }

// A PARAMETER_VALUE constraint that ties the help parameter of a CURVE_LENGTH constraint on one of
// its ends (the CURVE_LENGTH carries the tied-help-parameter bit 0x20).
bool is_curve_length_parameter_value(ZRV2_d_node* d);

// Passed over by the member walks of the sets: flagged, or a curve-length PARAMETER_VALUE.
inline bool is_skipped(ZRV2_d_node* d) { return d == nullptr || is_flagged(d) || is_curve_length_parameter_value(d); }

// Every member of the set, in list order (the member list may not change during the walk).
template <class F>
void for_each_member(ZRV2_g_node* set, F&& f) {
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* node = members->head;
  do {
    ZRV2_node* const next = node->next;
    f(static_cast<ZRV2_g_node*>(node));
    if (next == members->head) break;
    node = next;
  } while (node != nullptr);
}

// Active (open) constraint links of a node, in list order.
template <class F>
void for_open_links(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_active_links<ZRV2_h_node>(g->end_links, f);
}

// Every constraint link of a node, in list order.
template <class F>
void for_all_links(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_all_links<ZRV2_h_node>(g->end_links, f);
}

// Active radius and help-node links of a node.
template <class F>
void for_open_value_links(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_active_links<ZRV2_ap_node>(static_cast<ZRV2_ap_node_list*>(g->r_links), f);
}

int member_count(ZRV2_g_node* set);
// The help parameter of the link's constraint at the link's own end is driven (its parameter node
// exists and is not free). False for a null link or an end without a parameter node.
bool help_parameter_driven(ZRV2_h_node* link);
// Public kind: every kind but the internal ones.
using zrv2_node_reads::is_public;

}  // namespace zrv2_sets

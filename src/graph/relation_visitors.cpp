/*
 * Decides how two searches move through the constraint graph. One crosses the constraints of a
 * relation and pushes the links that lead out of it; the other chains PARALLEL and PERPENDICULAR
 * constraints until it reaches its target. Both answer 1 to cross a link and 0 to stop.
 */
#include "graph/relation_visitors.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

// ---- Bonds leaving one relation ----

int ZRV2_collect_bonds_on_set::follow_end_link(ZRV2_h_node* link) {
  if (!link->is_active() || link->partner == nullptr || !link->partner->is_active()) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // With relation_index 3 the mask is 8: relation_bits 10 is crossed, 5 is pushed. The range test
  // keeps the shift defined; an index outside 0 to 31 crosses nothing.
  if (relation_index >= 0 && relation_index < 32 && (d->relation_bits & (1u << relation_index)) != 0) return 1;
  if (result != nullptr) result->push(link);
  return 0;
}

// ---- Perpendicularity search ----

ZRV2_find_perpendicular_data::ZRV2_find_perpendicular_data(ZRV2_g_node* target_)
    : ZRV2_all_connected_data(zrv2_walk::pool_of(target_)), target(target_) {}

int ZRV2_find_perpendicular_data::accept_g_node(ZRV2_g_node* node) {
  if (node == target) {
    found = 1;
    return 0;
  }
  if (node->containing_set(0) == nullptr) return 1;
  if (target != nullptr && (node->same_direction_class(target) != 0 || node->opposite_direction_class(target) != 0))
    return 1;
  return 0;
}

int ZRV2_find_perpendicular_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->is_renormalise() != 0) return 0;
  const bool both_active = link->is_active() && link->partner != nullptr && link->partner->is_active();
  // A held constraint is followed even when its links are inactive.
  if (!d->test_flag(ZRV2_d_node::kHeld) && !both_active) return 0;
  return d->kind == PARALLEL || d->kind == PERPENDICULAR ? 1 : 0;
}

ZRV2_g_node* ZRV2_find_perpendicular_data::renormalise_partner(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->kind != PERPENDICULAR) return nullptr;
  ZRV2_d_node* const q = d->get_renormalised_node_2();
  if (q == nullptr) return nullptr;
  // The partner is entered at the matching end: second for second, otherwise first.
  return link == d->second_link() ? q->second_end_node() : q->first_end_node();
}

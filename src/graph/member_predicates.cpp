/*
 * Tells whether an equality member between two points is matched by an ordinary distance between
 * the same places, by walking the constraints on the first point.
 */
#include "graph/member_predicates.h"

#include "nodes/end_link_walk.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

bool zrv2_member_has_plain_distance(ZRV2_d_node* member) {
  if (member == nullptr) return false;
  ZRV2_g_node* const a = member->first_end_node();
  ZRV2_g_node* const b = member->second_end_node();
  if (a == nullptr || b == nullptr || a->kind() != kGKindPoint || b->kind() != kGKindPoint) return false;
  if (a->end_links == nullptr) return false;
  bool found = false;
  // Returning from the lambda ends one link, not the walk, hence the found test.
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const d = constraint_of(link);
    // The member itself may hang on this list and must not count as its own match.
    if (d == nullptr || d == member || d->kind != DISTANCE) return;
    if (d->get_equal_group_node() != nullptr || d->proxy != nullptr || d->has_variable_link() != 0 ||
        d->test_flag(ZRV2_d_node::kRigidDimension))
      return;
    ZRV2_g_node* const other = far_node(link);
    if (other == nullptr || other->kind() != kGKindPoint) return;
    if (other == b || zrv2_walk::same_identity_class(other, b)) found = true;
  });
  return found;
}

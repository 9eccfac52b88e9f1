// The equal-parameter partner of a curve link, for the follow step of a one-link placement.

#include "sets/equal_parameter_follow.h"

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

namespace {

// In the group of `member`, the first end link of the first member that ties a POINT through two
// active end links; null when none does. The member list is circular: the walk stops at its head.
ZRV2_h_node* point_member_link(ZRV2_d_node* member) {
  ZRV2_g_node* const owner = member->get_equal_group_owner();
  auto* const group = owner != nullptr ? static_cast<ZRV2_equal_size*>(owner->as_equal_size()) : nullptr;
  if (group == nullptr) return nullptr;
  for (ZRV2_hes_node* m = group->first_member_link(); m != nullptr; m = group->next_member_link(m)) {
    ZRV2_d_node* const c = m->member();
    if (c == nullptr) continue;
    ZRV2_h_node* const first = c->first_link();
    ZRV2_h_node* const second = c->second_link();
    if (first == nullptr || second == nullptr || !first->is_active() || !second->is_active()) continue;
    ZRV2_g_node* const end = second->owner_node();
    if (end != nullptr && end->kind() == kGKindPoint) return first;
  }
  return nullptr;
}

}  // namespace

ZRV2_h_node* zrv2_equal_parameter_follow_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const moved = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  if (d == nullptr || moved == nullptr || far == nullptr || moved->end_links == nullptr) return nullptr;
  if (moved->kind() == kGKindPoint || !d->test_flag(ZRV2_d_node::kParameterValueMember)) return nullptr;
  ZRV2_geometry* const curve = far->geometry_object();
  if (curve == nullptr || curve->reference_kind() != 3 || far->identity_class <= 0) return nullptr;
  // The open links are the first active_count links of the list; the count bounds the walk.
  ZRV2_node* l = moved->end_links->head;
  for (int i = 0; l != nullptr && i < moved->end_links->active_count; ++i, l = l->next) {
    ZRV2_d_node* const member = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(l));
    if (member == nullptr || !zrv2_is_equal_parameter_value_member(member)) continue;
    ZRV2_h_node* const first = member->first_link();
    ZRV2_g_node* const first_owner = first != nullptr ? first->owner_node() : nullptr;
    if (first_owner == nullptr || first_owner->identity_class != far->identity_class) continue;
    if (ZRV2_h_node* const found = point_member_link(member)) return found;
  }
  return nullptr;
}

/*
 * Supplies the decisions of a graph search that spreads one status code from a geometry node. In
 * the follow and enter methods, 1 lets the search continue through the given link or group and 0
 * stops it there. Where a status is lowered, that happens in the same call, before the search
 * moves on.
 */
#include "graph/not_consistent_data.h"

#include "graph/change_regions.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"

namespace {

// Resolving group kind of a resolved set.
constexpr int kResolvedSetGroup = 5;

}  // namespace

int ZRV2_not_consistent_data::accept_g_node(ZRV2_g_node* node) {
  // A variable takes the code and lowers the constraint that drives it.
  if (node != nullptr && node->is_variable() != nullptr) zrv2_set_not_consistent_status(node, code);
  return 1;
}

// Other kinds of resolving group are neither lowered nor entered.
int ZRV2_not_consistent_data::follow_resolving_group(ZRV2_g_node* node) {
  ZRV2_g_node* const group = node != nullptr ? node->resolving_owner : nullptr;
  if (group == nullptr || node->resolving_group_kind() != kResolvedSetGroup) return 0;
  zrv2_set_not_consistent_status(group, code);
  return 1;
}

int ZRV2_not_consistent_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const group = d != nullptr ? d->get_equal_group_node() : nullptr;
  if (group == nullptr) return 0;
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(group);
  // In a group of d1, d2 and d3, arriving by d1 or d2 lowers and enters the group; arriving by d3,
  // the last, does neither.
  if (last == nullptr || static_cast<ZRV2_d_node*>(last->member()) == d) return 0;
  group->lower_status(code);
  return 1;
}

int ZRV2_not_consistent_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  if (v == nullptr) return 0;
  if (link->is_active()) {
    v->lower_status(code);
    return 1;
  }
  // The inactive link may be crossed, but the status of its constraint is not lowered.
  ZRV2_d_node* const d = v->to_d_node();
  return d != nullptr && d->is_renormalise() != 0 && d->renormalise_mode() != 0 ? 1 : 0;
}

int ZRV2_not_consistent_data::follow_r_node(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active() || link->node() == nullptr) return 0;
  link->node()->lower_status(code);
  return 1;
}

// The reverse of the test for cf links: an active link stops here and an inactive one is followed.
int ZRV2_not_consistent_data::follow_variable(ZRV2_ap_node* link) {
  return link != nullptr && !link->is_active() ? 1 : 0;
}

int ZRV2_not_consistent_data::follow_cf_node(ZRV2_ap_node* link) {
  return link != nullptr && link->is_active() ? 1 : 0;
}

ZRV2_g_node* ZRV2_not_consistent_data::renormalise_partner(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  // The hop runs one way, from a constraint of mode 0 to a partner of non-zero mode.
  if (d == nullptr || d->renormalise_mode() != 0) return nullptr;
  ZRV2_d_node* const q = d->get_renormalised_node_2();
  return q != nullptr && q->renormalise_mode() != 0 ? q->first_end_node() : nullptr;
}

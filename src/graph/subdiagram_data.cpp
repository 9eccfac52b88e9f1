#include "graph/subdiagram_data.h"

#include "graph/all_connected_search.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

bool is_settled(const ZRV2_s_node* node) { return node->status == RESOLVED || node->status == 0; }

// A scalable or uni-scalable set takes a DISTANCE, CURVE_LENGTH or DIRECTED_DISTANCE between two of
// its members as its own scaling dimension; a rigid set never does.
bool is_internal_scale_dimension(ZRV2_g_node* set, ZRV2_d_node* d) {
  if (set == nullptr || (set->kind() != kGKindScalableSet && set->kind() != kGKindUniScalableSet)) return false;
  if (d->kind != DISTANCE && d->kind != CURVE_LENGTH && d->kind != DIRECTED_DISTANCE) return false;
  return zrv2_owning_set(d->first_end_node()) == set && zrv2_owning_set(d->second_end_node()) == set;
}

}  // namespace

ZRV2_subdiagram_data::ZRV2_subdiagram_data(int local_, std::uint32_t* pool)
    : ZRV2_all_connected_data(pool), local(local_), constraint_mark(pool) {}

int ZRV2_subdiagram_data::accept_g_node(ZRV2_g_node* node) {
  if (is_settled(node)) return 1;
  // An equality group is collected where the walk enters it (enter_equal_group), once.
  if (node->as_equal_size() != nullptr) return 1;
  if (node->is_fixed_or_frozen() != 0) {
    boundary.push(node);
    return 0;
  }
  if (node->as_variable() != nullptr) {
    ZRV2_d_node* const driving = zrv2_variable_driving_d_node(node);
    if (driving != nullptr && driving->is_satisfiable() != 0) {
      boundary.push(node);
      return 1;
    }
  }
  if (node->containing_set(0) == nullptr) geometry.push(node);
  zrv2_walk::for_active_links<ZRV2_ap_node>(node->r_links, [&](ZRV2_ap_node* link) {
    if (ZRV2_v_node* const r = link->node()) values.push(r);
  });
  return 1;
}

int ZRV2_subdiagram_data::follow_end_link(ZRV2_h_node* link) {
  if (!link->is_active() || link->partner == nullptr || !link->partner->is_active()) return 0;
  ZRV2_g_node* const own = link->owner_node();
  ZRV2_g_node* const partner = link->partner->owner_node();
  ZRV2_d_node* const d = constraint_of(link);
  if (own == nullptr || partner == nullptr || d == nullptr) return 0;
  if (is_settled(own)) return 1;
  if (d->test_flag(ZRV2_d_node::kHeld)) return 0;
  if (d->is_within_one_set() != 0 && d->kind != PARAMETER_VALUE &&
      !is_internal_scale_dimension(zrv2_owning_set(own), d))
    return 0;
  if (own->status == UNRESOLVED && partner->status == RESOLVED) return 1;
  // The constraint is collected from its first end when both ends are in the region.
  if (partner->is_fixed_or_frozen() == 0 && is_marked(partner) && link != d->first_link()) return 1;
  if (constraint_mark.is_marked(d)) return 1;
  constraint_mark.mark(d);
  if (d->is_renormalise() != 0) {
    renormalise.push(d);
  } else {
    values.push(d);
  }
  return 1;
}

int ZRV2_subdiagram_data::accept_e_node(ZRV2_e_node* node) {
  if (!is_settled(node)) values.push(node);
  return 1;
}

int ZRV2_subdiagram_data::follow_variable(ZRV2_ap_node* link) { return link != nullptr && link->is_active() ? 1 : 0; }
int ZRV2_subdiagram_data::follow_cf_node(ZRV2_ap_node* link) { return link != nullptr && link->is_active() ? 1 : 0; }

int ZRV2_subdiagram_data::follow_split_source(ZRV2_g_node* node) {
  return local != 0 && node->containing_set(0) == nullptr ? 1 : 0;
}

int ZRV2_subdiagram_data::follow_attached_node(ZRV2_g_node* node) {
  return local != 0 && node->containing_set(0) == nullptr ? 1 : 0;
}

ZRV2_g_node* ZRV2_subdiagram_data::renormalise_partner(ZRV2_h_node* link) {
  if (local == 0) return nullptr;
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_d_node* const q = d != nullptr ? d->get_renormalised_node_2() : nullptr;
  if (q == nullptr || d->is_renormalise_within_set() != 0 || q->is_renormalise_within_set() != 0) return nullptr;
  return link == d->first_link() ? q->first_end_node() : q->second_end_node();
}

int ZRV2_subdiagram_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const group = d != nullptr ? d->get_equal_group_node() : nullptr;
  // Every member crossed offers the group again; its mark tells the first offer, and the group is
  // one record however many of its members the subdiagram holds.
  if (group != nullptr && group->status != RESOLVED && !is_marked(group)) geometry.push(group);
  return 1;
}

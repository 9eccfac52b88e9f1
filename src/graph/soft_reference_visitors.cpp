/*
 * Numbers the nodes of a connected region with an order value, gathers the anchors that bound it,
 * and later sets the numbers back to 0. The anchoring visitor turns back at each anchor it
 * records, either on accepting a node or already at the link leading to it. The reset visitor has
 * no anchor test and crosses every end link. Both refuse variable and equation links whose owner
 * is a variable node.
 */
#include "graph/soft_reference_visitors.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/derivative_kinds.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/anchor_pair_record.h"
#include "splines/spline_direction.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

bool is_anchor(ZRV2_g_node* g) { return g->is_fixed_or_frozen() != 0 || g->is_spline_periodic() != 0; }

}  // namespace

bool zrv2_link_of_variable(const ZRV2_ap_node* link) {
  ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
  return owner != nullptr && owner->as_variable() != nullptr;
}

// ---- Anchoring search ----

ZRV2_soft_reference_data::ZRV2_soft_reference_data(int keep_angular, int order_value_, ZRV2_flag& visit_mark)
    : ZRV2_all_connected_data(visit_mark),
      order_value(order_value_),
      skip_angular(keep_angular == 0 ? 1 : 0),
      anchors(new ZRV2_anchor_pair_record) {}

ZRV2_soft_reference_data::~ZRV2_soft_reference_data() { delete anchors; }

int ZRV2_soft_reference_data::accept_g_node(ZRV2_g_node* node) {
  // Set before the anchor test, so an anchor accepted here carries the number too, although the
  // walk does not expand it.
  node->order_number = order_value;
  if (is_anchor(node)) {
    anchors->record(node, nullptr);
    return 0;
  }
  return 1;
}

int ZRV2_soft_reference_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // Size relations and resolving dependences are refused before any anchor test, so nothing beyond
  // them is recorded.
  if (d->is_size_relation() != 0 || d->kind == RESOLVING_DEPENDENCE) return 0;
  if (skip_angular != 0 && (d->is_angular() != 0 || d->kind == PATT2D_EQ_LINK)) return 0;
  if (link->partner == nullptr) return 0;
  ZRV2_g_node* const far = link->partner->owner_solving_node();
  // The solving node of the far end is tested first, then the end node itself, as the two may
  // differ. An anchor found here is recorded without being entered, so this step gives it no order
  // number.
  if (far != nullptr && is_anchor(far)) {
    anchors->record(far, nullptr);
    return 0;
  }
  ZRV2_g_node* const m = link->partner->owner_node();
  if (m == nullptr) return 0;
  if (m->is_fixed_or_frozen() != 0) {
    anchors->record(m, nullptr);
    return 0;
  }
  if (m->as_interp_var_g_node() != nullptr) {
    ZRV2_g_node* const own = link->owner_node();
    // An interpolation variable is not entered in either case. The anchor record is closed only
    // when angular constraints are being followed and the near node is a spline with a direction
    // condition.
    if (skip_angular == 0 && own != nullptr && zrv2_spline_has_direction_condition(own) != 0) anchors->close();
    return 0;
  }
  if (zrv2_is_derivative_kind(d->kind)) {  // the far end of a derivative tie is an anchor
    anchors->record(m, nullptr);
    return 0;
  }
  return 1;
}

int ZRV2_soft_reference_data::follow_variable(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }
int ZRV2_soft_reference_data::follow_cf_node(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }

int ZRV2_soft_reference_data::follow_split_source(ZRV2_g_node* node) {
  ZRV2_g_node* const original = node->get_split_original();
  // Only a fixed or frozen original stops the walk here; a missing one lets it continue.
  if (original != nullptr && original->is_fixed_or_frozen() != 0) {
    anchors->record(original, nullptr);
    return 0;
  }
  return 1;
}

// ---- Order-word reset ----

int ZRV2_reset_int_data::accept_g_node(ZRV2_g_node* node) {
  node->order_number = 0;
  return 1;
}

int ZRV2_reset_int_data::follow_variable(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }
int ZRV2_reset_int_data::follow_cf_node(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }

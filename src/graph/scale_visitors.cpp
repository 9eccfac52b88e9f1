/*
 * Steers walks over a connected region: a nonzero return lets the walk go on through a node or
 * link, 0 turns it back there. Three visitors build on a shared base that refuses angular
 * constraints. One rescales members in place, one gathers counts and an ok flag that its caller
 * reads after the walk, and one stamps an owner on the nodes it accepts. The last two also refuse
 * inactive links, split sources and attached nodes, some of which the scaling can cross.
 */
#include "graph/scale_visitors.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

int split_answer(ZRV2_g_node* node) { return node != nullptr ? node->split_flag_set() : 0; }

bool is_angular_link(const ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && d->is_angular() != 0;
}

}  // namespace

// ---- Base ----

int ZRV2_scale_base::follow_end_link(ZRV2_h_node* link) {
  if (zrv2_walk::both_links_inactive(link) && (scale == nullptr || link->node() != scale->constraint)) return 0;
  // A link without a constraint node counts as not angular and is crossed here, while the
  // candidate search refuses it.
  return is_angular_link(link) ? 0 : 1;
}

int ZRV2_scale_base::follow_split_source(ZRV2_g_node* node) { return split_answer(node); }
int ZRV2_scale_base::follow_attached_node(ZRV2_g_node* node) { return split_answer(node); }

// ---- Scaling of the members ----

ZRV2_scale_data::ZRV2_scale_data(const ZRV2_scale_record& scale_, ZRV2_g_node* set_node, std::uint32_t* pool)
    : ZRV2_scale_base(pool, nullptr), record(scale_) {
  // The base is built before the record member exists, so it gets null and the pointer is set
  // here. It points into this object and is valid only while the visitor stays in place.
  scale = &record;
  const double tolerance = zrv2_relative_tolerance(set_node != nullptr ? set_node->context : nullptr);
  unit = record.is_unit(tolerance) ? 1 : 0;
}

int ZRV2_scale_data::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED || node->is_offset_g_node() != 0) return 0;
  const int kind = node->kind();
  if (kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic) return 0;
  // With a unit factor the walk still goes on, but geometry and variables keep their exact values.
  if (unit != 0) return 1;
  if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(node)) {
    ZRV2_d_node* const driving = zrv2_variable_driving_d_node(node);
    // A variable driving an angle keeps its value, since uniform scaling preserves angles.
    // Otherwise it is treated as a length: with factor 2, 5 becomes 10.
    if (driving == nullptr || driving->is_angular_value() == 0) variable->value *= record.factor;
    return 1;
  }
  if (zrv2_is_internal_kind(kind)) return 1;
  record.scale_geometry(node->geometry_object(), 1);
  return 1;
}

int ZRV2_scale_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (ZRV2_g_node* const group = d != nullptr ? d->get_equal_group_node() : nullptr) group->scale_value(record.factor);
  return 1;
}

// ---- Scalable-set candidate search ----

int ZRV2_scalable_search::accept_g_node(ZRV2_g_node* node) {
  // Once 0, the flag stays 0. The node is accepted regardless, so rejection alone does not end the
  // walk; is_stopped decides that.
  ok = ok != 0 && node->is_scalable_candidate() != 0 ? 1 : 0;
  return 1;
}

int ZRV2_scalable_search::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  if (d->kind == PATTERN) {
    // Noted ahead of the activity test, so an inactive pattern link also sets the reference; a
    // later linear pattern replaces it.
    ZRV2_g_node* const pattern = zrv2_link_pattern_node(link);
    if (pattern != nullptr && pattern->kind() == kGKindLinearPattern) linear_pattern_reference = pattern;
  }
  if (!link->is_active() || d->is_angular() != 0 || d->is_loop_spoke() != 0) return 0;
  // These links are crossed without counting. Comparing with the last dimension keeps one met
  // twice in a row from counting twice: A, A, B gives 2.
  if (ok == 0 || d->is_satisfied_or_exempt() != 0 || d == last_dimension) return 1;
  ++dimension_count;
  last_dimension = d;
  double value = 0.0;
  ZRV2_g_node* const own = link->owner_node();
  const double linear = zrv2_linear_resolution(own != nullptr ? own->context : nullptr);
  if (d->measure_value(&value) != 0 && std::fabs(value) < linear) ok = 0;
  return 1;
}

int ZRV2_scalable_search::follow_r_node(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active()) return 0;
  ZRV2_v_node* const r = link->node();
  ZRV2_g_node* const owner = link->owner_node();
  if (r == nullptr || owner == nullptr) return 0;
  if (owner->kind() == kGKindCircularPattern || ok == 0 || r->is_satisfied_or_exempt() != 0) return 1;
  radius_count += r->equation_count();
  last_radius = r;
  // A radius may add no equations. If the total is still 0, a distinct original that is itself a
  // candidate makes it 1.
  if (radius_count == 0) {
    ZRV2_g_node* const original = owner->get_original();
    if (original != nullptr && original != owner && original->is_scalable_candidate() != 0) ++radius_count;
  }
  return 1;
}

int ZRV2_scalable_search::accept_e_node(ZRV2_e_node* node) {
  ok = ok != 0 && node->is_satisfied_or_exempt() != 0 ? 1 : 0;
  return 1;
}

int ZRV2_scalable_search::follow_equal_group_member(ZRV2_ap_node* link) {
  return link != nullptr && link->is_active() ? 1 : 0;
}

// ---- Tie to the scalable compound node ----

int ZRV2_scalable_set_computing_object::accept_g_node(ZRV2_g_node* node) {
  node->resolving_owner = scalable_node;
  return 1;
}

int ZRV2_scalable_set_computing_object::follow_end_link(ZRV2_h_node* link) {
  return link->is_active() && !is_angular_link(link) ? 1 : 0;
}

int ZRV2_scalable_set_computing_object::follow_equal_group_member(ZRV2_ap_node* link) {
  return link != nullptr && link->is_active() ? 1 : 0;
}

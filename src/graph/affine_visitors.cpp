/*
 * Supplies the accept and follow answers for walks over an affine set. The base reads the three
 * defining constraints from the affine node once, at construction, and its subclasses map the
 * members, mark them changed or mark them failed as the walk reaches them. Their effects are made
 * inside the hooks, so the follow answers decide how far the changes spread. The tie and search
 * visitors stand outside that base and follow active links only.
 */
#include "graph/affine_visitors.h"

#include <cstdlib>
#include <utility>

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

int split_answer(ZRV2_g_node* node) { return node != nullptr ? node->split_flag_set() : 0; }

// A null affine node leaves all three slots null, and is_defining then answers false for every
// constraint.
void take_defining(ZRV2_g_node* affine_node, ZRV2_d_node* (&defining)[3]) {
  if (affine_node == nullptr) return;
  for (int i = 0; i < 3; ++i) defining[i] = affine_node->affine_defining_constraint(i);
}

}  // namespace

// ---- Base ----

ZRV2_affine_base::ZRV2_affine_base(ZRV2_g_node* affine_node_, std::uint32_t* pool)
    : ZRV2_all_connected_data(pool), affine_node(affine_node_) {
  take_defining(affine_node, defining);
}

ZRV2_affine_base::ZRV2_affine_base(ZRV2_g_node* affine_node_, ZRV2_flag& visit_mark)
    : ZRV2_all_connected_data(visit_mark), affine_node(affine_node_) {
  take_defining(affine_node, defining);
}

// The null test comes first because a null d would otherwise match an empty slot.
bool ZRV2_affine_base::is_defining(const ZRV2_d_node* d) const {
  return d != nullptr && (d == defining[0] || d == defining[1] || d == defining[2]);
}

int ZRV2_affine_base::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // Tested before activity and value, so a defining constraint is crossed even if it is inactive
  // or has a value.
  if (is_defining(d)) return 1;
  if (zrv2_walk::both_links_inactive(link)) return 0;
  return zrv2_is_valued_kind(d->kind) == 0 ? 1 : 0;
}

int ZRV2_affine_base::follow_lowering(ZRV2_h_node* link, int status) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // Crossed without being lowered and without looking at the partner; ZRV2_affine_failed handles
  // defining constraints differently.
  if (is_defining(d)) return 1;
  if (zrv2_walk::both_links_inactive(link) || zrv2_is_valued_kind(d->kind) != 0) return 0;
  ZRV2_g_node* const partner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
  if (partner == nullptr || partner->status == RESOLVED) return 0;
  // Reached only for an active, valueless constraint whose far node is not RESOLVED, so
  // constraints into placed geometry keep their status.
  d->lower_status(status);
  return 1;
}

int ZRV2_affine_base::follow_split_source(ZRV2_g_node* node) { return split_answer(node); }
int ZRV2_affine_base::follow_attached_node(ZRV2_g_node* node) { return split_answer(node); }

// ---- Map of the members ----

ZRV2_affine_data::ZRV2_affine_data(const ZRV2_affine_map& map_, ZRV2_g_node* affine_node_)
    : ZRV2_affine_base(affine_node_, zrv2_walk::pool_of(affine_node_)),
      map(map_),
      identity(map_.is_identity() ? 1 : 0) {}

// RESOLVED nodes end the walk. Internal nodes and kinds other than point and line are passed
// through unmapped, so members behind them are still reached.
int ZRV2_affine_data::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED) return 0;
  if (identity != 0 || zrv2_is_internal_kind(node->kind())) return 1;
  if (node->kind() == kGKindPoint || node->kind() == kGKindLine) map.apply_to_geometry(node->geometry_object(), 1);
  return 1;
}

// ---- NOT_CHANGED and failed marks ----

ZRV2_affine_not_changed::ZRV2_affine_not_changed(ZRV2_g_node* affine_node_, ZRV2_flag* extra_)
    : ZRV2_affine_base(affine_node_, zrv2_walk::pool_of(affine_node_)), extra(extra_) {}

int ZRV2_affine_not_changed::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED) return 0;
  if (extra != nullptr) {
    node->mark_changed(1);
    extra->mark(node);
  } else {
    node->mark_changed(0);
  }
  return 1;
}

int ZRV2_affine_not_changed::follow_end_link(ZRV2_h_node* link) { return follow_lowering(link, NOT_CHANGED); }

ZRV2_affine_failed::ZRV2_affine_failed(ZRV2_g_node* affine_node_, std::uint32_t* pool)
    : ZRV2_affine_base(affine_node_, pool) {}

int ZRV2_affine_failed::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED) return 0;
  // Lowered, never raised: a node the split left NON_ALGEBRAIC stays so.
  node->lower_status(UNRESOLVED);
  node->reset_current_transform(1);
  return 1;
}

int ZRV2_affine_failed::follow_end_link(ZRV2_h_node* link) {
  // The defining constraints are crossed like the valueless ones, towards an end not placed yet, and
  // lowered too: a failed claim leaves them to be resolved another way.
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // The activity and value tests are waived for a defining constraint, but the partner test below
  // still applies to it.
  if (!is_defining(d) && (zrv2_walk::both_links_inactive(link) || zrv2_is_valued_kind(d->kind) != 0)) return 0;
  ZRV2_g_node* const partner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
  if (partner == nullptr || partner->status == RESOLVED) return 0;
  d->lower_status(UNRESOLVED);
  return 1;
}

// ---- Tie to the affine compound node ----

int ZRV2_affine_set_computing_object::accept_g_node(ZRV2_g_node* node) {
  // A node with a status above UNRESOLVED keeps its present owner and is not expanded.
  if (node->status > UNRESOLVED) return 0;
  node->resolving_owner = affine_node;
  return 1;
}

int ZRV2_affine_set_computing_object::follow_end_link(ZRV2_h_node* link) { return link->is_active() ? 1 : 0; }

// ---- Affine-set candidate search ----

int ZRV2_affine_search::accept_g_node(ZRV2_g_node* node) {
  // Once cleared, ok stays 0. The node is still expanded, so without stop_when_rejected the walk
  // goes on through the region.
  ok = ok != 0 && node->is_affine_candidate() != 0 ? 1 : 0;
  return 1;
}

int ZRV2_affine_search::follow_end_link(ZRV2_h_node* link) {
  if (!link->is_active()) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // PARALLEL and COINCIDENT use up no slot. After a rejection nothing more is recorded.
  if (ok == 0 || d->kind == PARALLEL || d->kind == COINCIDENT) return 1;
  if (d->is_angular() == 0) {
    // A constraint can be met from both its ends, so the stored ones are searched before counting.
    // Past three the count only means too many, because an unstored constraint may be counted
    // again.
    const int stored = metric_count < 3 ? metric_count : 3;
    for (int i = 0; i < stored; ++i)
      if (metric[i] == d) return 1;
    if (metric_count < 3) metric[metric_count] = d;
    ++metric_count;
    return 1;
  }
  for (int i = 0; i < angular_count && i < 2; ++i) {
    ZRV2_d_node* const s = angular[i];
    if (s == d) return 1;
    if (d->kind != PERPENDICULAR || s->kind != PERPENDICULAR) continue;
    ZRV2_g_node* const e1 = d->first_end_node();
    ZRV2_g_node* const e2 = s->first_end_node();
    if (e1 == nullptr || e2 == nullptr) continue;
    // The sign is dropped, so classes 3 and -3 match. Two such PERPENDICULARs share a slot and set
    // perpendicular_class to 3; a later matching pair of class 5 then clears ok.
    const int cls = std::abs(e1->direction_class);
    if (cls != std::abs(e2->direction_class)) continue;
    // Two PERPENDICULARs on parallel pairs of lines count once.
    if (perpendicular_class != 0 && perpendicular_class != cls) {
      ok = 0;
    } else {
      // Moves the matched PERPENDICULAR into slot 0, leaving the unmatched one in slot 1.
      if (i == 1 && angular[0]->kind == PERPENDICULAR) std::swap(angular[0], angular[1]);
      perpendicular_class = cls;
    }
    return 1;
  }
  // A third distinct angular constraint rejects the set.
  if (angular_count >= 2) {
    ok = 0;
  } else {
    angular[angular_count++] = d;
  }
  return 1;
}

int ZRV2_affine_search::accept_e_node(ZRV2_e_node*) {
  // Any equation node reached rejects the set.
  ok = 0;
  return 1;
}

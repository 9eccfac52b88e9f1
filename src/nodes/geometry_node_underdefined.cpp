// Under-definition analysis of geometry nodes after a solve: corrects the solvers' WELL_DEF /
// UNDER_DEF verdict from the configuration of constraints around each node and spreads a change to
// the neighbours. Flags: 16 position free, 8 angle free.

#include <cmath>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kPositionFree = 16;
constexpr int kAngleFree = 8;

bool is_curve_kind(int kind) {
  return kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic;
}

// A constraint that still counts for the spread: not PRUNED or REDUNDANT, no renormalisation.
bool still_counts(ZRV2_d_node* d) {
  if (d == nullptr || d->status == PRUNED || d->status == REDUNDANT) return false;
  // PROVISIONAL: scaling nodes and identity duplicates are not told apart yet; only
  // renormalisation constraints are left out besides the statuses.
  return d->is_renormalise() == 0;
}

// Link skipped by the spread: active while its partner link is not.
bool one_sided(const ZRV2_h_node* link) {
  return link->is_active() && link->partner != nullptr && !link->partner->is_active();
}

void collect_rigid_cluster(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& out) {
  if (g == nullptr || mark.is_marked(g)) return;
  mark.mark(g);
  out.push(g);
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (is_identity(constraint_of(link)) && !both_links_inactive(link))
      collect_rigid_cluster(far_node(link), mark, out);
  });
  if (g->linked_nodes != nullptr)
    for (ZRV2_g_node** n = g->linked_nodes; *n != nullptr; ++n) collect_rigid_cluster(*n, mark, out);
}

// WELL_DEF line held only by an ANGLE of (near) 0 or 180 degrees to a fixed or frozen line.
bool line_parallel_to_fixed(ZRV2_g_node* g, double angular_resolution) {
  if (g->kind() != kGKindLine || g->end_links == nullptr || g->end_links->active_count != 1) return false;
  ZRV2_h_node* const link = static_cast<ZRV2_h_node*>(g->end_links->head);
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const far = far_node(link);
  if (d == nullptr || far == nullptr || d->kind != ANGLE || d->is_renormalise() != 0) return false;
  if (far->is_fixed_or_frozen() == 0) return false;
  return std::fabs(std::sin(d->required_value())) < angular_resolution;
}

// WELL_DEF curve held by exactly two COINCIDENTs to points, one of them UNDER_DEF.
bool curve_on_under_defined_point(ZRV2_g_node* g) {
  if (!is_curve_kind(g->kind()) || g->end_links == nullptr || g->end_links->active_count != 2) return false;
  bool all_points = true;
  bool under = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || d->kind != COINCIDENT || far->kind() != kGKindPoint) {
      all_points = false;
      return;
    }
    if (far->status == UNDER_DEF) under = true;
  });
  return all_points && under;
}

}  // namespace

void ZRV2_g_node::mark_rigid_cluster(int new_status, int flags) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_rigid_cluster(this, mark, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const n = cluster.at(i);
    n->set_status(new_status, 0);
    n->underdefined_flags = flags;
  }
}

int ZRV2_g_node::analyse_under_definition() {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  return analyse_under_definition_step(mark);
}

int ZRV2_g_node::analyse_under_definition_step(ZRV2_flag& mark) {
  if (mark.is_marked(this)) return 0;
  mark.mark(this);
  if (zrv2_is_internal_kind(kind()) || is_fixed_or_frozen() != 0) return 0;
  if (has_curve_extension() != 0) return 0;
  if (status == WELL_DEF) {
    const double angular = context != nullptr ? context->angular_resolution : 0.0;
    if (line_parallel_to_fixed(this, angular)) {
      mark_rigid_cluster(UNDER_DEF, kPositionFree);
      return 1;
    }
    if (curve_on_under_defined_point(this)) {
      mark_rigid_cluster(UNDER_DEF, kPositionFree | kAngleFree);
      return 1;
    }
    // PROVISIONAL: the local decision for circles of change code 1 needs the region helpers of the
    // analysis helpers (can_decide_locally), not built; the verdict stays WELL_DEF.
    return 0;
  }
  if (status != UNDER_DEF) return 0;
  // PROVISIONAL: the count of freedom-removing constraints (count_cluster_freedom_constraints,
  // is_determined_by_constraints, centre_point_determined) is not built; only an identity cluster
  // with a WELL_DEF member settles an UNDER_DEF node here.
  if (cluster_has_well_defined() == 0) return 0;
  mark_rigid_cluster(WELL_DEF, 0);
  propagate_under_definition(mark);
  promote_end_help_points();
  return 1;
}

void ZRV2_g_node::propagate_under_definition(ZRV2_flag& mark) {
  ZRV2_stack<ZRV2_g_node> cluster;
  {
    ZRV2_auto_reset_flag seen(pool_of(this));
    if (!usable(seen)) return;
    collect_rigid_cluster(this, seen, cluster);
  }
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const n = cluster.at(i);
    // The partners are gathered first: an analysis may reorder the very link list.
    ZRV2_stack<ZRV2_g_node> partners;
    for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      if (one_sided(link) || !still_counts(constraint_of(link))) return;
      if (ZRV2_g_node* const far = far_node(link)) partners.push(far->get_original());
    });
    // PROVISIONAL: curve-function constraints (cf_links) are not walked; their terms are not built.
    for (std::size_t k = 0; k < partners.count(); ++k)
      if (partners.at(k) != nullptr) partners.at(k)->analyse_under_definition_step(mark);
  }
}

void ZRV2_g_node::propagate_under_definition_fresh() {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  mark.mark(this);
  propagate_under_definition(mark);
}

void ZRV2_g_node::promote_end_help_points() {
  ZRV2_stack<ZRV2_d_node> constraints;
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* const d = constraint_of(link)) constraints.push(d);
  });
  for (std::size_t i = 0; i < constraints.count(); ++i) {
    ZRV2_p_node* first = nullptr;
    ZRV2_p_node* second = nullptr;
    zrv2_d_node_end_p_nodes(constraints.at(i), &first, &second);
    if (first != nullptr) first->promote_well_defined();
    if (second != nullptr) second->promote_well_defined();
  }
}

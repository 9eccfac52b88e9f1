// Depth-first walks over the constraint graph from a geometry node: paths, direction networks,
// identity clusters and relation classes, dependence, components and levels. Walks that may meet a
// node twice hold a visit mark (released on every exit by its scope); walks along identity links take
// none and refuse to re-enter a node on their own path instead. A mark that holds no bit (all 32 in
// use) cannot tell visited nodes, so the walks then answer neutrally rather than run without end.

#include <climits>

#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/level_blocking_kinds.h"
#include "zrv/zrv_enums.h"
#include "evaluate/model_statistics.h"

using namespace zrv2_walk;

namespace {

int support_mode_of(const ZRV2_g_node* g) { return g->support_mode(); }

// Whether the constraint identifies its two ends in relation i (0 location, 1 identity, 2 centre,
// 3 lines at a fixed distance, 4 offset pair).
bool implies_relation(ZRV2_d_node* d, int i) { return d->implies_relation(i) != 0; }

bool is_dependence(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE);
}

int identity_path(ZRV2_g_node* g, ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* excluded,
                  const PathFrame* up) {
  const PathFrame here{g, up};
  int found = 0;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found != 0 || link == excluded || !is_identity(constraint_of(link))) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || on_path(&here, far)) return;
    if (far == target || identity_path(far, target, links, link->partner, &here) != 0) {
      if (links != nullptr) links->push(link);
      found = 1;
    }
  });
  return found;
}

bool selected_by_mask(const ZRV2_d_node* d, int mask) {
  if ((mask & ZRV2_g_node::kPathIdentity) != 0 && is_identity(d)) return true;
  if ((mask & ZRV2_g_node::kPathDirection) != 0 && (d->kind == PARALLEL || d->kind == PERPENDICULAR)) return true;
  if ((mask & ZRV2_g_node::kPathConcentric) != 0 && d->kind == CONCENTRIC) return true;
  return (mask & ZRV2_g_node::kPathEqualRadius) != 0 && d->kind == EQUAL_RADIUS;
}

int mask_path(ZRV2_g_node* g, ZRV2_g_node* target, int mask, ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>* links) {
  mark.mark(g);
  int found = 0;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found != 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || mark.is_marked(far) || !selected_by_mask(d, mask)) return;
    const bool reached = far == target || ((mask & (ZRV2_g_node::kPathIdentity | ZRV2_g_node::kPathTargetOnly)) == 0 &&
                                             same_identity_class(far, target));
    if (reached || mask_path(far, target, mask, mark, links) != 0) {
      if (links != nullptr) links->push(link);
      found = 1;
    }
  });
  return found;
}

void direction_step(ZRV2_g_node* line, int parity, int depth, int limit, ZRV2_flag& mark,
                    ZRV2_stack<ZRV2_g_node>& stack) {
  if (limit >= 0 && depth > limit) return;
  for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || far->kind() != kGKindLine || mark.is_marked(far)) return;
    int next = parity;
    if (is_identity(d) || d->kind == PARALLEL)
      next = parity;
    else if (d->kind == PERPENDICULAR)
      next = parity != 0 ? 0 : 1;
    else
      return;
    mark.mark(far);
    if (next != 0) stack.push(far);
    direction_step(far, next, depth + 1, limit, mark, stack);
  });
}

// Relation index of a common location (CONCENTRIC, identity of point-like geometry).
constexpr int kLocationRelation = 1;

void concentric_step(ZRV2_g_node* g, int option, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  g->mark_identity_group(mark, nullptr, nullptr);
  stack.push(g);
  ZRV2_stack<ZRV2_h_node> links;
  // Option 0 follows every constraint of the common-location relation, option 1 the CONCENTRICs.
  if (option != 0)
    g->collect_constraints_of_kind(CONCENTRIC, links, nullptr);
  else
    zrv2_collect_constraints_with_relation(links, g, kLocationRelation);
  while (ZRV2_h_node* link = links.pop()) {
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && !mark.is_marked(far)) concentric_step(far, option, mark, stack);
  }
}

void dependence_group(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, const PathFrame* up) {
  const PathFrame here{g, up};
  ZRV2_stack<ZRV2_g_node> attached;
  zrv2_collect_with_attached(g, attached);
  attached.pop();  // the node itself, pushed last
  zrv2_collect_dependence_step(g, stack, mark, 1);
  for (std::size_t i = attached.count(); i-- > 0;) {
    ZRV2_g_node* const a = attached.at(i);
    if (!on_path(&here, a)) dependence_group(a, stack, mark, &here);
  }
}

void dependant_caches_step(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited) {
  mark.mark(g);
  visited.push(g);
  if (!zrv2_is_internal_kind(g->kind()))
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->clear_evaluation_cache();
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (!is_dependence(d) && d->kind != RESOLVING_DEPENDENCE)) return;
    ZRV2_g_node* const dependant = zrv2_dependence_first_end(d);
    if (dependant != nullptr && !mark.is_marked(dependant)) dependant_caches_step(dependant, mark, visited);
  });
}

int moved_through_dependence(ZRV2_g_node* g, ZRV2_flag& mark) {
  mark.mark(g);
  if (g->is_unmoved() == 0) return 1;
  int moved = 0;
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    if (moved != 0 || !is_dependence(d) || zrv2_dependence_first_end(d) != g) return;
    ZRV2_g_node* const source = zrv2_dependence_second_end(d);
    if (source != nullptr && !mark.is_marked(source)) moved = moved_through_dependence(source, mark);
  });
  return moved;
}

int depends_on_moved(ZRV2_g_node* g, const PathFrame* up) {
  const PathFrame here{g, up};
  {
    ZRV2_auto_reset_flag mark(pool_of(g));
    // Without a free mark bit the node is taken as moved: callers then do the safe, fuller work.
    if (!usable(mark)) return 1;
    if (moved_through_dependence(g, mark) != 0) return 1;
  }
  for (int i = 0;; ++i) {
    ZRV2_g_node* const linked = g->attached_node(i);
    if (linked == nullptr) break;
    if (!on_path(&here, linked) && depends_on_moved(linked, &here) != 0) return 1;
  }
  return 0;
}

}  // namespace

// ---- Paths ----

int ZRV2_g_node::find_identity_path(ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* excluded) {
  if (target == nullptr) return 0;
  return identity_path(this, target, links, excluded, nullptr);
}

int ZRV2_g_node::find_relation_path_by_mask(ZRV2_g_node* target, int mask, ZRV2_stack<ZRV2_h_node>* links) {
  if (target == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  return mask_path(this, target, mask, mark, links);
}

int ZRV2_g_node::find_relation_path(ZRV2_g_node* target, int relation, ZRV2_stack<ZRV2_d_node>& constraints,
                                    ZRV2_flag& mark, ZRV2_h_node* excluded, int no_fixed_steps, int include_held) {
  if (target == nullptr || relation < 0 || relation > 31 || !usable(mark) || mark.is_marked(this)) return 0;
  mark.mark(this);
  const std::uint32_t bit = 1u << relation;
  const bool fixed_here = is_fixed();
  int found = 0;
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (found != 0 || link == excluded || both_links_inactive(link)) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || (d->relation_bits & bit) == 0) return;
    if (include_held == 0 && d->test_flag(ZRV2_d_node::kHeld)) return;
    if (no_fixed_steps != 0 && fixed_here && far->is_fixed()) return;
    constraints.push(d);
    if (far == target ||
        far->find_relation_path(target, relation, constraints, mark, link->partner, no_fixed_steps, include_held) != 0) {
      found = 1;
      return;
    }
    constraints.pop();
  });
  mark.clear_mark(this);
  return found;
}

void ZRV2_g_node::collect_direction_network(ZRV2_stack<ZRV2_g_node>& stack, int include, int depth_limit) {
  if (kind() != kGKindLine) return;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  mark.mark(this);
  if (include != 0) stack.push(this);
  direction_step(this, include != 0 ? 1 : 0, 0, depth_limit, mark, stack);
}

// ---- Classes and clusters ----

namespace {

// Whether the node has an active identity link other than `excluded` whose far end passes `open`.
template <class Open>
bool has_identity_neighbour(ZRV2_g_node* g, ZRV2_h_node* excluded, Open open) {
  bool found = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found || link == excluded || !is_identity(constraint_of(link))) return;
    ZRV2_g_node* const far = far_node(link);
    found = far != nullptr && open(far);
  });
  return found;
}

// The identity group beyond a node already marked, walked on work stacks of its own so that a long
// run of identical geometry cannot exhaust the call stack. Each pending node travels with the link
// it was reached by (its partner is not crossed back). A node's neighbours are pushed in reverse
// link order and marked when taken off, so the nodes are met in the order of a depth-first descent
// along the links in list order.
[[gnu::noinline]] void mark_identity_group_beyond(ZRV2_g_node* start, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack,
                                                  ZRV2_h_node* excluded) {
  ZRV2_stack<ZRV2_g_node> pending;
  ZRV2_stack<ZRV2_h_node> pending_excluded;
  ZRV2_stack<ZRV2_g_node> reached;
  ZRV2_stack<ZRV2_h_node> reached_excluded;
  auto push_neighbours = [&](ZRV2_g_node* g, ZRV2_h_node* skip) {
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      if (link == skip || !is_identity(constraint_of(link))) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) return;
      reached.push(far);
      reached_excluded.push(link->partner);
    });
    while (!reached.empty()) {
      pending.push(reached.pop());
      pending_excluded.push(reached_excluded.pop());
    }
  };
  push_neighbours(start, excluded);
  while (!pending.empty()) {
    ZRV2_g_node* const g = pending.pop();
    ZRV2_h_node* const skip = pending_excluded.pop();
    if (mark.is_marked(g)) continue;
    mark.mark(g);
    if (stack != nullptr) stack->push(g);
    push_neighbours(g, skip);
  }
}

// Clears the marks of the identity group beyond a node already cleared, on work stacks of its own.
[[gnu::noinline]] void unmark_identity_group_beyond(ZRV2_g_node* start, ZRV2_flag& mark, ZRV2_h_node* excluded) {
  ZRV2_stack<ZRV2_g_node> pending;
  ZRV2_stack<ZRV2_h_node> pending_excluded;
  auto push_neighbours = [&](ZRV2_g_node* g, ZRV2_h_node* skip) {
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      if (link == skip || !is_identity(constraint_of(link))) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || !mark.is_marked(far)) return;
      pending.push(far);
      pending_excluded.push(link->partner);
    });
  };
  push_neighbours(start, excluded);
  while (!pending.empty()) {
    ZRV2_g_node* const g = pending.pop();
    ZRV2_h_node* const skip = pending_excluded.pop();
    if (!mark.is_marked(g)) continue;
    mark.clear_mark(g);
    push_neighbours(g, skip);
  }
}

}  // namespace

// Most nodes have no identity link: they are settled here without the work stacks.
void ZRV2_g_node::mark_identity_group(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack, ZRV2_h_node* excluded) {
  if (!usable(mark) || mark.is_marked(this)) return;
  mark.mark(this);
  if (stack != nullptr) stack->push(this);
  if (has_identity_neighbour(this, excluded, [&](ZRV2_g_node* far) { return !mark.is_marked(far); }))
    mark_identity_group_beyond(this, mark, stack, excluded);
}

void ZRV2_g_node::unmark_identity_group(ZRV2_flag& mark, ZRV2_h_node* excluded) {
  if (!mark.is_marked(this)) return;
  mark.clear_mark(this);
  if (has_identity_neighbour(this, excluded, [&](ZRV2_g_node* far) { return mark.is_marked(far); }))
    unmark_identity_group_beyond(this, mark, excluded);
}

void ZRV2_g_node::collect_identity_cluster(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_stack<ZRV2_h_node>* links,
                                           int application_only) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  zrv2_collect_rigidly_connected(this, mark, stack, links, 0, 0, application_only, 0);
}

void zrv2_collect_identity_cluster_all(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack) {
  if (g == nullptr) return;
  ZRV2_auto_reset_flag mark(pool_of(g));
  zrv2_collect_rigidly_connected(g, mark, stack, nullptr, 0, 1, 0, 0);
}

int ZRV2_g_node::cluster_has_well_defined() {
  if (status == WELL_DEF) return 1;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (cluster.at(i)->status == WELL_DEF) return 1;
  return 0;
}

void ZRV2_g_node::collect_relation_class(ZRV2_stack<ZRV2_g_node>& stack, int relation, ZRV2_flag& mark,
                                         ZRV2_v_node* excluded, ZRV2_g_node_filter* filter) {
  if (!usable(mark) || mark.is_marked(this)) return;
  mark.mark(this);
  stack.push(this);
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || d == excluded || far == nullptr || mark.is_marked(far)) return;
    if (filter != nullptr && filter->rejects(far) != 0) return;
    if (implies_relation(d, relation)) far->collect_relation_class(stack, relation, mark, d, filter);
  });
  // The offset family: the root, and from there every offset curve built on it.
  if (is_offset_g_node() != 0) {
    ZRV2_g_node* const root = get_offset_root();
    if (root != nullptr && root != this) root->collect_relation_class(stack, relation, mark, nullptr, filter);
  }
  if (offset_refs != nullptr && offset_refs->head != nullptr) {
    ZRV2_node* ref = offset_refs->head;
    do {
      ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node;
      if (offset != nullptr && !mark.is_marked(offset) && (filter == nullptr || filter->rejects(offset) == 0))
        offset->collect_relation_class(stack, relation, mark, nullptr, filter);
      ref = ref->next;
    } while (ref != offset_refs->head);
  }
}

int ZRV2_g_node::collect_loop_hubs(ZRV2_stack<ZRV2_g_node>& stack, int active_only) {
  if (global_data == nullptr || global_data->loop_hub_count < 1 || kind() == kGKindHxbLoopHubNode) return 1;
  auto consider = [&](ZRV2_h_node* link) {
    if (link->node() == nullptr || link->node()->is_loop_spoke() == 0) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->kind() == kGKindHxbLoopHubNode) stack.push(far);
  };
  if (active_only != 0)
    for_active_links(end_links, consider);
  else
    for_all_links(end_links, consider);
  return 1;
}

void ZRV2_g_node::collect_concentric_group(int option, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  concentric_step(this, option, mark, stack);
}

void ZRV2_g_node::collect_concentric_group_of(ZRV2_stack<ZRV2_g_node>& stack, int option) {
  collect_concentric_group(option, stack);
}

// ---- Dependence ----

void zrv2_collect_dependence_step(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int all_links) {
  if (g == nullptr || !usable(mark)) return;
  auto step = [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    if (!is_dependence(d)) return;
    ZRV2_g_node* const source = zrv2_dependence_second_end(d);
    if (source == nullptr || source == g || mark.is_marked(source)) return;
    mark.mark(source);
    stack.push(source);
    if (source->kind() == kGKindParametric) zrv2_collect_dependence_step(source, stack, mark, 0);
  };
  if (all_links != 0)
    for_all_links(g->end_links, step);
  else
    for_active_links(g->end_links, step);
}

void ZRV2_g_node::collect_dependent_nodes(ZRV2_stack<ZRV2_g_node>& stack, int all_links) {
  stack.clear();
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> reached;
  zrv2_collect_dependence_step(this, reached, mark, all_links);
  while (ZRV2_g_node* g = reached.pop()) {
    mark.clear_mark(g);
    if (g->kind() != kGKindParametric) stack.push(g);
  }
}

void ZRV2_g_node::collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  if (!usable(mark)) return;
  dependence_group(this, stack, mark, nullptr);
}

void ZRV2_g_node::clear_dependant_caches() {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) {
    // Without a mark only this node's own cache can be cleared safely.
    if (!zrv2_is_internal_kind(kind()))
      if (ZRV2_geometry* const g = geometry_object()) g->clear_evaluation_cache();
    return;
  }
  ZRV2_stack<ZRV2_g_node> visited;
  dependant_caches_step(this, mark, visited);
}

int ZRV2_g_node::depends_on_moved_node() { return depends_on_moved(this, nullptr); }

// ---- Regions and levels ----

int ZRV2_g_node::is_settled() const {
  if (status == NOT_CHANGED || status == WELL_DEF || status == UNDER_DEF) return 1;
  return fixity == kFixityFixed && !zrv2_is_internal_kind(kind()) ? 1 : 0;
}

int ZRV2_g_node::collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                                   ZRV2_stack<ZRV2_g_node>& visited, int start, ZRV2_stack<ZRV2_h_node>* links) {
  if (!usable(mark)) return 0;
  mark.mark(this);
  visited.push(this);
  if (kind() != kGKindStarNode && start == 0 && is_settled() != 0) {
    boundary.push(this);
    return 1;
  }
  int ok = 1;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (ok == 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || far == from || mark.is_marked(far)) return;
    if (links != nullptr) links->push(link);
    if (far->collect_component(boundary, this, mark, visited, 0, links) == 0) {
      ok = 0;
      return;
    }
    if (is_equal_distance_member(d)) {
      ZRV2_g_node* const group = d->get_equal_group_node();
      if (group->is_settled() == 0) {
        ok = 0;
        return;
      }
      boundary.push(group);
    }
  });
  return ok;
}

int ZRV2_g_node::collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_stack<ZRV2_h_node>* links) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  ZRV2_stack<ZRV2_g_node> visited;
  return collect_component(boundary, nullptr, mark, visited, 1, links);
}

void ZRV2_g_node::propagate_level(int level, ZRV2_flag* mark) {
  // A level of 0 would read as "no level yet" at the next visit, and the walk would never end.
  if (level < 1) return;
  if (order_number != 0 && order_number <= level) return;
  int own = level;
  if (support_mode_of(this) != 0) {
    own = 1;
  } else if (level > 1) {
    bool valued = r_links != nullptr && r_links->active_count > 0;
    for_active_links(end_links, [&](ZRV2_h_node* link) {
      const ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && is_valued_kind(d->kind)) valued = true;
    });
    if (valued) own = 1;
  }
  order_number = own;
  const bool marked_here = mark != nullptr && mark->is_marked(this);
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || zrv2_blocks_level(d->kind)) return;
    const bool same = d->kind == DISTANCE || d->kind == ANGLE || (d->kind == COINCIDENT && is_identity(d) && !marked_here);
    if (same) {
      far->propagate_level(own, mark);
    } else if (own < INT_MAX) {
      far->propagate_level(own + 1, mark);
    }
  });
}

// ---- Search step without neighbours ----

int ZRV2_s_node::visit_without_neighbours(ZRV2_all_connected_data* search, ZRV2_ap_node* /*via*/) {
  // A mark without a bit could not tell a visited node: nothing is expanded then.
  if (search == nullptr || search->bit() == 0) return 1;
  if (search->is_stopped(this) != 0 || search->is_marked(this)) return 1;
  search->set_mark(this);
  return search->accept_g_node(as_g_node()) != 0 ? 0 : 1;
}

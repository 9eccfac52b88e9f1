// Geometry-node graph algorithms: cluster collection, marking and tagging, dependence walks, and
// the paths to fixed geometry.

#include <vector>

#include "foundation/containers/inline_vector.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

bool is_fixed_public(const ZRV2_g_node* g) { return zrv2_is_public_kind(g->kind()) && g->fixity == kFixityFixed; }
using zrv2_constraint_kinds::is_plain_dependence;

// The rigid cluster around `g` over identity links active at one end at least, with attached nodes.
void collect_rigid_cluster_from(ZRV2_g_node* g, ZRV2_auto_reset_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  mark.mark(g);
  stack.push(g);
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (zrv2_walk::both_links_inactive(link) || !zrv2_walk::is_identity(constraint_of(link))) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || mark.is_marked(far)) return;
    zrv2_collect_rigidly_connected(far, mark, stack, nullptr, 1, 0, 0, 1);
  });
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = g->attached_node(i);
    if (attached == nullptr) break;
    if (attached == g || mark.is_marked(attached)) continue;
    zrv2_collect_rigidly_connected(attached, mark, stack, nullptr, 1, 0, 0, 1);
  }
}

void set_cluster_state(ZRV2_g_node* g, int status, int value) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(g));
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_rigid_cluster_from(g, mark, cluster);
  while (ZRV2_g_node* const n = cluster.pop()) {
    n->set_status(status, 0);
    n->underdefined_flags = value;
  }
}

using active_cursor = zrv2_walk::active_link_cursor<ZRV2_h_node_list>;

// The walks below keep their levels on a work stack, in the order a call per node gives: chains of
// constraints are as long as the host makes them.

void kind_chain_step(ZRV2_g_node* n, int kind, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_d_node* excluded,
                     ZRV2_flag& guard) {
  // The guard only stops a walk around a cycle; on acyclic chains it changes nothing.
  struct level {
    active_cursor links;
    ZRV2_d_node* excluded;
  };
  ZRV2_inline_vector<level> levels;
  auto enter = [&](ZRV2_g_node* g, ZRV2_d_node* via) {
    guard.mark(g);
    stack.push(g);
    levels.push_back({active_cursor(g->end_links), via});
  };
  enter(n, excluded);
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == levels.back().excluded || (d->kind != kind && !zrv2_walk::is_identity(d))) continue;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && !guard.is_marked(far)) enter(far, d);
  }
}

void dependence_sources_step(ZRV2_g_node* n, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited,
                             ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_inline_vector<active_cursor> levels;
  auto enter = [&](ZRV2_g_node* g) {
    mark.mark(g);
    visited.push(g);
    levels.emplace_back(g->end_links);
  };
  enter(n);
  std::vector<ZRV2_g_node*> owners{n};  // the node of each level
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    if (link == nullptr) {
      levels.pop_back();
      owners.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_plain_dependence(d) || zrv2_dependence_second_end(d) != owners.back()) continue;
    ZRV2_g_node* const first = zrv2_dependence_first_end(d);
    if (first == nullptr || mark.is_marked(first)) continue;
    out.push(first);
    enter(first);
    owners.push_back(first);
  }
}

// Depth first through CONCENTRIC and identity constraints to the first fixed node; `path` and
// `constraints` then hold the nodes from the fixed one back towards `n` (without `n`) and the
// constraints between them, innermost first.
int fixed_path_step(ZRV2_g_node* n, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited, ZRV2_stack<ZRV2_g_node>& path,
                    ZRV2_stack<ZRV2_d_node>& constraints) {
  if (is_fixed_public(n)) return 1;
  struct level {
    ZRV2_g_node* node;
    active_cursor links;
    ZRV2_d_node* via;  // the constraint the level was entered by
  };
  ZRV2_inline_vector<level> levels;
  auto enter = [&](ZRV2_g_node* g, ZRV2_d_node* via) {
    mark.mark(g);
    visited.push(g);
    levels.push_back({g, active_cursor(g->end_links), via});
  };
  enter(n, nullptr);
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (d->kind != CONCENTRIC && !zrv2_walk::is_identity(d))) continue;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || mark.is_marked(far)) continue;
    if (is_fixed_public(far)) {
      path.push(far);
      constraints.push(d);
      for (std::size_t i = levels.size(); i-- > 1;) {
        path.push(levels[i].node);
        constraints.push(levels[i].via);
      }
      return 1;
    }
    enter(far, d);
  }
  return 0;
}

// Whether a chain of plain dependences from `n` (first end to second end) comes back to a node on
// the chain. `mark` holds the nodes of the current chain; `done`, when there is one, the nodes whose
// every chain was followed without coming back, which are not followed again (without it a node is
// followed once per chain that reaches it, as many as the chains that branch and join before it).
int dependence_cycle_step(ZRV2_g_node* n, ZRV2_flag& mark, ZRV2_flag* done) {
  if (mark.is_marked(n)) return 1;
  struct level {
    ZRV2_g_node* node;
    active_cursor links;
  };
  ZRV2_inline_vector<level> levels;
  mark.mark(n);
  levels.push_back({n, active_cursor(n->end_links)});
  while (!levels.empty()) {
    level& top = levels.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      mark.clear_mark(top.node);
      if (done != nullptr) done->mark(top.node);
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_plain_dependence(d) || zrv2_dependence_first_end(d) != top.node) continue;
    ZRV2_g_node* const second = zrv2_dependence_second_end(d);
    if (second == nullptr || (done != nullptr && done->is_marked(second))) continue;
    if (mark.is_marked(second)) {
      for (const level& l : levels) mark.clear_mark(l.node);
      return 1;
    }
    mark.mark(second);
    levels.push_back({second, active_cursor(second->end_links)});
  }
  return 0;
}

}  // namespace

void ZRV2_g_node::mark_rigid_cluster_under_defined(int value) { set_cluster_state(this, UNDER_DEF, value); }

void ZRV2_g_node::mark_rigid_cluster_well_defined() { set_cluster_state(this, WELL_DEF, 0); }

void ZRV2_g_node::collect_kind_chain(int constraint_kind, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_auto_reset_flag guard(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(guard)) return;
  kind_chain_step(this, constraint_kind, stack, nullptr, guard);
}

void ZRV2_g_node::collect_kind_boundary_links(int constraint_kind, int boundary_kind, ZRV2_stack<ZRV2_h_node>& links) {
  collect_kind_boundary(constraint_kind, boundary_kind, links, nullptr);
}

void ZRV2_g_node::collect_kind_boundary(int constraint_kind, int boundary_kind, ZRV2_stack<ZRV2_h_node>& links,
                                        ZRV2_d_node* excluded) {
  // Constraints already followed are skipped, so a cycle of the chain kind ends the walk. Depth
  // first in link order, the levels on a work stack. The followed constraints carry a visit mark;
  // without a free mark bit they are searched in a list.
  ZRV2_auto_reset_flag followed_mark(zrv2_walk::pool_of(this));
  const bool marked = zrv2_walk::usable(followed_mark);
  ZRV2_stack<ZRV2_d_node> followed;
  auto follow = [&](ZRV2_d_node* d) {
    if (marked) followed_mark.mark(d);
    else followed.push(d);
  };
  auto done = [&](ZRV2_d_node* d) {
    if (marked) return followed_mark.is_marked(d);
    for (std::size_t i = 0; i < followed.count(); ++i)
      if (followed.at(i) == d) return true;
    return false;
  };
  if (excluded != nullptr) follow(excluded);
  struct level {
    ZRV2_g_node* node;
    active_cursor links;
  };
  std::vector<level> levels{{this, active_cursor(end_links)}};
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_g_node* const n = levels.back().node;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || done(d)) continue;
    ZRV2_g_node* const far = far_node(link);
    if (d->kind == constraint_kind || zrv2_walk::is_identity(d)) {
      follow(d);
      if (far != nullptr) levels.push_back({far, active_cursor(far->end_links)});
    } else if (d->kind == boundary_kind && !zrv2_walk::same_identity_class(n, far)) {
      links.push(link);
    }
  }
}

void ZRV2_g_node::collect_dependence_sources(ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> visited;
  dependence_sources_step(this, mark, visited, out);
}

void ZRV2_g_node::collect_star_cluster(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  // Through identity links and star spokes, depth first in link order; the levels live on a work
  // stack (an identity chain is as long as the host makes it).
  if (mark.is_marked(this)) return;
  mark.mark(this);
  stack.push(this);
  std::vector<zrv2_walk::active_link_cursor<ZRV2_h_node_list>> levels;
  levels.emplace_back(end_links);
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_g_node* const next = zrv2_walk::is_identity(constraint_of(link)) ? far_node(link) : link->star_partner();
    if (next == nullptr || mark.is_marked(next)) continue;
    mark.mark(next);
    stack.push(next);
    levels.emplace_back(next->end_links);
  }
}

int ZRV2_g_node::find_fixed_path(ZRV2_g_node* key, ZRV2_stack<ZRV2_g_node>* nodes,
                                 ZRV2_stack<ZRV2_d_node>* constraints) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> visited;
  ZRV2_stack<ZRV2_g_node> path;
  ZRV2_stack<ZRV2_d_node> path_constraints;
  if (fixed_path_step(this, mark, visited, path, path_constraints) == 0) return 0;
  int result = 1;
  if (key != nullptr || nodes != nullptr) {
    result = key == nullptr ? 1 : 0;
    while (ZRV2_g_node* const n = path.pop()) {
      if (nodes != nullptr) nodes->push(n);
      if (n == key) result = 1;
    }
    if (nodes != nullptr) nodes->push(this);
  }
  if (constraints != nullptr)
    while (ZRV2_d_node* const d = path_constraints.pop()) constraints->push(d);
  return result;
}

int ZRV2_g_node::collect_containing_sets(ZRV2_stack<ZRV2_g_node>& sets) {
  ZRV2_auto_flag mark(zrv2_walk::pool_of(this));
  ZRV2_g_node* const n = get_original();
  if (n == nullptr) return 1;
  const std::size_t before = sets.count();
  auto take = [&](ZRV2_g_node* member) {
    ZRV2_g_node* const set = member->containing_set(0);
    if (set == nullptr || mark.is_marked(set)) return;
    sets.push(set);
    mark.mark(set);
  };
  take(n);
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = n->attached_node(i);
    if (attached == nullptr) break;
    take(attached);
  }
  for (std::size_t i = 0; i + before < sets.count(); ++i) mark.clear_mark(sets.at(i));
  return 1;
}

void ZRV2_g_node::collect_supported_neighbours(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr ||
      (system->evaluation_kind != kEvaluationTransform && system->evaluation_kind != kEvaluationDynamic))
    return;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->support_mode() != 0) stack.push(far);
  });
}

void ZRV2_g_node::tag_cluster(int value) {
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i) cluster.at(i)->order_number = value;
}

void ZRV2_g_node::clear_cluster_tags() { tag_cluster(0); }

int ZRV2_g_node::has_dependence_cycle() {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_auto_reset_flag done(zrv2_walk::pool_of(this));
  return dependence_cycle_step(this, mark, zrv2_walk::usable(done) ? &done : nullptr);
}

int ZRV2_g_node::mark_unresolvable_identity_path(ZRV2_g_node* start, ZRV2_flag& mark) {
  if (start == nullptr) return 0;
  // Depth first along the identity links that are not held, each node's active links in list order
  // (taken when the node is entered). A path that ends at a fixed node which does not coincide with
  // the start makes every node and constraint on it NOT_RESOLVABLE; a node that meets such a fixed
  // node directly looks no further. The levels live on a work stack: an identity chain is as long
  // as the host makes it.
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  ZRV2_geometry* const sg = start->geometry_object();
  struct level {
    ZRV2_g_node* node;
    std::size_t first;  // its links are links[first .. end)
    std::size_t end;
    std::size_t next;
    ZRV2_d_node* pending;  // the constraint by which the level opened above this one was entered
    int result;
  };
  std::vector<ZRV2_h_node*> links;  // the open levels' links, one level after the other
  ZRV2_inline_vector<level> levels;
  auto enter = [&](ZRV2_g_node* g) {
    mark.mark(g);
    const std::size_t first = links.size();
    zrv2_walk::for_active_links(g->end_links, [&links](ZRV2_h_node* link) { links.push_back(link); });
    levels.push_back({g, first, links.size(), first, nullptr, 0});
  };
  enter(this);
  int answer = 0;
  while (!levels.empty()) {
    level& top = levels.back();
    if (top.next == top.end) {
      // The level is done: its result goes to the level above, through the constraint walked.
      const int result = top.result;
      links.resize(top.first);
      levels.pop_back();
      if (levels.empty()) {
        answer = result;
        break;
      }
      level& parent = levels.back();
      if (result != 0) {
        parent.node->set_status(NOT_RESOLVABLE, 0);
        parent.pending->set_status(NOT_RESOLVABLE, 0);
        parent.result = 1;
      }
      parent.pending = nullptr;
      continue;
    }
    ZRV2_h_node* const link = links[top.next++];
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !d->test_flag(ZRV2_d_node::kIdentity) || d->test_flag(ZRV2_d_node::kHeld)) continue;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || mark.is_marked(far)) continue;
    ZRV2_geometry* const fg = far->geometry_object();
    const bool coincides = fg != nullptr && sg != nullptr && fg->is_identical_to(sg, linear, angular);
    if (is_fixed_public(far) && !coincides) {
      top.node->set_status(NOT_RESOLVABLE, 0);
      d->set_status(NOT_RESOLVABLE, 0);
      top.result = 1;
      top.next = top.end;  // this node looks no further
      continue;
    }
    top.pending = d;
    enter(far);  // may move the levels: `top` is not used past this point
  }
  return answer;
}

int ZRV2_g_node::has_supported_dependant() {
  ZRV2_stack<ZRV2_g_node> dependants;
  collect_dependent_nodes(dependants, 1);
  for (std::size_t i = 0; i < dependants.count(); ++i) {
    ZRV2_g_node* const g = dependants.at(i);
    if (g != nullptr && (g->support_mode() != 0 || (g->flags & kPendingMoveFlag) != 0)) return 1;
  }
  return 0;
}

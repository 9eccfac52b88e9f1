// Depth-first walks over the constraint graph from a geometry node: paths, direction networks,
// identity clusters and relation classes, dependence, components and levels. Walks that may meet a
// node twice hold a visit mark (released on every exit by its scope); walks along identity links take
// none and refuse to re-enter a node on their own path instead. A mark that holds no bit (all 32 in
// use) cannot tell visited nodes, so the walks then answer neutrally rather than run without end.

#include <algorithm>
#include <climits>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraint_kinds.h"
#include "nodes/dependant_walk.h"
#include "nodes/component_walk.h"
#include "nodes/geometry/equal_dist_chain_g_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/subdiagram.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/level_blocking_kinds.h"
#include "nodes/level_spread.h"
#include "zrv/zrv_enums.h"
#include "evaluate/model_statistics.h"

using namespace zrv2_walk;

namespace {

int support_mode_of(const ZRV2_g_node* g) { return g->support_mode(); }

// Whether the constraint identifies its two ends in relation i (0 location, 1 identity, 2 centre,
// 3 lines at a fixed distance, 4 offset pair).
bool implies_relation(ZRV2_d_node* d, int i) { return d->implies_relation(i) != 0; }

using zrv2_constraint_kinds::is_plain_dependence;

// The nodes on the current path of a walk that takes no visit mark of its own for the nodes it
// has seen: a mark set on entering a node and cleared on leaving it, so the test costs one look
// whatever the path's length; without a free mark bit the path is searched.
class PathSet {
 public:
  explicit PathSet(ZRV2_g_node* any) : mark_(pool_of(any)), marked_(usable(mark_)) {}
  void enter(ZRV2_g_node* g) {
    if (marked_) mark_.mark(g);
    else nodes_.push_back(g);
  }
  void leave(ZRV2_g_node* g) {
    if (marked_) mark_.clear_mark(g);
    else if (!nodes_.empty()) nodes_.pop_back();
  }
  bool contains(ZRV2_g_node* g) const {
    if (marked_) return mark_.is_marked(g);
    return std::find(nodes_.begin(), nodes_.end(), g) != nodes_.end();
  }

 private:
  ZRV2_auto_reset_flag mark_;
  bool marked_;
  std::vector<ZRV2_g_node*> nodes_;
};

using active_cursor = active_link_cursor<ZRV2_h_node_list>;
using all_cursor = all_link_cursor<ZRV2_h_node_list>;

// One level of a depth-first walk kept on a work stack: the node, where its link scan stands, and
// the link it went deeper through (so that a found path can be pushed innermost first).
template <class Cursor>
struct WalkLevel {
  ZRV2_g_node* g;
  Cursor links;
  ZRV2_h_node* excluded = nullptr;
  ZRV2_h_node* via = nullptr;
  int parity = 0;
  int depth = 0;
};

// Pushes a found path: the last link, then the link each level went deeper through, innermost first.
template <class Levels>
void push_path(ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* last, const Levels& levels) {
  if (links == nullptr) return;
  links->push(last);
  for (std::size_t i = levels.size() - 1; i-- > 0;) links->push(levels[i].via);
}

// Identity links from g to target; a step never crosses back the link it came by, and never enters a
// node on its own path. Identity chains are as long as the host makes them: the levels are on a stack.
int identity_path(ZRV2_g_node* g, ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* excluded) {
  PathSet path(g);
  ZRV2_inline_vector<WalkLevel<active_cursor>, 8> levels;
  path.enter(g);
  levels.push_back({g, active_cursor(g->end_links), excluded});
  while (!levels.empty()) {
    WalkLevel<active_cursor>& level = levels.back();
    ZRV2_h_node* const link = level.links.next();
    if (link == nullptr) {
      path.leave(level.g);
      levels.pop_back();
      continue;
    }
    if (link == level.excluded || !is_identity(constraint_of(link))) continue;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || path.contains(far)) continue;
    if (far == target) {
      push_path(links, link, levels);
      return 1;
    }
    level.via = link;
    path.enter(far);
    levels.push_back({far, active_cursor(far->end_links), link->partner});
  }
  return 0;
}

bool selected_by_mask(const ZRV2_d_node* d, int mask) {
  if ((mask & ZRV2_g_node::kPathIdentity) != 0 && is_identity(d)) return true;
  if ((mask & ZRV2_g_node::kPathDirection) != 0 && (d->kind == PARALLEL || d->kind == PERPENDICULAR)) return true;
  if ((mask & ZRV2_g_node::kPathConcentric) != 0 && d->kind == CONCENTRIC) return true;
  return (mask & ZRV2_g_node::kPathEqualRadius) != 0 && d->kind == EQUAL_RADIUS;
}

// Every node is tried once: the marks stay until the walk ends.
int mask_path(ZRV2_g_node* g, ZRV2_g_node* target, int mask, ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>* links) {
  ZRV2_inline_vector<WalkLevel<active_cursor>, 8> levels;
  mark.mark(g);
  levels.push_back({g, active_cursor(g->end_links)});
  while (!levels.empty()) {
    WalkLevel<active_cursor>& level = levels.back();
    ZRV2_h_node* const link = level.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || mark.is_marked(far) || !selected_by_mask(d, mask)) continue;
    if (far == target || ((mask & (ZRV2_g_node::kPathIdentity | ZRV2_g_node::kPathTargetOnly)) == 0 &&
                          same_identity_class(far, target))) {
      push_path(links, link, levels);
      return 1;
    }
    level.via = link;
    mark.mark(far);
    levels.push_back({far, active_cursor(far->end_links)});
  }
  return 0;
}

// Lines reached through identity, PARALLEL (parity kept) and PERPENDICULAR (parity flipped) links,
// each once; a line beyond the depth limit is not looked past.
void direction_walk(ZRV2_g_node* start, int parity, int limit, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_inline_vector<WalkLevel<active_cursor>, 8> levels;
  levels.push_back({start, active_cursor(start->end_links)});
  levels.back().parity = parity;
  while (!levels.empty()) {
    WalkLevel<active_cursor>& level = levels.back();
    ZRV2_h_node* const link = limit >= 0 && level.depth > limit ? nullptr : level.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || far->kind() != kGKindLine || mark.is_marked(far)) continue;
    int next = level.parity;
    if (is_identity(d) || d->kind == PARALLEL) next = level.parity;
    else if (d->kind == PERPENDICULAR) next = level.parity != 0 ? 0 : 1;
    else continue;
    mark.mark(far);
    if (next != 0) stack.push(far);
    const int depth = level.depth + 1;
    levels.push_back({far, active_cursor(far->end_links)});
    levels.back().parity = next;
    levels.back().depth = depth;
  }
}

// Relation index of a common location (CONCENTRIC, identity of point-like geometry).
constexpr int kLocationRelation = ZRV2_d_node::kRelationLocation;

// The concentric group: each member's identity group is marked, the member pushed, and its links of
// the relation taken newest first, each far member walked before the next link. One link stack for
// every level: a level's links lie above those of the level that reached it.
void concentric_walk(ZRV2_g_node* g, int option, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_inline_vector<std::size_t, 16> bases;
  auto enter = [&](ZRV2_g_node* n) {
    n->mark_identity_group(mark, nullptr, nullptr);
    stack.push(n);
    bases.push_back(links.count());
    // Option 0 follows every constraint of the common-location relation, option 1 the CONCENTRICs.
    if (option != 0) n->collect_constraints_of_kind(CONCENTRIC, links, nullptr);
    else zrv2_collect_constraints_with_relation(links, n, kLocationRelation);
  };
  enter(g);
  while (!bases.empty()) {
    if (links.count() <= bases.back()) {
      bases.pop_back();
      continue;
    }
    ZRV2_g_node* const far = far_node(links.pop());
    if (far != nullptr && !mark.is_marked(far)) enter(far);
  }
}

// Every node attached to g, directly or along a chain of attached nodes, each once under the visit
// mark (g included, marked first): `enter` as a node is reached (true ends the walk at once), `close`
// as its level closes, after the nodes attached to it, which are taken in index order. Chains are as
// long as the host makes them, so the levels live on a work list. True when `enter` ended the walk.
template <class Enter, class Close>
bool walk_attached(ZRV2_g_node* g, ZRV2_flag& visited, Enter enter, Close close) {
  struct Level {
    ZRV2_g_node* node;
    int next;  // the attached node to take next
  };
  ZRV2_inline_vector<Level, 8> levels;
  visited.mark(g);
  if (enter(g)) return true;
  levels.push_back({g, 0});
  while (!levels.empty()) {
    Level& top = levels.back();
    ZRV2_g_node* const a = top.node->attached_node(top.next++);
    if (a == nullptr) {
      ZRV2_g_node* const closed = top.node;
      levels.pop_back();
      close(closed);
      continue;
    }
    if (visited.is_marked(a)) continue;
    visited.mark(a);
    if (enter(a)) return true;
    levels.push_back({a, 0});
  }
  return false;
}

// The dependence step from g, then from every node attached to it, directly or along a chain of
// attached nodes: each takes its step once, as its level closes, which is the order in which letting
// every gathered attached node (each gathered after what hangs below it) run its own group first
// steps them. That recursion steps a node again for every chain that reaches it, and chains are as
// long as the host makes them; the repeated steps add nothing (the shared mark already holds every
// source they would reach), so the chain is walked once under its own visit mark instead.
void dependence_group(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  zrv2_collect_dependence_step(g, stack, mark, 1);
  ZRV2_auto_reset_flag visited(pool_of(g));
  if (!usable(visited)) {
    // No bit left for the chain: step the gathered attached nodes in the same order, repeats and all.
    ZRV2_stack<ZRV2_g_node> attached;
    zrv2_collect_with_attached(g, attached);
    attached.pop();  // the node itself, pushed last
    for (std::size_t i = attached.count(); i-- > 0;) zrv2_collect_dependence_step(attached.at(i), stack, mark, 1);
    return;
  }
  walk_attached(
      g, visited, [](ZRV2_g_node*) { return false; },
      [&](ZRV2_g_node* closed) {
        if (closed != g) zrv2_collect_dependence_step(closed, stack, mark, 1);
      });
}

// The dependants of g (first ends of its active dependence links), theirs, and so on, each once,
// depth first in list order: every visited node of real kind has its evaluation cache cleared.
void dependant_caches_walk(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited) {
  auto visit = [&](ZRV2_g_node* n) {
    mark.mark(n);
    visited.push(n);
    if (!zrv2_is_internal_kind(n->kind()))
      if (ZRV2_geometry* const geometry = n->geometry_object()) geometry->clear_evaluation_cache();
  };
  ZRV2_inline_vector<WalkLevel<active_cursor>, 8> levels;
  visit(g);
  levels.push_back({g, active_cursor(g->end_links)});
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    const ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (!is_plain_dependence(d) && d->kind != RESOLVING_DEPENDENCE)) continue;
    ZRV2_g_node* const dependant = zrv2_dependence_first_end(d);
    if (dependant == nullptr || mark.is_marked(dependant)) continue;
    visit(dependant);
    levels.push_back({dependant, active_cursor(dependant->end_links)});
  }
}

// 1 when g, or a geometry its shape depends on (second ends of the dependence constraints of which
// the node reached is the first end, and theirs), has moved; each node is looked at once.
int moved_through_dependence(ZRV2_g_node* g, ZRV2_flag& mark) {
  mark.mark(g);
  if (g->is_unmoved() == 0) return 1;
  ZRV2_inline_vector<WalkLevel<all_cursor>, 8> levels;
  levels.push_back({g, all_cursor(g->end_links)});
  while (!levels.empty()) {
    WalkLevel<all_cursor>& level = levels.back();
    ZRV2_h_node* const link = level.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    const ZRV2_d_node* const d = constraint_of(link);
    if (!is_plain_dependence(d) || zrv2_dependence_first_end(d) != level.g) continue;
    ZRV2_g_node* const source = zrv2_dependence_second_end(d);
    if (source == nullptr || mark.is_marked(source)) continue;
    mark.mark(source);
    if (source->is_unmoved() == 0) return 1;
    levels.push_back({source, all_cursor(source->end_links)});
  }
  return 0;
}

// 1 when g or a node its shape depends on has moved, or failing that the same holds for one of its
// attached nodes, theirs, and so on (each asked with its own mark, in index order, deeper first).
// Each node is asked once: its answer does not depend on the chain that reached it.
int depends_on_moved(ZRV2_g_node* g) {
  ZRV2_auto_reset_flag visited(pool_of(g));
  // Without a free mark bit the node is taken as moved: callers then do the safe, fuller work.
  if (!usable(visited)) return 1;
  const bool moved = walk_attached(
      g, visited,
      [](ZRV2_g_node* n) {
        ZRV2_auto_reset_flag mark(pool_of(n));
        return !usable(mark) || moved_through_dependence(n, mark) != 0;
      },
      [](ZRV2_g_node*) {});
  return moved ? 1 : 0;
}

}  // namespace

// ---- Paths ----

int ZRV2_g_node::find_identity_path(ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* excluded) {
  if (target == nullptr) return 0;
  return identity_path(this, target, links, excluded);
}

int ZRV2_g_node::find_relation_path_by_mask(ZRV2_g_node* target, int mask, ZRV2_stack<ZRV2_h_node>* links) {
  if (target == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  return mask_path(this, target, mask, mark, links);
}

namespace {

// One run of the relation path search. With `budget` given, a node is marked only while it is on the
// current path (the simple path of the search as the model states it): a node can then be tried once
// per path that reaches it, and the run answers -1 (marks cleared, the stack as it was) once it has
// looked at as many links as the budget holds. Without a budget every node entered keeps its mark
// until the caller clears the nodes listed in `kept`, so each node is tried once.
int relation_path_run(ZRV2_g_node* start, ZRV2_g_node* target, std::uint32_t bit, ZRV2_stack<ZRV2_d_node>& constraints,
                      ZRV2_flag& mark, ZRV2_h_node* excluded, int no_fixed_steps, int include_held,
                      std::int32_t* budget, ZRV2_inline_vector<ZRV2_g_node*>* kept) {
  const std::size_t base = constraints.count();
  // Backtracking on a stack of levels: a level's node is marked while it is on the path, and the
  // constraint it stepped through is on `constraints` while the step's own search runs.
  ZRV2_inline_vector<WalkLevel<all_cursor>, 8> levels;
  auto leave = [&](ZRV2_g_node* g) {
    if (kept != nullptr) kept->push_back(g);
    else mark.clear_mark(g);
  };
  mark.mark(start);
  levels.push_back({start, all_cursor(start->end_links), excluded});
  while (!levels.empty()) {
    WalkLevel<all_cursor>& level = levels.back();
    ZRV2_h_node* const link = level.links.next();
    if (link == nullptr) {
      leave(level.g);
      levels.pop_back();
      if (!levels.empty()) constraints.pop();  // the step into that node found nothing
      continue;
    }
    if (budget != nullptr && --*budget < 0) {
      for (const WalkLevel<all_cursor>& step : levels) mark.clear_mark(step.g);
      while (constraints.count() > base) constraints.pop();
      return -1;
    }
    if (link == level.excluded || both_links_inactive(link)) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || (d->relation_bits & bit) == 0) continue;
    if (include_held == 0 && d->test_flag(ZRV2_d_node::kHeld)) continue;
    if (no_fixed_steps != 0 && level.g->is_fixed() && far->is_fixed()) continue;
    constraints.push(d);
    if (far == target) {
      for (const WalkLevel<all_cursor>& step : levels) leave(step.g);
      return 1;
    }
    if (mark.is_marked(far)) {
      constraints.pop();
      continue;
    }
    mark.mark(far);
    levels.push_back({far, all_cursor(far->end_links), link->partner});
  }
  return 0;
}

}  // namespace

int ZRV2_g_node::find_relation_path(ZRV2_g_node* target, int relation, ZRV2_stack<ZRV2_d_node>& constraints,
                                    ZRV2_flag& mark, ZRV2_h_node* excluded, int no_fixed_steps, int include_held) {
  if (target == nullptr || relation < 0 || relation > 31 || !usable(mark) || mark.is_marked(this)) return 0;
  const std::uint32_t bit = 1u << relation;
  // The simple-path search first; a relation class large and cyclic enough to outlast its budget
  // (the number of simple paths grows exponentially with the cycles) is searched again with marks
  // that stay, which finds a path whenever there is one in time linear in the class.
  std::int32_t budget = kPathSearchStepBudget;
  const int found =
      relation_path_run(this, target, bit, constraints, mark, excluded, no_fixed_steps, include_held, &budget, nullptr);
  if (found >= 0) return found;
  ZRV2_inline_vector<ZRV2_g_node*> kept;
  const int again =
      relation_path_run(this, target, bit, constraints, mark, excluded, no_fixed_steps, include_held, nullptr, &kept);
  for (ZRV2_g_node* g : kept) mark.clear_mark(g);
  return again;
}

void ZRV2_g_node::collect_direction_network(ZRV2_stack<ZRV2_g_node>& stack, int include, int depth_limit) {
  if (kind() != kGKindLine) return;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  mark.mark(this);
  if (include != 0) stack.push(this);
  direction_walk(this, include != 0 ? 1 : 0, depth_limit, mark, stack);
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

// Marks the geometry joined to this one by identity constraints that keep at least one active end
// (with `clear` set: takes the mark off them), never leaving through the constraint of `skip`. A
// node already in the wanted state ends its branch, so an identity ring closes on itself; the walk
// keeps its pending nodes on a work list, as long chains of identities are the host's to make.
void ZRV2_g_node::mark_identity_cluster(ZRV2_flag& mark, int clear, ZRV2_h_node* skip) {
  struct Pending {
    ZRV2_g_node* g;
    ZRV2_d_node* came_by;
  };
  ZRV2_inline_vector<Pending, 16> pending;
  pending.push_back({this, skip != nullptr ? zrv2_walk::constraint_of(skip) : nullptr});
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    if (at.g == nullptr || mark.is_marked(at.g) == (clear == 0)) continue;
    if (clear != 0) mark.clear_mark(at.g);
    else mark.mark(at.g);
    zrv2_walk::for_all_links(at.g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d == at.came_by || !zrv2_walk::is_identity(d) || zrv2_walk::both_links_inactive(link)) return;
      pending.push_back({zrv2_walk::far_node(link), d});
    });
  }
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
  // A member's links of the relation (each far member's class collected before the next link), then
  // its offset root, then the offsets built on it. On a stack of levels: offset chains and runs of
  // related geometry are as long as the host makes them.
  struct Level {
    ZRV2_g_node* g;
    ZRV2_v_node* excluded;
    active_cursor links;
    int phase = 0;                // 0 links, 1 offset root, 2 offsets
    ZRV2_node* offset = nullptr;  // the next offset reference, in phase 2
  };
  ZRV2_inline_vector<Level, 8> levels;
  auto enter = [&](ZRV2_g_node* g, ZRV2_v_node* came_by) {
    if (mark.is_marked(g)) return;
    mark.mark(g);
    stack.push(g);
    levels.push_back({g, came_by, active_cursor(g->end_links)});
  };
  enter(this, excluded);
  while (!levels.empty()) {
    Level& level = levels.back();
    ZRV2_g_node* const g = level.g;
    if (level.phase == 0) {
      ZRV2_h_node* const link = level.links.next();
      if (link == nullptr) {
        level.phase = 1;
        continue;
      }
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || d == level.excluded || far == nullptr || mark.is_marked(far)) continue;
      if (filter != nullptr && filter->rejects(far) != 0) continue;
      if (implies_relation(d, relation)) enter(far, d);
      continue;
    }
    if (level.phase == 1) {
      // The offset family: the root, and from there every offset curve built on it.
      level.phase = 2;
      level.offset = g->offset_refs != nullptr ? g->offset_refs->head : nullptr;
      if (g->is_offset_g_node() != 0) {
        ZRV2_g_node* const root = g->get_offset_root();
        if (root != nullptr && root != g) enter(root, nullptr);
      }
      continue;
    }
    ZRV2_node* const ref = level.offset;
    if (ref == nullptr) {
      levels.pop_back();
      continue;
    }
    level.offset = ref->next != g->offset_refs->head ? ref->next : nullptr;
    ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node;
    if (offset != nullptr && !mark.is_marked(offset) && (filter == nullptr || filter->rejects(offset) == 0))
      enter(offset, nullptr);
  }
}

int ZRV2_g_node::collect_loop_hubs(ZRV2_stack<ZRV2_g_node>& stack, int active_only) {
  if (global_data == nullptr || global_data->loop_hub_count < 1 || kind() == kGKindHxbLoopHubNode) return 1;
  auto consider = [&](ZRV2_h_node* link) {
    if (link->node() == nullptr || link->node()->is_loop_spoke() == 0) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->kind() == kGKindHxbLoopHubNode) stack.push(far);
  };
  if (active_only != 0) for_active_links(end_links, consider);
  else for_all_links(end_links, consider);
  return 1;
}

void ZRV2_g_node::collect_concentric_group(int option, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  concentric_walk(this, option, mark, stack);
}

void ZRV2_g_node::collect_concentric_group_of(ZRV2_stack<ZRV2_g_node>& stack, int option) {
  collect_concentric_group(option, stack);
}

// ---- Dependence ----

void zrv2_collect_dependence_step(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int all_links) {
  if (g == nullptr || !usable(mark)) return;
  // A level scans all links (the start with the flag) or the active ones; a parametric source is
  // scanned over its active links before the next link here. Parametric chains are as long as the
  // host makes them: the levels are on a stack.
  struct Level {
    ZRV2_g_node* g;
    bool all;
    all_cursor every;
    active_cursor active;
    ZRV2_h_node* next() { return all ? every.next() : active.next(); }
  };
  ZRV2_inline_vector<Level, 8> levels;
  levels.push_back({g, all_links != 0, all_cursor(g->end_links), active_cursor(g->end_links)});
  while (!levels.empty()) {
    Level& level = levels.back();
    ZRV2_h_node* const link = level.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    const ZRV2_d_node* const d = constraint_of(link);
    if (!is_plain_dependence(d)) continue;
    ZRV2_g_node* const source = zrv2_dependence_second_end(d);
    if (source == nullptr || source == level.g || mark.is_marked(source)) continue;
    mark.mark(source);
    stack.push(source);
    if (source->kind() == kGKindParametric)
      levels.push_back({source, false, all_cursor(), active_cursor(source->end_links)});
  }
}

void zrv2_collect_dependants(ZRV2_g_node* root, std::vector<ZRV2_g_node*>& out) {
  out.clear();
  if (root == nullptr) return;
  ZRV2_auto_reset_flag found(root);
  const bool marks = found.bit() != 0;
  if (marks) found.mark(root);
  const auto seen = [&](ZRV2_g_node* g) {
    if (marks) return found.is_marked(g);
    return g == root || std::find(out.begin(), out.end(), g) != out.end();
  };
  ZRV2_inline_vector<ZRV2_g_node*> work;
  work.push_back(root);
  while (!work.empty()) {
    ZRV2_g_node* const node = work.back();
    work.pop_back();
    for (all_cursor links(node->end_links); ZRV2_h_node* const link = links.next();) {
      const ZRV2_d_node* const d = constraint_of(link);
      if (!is_plain_dependence(d) || d->second_end != node) continue;
      ZRV2_g_node* const dependent = d->first_end;
      if (dependent == nullptr || seen(dependent)) continue;
      if (marks) found.mark(dependent);
      out.push_back(dependent);
      work.push_back(dependent);
    }
  }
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
  dependence_group(this, stack, mark);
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
  dependant_caches_walk(this, mark, visited);
}

int ZRV2_g_node::depends_on_moved_node() { return depends_on_moved(this); }

// ---- Regions and levels ----

int ZRV2_g_node::is_settled() const {
  if (status == NOT_CHANGED || status == WELL_DEF || status == UNDER_DEF) return 1;
  return fixity == kFixityFixed && !zrv2_is_internal_kind(kind()) ? 1 : 0;
}

int ZRV2_g_node::collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                                   ZRV2_stack<ZRV2_g_node>& visited, int start, ZRV2_stack<ZRV2_h_node>* links) {
  return zrv2_collect_component_walk(this, boundary, from, mark, visited, start, links);
}

int ZRV2_g_node::collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_stack<ZRV2_h_node>* links) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  ZRV2_stack<ZRV2_g_node> visited;
  return collect_component(boundary, nullptr, mark, visited, 1, links);
}

void ZRV2_g_node::propagate_level(int level, ZRV2_flag* mark) { zrv2_spread_levels(this, level, mark, nullptr); }

void zrv2_spread_levels(ZRV2_g_node* start, int level, ZRV2_flag* mark, std::vector<ZRV2_g_node*>* reached) {
  // A node takes the level it is given, or 1 when it is anchored, and passes levels on along its
  // active links. Breadth first by level: a link that keeps the level puts its far node on the list
  // being emptied, one that raises it on the list of the next level, so on a mesh of parallel paths
  // a node is nearly always written once, at its final level. A node lowered after it was listed is
  // listed again and its older entry passed by. Levels only fall and stay positive, so the walk ends.
  struct Entry {
    ZRV2_g_node* g;
    int own;
  };
  ZRV2_inline_vector<Entry> lists[2];
  int now = 0;
  auto enter = [&](ZRV2_g_node* g, int given, int list) {
    // A level of 0 would read as "no level yet" at the next visit, and the walk would never end.
    if (given < 1) return;
    if (g->order_number != 0 && g->order_number <= given) return;
    int own = given;
    if (support_mode_of(g) != 0) {
      own = 1;
    } else if (given > 1) {
      bool valued = g->r_links != nullptr && g->r_links->active_count > 0;
      for_active_links(g->end_links, [&](ZRV2_h_node* link) {
        const ZRV2_d_node* const d = constraint_of(link);
        if (d != nullptr && is_valued_kind(d->kind)) valued = true;
      });
      if (valued) own = 1;
    }
    if (g->order_number == 0 && reached != nullptr) reached->push_back(g);
    g->order_number = own;
    // An anchored node starts again from 1: its far nodes come before those of the level being emptied.
    lists[own < given ? now : list].push_back({g, own});
  };
  if (start != nullptr) enter(start, level, now);
  while (!lists[now].empty() || !lists[1 - now].empty()) {
    if (lists[now].empty()) now = 1 - now;
    const Entry here = lists[now].back();
    lists[now].pop_back();
    if (here.g->order_number != here.own) continue;
    const bool marked_here = mark != nullptr && mark->is_marked(here.g);
    for_active_links(here.g->end_links, [&](ZRV2_h_node* link) {
      const ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || far == nullptr || zrv2_blocks_level(d->kind)) return;
      const bool same =
          d->kind == DISTANCE || d->kind == ANGLE || (d->kind == COINCIDENT && is_identity(d) && !marked_here);
      if (same) enter(far, here.own, now);
      else if (here.own < INT_MAX) enter(far, here.own + 1, 1 - now);
    });
  }
}

// ---- Search step without neighbours ----

int ZRV2_s_node::visit_without_neighbours(ZRV2_all_connected_data* search, ZRV2_ap_node* /*via*/) {
  // A mark without a bit could not tell a visited node: nothing is expanded then.
  if (search == nullptr || search->bit() == 0) return 1;
  if (search->is_stopped(this) != 0 || search->is_marked(this)) return 1;
  search->set_mark(this);
  return search->accept_g_node(as_g_node()) != 0 ? 0 : 1;
}

// ---- The unsettled component ----

namespace {

// One node of the component walk and where its own steps stand. A plain node steps through its
// active links (one each step, the count read again at every step); after a far node's walk ends
// well, an equal-distance member's group must be settled and joins the boundary. A numerical node
// steps through its secondary nodes (their count read when it is entered); an equal-distance chain
// through its two end points, then its carriers.
struct component_level {
  enum kind_of_level { kPlain, kNumerical, kChain } kind;
  ZRV2_g_node* g;
  ZRV2_g_node* from;
  active_cursor links;
  int index = 0;
  int count = 0;
  ZRV2_d_node* waiting = nullptr;  // plain: the constraint whose far node's walk is open
};

}  // namespace

int zrv2_collect_component_walk(ZRV2_g_node* root, ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from,
                                ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited, int start,
                                ZRV2_stack<ZRV2_h_node>* links) {
  ZRV2_inline_vector<component_level> levels;
  // Enters g: 0 when it fails at once, 1 when its walk ends at once, 2 when it opened a level.
  auto enter = [&](ZRV2_g_node* g, ZRV2_g_node* came_from, int first) -> int {
    auto* const numerical = static_cast<ZRV2_numerical_g_node*>(g->as_numerical_g_node());
    auto* const chain = numerical == nullptr ? dynamic_cast<ZRV2_equal_dist_chain_g_node*>(g) : nullptr;
    if (numerical == nullptr && chain == nullptr && !usable(mark)) return 0;
    mark.mark(g);
    visited.push(g);
    const bool stops = numerical != nullptr || chain != nullptr || g->kind() != kGKindStarNode;
    if (stops && first == 0 && g->is_settled() != 0) {
      boundary.push(g);
      return 1;
    }
    component_level level{component_level::kPlain, g, came_from, active_cursor(nullptr)};
    if (numerical != nullptr) {
      if (numerical->subdiagram == nullptr) return 1;
      level.kind = component_level::kNumerical;
      level.count = numerical->subdiagram->secondary_count();
    } else if (chain != nullptr) {
      level.kind = component_level::kChain;
    } else {
      level.links = active_cursor(g->end_links);
    }
    levels.push_back(level);
    return 2;
  };
  // The next far node of the top level to walk into, with the link to record; null when its walk
  // is done.
  auto next_far = [&](component_level& l, ZRV2_h_node** link_out) -> ZRV2_g_node* {
    *link_out = nullptr;
    switch (l.kind) {
      case component_level::kPlain:
        while (ZRV2_h_node* const link = l.links.next()) {
          ZRV2_d_node* const d = constraint_of(link);
          ZRV2_g_node* const far = far_node(link);
          if (d == nullptr || far == nullptr || far == l.from || mark.is_marked(far)) continue;
          *link_out = link;
          l.waiting = d;
          return far;
        }
        return nullptr;
      case component_level::kNumerical: {
        auto* const numerical = static_cast<ZRV2_numerical_g_node*>(l.g);
        while (l.index < l.count) {
          ZRV2_g_node* const g = numerical->subdiagram->secondary_node(l.index++);
          if (g == nullptr || g == l.from || mark.is_marked(g)) continue;
          return g;
        }
        return nullptr;
      }
      case component_level::kChain: {
        auto* const chain = static_cast<ZRV2_equal_dist_chain_g_node*>(l.g);
        for (;;) {
          ZRV2_g_node* g = nullptr;
          ZRV2_h_node* link = nullptr;
          const int n = chain->link_count();
          if (l.index == 0) {
            l.index = 1;
            if (n <= 0) continue;
            g = chain->point(0);
            link = chain->chain_link(0);
          } else if (l.index == 1) {
            l.index = 2;
            if (n <= 0) continue;
            g = chain->point(n);
            link = chain->chain_link(n - 1);
          } else {
            const int k = l.index - 2;
            if (static_cast<std::size_t>(k) >= chain->carrier_links.count()) return nullptr;
            ++l.index;
            link = chain->carrier_link(k);
            g = far_node(link);
          }
          if (g == nullptr || g == l.from || mark.is_marked(g)) continue;
          *link_out = link;
          return g;
        }
      }
    }
    return nullptr;
  };
  const int opened = enter(root, from, start);
  if (opened != 2) return opened;
  while (!levels.empty()) {
    ZRV2_h_node* link = nullptr;
    ZRV2_g_node* const far = next_far(levels.back(), &link);
    if (far == nullptr) {
      levels.pop_back();
      // The level's walk ended well: the level below takes its next step.
      if (levels.empty()) return 1;
      component_level& below = levels.back();
      if (below.kind == component_level::kPlain && below.waiting != nullptr) {
        ZRV2_d_node* const d = below.waiting;
        below.waiting = nullptr;
        if (is_equal_distance_member(d)) {
          ZRV2_g_node* const group = d->get_equal_group_node();
          if (group->is_settled() == 0) return 0;
          boundary.push(group);
        }
      }
      continue;
    }
    if (links != nullptr && link != nullptr) links->push(link);
    ZRV2_g_node* const here = levels.back().g;
    const int entered = enter(far, here, 0);
    if (entered == 0) return 0;
    if (entered == 1) {
      // The far node's walk ended at once and well: the same check as after a longer walk.
      component_level& l = levels.back();
      if (l.kind == component_level::kPlain && l.waiting != nullptr) {
        ZRV2_d_node* const d = l.waiting;
        l.waiting = nullptr;
        if (is_equal_distance_member(d)) {
          ZRV2_g_node* const group = d->get_equal_group_node();
          if (group->is_settled() == 0) return 0;
          boundary.push(group);
        }
      }
    }
  }
  return 1;
}

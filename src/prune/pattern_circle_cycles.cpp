// Cycles of instance circles. Circles tied by concentricity or identity and by a pattern's relations
// can form a cycle; the pattern relation that closes it places nothing the others do not place. A
// depth-first search from each instance circle releases one pattern relation per cycle: the most
// recently crossed relation on the current path.

#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::int32_t kCircleCycleBudget = 72;

using zrv2_node_reads::is_circle;

struct cycle_search {
  ZRV2_g_node* pattern;
  ZRV2_flag* visited;               // F: every geometry the search entered
  ZRV2_flag* on_path;               // geometries of the current path only
  ZRV2_stack<ZRV2_g_node> seen;     // V
  ZRV2_stack<ZRV2_d_node> crossed;  // X: pattern relations crossed on the current path, not yet used
};

// `came_by` is the star of the pattern relation or the constraint that led to g (null at a start).
int zrv2_find_circle_cycles(cycle_search& s, ZRV2_g_node* g, ZRV2_node* came_by) {
  // 1.
  ZRV2_recursion_budget_level level(g->dimension_system(), kCircleCycleBudget);
  if (!level.ok()) return 0;
  // 2.
  s.visited->mark(g);
  s.on_path->mark(g);
  s.seen.push(g);
  // 3. The links first: a release moves links within g's list.
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  int answer = 0;
  for (ZRV2_h_node* const link : links) {
    if (!link->is_active()) continue;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) continue;
    const bool pattern_link = d->kind == PATTERN && zrv2_link_pattern_node(link) == s.pattern;
    if (!pattern_link && d->kind != CONCENTRIC && d->kind != COINCIDENT) continue;
    ZRV2_g_node* const y = pattern_link ? link->star_partner() : zrv2_walk::far_node(link);
    ZRV2_node* const tie = pattern_link ? static_cast<ZRV2_node*>(d->get_star_node()) : d;
    if (y == nullptr || tie == nullptr || tie == came_by) continue;
    if (d->kind == COINCIDENT && !zrv2_walk::same_identity_class(g, y)) continue;
    // A geometry entered and already left was reached from this side before: the tie was met there.
    if (s.visited->is_marked(y) && !s.on_path->is_marked(y)) continue;
    const std::size_t depth = s.crossed.count();
    if (pattern_link && is_circle(g)) s.crossed.push(d);
    if (s.visited->is_marked(y)) {
      // A cycle closes: the newest relation on the path that no earlier cycle used.
      ZRV2_d_node* const closing = s.crossed.count() != 0 ? s.crossed.pop() : d;
      if (closing->release_with_status(PRUNED) != 0) answer = 1;
    } else if (zrv2_find_circle_cycles(s, y, tie) != 0) {
      answer = 1;
    }
    // Backtrack: a relation crossed on this branch and not used by a cycle is off the path now.
    while (s.crossed.count() > depth) s.crossed.pop();
  }
  s.on_path->clear_mark(g);
  return answer;
  // 4. The budget goes back with the level.
}

}  // namespace

int zrv2_prune_pattern_circle_cycles(ZRV2_pattern_node* pattern) {
  if (pattern == nullptr) return 0;
  // 1.
  ZRV2_auto_flag visited(zrv2_walk::pool_of(pattern));
  ZRV2_auto_flag on_path(zrv2_walk::pool_of(pattern));
  if (visited.bit() == 0 || on_path.bit() == 0) return 0;
  cycle_search s{pattern, &visited, &on_path, {}, {}};
  // 2.
  std::vector<ZRV2_h_node*> spokes;
  zrv2_walk::for_active_links(pattern->end_links, [&](ZRV2_h_node* link) { spokes.push_back(link); });
  int answer = 0;
  for (ZRV2_h_node* const link : spokes) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PATTERN) continue;
    for (ZRV2_g_node* const instance : {d->get_star_first_end(), d->get_star_second_end()})
      if (is_circle(instance) && !visited.is_marked(instance) && zrv2_find_circle_cycles(s, instance, nullptr) != 0)
        answer = 1;
  }
  // 3.
  while (ZRV2_g_node* const g = s.seen.pop()) {
    visited.clear_mark(g);
    on_path.clear_mark(g);
  }
  return answer;
}

int zrv2_pattern_circle_instances(ZRV2_pattern_node* pattern) { return zrv2_prune_pattern_circle_cycles(pattern); }

// Geometry-node services of the pattern code: pattern accessors, PATTERN links of an identity
// cluster, direction constraints and coincidence walks.

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Visits g and every node joined to it by identity-flagged constraints, each once under `mark`
// (visited nodes pushed on `seen` for the clean-up).
template <class F>
void walk_identity_cluster(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& seen, F&& f) {
  // Marking comes before the descent, so a ring of identity constraints ends the walk instead of
  // repeating it.
  if (g == nullptr || mark.is_marked(g)) return;
  mark.mark(g);
  seen.push(g);
  f(g);
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (!zrv2_walk::is_identity(d)) return;
    walk_identity_cluster(zrv2_walk::far_node(link), mark, seen, f);
  });
}

void unmark_all(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& seen) {
  for (std::size_t i = 0; i < seen.count(); ++i) mark.clear_mark(seen.at(i));
}

// The coincidence walk of mark_coincident_cluster; `via` is the constraint the node was reached by
// and `path` the identity crossings since the last marked node (which are not marked).
void mark_coincident_from(ZRV2_g_node* g, ZRV2_d_node* via, ZRV2_flag& mark, ZRV2_flag& done,
                          ZRV2_stack<ZRV2_g_node>& marked, const zrv2_walk::PathFrame* path) {
  // Nodes reached over an identity are not marked, so the frames on the call stack are what stops
  // a ring of identities. A coincidence step starts a new path with null.
  const zrv2_walk::PathFrame here{g, path};
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d == via) return;
    ZRV2_g_node* const p = zrv2_walk::far_node(link);
    if (p == nullptr || p == g) return;
    if (d->kind == COINCIDENT) {
      // Nodes marked in `done`, such as the instances of a chain already found, stay out, so the
      // mark goes to other geometry coincident with them.
      if (zrv2_walk::same_identity_class(g, p) || done.is_marked(p) || mark.is_marked(p)) return;
      mark.mark(p);
      marked.push(p);
      mark_coincident_from(p, d, mark, done, marked, nullptr);
    } else if (zrv2_walk::is_identity(d)) {
      if (zrv2_walk::on_path(&here, p) || mark.is_marked(p)) return;
      mark_coincident_from(p, d, mark, done, marked, &here);
    }
  });
}

}  // namespace

// Without a geometry the answer is the neutral sense 1.
int ZRV2_g_node::geometry_pattern_sense() {
  ZRV2_geometry* const g = geometry_object();
  return g != nullptr ? g->pattern_sense() : 1;
}

double ZRV2_g_node::current_pattern_value() {
  ZRV2_geometry* const g = geometry_object();
  return g != nullptr ? g->pattern_value(1) : 0.0;
}

// Gathers the links of the whole identity cluster, not just of this node. A relation whose ends
// lie in one identity class is left out, as it joins the cluster to itself.
void ZRV2_g_node::collect_pattern_links(ZRV2_stack<ZRV2_h_node>& stack) {
  ZRV2_auto_flag mark(zrv2_walk::pool_of(this));
  ZRV2_stack<ZRV2_g_node> seen;
  walk_identity_cluster(this, mark, seen, [&](ZRV2_g_node* g) {
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != PATTERN) return;
      if (zrv2_walk::same_identity_class(g, zrv2_walk::far_node(link))) return;
      stack.push(link);
    });
  });
  unmark_all(mark, seen);
}

// The constraint may sit on any node of the identity cluster, but it has to be among the active
// links there. The walk visits the full cluster even after a hit.
int ZRV2_g_node::has_direction_constraint() {
  ZRV2_auto_flag mark(zrv2_walk::pool_of(this));
  ZRV2_stack<ZRV2_g_node> seen;
  bool found = false;
  walk_identity_cluster(this, mark, seen, [&](ZRV2_g_node* g) {
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR)) found = true;
    });
  });
  unmark_all(mark, seen);
  return found ? 1 : 0;
}

// When the two share several lines, the first in this node's link order wins; null means that they
// share none.
ZRV2_g_node* ZRV2_g_node::common_coincident_line(ZRV2_g_node* other) {
  if (other == nullptr) return nullptr;
  ZRV2_g_node* answer = nullptr;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (answer != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const line = zrv2_walk::far_node(link);
    if (d == nullptr || d->kind != COINCIDENT || line == nullptr || line->kind() != kGKindLine) return;
    if (other->find_coincident_constraint(line, nullptr, nullptr) != 0) answer = line;
  });
  return answer;
}

// Starts with no arriving constraint and no path. The start itself gets no mark from this call;
// marks go to what is reached over a coincidence.
void ZRV2_g_node::mark_coincident_cluster(ZRV2_flag& mark, ZRV2_flag& done, ZRV2_stack<ZRV2_g_node>& marked) {
  mark_coincident_from(this, nullptr, mark, done, marked, nullptr);
}

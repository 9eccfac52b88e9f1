#pragma once
// Small steps shared by the passes of the symmetry rule: the walk over a constraint list, the
// collection of a geometry's links of one kind (read from the top of the stack, so the link
// gathered last comes first), current directions and positions, and the tolerances of a node's
// context record.

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "zrv/zrv_enums.h"

namespace zrv2_symmetry_pass {

// One gathered end link (the link at the near geometry, its constraint and the far geometry), the
// stack read from its top, and a geometry's active links of one kind: the equal-distance rules' own.
using zrv2_eqd::from_stack;
using zrv2_eqd::Link;
using zrv2_eqd::Links;
using zrv2_eqd::links_of;
// The same over every link of the cluster, inactive constraints skipped.
inline Links active_links_of(ZRV2_g_node* g, int kind) {
  if (g == nullptr) return {};
  ZRV2_stack<ZRV2_h_node> stack;
  zrv2_collect_active_constraints_of_kind(g, kind, stack);
  return from_stack(stack);
}
// Every constraint of g's identity cluster that is not an identity link.
inline Links cluster_links_of(ZRV2_g_node* g) {
  if (g == nullptr) return {};
  ZRV2_stack<ZRV2_h_node> stack;
  zrv2_collect_cluster_constraints(g, stack);
  return from_stack(stack);
}

// The constraints of a list in list order; the successor is read first, so a constraint the visitor
// adds (at the list's end) is not visited by this walk. The visitor answers true to stop.
template <class F>
void walk_list(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node())
      if (visit(d)) return;
    node = next;
  } while (node != nullptr && node != head);
}

inline bool first_link_active(const ZRV2_d_node* d) {
  const ZRV2_h_node* const first = d != nullptr ? d->first_link() : nullptr;
  return first != nullptr && first->is_active();
}
// Not inactive in the counting sense and its first end link active.
inline bool counts_and_active(ZRV2_d_node* d) { return first_link_active(d) && zrv2_d_node_is_inactive(d) == 0; }

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Kinds that stand for no geometry of their own (numbers, vectors, stars, chains, loop hubs).
inline bool ordinary_kind(const ZRV2_g_node* g) {
  const int k = g->kind();
  return !(k >= kGKindNumber && k <= kGKindStarNode) && !(k >= kGKindChain && k <= kGKindHxbLoopHubNode);
}

inline bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
inline bool same_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
inline bool opposite_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
// A COINCIDENT of a reaches b's identity class.
inline bool lies_on(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}
inline ZRV2_g_node* line_of(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** on_a = nullptr,
                            ZRV2_d_node** on_b = nullptr) {
  if (on_a != nullptr) *on_a = nullptr;
  if (on_b != nullptr) *on_b = nullptr;
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, on_a, on_b) : nullptr;
}

inline double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
// The unit vector; a zero vector gives (1, 0).
inline ZRV2_vector_2d unit(const ZRV2_vector_2d& v) {
  const double length = std::hypot(v.x, v.y);
  return length > 0.0 ? ZRV2_vector_2d(v.x / length, v.y / length) : ZRV2_vector_2d(1.0, 0.0);
}
// Current reference point (a point's place, a circle's centre, a line's point).
inline ZRV2_vector_2d point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
// Current unit reference direction.
inline ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d(1.0, 0.0);
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  return unit(d);
}
inline ZRV2_vector_2d line_point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->line_point(p, 1);
  return p;
}

}  // namespace zrv2_symmetry_pass

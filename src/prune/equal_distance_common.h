#pragma once
// Shared steps of the equal-distance rules: a node's constraints in work-stack order (the link
// collected last comes first), the class, direction and incidence tests they are told in, the
// three forms of a member's group, and the positions some rules read to tell sides apart.

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_eqd {

using V = ZRV2_vector_2d;

// One collected constraint of a node: the end link at the cluster member that carries it, the
// constraint and the node at the partner link.
struct Link {
  ZRV2_h_node* link;
  ZRV2_d_node* d;
  ZRV2_g_node* far;
};
using Links = std::vector<Link>;

// The stack read from its top: the constraint collected last comes first.
inline Links from_stack(const ZRV2_stack<ZRV2_h_node>& stack) {
  Links out;
  out.reserve(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_h_node* const link = stack.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d != nullptr && far != nullptr) out.push_back({link, d, far});
  }
  return out;
}
inline Links links_of(ZRV2_g_node* g, int kind) {
  if (g == nullptr) return {};
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  return from_stack(stack);
}
inline Links equality_links_of(ZRV2_g_node* g) {
  if (g == nullptr) return {};
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_equality_constraints(stack);
  return from_stack(stack);
}
inline std::size_t count_of(ZRV2_g_node* g, int kind) {
  if (g == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  return stack.count();
}

// ---- kinds ----
using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
using zrv2_node_reads::kind_or_none;

// ---- classes ----
// One class: the first node's number is positive and equal to the second's.
inline bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
inline bool parallel(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
inline bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
inline bool concentric(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_location_class(b) != 0;
}
inline bool same_radius(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_radius_class(b) != 0;
}
inline bool gate(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->all_fixed_or_any_movable(b) != 0;
}
inline bool gate(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  return a != nullptr && b != nullptr && c != nullptr && a->all_fixed_or_any_movable_3(b, c) != 0;
}

// ---- incidences ----
// p lies on x: one of p's COINCIDENT constraints ends in x's class (searched in `collected` when given).
inline bool lies_on(ZRV2_g_node* p, ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>* collected = nullptr) {
  return p != nullptr && x != nullptr && p->find_coincident_constraint(x, nullptr, collected) != 0;
}
// The LINE on which both lie, or null.
inline ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}
using zrv2_node_reads::centre_of;
inline bool tangent_to(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && zrv2_find_tangent_in_class(a, b, nullptr, nullptr) != 0;
}

// ---- equality members ----
inline bool is_member(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d);
}
// The group node of a member (null for other constraints).
inline ZRV2_g_node* group_of(ZRV2_d_node* d) { return is_member(d) ? d->get_equal_group_owner() : nullptr; }
// The group number of a member (0 for other constraints).
inline int number_of(ZRV2_d_node* d) { return is_member(d) ? d->equal_group_size() : 0; }
inline bool same_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  ZRV2_g_node* const g = group_of(a);
  return g != nullptr && g == group_of(b);
}
inline bool is_active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }
// The active member between a and b (either order) in the group of `member`; null when none.
inline ZRV2_d_node* member_in_group_between(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node* member) {
  if (a == nullptr || b == nullptr || group_of(member) == nullptr) return nullptr;
  for (const Link& k : equality_links_of(a))
    if (same_group(k.d, member) && (k.far == b || one_class(k.far, b))) return k.d;
  return nullptr;
}

// ---- tolerances ----
inline double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// ---- positions (current transform applied) ----
inline V point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->point_position(p, 1);
  return p;
}
inline V line_point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->line_point(p, 1);
  return p;
}
inline V line_direction_of(ZRV2_g_node* g) {
  V d(1.0, 0.0);
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->line_direction(d, 1);
  return d;
}
using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
// p and q are strictly on one side of the line through a with direction d.
inline bool strictly_one_side(const V& p, const V& q, const V& a, const V& d, double linear) {
  return cross(minus(p, a), d) * cross(minus(q, a), d) >= linear * linear;
}

}  // namespace zrv2_eqd

namespace zrv2_eqd {
// p and q are strictly on one side of the line: the product of their side values exceeds the square
// of the linear resolution.
inline bool strictly_one_side_beyond(const V& p, const V& q, const V& a, const V& d, double linear) {
  return cross(minus(p, a), d) * cross(minus(q, a), d) > linear * linear;
}
}  // namespace zrv2_eqd

namespace zrv2_eqd {
// Every node of the g list once, from the head round the circular list. A visit may merge equality
// groups, which erases group nodes other than the one visited, so the successor is read after the
// visit, from the node visited (which stays). Nodes a visit links in at the head are not visited:
// the walk ends when it comes round to the head.
template <class F>
void walk_live(ZRV2_g_node_list* list, F&& visit) {
  if (list == nullptr) return;
  ZRV2_node* node = list->head;
  while (node != nullptr) {
    visit(static_cast<ZRV2_g_node*>(node));
    ZRV2_node* const next = node->next;
    if (next == nullptr || next == node || next == list->head) break;
    node = next;
  }
}
}  // namespace zrv2_eqd

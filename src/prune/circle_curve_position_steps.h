#pragma once
// Small steps shared by the position rules of circles, curves, tangency points and sets: link
// stacks in work-stack order (index 0 the newest), fixed representatives and their current
// positions, the context's tolerances, help points of tangencies on curves, and temporary lines
// placed where a line node's fixed neighbours put it. Nothing here moves model geometry: trial
// placements go to geometries the caller owns.

#include <cmath>
#include <optional>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_position_steps {

using V = ZRV2_vector_2d;

// ---- kinds and classes ----
using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
using zrv2_node_reads::is_public;
// A fixed public geometry: its position is given.
inline bool is_fixed_public(const ZRV2_g_node* g) { return is_public(g) && g->fixity == kFixityFixed; }
inline bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
// The node itself or a node of its identity class.
inline bool same_or_one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || one_class(a, b));
}

// ---- links ----
inline ZRV2_d_node* constraint_of(const ZRV2_h_node* link) { return zrv2_walk::constraint_of(link); }
inline ZRV2_g_node* far_of(const ZRV2_h_node* link) { return zrv2_walk::far_node(link); }
inline ZRV2_h_node* partner_of(const ZRV2_h_node* link) {
  return link != nullptr ? static_cast<ZRV2_h_node*>(link->partner) : nullptr;
}
inline bool is_active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }
// The star's third geometry (a symmetry's axis) behind a spoke link; null for other links.
inline ZRV2_g_node* star_axis_of(const ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->star_end_forward() : nullptr;
}
// The constraint's help points have been prepared for the evaluation.
inline bool help_points_prepared(const ZRV2_d_node* d) {
  return d != nullptr && d->test_flag(ZRV2_d_node::kHelpParameterLinks);
}

// Open constraints of the kind at g's identity cluster (links of a kind); index 0 the newest.
inline void links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  if (g != nullptr) g->collect_constraints_of_kind(kind, stack);
}
// Constraints of the kind that still count, released ones included.
inline void counting_links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  if (g != nullptr) zrv2_collect_active_constraints_of_kind(g, kind, stack);
}

// ---- fixed geometry ----
inline ZRV2_g_node* fixed_rep(ZRV2_g_node* g) {
  return g != nullptr ? g->find_fixed_through_identities(nullptr, nullptr) : nullptr;
}
using zrv2_node_reads::geometry_of;
// Current reference point (a point's position, a line's point, a centre).
inline V reference_point_of(const ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->reference_point(p, 1);
  return p;
}
inline V point_position_of(const ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->point_position(p, 1);
  return p;
}

// ---- tolerances of the examined node's context ----
inline double lin_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double ang_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// ---- vectors ----
inline V sub(const V& a, const V& b) { return zrv2_vec::minus(a, b); }
inline V add(const V& a, const V& b) { return zrv2_vec::plus(a, b); }
using zrv2_vec::cross;
using zrv2_vec::dot;
inline double length(const V& v) { return V::length(v); }
// Overflow-safe unit vector; the zero vector gives (1, 0).
inline V unit(const V& v) {
  V out;
  V::unit(out, v);
  return out;
}

// ---- help points ----
// The help point of the constraint end `link` on the curve owning it; null when there is none.
inline ZRV2_p_node* help_point_at(ZRV2_h_node* link) {
  return link != nullptr ? zrv2_find_p_node_of_link(link->owner_node(), link) : nullptr;
}
// A help point is free while its state is 0: nothing drives its value.
inline bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }

// ---- releasing ----
inline void release(ZRV2_d_node* d) {
  if (d != nullptr) d->release_with_status(PRUNED);
}

// ---- placed lines ----
// A temporary line in the solve state and context of line node n, started at `start` along
// `direction` and moved where n's coincident, already positioned neighbours put it, made in `out`
// (the caller's own storage). False, with `out` empty, when n cannot be placed that way.
inline bool place_line(ZRV2_g_node* n, const V& start, const V& direction, std::optional<ZRV2_line>& out) {
  out.reset();
  if (!is_line(n)) return false;
  out.emplace(start, direction, n->solve_state(), n->context);
  if (n->place_on_coincident_fixed(&*out, nullptr, nullptr) != 0) return true;
  out.reset();
  return false;
}
inline V line_point_of(ZRV2_geometry* g) {
  V p;
  if (g != nullptr) g->line_point(p, 1);
  return p;
}
inline V line_direction_of(ZRV2_geometry* g) {
  V d;
  if (g != nullptr) g->line_direction(d, 1);
  return unit(d);
}

}  // namespace zrv2_position_steps

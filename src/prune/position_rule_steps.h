#pragma once
// Small steps shared by the position rules of points and lines: tolerances and positions read from
// the current transform records, fixed representatives, link collections walked in stack order
// (newest first) and the plane vector arithmetic the rules need.

#include <cmath>
#include <memory>

#include "evaluate/model_statistics.h"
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
#include "zrv/zrv_enums.h"

namespace zrv2_position_rules {

using V = ZRV2_vector_2d;

// Recursion costs drawn from the system's budget per level: the search for a placed line through
// parallels, the gathering of a concentric group (once, at its start), the search for a known pattern instance and the
// image step of relative transforms.
inline constexpr int kDeterminedLineLevelCost = 1750;
inline constexpr int kConcentricGroupLevelCost = 1100;
inline constexpr int kKnownInstanceLevelCost = 1100;
inline constexpr int kImageStarLevelCost = 1750;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

using zrv2_node_reads::is_circle_kind;
using zrv2_node_reads::is_kind;
inline bool is_constraint(const ZRV2_d_node* d, int kind) { return d != nullptr && d->kind == kind; }

// Linear and angular resolution of the node's kit context (a default system's without one).
inline double lin(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double ang(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// The counts record of the node's system (null when the node has none).
inline ZRV2_model_statistics* counts_of(const ZRV2_g_node* g) { return g != nullptr ? g->global_data : nullptr; }

// The fixed geometry the node stands for: itself when fixed, else the first fixed application
// geometry reached through identity links; null when there is none.
inline ZRV2_g_node* fixed_rep(ZRV2_g_node* g) {
  return g != nullptr ? g->find_fixed_through_identities(nullptr, nullptr) : nullptr;
}

using zrv2_node_reads::geometry_of;

// Current position of a point geometry; origin without a geometry.
inline V position(const ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->point_position(p, 1);
  return p;
}
inline V reference_position(const ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->reference_point(p, 1);
  return p;
}
inline V line_point(ZRV2_geometry* line) {
  V p;
  if (line != nullptr) line->line_point(p, 1);
  return p;
}
inline V line_direction(ZRV2_geometry* line) {
  V d;
  if (line != nullptr) line->line_direction(d, 1);
  return d;
}

inline V sub(const V& a, const V& b) { return zrv2_vec::minus(a, b); }
using zrv2_vec::cross;
using zrv2_vec::dot;
inline double norm(const V& v) { return zrv2_vec::length(v); }
// The unit vector of v; v itself when it has no length.
inline V unit(const V& v) {
  const double n = norm(v);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
// Clockwise quarter turn.
using zrv2_vec::perp;

// A temporary line in the node's solve state and kit context, through (0, 0) with direction (0, 0)
// until a query fills it.
inline std::unique_ptr<ZRV2_line> line_record(const ZRV2_g_node* g) {
  return ZRV2_line::construct_from_point_direction(V(), V(), g->solve_state(), g->context);
}

// Links of a kind of the node and its identity cluster, in stack order (entry 0 newest).
struct Links {
  Links(ZRV2_g_node* g, int kind) {
    if (g != nullptr) g->collect_constraints_of_kind(kind, stack);
  }
  std::size_t size() const { return stack.count(); }
  bool empty() const { return stack.empty(); }
  ZRV2_h_node* operator[](std::size_t i) const { return stack.at(i); }
  ZRV2_stack<ZRV2_h_node> stack;
};

inline bool active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

}  // namespace zrv2_position_rules

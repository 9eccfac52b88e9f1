// Rigid-motion tests of groups of geometry nodes.

#include "graph/rigid_motion.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// These codes mirror ZRV2_position_record::shape_code. A line record needs point and direction, a
// point record only its point, and a frame record can place other nodes by itself.
constexpr int kShapeFrame = 0;
constexpr int kShapeLine = 1;
constexpr int kShapePoint = 2;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// Callers must pass a non-null node. Every position read goes through this test first, so the code
// after it may use g->geometry directly.
bool without_position(const ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindStarNode || k == kGKindNotGeometry || k == kGKindHxbLoopHubNode || g->geometry == nullptr;
}

// Kinds left out of the pairwise comparisons.
using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;

bool not_compared(int kind) { return kind == kGKindNumber || kind == kGKindVector || kind == kGKindNotGeometry; }

bool is_point_like_kind(int kind) { return zrv2_kinds::is_point_or_circle_kind(kind); }

// A node of these kinds is not used as a frame by itself: zrv2_rigid_motion_kept looks for a pair
// of them, while one node of another kind is enough.
bool is_simple_kind(int kind) {
  return kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindFixedRadiusCircle ||
         kind == kGKindNumber;
}

// Such a curve is judged through the nodes it depends on, not through its own geometry, both for
// its size and for its position record.
bool has_dependent_curve_shape(ZRV2_g_node* g) {
  const int k = g->kind();
  return (k == kGKindParametric || k == kGKindSpline || k == kGKindConic) && g->has_dependent_shape();
}

// The second ends of the DEPENDENCE and SIMPLE_DEPENDENCE constraints of which g is the first end,
// in list order: variables on `variables` (when given), the others on `geometry`.
void collect_defining_nodes(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& geometry, ZRV2_stack<ZRV2_g_node>* variables) {
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // The first-end check drops links where g is the depended-on side; without it the nodes that
    // depend on g would be collected as its definition.
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->first_end_node() != g) return;
    ZRV2_g_node* const second = d->second_end_node();
    if (second == nullptr) return;
    if (second->is_variable() != nullptr) {
      if (variables != nullptr) variables->push(second);
    } else {
      geometry.push(second);
    }
  });
}

bool read_record(ZRV2_g_node* g, ZRV2_position_record& out, int index) {
  return zrv2_node_position_record(g, out, index) != 0;
}

// Identical in the sense of the pair tests: point-like pairs by their reference points.
bool identical_now(ZRV2_g_node* a, ZRV2_g_node* b, double linear, double angular) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  // A node without geometry counts as not identical. If that holds in both phases, the pair test
  // sees an unchanged relation.
  if (ga == nullptr || gb == nullptr) return false;
  if (is_point_like_kind(a->kind()) && is_point_like_kind(b->kind())) return ga->reference_points_coincide(gb, linear);
  return ga->is_identical_to(gb, linear, angular);
}

bool parallel_lines_now(ZRV2_g_node* a, ZRV2_g_node* b, double angular) {
  if (a->kind() != kGKindLine || b->kind() != kGKindLine) return false;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  return ga != nullptr && gb != nullptr && ga->is_parallel_to(gb, angular);
}

// The signed distance of `point` from the line through `line_point` along `direction`.
double signed_distance(const V& line_point, const V& direction, const V& point) {
  const double length = V::length(direction);
  if (length < zrv2_zero_length()) return 0.0;
  return V::cross(minus(line_point, point), direction) / length;
}

// The vector from `from` to its foot on the line of record m.
V offset_to_line(const V& from, const ZRV2_position_record& m) {
  const double length2 = V::length_squared(m.direction);
  if (length2 < zrv2_zero_length()) return minus(m.point, from);
  const V d = minus(from, m.point);
  // Dividing by the squared length gives the foot for a direction of any length. From (0,0) to the
  // line through (5,3) along (2,0): s = -10/4 = -2.5, the foot is (0,3) and the result (0,3).
  const double s = V::dot(d, m.direction) / length2;
  return minus(plus(m.point, scaled(m.direction, s)), from);
}

double component_along(const V& v, const V& direction) {
  const double length = V::length(direction);
  return length < zrv2_zero_length() ? 0.0 : V::dot(v, direction) / length;
}

double cosine_between(const V& a, const V& b) {
  const double la = V::length(a);
  const double lb = V::length(b);
  // A vector of nearly zero length has no direction, so it is reported as not turned (cosine 1)
  // instead of dividing by zero.
  if (la < zrv2_zero_length() || lb < zrv2_zero_length()) return 1.0;
  return V::dot(a, b) / (la * lb);
}

// Uses n alone as the moving frame: every other compared node must keep its place relative to n
// between records 0 and 2. A record that can't be read fails the whole group.
int moved_with_node(ZRV2_stack<ZRV2_g_node>& h, ZRV2_g_node* n) {
  ZRV2_position_record n0, n2;
  if (!read_record(n, n0, 0) || !read_record(n, n2, 2)) return 0;
  const double linear = linear_of(n);
  const double angular = angular_of(n);
  for (std::size_t i = 0; i < h.count(); ++i) {
    ZRV2_g_node* const m = h.at(i);
    if (m == n || not_compared(m->kind())) continue;
    ZRV2_position_record m0, m2;
    if (!read_record(m, m0, 0) || !read_record(m, m2, 2)) return 0;
    if (zrv2_record_moved_with_frame(n0, n2, m0, m2, linear, angular) == 0) return 0;
  }
  return 1;
}

int moved_with_pair(ZRV2_stack<ZRV2_g_node>& h, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_position_record a0, a2, b0, b2;
  if (!read_record(a, a0, 0) || !read_record(a, a2, 2) || !read_record(b, b0, 0) || !read_record(b, b2, 2)) return 0;
  const double linear = linear_of(a);
  const double angular = angular_of(a);
  // This must come before the frames are built. The loop below skips a and b, so a change in their
  // own distance or angle would otherwise go unnoticed.
  if (zrv2_records_relation_kept(a0, a2, b0, b2, linear) == 0) return 0;
  const ZRV2_position_record f0 = zrv2_frame_from_records(a0, b0);
  const ZRV2_position_record f2 = zrv2_frame_from_records(a2, b2);
  for (std::size_t i = 0; i < h.count(); ++i) {
    ZRV2_g_node* const m = h.at(i);
    if (m == a || m == b || not_compared(m->kind())) continue;
    ZRV2_position_record m0, m2;
    if (!read_record(m, m0, 0) || !read_record(m, m2, 2)) return 0;
    if (zrv2_record_moved_with_frame(f0, f2, m0, m2, linear, angular) == 0) return 0;
  }
  return 1;
}

// Handles a group of parallel lines, which fixes no point along the common direction. Only the
// spacing across the lines is compared, measured from the first node, and sliding along them is
// allowed.
int moved_along_direction(ZRV2_stack<ZRV2_g_node>& h) {
  if (h.count() == 0) return 1;
  ZRV2_g_node* const r = h.at(0);
  ZRV2_position_record r0, r2;
  if (!read_record(r, r0, 0) || !read_record(r, r2, 2)) return 0;
  const double linear = linear_of(r);
  for (std::size_t i = 1; i < h.count(); ++i) {
    ZRV2_g_node* const m = h.at(i);
    if (not_compared(m->kind())) continue;
    ZRV2_position_record m0, m2;
    if (!read_record(m, m0, 0) || !read_record(m, m2, 2)) return 0;
    const double d0 = signed_distance(r0.point, r0.direction, m0.point);
    const double d2 = signed_distance(r2.point, r2.direction, m2.point);
    // Distances are signed, so a line that moves from 5 on one side to 5 on the other differs by
    // 10 and fails, although its plain distance is unchanged.
    if (std::fabs(d0 - d2) > linear) return 0;
  }
  return 1;
}

}  // namespace

// ---- Base node operations ----

int zrv2_node_keeps_size(ZRV2_g_node* node) {
  if (node == nullptr || without_position(node)) return 0;
  // The variables are collected here because a changed value can reshape the curve even when its
  // defining geometry moved rigidly. The position record below ignores them.
  if (has_dependent_curve_shape(node)) {
    ZRV2_stack<ZRV2_g_node> geometry;
    ZRV2_stack<ZRV2_g_node> variables;
    collect_defining_nodes(node, geometry, &variables);
    return zrv2_defining_nodes_kept(geometry, variables, node->solve_state());
  }
  return node->geometry->keeps_size() ? 1 : 0;
}

int zrv2_node_position_record(ZRV2_g_node* node, ZRV2_position_record& out, int index) {
  if (node == nullptr || without_position(node)) return 0;
  if (has_dependent_curve_shape(node)) {
    ZRV2_stack<ZRV2_g_node> geometry;
    // This recurses: zrv2_frame_of_nodes reads the records of the defining nodes through this same
    // function. The chain of dependences must therefore end at nodes that carry their own
    // geometry.
    collect_defining_nodes(node, geometry, nullptr);
    return zrv2_frame_of_nodes(geometry, out, index);
  }
  node->geometry->position_record(out, index);
  return 1;
}

// ---- Group tests ----

int zrv2_defining_nodes_kept(ZRV2_stack<ZRV2_g_node>& geometry, ZRV2_stack<ZRV2_g_node>& variables,
                             ZRV2_solve_state* state) {
  if (zrv2_rigid_motion_kept(geometry) == 0) return 0;
  for (std::size_t i = 0; i < variables.count(); ++i) {
    ZRV2_g_node* const v = variables.at(i);
    double first = 0.0;
    double second = 0.0;
    // Without a solve state there are no phases to compare, so both values stay 0 and the variable
    // counts as kept.
    if (state != nullptr) {
      {
        // The inner braces destroy the first phase object before the second one is made, so the
        // two phases never overlap.
        ZRV2_scoped_phase phase(1, state, 1);
        first = zrv2_variable_value(v);
      }
      ZRV2_scoped_phase phase(2, state, 1);
      second = zrv2_variable_value(v);
    }
    const auto* const variable = static_cast<ZRV2_variable_g_node*>(v->is_variable());
    const double tolerance =
        variable != nullptr && variable->is_driven_by_dimension() != 0 ? linear_of(v) : angular_of(v);
    if (std::fabs(first - second) > tolerance) return 0;
  }
  return 1;
}

// First every node must keep its own size, then the positions are compared against one reference.
// That is the first node that is not of a simple kind, else the first pair that is neither
// identical nor parallel, else the common direction of parallel lines. This avoids testing every
// pair in full.
int zrv2_rigid_motion_kept(ZRV2_stack<ZRV2_g_node>& nodes) {
  if (nodes.count() == 0) return 1;
  for (std::size_t i = 0; i < nodes.count(); ++i)
    if (nodes.at(i) == nullptr || !nodes.at(i)->keeps_size()) return 0;
  if (nodes.count() == 1) return 1;
  // The non-variable nodes, from the stack's top down.
  ZRV2_stack<ZRV2_g_node> h;
  // Variables have passed the size test above and have no place in the position comparison, so
  // they are left out.
  for (std::size_t i = nodes.count(); i-- > 0;)
    if (nodes.at(i)->is_variable() == nullptr) h.push(nodes.at(i));
  for (std::size_t i = 0; i < h.count(); ++i)
    if (!is_simple_kind(h.at(i)->kind())) return moved_with_node(h, h.at(i));
  bool parallel_met = false;
  for (std::size_t i = 0; i < h.count(); ++i) {
    ZRV2_g_node* const k = h.at(i);
    if (not_compared(k->kind())) continue;
    for (std::size_t j = i + 1; j < h.count(); ++j) {
      ZRV2_g_node* const l = h.at(j);
      if (not_compared(l->kind())) continue;
      int identical = 0;
      int parallel = 0;
      // Identical or parallel pairs cannot span a frame, so the search goes on past them, but a
      // relation that changed ends it at once. With parallel lines A and B and a point P in h, A-B
      // only sets parallel_met, and A-P then supplies the frame.
      if (zrv2_pair_relation_kept(k, l, &identical, &parallel) == 0) return 0;
      if (identical != 0) continue;
      if (parallel != 0) {
        parallel_met = true;
        continue;
      }
      // One spanning pair decides the answer, since moved_with_pair checks all the remaining
      // compared nodes against it.
      return moved_with_pair(h, k, l);
    }
  }
  // Reaching this point means that no pair spans a frame. If all compared nodes coincide, or fewer
  // than two are compared, nothing is left to test.
  return parallel_met ? moved_along_direction(h) : 1;
}

// The output flags are only ever set to 1, never cleared, so the caller must start them at 0. A
// result of 1 with both flags still 0 means that the pair was unrelated in both phases.
int zrv2_pair_relation_kept(ZRV2_g_node* a, ZRV2_g_node* b, int* identical, int* parallel) {
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_solve_state* const state = a->solve_state();
  const double linear = linear_of(a);
  const double angular = angular_of(a);
  bool same[2] = {false, false};
  bool along[2] = {false, false};
  for (int p = 0; p < 2; ++p) {
    if (state != nullptr) {
      ZRV2_scoped_phase phase(p + 1, state, 1);
      same[p] = identical_now(a, b, linear, angular);
      // Identical counts as parallel too. Two lines that coincide in phase 1 and lie 3 apart in
      // phase 2 are thus reported as parallel, and the later distance tests reject the change.
      along[p] = same[p] || parallel_lines_now(a, b, angular);
    } else {
      same[p] = identical_now(a, b, linear, angular);
      along[p] = same[p] || parallel_lines_now(a, b, angular);
    }
  }
  if (same[0] && same[1]) {
    if (identical != nullptr) *identical = 1;
    return 1;
  }
  if (along[0] && along[1]) {
    if (parallel != nullptr) *parallel = 1;
    return 1;
  }
  return same[0] == same[1] && along[0] == along[1] ? 1 : 0;
}

int zrv2_records_relation_kept(const ZRV2_position_record& a0, const ZRV2_position_record& a2,
                               const ZRV2_position_record& b0, const ZRV2_position_record& b2, double t) {
  const bool a_point = a0.shape_code == kShapePoint;
  const bool b_point = b0.shape_code == kShapePoint;
  if (!a_point && !b_point) {
    const double c0 = V::dot(a0.direction, b0.direction);
    const double c2 = V::dot(a2.direction, b2.direction);
    // The tolerance grows with the size of the products. With t = 0.01 and products 0.5 and 0.505,
    // the bound is 2 * 0.01 * 0.505 = 0.0101, so the difference of 0.005 passes.
    const double bound = 2.0 * t * std::max(t, std::max(std::fabs(c0), std::fabs(c2)));
    return std::fabs(c0 - c2) > bound ? 0 : 1;
  }
  if (a_point && b_point) {
    const double d0 = V::length(minus(b0.point, a0.point));
    const double d2 = V::length(minus(b2.point, a2.point));
    return std::fabs(d0 - d2) > t ? 0 : 1;
  }
  const bool a_line = a0.shape_code == kShapeLine;
  const ZRV2_position_record& l0 = a_line ? a0 : b0;
  const ZRV2_position_record& l2 = a_line ? a2 : b2;
  const ZRV2_position_record& p0 = a_line ? b0 : a0;
  const ZRV2_position_record& p2 = a_line ? b2 : a2;
  const double d0 = signed_distance(l0.point, l0.direction, p0.point);
  const double d2 = signed_distance(l2.point, l2.direction, p2.point);
  return std::fabs(d0 - d2) > t ? 0 : 1;
}

ZRV2_position_record zrv2_frame_from_records(const ZRV2_position_record& p, const ZRV2_position_record& q) {
  ZRV2_position_record frame;
  frame.shape_code = kShapeFrame;
  if (p.shape_code == kShapeLine) {
    frame.direction = p.direction;
    if (q.shape_code == kShapeLine) {
      const double denominator = V::cross(p.direction, q.direction);
      // Solves for the crossing of the two lines, as a multiple of p's direction. For p through
      // (0,0) along (1,0) and q through (4,-2) along (0,1), s = 4 and the frame point is (4,0). A
      // zero denominator keeps p's own point.
      const double s = denominator != 0.0 ? V::cross(minus(q.point, p.point), q.direction) / denominator : 0.0;
      frame.point = plus(p.point, scaled(p.direction, s));
    } else {
      frame.point = q.point;
    }
    return frame;
  }
  frame.point = p.point;
  // For two points the direction runs from p to q, so the frames of both records must be built
  // with the arguments in the same order. It is not normalised; the comparisons divide by its
  // length.
  frame.direction = q.shape_code == kShapeLine ? q.direction : minus(q.point, p.point);
  return frame;
}

// Compares m as seen from the frame: its turn, its distance from the frame point and its component
// along the frame direction. If the frame goes from (0,0) along (1,0) to (10,0) along (0,1), a
// point going from (3,4) to (6,3) has offsets (3,4) and (-4,3). Both have length 5 and component
// 3, so it is kept.
int zrv2_record_moved_with_frame(const ZRV2_position_record& f0, const ZRV2_position_record& f2,
                                 const ZRV2_position_record& m0, const ZRV2_position_record& m2, double linear,
                                 double angular) {
  if (m0.shape_code != kShapePoint) {
    const double frame_turn = cosine_between(f0.direction, f2.direction);
    const double own_turn = cosine_between(m0.direction, m2.direction);
    if (std::fabs(frame_turn - own_turn) > angular) return 0;
  }
  const bool line = m0.shape_code == kShapeLine;
  // A line is measured to its foot, not to its stored point, because that point may lie anywhere
  // on the line without the line having moved.
  const V o0 = line ? offset_to_line(f0.point, m0) : minus(m0.point, f0.point);
  const V o2 = line ? offset_to_line(f2.point, m2) : minus(m2.point, f2.point);
  if (std::fabs(V::length(o0) - V::length(o2)) > linear) return 0;
  if (std::fabs(component_along(o0, f0.direction) - component_along(o2, f2.direction)) > linear) return 0;
  return 1;
}

int zrv2_frame_of_nodes(ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_position_record& out, int index) {
  if (nodes.count() == 0) return 0;
  for (std::size_t i = 0; i < nodes.count(); ++i) {
    ZRV2_position_record r;
    // A complete frame needs no partner, so it is preferred to any pair. The local record keeps
    // out untouched until a result is certain.
    if (read_record(nodes.at(i), r, index) && r.shape_code == kShapeFrame) {
      out = r;
      return 1;
    }
  }
  ZRV2_g_node* const q = nodes.at(nodes.count() - 1);
  const double linear = linear_of(q);
  const double angular = angular_of(q);
  for (std::size_t i = 0; i < nodes.count(); ++i) {
    ZRV2_g_node* const p = nodes.at(i);
    // This choice reads the current geometry, not the record named by index, so calls for records
    // 0 and 2 made in the same state pick the same pair and their frames can be compared.
    if (p == q || identical_now(p, q, linear, angular) || parallel_lines_now(p, q, angular)) continue;
    ZRV2_position_record qr, pr;
    if (!read_record(q, qr, index) || !read_record(p, pr, index)) return 0;
    out = zrv2_frame_from_records(qr, pr);
    return 1;
  }
  return 0;
}

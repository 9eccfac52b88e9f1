/*
 * Computes residuals and Jacobian entries for two tangent rows whose curves are carried by sets.
 * The rows find their geometry through constraint links and pass it to free functions and
 * derivative-context methods that do the mathematics. A Jacobian call fills the context of an end
 * node, lets context_for_solving replace it where a different context does the solving, and
 * scatters the result. The second row decides once, in its constructor, whether its special
 * Jacobian applies; afterwards the stored link alone selects the path.
 */
#include "numeric/set_tangent_rows.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kRelativeTolerance;
using zrv2_numeric::kTwoPi;
constexpr std::uint32_t kAngleForm = 0x40u;  // dimension data bit 6: the angular residual
constexpr std::uint32_t kTurnBack = 0x10u;   // dimension data bit 4: turn by -pi/2
constexpr double kSharedPointReach = 5.0;

using V = ZRV2_vector_2d;

using zrv2_node_reads::geometry_of;
V position(ZRV2_geometry* g) {
  V p;
  if (g != nullptr) g->reference_point(p, 1);
  return p;
}
// Without geometry the x axis is returned, so callers still get a unit vector.
V direction(ZRV2_geometry* g) {
  V d(1.0, 0.0);
  if (g != nullptr) g->line_direction(d, 1);
  return d;
}
using zrv2_vec::cross;
using zrv2_vec::dot;
double angle_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }
double size_tolerance_of(ZRV2_geometry* g) { return zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr); }
ZRV2_g_node* owner_of(ZRV2_ap_node* link) {
  ZRV2_ap_node_list* const list = link != nullptr ? link->link_list() : nullptr;
  return list != nullptr ? list->owner_g_node : nullptr;
}

// The curve's unit tangent u and its derivative along the parameter at t.
void tangent_turn(ZRV2_geometry* curve, double t, V& u, V& w) {
  V point, d1, d2;
  curve->evaluate(t, &point, &d1, &d2, 1, 2);
  const double length = std::hypot(d1.x, d1.y);
  // A vanishing first derivative has no direction; a fixed tangent with zero turn avoids the
  // division by a tiny length.
  if (length <= kRelativeTolerance) {
    u = V(1.0, 0.0);
    w = V(0.0, 0.0);
    return;
  }
  u = V(d1.x / length, d1.y / length);
  // Derivative of d1 / |d1|: the part of d2 along u changes speed only and is removed. A circle of
  // radius 2 with d1 = (0, 2) and d2 = (-2, 0) gives u = (0, 1), along = 0 and w = (-1, 0).
  const double along = dot(u, d2);
  w = V((d2.x - along * u.x) / length, (d2.y - along * u.y) / length);
}

}  // namespace

// ---- scalable-set tangent ----

double zrv2_scalable_set_tangent_residual(ZRV2_geometry* circle, ZRV2_geometry* line, ZRV2_geometry* touch_point,
                                          ZRV2_dimension_data* data) {
  const V p = position(circle);
  const V q = position(touch_point);
  const V d = direction(line);
  const V v(q.x - p.x, q.y - p.y);
  const std::uint32_t flags = data != nullptr ? data->flags() : 0u;
  if ((flags & kAngleForm) == 0) return dot(v, d);
  // The angle from v to d. For v = (0, 2) and d = (1, 0), c = -2 and s = 0, so atan2 gives -pi/2,
  // stored as 3pi/2; adding pi/2 makes 2pi, which wraps to a residual of 0.
  const double c = cross(v, d);
  const double s = dot(v, d);
  double a = 0.0;
  // When both values are tiny the angle has no meaning and stays 0, so the result is the quarter
  // turn alone.
  if (std::fabs(c) >= kRelativeTolerance || std::fabs(s) >= kRelativeTolerance) {
    a = std::atan2(c, s);
    if (a < 0.0) a += kTwoPi;
  }
  // The first loop lifts a to at least pi and the second lowers it to at most pi, so -pi comes out
  // as pi.
  a += (flags & kTurnBack) != 0 ? -0.5 * kPi : 0.5 * kPi;
  while (a < kPi) a += kTwoPi;
  while (a > kPi) a -= kTwoPi;
  return a * angle_scale_of(circle);
}

// Runs on the circle's context and treats the line and the touch point as fixed, so entries 0 and
// 1, for the circle's centre, are the ones it fills.
void ZRV2_derivative_context::scalable_set_tangent_derivatives(ZRV2_geometry* line, ZRV2_geometry* touch_point,
                                                               ZRV2_dimension_data* data) {
  const ZRV2_manager_globals* kit = geometry != nullptr ? geometry->context : nullptr;
  reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  const V d = direction(line);
  if (data == nullptr || !data->test_flag(kAngleForm)) {
    // v is Q - P, so moving the centre P by a small step along x changes dot(v, d) by -d.x times
    // that step.
    derivatives[0] = -d.x;
    derivatives[1] = -d.y;
    return;
  }
  const V p = position(geometry);
  const V q = position(touch_point);
  const V v(q.x - p.x, q.y - p.y);
  const double length = std::hypot(v.x, v.y);
  // The angle of a vector this short is undefined, so the method leaves no centre derivatives
  // behind.
  if (length <= size_tolerance_of(geometry)) return;
  // The residual falls as the angle of v grows, hence the minus sign. With v = (0, 2) and scale 1,
  // k = -0.25 and the entries become (-0.5, 0).
  const double k = -angle_scale_of(geometry) / (length * length);
  // perp(unit(v)) / |v| = (v.y, -v.x) / |v|^2
  derivatives[0] = k * v.y;
  derivatives[1] = -k * v.x;
}

// If the link's node is not a constraint node, the cast yields null and the row is built without
// one; its residual and Jacobian methods then return early.
ZRV2_scalable_set_tangent_row::ZRV2_scalable_set_tangent_row(ZRV2_h_node* circle_end_, ZRV2_g_node* touch_point_,
                                                             int first_equation, ZRV2_node_list* list,
                                                             std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation,
                         circle_end_ != nullptr ? dynamic_cast<ZRV2_d_node*>(circle_end_->node()) : nullptr, list, 1,
                         mark_pool),
      touch_point(touch_point_),
      circle_end(circle_end_) {}

ZRV2_g_node* ZRV2_scalable_set_tangent_row::circle() const { return owner_of(circle_end); }

// Found from the circle's side as the opposite end of the constraint, so it depends on circle()
// giving a node.
ZRV2_g_node* ZRV2_scalable_set_tangent_row::line() const {
  ZRV2_g_node* const c = circle();
  return d_node_ != nullptr && c != nullptr ? d_node_->other_end(c) : nullptr;
}

void ZRV2_scalable_set_tangent_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr) return;
  zrv2_set_residual(residuals, n,
                    zrv2_scalable_set_tangent_residual(geometry_of(circle()), geometry_of(line()),
                                                       geometry_of(touch_point), d_node_->dimension_data()));
}

void ZRV2_scalable_set_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  ZRV2_g_node* const c = circle();
  if (n < 0 || d_node_ == nullptr || c == nullptr) return;
  ZRV2_derivative_context* const context = zrv2_g_node_derivative_context(subdiagram(), c);
  if (context == nullptr) return;
  context->scalable_set_tangent_derivatives(geometry_of(line()), geometry_of(touch_point), d_node_->dimension_data());
  // Starts as the circle's own context, which stays in use unless context_for_solving puts another
  // one in its place.
  ZRV2_derivative_context* solving = context;
  context_for_solving(c, context, solving);
  scatter_jacobian(jacobian, step_limits, n, c, solving);
}

// ---- diagonal set tangent ----

bool zrv2_tangent_point_near_shared_points(ZRV2_geometry* first_curve, ZRV2_geometry* second_curve,
                                           ZRV2_geometry* first_point, ZRV2_geometry* second_point,
                                           ZRV2_dimension_data* data) {
  if (first_curve == nullptr || second_curve == nullptr || first_point == nullptr || second_point == nullptr)
    return false;
  // Both parameters come from the same query on the curve pair, so c1 and c2 below are the two
  // curves' points for one tangency.
  double t1 = 0.0, t2 = 0.0;
  zrv2_help_parameters_between_curves(t1, t2, first_curve, second_curve, data, nullptr);
  V c1, c2;
  first_curve->evaluate(t1, &c1, nullptr, nullptr, 1, 2);
  second_curve->evaluate(t2, &c2, nullptr, nullptr, 1, 2);
  const V p1 = position(first_point);
  const V p2 = position(second_point);
  return std::hypot(p1.x - c1.x, p1.y - c1.y) < kSharedPointReach &&
         std::hypot(p2.x - c2.x, p2.y - c2.y) < kSharedPointReach;
}

// Differentiates cross(u1, u2), with u1 and u2 the unit tangents at the help parameters. Entry 2
// of each context receives the change caused by its own curve's tangent turning while the other is
// held: w1 = (-1, 0) against u2 = (0, 1) gives -1.
void ZRV2_derivative_context::diag_set_tangent_derivatives(ZRV2_derivative_context& second, ZRV2_dimension_data* data) {
  const ZRV2_manager_globals* kit = geometry != nullptr ? geometry->context : nullptr;
  const double linear = zrv2_linear_resolution(kit);
  const double angular = zrv2_angular_resolution(kit);
  reset(linear, angular);
  second.reset(linear, angular);
  if (geometry == nullptr || second.geometry == nullptr) return;
  double t1 = 0.0, t2 = 0.0;
  zrv2_help_parameters_between_curves(t1, t2, geometry, second.geometry, data, nullptr);
  V u1, w1, u2, w2;
  tangent_turn(geometry, t1, u1, w1);
  tangent_turn(second.geometry, t2, u2, w2);
  derivatives[2] = cross(w1, u2);
  second.derivatives[2] = cross(u1, w2);
}

// Walks the point members of the first end's set and follows their identity constraints to a point
// in the second end's set. Without an owner at either end, or without members, the link stays null
// and the row behaves as a plain dimension row.
ZRV2_diag_set_tangent_row::ZRV2_diag_set_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                                     ZRV2_manager_globals*, std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, 1, mark_pool) {
  if (constraint == nullptr) return;
  ZRV2_ap_node* const first_link = constraint->first_link();
  ZRV2_ap_node* const second_link = constraint->second_link();
  ZRV2_g_node* const a = first_link != nullptr ? first_link->owner_solving_node() : nullptr;
  ZRV2_g_node* const b = second_link != nullptr ? second_link->owner_solving_node() : nullptr;
  ZRV2_node_list* const members = a != nullptr ? a->member_list() : nullptr;
  if (b == nullptr || members == nullptr || members->head == nullptr) return;
  ZRV2_geometry* const first_curve = geometry_of(constraint->first_end_node());
  ZRV2_geometry* const second_curve = geometry_of(constraint->second_end_node());
  ZRV2_node* const head = members->head;
  ZRV2_node* m = head;
  do {
    auto* const member = static_cast<ZRV2_g_node*>(m);
    ZRV2_node* const links =
        member->kind() == kGKindPoint && member->end_links != nullptr ? member->end_links->head : nullptr;
    ZRV2_node* l = links;
    while (l != nullptr) {
      auto* const link = static_cast<ZRV2_h_node*>(l);
      auto* const d = dynamic_cast<ZRV2_d_node*>(link->node());
      ZRV2_g_node* const far = d != nullptr && d->test_flag(ZRV2_d_node::kIdentity) ? d->other_end(member) : nullptr;
      // The far point has to sit directly in the second end's owner; identities leading elsewhere
      // are passed over and the walk goes on to the next link.
      if (far != nullptr && far->containing_set(0) == b) {
        // Only the first identity constraint into B is tested.
        if (zrv2_tangent_point_near_shared_points(first_curve, second_curve, geometry_of(member), geometry_of(far),
                                                  constraint->dimension_data())) {
          shared_point_link = link;
          return;
        }
        // Leaves this member's links only; the outer loop still tries the next member of the set.
        break;
      }
      l = l->next;
      // Works for a ring as well as for a list that ends in null.
      if (l == links) break;
    }
    m = m->next;
  } while (m != nullptr && m != head);
}

void ZRV2_diag_set_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (shared_point_link == nullptr) {
    ZRV2_dimension_row::write_jacobian(jacobian, step_limits);
    return;
  }
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr) return;
  ZRV2_g_node* const na = d_node_->first_end_node();
  ZRV2_g_node* const nb = d_node_->second_end_node();
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const ca = zrv2_g_node_derivative_context(s, na);
  ZRV2_derivative_context* const cb = zrv2_g_node_derivative_context(s, nb);
  // Both contexts are needed before anything is scattered, because one call computes the
  // derivatives of the two curves together.
  if (ca == nullptr || cb == nullptr) return;
  ca->diag_set_tangent_derivatives(*cb, d_node_->dimension_data());
  ZRV2_derivative_context* sa = ca;
  context_for_solving(na, ca, sa);
  scatter_jacobian(jacobian, step_limits, n, na, sa);
  ZRV2_derivative_context* sb = cb;
  context_for_solving(nb, cb, sb);
  scatter_jacobian(jacobian, step_limits, n, nb, sb);
}

/*
 * Fills in the equations that hold two curves tangent, giving an iterative solver their residuals,
 * Jacobian entries and, in some forms, second derivatives. Each row has two ends, and each end has
 * a record with its curve parameter, matrix column and fixed flag, plus a derivative context that
 * is filled first and then scattered into the matrix. The set-tangent and end-tangent rows hand
 * the work to the base row until they are in their special form; the other rows replace its
 * residuals and Jacobian outright. Residuals and Jacobian are written separately but must agree on
 * equation numbers, skipped ends and scaling, so a change to one needs the same change in the
 * other.
 */
#include "numeric/tangency_rows.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_status.h"
#include "geometry/curves/curve_row_terms.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/parametric_kernels.h"
#include "numeric/parametric_row_hessians.h"
#include "numeric/scale_rows.h"
#include "numeric/subdiagram.h"
#include "splines/ic_node.h"
#include "splines/spline_point_placement.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kRelativeTolerance;
using zrv2_numeric::kTwoPi;
constexpr std::uint32_t kAngleVariant = 0x40u;   // dimension data: the angle kernels' form
constexpr std::uint32_t kSameDirection = 0x10u;  // with 0x40: the tangents point the same way
constexpr double kCircleEndCosine = 0.9;         // a circle tangency belongs at the end within acos(0.9)
constexpr double kEndSampleStep = 0.1;           // the end test samples the curve in tenths towards h
constexpr double kEndSampleLimit = 1.05;

using V = ZRV2_vector_2d;

// Matrix columns hold parameters multiplied by this scale, so a derivative is divided by it and a
// parameter difference is multiplied by it: with scale 4, a derivative of 2 becomes an entry of
// 0.5. A null context or a zero scale gives 1, which keeps those divisions defined.
double scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
}
// A tangent no longer than the tolerance comes back without normalisation, so callers must not
// count on unit length at a point where the curve's derivative vanishes.
V unit_tangent(ZRV2_geometry* g, double t) {
  V p, d1;
  if (g != nullptr) g->evaluate(t, &p, &d1, nullptr, 1, ZRV_PN_DEFAULT);
  const double l = std::hypot(d1.x, d1.y);
  return l > kRelativeTolerance ? V(d1.x / l, d1.y / l) : d1;
}
std::uint32_t flags_of(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr ? data->flags() : 0u;
}
bool in_columns(const ZRV2_row_help_parameter* r, const zrv2_jacobian_sink& j) {
  return r->column >= 0 && r->column < j.cols();
}
// The limit can only shrink, so when several equations share a column the tightest limit stays,
// whatever order they are written in.
void lower_limit(zrv2_vector& limits, int column, double value) {
  if (column >= 0 && column < limits.size()) limits[column] = std::min(limits[column], value);
}

}  // namespace

// ---- set tangent row ----

ZRV2_set_tangent_row::ZRV2_set_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                           std::uint32_t* mark_pool)
    : ZRV2_parametric_row(first_equation, constraint, list, mark_pool) {}

// End 0 takes the point that owns the link itself, end 1 the point that owns its partner. A null
// result means there is no link, or no owner on that side.
ZRV2_geometry* ZRV2_set_tangent_row::link_geometry(int end) const {
  if (touching_link == nullptr) return nullptr;
  ZRV2_ap_node* const link =
      end == 0 ? static_cast<ZRV2_ap_node*>(touching_link) : static_cast<ZRV2_ap_node*>(touching_link->partner);
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  return g != nullptr ? g->geometry_object() : nullptr;
}

// Looks for a pair of points, one in each set, that are tied by an identity constraint and both
// lie on their curves. It returns 1 only when this call finds the link; once a link is held, later
// calls return 0 at once and change nothing. A touching point found without a link can stay in the
// row and narrows the search of the next call.
int ZRV2_set_tangent_row::find_touching_points() {
  if (touching_link != nullptr || d_node_ == nullptr) return 0;
  ZRV2_h_node* const links[2] = {d_node_->first_link(), d_node_->second_link()};
  ZRV2_g_node* const owner[2] = {links[0] != nullptr ? links[0]->owner_solving_node() : nullptr,
                                 links[1] != nullptr ? links[1]->owner_solving_node() : nullptr};
  ZRV2_g_node** const point[2] = {&touching_point0, &touching_point1};
  const ZRV2_curve_point e[2] = {evaluate(0), evaluate(1)};
  ZRV2_geometry* const any = end_geometry(0);
  const double angular = zrv2_angular_resolution(any != nullptr ? any->context : nullptr);
  // Point members of a set in list order, from `start` (the list's head when null).
  const auto for_members = [](ZRV2_g_node* set, ZRV2_g_node* start, auto&& visit) {
    ZRV2_node_list* const list = set != nullptr ? set->member_list() : nullptr;
    if (list == nullptr || list->head == nullptr) return;
    ZRV2_node* n = start != nullptr ? static_cast<ZRV2_node*>(start) : list->head;
    // The walk copes with both ring lists and null-ended lists, and it stops on reaching the head
    // again. Started in the middle it does not visit the earlier members: for A, B, C with start B
    // it sees B and C, then stops because the next node is A.
    for (ZRV2_node* const first = n; n != nullptr; n = n->next == first || n->next == list->head ? nullptr : n->next) {
      auto* const g = dynamic_cast<ZRV2_g_node*>(n);
      if (g != nullptr && g->kind() == kGKindPoint && visit(g)) return;
    }
  };

  // 1. A fixed parameter whose curve point is touched by a point member of the same set.
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->fixed == 0 || *point[end] != nullptr) continue;
    for_members(owner[end], nullptr, [&](ZRV2_g_node* q) {
      double t = r->parameter;
      // The test may move t to the point's own foot on the curve, so a point that touches the
      // curve elsewhere still has to pass the comparison with the fixed parameter below.
      if (zrv2_curve_touches_point(end_geometry(end), q->geometry_object(), e[end], &t) == 0) return false;
      // Written as a negated less-than so that a NaN parameter is rejected as well.
      if (!(std::fabs(t - r->parameter) < angular)) return false;
      *point[end] = q;
      return true;
    });
  }

  // 2. An identity constraint from a point member of set 0 to a point of set 1 whose feet lock both.
  int found = 0;
  // When a touching point of set 0 is already known the walk starts there, and the last return of
  // this visitor ends it after that single member.
  for_members(owner[0], touching_point0, [&](ZRV2_g_node* q) {
    ZRV2_h_node* taken = nullptr;
    ZRV2_g_node* partner = nullptr;
    ZRV2_h_node_list* const list = q->end_links;
    ZRV2_node* n = list != nullptr ? list->head : nullptr;
    for (ZRV2_node* const first = n; n != nullptr && taken == nullptr; n = n->next == first ? nullptr : n->next) {
      auto* const link = dynamic_cast<ZRV2_h_node*>(n);
      ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
      // Only identity constraints that have a value source count. The first link that also leads
      // into set 1 is taken, and if its points turn out not to touch, the member's remaining links
      // are not tried.
      if (c == nullptr || !zrv2_walk::is_identity(c) || c->value_source() == nullptr) continue;
      ZRV2_g_node* const r = zrv2_walk::far_node(link);
      if (r == nullptr || r->containing_set(0) != owner[1]) continue;
      // A known touching point of set 1 need not be the very node at the far end; a point
      // identified with it will do.
      if (touching_point1 != nullptr && !zrv2_walk::same_identity_class(r, touching_point1)) continue;
      taken = link;
      partner = r;
    }
    if (taken != nullptr) {
      // The feet are worked out in local copies and stored only after both ends touch, so a failed
      // attempt leaves the records as they were. Fixed records keep their parameter even on
      // success.
      double t0 = record(0)->parameter, t1 = record(1)->parameter;
      bool touches = true;
      if (touching_point0 == nullptr)
        touches = zrv2_curve_touches_point(end_geometry(0), q->geometry_object(), e[0], &t0) != 0;
      if (touches && touching_point1 == nullptr)
        touches = zrv2_curve_touches_point(end_geometry(1), partner->geometry_object(), e[1], &t1) != 0;
      if (touches) {
        if (record(0)->fixed == 0) record(0)->parameter = t0;
        if (record(1)->fixed == 0) record(1)->parameter = t1;
        touching_link = taken;
        found = 1;
        return true;
      }
    }
    return touching_point0 != nullptr;  // only the touching point itself is looked at
  });
  if (found != 0) return 1;

  // 3. Two touching points that no constraint ties together are forgotten.
  if (touching_point0 != nullptr && touching_point1 != nullptr) {
    touching_point0 = nullptr;
    touching_point1 = nullptr;
  }
  return 0;
}

// While one touching point is known but no link has been found, the row reports itself unsatisfied
// however small its residuals are.
int ZRV2_set_tangent_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance,
                                       double angular_tolerance) {
  if ((touching_point0 != nullptr || touching_point1 != nullptr) && touching_link == nullptr) return 0;
  return ZRV2_parametric_row::is_satisfied(residuals, linear_tolerance, angular_tolerance);
}

// With a link, the first two equations measure how far each curve is from its linked point, and
// the normal condition of end 1 follows. Without a link, the normal conditions of both ends are
// written instead. A negative normal position means that condition has no equation and is skipped.
void ZRV2_set_tangent_row::add_residuals(zrv2_vector& residuals) {
  if (!touching_form()) {
    ZRV2_parametric_row::add_residuals(residuals);
    return;
  }
  if (d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  const int first = equation_index(0);
  if (touching_link != nullptr) {
    zrv2_set_residual(residuals, first, zrv2_touch_residual(end_geometry(0), link_geometry(0), e0));
    if (first >= 0) zrv2_set_residual(residuals, first + 1, zrv2_touch_residual(end_geometry(1), link_geometry(1), e1));
  } else {
    const int p = normal_position(0);
    const int n = p >= 0 ? equation_index(p) : -1;
    if (n >= 0) zrv2_set_residual(residuals, n, normal_condition(0, e0, e1));
  }
  const int p = normal_position(1);
  const int n = p >= 0 ? equation_index(p) : -1;
  if (n >= 0) zrv2_set_residual(residuals, n, normal_condition(1, e0, e1));
}

void ZRV2_set_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (!touching_form()) {
    ZRV2_parametric_row::write_jacobian(jacobian, step_limits);
    return;
  }
  if (d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  const int first = equation_index(0);
  ZRV2_derivative_context* const c[2] = {end_context(0), end_context(1)};
  if (touching_link != nullptr) {
    const ZRV2_curve_point* const e[2] = {&e0, &e1};
    for (int end = 0; end < 2; ++end) {
      ZRV2_row_help_parameter* const r = record(end);
      if (!in_columns(r, jacobian) || first < 0) continue;
      // Only the curve parameter gets an entry in these two equations; nothing is scattered for
      // the linked point itself.
      const ZRV2_derivative_context point(link_geometry(end), V(), 1.0);
      c[end]->touch_derivative(point, *e[end]);
      zrv2_add_jacobian_entry(jacobian, first + end, r->column, c[end]->parameter_derivative / scale_of(c[end]));
      lower_limit(step_limits, r->column, c[end]->parameter_step_limit);
    }
  } else {
    // Without a link, the first equation gets a unit entry on the parameter of the end whose
    // touching point is known, with end 1 as the fallback when end 0 has none.
    ZRV2_row_help_parameter* const held_record = touching_point0 != nullptr ? record(0) : record(1);
    if (in_columns(held_record, jacobian) && first >= 0)
      zrv2_add_jacobian_entry(jacobian, first, held_record->column, 1.0);
    const int p = normal_position(0);
    const int n = p >= 0 ? equation_index(p) : -1;
    if (n >= 0) add_normal_condition_jacobian(0, n, e0, e1, jacobian, step_limits);
  }
  const int p = normal_position(1);
  const int n = p >= 0 ? equation_index(p) : -1;
  if (n >= 0) add_normal_condition_jacobian(1, n, e0, e1, jacobian, step_limits);
}

// Position 2 is left to the base row. In the touching form, positions 0 and 1 add something only
// when a link exists, because only then are those equations the touch conditions of ends 0 and 1.
void ZRV2_set_tangent_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (position == 2 || !touching_form()) {
    ZRV2_parametric_row::add_second_derivatives(hessian, step_limits, position);
    return;
  }
  if (touching_link == nullptr || (position != 0 && position != 1)) return;
  ZRV2_row_help_parameter* const r = record(position);
  if (r->column < 0 || r->column >= hessian.rows() || r->column >= hessian.cols()) return;
  ZRV2_derivative_context* const c = end_context(position);
  const ZRV2_derivative_context point(link_geometry(position), V(), 1.0);
  const double scale = scale_of(c);
  // The parameter occurs twice in a second derivative, so its scale is divided out twice: a
  // curvature of 12 with scale 2 gives 3. The entry is assigned, not added to what was there.
  hessian(r->column, r->column) =
      zrv2_normal_condition_parameter_curvature(*c, point, evaluate(position)) / (scale * scale);
}

// ---- common-point row ----

ZRV2_cp_parametric_row::ZRV2_cp_parametric_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                               std::uint32_t* mark_pool, double target0_, double target1_,
                                               ZRV2_ap_node* link0_, ZRV2_ap_node* link1_)
    : ZRV2_parametric_row(first_equation, constraint, list, mark_pool),
      target0(target0_),
      target1(target1_),
      link0(link0_),
      link1(link1_) {
  // The parametric construction neither drops the main equation nor measures a straight stretch
  // here, so records are fixed only for ends that are not curves.
  straight_tangency = 0;
  main_dropped = 0;
}

ZRV2_cp_parametric_row::~ZRV2_cp_parametric_row() = default;

// Moves the target parameter of an end whose owner is marked for replacement to a newly located
// tangent point. Residuals and Jacobian both call this first, so they work from refreshed targets.
// A failed search keeps the old target and makes the result 0, but the other end is still tried; a
// help point that cannot be built ends the call at once.
int ZRV2_cp_parametric_row::replace_targets() {
  int placed = 1;
  ZRV2_ap_node* const links[2] = {link0, link1};
  double* const targets[2] = {&target0, &target1};
  for (int end = 0; end < 2; ++end) {
    ZRV2_ap_node* const link = links[end];
    ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
    if (owner == nullptr || zrv2_spline_marked_for_replacement(owner) == 0) continue;
    auto* const h = dynamic_cast<ZRV2_h_node*>(link);
    ZRV2_g_node* const point = h != nullptr && h->partner != nullptr ? h->partner->owner_node() : nullptr;
    ZRV2_geometry* const curve = end_geometry(end);
    ZRV2_geometry* const other = point != nullptr ? point->geometry_object() : nullptr;
    if (curve == nullptr || other == nullptr) continue;
    if (help_point0 == nullptr) help_point0 = ZRV2_help_point::construct_on_geometry(curve, 0, curve->context);
    if (help_point1 == nullptr) help_point1 = ZRV2_help_point::construct_on_geometry(other, 0, other->context);
    if (help_point0 == nullptr || help_point1 == nullptr) return 0;
    help_point0->set_curve(curve);  // made on one curve, reused on the other
    help_point0->set_parameter(*targets[end]);
    // The same help point supplies the start of the search and receives its result, so the old
    // target must be set on it beforehand.
    if (curve->locate_tangent_help_points(other, help_point0.get(), nullptr, help_point0.get(), help_point1.get()) ==
        0) {
      placed = 0;
      continue;
    }
    *targets[end] = help_point0->parameter(curve->solve_state, 1);
  }
  return placed;
}

// Measures the signed angle from tangent 0 to tangent 1 as atan2 of their cross and dot products,
// shifted so that zero means tangent. Without the 0x40 flag the dot product is made positive, so
// opposite directions also count as tangent. With 0x40 but not 0x10, pi is subtracted: tangents
// (1,0) and (-1,0) give atan2(0,-1) = pi, and then 0.
double ZRV2_cp_parametric_row::tangent_angle() {
  const std::uint32_t f = flags_of(d_node_);
  const V t0 = unit_tangent(end_geometry(0), target0);
  const V t1 = unit_tangent(end_geometry(1), target1);
  const double c = t0.x * t1.y - t0.y * t1.x;
  const double dot = t0.x * t1.x + t0.y * t1.y;
  const double d = (f & kAngleVariant) != 0 ? dot : std::fabs(dot);
  double a = 0.0;
  // When both products are near zero a tangent has vanished and the angle has no meaning, so it
  // stays 0 before the shift.
  if (std::fabs(c) >= kRelativeTolerance || std::fabs(d) >= kRelativeTolerance) {
    a = std::atan2(c, d);
    if (a < 0.0) a += kTwoPi;
  }
  if ((f & kAngleVariant) != 0 && (f & kSameDirection) == 0) a -= kPi;
  // Brings the angle back into -pi to pi, so the solver sees the short way round. An angle of -0.1
  // was raised to about 6.183 above and returns to -0.1 here when no shift applies.
  if (a > kPi) a -= kTwoPi;
  else if (a < -kPi) a += kTwoPi;
  return a;
}

void ZRV2_cp_parametric_row::add_residuals(zrv2_vector& residuals) {
  if (d_node_ == nullptr) return;
  replace_targets();
  // The angle is multiplied by the length scale of end 0, and the radius and set-scale terms in
  // the Jacobian carry the same factor; the two must change together.
  zrv2_set_residual(residuals, equation_index(0), tangent_angle() * end_context(0)->length_scale);
  const double targets[2] = {target0, target1};
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    // A parameter with no column is not an unknown, so no equation pulls it to its target.
    if (r->column < 0) continue;
    const int n = equation_index(1 + end);
    if (n >= 0) zrv2_set_residual(residuals, n, (r->parameter - targets[end]) * scale_of(end_context(end)));
  }
}

void ZRV2_cp_parametric_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (d_node_ == nullptr) return;
  replace_targets();
  ZRV2_derivative_context* const c[2] = {end_context(0), end_context(1)};
  ZRV2_geometry* const any = end_geometry(0);
  const double lin = zrv2_linear_resolution(any != nullptr ? any->context : nullptr);
  const double ang = zrv2_angular_resolution(any != nullptr ? any->context : nullptr);
  c[0]->reset(lin, ang);
  c[1]->reset(lin, ang);
  const V t0 = unit_tangent(end_geometry(0), target0);
  const V t1 = unit_tangent(end_geometry(1), target1);
  // The sign is -1 only where tangent_angle has flipped a negative dot product, because there the
  // angle runs backwards. With tangent 0 at (1,0) and tangent 1 near (-1,0.1) the angle is about
  // 0.1, and turning tangent 1 anticlockwise to (-1,0) lowers it to 0.
  const double s = (flags_of(d_node_) & kAngleVariant) != 0 || t0.x * t1.x + t0.y * t1.y >= 0.0 ? 1.0 : -1.0;
  c[0]->derivatives[2] = s;
  c[1]->derivatives[2] = -s;
  // An ellipse end's tangent at its fixed target also turns when its radii change: with the angle
  // a = atan2(T0 x T1, s T0.T1) of unit tangents, a turn dT of one tangent changes a by
  // (s T0.T1) (dT0 x T1) - (T0 x T1) s (dT0.T1) for end 0 and likewise (T0 x dT1 ...) for end 1.
  const double cr = t0.x * t1.y - t0.y * t1.x;
  const double dt = s * (t0.x * t1.x + t0.y * t1.y);
  const double length_scale = c[0]->length_scale;
  const double targets[2] = {target0, target1};
  for (int end = 0; end < 2; ++end) {
    V point_major, point_minor, tangent_major, tangent_minor;
    if (c[end]->ellipse_radius_derivatives(targets[end], point_major, point_minor, tangent_major, tangent_minor) == 0)
      continue;
    const V turns[2] = {tangent_major, tangent_minor};
    for (int r = 0; r < 2; ++r) {
      const V& d = turns[r];
      const double dc = end == 0 ? d.x * t1.y - d.y * t1.x : t0.x * d.y - t0.y * d.x;
      const double dd = s * (end == 0 ? d.x * t1.x + d.y * t1.y : t0.x * d.x + t0.y * d.y);
      // For unit tangents the squares of the cross and dot products add up to 1, so the derivative
      // of atan2 needs no denominator. Slots 3 and 4 take the major and minor radius.
      c[end]->derivatives[3 + r] = (dt * dc - cr * dd) * length_scale;
    }
  }
  const int row = equation_index(0);
  if (row >= 0) {
    for (int end = 0; end < 2; ++end) {
      // Starts as the end's own context and is passed by reference, so the call below can
      // substitute the context whose columns are really being solved for.
      ZRV2_derivative_context* solving = c[end];
      context_for_solving(end_node(end), c[end], solving);
      scatter_jacobian(jacobian, step_limits, row, end_node(end), solving);
    }
    // An offset end whose root lies in a scalable set: the set's scale moves the root point r(t)
    // about the set's reference point c by (r - c) and the offset point q(t) with it, so q' gains r'
    // and the end's tangent at its target turns by (T x r') / |q'|.
    for (int end = 0; end < 2; ++end) {
      ZRV2_offset_scale_column scale;
      if (!zrv2_offset_scale_target(this, end_node(end), scale)) continue;
      V q1, r1;
      end_geometry(end)->evaluate(targets[end], nullptr, &q1, nullptr, 1, ZRV_PN_DEFAULT);
      scale.root->evaluate(targets[end], nullptr, &r1, nullptr, 1, ZRV_PN_DEFAULT);
      const double speed = std::hypot(q1.x, q1.y);
      // Guards the division by speed below; a curve that stands still at its target gets no scale
      // entry.
      if (!(speed > 0.0)) continue;
      const V& t = end == 0 ? t0 : t1;
      const double turn = (t.x * r1.y - t.y * r1.x) / speed;
      const double set_scale = scale.set_context->length_scale != 0.0 ? scale.set_context->length_scale : 1.0;
      const double x = (end == 0 ? s : -s) * turn * length_scale / set_scale;
      if (x != 0.0) zrv2_add_jacobian_entry(jacobian, row, scale.column, x);
    }
  }
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (!in_columns(r, jacobian)) continue;
    const int n = equation_index(1 + end);
    // The residual is the parameter difference times the scale and the column is in scaled units,
    // so the two scales cancel and the entry is exactly 1. A fixed record with a column gets this
    // entry too, but it does not lower the step limit.
    if (n >= 0) zrv2_set_jacobian_entry(jacobian, n, r->column, 1.0);
    if (r->fixed == 0) lower_limit(step_limits, r->column, c[end]->parameter_step_limit);
  }
}

// ---- end-tangent row ----

ZRV2_end_tangent_row::ZRV2_end_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                           std::uint32_t* mark_pool, int code0, int code1, double h0, double h1)
    : ZRV2_parametric_row(first_equation, constraint, list, mark_pool), end_code0(code0), end_code1(code1) {
  // The end placement belongs to the strategies with plain rows; in pair mode the row starts in its
  // normal form and reaches its end only through the bounds check.
  ZRV2_subdiagram* const s = subdiagram();
  if (s != nullptr && s->pair_mode != 0) return;
  const double h[2] = {h0, h1};
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    const int code = end == 0 ? end_code0 : end_code1;
    int& at = end == 0 ? at_end0 : at_end1;
    // An end that is not a curve has no limit to reach, so it is marked as placed straight away.
    // curve_at_end filters such ends out again, so they never trigger the end form by themselves.
    if (zrv2_is_curve_node(end_node(end)) == 0) {
      r->end_code = code;
      r->fix_at_limit = 0;
      at = 1;
      continue;
    }
    double x = 0.0;
    // Only a free parameter that may be stopped at a limit, on a curve that has limits, is a
    // candidate for its end.
    if (r->fixed != 0 || r->fix_at_limit == 0 || !end_parameter(end, x)) continue;
    if (!end_test(end_geometry(end), end_geometry(1 - end), h[end], x)) continue;
    r->end_code = code;
    r->fix_at_limit = 0;
    at = 1;
  }
  if (curve_at_end(0) || curve_at_end(1)) enter_end_form();
}

// Code 2 selects the upper limit and any other code the lower one: with limits 0 and 5, code 2
// gives 5. On failure x is left untouched, so callers must test the result before using it.
bool ZRV2_end_tangent_row::end_parameter(int end, double& x) const {
  ZRV2_geometry* const curve = end_geometry(end);
  double upper = 0.0, lower = 0.0;
  if (curve == nullptr || !curve->cached_limits(upper, lower)) return false;
  x = (end == 0 ? end_code0 : end_code1) == 2 ? upper : lower;
  return true;
}

bool ZRV2_end_tangent_row::curve_at_end(int end) const {
  return (end == 0 ? at_end0 : at_end1) != 0 && zrv2_is_curve_node(end_node(end)) != 0;
}

// Switches the row to one tangency equation plus one equation for each curve end that is placed,
// numbered consecutively. With a first index of 7 and both curves placed, the equations are 7, 8
// and 9 and the remaining slots become inactive. An inactive first index makes them all inactive.
void ZRV2_end_tangent_row::enter_end_form() {
  end_form = 1;
  const int count = 1 + (curve_at_end(0) ? 1 : 0) + (curve_at_end(1) ? 1 : 0);
  const int first = equation_index(0);
  equation_count = count;
  for (int i = 0; i < capacity; ++i) equation_indices[i] = i < count && first >= 0 ? first + i : kEquationInactive;
}

// Decides whether the tangency near parameter h should be moved to the curve's end at parameter x.
// If the two parameters coincide the answer is yes at once; otherwise the test depends on the kind
// of the other geometry.
bool ZRV2_end_tangent_row::end_test(ZRV2_geometry* curve, ZRV2_geometry* other, double h, double x) {
  if (curve == nullptr || other == nullptr) return false;
  if (curve->parameters_coincide(h, x)) return true;
  switch (other->kind()) {
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      V c, ph, px;
      other->circle_center(c, 1);
      curve->evaluate(h, &ph, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
      curve->evaluate(x, &px, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
      const V a(ph.x - c.x, ph.y - c.y), b(px.x - c.x, px.y - c.y);
      const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
      // A point lying on the centre has no direction from it, so the angle cannot be judged and
      // the end is refused.
      if (!(la > 0.0) || !(lb > 0.0)) return false;
      // Compares directions seen from the circle's centre. With the centre at (0,0) and the
      // current point at (1,0), an end at (1,0.4) has cosine 0.928 and passes, while one at
      // (1,0.5) has 0.894 and fails.
      return (a.x * b.x + a.y * b.y) / (la * lb) > kCircleEndCosine;
    }
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      V p, d0;
      curve->evaluate(x, &p, &d0, nullptr, 1, ZRV_PN_DEFAULT);
      // For x = 0 and h = 2 the samples lie at 0.2, 0.4 and so on up to 2.0. The limit of 1.05
      // makes sure that the last sample at h is taken despite rounding in the repeated addition,
      // and that none lies a full step beyond it.
      for (double k = kEndSampleStep; k < kEndSampleLimit; k += kEndSampleStep) {
        V dk;
        curve->evaluate(x + k * (h - x), &p, &dk, nullptr, 1, ZRV_PN_DEFAULT);
        // A negative product means the tangent has turned by more than a right angle since the
        // end, so the current place and the end are too different to be exchanged.
        if (d0.x * dk.x + d0.y * dk.y < 0.0) return false;
      }
      return true;
    }
    case LINE: {
      // Where the line touches the curve, from the current parameter: the end counts when it lies in
      // the parameter window around that touching point. A search stopped by a limit of the curve
      // touches at that limit.
      std::unique_ptr<ZRV2_help_point> on_curve = ZRV2_help_point::construct_on_geometry(curve, 0, curve->context);
      std::unique_ptr<ZRV2_help_point> on_line = ZRV2_help_point::construct_on_geometry(other, 0, other->context);
      if (on_curve == nullptr || on_line == nullptr) return false;
      on_curve->set_parameter(h);
      ZRV2_bound_status status(nullptr, 1, curve, other);
      if (curve->locate_tangent_help_points(other, on_curve.get(), nullptr, on_curve.get(), on_line.get(), &status) ==
          0) {
        double upper = 0.0, lower = 0.0;
        if (!curve->cached_limits(upper, lower)) return false;
        if (status.at_lower_limit(curve) != 0) on_curve->set_parameter(lower);
        else if (status.at_upper_limit(curve) != 0) on_curve->set_parameter(upper);
        else return false;
      }
      double low = 0.0, high = 0.0;
      if (curve->parameter_window(on_curve.get(), other, on_line.get(), low, high) == 0) return false;
      // The window is widened by the curve's own tolerance so that an end lying on its edge still
      // counts: with a window of 0.2 to 0.8 and a tolerance of 0.01, an end at 0.805 is accepted.
      const double widen = curve->parameter_tolerance();
      return x >= low - widen && x <= high + widen;
    }
    // Against any other kind of geometry, only the coincidence test at the top can place the
    // tangency at the end.
    default:
      return false;
  }
}

// Lets the base row limit the step first, then turns a stop at the chosen end into the end form.
// It returns 0 when the row is already in that form or the base row reports nothing, and 1
// otherwise, whether or not the form was entered.
int ZRV2_end_tangent_row::check_parameter_bounds(zrv2_vector& step, int mode) {
  if (end_form != 0) return 0;
  if (ZRV2_parametric_row::check_parameter_bounds(step, mode) == 0) return 0;
  if (record(0)->fixed == 0 && record(1)->fixed == 0) return 1;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    const int code = end == 0 ? end_code0 : end_code1;
    int& at = end == 0 ? at_end0 : at_end1;
    if (zrv2_is_curve_node(end_node(end)) == 0) {
      at = 1;
      continue;
    }
    // A record stopped at the limit this row was aiming for is released again, because in the end
    // form an equation holds the parameter there instead of the fixed flag. A record stopped at
    // the opposite limit has a different code and stays fixed.
    if (r->fix_at_limit != 0 && (r->fixed == 0 || r->end_code == code)) {
      r->fixed = 0;
      r->changed = 0;
      r->fix_at_limit = 0;
      r->end_code = code;
      at = 1;
    }
  }
  if (curve_at_end(0) || curve_at_end(1)) enter_end_form();
  return 1;
}

// Gives 1 only when both ends are curves and exactly one of them has been placed at its end;
// neither or both gives 0.
int ZRV2_end_tangent_row::end_state() {
  if (zrv2_is_curve_node(end_node(0)) == 0 || zrv2_is_curve_node(end_node(1)) == 0) return 0;
  return (at_end0 != 0) != (at_end1 != 0) ? 1 : 0;
}

void ZRV2_end_tangent_row::add_residuals(zrv2_vector& residuals) {
  if (end_form == 0) {
    ZRV2_parametric_row::add_residuals(residuals);
    return;
  }
  if (d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  zrv2_set_residual(residuals, equation_index(0), zrv2_end_tangency_measure(end_geometry(0), end_geometry(1), e0, e1));
  int next = 1;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    double x = 0.0;
    // The equation number advances only for ends that pass this test. If only end 1 is placed it
    // uses slot 1, not slot 2, and write_jacobian must skip the same ends to stay in step.
    if (!curve_at_end(end) || r->fixed != 0) continue;
    const int n = equation_index(next++);
    if (n >= 0 && end_parameter(end, x))
      zrv2_set_residual(residuals, n, (r->parameter - x) * scale_of(end_context(end)));
  }
}

// Writes the Jacobian of the main tangency equation for both the end-tangent and the
// fixed-point-on-line rows. The constraint node is used without a null test, so callers have to
// check it first, as both do. The derivatives of the two contexts are computed together in one
// call before either is scattered.
void ZRV2_parametric_row::add_end_tangency_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_geometry_scalability s0, s1;
  fill_scalability(0, s0);
  fill_scalability(1, s1);
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  ZRV2_derivative_context* const c[2] = {end_context(0), end_context(1)};
  c[0]->end_tangent_derivatives(*c[1], e0, e1, record(0), record(1), &s0, &s1, d_node_->dimension_data());
  const int row = equation_index(0);
  if (row >= 0) {
    for (int end = 0; end < 2; ++end) {
      ZRV2_derivative_context* solving = c[end];
      context_for_solving(end_node(end), c[end], solving);
      scatter_jacobian(jacobian, step_limits, row, end_node(end), solving);
      ZRV2_row_help_parameter* const r = record(end);
      // A fixed parameter is not an unknown of the solve, so it gets neither an entry nor a step
      // limit.
      if (r->fixed != 0 || !in_columns(r, jacobian)) continue;
      zrv2_add_jacobian_entry(jacobian, row, r->column, c[end]->parameter_derivative / scale_of(c[end]));
      lower_limit(step_limits, r->column, c[end]->parameter_step_limit);
    }
  }
}

void ZRV2_end_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (end_form == 0) {
    ZRV2_parametric_row::write_jacobian(jacobian, step_limits);
    return;
  }
  if (d_node_ == nullptr) return;
  add_end_tangency_jacobian(jacobian, step_limits);
  int next = 1;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (!curve_at_end(end) || r->fixed != 0) continue;
    const int n = equation_index(next++);
    if (n >= 0 && in_columns(r, jacobian)) zrv2_add_jacobian_entry(jacobian, n, r->column, 1.0);
  }
}

// In the end form nothing is added, so the Hessian and the step limits keep the values they came
// with.
void ZRV2_end_tangent_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (end_form == 0) ZRV2_parametric_row::add_second_derivatives(hessian, step_limits, position);
}

// ---- fixed-point-on-line tangent row ----

ZRV2_fixed_pl_tangent_row::ZRV2_fixed_pl_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                                     std::uint32_t* mark_pool, ZRV2_ic_node* condition_)
    : ZRV2_parametric_row(first_equation, constraint, list, mark_pool), condition(condition_) {
  // The curve parameter is pinned at the condition's parameter, so it never stops at a limit.
  int count = 1;
  main_dropped = 0;
  for (int end = 0; end < 2; ++end) {
    if (zrv2_is_curve_node(end_node(end)) == 0) continue;
    record(end)->fix_at_limit = 0;
    if (record(end)->fixed == 0) ++count;
  }
  equation_count = count;
  // One equation for the tangency is followed by one for each free curve end. With first_equation
  // 4 and a single free curve end the slots hold 4 and 5, and the others are inactive; a negative
  // first_equation leaves them all inactive.
  for (int i = 0; i < capacity; ++i)
    equation_indices[i] = i < count && first_equation >= 0 ? first_equation + i : kEquationInactive;
}

// Applies the same test as the constructor's count. Equation numbers are handed out in the order
// of the ends that pass, so the two have to agree.
bool ZRV2_fixed_pl_tangent_row::pinned(int end) {
  return zrv2_is_curve_node(end_node(end)) != 0 && record(end)->fixed == 0;
}

// Read anew for each residual, so the pinned parameter follows the condition if that moves;
// without a condition the pin is at 0.
double ZRV2_fixed_pl_tangent_row::condition_parameter() const {
  return condition != nullptr ? condition->parameter() : 0.0;
}

void ZRV2_fixed_pl_tangent_row::add_residuals(zrv2_vector& residuals) {
  if (d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  zrv2_set_residual(residuals, equation_index(0), zrv2_end_tangency_measure(end_geometry(0), end_geometry(1), e0, e1));
  const double p = condition_parameter();
  int next = 1;
  for (int end = 0; end < 2; ++end) {
    if (!pinned(end)) continue;
    // Both ends are pulled to the same condition parameter, each through its own equation and with
    // its own scale.
    const int n = equation_index(next++);
    if (n >= 0) zrv2_set_residual(residuals, n, (record(end)->parameter - p) * scale_of(end_context(end)));
  }
}

void ZRV2_fixed_pl_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (d_node_ == nullptr) return;
  add_end_tangency_jacobian(jacobian, step_limits);
  int next = 1;
  for (int end = 0; end < 2; ++end) {
    if (!pinned(end)) continue;
    const int n = equation_index(next++);
    // The pin equation depends on nothing but its own parameter here, and with the residual scaled
    // like the column its derivative is 1.
    if (n >= 0 && in_columns(record(end), jacobian)) zrv2_add_jacobian_entry(jacobian, n, record(end)->column, 1.0);
  }
}

// ---- common-dependee row ----

ZRV2_common_dependee_tangent_row::ZRV2_common_dependee_tangent_row(int first_equation, ZRV2_d_node* constraint,
                                                                   ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_parametric_row(first_equation, constraint, list, mark_pool) {
  // Everything is expressed in one equation, so the slots after the first are switched off and the
  // first keeps the number it got from the base row.
  equation_count = 1;
  for (int i = 1; i < capacity; ++i) equation_indices[i] = kEquationInactive;
}

void ZRV2_common_dependee_tangent_row::add_residuals(zrv2_vector& residuals) {
  if (d_node_ == nullptr) return;
  const int n = equation_index(0);
  if (n < 0) return;
  // While end 1 is held open the angle is not measured. The zero residual goes with the unit entry
  // in write_jacobian: the equation then reads 1 times the parameter step equals 0, which keeps
  // that parameter where it is.
  if (held_open(1)) {
    zrv2_set_residual(residuals, n, 0.0);
    return;
  }
  // The point of end 1 is passed ahead of that of end 0, and write_jacobian gives its points,
  // contexts and scalabilities in the same order. Swapping them in only one place would leave the
  // derivatives belonging to a different residual.
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  zrv2_set_residual(
      residuals, n,
      zrv2_curve_pair_angle_residual(end_geometry(0), e1, e0, 1, 0, held_open(0) ? 1 : 0, d_node_->dimension_data()));
}

void ZRV2_common_dependee_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (d_node_ == nullptr) return;
  const int n = equation_index(0);
  if (n < 0) return;
  if (held_open(1)) {
    // Without this entry the equation would be empty while end 1 is held open, and nothing in this
    // row would determine its parameter.
    if (in_columns(record(1), jacobian)) zrv2_add_jacobian_entry(jacobian, n, record(1)->column, 1.0);
    return;
  }
  ZRV2_geometry_scalability s0, s1;
  fill_scalability(0, s0);
  fill_scalability(1, s1);
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  ZRV2_derivative_context* const c[2] = {end_context(0), end_context(1)};
  // Fills the contexts of both ends at once, so it has to run before the loop below scatters them
  // and reads their parameter derivatives and step limits.
  zrv2_curve_pair_distance_rows(*c[1], *c[0], e1, e0, 1, 0, held_open(0) ? 1 : 0, &s1, &s0, d_node_->dimension_data(),
                                nullptr);
  for (int end = 0; end < 2; ++end) {
    ZRV2_derivative_context* solving = c[end];
    context_for_solving(end_node(end), c[end], solving);
    scatter_jacobian(jacobian, step_limits, n, end_node(end), solving);
    ZRV2_row_help_parameter* const r = record(end);
    if (r->fixed != 0 || !in_columns(r, jacobian)) continue;
    zrv2_add_jacobian_entry(jacobian, n, r->column, c[end]->parameter_derivative / scale_of(c[end]));
    lower_limit(step_limits, r->column, c[end]->parameter_step_limit);
  }
}

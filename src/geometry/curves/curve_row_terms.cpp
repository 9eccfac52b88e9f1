/*
 * Computes the residual that ties a curve's parameter to another geometry, and the partial
 * derivatives of such a residual by the freedoms of both. The residuals here take two shapes: a
 * foot, the connecting vector projected on the unit tangent T, or a cross product that vanishes
 * for parallel directions. frame_of turns a curve point record into T and dT, on which the angle
 * residuals and the row filler build. zrv2_curve_pair_distance_rows fills raw derivatives first,
 * then divides by the rotation scales, then applies the length scale. Dimension data carrying
 * kVariantFlag go to separate end tangent routines instead.
 */
#include "geometry/curves/curve_row_terms.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "numeric/angle_terms.h"
#include "numeric/derivative_context.h"
#include "numeric/scale_rows.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

constexpr std::uint32_t kVariantFlag = 0x40u;

using zrv2_kinds::is_curve_geometry_kind;
using zrv2_kinds::is_point_or_circle_kind;
bool uses_variant(const ZRV2_dimension_data* data) { return data != nullptr && (data->flags() & kVariantFlag) != 0; }

// T normalised only above the relative tolerance; dT zero otherwise.
struct Frame {
  // dt is the derivative of the unit tangent by the curve parameter, not by arc length.
  V p, d1, d2, t, dt;
  double speed = 0.0;
};
Frame frame_of(const ZRV2_curve_point& r) {
  Frame f;
  f.p = r.point;
  f.d1 = r.d1;
  f.d2 = r.d2;
  f.speed = norm(r.d1);
  if (f.speed > kEps) {
    f.t = V(r.d1.x / f.speed, r.d1.y / f.speed);
    // The part of D2 along T changes only the speed, so it is removed and the rest divided by the
    // speed. D1 = (2, 0) and D2 = (1, 4) give T = (1, 0), k = 1 and dT = (0, 2).
    const double k = dot(f.t, r.d2);
    f.dt = V((r.d2.x - k * f.t.x) / f.speed, (r.d2.y - k * f.t.y) / f.speed);
  } else {
    f.t = r.d1;
  }
  return f;
}
// Change of the unit tangent for a change dD1 of the first derivative.
V tangent_change(const Frame& f, const V& dd1) {
  if (!(f.speed > kEps)) return V();
  // Same projection as in frame_of: a dD1 parallel to T only stretches the derivative and gives
  // zero.
  const double k = dot(f.t, dd1);
  return V((dd1.x - k * f.t.x) / f.speed, (dd1.y - k * f.t.y) / f.speed);
}

double length_scale_of(const ZRV2_geometry* g) { return solve_length_scale(g); }
// The result is used as a divisor, so a zero length scale counts as 1.
double rotation_scale(const ZRV2_derivative_context& c) { return c.length_scale != 0.0 ? c.length_scale : 1.0; }

V reference_of(ZRV2_geometry* g, const ZRV2_curve_point& fallback) {
  if (g == nullptr) return fallback.point;
  V r;
  return g->reference_point(r, 1);
}

// Step limit of a help parameter: half the base step times |D1| / |D2|, or times the parameter span.
double parameter_step_limit(const ZRV2_derivative_context& c, const Frame& f) {
  const double base = c.parameter_step_limit;
  const double d2 = norm(f.d2);
  // With base 0.2, speed 4 and |D2| = 2 the limit is 0.5 * 0.2 * 4 / 2 = 0.2. A D2 near zero would
  // make the quotient explode, hence the parameter span below.
  if (d2 > kEps) return 0.5 * base * f.speed / d2;
  return 0.5 * base * zrv2_parameter_span(&c);
}

// Entries 3 (by scale kind) and the radius and offset entries of a context whose geometry's point
// and tangent change by (dP, dT); `change` gives the derivative of the condition for such a change.
template <class Change>
void size_entries(ZRV2_derivative_context& c, const Frame& f, double parameter,
                  const ZRV2_geometry_scalability* scaling, Change change, int* offset_index) {
  const int kind = zrv2_scalability_kind(scaling);
  if (kind == 1) {
    // Uniform scaling about the centre moves P along P - centre and cannot turn the tangent, so dT
    // is zero.
    c.derivatives[3] = change(sub(f.p, c.centre), V());
  } else if (kind == 2) {
    const V v = zrv2_scalability_direction(scaling);
    // Only components along v grow. With v = (1, 0), P - centre = (3, 5) and D1 = (2, 2), dP is
    // (3, 0) and dD1 is (2, 0), so here the tangent does turn.
    c.derivatives[3] = change(mul(dot(sub(f.p, c.centre), v), v), tangent_change(f, mul(dot(f.d1, v), v)));
  }
  V pa, pb, ta, tb;
  if (c.ellipse_radius_derivatives(parameter, pa, pb, ta, tb) != 0) {
    // Runs after the scale kinds and replaces what they wrote into entry 3.
    c.derivatives[3] = change(pa, ta);
    c.derivatives[4] = change(pb, tb);
  }
  int index = -1;
  V n;
  if (c.offset_parameter_derivative(parameter, index, n) != 0 && index >= 0 && index < kDerivativeContextFreedoms) {
    // Offsetting shifts P by n and leaves the tangent direction alone. The index has been checked
    // against the array size above, and is reported only when it was used.
    c.derivatives[index] = change(n, V());
    if (offset_index != nullptr) *offset_index = index;
  }
}

void scale_all(ZRV2_derivative_context& c, double k) {
  // parameter_step_limit is not touched, since it is a step in the parameter and not a derivative.
  c.parameter_derivative *= k;
  for (double& d : c.derivatives) d *= k;
}

}  // namespace

int zrv2_scalability_kind(const ZRV2_geometry_scalability* scaling) {
  if (scaling == nullptr) return 0;
  return scaling->mode == 1 || scaling->mode == 2 ? scaling->mode : 0;
}

V zrv2_scalability_direction(const ZRV2_geometry_scalability* scaling) {
  return zrv2_scalability_kind(scaling) == 2 ? scaling->direction : V();
}

double zrv2_curve_angle_residual(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_curve_point& point_a,
                                 const ZRV2_curve_point& point_b, ZRV2_dimension_data* data) {
  if (a == nullptr || b == nullptr) return 0.0;
  // Geometries and points are swapped together, so that below a is the curve and point_a lies on
  // it.
  if (!is_curve_geometry_kind(a->kind())) return zrv2_curve_angle_residual(b, a, point_b, point_a, data);
  if (uses_variant(data)) return zrv2_end_tangent_angle(b, point_a, point_b, data);
  const V t = frame_of(point_a).t;
  const int k = b->kind();
  if (k == LINE) {
    V l;
    b->line_direction(l, 1);
    // Zero for parallel directions in either sense. The length scale makes the value comparable
    // with the foot residuals, which are lengths.
    return cross(t, l) * length_scale_of(a);
  }
  if (k == CIRCLE || k == FIXED_RADIUS_CIRCLE) {
    V c;
    b->circle_center(c, 1);
    // Zero when the centre lies on the curve's normal at the point. Centre (3, 4), point (0, 0)
    // and T = (1, 0) give 3.
    return dot(sub(c, point_a.point), t);
  }
  if (is_curve_geometry_kind(k)) return cross(t, frame_of(point_b).t) * length_scale_of(a);
  return 0.0;
}

double zrv2_curve_pair_angle_residual(ZRV2_geometry* other, const ZRV2_curve_point& curve_point,
                                      const ZRV2_curve_point& other_point, int a, int b, int c,
                                      ZRV2_dimension_data* data) {
  if (other == nullptr) return 0.0;
  if (uses_variant(data)) return zrv2_end_tangent_angle_selected(other, curve_point, other_point, data, a, b, c);
  const V t = frame_of(curve_point).t;
  const int k = other->kind();
  if (is_point_or_circle_kind(k)) return dot(sub(reference_of(other, other_point), curve_point.point), t);
  if (k == LINE) {
    V l;
    other->line_direction(l, 1);
    // The factors stand in the opposite order to zrv2_curve_angle_residual, so the sign is
    // opposite too; the line case of the distance rows differentiates this order.
    return cross(l, t) * length_scale_of(other);
  }
  if (is_curve_geometry_kind(k)) {
    if (b != 0) return 0.0;
    if (a == 0 || c != 0) return dot(sub(other_point.point, curve_point.point), t);
    return cross(t, frame_of(other_point).t) * length_scale_of(other);
  }
  return 0.0;
}

double zrv2_curve_foot_residual(ZRV2_geometry* g, ZRV2_geometry* curve, const ZRV2_curve_point& record, const V& x,
                                int a, int b, int c) {
  if (g == nullptr || curve == nullptr) return 0.0;
  const int k = g->kind();
  const bool applies = is_point_or_circle_kind(k) || (is_curve_geometry_kind(k) && b == 0 && (a == 0 || c != 0));
  if (!applies) return 0.0;
  V p, d1;
  // Point and tangent are evaluated afresh from record.parameter; the point and derivatives stored
  // in the record are not used.
  curve->evaluate(record.parameter, &p, &d1, nullptr, 1, 2);
  return dot(sub(x, p), unit(d1));
}

void zrv2_curve_pair_distance_rows(ZRV2_derivative_context& cc, ZRV2_derivative_context& oc,
                                   const ZRV2_curve_point& curve_point, const ZRV2_curve_point& other_point, int a,
                                   int b, int c, const ZRV2_geometry_scalability* curve_scaling,
                                   const ZRV2_geometry_scalability* other_scaling, ZRV2_dimension_data* data,
                                   int* freedom_index) {
  // Set before any return, so the caller also reads -1 on the variant path and for unsupported
  // pairs.
  if (freedom_index != nullptr) *freedom_index = -1;
  if (uses_variant(data)) {
    cc.end_tangent_angle_derivatives_selected(oc, curve_point, other_point, curve_scaling, other_scaling, a, b, c);
    return;
  }
  ZRV2_geometry* curve = cc.geometry;
  ZRV2_geometry* other = oc.geometry;
  const ZRV2_geometry* any = curve != nullptr ? curve : other;
  const double lin = zrv2_linear_resolution(any != nullptr ? any->context : nullptr);
  const double ang = zrv2_angular_resolution(any != nullptr ? any->context : nullptr);
  // Both contexts are reset before the early returns below, so a pair without a term leaves no
  // entries from an earlier call.
  cc.reset(lin, ang);
  oc.reset(lin, ang);
  if (other == nullptr) return;

  const Frame f = frame_of(curve_point);
  const V tp = perp(f.t);
  const V r1 = cc.centre, r2 = oc.centre;
  const int k = other->kind();
  const int curve_scale = zrv2_scalability_kind(curve_scaling);
  const int other_scale = zrv2_scalability_kind(other_scaling);
  bool scaled_by_length = false;
  bool line_case = false;

  if (is_point_or_circle_kind(k)) {
    const V cpt = reference_of(other, other_point);
    const V w = sub(cpt, f.p);
    // Product rule on (P2 - P) . T: the tangent turns by dT while P moves along D1.
    cc.parameter_derivative = dot(w, f.dt) - dot(f.d1, f.t);
    cc.derivatives[0] = -f.t.x;
    cc.derivatives[1] = -f.t.y;
    // Turning the curve about r1 moves P and turns T. The two contributions combine so that P
    // cancels, leaving only the arm from r1 to the other point.
    cc.derivatives[2] = dot(sub(cpt, r1), tp);
    size_entries(
        cc, f, curve_point.parameter, curve_scaling,
        [&](const V& dp, const V& dt) { return -dot(dp, f.t) + dot(w, dt); }, freedom_index);
    // Opposite to the curve's translation entries, because moving both geometries together changes
    // nothing.
    oc.derivatives[0] = f.t.x;
    oc.derivatives[1] = f.t.y;
  } else if (k == LINE) {
    V l;
    other->line_direction(l, 1);
    line_case = true;
    scaled_by_length = true;
    cc.parameter_derivative = cross(l, f.dt);
    cc.derivatives[2] = -dot(l, f.t);
    size_entries(
        cc, f, curve_point.parameter, curve_scaling, [&](const V&, const V& dt) { return cross(l, dt); },
        freedom_index);
    // The uniform scale already gives zero here; this also clears entry 3 if the ellipse radius
    // derivatives have filled it.
    if (curve_scale == 1) cc.derivatives[3] = 0.0;
    oc.derivatives[0] = 0.0;
    // Must be taken before cc's entry is divided by its own rotation scale below. The line's
    // rotation sits in entry 1 and is scaled here, which is why line_case skips the later
    // division.
    oc.derivatives[1] = cc.derivatives[2] / rotation_scale(oc);
  } else if (is_curve_geometry_kind(k)) {
    if (b != 0) return;
    const Frame g = frame_of(other_point);
    if (a == 0 || c != 0) {
      const V w = sub(g.p, f.p);
      cc.parameter_derivative = dot(w, f.dt) - dot(f.d1, f.t);
      cc.derivatives[0] = -f.t.x;
      cc.derivatives[1] = -f.t.y;
      cc.derivatives[2] = dot(sub(g.p, r1), tp);
      size_entries(
          cc, f, curve_point.parameter, curve_scaling,
          [&](const V& dp, const V& dt) { return -dot(dp, f.t) + dot(w, dt); }, freedom_index);
      // With c set the other point's parameter gets no derivative and no step limit of its own.
      if (c == 0) {
        oc.parameter_derivative = dot(g.d1, f.t);
        oc.parameter_step_limit = parameter_step_limit(oc, g);
      }
      oc.derivatives[0] = f.t.x;
      oc.derivatives[1] = f.t.y;
      // P2 turns about r2, and its movement along T equals this product with the perpendicular of
      // T.
      oc.derivatives[2] = dot(sub(r2, g.p), tp);
      size_entries(
          oc, g, other_point.parameter, other_scaling, [&](const V& dp, const V&) { return dot(dp, f.t); }, nullptr);
    } else {
      scaled_by_length = true;
      cc.parameter_derivative = cross(f.dt, g.t);
      oc.parameter_derivative = cross(f.t, g.dt);
      oc.parameter_step_limit = parameter_step_limit(oc, g);
      cc.derivatives[2] = cross(tp, g.t);
      // Only the angle between the tangents counts, so turning both curves together must cancel.
      // Translations have no effect and their entries are not written.
      oc.derivatives[2] = -cc.derivatives[2];
      size_entries(
          cc, f, curve_point.parameter, curve_scaling, [&](const V&, const V& dt) { return cross(dt, g.t); },
          freedom_index);
      size_entries(
          oc, g, other_point.parameter, other_scaling, [&](const V&, const V& dt) { return cross(f.t, dt); }, nullptr);
      if (curve_scale == 1) cc.derivatives[3] = 0.0;
      if (other_scale == 1) oc.derivatives[3] = 0.0;
    }
  } else {
    return;
  }
  cc.parameter_step_limit = parameter_step_limit(cc, f);

  // Rotation (and scale) entries in units of the rotation scales.
  const double rc = rotation_scale(cc);
  cc.derivatives[2] /= rc;
  // Entry 3 is divided only when it belongs to a scale; without one it may hold an ellipse radius
  // derivative, which keeps its unit.
  if (curve_scale != 0) cc.derivatives[3] /= rc;
  if (!line_case) {
    const double ro = rotation_scale(oc);
    oc.derivatives[2] /= ro;
    if (other_scale != 0) oc.derivatives[3] /= ro;
  }
  // The cross product forms get the length scale last, over all entries; the foot forms are
  // lengths already.
  if (scaled_by_length) {
    const double s = length_scale_of(curve != nullptr ? curve : other);
    scale_all(cc, s);
    scale_all(oc, s);
  }
}

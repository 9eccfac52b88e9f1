/*
 * Evaluates rows for a point lying on two tangent geometries: residuals, first derivatives and
 * second derivatives. Free kernels read the geometry and fill derivative contexts; row methods
 * fetch those contexts from the subdiagram, call the kernels, replace a set member's context by
 * its set's and scatter into solver columns. Contexts are shared storage, so a kernel must run
 * just before the scatter that reads it. The plain row looks up curve parameters itself, while the
 * two parametric rows need a parameter record, built in a constructor or fetched by
 * find_help_parameter, before they yield anything.
 */
#include "numeric/singular_tangent_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/flag.h"
#include "foundation/newton/bound.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/dimension_row.h"
#include "numeric/dimension_row_hessians.h"
#include "numeric/dimension_terms.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/parametric_row_hessians.h"
#include "numeric/row_help_parameter.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/unit_vector_derivatives.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

// Residuals of the plain row, with P the point, d a line's unit direction, c a circle's centre, C(t)
// and C'(t) a curve's point and derivative at its coincidence parameter, u(v) the unit vector ((1, 0)
// for the zero vector) and S the solve state's length scale:
//
//   line - circle     S dot(u(P - c2), d1)          circle - line    S dot(u(P - c1), d2)
//   circle - circle   S cross(u(P - c1), u(P - c2))
//   line - curve      in the freedom analysis S cross(d1, C2'), else dot(P - C2, d1) unscaled
//   circle - curve    S dot(u(P - c1), C2')         curve - curve    S cross(u(C1'), u(C2'))
//
// (each mirrored for the other order). Curve tangents are normalised above the relative tolerance
// (the linear resolution in the analysis forms). Every other pair, two lines among them, gives 0.

namespace {

constexpr std::uint32_t kHeldTangent = 0x2u;  // flag bit 1 of a tangent: the one-curve row keeps its own record

enum class shape { none, line, circle, curve };

// Picks the formula for a geometry. Both circle kinds share one shape, since the formulas use just
// the centre, and a null geometry ends up with the kinds for which no formula exists.
shape shape_of(ZRV2_geometry* g) {
  if (g == nullptr) return shape::none;
  const int k = g->kind();
  if (k == kGKindLine) return shape::line;
  if (k == kGKindCircle || k == kGKindFixedRadiusCircle) return shape::circle;
  if (zrv2_is_dimension_curve_kind(k)) return shape::curve;
  return shape::none;
}

using zrv2_vec::left_perp;
// Only an exact zero vector gets the substitute (1, 0); however short, any other vector is scaled
// to length 1. There is no tolerance here, unlike in unit_term_of.
V unit_of(const V& v) {
  const double l = length(v);
  return l > 0.0 ? scaled(v, 1.0 / l) : V(1.0, 0.0);
}
using zrv2_node_reads::geometry_of;
// Divisor for rotation derivatives. A missing context or a zero scale gives 1, so callers can
// divide without a test of their own.
double rotation_scale(const ZRV2_derivative_context* c) {
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}
double length_scale_of(ZRV2_geometry* g) { return zrv2_length_scale(g != nullptr ? g->solve_state : nullptr); }
bool in_analysis(ZRV2_geometry* g) {
  return g != nullptr && g->solve_state != nullptr && g->solve_state->analysis_flags[1] != 0;
}
double linear_resolution_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
void reset_context(ZRV2_derivative_context* c, ZRV2_geometry* g) {
  if (c == nullptr) return;
  const ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
  c->reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
}
// The caller must pass a real geometry: g is used without a null test, which holds in the kernels
// because they test the geometries first.
V line_direction_of(ZRV2_geometry* g) {
  V d(1.0, 0.0);
  g->line_direction(d, 1);
  return d;
}

// A unit vector u = w / |w| with its derivatives by the end point (the start point's are their
// negatives); below the tolerance the raw difference w stands in for u with length 1.
struct unit_term {
  V u, dx, dy;
  bool degenerate = false;
};
// Derivative of w / |w| by the end point is (I - u u^T) / |w|. For end (3, 4) and start (0, 0), u
// = (0.6, 0.8) and the length is 5, so dx = (0.128, -0.096) and dy = (-0.096, 0.072).
unit_term unit_term_of(const V& end, const V& start, double tolerance) {
  unit_term t;
  const V w = minus(end, start);
  double l = length(w);
  // Setting l to 1 keeps the divisions below finite. With w near zero, dx and dy come close to (1,
  // 0) and (0, 1), the derivatives of the raw difference.
  if (l <= tolerance) {
    t.degenerate = true;
    t.u = w;
    l = 1.0;
  } else {
    t.u = scaled(w, 1.0 / l);
  }
  t.dx = scaled(V(1.0 - t.u.x * t.u.x, -t.u.x * t.u.y), 1.0 / l);
  t.dy = scaled(V(-t.u.y * t.u.x, 1.0 - t.u.y * t.u.y), 1.0 / l);
  return t;
}

// A curve at a parameter with the derivatives of its point and of its (normalised) tangent by the
// freedoms of its context, and of the tangent by the parameter.
struct curve_term {
  V point, d1, d2;
  V tangent;     // d1 normalised above the threshold, else d1 itself
  V tangent_dt;  // derivative of `tangent` by the parameter
  V point_by[kDerivativeContextFreedoms];
  V tangent_by[kDerivativeContextFreedoms];
  bool normalised = false;
};
// Expresses how a curve's point and tangent react to the freedoms of its context. Without a
// context only the point, the tangent and its parameter derivative are filled, and the arrays by
// freedom keep their initial values.
curve_term curve_term_of(const ZRV2_curve_point& e, const ZRV2_derivative_context* c, double threshold) {
  curve_term t;
  t.point = e.point;
  t.d1 = e.d1;
  t.d2 = e.d2;
  const double l = length(e.d1);
  t.normalised = l > threshold;
  if (t.normalised) {
    t.tangent = scaled(e.d1, 1.0 / l);
    // Drops the part of d2 along the tangent, which changes speed and not direction. For d1 = (2,
    // 0) and d2 = (3, 4) the tangent is (1, 0), the rest of d2 is (0, 4), and the result is (0,
    // 2).
    t.tangent_dt = scaled(minus(e.d2, scaled(t.tangent, dot(t.tangent, e.d2))), 1.0 / l);
  } else {
    t.tangent = e.d1;
    t.tangent_dt = e.d2;
  }
  if (c == nullptr) return t;
  const double rs = rotation_scale(c);
  // Freedoms 0 and 1 shift the curve as a whole: the point follows one to one, while the tangent
  // keeps its direction, so tangent_by[0] and tangent_by[1] are left alone.
  t.point_by[0] = V(1.0, 0.0);
  t.point_by[1] = V(0.0, 1.0);
  // A curve's rotational freedom turns it clockwise about the reference point.
  t.point_by[2] = scaled(left_perp(minus(e.point, c->centre)), -1.0 / rs);
  // Clockwise, like the point: a tangent (1, 0) with scale 2 gives (0, -0.5). The division by rs
  // expresses the turn in the length units of the rotational freedom.
  t.tangent_by[2] = scaled(left_perp(t.tangent), -1.0 / rs);
  V ya, yb, ta, tb;
  // A zero return means the context has no radius freedoms to report, and entries 3 and 4 stay as
  // they were.
  if (c->ellipse_radius_derivatives(e.parameter, ya, yb, ta, tb) != 0) {
    t.point_by[3] = ya;
    t.point_by[4] = yb;
    // The radius derivatives are those of the unit tangent; an unnormalised tangent scales with its length.
    t.tangent_by[3] = t.normalised ? ta : scaled(ta, l);
    t.tangent_by[4] = t.normalised ? tb : scaled(tb, l);
  }
  int k = 0;
  V n;
  // The index k comes from the callee, so it is checked against the array bounds before use. It is
  // written after the radius entries and would replace one with the same index.
  if (c->offset_parameter_derivative(e.parameter, k, n) != 0 && k >= 0 && k < kDerivativeContextFreedoms)
    t.point_by[k] = n;  // an offset moves the point along the normal and keeps the tangent's direction
  return t;
}

// Adds instead of assigning, because a point may take part in more than one unit vector; the
// circle-circle form calls it twice for P. The context therefore has to be reset before a new
// equation.
void add_point(ZRV2_derivative_context* c, const V& by_point) {
  if (c == nullptr) return;
  c->derivatives[0] += by_point.x;
  c->derivatives[1] += by_point.y;
}

// The curve's point at the coincidence's help parameter (clamped to its limits; against the point).
ZRV2_curve_point coincidence_point(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* point) {
  double t = 0.0;
  zrv2_checked_help_parameter(t, curve, data, point);
  return ZRV2_curve_point(curve, t, 1, 2);
}

// Derivatives of S dot(u(P - c), v) (`dot_form`) or S cross(u(P - c), v) with v held: by P and the
// circle's centre.
void unit_against(ZRV2_derivative_context* pc, ZRV2_derivative_context* cc, const unit_term& u, const V& v, double s,
                  bool dot_form) {
  // u depends on P - c alone, so the centre's entries are the exact negatives of the point's. With
  // P = (3, 4), c = (0, 0), v = (1, 0) and s = 1, P gets (0.128, -0.096) and the centre gets
  // (-0.128, 0.096).
  const double px = dot_form ? dot(u.dx, v) : cross(u.dx, v);
  const double py = dot_form ? dot(u.dy, v) : cross(u.dy, v);
  add_point(pc, V(s * px, s * py));
  add_point(cc, V(-s * px, -s * py));
}

}  // namespace

// ---- kernels ----

double zrv2_singular_tangent_residual(ZRV2_geometry* point, ZRV2_geometry* first, ZRV2_geometry* second,
                                      ZRV2_dimension_data* first_data, ZRV2_dimension_data* second_data) {
  // A missing geometry gives a zero residual, the same as a pair without a formula, so such a row
  // counts as satisfied and pulls on nothing.
  if (point == nullptr || first == nullptr || second == nullptr) return 0.0;
  const shape a = shape_of(first), b = shape_of(second);
  // The scale, the tolerance and the analysis state are all read from the point's geometry, so one
  // equation uses one set of values for its three geometries.
  const double s = length_scale_of(point);
  const double eps = relative_tolerance(point);
  const V p = reference_point(point);
  if (a == shape::line && b == shape::circle)
    return s * dot(unit_of(minus(p, reference_point(second))), line_direction_of(first));
  if (a == shape::circle && b == shape::line)
    return s * dot(unit_of(minus(p, reference_point(first))), line_direction_of(second));
  if (a == shape::circle && b == shape::circle)
    return s * cross(unit_of(minus(p, reference_point(first))), unit_of(minus(p, reference_point(second))));
  if ((a == shape::line && b == shape::curve) || (a == shape::curve && b == shape::line)) {
    // The two orders share one formula. The dimension data has to swap along with the geometry,
    // because the curve's help parameter is stored with the coincidence that joins P to that
    // curve.
    ZRV2_geometry* const line = a == shape::line ? first : second;
    ZRV2_geometry* const curve = a == shape::line ? second : first;
    const ZRV2_curve_point e = coincidence_point(curve, a == shape::line ? second_data : first_data, point);
    const V d = line_direction_of(line);
    // During analysis the point drops out and the directions alone are compared: parallel tangents
    // give 0, perpendicular ones give plus or minus S.
    if (in_analysis(point)) return s * cross(d, unit_or_same(e.d1, linear_resolution_of(point)));
    return dot(minus(p, e.point), d);
  }
  if ((a == shape::circle && b == shape::curve) || (a == shape::curve && b == shape::circle)) {
    ZRV2_geometry* const circle = a == shape::circle ? first : second;
    ZRV2_geometry* const curve = a == shape::circle ? second : first;
    const ZRV2_curve_point e = coincidence_point(curve, a == shape::circle ? second_data : first_data, point);
    return s * dot(unit_of(minus(p, reference_point(circle))), unit_or_same(e.d1, eps));
  }
  if (a == shape::curve && b == shape::curve) {
    const ZRV2_curve_point e1 = coincidence_point(first, first_data, point);
    const ZRV2_curve_point e2 = coincidence_point(second, second_data, point);
    // Curve tangents are fully normalised here, so the result is S times the sine of the angle
    // between them, independent of how fast either curve is parametrised.
    return s * cross(unit_of(e1.d1), unit_of(e2.d1));
  }
  return 0.0;
}

// Mirrors the residual case by case; a change to a formula there needs the matching change here.
// Help parameters are looked up again but held fixed: their own dependence on the freedoms is not
// differentiated.
void zrv2_singular_tangent_derivatives(ZRV2_derivative_context* pc, ZRV2_derivative_context* c1,
                                       ZRV2_derivative_context* c2, ZRV2_geometry* point, ZRV2_geometry* first,
                                       ZRV2_geometry* second, ZRV2_dimension_data* first_data,
                                       ZRV2_dimension_data* second_data) {
  // All three contexts are reset before the null test, and with the point's resolutions, so a
  // return without a matching form adds no derivatives of its own.
  reset_context(pc, point);
  reset_context(c1, point);
  reset_context(c2, point);
  if (point == nullptr || first == nullptr || second == nullptr) return;
  const shape a = shape_of(first), b = shape_of(second);
  const double s = length_scale_of(point);
  const double eps = relative_tolerance(point);
  const V p = reference_point(point);

  if ((a == shape::line && b == shape::circle) || (a == shape::circle && b == shape::line)) {
    ZRV2_geometry* const line = a == shape::line ? first : second;
    ZRV2_derivative_context* const lc = a == shape::line ? c1 : c2;
    ZRV2_derivative_context* const cc = a == shape::line ? c2 : c1;
    const V d = line_direction_of(line);
    // The circle is whichever geometry the line is not, so the same test that picked the line
    // picks the centre passed here.
    const unit_term u = unit_term_of(p, reference_point(a == shape::line ? second : first), eps);
    unit_against(pc, cc, u, d, s, true);
    // Turning the line moves d towards its left perpendicular. With s = 10, d = (1, 0), u = (0.6,
    // 0.8) and rotation scale 5, the entry is 10 * 0.8 / 5 = 1.6.
    if (lc != nullptr) lc->derivatives[1] = s * dot(u.u, left_perp(d)) / rotation_scale(lc);
    return;
  }
  if (a == shape::circle && b == shape::circle) {
    const unit_term u1 = unit_term_of(p, reference_point(first), eps);
    const unit_term u2 = unit_term_of(p, reference_point(second), eps);
    // cross(u1, u2): u1 varies with P and c1, u2 with P and c2.
    unit_against(pc, c1, u1, u2.u, s, false);
    // Second half of the product rule: u1 is now held and u2 varies. P adds to what unit_against
    // has already stored, whereas the second centre has this part alone.
    const double px = cross(u1.u, u2.dx), py = cross(u1.u, u2.dy);
    add_point(pc, V(s * px, s * py));
    add_point(c2, V(-s * px, -s * py));
    return;
  }
  if ((a == shape::line && b == shape::curve) || (a == shape::curve && b == shape::line)) {
    const bool line_first = a == shape::line;
    ZRV2_geometry* const line = line_first ? first : second;
    ZRV2_geometry* const curve = line_first ? second : first;
    ZRV2_derivative_context* const lc = line_first ? c1 : c2;
    ZRV2_derivative_context* const kc = line_first ? c2 : c1;
    const V d = line_direction_of(line);
    const ZRV2_curve_point e = coincidence_point(curve, line_first ? second_data : first_data, point);
    // The analysis residual has no P in it, so the point's context gets no entries here; just the
    // line's rotation and the curve's tangent count.
    if (in_analysis(point)) {
      const curve_term t = curve_term_of(e, kc, linear_resolution_of(point));
      if (lc != nullptr) lc->derivatives[1] = s * cross(left_perp(d), t.tangent) / rotation_scale(lc);
      if (kc != nullptr)
        for (int f = 0; f < kDerivativeContextFreedoms; ++f) kc->derivatives[f] = s * cross(d, t.tangent_by[f]);
      return;
    }
    const curve_term t = curve_term_of(e, kc, eps);
    // dot(P - C, d) changes with P by d itself, and with the curve's freedoms by the negative
    // motion of C along d, written below.
    add_point(pc, d);
    if (lc != nullptr) lc->derivatives[1] = dot(minus(p, e.point), left_perp(d)) / rotation_scale(lc);
    if (kc != nullptr)
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) kc->derivatives[f] = -dot(t.point_by[f], d);
    return;
  }
  if ((a == shape::circle && b == shape::curve) || (a == shape::curve && b == shape::circle)) {
    const bool circle_first = a == shape::circle;
    ZRV2_geometry* const circle = circle_first ? first : second;
    ZRV2_geometry* const curve = circle_first ? second : first;
    ZRV2_derivative_context* const cc = circle_first ? c1 : c2;
    ZRV2_derivative_context* const kc = circle_first ? c2 : c1;
    const V w = minus(p, reference_point(circle));
    // A point on the circle's centre has no radius direction, so the whole equation is left
    // without derivatives instead of using the raw difference.
    if (length(w) < eps) return;
    const unit_term u = unit_term_of(p, reference_point(circle), eps);
    const ZRV2_curve_point e = coincidence_point(curve, circle_first ? second_data : first_data, point);
    const curve_term t = curve_term_of(e, kc, eps);
    unit_against(pc, cc, u, t.tangent, s, true);
    if (kc != nullptr)
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) kc->derivatives[f] = s * dot(u.u, t.tangent_by[f]);
    return;
  }
  if (a == shape::curve && b == shape::curve) {
    // unit() never keeps a zero tangent; the normalisation threshold is 0.
    const curve_term t1 = curve_term_of(coincidence_point(first, first_data, point), c1, 0.0);
    const curve_term t2 = curve_term_of(coincidence_point(second, second_data, point), c2, 0.0);
    // Repeats the residual's substitute for a zero tangent, so the other curve is differentiated
    // against the same vector. The degenerate curve itself gets no entries, because a constant
    // does not vary.
    const V u1 = t1.normalised ? t1.tangent : V(1.0, 0.0);
    const V u2 = t2.normalised ? t2.tangent : V(1.0, 0.0);
    for (int f = 0; f < kDerivativeContextFreedoms; ++f) {
      if (c1 != nullptr && t1.normalised) c1->derivatives[f] = s * cross(t1.tangent_by[f], u2);
      if (c2 != nullptr && t2.normalised) c2->derivatives[f] = s * cross(u1, t2.tangent_by[f]);
    }
  }
}

// The curve point is handed in, evaluated at a parameter that the row keeps in its own record; the
// function performs no lookup. The first geometry is needed only to exist, and the shape of the
// second selects the formula.
double zrv2_sing_tang_para_residual(ZRV2_geometry* point, ZRV2_geometry* first, ZRV2_geometry* second,
                                    const ZRV2_curve_point& e) {
  if (point == nullptr || first == nullptr || second == nullptr) return 0.0;
  const V p = reference_point(point);
  switch (shape_of(second)) {
    case shape::line:
      return dot(minus(p, e.point), line_direction_of(second));
    case shape::circle:
      return length_scale_of(point) *
             dot(unit_of(minus(p, reference_point(second))), unit_or_same(e.d1, relative_tolerance(point)));
    case shape::curve:
      // A plain distance, so it is never negative and its gradient has no direction at zero; the
      // derivative method treats that case separately.
      return length(minus(p, e.point));
    case shape::none:
      break;
  }
  // Without a formula the value is a constant meant for no solution: resolutions of 1e-6 and 1e-9
  // would make it 1000 times the length scale. A missing context or a non-positive angular
  // resolution gives 0 and avoids the division.
  const ZRV2_manager_globals* const kit = point->context;
  if (kit == nullptr || !(kit->angular_resolution > 0.0)) return 0.0;
  return length_scale_of(point) * (kit->linear_resolution / kit->angular_resolution);
}

// Called on the point's context, with the curve as first and the other geometry as second. Besides
// the freedoms it fills first.parameter_derivative, since here the curve parameter can be an
// unknown of its own.
void ZRV2_derivative_context::sing_tang_para_derivatives(ZRV2_derivative_context& first,
                                                         ZRV2_derivative_context& second, const ZRV2_curve_point& e) {
  ZRV2_geometry* const pg = geometry;
  reset_context(this, pg);
  reset_context(&first, pg);
  reset_context(&second, pg);
  if (pg == nullptr || first.geometry == nullptr || second.geometry == nullptr) return;
  const double eps = relative_tolerance(pg);
  const V p = reference_point(pg);
  const curve_term t = curve_term_of(e, &first, eps);
  switch (shape_of(second.geometry)) {
    case shape::line: {
      const V d = line_direction_of(second.geometry);
      add_point(this, d);
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) first.derivatives[f] = -dot(t.point_by[f], d);
      // Moving the parameter moves the curve point by d1, and that point enters the residual with
      // a minus sign.
      first.parameter_derivative = -dot(e.d1, d);
      second.derivatives[1] = dot(minus(p, e.point), left_perp(d)) / rotation_scale(&second);
      return;
    }
    case shape::circle: {
      const double s = length_scale_of(pg);
      const V c = reference_point(second.geometry);
      if (length(minus(p, c)) < eps) return;
      const unit_term u = unit_term_of(p, c, eps);
      unit_against(this, &second, u, t.tangent, s, true);
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) first.derivatives[f] = s * dot(u.u, t.tangent_by[f]);
      // The circle form depends on the parameter through the tangent's direction alone, which is
      // why tangent_dt is used and not d1.
      first.parameter_derivative = s * dot(u.u, t.tangent_dt);
      return;
    }
    case shape::curve: {
      const V w = minus(p, e.point);
      // At zero distance the unit vector would be arbitrary, so no derivatives are given for this
      // equation.
      if (length(w) < eps) return;
      const V n = unit_of(w);
      add_point(this, n);
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) first.derivatives[f] = -dot(n, t.point_by[f]);
      first.parameter_derivative = -dot(n, e.d1);
      return;
    }
    case shape::none:
      return;
  }
}

// Compares P with the midpoint of the two curve points, one coordinate per call. For points (2, 0)
// and (4, 2) the midpoint is (3, 1), so P = (3, 1.5) gives 0 for component 0 and 0.5 for component
// 1.
double zrv2_singular_parametric_residual(ZRV2_geometry* point, const ZRV2_curve_point& e1, const ZRV2_curve_point& e2,
                                         int component) {
  if (point == nullptr) return 0.0;
  const V p = reference_point(point);
  const V r = minus(p, scaled(V(e1.point.x + e2.point.x, e1.point.y + e2.point.y), 0.5));
  return component == 0 ? r.x : r.y;
}

void ZRV2_derivative_context::singular_parametric_derivatives(ZRV2_derivative_context& first,
                                                              ZRV2_derivative_context& second,
                                                              const ZRV2_curve_point& e1, const ZRV2_curve_point& e2,
                                                              ZRV2_dimension_data*, int component) {
  // Called once per component on the same contexts; resetting first keeps the x equation's entries
  // from leaking into the y equation.
  reset_context(this, geometry);
  reset_context(&first, geometry);
  reset_context(&second, geometry);
  const bool x = component == 0;
  derivatives[x ? 0 : 1] = 1.0;
  const double eps = relative_tolerance(geometry);
  const curve_term t1 = curve_term_of(e1, &first, eps);
  const curve_term t2 = curve_term_of(e2, &second, eps);
  for (int f = 0; f < kDerivativeContextFreedoms; ++f) {
    // Each curve carries half of the midpoint, so moving one curve by 1 along x changes the x
    // residual by -0.5.
    first.derivatives[f] = -0.5 * (x ? t1.point_by[f].x : t1.point_by[f].y);
    second.derivatives[f] = -0.5 * (x ? t2.point_by[f].x : t2.point_by[f].y);
  }
  first.parameter_derivative = -0.5 * (x ? e1.d1.x : e1.d1.y);
  second.parameter_derivative = -0.5 * (x ? e2.d1.x : e2.d1.y);
}

// ---- the plain row ----

ZRV2_singular_tangent_row::ZRV2_singular_tangent_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first,
                                                     ZRV2_g_node* second, ZRV2_d_node* first_coincidence_,
                                                     ZRV2_d_node* second_coincidence_, ZRV2_d_node* tangent,
                                                     ZRV2_node_list* list, std::uint32_t* mark_pool, int count)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, count),
      point_node(point),
      first_node(first),
      second_node(second),
      first_coincidence(first_coincidence_),
      second_coincidence(second_coincidence_),
      tangent_constraint(tangent) {
  // One record stands for the row: the first coincidence's if it exists, else the second's.
  // Attaching the row and setting the states active ties the constraint's record to this equation;
  // without any record the row is still built.
  ZRV2_subdiagram_c_record* record = zrv2_c_record_of(first_coincidence);
  if (record == nullptr) record = zrv2_c_record_of(second_coincidence);
  if (record != nullptr) {
    record->attach_row(this);
    record->set_all_states(ZRV2_subdiagram_c_record::kStateActive);
  }
}

// Any of the three may come back null, so callers either test them or hand them to functions that
// accept null.
void ZRV2_singular_tangent_row::contexts(ZRV2_derivative_context*& point, ZRV2_derivative_context*& first,
                                         ZRV2_derivative_context*& second) const {
  ZRV2_subdiagram* const s = subdiagram();
  point = zrv2_g_node_derivative_context(s, point_node);
  first = zrv2_g_node_derivative_context(s, first_node);
  second = zrv2_g_node_derivative_context(s, second_node);
}

void ZRV2_singular_tangent_row::scatter(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                        ZRV2_derivative_context* point, ZRV2_derivative_context* first,
                                        ZRV2_derivative_context* second) const {
  const struct {
    ZRV2_g_node* node;
    ZRV2_derivative_context* context;
  } parts[3] = {{point_node, point}, {first_node, first}, {second_node, second}};
  for (const auto& part : parts) {
    if (part.context == nullptr) continue;
    // For a node carried by a set this yields the context to scatter in its place, so the
    // derivatives just computed for the member have to be complete before this call.
    ZRV2_derivative_context* const solving = zrv2_row_solving_context(this, part.node, part.context);
    zrv2_scatter_jacobian(this, jacobian, step_limits, n, part.node, solving);
  }
}

void ZRV2_singular_tangent_row::add_parameter_entry(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                                    const ZRV2_row_help_parameter* record,
                                                    const ZRV2_derivative_context* context) const {
  // A fixed parameter or one without a column is no unknown of the system, so it gets no Jacobian
  // entry.
  if (record == nullptr || context == nullptr || record->fixed != 0 || record->column < 0) return;
  if (record->column >= jacobian.cols()) return;
  // The column holds the parameter in scaled units, so the derivative is divided by the scale: 6
  // with scale 3 is entered as 2. A zero scale counts as 1.
  const double scale = context->parameter_scale != 0.0 ? context->parameter_scale : 1.0;
  zrv2_add_jacobian_entry(jacobian, n, record->column, context->parameter_derivative / scale);
  // Only ever lowers the limit, so the strictest limit among the rows sharing this column remains,
  // in whatever order the rows are written.
  if (record->column < step_limits.size())
    step_limits[record->column] = std::min(step_limits[record->column], context->parameter_step_limit);
}

// Copies the solved parameter from the record to the constraint's dimension data. Until this has
// run, readers of that data do not see the solver's value.
void ZRV2_singular_tangent_row::write_parameter(ZRV2_d_node* constraint, const ZRV2_row_help_parameter* record) {
  if (constraint == nullptr || record == nullptr || record->curve == nullptr) return;
  zrv2_set_help_parameter(record->curve, constraint->dimension_data(), record->parameter);
}

void ZRV2_singular_tangent_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0) return;
  ZRV2_derivative_context *pc = nullptr, *c1 = nullptr, *c2 = nullptr;
  contexts(pc, c1, c2);
  // Each curve is paired with its own coincidence's data, in the same order as in add_residuals;
  // otherwise the derivatives would belong to a different curve point than the residual.
  zrv2_singular_tangent_derivatives(pc, c1, c2, geometry_of(point_node), geometry_of(first_node),
                                    geometry_of(second_node),
                                    first_coincidence != nullptr ? first_coincidence->dimension_data() : nullptr,
                                    second_coincidence != nullptr ? second_coincidence->dimension_data() : nullptr);
  scatter(jacobian, step_limits, n, pc, c1, c2);
}

namespace {

// Blocks of the plain row's second derivatives, unweighted: rows and columns are the freedoms of
// the point (0), the first (1) and the second (2) geometry, by freedom index.
struct singular_blocks {
  // Starts at zero throughout, so a form needs to add just the blocks it has.
  double m[3][3][kDerivativeContextFreedoms][kDerivativeContextFreedoms] = {};
  // Kept with a <= b: a block below the diagonal is stored transposed.
  void add(int a, int b, int i, int j, double v) {
    // Callers need not order their indices: add(2, 1, i, j, v) lands in m[1][2][j][i]. This lets
    // one routine serve line-circle and circle-line alike.
    if (a <= b) m[a][b][i][j] += v;
    else m[b][a][j][i] += v;
  }
};

V unit_second(int i, int j, const V& end, const V& start, double tolerance) {
  V out;
  zrv2_unit_vector_second_derivative(out, i, j, end, start, tolerance);
  return out;
}

// The derivatives of u(end - start) by end's coordinates; below the tolerance both are the raw
// difference, which vanishes with it.
struct unit_first {
  V d[2];
  unit_first(const V& end, const V& start, double tolerance) {
    V unused[2];
    zrv2_unit_vector_derivatives(end, start, d[0], d[1], unused[0], unused[1], tolerance);
  }
};

// S dot(u(P - c), d) with the line's rotation at freedom 1 (in units of L): P is block 0, the circle
// block `circle`, the line block `line`.
void line_circle_blocks(singular_blocks& b, const V& p, const V& c, const V& d, double s, double l, double eps,
                        int circle, int line) {
  // Takes the block numbers as arguments because the line may be the first or the second geometry.
  // The value is bilinear in u and d, so each block is a product of derivatives of those two
  // vectors.
  const unit_term u = unit_term_of(p, c, eps);
  const unit_first du(p, c, eps);
  const V td = left_perp(d);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // u depends on P - c, so each derivative by the centre flips the sign: once for the mixed
      // block, twice, and so back to plus, for the centre's own block.
      const double v = s * dot(unit_second(i, j, p, c, eps), d);
      b.add(0, 0, i, j, v);
      b.add(0, circle, i, j, -v);
      b.add(circle, circle, i, j, v);
    }
    // Mixed terms: u differentiated once by a coordinate, d once by the rotation. Dividing by l
    // converts an angle to the length units of freedom 1.
    b.add(0, line, i, 1, s * dot(du.d[i], td) / l);
    b.add(circle, line, i, 1, -s * dot(du.d[i], td) / l);
  }
  // Turning d twice by a quarter gives -d, hence the minus sign. The rotation enters twice, so l
  // appears squared: S = 4, dot = 0.5 and l = 2 give -0.5.
  b.add(line, line, 1, 1, -s * dot(u.u, d) / (l * l));
}

// S cross(u(P - c1), u(P - c2)).
void circle_circle_blocks(singular_blocks& b, const V& p, const V& c1, const V& c2, double s, double eps) {
  const unit_term u1 = unit_term_of(p, c1, eps), u2 = unit_term_of(p, c2, eps);
  const unit_first f1(p, c1, eps), f2(p, c2, eps);
  const V* const d1 = f1.d;
  const V* const d2 = f2.d;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const V s1 = unit_second(i, j, p, c1, eps), s2 = unit_second(i, j, p, c2, eps);
      // P moves both unit vectors, so the product rule leaves four terms: each vector
      // differentiated twice, plus the two mixed products.
      b.add(0, 0, i, j, s * (cross(s1, u2.u) + cross(d1[i], d2[j]) + cross(d1[j], d2[i]) + cross(u1.u, s2)));
      // The first centre moves u1 alone, so the terms that differentiate u2 by it drop out; one
      // derivative by a centre explains the single minus sign.
      b.add(0, 1, i, j, -s * (cross(s1, u2.u) + cross(d1[j], d2[i])));
      b.add(0, 2, i, j, -s * (cross(d1[i], d2[j]) + cross(u1.u, s2)));
      b.add(1, 1, i, j, s * cross(s1, u2.u));
      b.add(2, 2, i, j, s * cross(u1.u, s2));
      // One derivative by each centre: the two minus signs cancel, and no second derivative of
      // either unit vector remains.
      b.add(1, 2, i, j, s * cross(d1[i], d2[j]));
    }
}

}  // namespace

// Fills blocks for line-circle, circle-line and circle-circle pairs. For other pairs, or with a
// geometry missing, it returns without touching the output, so callers have to pass zeroed arrays.
void zrv2_singular_tangent_second_derivatives(const ZRV2_derivative_context& point,
                                              const ZRV2_derivative_context& first,
                                              const ZRV2_derivative_context& second, double (*pp)[7], double (*g1g1)[7],
                                              double (*g2g2)[7], double (*pg1)[7], double (*pg2)[7],
                                              double (*g1g2)[7]) {
  ZRV2_geometry* const pg = point.geometry;
  ZRV2_geometry* const g1 = first.geometry;
  ZRV2_geometry* const g2 = second.geometry;
  if (pg == nullptr || g1 == nullptr || g2 == nullptr) return;
  const shape a = shape_of(g1), b = shape_of(g2);
  const double s = length_scale_of(pg);
  const double eps = relative_tolerance(pg);
  const V p = reference_point(pg);
  singular_blocks local;
  if (a == shape::line && b == shape::circle) {
    // The last two arguments say which block belongs to the circle and which to the line: here the
    // line is first (1) and the circle second (2); the next branch swaps them.
    line_circle_blocks(local, p, reference_point(g2), line_direction_of(g1), s, rotation_scale(&first), eps, 2, 1);
  } else if (a == shape::circle && b == shape::line) {
    line_circle_blocks(local, p, reference_point(g1), line_direction_of(g2), s, rotation_scale(&second), eps, 1, 2);
  } else if (a == shape::circle && b == shape::circle) {
    circle_circle_blocks(local, p, reference_point(g1), reference_point(g2), s, eps);
  } else {
    return;
  }
  // Only the upper triangle has destinations; the loop below starts y at x and so does not reach
  // the null entries.
  double(*const out[3][3])[7] = {{pp, pg1, pg2}, {nullptr, g1g1, g1g2}, {nullptr, nullptr, g2g2}};
  for (int x = 0; x < 3; ++x)
    for (int y = x; y < 3; ++y)
      for (int i = 0; i < kDerivativeContextFreedoms; ++i)
        for (int j = 0; j < kDerivativeContextFreedoms; ++j) out[x][y][i][j] = local.m[x][y][i][j];
}

void ZRV2_singular_tangent_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  // The row has one equation, so 0 is the sole valid position; any other request leaves the
  // Hessian unchanged.
  if (position != 0 || row_index() < 0) return;
  ZRV2_geometry* const pg = geometry_of(point_node);
  ZRV2_geometry* const g1 = geometry_of(first_node);
  ZRV2_geometry* const g2 = geometry_of(second_node);
  if (pg == nullptr || g1 == nullptr || g2 == nullptr) return;
  ZRV2_derivative_context* c[3] = {nullptr, nullptr, nullptr};
  contexts(c[0], c[1], c[2]);
  if (c[0] == nullptr || c[1] == nullptr || c[2] == nullptr) return;
  const shape a = shape_of(g1), b = shape_of(g2);
  // The same pairs for which the second-derivative kernel has formulas. Testing here spares the
  // scatter for the rest, which add no curvature.
  const bool has_form = (a == shape::line && b == shape::circle) || (a == shape::circle && b == shape::line) ||
                        (a == shape::circle && b == shape::circle);
  if (!has_form) return;
  zrv2_hessian_block h[3][3] = {};
  zrv2_singular_tangent_second_derivatives(*c[0], *c[1], *c[2], h[0][0], h[1][1], h[2][2], h[0][1], h[0][2], h[1][2]);
  // The set rules read the members' first derivatives.
  zrv2_singular_tangent_derivatives(c[0], c[1], c[2], pg, g1, g2,
                                    first_coincidence != nullptr ? first_coincidence->dimension_data() : nullptr,
                                    second_coincidence != nullptr ? second_coincidence->dimension_data() : nullptr);
  // Pointers below the diagonal stay null; scatter_blocks reads the upper triangle and obtains the
  // mirrored half by symmetry.
  double(*blocks[3][3])[7] = {};
  for (int x = 0; x < 3; ++x)
    for (int y = x; y < 3; ++y) blocks[x][y] = h[x][y];
  const int none[3] = {-1, -1, -1};
  scatter_blocks(hessian, step_limits, c, blocks, none);
}

namespace {

bool is_set_context(const ZRV2_derivative_context* c) {
  const int k = zrv2_context_geometry_kind(c);
  return k == kGKindSet || k == kGKindScalableSet || k == kGKindUniScalableSet;
}

// A negative index skips that side, so the same function clears a row, a column, both or nothing.
void clear_index(double (*block)[7], int row, int column) {
  if (block == nullptr) return;
  for (int i = 0; i < kSecondDerivativeBlock; ++i) {
    if (row >= 0) block[row][i] = 0.0;
    if (column >= 0) block[i][column] = 0.0;
  }
}

}  // namespace

// Works in three stages: copy the blocks and blank the parameter entries, convert blocks of set
// members to the freedoms of their sets, then add the values to the free columns. The caller's
// blocks remain unchanged, and the contexts must still hold this equation's first derivatives.
void ZRV2_singular_tangent_row::scatter_blocks(zrv2_matrix& hessian, zrv2_vector& step_limits,
                                               ZRV2_derivative_context* const member[3], double (*blocks[3][3])[7],
                                               const int parameter_index[3]) const {
  ZRV2_g_node* const nodes[3] = {point_node, first_node, second_node};
  ZRV2_subdiagram* const s = subdiagram();
  // Copies without the help-parameter rows and columns, which the records write themselves.
  zrv2_hessian_block h[3][3] = {};
  for (int x = 0; x < 3; ++x)
    for (int y = x; y < 3; ++y) {
      if (blocks[x][y] == nullptr) continue;
      for (int i = 0; i < kSecondDerivativeBlock; ++i)
        for (int j = 0; j < kSecondDerivativeBlock; ++j) h[x][y][i][j] = blocks[x][y][i][j];
      // x owns the rows of a block and y its columns. On a diagonal block both calls use the same
      // index, so the parameter's row and column both go.
      clear_index(h[x][y], parameter_index[x], -1);
      clear_index(h[x][y], -1, parameter_index[y]);
    }
  const ZRV2_derivative_context* solving[3] = {member[0], member[1], member[2]};
  for (int k = 0; k < 3; ++k) {
    if (member[k] == nullptr || zrv2_row_is_set_carried(this, nodes[k]) == 0) continue;
    // A copy is carried by the set of its source, so the set is looked up there; a node without a
    // source answers for itself.
    ZRV2_g_node* const source = nodes[k]->get_copy_source() != nullptr ? nodes[k]->get_copy_source() : nodes[k];
    ZRV2_g_node* const set = source->containing_set(0);
    ZRV2_derivative_context* const set_context = set != nullptr ? zrv2_g_node_derivative_context(s, set) : nullptr;
    // Without a set context the member's own context and block stay in use.
    if (set_context == nullptr) continue;
    zrv2_hessian_block out = {};
    switch (set->kind()) {
      case kGKindSet:
        member[k]->hessian_to_set(*set_context, h[k][k], out);
        break;
      case kGKindScalableSet:
        member[k]->hessian_to_scalable_set(*set_context, h[k][k], out);
        break;
      case kGKindUniScalableSet:
        member[k]->hessian_to_uni_scalable_set(*set_context, h[k][k], out);
        break;
      default:
        // Continues the loop over k, not just the switch, so an unexpected set kind leaves both
        // the block and solving[k] untouched.
        continue;
    }
    std::copy(&out[0][0], &out[0][0] + kSecondDerivativeBlock * kSecondDerivativeBlock, &h[k][k][0][0]);
    // Recorded after the block has been converted. The cross blocks below read these entries to
    // know which freedoms each side is expressed in, so this loop has to finish first.
    solving[k] = set_context;
  }
  for (int x = 0; x < 3; ++x)
    for (int y = x + 1; y < 3; ++y) {
      if (member[x] == nullptr || member[y] == nullptr) continue;
      // When neither side is carried by a set, the cross block is already in the solver's freedoms
      // and needs no conversion.
      if (!is_set_context(solving[x]) && !is_set_context(solving[y])) continue;
      zrv2_hessian_block out = {};
      zrv2_cross_hessian_to_sets(*member[x], *member[y], *solving[x], *solving[y], h[x][y], out);
      std::copy(&out[0][0], &out[0][0] + kSecondDerivativeBlock * kSecondDerivativeBlock, &h[x][y][0][0]);
    }
  const double angular = zrv2_angular_resolution(point_node != nullptr ? point_node->context : nullptr);
  const auto lower = [&](int column, const ZRV2_derivative_context* c, int i) {
    if (c != nullptr && column < step_limits.size())
      step_limits[column] = std::min(step_limits[column], c->step_limits[i]);
  };
  for (int x = 0; x < 3; ++x)
    for (int y = x; y < 3; ++y) {
      ZRV2_subdiagram_g_record* const rx = zrv2_row_record_of(this, nodes[x]);
      ZRV2_subdiagram_g_record* const ry = zrv2_row_record_of(this, nodes[y]);
      if (rx == nullptr || ry == nullptr) continue;
      // A record may list more freedoms than a block has rows; the smaller count keeps the indices
      // inside the block.
      const int nx = std::min(rx->freedom_count, kSecondDerivativeBlock);
      const int ny = std::min(ry->freedom_count, kSecondDerivativeBlock);
      for (int i = 0; i < nx; ++i) {
        const int ki = rx->free_column(i);
        // A negative column marks a freedom that is not free in this solve, and columns outside
        // the matrix are skipped as well.
        if (ki < 0 || ki >= hessian.rows() || ki >= hessian.cols()) continue;
        for (int j = 0; j < ny; ++j) {
          const int kj = ry->free_column(j);
          if (kj < 0 || kj >= hessian.rows() || kj >= hessian.cols()) continue;
          const double v = h[x][y][i][j];
          if (v == 0.0) continue;
          // The equation's Hessian comes zeroed: blocks that land on one set record add up.
          hessian(ki, kj) += v;
          // Mirrors off-diagonal blocks. If both nodes land on one set freedom, ki equals kj and v
          // is added twice, as the chain rule requires: own terms 1 and 2 with a mixed term 3 sum
          // to 1 + 2 * 3 + 2 = 9.
          if (x != y) hessian(kj, ki) += v;
          // Step limits tighten only where the curvature exceeds the angular resolution; smaller
          // values still enter the Hessian but do not restrict the step.
          if (std::fabs(v) > angular) {
            lower(ki, solving[x], i);
            lower(kj, solving[y], j);
          }
        }
      }
    }
}

// Adds the second derivatives that involve the help parameter of geometry k, which scatter_blocks
// has blanked. It must get the original blocks, with the parameter's row and column still filled.
void ZRV2_singular_tangent_row::add_parameter_curvature(zrv2_matrix& hessian, const ZRV2_row_help_parameter* record,
                                                        int k, ZRV2_derivative_context* const member[3],
                                                        double (*blocks[3][3])[7], int parameter_index) const {
  // A fixed or placed parameter is no unknown here, so it has no curvature to add.
  if (record == nullptr || record->fixed != 0 || record->placed != 0 || member[k] == nullptr) return;
  const int n = parameter_index;
  const int column = record->column;
  if (n < 0 || n >= kSecondDerivativeBlock || column < 0 || column >= hessian.rows() || column >= hessian.cols())
    return;
  const double scale = member[k]->parameter_scale != 0.0 ? member[k]->parameter_scale : 1.0;
  // Two derivatives by the scaled parameter divide by the scale twice, the mixed ones below once:
  // a value of 12 with scale 2 gives 3 on the diagonal, while a mixed 12 gives 6.
  if (blocks[k][k] != nullptr) hessian(column, column) += blocks[k][k][n][n] / (scale * scale);
  ZRV2_g_node* const nodes[3] = {point_node, first_node, second_node};
  ZRV2_subdiagram* const s = subdiagram();
  for (int y = 0; y < 3; ++y) {
    // Blocks exist for the upper triangle alone, so for y below k the block is fetched with its
    // indices swapped, and k's freedoms are then its columns.
    double(*const block)[7] = k <= y ? blocks[k][y] : blocks[y][k];
    if (block == nullptr || member[y] == nullptr) continue;
    // The mixed column by y's freedoms, kept as column n of a block whose rows are y's freedoms.
    zrv2_hessian_block mixed = {};
    for (int f = 0; f < kSecondDerivativeBlock; ++f) {
      // The pure parameter term has already gone to the diagonal above; taking it again would
      // count it twice.
      if (y == k && f == n) continue;
      mixed[f][n] = k < y ? block[n][f] : block[f][n];
    }
    if (zrv2_row_is_set_carried(this, nodes[y]) != 0) {
      ZRV2_g_node* const source = nodes[y]->get_copy_source() != nullptr ? nodes[y]->get_copy_source() : nodes[y];
      ZRV2_g_node* const set = source->containing_set(0);
      ZRV2_derivative_context* const set_context = set != nullptr ? zrv2_g_node_derivative_context(s, set) : nullptr;
      if (set_context != nullptr) {
        // The parameter is no set freedom: its side of the chain is the identity.
        zrv2_hessian_block out = {};
        // y's freedoms turn into those of its set, while the parameter's side passes the same
        // context as member and as target.
        zrv2_cross_hessian_to_sets(*member[y], *member[k], *set_context, *member[k], mixed, out);
        std::copy(&out[0][0], &out[0][0] + kSecondDerivativeBlock * kSecondDerivativeBlock, &mixed[0][0]);
      }
    }
    ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, nodes[y]);
    if (r == nullptr) continue;
    const int count = std::min(r->freedom_count, kSecondDerivativeBlock);
    for (int f = 0; f < count; ++f) {
      const int kf = r->free_column(f);
      // Skips the parameter's own column, which would otherwise receive two more contributions on
      // the diagonal.
      if (kf < 0 || kf >= hessian.rows() || kf >= hessian.cols() || kf == column) continue;
      const double v = mixed[f][n] / scale;
      hessian(column, kf) += v;
      hessian(kf, column) += v;
    }
  }
}

// Appends the free columns of the three nodes. With columns null it just counts, so a caller can
// size the array first; count is increased, not set, and therefore has to start from a defined
// value. Nothing here removes duplicates, so nodes that share a record list its columns again.
void ZRV2_singular_tangent_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  for (ZRV2_g_node* g : {point_node, first_node, second_node}) {
    ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
    if (record == nullptr) continue;
    for (int i = 0; i < record->freedom_count; ++i) {
      const int k = record->free_column(i);
      if (k < 0) continue;
      if (columns != nullptr) columns[*count] = k;
      ++*count;
    }
  }
}

void ZRV2_singular_tangent_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0) return;
  zrv2_set_residual(
      residuals, n,
      zrv2_singular_tangent_residual(geometry_of(point_node), geometry_of(first_node), geometry_of(second_node),
                                     first_coincidence != nullptr ? first_coincidence->dimension_data() : nullptr,
                                     second_coincidence != nullptr ? second_coincidence->dimension_data() : nullptr));
}

int ZRV2_singular_tangent_row::is_satisfied(const zrv2_vector& residuals, double, double angular_tolerance) {
  const int n = row_index();
  // An equation without an index counts as satisfied. The comparison is strict, so a residual
  // equal to the tolerance still fails, and so does NaN.
  return n < 0 || std::fabs(zrv2_residual_at(residuals, n)) < angular_tolerance ? 1 : 0;
}

namespace {

// Among the constraints of `kind` at `node` (its identity cluster included), the first whose far
// end's owner (the set for a set member) has the positive coincidence class `cls`: that constraint
// and the owners of its two end links become OVER_DEF. The tangency is singular exactly because P's
// other incidences and A's other tangencies meet B's class there, so they share its dependence.
void mark_first_in_class(ZRV2_g_node* node, int kind, std::int32_t cls) {
  // Only positive classes identify a coincidence cluster; with 0 or less, unrelated nodes could
  // match each other.
  if (node == nullptr || cls <= 0) return;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kind(kind, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links[i];
    ZRV2_d_node* const d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    if (d == nullptr) continue;
    auto* const first = static_cast<ZRV2_ap_node*>(d->first_link());
    auto* const second = static_cast<ZRV2_ap_node*>(d->second_link());
    // The collected link is one end of the constraint, so the far end is whichever of the two it
    // is not.
    ZRV2_ap_node* const far = static_cast<ZRV2_h_node*>(first) == link ? second : first;
    ZRV2_g_node* const owner = far != nullptr ? far->owner_solving_node() : nullptr;
    if (owner == nullptr || owner->identity_class != cls) continue;
    d->set_status(OVER_DEF, 0);
    for (ZRV2_ap_node* end : {first, second})
      if (end != nullptr)
        if (ZRV2_g_node* const g = end->owner_solving_node()) g->set_status(OVER_DEF, 0);
    // Stops at the first match; further constraints into the same class keep their status.
    return;
  }
}

}  // namespace

void ZRV2_singular_tangent_row::mark_nodes_solved() {
  ZRV2_subdiagram* const s = subdiagram();
  // Marks the constraint and the nodes owning its ends. It uses owner_node, where
  // mark_first_in_class uses owner_solving_node, so for set members different nodes can be marked.
  auto mark = [](ZRV2_d_node* d) {
    for (ZRV2_ap_node* link :
         {static_cast<ZRV2_ap_node*>(d->first_link()), static_cast<ZRV2_ap_node*>(d->second_link())})
      if (link != nullptr)
        if (ZRV2_g_node* const g = link->owner_node()) g->set_status(OVER_DEF, 0);
    d->set_status(OVER_DEF, 0);
  };
  // Coincidences outside this subdiagram keep their status, because this row's solution does not
  // settle them. The tangency below is marked without that test.
  for (ZRV2_d_node* d : {first_coincidence, second_coincidence})
    if (d != nullptr && s != nullptr && s->contains_d_node(d) != 0) mark(d);
  if (tangent_constraint != nullptr) mark(tangent_constraint);
  // A missing second node gives class 0, which makes both calls below do nothing.
  const std::int32_t second_class = second_node != nullptr ? second_node->identity_class : 0;
  mark_first_in_class(point_node, COINCIDENT, second_class);
  mark_first_in_class(first_node, TANGENT, second_class);
}

void ZRV2_singular_tangent_row::clear_marks(ZRV2_flag& mark) {
  // Coincidences without a record in the subdiagram keep their mark.
  for (ZRV2_d_node* d : {first_coincidence, second_coincidence})
    if (d != nullptr && zrv2_c_record_of(d) != nullptr) mark.clear_mark(d);
}

int ZRV2_singular_tangent_row::involves_geometry(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  ZRV2_g_node* const wanted = node->get_original();
  for (ZRV2_g_node* g : {first_node, second_node, point_node}) {
    if (g == nullptr) continue;
    // Reduces a node to its root before comparing: offset root, then copy root, then offset root
    // again, as the root of a copy may itself be an offset. Each step may give null, which ends
    // the chain for that node.
    ZRV2_g_node* const offset_root = g->get_offset_root();
    ZRV2_g_node* const copy_root = offset_root != nullptr ? offset_root->get_copy_root() : nullptr;
    ZRV2_g_node* const root = copy_root != nullptr ? copy_root->get_offset_root() : nullptr;
    if (root != nullptr && root->get_original() == wanted) return 1;
  }
  return 0;
}

// ---- one curve ----

ZRV2_sing_tang_para_row::ZRV2_sing_tang_para_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first,
                                                 ZRV2_g_node* second, ZRV2_d_node* first_coincidence_,
                                                 ZRV2_d_node* second_coincidence_, ZRV2_d_node* tangent,
                                                 ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_singular_tangent_row(first_equation, point, first, second, first_coincidence_, second_coincidence_, tangent,
                                list, mark_pool, 1) {
  // The tangent's and the coincidence's help points on the second curve are not compared here: the
  // subdiagram keeps no flag for their disagreement, since nothing would read it.
  if (tangent == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  // Decides who holds the parameter on the first curve. The row makes its own record if the
  // tangent carries the flag or is not part of this subdiagram; otherwise tangent_parameter stays
  // null until find_help_parameter fetches one from the list.
  const bool own = tangent->test_flag(kHeldTangent) || s == nullptr || s->contains_d_node(tangent) == 0;
  if (!own) return;
  ZRV2_geometry* const curve = geometry_of(first);
  ZRV2_dimension_data* const data = tangent->dimension_data();
  auto record = std::make_unique<ZRV2_row_help_parameter>();
  record->curve = curve;
  double t = 0.0;
  // The starting value is looked up against the second geometry, the one the curve touches.
  // Without a curve or data the parameter remains 0.
  if (curve != nullptr && data != nullptr) zrv2_checked_help_parameter(t, curve, data, geometry_of(second));
  record->parameter = t;
  if (curve != nullptr && data != nullptr) {
    record->side_code = static_cast<std::uint32_t>(zrv2_dimension_side_state(data, curve));
    record->no_wrap = static_cast<std::uint32_t>(data->help_parameter_flag_on(curve));
  }
  record->column = -1;
  // A private record is fixed and has no column, so add_parameter_entry and
  // add_parameter_curvature both pass it by: the solver does not move this parameter.
  record->fixed = 1;
  record->side_match = 1;
  record->attempt_limit = 2;
  // The row keeps a raw pointer because the same field may instead refer to a record it does not
  // own; the flag set next tells the destructor which case holds.
  tangent_parameter = record.release();
  owns_tangent_parameter = 1;
}

ZRV2_sing_tang_para_row::~ZRV2_sing_tang_para_row() {
  // A record found through the list belongs elsewhere, and deleting it here would free it twice.
  if (owns_tangent_parameter != 0) delete tangent_parameter;
}

void ZRV2_sing_tang_para_row::mark_help_nodes(ZRV2_flag& mark) {
  ZRV2_subdiagram* const s = subdiagram();
  if (tangent_constraint == nullptr || second_node == nullptr || s == nullptr) return;
  // Only a curve has a tangent parameter to reserve, and a tangency outside the subdiagram has no
  // row here to release it.
  if (zrv2_is_curve_node(second_node) == 0 || s->contains_d_node(tangent_constraint) == 0) return;
  mark.mark(tangent_constraint);
  mark.mark(second_node);
  ++second_node->order_number;  // a use of its tangent parameter, released by the tangent's row
}

void ZRV2_sing_tang_para_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0 || tangent_parameter == nullptr) return;
  ZRV2_derivative_context *pc = nullptr, *c1 = nullptr, *c2 = nullptr;
  contexts(pc, c1, c2);
  // Stricter than the plain row, which tolerates missing contexts: the method is called on pc and
  // takes the other two by reference.
  if (pc == nullptr || c1 == nullptr || c2 == nullptr) return;
  ZRV2_curve_point e;
  zrv2_help_parameter_evaluate(*tangent_parameter, e);
  pc->sing_tang_para_derivatives(*c1, *c2, e);
  scatter(jacobian, step_limits, n, pc, c1, c2);
  // The parameter belongs to the first curve, so its derivative, scale and step limit come from
  // c1. This must follow the derivative call that fills them.
  add_parameter_entry(jacobian, step_limits, n, tangent_parameter, c1);
}

void ZRV2_sing_tang_para_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (position != 0 || row_index() < 0 || tangent_parameter == nullptr) return;
  ZRV2_derivative_context* c[3] = {nullptr, nullptr, nullptr};
  contexts(c[0], c[1], c[2]);
  if (c[0] == nullptr || c[1] == nullptr || c[2] == nullptr || c[1]->geometry == nullptr) return;
  ZRV2_curve_point e;
  zrv2_help_parameter_evaluate(*tangent_parameter, e);
  zrv2_hessian_block pp = {}, g1g1 = {}, g2g2 = {}, pg1 = {}, pg2 = {}, g1g2 = {};
  zrv2_sing_tang_para_second_derivatives(*c[0], *c[1], *c[2], e, pp, g1g1, g2g2, pg1, pg2, g1g2);
  // The set rules read the members' first derivatives.
  c[0]->sing_tang_para_derivatives(*c[1], *c[2], e);
  double(*blocks[3][3])[7] = {{pp, pg1, pg2}, {nullptr, g1g1, g1g2}, {nullptr, nullptr, g2g2}};
  // Just the first geometry has a parameter in this row; -1 tells scatter_blocks that the others
  // have no row or column to blank.
  const int index[3] = {-1, zrv2_help_parameter_index(c[1]->geometry->kind()), -1};
  scatter_blocks(hessian, step_limits, c, blocks, index);
  // Uses the same blocks as the call above, which worked on copies, so the parameter entries are
  // still there.
  add_parameter_curvature(hessian, tangent_parameter, 1, c, blocks, index[1]);
}

void ZRV2_sing_tang_para_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0 || tangent_parameter == nullptr) return;
  ZRV2_curve_point e;
  zrv2_help_parameter_evaluate(*tangent_parameter, e);
  zrv2_set_residual(
      residuals, n,
      zrv2_sing_tang_para_residual(geometry_of(point_node), geometry_of(first_node), geometry_of(second_node), e));
}

int ZRV2_sing_tang_para_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance,
                                          double angular_tolerance) {
  const int n = row_index();
  if (n < 0) return 1;
  // With a line as second geometry the residual is a distance and needs the linear tolerance; the
  // circle form is a scaled sine and is held against the angular one.
  const bool line =
      shape_of(geometry_of(first_node)) == shape::line || shape_of(geometry_of(second_node)) == shape::line;
  return std::fabs(zrv2_residual_at(residuals, n)) < (line ? linear_tolerance : angular_tolerance) ? 1 : 0;
}

void ZRV2_sing_tang_para_row::finish_solve() {
  // The solved point on the first curve is also where P lies on it, so the value is stored with
  // P's coincidence. The tangency's own parameter on the second curve is written further down, if
  // that geometry is a curve.
  write_parameter(first_coincidence, tangent_parameter);
  if (tangent_constraint == nullptr || zrv2_is_curve_node(second_node) == 0) return;
  ZRV2_row_help_parameter* on_second = nullptr;
  if (find_list_help_parameter(tangent_constraint, second_node, on_second) != 0)
    write_parameter(tangent_constraint, on_second);
}

int ZRV2_sing_tang_para_row::find_help_parameter() {
  // A record held already, whether private or found earlier, is kept; this makes repeated calls
  // harmless and protects the owned pointer from being overwritten.
  if (tangent_parameter != nullptr) return 1;
  if (find_list_help_parameter(tangent_constraint, first_node, tangent_parameter) == 0) return 0;
  if (zrv2_is_curve_node(second_node) != 0) {
    ZRV2_row_help_parameter* on_second = nullptr;
    if (find_list_help_parameter(tangent_constraint, second_node, on_second) == 0) return 0;
    // The tangent's point on the second curve starts where P's coincidence with it lies.
    ZRV2_geometry* const curve = geometry_of(second_node);
    double t = on_second->parameter;
    // The record takes over t only when the lookup reports success, so a failed one leaves the old
    // starting value in place.
    if (second_coincidence != nullptr && curve != nullptr &&
        zrv2_checked_help_parameter(t, curve, second_coincidence->dimension_data(), geometry_of(point_node)) != 0)
      on_second->parameter = t;
  }
  return 1;
}

// Compares with the offset root of the first node, so callers have to ask with the root and not
// with an offset of it. The second curve's parameter is not reported by this row.
ZRV2_row_help_parameter* ZRV2_sing_tang_para_row::help_parameter_of_node(ZRV2_g_node* node) {
  return node != nullptr && first_node != nullptr && first_node->get_offset_root() == node ? tangent_parameter
                                                                                           : nullptr;
}

void ZRV2_sing_tang_para_row::dependence_info(int side_word) {
  if (tangent_parameter != nullptr) tangent_parameter->side_match = static_cast<std::uint32_t>(side_word);
}

// ---- two curves ----

ZRV2_singular_parametric_row::ZRV2_singular_parametric_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first,
                                                           ZRV2_g_node* second, ZRV2_d_node* first_coincidence_,
                                                           ZRV2_d_node* second_coincidence_, ZRV2_d_node* tangent,
                                                           ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_singular_tangent_row(first_equation, point, first, second, first_coincidence_, second_coincidence_, tangent,
                                list, mark_pool, 2) {
  // The base constructor attaches one record, by preference the first coincidence's. This row has
  // two equations and stands for both coincidences, so the second one's record is attached as
  // well.
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(second_coincidence)) {
    record->attach_row(this);
    record->set_all_states(ZRV2_subdiagram_c_record::kStateActive);
  }
}

// Both curve points are evaluated once, since they do not depend on the component. The contexts
// are refilled for each component, so scattering and parameter entries have to happen inside the
// loop, before the next fill.
void ZRV2_singular_parametric_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (first_tangent_parameter == nullptr || second_tangent_parameter == nullptr) return;
  ZRV2_derivative_context *pc = nullptr, *c1 = nullptr, *c2 = nullptr;
  contexts(pc, c1, c2);
  if (pc == nullptr || c1 == nullptr || c2 == nullptr) return;
  ZRV2_curve_point e1, e2;
  zrv2_help_parameter_evaluate(*first_tangent_parameter, e1);
  zrv2_help_parameter_evaluate(*second_tangent_parameter, e2);
  ZRV2_dimension_data* const data = tangent_constraint != nullptr ? tangent_constraint->dimension_data() : nullptr;
  for (int component = 0; component < 2; ++component) {
    const int n = equation_index(component);
    // One of the two equations can be without an index; the other is still written.
    if (n < 0) continue;
    pc->singular_parametric_derivatives(*c1, *c2, e1, e2, data, component);
    scatter(jacobian, step_limits, n, pc, c1, c2);
    add_parameter_entry(jacobian, step_limits, n, first_tangent_parameter, c1);
    add_parameter_entry(jacobian, step_limits, n, second_tangent_parameter, c2);
  }
}

void ZRV2_singular_parametric_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits,
                                                          int position) {
  // The position selects the coordinate: 0 for the x equation, 1 for the y equation.
  if (position < 0 || position > 1 || equation_index(position) < 0) return;
  if (first_tangent_parameter == nullptr || second_tangent_parameter == nullptr) return;
  ZRV2_derivative_context* c[3] = {nullptr, nullptr, nullptr};
  contexts(c[0], c[1], c[2]);
  if (c[0] == nullptr || c[1] == nullptr || c[2] == nullptr || c[1]->geometry == nullptr || c[2]->geometry == nullptr)
    return;
  ZRV2_curve_point e1, e2;
  zrv2_help_parameter_evaluate(*first_tangent_parameter, e1);
  zrv2_help_parameter_evaluate(*second_tangent_parameter, e2);
  zrv2_hessian_block g1g1 = {}, g2g2 = {};
  // Gives curvature for the chosen component only; the point's context is not passed, as it has no
  // second derivative.
  zrv2_singular_parametric_second_derivatives(*c[1], *c[2], e1, e2, position, g1g1, g2g2);
  // The set rules read the members' first derivatives.
  c[0]->singular_parametric_derivatives(
      *c[1], *c[2], e1, e2, tangent_constraint != nullptr ? tangent_constraint->dimension_data() : nullptr, position);
  // P enters linearly and the curves separately: only the curves' own blocks.
  double(*blocks[3][3])[7] = {{nullptr, nullptr, nullptr}, {nullptr, g1g1, nullptr}, {nullptr, nullptr, g2g2}};
  // Both geometries have a parameter here, so two indices are given and two curvature calls
  // follow, with block numbers 1 and 2.
  const int index[3] = {-1, zrv2_help_parameter_index(c[1]->geometry->kind()),
                        zrv2_help_parameter_index(c[2]->geometry->kind())};
  scatter_blocks(hessian, step_limits, c, blocks, index);
  add_parameter_curvature(hessian, first_tangent_parameter, 1, c, blocks, index[1]);
  // No block couples the two curves, so this call adds nothing between the two parameters.
  add_parameter_curvature(hessian, second_tangent_parameter, 2, c, blocks, index[2]);
}

void ZRV2_singular_parametric_row::add_residuals(zrv2_vector& residuals) {
  if (first_tangent_parameter == nullptr || second_tangent_parameter == nullptr) return;
  ZRV2_curve_point e1, e2;
  zrv2_help_parameter_evaluate(*first_tangent_parameter, e1);
  zrv2_help_parameter_evaluate(*second_tangent_parameter, e2);
  for (int component = 0; component < 2; ++component) {
    const int n = equation_index(component);
    if (n >= 0)
      zrv2_set_residual(residuals, n, zrv2_singular_parametric_residual(geometry_of(point_node), e1, e2, component));
  }
}

// Both residuals are coordinates of a length, so the linear tolerance applies to each and the
// angular one is ignored. The negated comparison also rejects NaN.
int ZRV2_singular_parametric_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  for (int component = 0; component < 2; ++component) {
    const int n = equation_index(component);
    if (n >= 0 && !(std::fabs(zrv2_residual_at(residuals, n)) < linear_tolerance)) return 0;
  }
  return 1;
}

void ZRV2_singular_parametric_row::finish_solve() {
  // Both solved parameters go to the tangency's data; the two coincidences' data is not written
  // here, unlike in the one-curve row.
  write_parameter(tangent_constraint, first_tangent_parameter);
  write_parameter(tangent_constraint, second_tangent_parameter);
}

int ZRV2_singular_parametric_row::find_help_parameter() {
  // Both records must be present to skip the search, since the residual and the derivatives use
  // them as a pair.
  if (first_tangent_parameter != nullptr && second_tangent_parameter != nullptr) return 1;
  if (find_list_help_parameter(tangent_constraint, first_node, first_tangent_parameter) == 0) return 0;
  return find_list_help_parameter(tangent_constraint, second_node, second_tangent_parameter);
}

ZRV2_row_help_parameter* ZRV2_singular_parametric_row::help_parameter_of_node(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  // The first curve is tested first, so if both nodes had the same offset root, its parameter
  // would be returned.
  if (first_node != nullptr && first_node->get_offset_root() == node) return first_tangent_parameter;
  if (second_node != nullptr && second_node->get_offset_root() == node) return second_tangent_parameter;
  return nullptr;
}

void ZRV2_singular_parametric_row::dependence_info(int side_word) {
  // The same word goes to both records, and a record not yet found is skipped; such a record does
  // not receive the word later from here.
  for (ZRV2_row_help_parameter* r : {first_tangent_parameter, second_tangent_parameter})
    if (r != nullptr) r->side_match = static_cast<std::uint32_t>(side_word);
}

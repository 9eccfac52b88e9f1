/*
 * Computes signed distances, tangency errors and touch errors between two geometries of which at
 * least one is a curve, together with their derivatives by the freedoms and help parameters of
 * both. The measures and the derivative kernels split the cases by geometry kind in the same way,
 * so a changed sign or case in one needs the same change in the other. Callers pass evaluation
 * records of the curves at the current help parameters; the kernels take points, tangents and
 * tangent turn from them. The distance and tangency kernels reset both contexts, fill the entries,
 * and then apply scales and signs in that order. A record held at a discontinuity switches from
 * the signed normal distance to a plain point distance.
 */
#include "numeric/parametric_kernels.h"

#include <cmath>
#include <utility>

#include "foundation/newton/bound.h"
#include "foundation/newton/curve_ends.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "numeric/angle_terms.h"
#include "numeric/dimension_residuals.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_terms.h"
#include "numeric/row_help_parameter.h"
#include "numeric/scale_rows.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

namespace {

using zrv2_numeric::kPi;
constexpr double kUnboundedStep = 1e30;                   // the parameter step limit of a line: no limit
constexpr int kReferenceKindFrame = kReferenceFrameLike;  // ellipses and curves
constexpr int kExplicitSigns = 0x40;                      // alignment code: explicit signs
constexpr std::uint32_t kSideFree = 0x40u;                // dimension data: the angle forms of the end tangency
constexpr double kTouchFactor = 0.005;                    // touch test: 0.005 x linear / angular resolution

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_point_or_circle_kind;
bool is_curve(int kind) { return zrv2_is_dimension_curve_kind(kind); }
// Used as a divisor, so a zero length scale is replaced by 1.
double rotation_scale(const ZRV2_derivative_context& c) { return c.length_scale != 0.0 ? c.length_scale : 1.0; }
double angle_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }
// Clears a context with the resolutions of g. The kernels pass the same geometry for both
// contexts, so the two sides work with one pair of resolutions.
void reset_with(ZRV2_geometry* g, ZRV2_derivative_context& c) {
  const double lin = zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
  const double ang = zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
  c.reset(lin, ang);
}
int mode_of(const ZRV2_geometry_scalability* s) { return s != nullptr ? s->mode : 0; }
V direction_of(const ZRV2_geometry_scalability* s) { return s != nullptr ? s->direction : V(); }
V line_point(ZRV2_geometry* g) {
  V p;
  g->line_point(p, 1);
  return p;
}
V line_direction(ZRV2_geometry* g) {
  V d;
  g->line_direction(d, 1);
  return d;
}

// Speed, unit tangent and tangent turn of an evaluation record.
struct frame {
  double speed = 1.0;
  V T, dT;
};
// dT is the derivative of the unit tangent by the parameter: the part of d2 across T, divided by
// the speed. For d1 = (3, 4) and d2 = (0, 5) the speed is 5, T is (0.6, 0.8), the part of d2 along
// T is 4, and dT is (-0.48, 0.36). When d1 is not longer than eps it is kept unnormalised, speed
// stays 1 and dT keeps its default, which avoids a division by almost zero.
frame frame_of(const ZRV2_curve_point& e, double eps) {
  frame f;
  const double l = length(e.d1);
  if (l > eps) {
    f.speed = l;
    f.T = scaled(e.d1, 1.0 / l);
    f.dT = scaled(minus(e.d2, scaled(f.T, dot(f.T, e.d2))), 1.0 / l);
  } else {
    f.T = e.d1;
  }
  return f;
}

// Step limit of a help parameter: half the distance over which the tangent turns by a radian, or half
// the parameter span for a record without curvature, in column units.
double help_step_limit(const ZRV2_derivative_context& c, const ZRV2_curve_point& e, const frame& f, double eps) {
  const double curvature = length(e.d2);
  if (curvature > eps) return 0.5 * f.speed / curvature * c.parameter_scale;
  return 0.5 * zrv2_parameter_span(&c) * c.parameter_scale;
}

// Sign of the half space: against a point, a circle centre or a curve -1 for RIGHT; against a LINE
// -1 for LEFT.
double point_sign(ZRV2_dimension_data* data) {
  return data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0;
}
double line_sign(ZRV2_dimension_data* data) {
  return data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_LEFT ? -1.0 : 1.0;
}

// The first end point of the record's holding discontinuity.
V holding_end_point(const ZRV2_row_help_parameter* r, ZRV2_geometry* curve) {
  V e;
  if (r != nullptr && r->discontinuity != nullptr) ZRV2_curve_ends(r->discontinuity, curve).end_points(&e, nullptr);
  return e;
}

// Entry 3 by a mode-2 scalability of a curve measured against another point X: the general form
// s [ ((ref - p) . v)(v . T_perp) + (v . T) cross(X - p, v - (v . T) T) ].
double stretch_entry(double s, const V& ref, const V& p, const V& X, const V& T, const V& v) {
  // The first term is the motion of the curve point along v, the second the turn of the tangent. A
  // stretch along one direction changes the tangent's angle unless v is parallel or perpendicular
  // to T; in both of those cases the second term is zero.
  const V tp = perp(T);
  return s * (dot(minus(ref, p), v) * dot(v, tp) + dot(v, T) * cross(minus(X, p), minus(v, scaled(T, dot(v, T)))));
}

struct ellipse_partials {
  bool present = false;
  V Ya, Yb, Ta, Tb;  // point and unit-tangent derivatives by the major and minor radius
};
// The derivatives may be read only when present is true; for a geometry without ellipse radii the
// kernels skip entries 3 and 4 on this flag.
ellipse_partials partials_of(const ZRV2_derivative_context& c, const ZRV2_curve_point& e) {
  ellipse_partials p;
  p.present = c.ellipse_radius_derivatives(e.parameter, p.Ya, p.Yb, p.Ta, p.Tb) != 0;
  return p;
}

}  // namespace

// True while the help point sits at a discontinuity with no side chosen. Three things are needed:
// the record is placed, it has a discontinuity, and the dimension's side state for this curve is
// the default. Without dimension data there is no side to ask for, so the first two decide.
bool zrv2_record_held_open(const ZRV2_row_help_parameter* record, ZRV2_dimension_data* data, ZRV2_geometry* curve) {
  if (record == nullptr || record->placed == 0 || record->discontinuity == nullptr) return false;
  return data == nullptr || zrv2_dimension_side_state(data, curve) == ZRV_PN_DEFAULT;
}

// ---- measures ----

double zrv2_parametric_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                               const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                               const ZRV2_row_help_parameter* r1, ZRV2_dimension_data* data) {
  // A pair that fits none of the cases below gives 0, as does a null geometry. The result is the
  // bare distance m: a circle enters through its centre, and its radius is left to the row.
  if (g0 == nullptr || g1 == nullptr) return 0.0;
  const int k0 = g0->kind(), k1 = g1->kind();
  const double eps = relative_tolerance(g0);
  const bool open0 = zrv2_record_held_open(r0, data, g0);
  const bool open1 = zrv2_record_held_open(r1, data, g1);
  if (is_point_or_circle_kind(k0) && is_curve(k1)) {
    const V P0 = reference_point(g0);
    // The held end point replaces the curve point. The distance is then a plain length without a
    // half-space sign, because at a corner there is no single normal to measure along.
    if (open1) return length(minus(P0, holding_end_point(r1, g1)));
    return point_sign(data) * cross(minus(P0, e1.point), frame_of(e1, eps).T);
  }
  // Against a line the distance is taken across the line's own direction, so the curve's tangent
  // is not needed and a held record makes no difference.
  if (k0 == kGKindLine && is_curve(k1))
    return line_sign(data) * cross(minus(e1.point, line_point(g0)), line_direction(g0));
  if (is_curve(k0) && is_point_or_circle_kind(k1)) {
    const V P1 = reference_point(g1);
    if (open0) return length(minus(P1, holding_end_point(r0, g0)));
    return point_sign(data) * cross(minus(P1, e0.point), frame_of(e0, eps).T);
  }
  if (is_curve(k0) && k1 == kGKindLine)
    return line_sign(data) * cross(minus(e0.point, line_point(g1)), line_direction(g1));
  // Measured across the tangent of the first curve, which makes the form unsymmetric: the second
  // curve enters through its point but not its tangent. One held end is enough to change to the
  // plain distance between the points.
  if (is_curve(k0) && is_curve(k1)) {
    if (open0 || open1) return length(minus(e0.point, e1.point));
    return point_sign(data) * cross(minus(e0.point, e1.point), frame_of(e0, eps).T);
  }
  return 0.0;
}

// The sine of the angle between line and curve tangent, times the angle scale, so it vanishes when
// the two are parallel or opposed. At 30 degrees and an angle scale of 10 its size is 5. Any pair
// other than a line with a curve gives 0.
double zrv2_straight_tangency_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                                      const ZRV2_curve_point& e1) {
  if (g0 == nullptr || g1 == nullptr) return 0.0;
  const bool line_first = g0->kind() == kGKindLine && is_curve(g1->kind());
  const bool line_second = g1->kind() == kGKindLine && is_curve(g0->kind());
  if (!line_first && !line_second) return 0.0;
  ZRV2_geometry* const line = line_first ? g0 : g1;
  ZRV2_geometry* const curve = line_first ? g1 : g0;
  const frame f = frame_of(line_first ? e1 : e0, relative_tolerance(curve));
  return cross(line_direction(line), f.T) * angle_scale_of(curve);
}

// Picks the first geometry with a frame reference as the curve and swaps the evaluation records
// along with it. Against a line or a second curve the result is a scaled sine. Against a circle it
// is the length of the centre's offset along the tangent, zero when the centre lies on the curve's
// normal, and takes no angle scale.
double zrv2_end_tangency_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                                 const ZRV2_curve_point& e1) {
  if (g0 == nullptr || g1 == nullptr) return 0.0;
  const bool first = g0->reference_kind() == kReferenceKindFrame;
  if (!first && g1->reference_kind() != kReferenceKindFrame) return 0.0;
  ZRV2_geometry* const curve = first ? g0 : g1;
  ZRV2_geometry* const other = first ? g1 : g0;
  const ZRV2_curve_point& e = first ? e0 : e1;
  const ZRV2_curve_point& o = first ? e1 : e0;
  const double eps = relative_tolerance(curve);
  const V T = frame_of(e, eps).T;
  const int k = other->kind();
  if (k == kGKindLine) return cross(T, line_direction(other)) * angle_scale_of(curve);
  if (is_circle_kind(k)) return dot(minus(reference_point(other), e.point), T);
  if (is_curve(k)) return cross(T, frame_of(o, relative_tolerance(other)).T) * angle_scale_of(curve);
  return 0.0;
}

// Zero when the point lies on the normal at e, that is, when e is the foot of a perpendicular from
// the point. It says nothing about the distance itself.
double zrv2_touch_residual(ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_curve_point& e) {
  if (curve == nullptr || point == nullptr) return 0.0;
  return dot(minus(reference_point(point), e.point), frame_of(e, relative_tolerance(curve)).T);
}

// Tests whether the curve point lies near the reference point and, if asked, finds the tangent
// parameter there. With parameter null the nearness test alone decides. The early exits leave
// *parameter unwritten; once the placement has been tried it is written even if the result is 0,
// so callers must look at the return value.
int zrv2_curve_touches_point(ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_curve_point& e, double* parameter) {
  if (curve == nullptr || point == nullptr || curve->context == nullptr) return 0;
  const ZRV2_manager_globals* const kit = curve->context;
  // Written as a negated comparison so that a NaN is turned away together with zero and negative
  // values before the division below.
  if (!(kit->angular_resolution > 0.0)) return 0;
  // The limit is a length. With a linear resolution of 1e-8 and an angular one of 1e-11 their
  // ratio is 1000, and points up to 5 apart pass.
  if (length(minus(reference_point(point), e.point)) > kTouchFactor * kit->linear_resolution / kit->angular_resolution)
    return 0;
  if (parameter == nullptr) return 1;
  // Works on temporary help points, so the dimension's own ones are not moved. The one on the
  // curve starts from e.parameter, which gives the search its starting place.
  auto on_curve = ZRV2_help_point::construct_on_geometry(curve, 0, curve->context);
  auto on_point = ZRV2_help_point::construct_on_geometry(point, 0, point->context);
  if (on_curve == nullptr || on_point == nullptr) return 0;
  on_curve->set_parameter(e.parameter);
  const int placed =
      curve->locate_tangent_help_points(point, on_curve.get(), nullptr, on_curve.get(), on_point.get()) > 0 ? 1 : 0;
  *parameter = on_curve->parameter(curve->solve_state, 0);
  return placed;
}

// ---- derivative kernels ----

double ZRV2_derivative_context::parametric_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                                       const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                                                       const ZRV2_row_help_parameter* r1, int alignment,
                                                       ZRV2_dimension_data* data, const ZRV2_geometry_scalability* s0,
                                                       const ZRV2_geometry_scalability* s1) {
  // A collects the derivatives for the first geometry and B those for the second. For a curve,
  // entries 0 and 1 are the position and entry 2 the rotation. Entry 3 holds a scaling or stretch,
  // entries 3 and 4 the ellipse radii. A line has its offset in entry 0 and its rotation in entry
  // 1. A circle has its radius in entry 2.
  ZRV2_derivative_context& c0 = *this;
  ZRV2_derivative_context& c1 = other;
  ZRV2_geometry* const g0 = c0.geometry;
  ZRV2_geometry* const g1 = c1.geometry;
  reset_with(g0, c0);
  reset_with(g0, c1);
  if (g0 == nullptr || g1 == nullptr) return 0.0;
  const int k0 = g0->kind(), k1 = g1->kind();
  const double eps = relative_tolerance(g0);
  double* A = c0.derivatives;
  double* B = c1.derivatives;
  const V ref0 = c0.centre, ref1 = c1.centre;
  const bool open0 = zrv2_record_held_open(r0, data, g0);
  const bool open1 = zrv2_record_held_open(r1, data, g1);
  const int m0 = mode_of(s0), m1 = mode_of(s1);
  const V v0 = direction_of(s0), v1 = direction_of(s1);
  // Taken from the measure function so that value and derivatives belong to the same case. It is
  // returned without the radius and sign adjustment made at the end.
  const double measured = zrv2_parametric_measure(g0, g1, e0, e1, r0, r1, data);
  int k = 0;
  V c;

  if (is_point_or_circle_kind(k0) && is_curve(k1)) {
    const double s = point_sign(data);
    const V P0 = reference_point(g0);
    const frame f1 = frame_of(e1, eps);
    const V T1 = f1.T, p1 = e1.point;
    if (open1) {
      // The gradient of a distance between two points is the unit vector between them, with
      // opposite signs at the two ends.
      const V u = unit_or_same(minus(P0, p1), eps);
      A[0] = u.x, A[1] = u.y;
      B[0] = -u.x, B[1] = -u.y;
      B[2] = cross(minus(P0, ref1), u);
      if (m1 == 1) B[3] = dot(minus(ref1, p1), u);
      if (m1 == 2) B[3] = 0.0;
      c1.parameter_derivative = 1.0;
    } else {
      // cross(x, T) equals dot(x, perp(T)), so perp(T) is the gradient for the point, and its
      // negative for the curve.
      const V n = perp(T1);
      A[0] = s * n.x, A[1] = s * n.y;
      B[0] = -s * n.x, B[1] = -s * n.y;
      // Turning the curve moves its point and its tangent together. The two effects join into one
      // lever arm from the curve's centre to the measured point, so p1 does not appear.
      B[2] = -s * dot(minus(P0, ref1), T1);
      // Mode 1 scales evenly about the centre. The point moves along p1 - ref1 and the tangent
      // keeps its direction, so one term is enough.
      if (m1 == 1) B[3] = s * cross(minus(ref1, p1), T1);
      if (m1 == 2) B[3] = stretch_entry(s, ref1, p1, P0, T1, v1);
      // Moving the parameter also shifts the curve point, but along d1, which is parallel to T1
      // and adds nothing to the cross product. What remains is the turn of the tangent.
      c1.parameter_derivative = s * cross(minus(P0, p1), f1.dT);
      c1.parameter_step_limit = help_step_limit(c1, e1, f1, eps);
    }
    const ellipse_partials y = partials_of(c1, e1);
    // Runs after the mode entries because the radius derivatives take over entry 3. Both the
    // moving point and the turning tangent contribute.
    if (y.present) {
      B[3] = s * (cross(minus(P0, p1), y.Ta) - cross(y.Ya, T1));
      B[4] = s * (cross(minus(P0, p1), y.Tb) - cross(y.Yb, T1));
    }
    // k names the entry of the offset freedom and c the motion of the curve point. The curve point
    // is subtracted in the measure, hence the minus sign.
    if (c1.offset_parameter_derivative(e1.parameter, k, c) != 0) B[k] = -s * cross(c, T1);
  } else if (k0 == kGKindLine && is_curve(k1)) {
    const double s = line_sign(data);
    const V d0 = line_direction(g0);
    const V p1 = e1.point;
    const frame f1 = frame_of(e1, eps);
    // The sign follows the sense of the line as stored in its context; ignoring a reversed line
    // would push its offset the wrong way.
    A[0] = c0.line_sense_reversed != 0 ? -s : s;
    // Lever arm along the line from its centre to the curve point. With the centre at (0, 0),
    // direction (1, 0), the point at (3, 2) and s = 1 it is 3, which a rotation scale of 10 later
    // turns into 0.3.
    A[1] = s * dot(minus(p1, ref0), d0);
    const V n = perp(d0);
    B[0] = s * n.x, B[1] = s * n.y;
    B[2] = s * dot(d0, minus(p1, ref1));
    if (m1 == 1) B[3] = s * cross(minus(p1, ref1), d0);
    // A stretch moves the point along v1 by its distance from the centre in that direction. The
    // line does not turn with the curve, so stretch_entry's tangent term has no counterpart here.
    if (m1 == 2) B[3] = s * dot(minus(p1, ref1), v1) * cross(v1, d0);
    // The line's direction is fixed while the parameter moves, so the point's motion d1 counts
    // here. At a tangent point d1 is parallel to the line and the derivative is zero.
    c1.parameter_derivative = s * cross(e1.d1, d0);
    c1.parameter_step_limit = help_step_limit(c1, e1, f1, eps);
    const ellipse_partials y = partials_of(c1, e1);
    if (y.present) {
      B[3] = s * cross(y.Ya, d0);
      B[4] = s * cross(y.Yb, d0);
    }
    if (c1.offset_parameter_derivative(e1.parameter, k, c) != 0) B[k] = s * cross(c, d0);
  } else if (is_curve(k0) && is_point_or_circle_kind(k1)) {
    // Mirror image of the first case with the curve in A and the point or circle in B. Keep the
    // two in step when changing one.
    const double s = point_sign(data);
    const V P1 = reference_point(g1);
    const frame f0 = frame_of(e0, eps);
    const V T0 = f0.T, p0 = e0.point;
    if (open0) {
      const V u = unit_or_same(minus(P1, p0), eps);
      A[0] = -u.x, A[1] = -u.y;
      A[2] = cross(minus(P1, ref0), u);
      if (m0 == 1) A[3] = dot(minus(ref0, p0), u);
      if (m0 == 2) A[3] = 0.0;
      c0.parameter_derivative = 1.0;
      B[0] = u.x, B[1] = u.y;
    } else {
      const V n = perp(T0);
      A[0] = -s * n.x, A[1] = -s * n.y;
      B[0] = s * n.x, B[1] = s * n.y;
      A[2] = s * dot(minus(ref0, P1), T0);
      if (m0 == 1) A[3] = s * cross(minus(ref0, p0), T0);
      if (m0 == 2) A[3] = stretch_entry(s, ref0, p0, P1, T0, v0);
      c0.parameter_derivative = s * cross(minus(P1, p0), f0.dT);
      c0.parameter_step_limit = help_step_limit(c0, e0, f0, eps);
    }
    const ellipse_partials y = partials_of(c0, e0);
    if (y.present) {
      A[3] = s * (cross(minus(P1, p0), y.Ta) - cross(y.Ya, T0));
      A[4] = s * (cross(minus(P1, p0), y.Tb) - cross(y.Yb, T0));
    }
    if (c0.offset_parameter_derivative(e0.parameter, k, c) != 0) A[k] = -s * cross(c, T0);
  } else if (is_curve(k0) && k1 == kGKindLine) {
    const double s = line_sign(data);
    // Mirror image of the line and curve case above, with the line's entries in B.
    const V d1 = line_direction(g1);
    const V p0 = e0.point;
    const frame f0 = frame_of(e0, eps);
    const V n = perp(d1);
    A[0] = s * n.x, A[1] = s * n.y;
    A[2] = s * dot(d1, minus(p0, ref0));
    if (m0 == 1) A[3] = s * cross(minus(p0, ref0), d1);
    if (m0 == 2) A[3] = s * dot(minus(p0, ref0), v0) * cross(v0, d1);
    B[0] = c1.line_sense_reversed != 0 ? -s : s;
    B[1] = s * dot(minus(p0, ref1), d1);
    c0.parameter_derivative = s * cross(e0.d1, d1);
    c0.parameter_step_limit = help_step_limit(c0, e0, f0, eps);
    const ellipse_partials y = partials_of(c0, e0);
    if (y.present) {
      A[3] = s * cross(y.Ya, d1);
      A[4] = s * cross(y.Yb, d1);
    }
    if (c0.offset_parameter_derivative(e0.parameter, k, c) != 0) A[k] = s * cross(c, d1);
  } else if (is_curve(k0) && is_curve(k1)) {
    const double s = point_sign(data);
    const frame f0 = frame_of(e0, eps);
    const frame f1 = frame_of(e1, eps);
    const V T0 = f0.T, p0 = e0.point, p1 = e1.point;
    const ellipse_partials y0 = partials_of(c0, e0);
    const ellipse_partials y1 = partials_of(c1, e1);
    // Both curves may be offsets, so each needs an index and a motion vector of its own.
    int k0o = 0, k1o = 0;
    V c0o, c1o;
    const bool off0 = c0.offset_parameter_derivative(e0.parameter, k0o, c0o) != 0;
    const bool off1 = c1.offset_parameter_derivative(e1.parameter, k1o, c1o) != 0;
    if (open0 || open1) {
      const V u = unit_or_same(minus(p1, p0), eps);
      A[0] = -u.x, A[1] = -u.y;
      A[2] = cross(minus(p1, ref0), u);
      if (m0 == 1) A[3] = -dot(minus(p0, ref0), u);
      if (m0 == 2) A[3] = 0.0;
      // A held end stays at its discontinuity, so the parameter derivative is written only for a
      // curve that is free to slide.
      if (!open0) c0.parameter_derivative = -dot(u, e0.d1);
      B[0] = u.x, B[1] = u.y;
      B[2] = -cross(minus(p0, ref1), u);
      if (m1 == 1) B[3] = -dot(minus(ref1, p1), u);
      if (m1 == 2) B[3] = 0.0;
      if (!open1) c1.parameter_derivative = dot(u, e1.d1);
      if (y0.present) A[3] = -dot(u, y0.Ya), A[4] = -dot(u, y0.Yb);
      if (y1.present) B[3] = dot(u, y1.Ya), B[4] = dot(u, y1.Yb);
      if (off0) A[k0o] = -dot(u, c0o);
      if (off1) B[k1o] = dot(u, c1o);
    } else {
      const V n = perp(T0);
      A[0] = s * n.x, A[1] = s * n.y;
      B[0] = -s * n.x, B[1] = -s * n.y;
      A[2] = s * dot(minus(p1, ref0), T0);
      B[2] = s * dot(minus(ref1, p1), T0);
      if (m0 == 1) A[3] = s * cross(minus(p0, ref0), T0);
      // Equal to stretch_entry(-s, ref0, p0, p1, T0, v0), since the measure here uses p0 - p1
      // where that function has X - p.
      if (m0 == 2)
        A[3] = s * (dot(minus(p0, ref0), v0) * dot(v0, n) +
                    dot(v0, T0) * cross(minus(p0, p1), minus(v0, scaled(T0, dot(v0, T0)))));
      if (m1 == 1) B[3] = s * cross(minus(ref1, p1), T0);
      // The measure uses the tangent of the first curve, so stretching the second one moves its
      // point and turns nothing.
      if (m1 == 2) B[3] = s * dot(minus(ref1, p1), v1) * dot(v1, n);
      c0.parameter_derivative = s * cross(minus(p0, p1), f0.dT);
      c0.parameter_step_limit = help_step_limit(c0, e0, f0, eps);
      // The second curve slides along its own d1. The derivative vanishes when the two tangents
      // are parallel, which is the case at a tangent contact.
      c1.parameter_derivative = -s * cross(e1.d1, T0);
      c1.parameter_step_limit = help_step_limit(c1, e1, f1, eps);
      if (y0.present) {
        A[3] = s * (cross(minus(p0, p1), y0.Ta) + cross(y0.Ya, T0));
        A[4] = s * (cross(minus(p0, p1), y0.Tb) + cross(y0.Yb, T0));
      }
      if (y1.present) {
        B[3] = -s * cross(y1.Ya, T0);
        B[4] = -s * cross(y1.Yb, T0);
      }
      if (off0) A[k0o] = s * cross(c0o, T0);
      if (off1) B[k1o] = -s * cross(c1o, T0);
    }
  } else {
    return 0.0;
  }

  // Rotational entries count in units of their context's rotation scale.
  const double rs0 = rotation_scale(c0), rs1 = rotation_scale(c1);
  // Done after the entries are complete, so that the cases above can work in plain geometry. Entry
  // 3 is divided only under mode 1 or 2; circles and points are not touched, since their entry 2
  // is no rotation.
  if (is_curve(k0)) {
    A[2] /= rs0;
    if (m0 == 1 || m0 == 2) A[3] /= rs0;
  } else if (k0 == kGKindLine) {
    A[1] /= rs0;
  }
  if (is_curve(k1)) {
    B[2] /= rs1;
    if (m1 == 1 || m1 == 2) B[3] /= rs1;
  } else if (k1 == kGKindLine) {
    B[1] /= rs1;
  }

  // A CIRCLE's radius enters through the row's sign adjustment s3 m + s1 r0 - s2 r1.
  int a1 = 0, a2 = 0, a3 = 0;
  zrv2_decode_alignment_signs(alignment, a1, a2, a3);
  // The two forms differ by the common factor a3. With a1 = 1 and a3 = -1, the explicit form
  // writes 1 for the radius and flips the entries of m, while the other writes -1 and leaves m as
  // it is. Both describe the same equation, but the row must build its residual in the matching
  // form.
  const bool explicit_code = (alignment & kExplicitSigns) != 0;
  if (k0 == kGKindCircle) {
    if (explicit_code) {
      A[2] = a1;
      c0.apply_sign(c1, a3);
    } else {
      A[2] = a1 * a3;
    }
  }
  if (k1 == kGKindCircle) {
    if (explicit_code) {
      B[2] = -a2;
      c1.apply_sign(c0, a3);
    } else {
      B[2] = -a2 * a3;
    }
  }
  return measured;
}

// Differentiates zrv2_straight_tangency_measure by the rotations of line and curve. No other entry
// is written, so the positions and parameters keep what the reset gave them.
void ZRV2_derivative_context::straight_tangency_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                                            const ZRV2_curve_point& e1) {
  ZRV2_geometry* const g0 = geometry;
  ZRV2_geometry* const g1 = other.geometry;
  reset_with(g0, *this);
  reset_with(g0, other);
  if (g0 == nullptr || g1 == nullptr) return;
  const bool line_first = g0->kind() == kGKindLine && is_curve(g1->kind());
  const bool line_second = g1->kind() == kGKindLine && is_curve(g0->kind());
  if (!line_first && !line_second) return;
  ZRV2_derivative_context& line = line_first ? *this : other;
  ZRV2_derivative_context& curve = line_first ? other : *this;
  const frame f = frame_of(line_first ? e1 : e0, relative_tolerance(curve.geometry));
  // The measure is a sine, so this is a cosine: at tangency it has its largest size, the angle
  // scale itself. It is divided by each context's own rotation scale because the two may differ.
  const double x = -dot(line_direction(line.geometry), f.T) * angle_scale_of(curve.geometry);
  line.derivatives[1] = x / rotation_scale(line);
  curve.derivatives[2] = x / rotation_scale(curve);
}

void ZRV2_derivative_context::end_tangent_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                                      const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                                                      const ZRV2_row_help_parameter* r1,
                                                      const ZRV2_geometry_scalability* s0,
                                                      const ZRV2_geometry_scalability* s1, ZRV2_dimension_data* data) {
  ZRV2_derivative_context* c0 = this;
  ZRV2_derivative_context* c1 = &other;
  const ZRV2_curve_point* p = &e0;
  const ZRV2_curve_point* q = &e1;
  if (geometry == nullptr || other.geometry == nullptr) return;
  // Arranges the pair so that c0 is the curve. Pointers are exchanged, not contents, so the
  // results still land in the contexts the caller passed.
  if (!is_curve(geometry->kind())) {
    std::swap(c0, c1);
    std::swap(p, q);
    std::swap(r0, r1);
    std::swap(s0, s1);
  }
  // The angle forms are handed over before the reset below, together with the already swapped
  // arguments.
  if (data != nullptr && data->test_flag(kSideFree)) {
    c0->end_tangent_angle_derivatives(*c1, *p, *q, s0, s1);
    return;
  }
  ZRV2_geometry* const curve = c0->geometry;
  ZRV2_geometry* const g = c1->geometry;
  reset_with(curve, *c0);
  reset_with(curve, *c1);
  const double eps = relative_tolerance(curve);
  const frame f = frame_of(*p, eps);
  const V T = f.T, Tp = perp(T), ref0 = c0->centre;
  double* A = c0->derivatives;
  double* B = c1->derivatives;
  const int m0 = mode_of(s0), m1 = mode_of(s1);
  const int kind = g->kind();
  bool angle_form = false;
  if (kind == kGKindLine) {
    const V d = line_direction(g);
    c0->parameter_derivative = cross(f.dT, d);
    c0->parameter_step_limit = kUnboundedStep;
    // Each rotational entry in its own context's rotation scale: a line and an ellipse need not share
    // one.
    A[2] = cross(Tp, d) / rotation_scale(*c0);
    B[1] = cross(Tp, d) / rotation_scale(*c1);
    const ellipse_partials y = partials_of(*c0, *p);
    if (y.present) {
      A[3] = cross(y.Ta, d);
      A[4] = cross(y.Tb, d);
    }
    angle_form = true;
  } else if (is_circle_kind(kind)) {
    const V C = reference_point(g);
    // Gradient of dot(C - p, T): the centre moves it along T, the curve against T.
    A[0] = -T.x, A[1] = -T.y;
    B[0] = T.x, B[1] = T.y;
    // The second term is the point running towards the foot, minus the speed on a regular curve.
    // On a straight piece with speed 2 the turn is zero and the derivative is -2.
    c0->parameter_derivative = dot(minus(C, p->point), f.dT) - dot(p->d1, T);
    c0->parameter_step_limit = help_step_limit(*c0, *p, f, eps);
    A[2] = dot(minus(C, ref0), Tp) / rotation_scale(*c0);
    if (m0 == 1) A[3] = dot(minus(ref0, p->point), T);
    if (m0 == 2) {
      const V v = direction_of(s0);
      A[3] = dot(minus(ref0, p->point), v) * dot(v, Tp) + cross(minus(C, p->point), v) * dot(v, T) * (1.0 - dot(v, T));
    }
    const ellipse_partials y = partials_of(*c0, *p);
    if (y.present) {
      A[3] = dot(minus(C, p->point), y.Ta) - dot(y.Ya, T);
      A[4] = dot(minus(C, p->point), y.Tb) - dot(y.Yb, T);
    }
    int k = 0;
    V c;
    if (c0->offset_parameter_derivative(p->parameter, k, c) != 0) A[k] = -dot(c, T);
  } else if (is_curve(kind)) {
    const frame fu = frame_of(*q, relative_tolerance(g));
    c0->parameter_derivative = cross(f.dT, fu.T);
    c0->parameter_step_limit = help_step_limit(*c0, *p, f, eps);
    c1->parameter_derivative = cross(T, fu.dT);
    c1->parameter_step_limit = help_step_limit(*c1, *q, fu, relative_tolerance(g));
    // The two rotation entries have opposite signs, because turning both curves by the same angle
    // leaves the angle between them unchanged.
    A[2] = cross(Tp, fu.T) / rotation_scale(*c0);
    if (m0 == 1 || m0 == 2) A[3] = 0.0;
    B[2] = -cross(Tp, fu.T) / rotation_scale(*c1);
    if (m1 == 1 || m1 == 2) B[3] = 0.0;
    // The tangents turn with the ellipse radii too.
    const ellipse_partials y0 = partials_of(*c0, *p);
    if (y0.present) {
      A[3] = cross(y0.Ta, fu.T);
      A[4] = cross(y0.Tb, fu.T);
    }
    const ellipse_partials y1 = partials_of(*c1, *q);
    if (y1.present) {
      B[3] = cross(T, y1.Ta);
      B[4] = cross(T, y1.Tb);
    }
    angle_form = true;
  }
  // The line and curve cases measure a sine times the angle scale, so their derivatives need the
  // same factor. The circle case measures a length and is left out. The step limits are lengths of
  // steps, not derivatives, and stay unscaled.
  if (angle_form) {
    const double a = angle_scale_of(curve);
    c0->parameter_derivative *= a;
    c1->parameter_derivative *= a;
    for (int j = 0; j < kDerivativeContextFreedoms; ++j) {
      A[j] *= a;
      B[j] *= a;
    }
  }
}

// Derivative of zrv2_touch_residual by the curve's parameter. The context is not reset, so entries
// computed earlier survive.
void ZRV2_derivative_context::touch_derivative(const ZRV2_derivative_context& point, const ZRV2_curve_point& e) {
  if (geometry == nullptr || point.geometry == nullptr) return;
  const frame f = frame_of(e, relative_tolerance(geometry));
  parameter_derivative = dot(minus(reference_point(point.geometry), e.point), f.dT) - dot(e.d1, f.T);
}

void ZRV2_derivative_context::initial_help_parameters(ZRV2_derivative_context& other, ZRV2_dimension_data* data,
                                                      double& t0, double* t1) const {
  // Gives 0 for a null geometry or one without a frame reference, and also when the help parameter
  // cannot be computed. Against anything but a line the computed value is final.
  const auto initial = [data](ZRV2_geometry* curve, ZRV2_geometry* against) {
    double t = 0.0;
    if (curve == nullptr || curve->reference_kind() != kReferenceKindFrame) return t;
    if (zrv2_help_parameter_of(t, curve, data, against) == 0) t = 0.0;
    if (against == nullptr || against->kind() != kGKindLine) return t;
    // A help point on the curve already states which tangent point is wanted, so the choice below
    // must not override it.
    if (data != nullptr && data->has_help_point_on(curve) != 0) return t;
    V p, q;
    curve->evaluate(t, &p, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
    // A line direction has two parallel tangents on an ellipse, half a turn apart. Both are
    // evaluated and the one nearer to the line wins. Distances of 5 at t and 1 at t + pi give t +
    // pi; a tie keeps t.
    curve->evaluate(t + kPi, &q, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
    V P, d;
    if (against->solve_state != nullptr) {
      // Point and direction are copied out while the phase object is alive, and it ends with this
      // block, so the comparison below runs outside it.
      ZRV2_scoped_phase phase(0, against->solve_state, 1);
      P = line_point(against);
      d = line_direction(against);
    } else {
      P = line_point(against);
      d = line_direction(against);
    }
    if (std::fabs(cross(minus(p, P), d)) > std::fabs(cross(minus(q, P), d))) t += kPi;
    return t;
  };
  t0 = initial(geometry, other.geometry);
  if (t1 != nullptr) *t1 = initial(other.geometry, geometry);
}

// Multiplies the derivatives of m by the sign k. Entries 0 and 1 are the circle's centre; its
// radius in entry 2 is left out because the caller has written it with its sign already. The other
// geometry is multiplied in full, including its parameter derivative.
void ZRV2_derivative_context::apply_sign(ZRV2_derivative_context& other, int k) {
  derivatives[0] *= k;
  derivatives[1] *= k;
  for (int j = 0; j < kDerivativeContextFreedoms; ++j) other.derivatives[j] *= k;
  other.parameter_derivative *= k;
}

int ZRV2_derivative_context::reference_kind() const {
  return geometry != nullptr ? geometry->reference_kind() : kGKindNotGeometry;
}

int zrv2_offset_scale_derivative(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* root, const ZRV2_curve_point& e0,
                                 const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                                 const ZRV2_row_help_parameter* r1, const V& centre, ZRV2_dimension_data* data,
                                 double& a, double& b) {
  // Cleared first, so a return of 0 leaves both outputs defined.
  a = 0.0;
  b = 0.0;
  if (g0 == nullptr || g1 == nullptr || root == nullptr) return 0;
  const auto is_offset_of_root = [root](ZRV2_geometry* g) {
    const int k = g->kind();
    return (k == kGKindOffsetParametric || k == kGKindOffsetEllipse) && g != root;
  };
  // Both ends may be offsets (of this root or of another): the end whose base is the root is meant.
  const bool first =
      is_offset_of_root(g0) && (g0->base_curve() == root || !is_offset_of_root(g1) || g1->base_curve() != root);
  if (!first && !is_offset_of_root(g1)) return 0;
  ZRV2_geometry* const offset = first ? g0 : g1;
  ZRV2_geometry* const other = first ? g1 : g0;
  const ZRV2_curve_point& eo = first ? e0 : e1;
  const ZRV2_curve_point& ex = first ? e1 : e0;
  V r;
  // The root is evaluated at the offset curve's parameter, which pairs the offset point q with its
  // root point r. Scaling the root about the centre moves r by r - centre, and q follows with the
  // offset vector q - r unchanged.
  root->evaluate(eo.parameter, &r, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
  const V q = eo.point;
  const V motion = minus(r, centre);
  const int ko = other->kind();
  V X = ex.point;
  if (is_point_or_circle_kind(ko)) X = reference_point(other);
  if (ko == kGKindLine) X = line_point(other);
  const double eps = relative_tolerance(offset);
  const bool open = zrv2_record_held_open(r0, data, g0) || zrv2_record_held_open(r1, data, g1);
  if (open) {
    const V w = minus(X, q);
    const double tol = zrv2_size_tolerance(offset->solve_state);
    // Below the size tolerance the direction from q to X is not reliable, so the derivative is set
    // to 0.
    a = length(w) < tol ? 0.0 : -dot(motion, unit_or_same(w, eps));
  } else {
    const int k0 = g0->kind(), k1 = g1->kind();
    // The branches repeat the signs of zrv2_parametric_measure: minus where the curve point is
    // subtracted, plus against a line. Between two curves the sign depends on which end is the
    // offset. The tangent is held constant, since even scaling does not turn it.
    if (is_point_or_circle_kind(k0)) a = -point_sign(data) * cross(motion, frame_of(e1, eps).T);
    else if (k0 == kGKindLine) a = line_sign(data) * cross(motion, line_direction(g0));
    else if (is_point_or_circle_kind(k1)) a = -point_sign(data) * cross(motion, frame_of(e0, eps).T);
    else if (k1 == kGKindLine) a = line_sign(data) * cross(motion, line_direction(g1));
    else a = (first ? 1.0 : -1.0) * point_sign(data) * cross(motion, frame_of(e0, eps).T);
  }
  const double m = length(motion);
  // Compares the other point, moved back by the offset vector, with the root point as distances
  // from the centre. If X coincides with q the ratio is 1. A root point on the centre would divide
  // by zero and gives 0.
  b = m > eps ? length(minus(minus(X, centre), minus(q, r))) / m : 0.0;
  return 1;
}

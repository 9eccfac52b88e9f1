/*
 * Answers local questions about a curve at one parameter. The searches for a foot or a parallel
 * tangent wrap a one-parameter problem in a Newton engine, start it at the caller's parameter and,
 * where a status record is given, copy the engine's result into it. Curvature and radius branch by
 * kind: ellipses first, then general curves through their first two derivatives, then circles and
 * lines, with degenerate shapes answering limits built from the tolerances. The derivative frame
 * differentiates the unit tangent twice, taking the third derivative it needs from the finite
 * difference at the end. Tolerances are read from the geometry's links on each call, so no state
 * is kept here.
 */
#include "geometry/curves/curve_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/bound_status.h"
#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace zrv2_curves {

Tolerances tolerances_of(const ZRV2_geometry* g) {
  const ZRV2_manager_globals* const context = g != nullptr ? g->context : nullptr;
  Tolerances t;
  t.tol = zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr);
  t.lin = zrv2_linear_resolution(context);
  t.ang = zrv2_angular_resolution(context);
  return t;
}

int both_sides_forced(const ZRV2_manager_globals* context) {
  return zrv2_option(context, ZRV2_option_table::MINIMIZE_HELP_PARAMETER_CHANGE) ==
                 ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON
             ? 1
             : 0;
}

double solve_length_scale(const ZRV2_geometry* g) {
  // The second scale value of the solve: the size of the group being solved while a numerical
  // solve runs, 1 outside one.
  if (g == nullptr || g->solve_state == nullptr) return 1.0;
  const double s = g->solve_state->scale_values[1];
  // A zero, negative or NaN scale reads as 1, so the factor can neither cancel nor flip the angle
  // terms it multiplies.
  return s > 0.0 ? s : 1.0;
}

int ellipse_tangency_selector(const ZRV2_geometry* g) {
  return zrv2_ellipse_tangency_selector(g != nullptr ? g->solve_state : nullptr);
}

}  // namespace zrv2_curves

namespace {

bool is_curve_reference(ZRV2_geometry* g) { return g->reference_kind() == 3; }

// The parameter wrapped into [0, 2 pi).
double wrapped_angle(double t) {
  double w = std::fmod(t, kTwoPi);
  if (w < 0.0) w += kTwoPi;
  // Angles within rounding of a full turn snap to 0, so the seam has one value: a tiny negative t
  // would otherwise come out as 2 pi after the addition above.
  if (w >= kTwoPi - kEps * kTwoPi) w = 0.0;
  return w;
}

double parameter_tolerance_of(ZRV2_geometry* g) {
  double hi = 0.0, lo = 0.0;
  g->limits(hi, lo);
  // The tolerance follows the largest of the range and the limits' magnitudes, because rounding
  // grows with the size of the parameter; limits 0 and 2 pi give 2 pi kEps.
  return std::max({hi - lo, std::fabs(hi), std::fabs(lo)}) * kEps;
}

}  // namespace

void zrv2_copy_engine_status(ZRV2_bound_status* record, const ZRV2_bound_status& engine) {
  if (record == nullptr) return;
  record->state = engine.state;
  record->curve_count = engine.curve_count;
  record->code = engine.code;
  record->bound1 = engine.bound1;
  record->bound2 = engine.bound2;
  // A geometry the engine left null does not erase the one already in the record, unlike the other
  // fields, which are overwritten unconditionally.
  if (engine.geometry1 != nullptr) record->geometry1 = engine.geometry1;
  if (engine.geometry2 != nullptr) record->geometry2 = engine.geometry2;
  record->parameter1 = engine.parameter1;
  record->parameter2 = engine.parameter2;
}

bool zrv2_geometry_has_extensions(ZRV2_geometry* g) {
  return g != nullptr && (g->min_end_extension() != nullptr || g->max_end_extension() != nullptr);
}

// ---- Projection and parallel points ----

bool zrv2_project_point_to_curve(const V& q, double t0, ZRV2_geometry* curve, V* foot, double* parameter,
                                 ZRV2_bound_status* status) {
  // Non-finite input returns before an engine exists, so the status record keeps its old contents
  // on this path; foot and parameter still get the unsolved values.
  if (curve == nullptr || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(t0)) {
    if (foot != nullptr) *foot = q;
    if (parameter != nullptr) *parameter = t0;
    return false;
  }
  const int side_code = status != nullptr ? status->half_space() : 0;
  const int mode = status != nullptr ? status->mode : 0;
  ZRV2_para_point_data problem(curve, q, side_code);
  ZRV2_newtraph_1D engine(&problem);
  double root = t0;
  const int ok = engine.solve(root, t0, both_sides_forced(curve->context), curve->context, mode);
  if (ok != 0) {
    if (parameter != nullptr) *parameter = root;
    if (foot != nullptr) {
      // When the search stopped on a discontinuity of this curve, the foot comes from that bound's
      // own point instead of an evaluation at the root.
      ZRV2_discontinuity* d = engine.status().bound_for(curve);
      if (d != nullptr) {
        ZRV2_curve_point p;
        d->current_point(p, curve, 1);
        *foot = p.point;
      } else {
        curve->evaluate(root, foot, nullptr, nullptr, 1, 2);
      }
    }
  } else {
    if (foot != nullptr) *foot = q;
    if (parameter != nullptr) *parameter = curve->normalise_parameter(t0);
  }
  zrv2_copy_engine_status(status, engine.status());
  return ok != 0;
}

bool zrv2_curve_point_parallel_to(const V& line_point, const V& direction, double t0, ZRV2_geometry* curve, V& point,
                                  double* parameter, ZRV2_bound_status* status) {
  if (curve == nullptr || !std::isfinite(t0) || !std::isfinite(direction.x) || !std::isfinite(direction.y)) {
    point = line_point;
    if (parameter != nullptr) *parameter = t0;
    return false;
  }
  // Without a record this search runs in mode 1, whereas the projection above defaults to mode 0.
  const int mode = status != nullptr ? status->mode : 1;
  ZRV2_para_line_data problem(curve, line_point, direction);
  ZRV2_newtraph_1D engine(&problem);
  double root = t0;
  const int ok = engine.solve(root, t0, both_sides_forced(curve->context), curve->context, mode);
  if (ok != 0) {
    curve->evaluate(root, &point, nullptr, nullptr, 1, 2);
    if (parameter != nullptr) *parameter = root;
  } else {
    point = line_point;
    if (parameter != nullptr) *parameter = curve->normalise_parameter(t0);
  }
  zrv2_copy_engine_status(status, engine.status());
  return ok != 0;
}

bool zrv2_solve_parallel_point(const V& line_point, const V& direction, ZRV2_geometry* curve, double t0,
                               double& parameter) {
  // The output is set before any check, so a failed solve leaves exactly t0 here, not the
  // normalised parameter that the fuller form answers.
  parameter = t0;
  if (curve == nullptr || !std::isfinite(t0)) return false;
  ZRV2_para_line_data problem(curve, line_point, direction);
  ZRV2_newtraph_1D engine(&problem);
  double root = t0;
  if (engine.solve(root, t0, both_sides_forced(curve->context), curve->context, 1) == 0) return false;
  parameter = root;
  return true;
}

// ---- Derivative frame ----

void zrv2_derivative_frame(ZRV2_geometry* curve, const ZRV2_curve_point& record, V* point, V* d1, V* d2, V* t, V* dt,
                           V* d2t) {
  double s = norm(record.d1);
  // A vanishing first derivative is divided by 1 instead of its length; the tangent is then the
  // tiny D1 itself and not a unit vector, but the divisions below stay finite.
  if (s < kEps) s = 1.0;
  const V tt(record.d1.x / s, record.d1.y / s);
  // This is the rate at which the speed s changes. Differentiating D1 = s T gives T' = (D2 - s' T)
  // / s; on a circle of radius 2 with D1 = (0, 2) and D2 = (-2, 0), s' is 0 and T' is (-1, 0).
  const double td2 = dot(tt, record.d2);
  const V dtt((record.d2.x - td2 * tt.x) / s, (record.d2.y - td2 * tt.y) / s);
  if (point != nullptr) *point = record.point;
  if (d1 != nullptr) *d1 = record.d1;
  if (d2 != nullptr) *d2 = record.d2;
  if (t != nullptr) *t = tt;
  if (dt != nullptr) *dt = dtt;
  if (d2t != nullptr) {
    V d3;
    zrv2_third_derivative_one_sided(d3, curve, record.parameter, nullptr, 2);
    // Here k is s'', the derivative of T . D2. Differentiating s T' = D2 - s' T once more gives s
    // T'' = D3 - 2 s' T' - s'' T, which the next line solves for T''.
    const double k = dot(tt, d3) + dot(dtt, record.d2);
    *d2t = V((d3.x - 2.0 * td2 * dtt.x - k * tt.x) / s, (d3.y - 2.0 * td2 * dtt.y - k * tt.y) / s);
  }
}

void zrv2_evaluate_derivative_frame(ZRV2_geometry* curve, double parameter, V* point, V* d1, V* d2, V* t, V* dt, V* d2t,
                                    int transformed) {
  ZRV2_curve_point record;
  record.parameter = parameter;
  if (curve != nullptr) curve->evaluate(parameter, &record.point, &record.d1, &record.d2, transformed, 2);
  zrv2_derivative_frame(curve, record, point, d1, d2, t, dt, d2t);
}

// ---- Curvature and radius ----

double zrv2_curve_curvature(ZRV2_geometry* g, double parameter, int transformed, int side) {
  if (g == nullptr) return 0.0;
  const double tol = tolerances_of(g).tol;
  const double k_max = 1.0 / tol;
  const int kind = g->kind();
  if (kind == ELLIPSE) {
    const double w = wrapped_angle(parameter);
    const double a = g->ellipse_major_radius(transformed);
    const double b = g->ellipse_minor_radius(transformed);
    const double c = std::cos(w), s = std::sin(w);
    // m is the squared speed of (a cos w, b sin w), and the curvature is a b / m^1.5: with a = 4,
    // b = 2 and w = 0, m is 4 and the result 8 / 8 = 1.
    const double m = c * c * b * b + s * s * a * a;
    const double h = parameter_tolerance_of(g);
    // This test must precede the division at the end of the branch, which would otherwise run with
    // a speed near zero.
    if (m <= tol * tol) return k_max;
    // With one radius collapsed the ellipse is a segment traced back and forth: flat everywhere
    // except at its two tips, which lie at pi/2 and 3 pi/2 here and at 0 and pi when b is the
    // collapsed radius.
    if (a < tol) return std::fabs(w - kHalfPi) <= h || std::fabs(w - 3.0 * kHalfPi) <= h ? k_max : 0.0;
    if (b < tol) return w <= h || std::fabs(w - kPi) <= h || kTwoPi - w <= h ? k_max : 0.0;
    return a * b / (std::sqrt(m) * m);
  }
  if (is_curve_reference(g)) {
    V d1, d2;
    g->evaluate(parameter, nullptr, &d1, &d2, transformed, side);
    const double g2 = dot(d1, d1);
    const double c = cross(d1, d2);
    // The general formula is cross(D1, D2) / |D1|^3, with the sign of the cross product. Where the
    // speed vanishes it cannot be used, and the cross product alone decides between straight and
    // the cap.
    if (g2 > tol * tol) return c / (g2 * std::sqrt(g2));
    return std::fabs(c) < tol * tol ? 0.0 : k_max;
  }
  if (kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE) {
    const double r = g->circle_radius(transformed);
    return r > tol ? 1.0 / r : k_max;
  }
  if (kind == LINE) return 0.0;
  return k_max;
}

double zrv2_largest_radius_of_curvature(const ZRV2_geometry* g) {
  const Tolerances t = tolerances_of(g);
  // Written as negated comparisons so that a NaN tolerance also takes this exit instead of
  // reaching the divisions.
  if (!(t.ang > 0.0) || !(t.tol > 0.0)) return std::numeric_limits<double>::max();
  const double d = t.lin / t.ang;
  // This is the radius of the arc whose chord is d and whose height over that chord is the solve
  // tolerance; flatter arcs cannot be told from a line. With d = 10 and tol = 0.5 it is 100 / 4 +
  // 0.25 = 25.25.
  return d * d / (8.0 * t.tol) + t.tol / 2.0;
}

double zrv2_curve_radius_of_curvature(ZRV2_geometry* g, double parameter, int transformed, int side) {
  if (g == nullptr) return 0.0;
  const Tolerances tl = tolerances_of(g);
  const double tol = tl.tol;
  const double r_max = zrv2_largest_radius_of_curvature(g);
  const int kind = g->kind();
  if (kind == ELLIPSE) {
    const double w = wrapped_angle(parameter);
    const double a = g->ellipse_major_radius(transformed);
    const double b = g->ellipse_minor_radius(transformed);
    const double c = std::cos(w), s = std::sin(w);
    if (a * b > tol * tol) {
      const double m = c * c * b * b + s * s * a * a;
      return m * std::sqrt(m) / (a * b);
    }
    const double h = parameter_tolerance_of(g);
    // b is the collapsed radius here, so the tips lie at 0 and pi. The wrapped angle is never
    // negative, hence the separate 2 pi - w test for values just below the seam.
    if (a > tol) return std::fabs(w) < h || std::fabs(w - kPi) < h || kTwoPi - w < h ? tol : r_max;
    if (b <= tol) return tol;
    return std::fabs(w - kHalfPi) < h || std::fabs(w - 3.0 * kHalfPi) < h ? tol : r_max;
  }
  if (is_curve_reference(g)) {
    V d1, d2;
    g->evaluate(parameter, nullptr, &d1, &d2, transformed, side);
    const double g2 = dot(d1, d1);
    const double c = cross(d1, d2);
    // The reciprocal of the curvature formula, used only while the cross product is clearly
    // nonzero because it is the divisor; the radius takes its sign.
    if (std::fabs(c) > tol * tol) return g2 * std::sqrt(g2) / c;
    const double signed_tol = c < 0.0 ? -tol : tol;
    if (g2 < tol * tol) return signed_tol;
    // Nearly straight here: a sharp bend within the window still counts as a corner.
    double hi = 0.0, lo = 0.0;
    const bool bounded = g->limits(hi, lo);
    // The second term is the parameter step that moves about one linear resolution along the
    // curve: at speed 2 and resolution 0.01 it is 0.005. The window is then cut to the limits of a
    // bounded curve.
    const double v = std::max((hi - lo) * tl.ang, tl.lin / std::sqrt(g2));
    double from = parameter - v, to = parameter + v;
    if (bounded) {
      from = std::max(from, lo);
      to = std::min(to, hi);
    }
    V e0, e1;
    g->evaluate(from, nullptr, &e0, nullptr, transformed, side);
    g->evaluate(to, nullptr, &e1, nullptr, transformed, side);
    // One minus the cosine of the turn is compared, which grows as half the squared angle: a
    // threshold of 0.02 is passed at a turn of about 0.2 radians.
    if (1.0 - dot(unit(e0), unit(e1)) > tl.ang) return signed_tol;
    return r_max;
  }
  if (kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE) return std::max(g->circle_radius(transformed), tol);
  if (kind == LINE) return r_max;
  return 0.0;
}

// ---- Third derivative ----

void zrv2_third_derivative_one_sided(V& out, ZRV2_geometry* curve, double parameter, ZRV2_SI_bound_handler* handler,
                                     int side) {
  // Cleared first, so each early return below leaves a defined result for the derivative frame,
  // which uses it without a success flag.
  out = V();
  if (curve == nullptr || !std::isfinite(parameter)) return;
  double h = 100.0 * curve->parameter_tolerance();
  if (handler == nullptr) curve->limit_handler(&handler);
  if (handler != nullptr) {
    const int status = handler->step_status(parameter, h, curve->context);
    if (status == 2) return;
    // Stepping backwards needs no other formula, since the difference is divided by the signed h:
    // D2 going from 5 to 4.8 over h = -0.1 gives 2.
    if (status == 1) h = -h;
  }
  // At a discontinuity the requested side overrules the direction chosen above, so that both
  // samples come from the same piece and the jump does not enter the quotient.
  if ((side == 0 || side == 1) && curve->find_discontinuity_at(parameter) != 0)
    h = side == 0 ? std::fabs(h) : -std::fabs(h);
  if (h == 0.0) return;
  V a, b;
  curve->evaluate(parameter, nullptr, nullptr, &a, 1, side);
  curve->evaluate(parameter + h, nullptr, nullptr, &b, 1, side);
  out = V((b.x - a.x) / h, (b.y - a.y) / h);
}

void zrv2_third_derivative_estimate(ZRV2_geometry* curve, double parameter, V& out) {
  zrv2_third_derivative_one_sided(out, curve, parameter, nullptr, 2);
}

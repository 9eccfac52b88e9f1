/*
 * Residuals, with their derivatives, for Newton searches along one curve or a pair of curves. The
 * base evaluate turns a parameter into a curve point, hands it to the member's evaluate_at and
 * refuses results that are not finite. The one-parameter problems give f and df; the two-parameter
 * ones fill a record in the order F, G, dF/du, dF/dv, dG/du, dG/dv. is_converged and is_acceptable
 * then judge the residual alone, against two different tolerances. Curve limits and corners, where
 * derivatives jump, have separate checks that take points from the bound or project the corner
 * onto the other curve. Output parameters of those corner checks change on success alone, so a
 * caller can keep its start value after a 0.
 */
#include "geometry/curves/curve_problems.h"

#include <cmath>

#include "foundation/newton/curve_ends.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

bool is_finite(double a) { return std::isfinite(a); }
// One NaN or infinity among the six entries refuses the whole record, because solving the
// two-by-two system would spread it into both parameters.
bool is_finite(const ZRV2_nr2_eval& r) {
  return is_finite(r.F) && is_finite(r.G) && is_finite(r.dFdu) && is_finite(r.dFdv) && is_finite(r.dGdu) &&
         is_finite(r.dGdv);
}

ZRV2_curve_point curve_point(ZRV2_geometry* g, double t) { return ZRV2_curve_point(g, t, 1, 2); }

// Curvature cross(D1, D2) / g^3 and its derivative by the parameter; (0, 1) when g <= tol.
void curvature_and_derivative(const ZRV2_curve_point& p, const V& d3, double tol, double& k, double& dk) {
  const double g = norm(p.d1);
  if (!(g > tol)) {
    // A vanishing speed leaves the curvature undefined. The slope is set to 1 rather than 0 so
    // that a Newton division by it stays finite.
    k = 0.0;
    dk = 1.0;
    return;
  }
  const double c = cross(p.d1, p.d2);
  const double g3 = g * g * g;
  k = c / g3;
  // Quotient rule on c / g^3. The derivative of c is cross(D1, D3), since cross(D2, D2) vanishes,
  // and that of g^3 is 3 g dot(D1, D2). On a circle of radius 2 run by its angle, c = 4 and g^3 =
  // 8, so k = 0.5; D3 is opposite to D1 and D1 is perpendicular to D2, so dk = 0.
  dk = (cross(p.d1, d3) * g3 - c * 3.0 * g * dot(p.d1, p.d2)) / (g3 * g3);
}

// Radius g^3 / c and its derivative; (0, 1) when abs(c) <= tol^2.
void radius_and_derivative(const ZRV2_curve_point& p, const V& d3, double tol, double& r, double& dr) {
  const double g = norm(p.d1);
  const double c = cross(p.d1, p.d2);
  // A straight stretch has c = 0 and would divide by zero. The test uses the absolute value
  // because c, and with it the radius, is negative where the curve turns clockwise.
  if (!(std::fabs(c) > tol * tol)) {
    r = 0.0;
    dr = 1.0;
    return;
  }
  const double g3 = g * g * g;
  r = g3 / c;
  // Quotient rule on g^3 / c, with the same derivatives of c and g^3 as for the curvature.
  dr = (3.0 * g * c * dot(p.d1, p.d2) - g3 * cross(p.d1, d3)) / (c * c);
}

// Tangent-angle derivative cross(D1, D2) / |D1|^2; 1 when |D1|^2 <= tol^2.
double angle_derivative(const ZRV2_curve_point& p, double tol) {
  const double g2 = dot(p.d1, p.d1);
  // This is the rate of atan2(D1.y, D1.x). A circle of radius 2 run by its angle gives 4 / 4 = 1,
  // one radian of tangent per radian of parameter.
  return g2 > tol * tol ? cross(p.d1, p.d2) / g2 : 1.0;
}

V third_derivative(ZRV2_geometry* curve, double t) {
  V d3;
  // The third derivative is an estimate, so slopes built on it are approximate. The curvature,
  // radius and second-derivative residuals do not use it, which means an error here can slow a
  // search but does not shift the root it accepts.
  zrv2_third_derivative_estimate(curve, t, d3);
  return d3;
}

// Speed at t for the length problems: one-sided by the residual's sign at a discontinuity.
double speed_for_length(ZRV2_geometry* curve, double t, double residual) {
  V d1;
  // The speed can differ on the two sides of a corner, so one side has to be chosen for the slope.
  // A residual of exactly 0 takes side 0; away from discontinuities the code is 2.
  const int side = curve->find_discontinuity_at(t) != 0 ? (residual > 0.0 ? 1 : 0) : 2;
  curve->evaluate(t, nullptr, &d1, nullptr, 1, side);
  return norm(d1);
}

}  // namespace

// Divides D1 by its length and, for dt, keeps the part of D2 perpendicular to t, divided by the
// same length. For D1 = (2, 0) and D2 = (1, 4), s = 2, t = (1, 0) and dt = (0, 2). When the length
// is below kEps the divisor becomes 1, so t is then a near-zero vector and not a unit one.
void zrv2_unit_tangent_and_derivative(const V& d1, const V& d2, V& t, V& dt) {
  double s = norm(d1);
  if (s < kEps) s = 1.0;
  t = V(d1.x / s, d1.y / s);
  const double td2 = dot(t, d2);
  dt = V((d2.x - td2 * t.x) / s, (d2.y - td2 * t.y) / s);
}

// ---- One-parameter base ----

int ZRV2_parasolve_NR1D::evaluate(double& f, double& df, double x) {
  if (curve_ == nullptr || !is_finite(x)) return 0;
  const ZRV2_curve_point p = curve_point(curve_, x);
  if (evaluate_at(p, f, df) == 0) return 0;
  // f and df may already be written when the answer is 0, so callers must test the answer before
  // they use them.
  return is_finite(f) && is_finite(df) ? 1 : 0;
}

// Drops the slope, so a corner where f is finite but df is not can still be tested for a root.
bool ZRV2_parasolve_NR1D::residual_at(const ZRV2_curve_point& point, double& f) {
  double df = 0.0;
  return evaluate_at(point, f, df) != 0 && is_finite(f);
}

int ZRV2_parasolve_NR1D::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (curve_ == nullptr) {
    if (handler != nullptr) *handler = nullptr;
    return 0;
  }
  return curve_->limit_handler(handler);
}

// Opposite signs on the two sides mean that the residual jumps over zero at the corner although
// neither side meets it: f0 = 0.3 and f1 = -0.2 have a negative product and answer 1. The lower
// side must evaluate first; if it fails, the upper side is not tried.
int ZRV2_parasolve_NR1D::root_at_bound(ZRV2_discontinuity* bound) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  // A discontinuity has two sides: converged on the lower one, else on the upper one or across.
  if (bound->side_record(0) == nullptr) return 0;
  ZRV2_curve_point lower;
  bound->side_point(0, lower, curve_, 1);
  double f0 = 0.0;
  if (!residual_at(lower, f0)) return 0;
  if (is_converged(f0) != 0) return 1;
  if (bound->side_record(1) == nullptr) return 0;
  ZRV2_curve_point upper;
  bound->side_point(1, upper, curve_, 1);
  double f1 = 0.0;
  if (!residual_at(upper, f1)) return 0;
  return is_converged(f1) != 0 || f0 * f1 < 0.0 ? 1 : 0;
}

// Caps the step at a quarter turn of the ellipse's angle, since a longer step could leap over a
// neighbouring root on the closed curve. For other kinds the answer is 0 and step keeps its value.
int ZRV2_parasolve_NR1D::max_step(double& step) {
  if (curve_ == nullptr || curve_->kind() != ELLIPSE) return 0;
  step = kHalfPi;
  return 1;
}

// ---- One-parameter members ----

int ZRV2_para_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  V t, dt;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  double s = norm(p.d1);
  if (s < kEps) s = 1.0;
  // f is the offset of the point along the tangent, zero where the point lies on the curve's
  // normal. Moving along the curve shortens that offset by the speed, hence the -s in df. On a
  // straight curve along x with speed 2, at the origin and for the point (3, 1), f = 3 and df =
  // -2, so the Newton step is 1.5 and lands on the foot at x = 3.
  const V w = sub(point_, p.point);
  f = dot(w, t);
  df = dot(w, dt) - s;
  return 1;
}
int ZRV2_para_point_data::is_converged(double f) { return std::fabs(f) < tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_para_point_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(curve_).lin ? 1 : 0; }
int ZRV2_para_point_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr) return 0;
  ZRV2_curve_ends ends(bound, curve_);
  return ends.point_projects_inside(point_, side_code_, nullptr) != 0 ? 1 : 0;
}

// Zero where the tangent is parallel to the line in either sense: for direction (1, 0), the
// tangents (1, 0) and (-1, 0) both give 0, while (0, 1) gives 1. The position of the line does not
// enter.
int ZRV2_para_line_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  V t, dt;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  f = cross(direction_, t);
  df = cross(direction_, dt);
  return 1;
}
// The residual is the sine of an angle when direction_ has unit length, so it is held against kEps
// and the angular tolerance and not against a length.
int ZRV2_para_line_data::is_converged(double f) { return std::fabs(f) < kEps ? 1 : 0; }
int ZRV2_para_line_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(curve_).ang ? 1 : 0; }
int ZRV2_para_line_data::bound_feasible(ZRV2_discontinuity* bound, int strict, int) {
  if (bound == nullptr) return 0;
  ZRV2_curve_ends ends(bound, curve_);
  return ends.tangents_straddle(direction_, strict != 0 ? kEps : tolerances_of(curve_).ang, nullptr) != 0 ? 1 : 0;
}
int ZRV2_para_line_data::step_tolerance(double& tolerance) {
  tolerance = kEps;
  return 1;
}

// For a unit direction, f is the signed distance of the curve point from the line: the point (5,
// 2) against the x axis gives -2. The slope vanishes where the curve runs parallel to the line, so
// a tangential contact is a double root that Newton approaches slowly.
int ZRV2_para_line_int_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  f = cross(sub(p.point, line_point_), direction_);
  df = cross(p.d1, direction_);
  return 1;
}
int ZRV2_para_line_int_data::is_converged(double f) { return std::fabs(f) < kEps ? 1 : 0; }
int ZRV2_para_line_int_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(curve_).ang ? 1 : 0; }
int ZRV2_para_line_int_data::bound_feasible(ZRV2_discontinuity* bound, int strict, int) {
  if (bound == nullptr) return 0;
  const Tolerances t = tolerances_of(curve_);
  ZRV2_curve_point b;
  bound->side_point(0, b, curve_, 1);
  // The corner has to lie on the line before its tangents matter. Its lower side serves for the
  // position, and strict selects the tight pair of tolerances for both this test and the tangent
  // test.
  if (!(std::fabs(cross(sub(line_point_, b.point), direction_)) < (strict != 0 ? t.tol : t.lin))) return 0;
  ZRV2_curve_ends ends(bound, curve_);
  return ends.tangents_straddle(perp(direction_), strict != 0 ? kEps : t.ang, nullptr) != 0 ? 1 : 0;
}

// Compares squares, which avoids a root and its singular slope at the centre. The residual is
// therefore a squared length: with radius 5 about the origin, the point (3, 4.1) gives 25.81 - 25
// = 0.81, although its distance from the circle is only about 0.08.
int ZRV2_parametric_circle_int_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const V w = sub(p.point, centre_);
  f = dot(w, w) - radius_ * radius_;
  df = 2.0 * dot(w, p.d1);
  return 1;
}
int ZRV2_parametric_circle_int_data::is_converged(double f) { return std::fabs(f) < kEps ? 1 : 0; }
int ZRV2_parametric_circle_int_data::is_acceptable(double f) {
  return std::fabs(f) < tolerances_of(curve_).ang ? 1 : 0;
}

int ZRV2_dir_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  f = angle_ - std::atan2(p.d1.y, p.d1.x);
  // One turn brings the difference back into [-pi, pi], provided angle_ itself lies within two pi
  // of zero. With angle_ = 3 and a tangent angle of -3, f = 6 becomes about -0.283, the short way
  // round.
  if (f > kPi) f -= kTwoPi;
  if (f < -kPi) f += kTwoPi;
  const double tol = tolerances_of(curve_).tol;
  const double g2 = dot(p.d1, p.d1);
  df = g2 > tol * tol ? -cross(p.d1, p.d2) / g2 : 1.0;
  return 1;
}
int ZRV2_dir_point_data::is_converged(double f) { return std::fabs(f) <= kTwoPi * kEps ? 1 : 0; }
int ZRV2_dir_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).ang ? 1 : 0; }

int ZRV2_curv_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const double tol = tolerances_of(curve_).tol;
  if (!(norm(p.d1) > tol)) {
    // Curvature counts as 0 where the speed vanishes, so the residual is the whole target.
    // Handling it here sets the slope to 1; going on to the helper would give -1 through the
    // negation below.
    f = target_;
    df = 1.0;
    return 1;
  }
  double k = 0.0, dk = 0.0;
  curvature_and_derivative(p, third_derivative(curve_, p.parameter), tol, k, dk);
  f = target_ - k;
  df = -dk;
  return 1;
}
int ZRV2_curv_point_data::is_converged(double f) { return std::fabs(f) <= tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_curv_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).lin ? 1 : 0; }

// The radius is signed, so target_ must carry the sign of the turn: a clockwise circle of radius 2
// has r = -2, and a target of 2 leaves f = 4. On a straight stretch the radius counts as 0, with
// the slope set to 1 as in the curvature problem.
int ZRV2_radius_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const double tol = tolerances_of(curve_).tol;
  if (!(std::fabs(cross(p.d1, p.d2)) > tol * tol)) {
    f = target_;
    df = 1.0;
    return 1;
  }
  double r = 0.0, dr = 0.0;
  radius_and_derivative(p, third_derivative(curve_, p.parameter), tol, r, dr);
  f = target_ - r;
  df = -dr;
  return 1;
}
int ZRV2_radius_point_data::is_converged(double f) { return std::fabs(f) <= tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_radius_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).lin ? 1 : 0; }

int ZRV2_deriv1_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const V w = sub(target_, p.d1);
  // A norm is never negative, so f touches zero without crossing it, and a change of sign between
  // the two sides of a corner cannot reveal a root here.
  f = norm(w);
  // Derivative of the norm of w, where w changes by -D2. For w = (3, 4) and D2 = (3, 4), f = 5 and
  // df = -25 / 5 = -5. Close to the root the quotient tends to 0 / 0, so the slope is fixed at 1.
  df = f > tolerances_of(curve_).tol ? -dot(p.d2, w) / f : 1.0;
  return 1;
}
int ZRV2_deriv1_point_data::is_converged(double f) { return std::fabs(f) <= tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_deriv1_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).lin ? 1 : 0; }

int ZRV2_deriv2_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const V w = sub(target_, p.d2);
  f = norm(w);
  // Same derivative of a norm as in the first-derivative problem, one order higher, so the slope
  // depends on the estimated third derivative.
  df = f > tolerances_of(curve_).tol ? -dot(third_derivative(curve_, p.parameter), w) / f : 1.0;
  return 1;
}
int ZRV2_deriv2_point_data::is_converged(double f) { return std::fabs(f) <= tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_deriv2_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).lin ? 1 : 0; }

int ZRV2_curve_length_point_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  double length = 0.0;
  // With reverse_ set, the moving parameter is the start of the measured stretch and fixed_ is its
  // end.
  const double from = reverse_ != 0 ? p.parameter : fixed_;
  const double to = reverse_ != 0 ? fixed_ : p.parameter;
  if (curve_->length_between_parameters(from, to, length, 1, 1) == 0) return 0;
  f = length - length_;
  const double tol = tolerances_of(curve_).tol;
  const double speed = speed_for_length(curve_, p.parameter, f);
  // Moving the start forward shortens the stretch, hence the negative slope in reverse. At speed 2
  // with length_ = 10, fixed_ = 10 and the parameter at 4, the length is 12, f = 2 and df = -2;
  // the step of +1 leads to 5, where the length is 10.
  df = speed > tol * tol ? (reverse_ != 0 ? -speed : speed) : 1.0;
  return 1;
}
int ZRV2_curve_length_point_data::is_converged(double f) { return std::fabs(f) <= tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_curve_length_point_data::is_acceptable(double f) { return std::fabs(f) <= tolerances_of(curve_).lin ? 1 : 0; }
// Unlike the base, this hands out the curve's handler when the curve has bounds and otherwise
// clears it, so a closed curve is searched without one.
int ZRV2_curve_length_point_data::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (curve_ != nullptr && curve_->has_bounds()) return curve_->limit_handler(handler);
  if (handler != nullptr) *handler = nullptr;
  return 0;
}

int ZRV2_pa_po_turning_bounds::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  V t, dt, d2t;
  zrv2_derivative_frame(curve_, p, nullptr, nullptr, nullptr, &t, &dt, &d2t);
  const V w = sub(point_, p.point);
  // This is the slope of the point-projection residual, so its root is where that residual turns
  // back. Beyond it, a search for the foot would head for a different one.
  f = dot(w, dt) - dot(p.d1, t);
  // Both products contribute a -dot(D1, dt): one through w, which changes by -D1, and one through
  // t, which changes by dt. That is where the factor 2 comes from.
  df = dot(w, d2t) - 2.0 * dot(p.d1, dt) - dot(p.d2, t);
  return 1;
}
int ZRV2_pa_po_turning_bounds::is_converged(double f) { return std::fabs(f) < tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_pa_po_turning_bounds::is_acceptable(double f) { return std::fabs(f) < tolerances_of(curve_).lin ? 1 : 0; }

int ZRV2_pa_li_turning_bounds::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  V dt, d2t;
  zrv2_derivative_frame(curve_, p, nullptr, nullptr, nullptr, nullptr, &dt, &d2t);
  // Slope of the parallel-tangent residual. As dt is perpendicular to t, it vanishes where the
  // tangent is perpendicular to the line or where the tangent stops turning, as at an inflection.
  f = cross(direction_, dt);
  df = cross(direction_, d2t);
  return 1;
}
int ZRV2_pa_li_turning_bounds::is_converged(double f) { return std::fabs(f) < tolerances_of(curve_).tol ? 1 : 0; }
int ZRV2_pa_li_turning_bounds::is_acceptable(double f) { return std::fabs(f) < tolerances_of(curve_).lin ? 1 : 0; }

// ---- Two-parameter base ----

int ZRV2_parasolve_NR2D::evaluate(ZRV2_nr2_eval& record, double u, double v) {
  // Both parameters are checked before the curves are evaluated. As in the one-parameter base, the
  // record may hold values after an answer of 0.
  if (u_ == nullptr || v_ == nullptr || !is_finite(u) || !is_finite(v)) return 0;
  const ZRV2_curve_point pu = curve_point(u_, u);
  const ZRV2_curve_point pv = curve_point(v_, v);
  if (evaluate_at(pu, pv, record) == 0) return 0;
  return is_finite(record) ? 1 : 0;
}

int ZRV2_parasolve_NR2D::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (u_ == nullptr) {
    if (handler != nullptr) *handler = nullptr;
    return 0;
  }
  return u_->limit_handler(handler);
}

int ZRV2_parasolve_NR2D::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  if (v_ == nullptr) {
    if (handler != nullptr) *handler = nullptr;
    return 0;
  }
  return v_->limit_handler(handler);
}

// Tests a pair of ready-made points, so one of them may come from a corner, where a parameter
// alone would not tell which side is meant.
int ZRV2_parasolve_NR2D::converged_record(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv) {
  ZRV2_nr2_eval r;
  if (evaluate_at(pu, pv, r) == 0 || !is_finite(r)) return 0;
  return is_converged(r.F, r.G);
}

int ZRV2_parasolve_NR2D::converged_at_bound_u(double u, ZRV2_discontinuity* bound) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  ZRV2_curve_point pv;
  // Here the curve of v sits at the bound and u is the free parameter; converged_at_bound_v is the
  // mirror image, with the curve of u at the bound.
  bound->current_point(pv, v_, 1);
  return converged_record(curve_point(u_, u), pv);
}

int ZRV2_parasolve_NR2D::converged_at_bound_v(ZRV2_discontinuity* bound, double v) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  ZRV2_curve_point pu;
  bound->current_point(pu, u_, 1);
  return converged_record(pu, curve_point(v_, v));
}

// ---- Two-parameter members ----

int ZRV2_pa_pa_int_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  // The x and y gaps are the two equations. The second curve's derivatives are negated because its
  // point is subtracted. The system becomes singular where the two tangents are parallel, that is
  // where the curves only touch.
  const V f = sub(pu.point, pv.point);
  r = ZRV2_nr2_eval(f.x, f.y, pu.d1.x, -pv.d1.x, pu.d1.y, -pv.d1.y);
  return 1;
}
int ZRV2_pa_pa_int_data::is_converged(double f, double g) {
  const double tol = tolerances_of(u_).tol;
  return f * f + g * g < tol * tol ? 1 : 0;
}
int ZRV2_pa_pa_int_data::is_acceptable(double f, double g) {
  const double lin = tolerances_of(u_).lin;
  return f * f + g * g < lin * lin ? 1 : 0;
}

int ZRV2_pa_pa_ntp_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  V t1, dt1, t2, dt2;
  zrv2_unit_tangent_and_derivative(pu.d1, pu.d2, t1, dt1);
  zrv2_unit_tangent_and_derivative(pv.d1, pv.d2, t2, dt2);
  // F is zero when the first point lies on the normal of the second curve, and G, the cosine
  // between the tangents, when the first curve runs along that normal. With the second curve along
  // x at the origin, the point (3, 5) with tangent (0, 1) gives F = 3 and G = 0. In dF/dv both the
  // second point and its tangent move, hence two terms.
  const V w = sub(pu.point, pv.point);
  r = ZRV2_nr2_eval(dot(w, t2), dot(t1, t2), dot(pu.d1, t2), -dot(pv.d1, t2) + dot(w, dt2), dot(dt1, t2), dot(t1, dt2));
  return 1;
}
int ZRV2_pa_pa_ntp_data::is_converged(double f, double g) {
  // F is a length and G a cosine, so each gets a tolerance of its own kind and both must hold.
  return std::fabs(f) < tolerances_of(u_).tol && std::fabs(g) < kEps ? 1 : 0;
}
int ZRV2_pa_pa_ntp_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(u_);
  return std::fabs(f) < t.lin && std::fabs(g) < t.ang ? 1 : 0;
}

namespace {

// The point of `from` at the corner projected onto `onto` from t (side code given); the projected
// record and the engine's status are returned.
bool project_corner_point(ZRV2_discontinuity* bound, ZRV2_geometry* from, ZRV2_geometry* onto, int side_code, double& t,
                          ZRV2_curve_point& projected, ZRV2_bound_status& status) {
  ZRV2_curve_point corner;
  bound->current_point(corner, from, 1);
  ZRV2_para_point_data problem(onto, corner.point, side_code);
  ZRV2_newtraph_1D engine(&problem);
  double root = t;
  // The search starts from the caller's parameter, which selects the nearby foot when the curve
  // has several.
  const int ok = engine.solve(root, t, both_sides_forced(onto->context), onto->context, 0);
  // Read before the success check, so the caller receives the status of a failed search as well.
  status = engine.status();
  if (ok == 0) return false;
  t = root;
  projected = ZRV2_curve_point(onto, root, 1, 1);
  return true;
}

}  // namespace

// With the first curve held at its corner, v is found by projecting the corner onto the second
// curve. The foot must then project back inside the corner; otherwise the pair is no root.
int ZRV2_pa_pa_ntp_data::root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  double t = v;
  ZRV2_curve_point projected;
  ZRV2_bound_status status;
  if (!project_corner_point(bound, u_, v_, 0, t, projected, status)) return 0;
  ZRV2_curve_ends ends(bound, u_);
  if (ends.point_projects_inside(projected.point, -1, nullptr) == 0) return 0;
  v = t;
  return 1;
}

int ZRV2_pa_pa_ntp_data::root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  double t = u;
  ZRV2_curve_point projected;
  ZRV2_bound_status status;
  if (!project_corner_point(bound, v_, u_, 0, t, projected, status)) return 0;
  ZRV2_curve_ends ends(bound, v_);
  if (ends.point_projects_inside(projected.point, -1, nullptr) == 0) return 0;
  u = t;
  return 1;
}

int ZRV2_pa_pa_tp_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  V t1, dt1, t2, dt2;
  zrv2_unit_tangent_and_derivative(pu.d1, pu.d2, t1, dt1);
  zrv2_unit_tangent_and_derivative(pv.d1, pv.d2, t2, dt2);
  // F is zero when the connecting vector is perpendicular to the first tangent, and G when the
  // tangents are parallel in either sense, so the points face each other across a common normal.
  // For points (0, 0) and (2, 5) with both tangents along x, F = -2 and G = 0: the points are
  // still shifted by 2.
  const V w = sub(pu.point, pv.point);
  r = ZRV2_nr2_eval(dot(w, t1), cross(t1, t2), dot(pu.d1, t1) + dot(w, dt1), -dot(pv.d1, t1), cross(dt1, t2),
                    cross(t1, dt2));
  return 1;
}
int ZRV2_pa_pa_tp_data::is_converged(double f, double g) {
  return std::fabs(f) < tolerances_of(u_).tol && std::fabs(g) < kEps ? 1 : 0;
}
int ZRV2_pa_pa_tp_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(u_);
  return std::fabs(f) < t.lin && std::fabs(g) < t.ang ? 1 : 0;
}

int ZRV2_pa_pa_tp_data::project_corner(ZRV2_discontinuity* bound, ZRV2_geometry* from, ZRV2_geometry* onto, double& t,
                                       bool first_fixed) {
  // Side code of the projection and mode of the corner test from the two side codes.
  int side_code = -1;
  // A negative side1_ leaves both codes at -1, the value the perpendicular-tangent problem also
  // uses for its corner test.
  int mode = -1;
  if (side1_ >= 0) {
    const int c = side1_ == 1 ? 2 : (side1_ == 2 ? 1 : side1_);
    // The first curve's corner uses the assignment opposite to the second curve's.
    const bool mode_takes_code = first_fixed ? side2_ == 0 : side2_ != 0;
    // One of the two tests takes the code and the other takes 0. With side1_ = 1 and side2_ = 0, c
    // = 2; a corner on the first curve gets mode 2 and side code 0, a corner on the second gets
    // mode 0 and side code 2.
    mode = mode_takes_code ? c : 0;
    side_code = mode_takes_code ? 0 : c;
  }
  double s = t;
  ZRV2_curve_point projected;
  ZRV2_bound_status status;
  if (!project_corner_point(bound, from, onto, side_code, s, projected, status)) return 0;
  ZRV2_curve_ends ends(bound, from);
  int inside = 0;
  // When the projection itself stopped on a bound of the other curve, there is no single tangent
  // at the foot, so the position alone is tested. Otherwise the tangent has to fit the corner too.
  if (status.bound_for(onto) != nullptr) inside = ends.point_projects_inside(projected.point, mode, nullptr);
  else inside = ends.point_and_tangent_check(projected.point, projected.d1, mode, kEps, nullptr);
  if (inside == 0) return 0;
  t = s;
  return 1;
}

int ZRV2_pa_pa_tp_data::root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  return project_corner(bound, u_, v_, v, true);
}

int ZRV2_pa_pa_tp_data::root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  return project_corner(bound, v_, u_, u, false);
}

int ZRV2_curv_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const double tol = tolerances_of(u_).tol;
  double k1 = 0.0, dk1 = 1.0, k2 = 0.0, dk2 = 1.0;
  curvature_and_derivative(pu, third_derivative(u_, pu.parameter), tol, k1, dk1);
  curvature_and_derivative(pv, third_derivative(v_, pv.parameter), tol, k2, dk2);
  const double s = sign();
  // There is one real equation for two unknowns. The second row, 0 with slopes 1 and 1, makes a
  // Newton step satisfy du + dv = 0 and so keeps the system solvable unless dF/du equals dF/dv.
  // With F = 0.4 and slopes 1 and -1, the step is du = -0.2 and dv = 0.2.
  r = ZRV2_nr2_eval(k1 + s * k2, 0.0, dk1, s * dk2, 1.0, 1.0);
  return 1;
}
int ZRV2_curv_points_data::is_converged(double f, double) { return std::fabs(f) <= tolerances_of(u_).tol ? 1 : 0; }
int ZRV2_curv_points_data::is_acceptable(double f, double) { return std::fabs(f) <= tolerances_of(u_).lin ? 1 : 0; }

int ZRV2_radius_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const double tol = tolerances_of(u_).tol;
  double r1 = 0.0, dr1 = 1.0, r2 = 0.0, dr2 = 1.0;
  radius_and_derivative(pu, third_derivative(u_, pu.parameter), tol, r1, dr1);
  radius_and_derivative(pv, third_derivative(v_, pv.parameter), tol, r2, dr2);
  const double s = sign();
  // Uses the same filler row as the curvature pair. A straight stretch enters with radius 0 and
  // slope 1.
  r = ZRV2_nr2_eval(r1 + s * r2, 0.0, dr1, s * dr2, 1.0, 1.0);
  return 1;
}
int ZRV2_radius_points_data::is_converged(double f, double) { return std::fabs(f) <= tolerances_of(u_).tol ? 1 : 0; }
int ZRV2_radius_points_data::is_acceptable(double f, double) { return std::fabs(f) <= tolerances_of(u_).lin ? 1 : 0; }

int ZRV2_dir_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const double tol = tolerances_of(u_).tol;
  double other = std::atan2(pv.d1.y, pv.d1.x);
  // A zero flag compares against the reversed second tangent. Adding pi can leave the atan2 range,
  // so one turn is taken off: an angle of 3 becomes 6.142 and then about -0.142.
  if (sign_flag_ == 0) {
    other += kPi;
    if (other >= kPi) other -= kTwoPi;
  }
  const double f = std::atan2(pu.d1.y, pu.d1.x) - other;
  r = ZRV2_nr2_eval(f, 0.0, angle_derivative(pu, tol), -angle_derivative(pv, tol), 1.0, 1.0);
  return 1;
}
int ZRV2_dir_points_data::is_converged(double f, double) { return std::fabs(f) <= kEps ? 1 : 0; }
int ZRV2_dir_points_data::is_acceptable(double f, double) { return std::fabs(f) <= tolerances_of(u_).ang ? 1 : 0; }

int ZRV2_deriv1_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const double s = sign();
  // The x and y components give two real equations, so no filler row is needed. A sign() of -1
  // asks for equal derivatives, +1 for opposite ones.
  r = ZRV2_nr2_eval(pu.d1.x + s * pv.d1.x, pu.d1.y + s * pv.d1.y, pu.d2.x, s * pv.d2.x, pu.d2.y, s * pv.d2.y);
  return 1;
}
int ZRV2_deriv1_points_data::is_converged(double f, double g) {
  const double tol = tolerances_of(u_).tol;
  return std::fabs(f) <= tol && std::fabs(g) <= tol ? 1 : 0;
}
int ZRV2_deriv1_points_data::is_acceptable(double f, double g) {
  const double lin = tolerances_of(u_).lin;
  return std::fabs(f) <= lin && std::fabs(g) <= lin ? 1 : 0;
}

int ZRV2_deriv2_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const double s = sign();
  // The third derivatives feed the four slopes alone; F and G come from the exact second
  // derivatives of the curve points.
  const V d3u = third_derivative(u_, pu.parameter);
  const V d3v = third_derivative(v_, pv.parameter);
  r = ZRV2_nr2_eval(pu.d2.x + s * pv.d2.x, pu.d2.y + s * pv.d2.y, d3u.x, s * d3v.x, d3u.y, s * d3v.y);
  return 1;
}
int ZRV2_deriv2_points_data::is_converged(double f, double g) {
  const double tol = tolerances_of(u_).tol;
  return std::fabs(f) <= tol && std::fabs(g) <= tol ? 1 : 0;
}
int ZRV2_deriv2_points_data::is_acceptable(double f, double g) {
  const double lin = tolerances_of(u_).lin;
  return std::fabs(f) <= lin && std::fabs(g) <= lin ? 1 : 0;
}

// Both parameters lie on the one curve u_, so this replaces the base version, which would refuse a
// null v_ and evaluate the second parameter there.
int ZRV2_curve_length_points_data::evaluate(ZRV2_nr2_eval& record, double u, double v) {
  if (u_ == nullptr || !is_finite(u) || !is_finite(v)) return 0;
  return evaluate_at(ZRV2_curve_point(u_, u, 1, 0), ZRV2_curve_point(u_, v, 1, 0), record) != 0 && is_finite(record)
             ? 1
             : 0;
}
int ZRV2_curve_length_points_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv,
                                               ZRV2_nr2_eval& r) {
  double length = 0.0;
  if (u_->length_between_parameters(pu.parameter, pv.parameter, length, 1, 1) == 0) return 0;
  residual_ = length - length_;
  const double tol = tolerances_of(u_).tol;
  const double su = speed_for_length(u_, pu.parameter, residual_);
  const double sv = speed_for_length(u_, pv.parameter, residual_);
  // Moving the start forward shortens the stretch and moving the end forward lengthens it. The
  // filler row shares the correction equally: at speed 2 from 1 to 4 with length_ = 10, the
  // residual is -4, and the step du = -1, dv = 1 gives 0 to 5 with length 10.
  r = ZRV2_nr2_eval(residual_, 0.0, su > tol * tol ? -su : 1.0, sv > tol * tol ? sv : 1.0, 1.0, 1.0);
  return 1;
}
int ZRV2_curve_length_points_data::is_converged(double f, double) {
  return std::fabs(f) <= tolerances_of(u_).tol ? 1 : 0;
}
int ZRV2_curve_length_points_data::is_acceptable(double f, double) {
  return std::fabs(f) <= tolerances_of(u_).lin ? 1 : 0;
}
int ZRV2_curve_length_points_data::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (u_ != nullptr && u_->has_bounds()) return u_->limit_handler(handler);
  if (handler != nullptr) *handler = nullptr;
  return 0;
}
// The second parameter runs on the same curve, so it has the same limits as the first.
int ZRV2_curve_length_points_data::bound_handler_v(ZRV2_SI_bound_handler** handler) { return bound_handler_u(handler); }

// ---- Curve against ellipse ----

ZRV2_pa_ell_base::ZRV2_pa_ell_base(ZRV2_geometry* curve, ZRV2_geometry* ellipse)
    : curve_(curve), ellipse_(ellipse), limits_(ellipse, 0) {
  if (ellipse_ != nullptr) {
    // The axes are read once, here, while ellipse_point reads the centre on each call. If the
    // radii or the direction change, the problem has to be built anew. axis_difference_ is the
    // difference of the squared axis lengths, zero for a circle.
    zrv2_ellipse_axes(ellipse_, a_axis_, b_axis_);
    axis_difference_ = dot(a_axis_, a_axis_) - dot(b_axis_, b_axis_);
  }
}

// The axes already carry the radii. With axes (4, 0) and (0, 2) about the origin, w = pi / 2 gives
// e = (0, 2) and de = (-4, 0). Null outputs are skipped.
void ZRV2_pa_ell_base::ellipse_point(double w, V* e, V* de, V* d2e) const {
  V m;
  if (ellipse_ != nullptr) ellipse_->ellipse_center(m, 1);
  const double c = std::cos(w), s = std::sin(w);
  if (e != nullptr) *e = V(m.x + c * a_axis_.x + s * b_axis_.x, m.y + c * a_axis_.y + s * b_axis_.y);
  if (de != nullptr) *de = V(-s * a_axis_.x + c * b_axis_.x, -s * a_axis_.y + c * b_axis_.y);
  if (d2e != nullptr) *d2e = V(-c * a_axis_.x - s * b_axis_.x, -c * a_axis_.y - s * b_axis_.y);
}

int ZRV2_pa_ell_base::evaluate(ZRV2_nr2_eval& record, double u, double w) {
  if (curve_ == nullptr || ellipse_ == nullptr || !is_finite(u) || !is_finite(w)) return 0;
  V e, de, d2e;
  ellipse_point(w, &e, &de, &d2e);
  // The members' evaluate_at reports no failure of its own, so the finite check below is what
  // catches a bad evaluation.
  evaluate_at(curve_point(curve_, u), e, de, d2e, record);
  return is_finite(record) ? 1 : 0;
}

int ZRV2_pa_ell_base::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (curve_ == nullptr) {
    if (handler != nullptr) *handler = nullptr;
    return 0;
  }
  return curve_->limit_handler(handler);
}

int ZRV2_pa_ell_base::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  // The handler is a member of this problem: the caller gets a borrowed pointer that is valid only
  // as long as the problem lives.
  if (handler != nullptr) *handler = &limits_;
  return 1;
}

int ZRV2_pa_ell_base::ellipse_angle_at_corner(ZRV2_discontinuity* bound, double& w) {
  if (bound == nullptr || curve_ == nullptr || ellipse_ == nullptr) return 0;
  ZRV2_curve_point end;
  bound->current_point(end, curve_, 1);
  int failed = 0;
  // Projects the corner onto the ellipse, and the foot must in turn project back inside the
  // corner. w is written after both have succeeded, so a refused corner leaves the caller's angle
  // alone.
  const double t = zrv2_ellipse_project_point(end.point, ellipse_, &failed);
  if (failed != 0) return 0;
  V e;
  ellipse_point(t, &e, nullptr, nullptr);
  ZRV2_curve_ends ends(bound, curve_);
  if (ends.point_projects_inside(e, -1, nullptr) == 0) return 0;
  w = t;
  return 1;
}

namespace {

// Unit tangent of the ellipse at w and its derivative by w.
void ellipse_tangent(const V& de, const V& d2e, V& te, V& dte) { zrv2_unit_tangent_and_derivative(de, d2e, te, dte); }

}  // namespace

void ZRV2_pa_ell_int_data::evaluate_at(const ZRV2_curve_point& p, const V& e, const V& de, const V&, ZRV2_nr2_eval& r) {
  const V f = sub(p.point, e);
  r = ZRV2_nr2_eval(f.x, f.y, p.d1.x, -de.x, p.d1.y, -de.y);
}
int ZRV2_pa_ell_int_data::is_converged(double f, double g) {
  const double tol = tolerances_of(curve_).tol;
  return f * f + g * g < tol * tol ? 1 : 0;
}
int ZRV2_pa_ell_int_data::is_acceptable(double f, double g) {
  const double lin = tolerances_of(curve_).lin;
  return f * f + g * g < lin * lin ? 1 : 0;
}

void ZRV2_pa_ell_ntp_data::evaluate_at(const ZRV2_curve_point& p, const V& e, const V& de, const V& d2e,
                                       ZRV2_nr2_eval& r) {
  V t, dt, te, dte;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  ellipse_tangent(de, d2e, te, dte);
  // w runs from the curve to the ellipse, so the curve's motion enters dF/du as -dot(D1, t). The
  // normal is taken on the curve here, the first argument, whereas the curve pair takes it on the
  // second.
  const V w = sub(e, p.point);
  r = ZRV2_nr2_eval(dot(w, t), dot(te, t), -dot(p.d1, t) + dot(w, dt), dot(de, t), dot(te, dt), dot(dte, t));
}
int ZRV2_pa_ell_ntp_data::is_converged(double f, double g) {
  return std::fabs(f) < tolerances_of(curve_).tol && std::fabs(g) < kEps ? 1 : 0;
}
int ZRV2_pa_ell_ntp_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(curve_);
  return std::fabs(f) < t.lin && std::fabs(g) < t.ang ? 1 : 0;
}
int ZRV2_pa_ell_ntp_data::converged_at_bound_v(ZRV2_discontinuity* bound, double w) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  ZRV2_curve_point p;
  // The curve side comes from the bound's current point instead of a parameter, so the derivatives
  // belong to the side of the corner under test; w stays the free angle.
  bound->current_point(p, curve_, 1);
  V e, de, d2e;
  ellipse_point(w, &e, &de, &d2e);
  ZRV2_nr2_eval r;
  evaluate_at(p, e, de, d2e, r);
  return is_finite(r) ? is_converged(r.F, r.G) : 0;
}

void ZRV2_pa_ell_tp_data::evaluate_at(const ZRV2_curve_point& p, const V& e, const V& de, const V& d2e,
                                      ZRV2_nr2_eval& r) {
  V t, dt, te, dte;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  ellipse_tangent(de, d2e, te, dte);
  const V w = sub(e, p.point);
  // Differs from the perpendicular-tangent problem in G alone: the cross product vanishes for
  // parallel tangents, where the dot product vanishes for perpendicular ones. F still asks that
  // the ellipse point lie on the curve's normal.
  r = ZRV2_nr2_eval(dot(w, t), cross(te, t), -dot(p.d1, t) + dot(w, dt), dot(de, t), cross(te, dt), cross(dte, t));
}
int ZRV2_pa_ell_tp_data::is_converged(double f, double g) {
  return std::fabs(f) < tolerances_of(curve_).tol && std::fabs(g) < kEps ? 1 : 0;
}
int ZRV2_pa_ell_tp_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(curve_);
  return std::fabs(f) < t.lin && std::fabs(g) < t.ang ? 1 : 0;
}
int ZRV2_pa_ell_tp_data::converged_at_bound_v(ZRV2_discontinuity* bound, double w) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  ZRV2_curve_point p;
  bound->current_point(p, curve_, 1);
  V e, de, d2e;
  ellipse_point(w, &e, &de, &d2e);
  ZRV2_nr2_eval r;
  evaluate_at(p, e, de, d2e, r);
  return is_finite(r) ? is_converged(r.F, r.G) : 0;
}

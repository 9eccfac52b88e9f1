/*
 * Supplies the Newton problems for ellipses and the drivers that run them. One-parameter problems
 * cover feet, offset cusps and circle crossings; two-parameter problems cover crossings, common
 * normals and perpendicular points of two ellipses. A driver builds a problem, hands its address
 * to the engine and copies the root out, so the problem must stay alive during the solve. The
 * engine gets values and derivatives from evaluate, with 0 meaning that the trial point is
 * unusable. The foot driver adds a bisection for cases where Newton fails.
 */
#include "geometry/curves/ellipse_problems.h"

#include <cmath>

#include "foundation/newton/bound_status.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/ellipse.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

bool is_finite(double a) { return std::isfinite(a); }
bool is_finite(const ZRV2_nr2_eval& r) {
  return is_finite(r.F) && is_finite(r.G) && is_finite(r.dFdu) && is_finite(r.dFdv) && is_finite(r.dGdu) &&
         is_finite(r.dGdv);
}

// Unit tangent T and T' of an ellipse point with D, D2 and the squared-radius difference; a first
// derivative shorter than eps is replaced by (1, 0) (T' then 0).
void ellipse_frame(const V& d, const V& d2, double difference, double s, double c, V& t, V& dt) {
  const double n = norm(d);
  // The negated comparison also catches a length that is not a number.
  if (!(n >= kEps)) {
    t = V(1.0, 0.0);
    dt = V(0.0, 0.0);
    return;
  }
  t = V(d.x / n, d.y / n);
  // k is the derivative of |D|: |D|^2 = s^2 |a|^2 + c^2 |b|^2, and half its derivative is s c
  // (|a|^2 - |b|^2). Dividing by n gives k, and the quotient rule for T = D / |D| then gives dt.
  const double k = difference * s * c / n;
  dt = V((d2.x - t.x * k) / n, (d2.y - t.y * k) / n);
}

}  // namespace

// ---- Temporary ellipse ----

ZRV2_temporary_ellipse::ZRV2_temporary_ellipse(const V& centre, const V& direction, double major_radius,
                                               double minor_radius, ZRV2_solve_state* state,
                                               ZRV2_manager_globals* context)
    : ZRV2_geometry(ELLIPSE, nullptr, state, context, 1),
      centre_(centre),
      direction_(unit(direction)),
      major_(major_radius),
      minor_(minor_radius) {}

V& ZRV2_temporary_ellipse::ellipse_center(V& out, int) {
  out = centre_;
  return out;
}

V& ZRV2_temporary_ellipse::ellipse_direction(V& out, int) {
  out = direction_;
  return out;
}

// An ellipse point is M + cos t * a_axis + sin t * b_axis. The second axis is the first direction
// turned counter-clockwise, so t grows counter-clockwise. For direction (0, 1) and radii 2 and 1
// the axes are (0, 2) and (-1, 0). A null ellipse gives two zero axes.
void zrv2_ellipse_axes(ZRV2_geometry* ellipse, V& a_axis, V& b_axis) {
  a_axis = V();
  b_axis = V();
  if (ellipse == nullptr) return;
  V u;
  ellipse->ellipse_direction(u, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  a_axis = V(a * u.x, a * u.y);
  b_axis = V(-b * u.y, b * u.x);
}

// ---- Foot of a point ----

ZRV2_ell_proj_point_data::ZRV2_ell_proj_point_data(const V& point, ZRV2_geometry* ellipse, int help_parameter_flag)
    : point_(point), ellipse_(ellipse), limits_(ellipse, help_parameter_flag) {
  // The axes are read once here, while evaluate reads the centre afresh. The radii and direction
  // must therefore not change while the problem is in use.
  zrv2_ellipse_axes(ellipse_, a_axis_, b_axis_);
  axis_difference_ = dot(a_axis_, a_axis_) - dot(b_axis_, b_axis_);
}

int ZRV2_ell_proj_point_data::evaluate(double& f, double& df, double x) {
  if (ellipse_ == nullptr || !is_finite(x)) return 0;
  V m;
  ellipse_->ellipse_center(m, 1);
  const double c = std::cos(x), s = std::sin(x);
  const V p(m.x + c * a_axis_.x + s * b_axis_.x, m.y + c * a_axis_.y + s * b_axis_.y);
  const V d(-s * a_axis_.x + c * b_axis_.x, -s * a_axis_.y + c * b_axis_.y);
  const V d2(-c * a_axis_.x - s * b_axis_.x, -c * a_axis_.y - s * b_axis_.y);
  const double n = norm(d);
  if (n < kEps) return 0;
  V t, dt;
  ellipse_frame(d, d2, axis_difference_, s, c, t, dt);
  const V w = sub(p, point_);
  // The residual is the part of P - X along the unit tangent, a length that vanishes at a foot.
  // Its derivative is (P - X) . T' + P' . T, and the last term is just |P'| = n. Nearest and
  // farthest points both give zero, so the start decides which is reached.
  f = dot(w, t);
  df = dot(w, dt) + n;
  return is_finite(f) && is_finite(df) ? 1 : 0;
}

int ZRV2_ell_proj_point_data::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &limits_;
  return 1;
}
// The residual is a length, so it can be compared directly with the model tolerances: tol for
// convergence, lin for a result that is still acceptable.
int ZRV2_ell_proj_point_data::is_converged(double f) { return std::fabs(f) < tolerances_of(ellipse_).tol ? 1 : 0; }
int ZRV2_ell_proj_point_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(ellipse_).lin ? 1 : 0; }
int ZRV2_ell_proj_point_data::max_step(double& step) {
  // A step of at most a quarter turn keeps a nearly flat derivative from throwing the iteration
  // around the ellipse.
  step = kHalfPi;
  return 1;
}

// ---- Cusps of an offset ellipse ----

ZRV2_off_ell_cusp_data::ZRV2_off_ell_cusp_data(ZRV2_geometry* offset_ellipse) {
  if (offset_ellipse == nullptr) return;
  distance_ = std::fabs(offset_ellipse->offset_distance(1));
  base_ = offset_ellipse->base_curve();
}

int ZRV2_off_ell_cusp_data::evaluate(double& f, double& df, double x) {
  if (base_ == nullptr || !is_finite(x)) return 0;
  V p, d, d2;
  base_->evaluate(x, &p, &d, &d2, 1, 2);
  const double c = cross(d, d2);
  const double n = norm(d);
  // n^3 / c is the radius of curvature of the base, and a cusp lies where it equals the offset
  // distance. On an ellipse c is the product of the radii and does not depend on x, which is why
  // the derivative below has no term for it.
  f = n * n * n / c - distance_;
  df = 3.0 * n * dot(d, d2) / c;
  return is_finite(f) && is_finite(df) ? 1 : 0;
}
int ZRV2_off_ell_cusp_data::is_converged(double f) { return std::fabs(f) < tolerances_of(base_).tol ? 1 : 0; }
int ZRV2_off_ell_cusp_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(base_).lin ? 1 : 0; }
int ZRV2_off_ell_cusp_data::max_step(double& step) {
  step = kHalfPi;
  return 1;
}

// ---- Crossing with a circle ----

int ZRV2_ellipse_circle_int_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  V point, d1;
  zrv2_derivative_frame(curve_, p, &point, &d1, nullptr, nullptr, nullptr, nullptr);
  const V w = sub(point, centre_);
  f = dot(w, w) - radius_ * radius_;
  df = 2.0 * dot(w, d1);
  return 1;
}
int ZRV2_ellipse_circle_int_data::is_converged(double f) {
  // A point at distance r + e from the centre gives f = (2 r + e) e, so the bound converts a
  // length error into the units of the squared residual. For r = 10 and e = 0.001 the limit is
  // 0.020001. The acceptance test uses the same form with lin.
  return std::fabs(f) < (2.0 * radius_ + kEps) * kEps ? 1 : 0;
}
int ZRV2_ellipse_circle_int_data::is_acceptable(double f) {
  const double lin = tolerances_of(curve_).lin;
  return std::fabs(f) < (2.0 * radius_ + lin) * lin ? 1 : 0;
}

// ---- Two ellipses ----

ZRV2_ell_ell_base::ZRV2_ell_ell_base(ZRV2_geometry* first, ZRV2_geometry* second)
    : first_(first), second_(second), limits1_(first, 0), limits2_(second, 0) {
  zrv2_ellipse_axes(first_, a1_, b1_);
  zrv2_ellipse_axes(second_, a2_, b2_);
  difference1_ = dot(a1_, a1_) - dot(b1_, b1_);
  difference2_ = dot(a2_, a2_) - dot(b2_, b2_);
}

ZRV2_ell_ell_base::Point ZRV2_ell_ell_base::point_of(int which, double t) const {
  ZRV2_geometry* e = which == 0 ? first_ : second_;
  const V& a = which == 0 ? a1_ : a2_;
  const V& b = which == 0 ? b1_ : b2_;
  V m;
  e->ellipse_center(m, 1);
  const double c = std::cos(t), s = std::sin(t);
  Point out;
  out.p = V(m.x + c * a.x + s * b.x, m.y + c * a.y + s * b.y);
  out.d = V(-s * a.x + c * b.x, -s * a.y + c * b.y);
  out.d2 = V(-c * a.x - s * b.x, -c * a.y - s * b.y);
  // The matching squared-radius difference must go with the chosen ellipse, or the tangent
  // derivative is wrong and Newton converges poorly.
  ellipse_frame(out.d, out.d2, which == 0 ? difference1_ : difference2_, s, c, out.t, out.dt);
  return out;
}

int ZRV2_ell_ell_base::evaluate(ZRV2_nr2_eval& record, double u, double v) {
  if (first_ == nullptr || second_ == nullptr || !is_finite(u) || !is_finite(v)) return 0;
  // evaluate_at is supplied by the concrete problem, while the null and finite checks are kept
  // here for the whole family. A single derivative that is not finite rejects the trial point.
  evaluate_at(point_of(0, u), point_of(1, v), record);
  return is_finite(record) ? 1 : 0;
}

int ZRV2_ell_ell_base::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &limits1_;
  return 1;
}
int ZRV2_ell_ell_base::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &limits2_;
  return 1;
}

void ZRV2_ell_ell_int_data::evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) {
  const V f = sub(e1.p, e2.p);
  // The record is filled as F, G, dF/du, dF/dv, dG/du, dG/dv. F and G are the coordinate
  // differences of the two points, and the second point enters with a minus sign, hence the
  // negated derivatives in v.
  r = ZRV2_nr2_eval(f.x, f.y, e1.d.x, -e2.d.x, e1.d.y, -e2.d.y);
}
int ZRV2_ell_ell_int_data::is_converged(double f, double g) { return f * f + g * g < kEps * kEps ? 1 : 0; }
int ZRV2_ell_ell_int_data::is_acceptable(double f, double g) {
  const double lin = tolerances_of(first_).lin;
  return f * f + g * g < lin * lin ? 1 : 0;
}

void ZRV2_ell_ell_ntp_data::evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) {
  const V w = sub(e1.p, e2.p);
  // F is the cosine between the tangents and vanishes when they are perpendicular. G vanishes when
  // the joining segment is normal to the second ellipse, so swapping the two ellipses changes the
  // problem. In dG/dv the term -D2 . T2 reduces to -|D2|.
  r = ZRV2_nr2_eval(dot(e1.t, e2.t), dot(w, e2.t), dot(e1.dt, e2.t), dot(e1.t, e2.dt), dot(e1.d, e2.t),
                    dot(w, e2.dt) - norm(e2.d));
}
int ZRV2_ell_ell_ntp_data::is_converged(double f, double g) {
  return std::fabs(f) < kEps && std::fabs(g) < tolerances_of(first_).tol ? 1 : 0;
}
int ZRV2_ell_ell_ntp_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(first_);
  return std::fabs(f) < t.ang && std::fabs(g) < t.lin ? 1 : 0;
}

void ZRV2_ell_ell_turn_pt_data::evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) {
  const V w = sub(e1.p, e2.p);
  // The cross product replaces the dot product, so F is the sine between the tangents and vanishes
  // when they are parallel. Together with G = 0 the segment is then normal to both ellipses.
  r = ZRV2_nr2_eval(cross(e1.t, e2.t), dot(w, e2.t), cross(e1.dt, e2.t), cross(e1.t, e2.dt), dot(e1.d, e2.t),
                    dot(w, e2.dt) - norm(e2.d));
}
int ZRV2_ell_ell_turn_pt_data::is_converged(double f, double g) {
  // F is free of units and G is a length, so they are tested against separate tolerances.
  return std::fabs(f) < kEps && std::fabs(g) < tolerances_of(first_).tol ? 1 : 0;
}
int ZRV2_ell_ell_turn_pt_data::is_acceptable(double f, double g) {
  const Tolerances t = tolerances_of(first_);
  return std::fabs(f) < t.ang && std::fabs(g) < t.lin ? 1 : 0;
}

// ---- Drivers ----

double zrv2_ellipse_project_parameter(const V& x, double start, ZRV2_geometry* ellipse, int help_parameter_flag,
                                      int* failed) {
  // Failure is assumed first, so the early returns below report it without further code; the
  // caller then gets its start value back.
  if (failed != nullptr) *failed = 1;
  if (ellipse == nullptr || !is_finite(x.x) || !is_finite(x.y) || !is_finite(start)) return start;
  if (zrv2_geometry_has_extensions(ellipse)) {
    double t = start;
    const bool ok = zrv2_project_point_to_curve(x, start, ellipse, nullptr, &t, nullptr);
    if (failed != nullptr) *failed = ok ? 0 : 1;
    return t;
  }
  ZRV2_ell_proj_point_data problem(x, ellipse, help_parameter_flag);
  ZRV2_newtraph_1D engine(&problem);
  double root = start;
  if (engine.solve(root, start, both_sides_forced(ellipse->context), ellipse->context, 0) != 0) {
    if (failed != nullptr) *failed = 0;
    return root;
  }
  // Newton failed: look for a sign change symmetrically about the start, then bisect.
  const double sigma = tolerances_of(ellipse).tol;
  double g = start, h = start, fg = 0.0, fh = 0.0, df = 0.0;
  bool bracket = false;
  do {
    // The interval grows by 0.2 on both sides and ends after at most eight rounds, at start - 1.6
    // and start + 1.6. Growing evenly finds a foot close to the start before a more distant one. A
    // product of exactly zero counts as a bracket.
    g -= 0.2;
    h += 0.2;
    if (problem.evaluate(fg, df, g) == 0 || problem.evaluate(fh, df, h) == 0) break;
    if (!(fg * fh > 0.0)) {
      bracket = true;
      break;
    }
  } while (h - g < kPi);
  if (!bracket) return start;
  double m = start;
  bool ok = false;
  for (int i = 0; i < 100; ++i) {
    m = 0.5 * (g + h);
    double fm = 0.0;
    if (problem.evaluate(fm, df, m) == 0) break;
    if (std::fabs(fm) < sigma) {
      ok = true;
      break;
    }
    // A sign change between m and h means the root is in the upper half, so g moves up and fh
    // stays valid. Otherwise h moves down and fh must follow it. The value at g is not needed, so
    // fg is not updated.
    if (fm * fh <= 0.0) {
      g = m;
    } else {
      h = m;
      fh = fm;
    }
  }
  if (failed != nullptr) *failed = ok ? 0 : 1;
  return m;
}

double zrv2_ellipse_project_from(const V& x, const V& y, ZRV2_geometry* ellipse, int* failed) {
  if (ellipse == nullptr) {
    if (failed != nullptr) *failed = 1;
    return 0.0;
  }
  V m;
  ellipse->ellipse_center(m, 1);
  // Only the direction of y from the centre matters here: it selects the start parameter, and
  // through it which foot of x is found.
  const double start = ZRV2_ellipse::angle_of_point(ellipse, sub(y, m));
  return zrv2_ellipse_project_parameter(x, start, ellipse, 0, failed);
}

double zrv2_ellipse_projection_parameter(const V& x, ZRV2_geometry* ellipse, int* failed) {
  return zrv2_ellipse_project_from(x, x, ellipse, failed);
}

double zrv2_ellipse_project_point(const V& x, ZRV2_geometry* ellipse, int* failed) {
  if (ellipse == nullptr) {
    if (failed != nullptr) *failed = 1;
    return 0.0;
  }
  if (zrv2_geometry_has_extensions(ellipse)) return zrv2_ellipse_project_from(x, x, ellipse, failed);
  const double lin = tolerances_of(ellipse).lin;
  V m, u;
  ellipse->ellipse_center(m, 1);
  ellipse->ellipse_direction(u, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  const V p = sub(x, m);
  double t0 = ZRV2_ellipse::angle_of_point(ellipse, p);
  V pt;
  ellipse->evaluate(t0, &pt, nullptr, nullptr, 1, 2);
  const V v(-u.y, u.x);
  // True when x is nearer the centre than the curve is in that direction and also lies clearly off
  // the major axis. Such a point keeps its own angle as start and skips the centre rule below.
  const bool far_inside = V::distance(pt, m) > norm(p) + lin && std::fabs(dot(p, v)) > lin;
  // The limit grows with the size of the coordinates, as the rounding error of x - m does. At the
  // origin it is 0, which an exact match still satisfies.
  if (!far_inside && norm(p) <= 0.5 * (norm(x) + norm(m)) * kEps) {
    // X is the centre: start at the end of the shorter axis with the larger x (then larger y).
    t0 = b > a ? 0.0 : kHalfPi;
    ellipse->evaluate(t0, &pt, nullptr, nullptr, 1, 2);
    // With centre (0, 0), direction (-1, 0) and radii 2 and 1, t0 = pi/2 gives the point (0, -1).
    // The x values agree and the centre has the larger y, so pi is added and the start becomes (0,
    // 1).
    if (m.x > pt.x + lin || (std::fabs(m.x - pt.x) <= lin && m.y > pt.y + lin)) t0 += kPi;
  }
  return zrv2_ellipse_project_parameter(x, t0, ellipse, 0, failed);
}

bool zrv2_ellipse_try_project(double& parameter, const V& x, ZRV2_geometry* ellipse) {
  int failed = 1;
  const double t = zrv2_ellipse_project_point(x, ellipse, &failed);
  if (failed != 0) return false;
  // Written on success only, so the caller's value survives a failed projection.
  parameter = t;
  return true;
}

namespace {

// Shared by the two public solvers below, which differ only in the problem type. The outputs are
// set to the start values first and replaced after success, so a failed solve leaves the starts in
// them.
template <class Problem>
bool solve_pair(ZRV2_geometry* first, ZRV2_geometry* second, double start_u, double start_v, double& u, double& v,
                ZRV2_bound_status* status) {
  u = start_u;
  v = start_v;
  if (first == nullptr || second == nullptr) return false;
  Problem problem(first, second);
  ZRV2_newtraph_2D engine(&problem);
  double ru = start_u, rv = start_v;
  const int ok = engine.solve(ru, rv, start_u, start_v, first->context);
  // Copied before the result is tested, so the caller also receives the engine status of a failed
  // solve.
  if (status != nullptr) zrv2_copy_engine_status(status, engine.status());
  if (ok == 0) return false;
  u = ru;
  v = rv;
  return true;
}

}  // namespace

bool ZRV2_ellipse::solve_perpendicular_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u,
                                              double start_v, double& u, double& v) {
  return solve_pair<ZRV2_ell_ell_ntp_data>(first, second, start_u, start_v, u, v, nullptr);
}

bool ZRV2_ellipse::solve_common_normal_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u,
                                              double start_v, double& u, double& v, ZRV2_bound_status* status) {
  return solve_pair<ZRV2_ell_ell_turn_pt_data>(first, second, start_u, start_v, u, v, status);
}

void zrv2_ellipse_pair_start_grid(ZRV2_geometry* first, ZRV2_geometry* second, double& u, double& v) {
  u = 0.0;
  v = 0.0;
  if (first == nullptr || second == nullptr) return;
  double best = 0.0;
  bool found = false;
  // Steps of 0.4 give the 16 parameters 0 to 6.0 on each ellipse, hence 256 pairs. This is meant
  // as a start for Newton and not as an answer.
  for (int i = 0; 0.4 * i < kTwoPi; ++i) {
    const double su = 0.4 * i;
    V p1, d1;
    first->evaluate(su, &p1, &d1, nullptr, 1, 2);
    const V t1 = unit(d1);
    for (int j = 0; 0.4 * j < kTwoPi; ++j) {
      const double sv = 0.4 * j;
      V p2, d2;
      second->evaluate(sv, &p2, &d2, nullptr, 1, 2);
      // The cross product of unit tangents is the sine of their angle, so pairs more than about 44
      // degrees from parallel are dropped. Opposite directions count as parallel. If no pair
      // qualifies, u and v stay 0.
      if (std::fabs(cross(t1, unit(d2))) > 0.7) continue;
      const double d = V::distance(p1, p2);
      if (!found || d < best) {
        found = true;
        best = d;
        u = su;
        v = sv;
      }
    }
  }
}

int zrv2_offset_ellipse_cusps(ZRV2_geometry* offset_ellipse, double out[4]) {
  if (offset_ellipse == nullptr || out == nullptr) return 0;
  if (offset_ellipse->offset_side() == 3) return 0;
  ZRV2_off_ell_cusp_data problem(offset_ellipse);
  ZRV2_geometry* base = problem.geometry();
  if (base == nullptr) return 0;
  double f0 = 0.0, f1 = 0.0, df = 0.0;
  if (problem.evaluate(f0, df, 0.0) == 0 || problem.evaluate(f1, df, kHalfPi) == 0) return 0;
  const double lin = tolerances_of(base).lin;
  // On a quarter of the ellipse the radius of curvature runs between its values at 0 and pi/2. If
  // both lie clearly on the same side of the offset distance, there is no cusp. For radii 2 and 1
  // they are 0.5 and 4, so a distance of 1 gives f0 = -0.5 and f1 = 3 and passes.
  if (f0 * f1 > lin * lin) return 0;
  ZRV2_newtraph_1D engine(&problem);
  double o = 0.5;
  if (engine.solve(o, 0.5, both_sides_forced(base->context), base->context, 0) == 0) return 0;
  // The curvature is symmetric about both axes, so one root gives all four cusps. In the example
  // above o is about 0.46 and the others are 2.68, 3.60 and 5.82. With o in the first quarter they
  // ascend, which the interval split of the offset projection needs.
  out[0] = o;
  out[1] = kPi - o;
  out[2] = kPi + o;
  out[3] = kTwoPi - o;
  return 4;
}

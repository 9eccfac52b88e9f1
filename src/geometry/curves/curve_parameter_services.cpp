// Curve services every geometry shares: evaluation under a given transform, the third-derivative
// estimate, the overlap and coincidence of parameters, and the window in which a help parameter may
// move while it keeps its contact with another geometry.

#include <cmath>

#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/curves/parametric.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// The rotation of a transform applied to a vector (no normalising), as the geometry rotates its
// derivatives.
void rotate_by(const ZRV2_transform_2d& t, V& v) {
  const double x = v.x, y = v.y;
  v.x = t.c * x + t.s * y;
  v.y = t.c * y - t.s * x;
}

bool is_identity_transform(const ZRV2_transform_2d& t, const ZRV2_geometry* g) {
  const double ang = zrv2_angular_resolution(g->context);
  const double lin = zrv2_linear_resolution(g->context);
  return t.is_identity_incl_sizes(ang, lin);
}

double eps_of(const ZRV2_geometry* g) { return zrv2_relative_tolerance(g->context); }

double linres_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }

// The tolerance of residual values while solving: the solve state's linear tolerance, else the
// linear resolution.
double solve_tolerance_of(const ZRV2_geometry* g) {
  const double tolerance = zrv2_linear_tolerance(g->solve_state);
  return tolerance > 0.0 ? tolerance : linres_of(g);
}

bool strictly_inside(double x, double lo, double hi) { return x > lo && x < hi; }

bool is_curve_kind(int k) { return zrv2_kinds::is_curve_geometry_kind(k); }

// Wraps t into [lower, upper) of a closed curve; values within eps of upper go to lower.
double wrap_into(double t, double lower, double range, double eps) {
  if (!(range > 0.0) || !std::isfinite(t)) return t;
  double r = std::fmod(t - lower, range);
  if (r < 0.0) r += range;
  if (range - r < eps) r = 0.0;
  return lower + r;
}

// Scan of the turning residual (and, for curves other than offsets, the companion residual) from x
// towards the curve's end in the direction dir (+1 up, -1 down); stops where the turning residual
// changes sign or the companion passes a turning value. Answers the last sample, never past the end.
double scan(ZRV2_geometry* curve, ZRV2_parasolve_NR1D& companion, ZRV2_parasolve_NR1D& turning, double x, int dir,
            double h) {
  double upper = 0.0, lower = 0.0;
  const bool has_limits = curve->limits(upper, lower);
  double end;
  if (curve->has_bounds() && has_limits) {
    end = dir > 0 ? upper : lower;
  } else {
    // A closed curve writes its range although limits() answers false: the start is wrapped into it.
    const bool has_range = upper > lower;
    const double range = has_range ? upper - lower : curve->period();
    if (has_range) x = wrap_into(x, lower, range, eps_of(curve));
    end = x + dir * 0.5 * range;
  }
  if (!std::isfinite(end) || !std::isfinite(x)) return x;
  if ((end - x) * dir <= 0.0) return end;
  double g = (end - x) / 100.0;
  if (std::fabs(g) < h) g = dir * h;
  if (!(std::fabs(g) > 0.0)) return x;
  const double steps = std::floor((end - x) / g + 0.5);
  // 100 steps, or at most end / h of them when the step had to be widened; the budget keeps a
  // degenerate tolerance from turning the scan into a hang.
  const int n = steps > 0.0 ? static_cast<int>(std::fmin(steps, 100000.0)) : 0;
  const bool companion_used = curve->kind() != OFFSET_PARAMETRIC && curve->kind() != OFFSET_ELLIPSE;
  const double tol = solve_tolerance_of(curve);
  double previous_turning = 0.0;
  double c_prev2 = 0.0, c_prev1 = 0.0;
  double sample = x, last = x;
  for (int i = 0; i <= n; ++i) {
    sample = x + i * g;
    if ((sample - end) * dir > 0.0) sample = end;
    const double at = curve->normalise_parameter(sample);
    double f = 0.0, df = 0.0;
    if (turning.evaluate(f, df, at) != 0) {
      if (previous_turning != 0.0 && previous_turning * f <= 0.0) return sample;
      if (f != 0.0) previous_turning = f;
    }
    if (companion_used) {
      double c = 0.0, dc = 0.0;
      if (companion.evaluate(c, dc, at) != 0) {
        if (i >= 2) {
          const bool below = c_prev1 < c_prev2 - tol && c_prev1 < c - tol;
          const bool above = c_prev1 > c_prev2 + tol && c_prev1 > c + tol;
          if (below || above) return last;
        }
        c_prev2 = c_prev1;
        c_prev1 = c;
      }
    }
    last = sample;
  }
  return (last - end) * dir > 0.0 ? end : last;
}

// One window end: the scan from the start, then the turning problem solved from where it stopped.
double window_end(ZRV2_geometry* curve, ZRV2_parasolve_NR1D& companion, ZRV2_parasolve_NR1D& turning, double start,
                  int dir, double h) {
  const double x = scan(curve, companion, turning, start, dir, h);
  ZRV2_newtraph_1D engine(&turning);
  double root = x;
  if (engine.solve(root, x, 0, curve->context, 0) == 0 || !std::isfinite(root)) return x;
  return (root - x) * dir < 0.0 ? x : root;
}

bool turning_window(ZRV2_geometry* curve, ZRV2_parasolve_NR1D& companion, ZRV2_parasolve_NR1D& turning, double t,
                    double& low, double& high) {
  const double h = curve->parameter_tolerance();
  const double m = curve->map_parameter_out(t);
  const double f = 1000.0 * h;
  double upper = 0.0, lower = 0.0;
  const bool has_limits = curve->limits(upper, lower);
  double s1 = curve->map_parameter_in(m + f);
  if (has_limits && s1 > upper) s1 = upper - f;
  high = window_end(curve, companion, turning, s1, +1, h);
  double s0 = curve->map_parameter_in(m - f);
  if (has_limits && s0 < lower) s0 = lower + f;
  low = window_end(curve, companion, turning, s0, -1, h);
  const int k = curve->kind();
  if ((k == ELLIPSE || k == OFFSET_ELLIPSE) && low > high) high += curve->period();
  return high - low >= 3000.0 * h;
}

}  // namespace

// ---- Third derivative ----

void ZRV2_geometry::third_derivative_estimate(double, ZRV2_vector_2d& out) { out = V(); }

void ZRV2_parametric::third_derivative_estimate(double t, ZRV2_vector_2d& out) {
  zrv2_third_derivative_estimate(this, t, out);
}

void ZRV2_offset_curve::third_derivative_estimate(double t, ZRV2_vector_2d& out) {
  zrv2_third_derivative_estimate(this, t, out);
}

void ZRV2_copy_geometry::third_derivative_estimate(double t, ZRV2_vector_2d& out) {
  out = V();
  if (!copies_curve()) return;
  target()->third_derivative_estimate(t, out);
  if (phase() != 0) rotate_direction(out);
}

// ---- Evaluation under a given transform ----

void ZRV2_geometry::evaluate_with_transform(double t, V* point, V* d1, V* d2, const ZRV2_transform_2d& transform,
                                            int side) {
  const int k = kind();
  const bool identity = is_identity_transform(transform, this);
  if (k == PARAMETRIC || k == SPLINE || k == CONIC) {
    evaluate(t, point, d1, d2, 0, side);
    if (identity) return;
    if (point != nullptr) transform.apply_to_point(*point, linres_of(this));
    if (d1 != nullptr) rotate_by(transform, *d1);
    if (d2 != nullptr) rotate_by(transform, *d2);
    return;
  }
  V c, u;
  ellipse_center(c, 0);
  ellipse_direction(u, 0);
  double a = ellipse_major_radius(0);
  double b = ellipse_minor_radius(0);
  if (!identity) {
    rotate_by(transform, u);
    a += transform.rc1;
    b += transform.rc2;
    transform.apply_to_point(c, linres_of(this));
  }
  const double eps = eps_of(this);
  // V = -perpendicular(U) = (-U.y, U.x).
  const V uu = a >= eps ? V(a * u.x, a * u.y) : V();
  const V vv = b >= eps ? V(-b * u.y, b * u.x) : V();
  const double cw = std::cos(t), sw = std::sin(t);
  if (point != nullptr) *point = V(c.x + cw * uu.x + sw * vv.x, c.y + cw * uu.y + sw * vv.y);
  if (d1 != nullptr) *d1 = V(-sw * uu.x + cw * vv.x, -sw * uu.y + cw * vv.y);
  if (d2 != nullptr) *d2 = V(-cw * uu.x - sw * vv.x, -cw * uu.y - sw * vv.y);
}

// ---- Parameter ranges and coincidence ----

bool ZRV2_geometry::parameter_ranges_overlap(double a, double b, double c, double e) {
  if (reference_kind() != 3) return false;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(e)) return false;
  const double h = parameter_tolerance();
  if (b < a - h || e < c - h) return false;
  const double l = 0.5 * (a + b);
  if (strictly_inside(c, a, b) || strictly_inside(e, a, b) || strictly_inside(0.5 * (c + e), a, b) ||
      strictly_inside(l, c, e))
    return true;
  if (has_bounds()) return false;
  const double p = period();
  if (!(p > 0.0) || !std::isfinite(p)) return false;
  // Whole periods first, then single ones; the loops run at most twice each.
  if (c < a) {
    const double k = std::floor((a - c) / p);
    c += k * p;
    e += k * p;
    for (int i = 0; i < 4 && a > c; ++i) {
      c += p;
      e += p;
    }
    if (strictly_inside(c, a, b)) return true;
  } else {
    const double k = std::floor((c - a) / p);
    c -= k * p;
    e -= k * p;
    for (int i = 0; i < 4 && a < c; ++i) {
      c -= p;
      e -= p;
    }
  }
  return strictly_inside(e, a, b) || strictly_inside(0.5 * (c + e), a, b) || strictly_inside(l, c, e);
}

bool ZRV2_geometry::parameters_coincide(double t1, double t2) {
  double c = normalise_parameter(t1);
  double d = normalise_parameter(t2);
  if (!std::isfinite(c) || !std::isfinite(d)) return false;
  const double h = parameter_tolerance();
  double upper = 0.0, lower = 0.0;
  // limits() answers whether the curve is bounded; a closed curve still writes its range.
  limits(upper, lower);
  const bool closed = !has_bounds() && upper > lower;
  const double range = closed ? upper - lower : 0.0;
  if (closed) {
    // Across the seam: the two ends of a closed curve are one point.
    c = wrap_into(c, lower, range, eps_of(this));
    d = wrap_into(d, lower, range, eps_of(this));
    if (std::fabs(range + c - d) < h || std::fabs(c - range - d) < h) return true;
  }
  if (reference_kind() != 3) return false;
  if (std::fabs(c - d) < h) return true;
  // Two parameters further apart than the tolerance still name one point when the curve barely
  // moves between them: the parameter step that covers the linear resolution at the mean speed.
  V pc, pd, dc, dd;
  evaluate(c, &pc, &dc, nullptr, 1, 2);
  evaluate(d, &pd, &dd, nullptr, 1, 2);
  const double linres = linres_of(this);
  if (V::distance(pc, pd) >= linres) return false;
  const double u = 0.5 * (V::length(dc) + V::length(dd));
  if (u <= solve_tolerance_of(this)) return true;
  const double q = linres / u;
  if (std::fabs(c - d) < q) return true;
  return closed && (std::fabs(range + c - d) < q || std::fabs(c - range - d) < q);
}

// ---- Help-parameter window ----

int ZRV2_geometry::parameter_window(const ZRV2_help_point* help_this, ZRV2_geometry* other,
                                    const ZRV2_help_point* help_other, double& low, double& high) {
  if (help_this == nullptr) return 0;
  const double t = help_this->parameter(solve_state, 1);
  if (!std::isfinite(t)) return 0;
  const double h = parameter_tolerance();
  int result = 0;
  if (help_this->is_placed() != 0) {
    low = t - h;
    high = t + h;
    double upper = 0.0, lower = 0.0;
    if (has_bounds() && limits(upper, lower)) {
      if (lower > low) {
        low = lower;
        high = std::fmin(lower + 2.0 * h, upper);
      }
      if (upper < high) {
        high = upper;
        low = std::fmax(upper - 2.0 * h, lower);
      }
    }
    result = 1;
  } else {
    if (other == nullptr) return 0;
    const int k = other->kind();
    if (k == POINT || k == CIRCLE || k == FIXED_RADIUS_CIRCLE) {
      V q;
      other->reference_point(q, 1);
      ZRV2_para_point_data companion(this, q, 0);
      ZRV2_pa_po_turning_bounds turning(this, q);
      result = turning_window(this, companion, turning, t, low, high) ? 1 : 0;
    } else if (k == LINE) {
      V l0, l;
      other->line_point(l0, 1);
      other->reference_direction(l, 1);
      ZRV2_para_line_data companion(this, l0, l);
      ZRV2_pa_li_turning_bounds turning(this, l0, l);
      result = turning_window(this, companion, turning, t, low, high) ? 1 : 0;
    } else if (is_curve_kind(k)) {
      if (help_other == nullptr) return 0;
      V q;
      other->evaluate(help_other->parameter(other->solve_state, 1), &q, nullptr, nullptr, 1, 2);
      ZRV2_para_point_data companion(this, q, 0);
      ZRV2_pa_po_turning_bounds turning(this, q);
      result = turning_window(this, companion, turning, t, low, high) ? 1 : 0;
    } else {
      return 0;
    }
  }
  if (low > high) high = low + eps_of(this);
  return result;
}

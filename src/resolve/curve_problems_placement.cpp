/*
 * Supplies the residuals, slopes and tolerance tests that Newton searches need to place a moved
 * point or line against one or two curves. An evaluate_at call turns curve derivatives into a unit
 * tangent frame, fills the residual and its derivatives, and in some problems also latches a relax
 * switch near a double root. Corners have no single tangent, so the corner tests build a solution
 * from circles and lines about the corner point and store it behind corner_. A corner on one curve
 * of a pair becomes a one-parameter solve on the other curve, whose result is written back to the
 * pair problem. Relax and corner state therefore outlives a single evaluation and is read after
 * the solve.
 */
#include "resolve/curve_problems_placement.h"

#include <algorithm>
#include <cmath>

#include "foundation/newton/curve_ends.h"
#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/objects/geometry.h"

using namespace zrv2_curves;

namespace {

Tolerances tols(ZRV2_geometry* g) { return tolerances_of(g); }

// Overflow-safe unit vector; a zero vector gives (1, 0).
V unit_or_x(const V& v) {
  // An infinite or NaN length also falls back to (1, 0), so the division never sees zero or
  // infinity.
  const double n = norm(v);
  return n > 0.0 && std::isfinite(n) ? V(v.x / n, v.y / n) : V(1.0, 0.0);
}

// Step s at which a quadratic with second derivative k has moved by lin, from k s^2 / 2 = lin.
// With lin 0.02 and k 4 the result is 0.1, and 4 * 0.01 / 2 is 0.02 again. At or below the floor k
// is treated as 1, which keeps a nearly straight curve from producing a huge threshold.
double relax_threshold(double lin, double k, double floor) {
  return k > floor ? std::sqrt(2.0 * lin) / std::sqrt(k) : std::sqrt(2.0 * lin);
}

}  // namespace

ZRV2_derivative_frame_values zrv2_placement_frame(const ZRV2_curve_point& p) {
  ZRV2_derivative_frame_values out;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, out.t, out.dt);
  return out;
}

int zrv2_circle_tangent_points(const V& centre, double r, const V& x, V& first, V& second, double eps, double tol) {
  if (std::fabs(r) < eps) {
    first = second = centre;
    return 1;
  }
  const V e = sub(x, centre);
  const double dist = norm(e);
  // Compared through |r|, because callers pass signed sums of offsets as the radius.
  if (std::fabs(dist - std::fabs(r)) <= tol) {
    first = second = x;
    return 1;
  }
  if (dist < std::fabs(r) - tol) return 0;
  // Here dist exceeds |r|, so the root is real and the division is valid. The factored form loses
  // less precision than dist^2 - r^2 when x is close to the circle. With the centre at the origin,
  // r = 3 and x = (5, 0), g is 0.8, a is (3, -4) and the first touching point is (1.8, -2.4); the
  // second is (1.8, 2.4).
  const double g = std::sqrt((dist - r) * (dist + r)) / dist;
  const V n(e.y, -e.x);
  const V a = add(mul(r / dist, e), mul(g, n));
  const V b = sub(mul(r / dist, e), mul(g, n));
  first = add(centre, mul(r, unit_or_x(a)));
  second = add(centre, mul(r, unit_or_x(b)));
  return 2;
}

int zrv2_circle_circle_intersection(const V& c1, double r1, const V& c2, double r2, V& first, V& second, double tol) {
  r1 = std::fabs(r1);
  r2 = std::fabs(r2);
  // The larger circle becomes the base, so the direction e from its centre to the smaller one
  // points at the touching point whether the circles touch from outside or from inside.
  V big_c = c1, small_c = c2;
  double big = r1, small = r2;
  if (r2 > r1) {
    big_c = c2;
    small_c = c1;
    big = r2;
    small = r1;
  }
  const double dist = norm(sub(c2, c1));
  // Nearly equal centres leave e without a reliable direction, so concentric circles are settled
  // here by their radii alone.
  if (dist < tol) {
    if (big - small < tol) {
      if (big >= tol) return -1;
      first = mul(0.5, add(c1, c2));
      second = first;
      return 1;
    }
    return 0;
  }
  // h is the gap between separate circles and l the gap when the small one lies inside the big
  // one; a positive gap beyond tol means no contact. Radii 5 and 2 with centres 3 apart give h =
  // -4 and l = 0, an inner touch 5 away from the big centre.
  const double h = dist - big - small;
  const double l = big - dist - small;
  if (h > tol || l > tol) return 0;
  const V e = unit_or_x(sub(small_c, big_c));
  const V n = perp(e);
  if (h > -tol || l > -tol) {
    first = add(big_c, mul(big, e));
    second = first;
    return 1;
  }
  // m is the distance from the big centre to the common chord and o half the chord's length. Two
  // circles of radius 5 with centres 6 apart give m = 3 and o = 4. The clamp keeps rounding from
  // putting a negative number under the root.
  const double m = (dist * dist + big * big - small * small) / (2.0 * dist);
  const double o = std::sqrt(std::max(0.0, (big - m) * (big + m)));
  first = add(add(big_c, mul(m, e)), mul(o, n));
  second = sub(add(big_c, mul(m, e)), mul(o, n));
  return 2;
}

int zrv2_offset_point_check(ZRV2_geometry* curve, double t, int side, double b, const V& x, double d) {
  if (curve == nullptr || !std::isfinite(t)) return 0;
  V c, d1;
  curve->evaluate(t, &c, &d1, nullptr, 1, side);
  const double s = norm(d1);
  // When the speed is not above kEps the derivative is used unscaled, so the offset nearly
  // vanishes instead of being divided by a tiny number.
  const V n = s > kEps ? mul(1.0 / s, perp(d1)) : perp(d1);
  const V o = add(c, mul(b, n));
  const double e = std::fabs(norm(sub(o, x)) - std::fabs(d));
  const Tolerances tl = tols(curve);
  if (e < tl.tol) return 2;
  if (e < tl.lin) return 1;
  return 0;
}

// ---- ZRV2_l_pa_translate_data ----

int ZRV2_l_pa_translate_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  f = std::atan2(cross(d_, fr.t), dot(d_, fr.t));
  if (f > kPi) f -= kTwoPi;
  if (f < -kPi) f += kTwoPi;
  // The angle changes at the turning rate of the tangent, which does not depend on d_. An opposite
  // tangent gives an f of about pi in size, so it is not taken for a root.
  df = cross(fr.t, fr.dt);
  return 1;
}
int ZRV2_l_pa_translate_data::is_converged(double f) { return std::fabs(f) < tols(curve_).ang ? 1 : 0; }
int ZRV2_l_pa_translate_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).ang ? 1 : 0; }

// ---- ZRV2_ll_ppa_data ----

int ZRV2_ll_ppa_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  const V cq = sub(p.point, q_);
  f = cross(cq, fr.t) - dq_ - dc_;
  // C' is parallel to T, so the second term is zero up to rounding and the slope comes from the
  // turning of T. That slope vanishes where C - Q is perpendicular to T, which is where two roots
  // merge.
  df = cross(cq, fr.dt) + cross(p.d1, fr.t);
  if (relax_ != 0) {
    // Once relaxed, the parameter keeps following the latest evaluation, so relax_parameter() ends
    // at the last point tried and not at the one that set the switch.
    relax_parameter_ = p.parameter;
  } else if (is_acceptable(f) != 0) {
    const Tolerances tl = tols(curve_);
    const double e = std::fabs(cross(p.d1, p.d2));
    const double l = norm(cq);
    // A straight stretch has no finite curvature radius, and a point on Q gives no direction to
    // measure; both would divide by almost zero below, so they relax at once.
    bool set = e <= kEps || l <= kEps;
    if (!set) {
      const double s = norm(p.d1);
      // Radius of curvature: C' = (2, 0) and C'' = (0, 1) give s = 2, e = 2 and rho = 4.
      const double rho = s * s * s / e;
      const double threshold =
          std::min(std::sqrt(2.0 * tl.lin * (std::fabs(dq_ + dc_) + rho)) / l, std::sqrt(2.0 * tl.lin));
      set = std::fabs(dot(fr.t, unit(cq))) < threshold;
    }
    if (set) mark_relaxed(p.parameter);
  }
  return 1;
}
int ZRV2_ll_ppa_data::is_converged(double f) {
  // Newton steps only converge slowly at a double root and may stall above the strict tolerance,
  // so the wider one ends the search.
  if (relax_ != 0) return is_acceptable(f);
  return std::fabs(f) < tols(curve_).tol ? 1 : 0;
}
int ZRV2_ll_ppa_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).lin ? 1 : 0; }

// ---- ZRV2_ll_ppa_t_data ----

int ZRV2_ll_ppa_t_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  const V cq = sub(p.point, q_);
  f = dot(cq, fr.t);
  df = dot(cq, fr.dt) + dot(p.d1, fr.t);
  return 1;
}
int ZRV2_ll_ppa_t_data::is_converged(double f) { return std::fabs(f) < tols(curve_).tol ? 1 : 0; }
int ZRV2_ll_ppa_t_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).lin ? 1 : 0; }

// ---- ZRV2_ll_papa_data ----

int ZRV2_ll_papa_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const ZRV2_derivative_frame_values f1 = zrv2_placement_frame(pu);
  const ZRV2_derivative_frame_values f2 = zrv2_placement_frame(pv);
  const V o1 = add(pu.point, mul(d1_, perp(f1.t)));
  const V do1 = add(pu.d1, mul(d1_, perp(f1.dt)));
  const V o2 = add(pv.point, mul(d2_, perp(f2.t)));
  const V do2 = add(pv.d1, mul(d2_, perp(f2.dt)));
  // The line has to pass both offset points. F measures how far O2 lies off the tangent line at
  // O1, and G whether the two tangents are parallel. G is also zero for opposite tangents, so the
  // curves may run in opposite senses, with each offset taken in its own curve's frame.
  const V o12 = sub(o1, o2);
  r.F = cross(o12, f1.t);
  r.G = cross(f1.t, f2.t);
  r.dFdu = cross(o12, f1.dt) + cross(do1, f1.t);
  r.dFdv = cross(mul(-1.0, do2), f1.t);
  r.dGdu = cross(f1.dt, f2.t);
  r.dGdv = cross(f1.t, f2.dt);
  const double lin = tols(u_).lin;
  const double k = norm(pu.d2) + norm(pv.d2);
  // The switch is set again on each evaluation that passes, so the stored pair is the latest
  // near-perpendicular one. The tests below do not look at it; callers read it through relaxed().
  if (std::fabs(dot(f1.t, unit(sub(pu.point, pv.point)))) < relax_threshold(lin, k, kEps)) {
    relax_ = 1;
    relax_u_ = pu.parameter;
    relax_v_ = pv.parameter;
  }
  return 1;
}
int ZRV2_ll_papa_data::is_converged(double f, double g) {
  const Tolerances tl = tols(u_);
  // F is a length and G the sine of an angle, so each is held against its own kind of tolerance.
  return std::fabs(f) < tl.tol && std::fabs(g) < tl.eps ? 1 : 0;
}
int ZRV2_ll_papa_data::is_acceptable(double f, double g) {
  const Tolerances tl = tols(u_);
  return std::fabs(f) < tl.lin && std::fabs(g) < tl.ang ? 1 : 0;
}

// ---- ZRV2_pp_ppa_data ----

ZRV2_pp_ppa_data::ZRV2_pp_ppa_data(ZRV2_geometry* curve, const V& q, const V& d, double d1, double d2)
    : ZRV2_parasolve_NR1D(curve), q_(q), d_(d), d1_(d1), d2_(d2) {
  const Tolerances tl = tols(curve);
  // The first-order change of r^2 - d1^2 when r moves by tol is 2 |d1| tol: the corner solves pass a
  // signed offset as d1, and a negative one must not shrink the tolerances to tol^2.
  const double distance = std::fabs(d1);
  // With d1 = 5 and tol = 1e-6 the residual limit is 1e-5. With d1 = 0 the residual is a plain
  // squared distance, so tol^2 takes over and the limit does not become zero.
  converge_tol_ = std::max(2.0 * distance * tl.tol, tl.tol * tl.tol);
  accept_tol_ = std::max(2.0 * distance * tl.lin, tl.lin * tl.lin);
}

int ZRV2_pp_ppa_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  const Tolerances tl = tols(curve_);
  const V o = add(add(p.point, mul(d2_, perp(fr.t))), d_);
  const V v = sub(o, q_);
  f = dot(v, v) - d1_ * d1_;
  // Half of this is the offset vector v against the velocity of the offset point, so the slope
  // vanishes when v is perpendicular to the curve, at a nearest or farthest point.
  df = 2.0 * dot(v, add(p.d1, mul(d2_, perp(fr.dt))));
  const V cq = sub(p.point, q_);
  // The curve passes through Q with no offset, so C - Q has no usable direction for the test
  // below. The place is recorded and 0 returned, although f and df are already filled in.
  if (norm(cq) < tl.tol && std::fabs(d2_) < tl.tol) {
    degenerate_ = 1;
    recorded_ = p.parameter;
    return 0;
  }
  // Only the first parameter that passes is kept, because the switch blocks later recordings.
  if (relax_ == 0) {
    const double g = norm(v) + norm(p.d2);
    if (std::fabs(dot(fr.t, unit(cq))) < relax_threshold(tl.lin, g, tl.lin)) {
      relax_ = 1;
      recorded_ = p.parameter;
    }
  }
  return 1;
}
int ZRV2_pp_ppa_data::is_converged(double f) {
  if (relax_ != 0) return is_acceptable(f);
  return std::fabs(f) < converge_tol_ ? 1 : 0;
}
int ZRV2_pp_ppa_data::is_acceptable(double f) { return std::fabs(f) < accept_tol_ ? 1 : 0; }

// ---- ZRV2_pp_ppa_t_data ----

int ZRV2_pp_ppa_t_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  // The offset d2 is not needed: it moves the point along perp(T), and that part drops out of the
  // product with T.
  const V e = sub(add(p.point, d_), q_);
  f = dot(e, fr.t);
  df = dot(e, fr.dt) + dot(p.d1, fr.t);
  return 1;
}
int ZRV2_pp_ppa_t_data::is_converged(double f) { return std::fabs(f) < tols(curve_).tol ? 1 : 0; }
int ZRV2_pp_ppa_t_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).lin ? 1 : 0; }

// ---- ZRV2_pp_lpa_data ----

int ZRV2_pp_lpa_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  const V o = add(add(p.point, mul(d2_, perp(fr.t))), d_);
  // This is a true distance only while w_ has unit length; the corner test below also steps along
  // w_ by lengths and depends on the same condition.
  f = cross(sub(o, p_), w_) - d1_;
  df = cross(add(p.d1, mul(d2_, perp(fr.dt))), w_);
  if (relax_ == 0 && norm(p.d2) > kEps) {
    const double lin = tols(curve_).lin;
    const double c = cross(p.d2, w_);
    const double b = cross(p.d1, w_);
    // Near an extremum, f differs from its extreme value by about b^2 / (2c), so the test asks
    // whether that value lies within lin. With b = 0.02 and c = 4 the difference is 0.00005. The
    // derivatives are those of the curve itself, without its offset.
    if (std::fabs(c) > lin && std::fabs(f) < lin && std::fabs(b * b / c) < 2.0 * lin) {
      relax_ = 1;
      relax_parameter_ = p.parameter;
    }
  }
  return 1;
}
int ZRV2_pp_lpa_data::is_converged(double f) {
  if (relax_ != 0) return is_acceptable(f);
  return std::fabs(f) < tols(curve_).tol ? 1 : 0;
}
int ZRV2_pp_lpa_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).lin ? 1 : 0; }

// ---- ZRV2_pp_lpa_t_data ----

int ZRV2_pp_lpa_t_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  // Zero for a tangent along w_ or against it, so both senses count as parallel.
  f = cross(fr.t, w_);
  df = cross(fr.dt, w_);
  return 1;
}
int ZRV2_pp_lpa_t_data::is_converged(double f) { return std::fabs(f) < kEps ? 1 : 0; }
int ZRV2_pp_lpa_t_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).ang ? 1 : 0; }

// ---- ZRV2_pp_papa_data ----

int ZRV2_pp_papa_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const ZRV2_derivative_frame_values f1 = zrv2_placement_frame(pu);
  const ZRV2_derivative_frame_values f2 = zrv2_placement_frame(pv);
  const V o1 = add(pu.point, mul(d1_, perp(f1.t)));
  const V do1 = add(pu.d1, mul(d1_, perp(f1.dt)));
  const V o2 = add(pv.point, mul(d2_, perp(f2.t)));
  const V do2 = add(pv.d1, mul(d2_, perp(f2.dt)));
  const V e = sub(sub(o1, o2), d_);
  r.F = e.x;
  r.G = e.y;
  // The columns are the velocities of the two offset points, the second negated. They become
  // dependent when the tangents are parallel, and the relax test below watches for that through
  // the sine between T1 and T2.
  r.dFdu = do1.x;
  r.dGdu = do1.y;
  r.dFdv = -do2.x;
  r.dGdv = -do2.y;
  if (relax_ == 0) {
    const double lin = tols(u_).lin;
    const double k = norm(pu.d2) + norm(pv.d2);
    if (std::fabs(cross(f1.t, f2.t)) < relax_threshold(lin, k, kEps)) {
      relax_ = 1;
      relax_u_ = pu.parameter;
      relax_v_ = pv.parameter;
    }
  }
  return 1;
}
int ZRV2_pp_papa_data::is_converged(double f, double g) {
  // F and G are the components of one gap vector, so the tests compare its squared length and do
  // not depend on the axes.
  if (relax_ != 0) return is_acceptable(f, g);
  const double tol = tols(u_).tol;
  return f * f + g * g < tol * tol ? 1 : 0;
}
int ZRV2_pp_papa_data::is_acceptable(double f, double g) {
  const double lin = tols(u_).lin;
  return f * f + g * g < lin * lin ? 1 : 0;
}

// ---- ZRV2_pp_papa_t_data ----

int ZRV2_pp_papa_t_data::evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) {
  const ZRV2_derivative_frame_values f1 = zrv2_placement_frame(pu);
  const ZRV2_derivative_frame_values f2 = zrv2_placement_frame(pv);
  const V e = sub(sub(pu.point, pv.point), d_);
  r.F = cross(f1.t, f2.t);
  // With the tangents parallel as well, a zero here makes the shifted gap between the curves
  // perpendicular to both, which is the condition for an extreme distance.
  r.G = dot(e, f1.t);
  r.dFdu = cross(f1.dt, f2.t);
  r.dFdv = cross(f1.t, f2.dt);
  r.dGdu = dot(e, f1.dt) + dot(pu.d1, f1.t);
  r.dGdv = -dot(pv.d1, f1.t);
  return 1;
}
int ZRV2_pp_papa_t_data::is_converged(double f, double g) {
  const Tolerances tl = tols(u_);
  return std::fabs(f) < tl.eps && std::fabs(g) < tl.tol ? 1 : 0;
}
int ZRV2_pp_papa_t_data::is_acceptable(double f, double g) {
  const Tolerances tl = tols(u_);
  return std::fabs(f) < tl.ang && std::fabs(g) < tl.lin ? 1 : 0;
}

// ---- corner tests ----

int ZRV2_l_pa_translate_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  ZRV2_curve_ends ends(bound, curve_);
  return ends.tangents_straddle(d_, kEps, nullptr) != 0 ? 1 : 0;
}

int ZRV2_ll_ppa_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  const Tolerances tl = tols(curve_);
  ZRV2_curve_ends ends(bound, curve_);
  V k, m;
  ends.end_points(&k, &m);
  V z[2];
  // Lines through Q at distance |dq_ + dc_| from the corner K are the tangents to that circle. For
  // a zero sum the circle shrinks to K and the line simply runs from Q to K.
  const int n = zrv2_circle_tangent_points(k, dq_ + dc_, q_, z[0], z[1], kEps, tl.tol);
  for (int i = 0; i < n; ++i) {
    V h = unit_or_x(sub(z[i], q_));
    // The signed distance changes sign when the direction is reversed, so the line is first
    // oriented along the corner's mean tangent. The check below then drops a candidate that passes
    // K on the wrong side.
    if (dot(h, m) < 0.0) h = mul(-1.0, h);
    if (std::fabs(cross(sub(k, q_), h) - dq_ - dc_) < tl.tol && ends.tangents_straddle(h, kEps, nullptr) != 0) {
      found_direction_ = h;
      corner_ = 1;
      return 1;
    }
  }
  return 0;
}

int ZRV2_pp_ppa_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  const Tolerances tl = tols(curve_);
  ZRV2_curve_ends ends(bound, curve_);
  V k, m;
  ends.end_points(&k, &m);
  V c[2];
  // These are candidate positions of A1, and subtracting D turns them into A2. Coincident circles
  // return -1, so the loop does not run and the corner is rejected.
  const int n = zrv2_circle_circle_intersection(q_, d1_, add(k, d_), d2_, c[0], c[1], tl.lin);
  for (int i = 0; i < n; ++i) {
    const V x = sub(c[i], d_);
    // The product is positive only on the side of the corner that the sign of d2_ selects. With
    // d2_ zero it is zero, so no candidate passes.
    if (dot(sub(x, k), mul(d2_, perp(m))) > 0.0 && ends.point_projects_inside(x, -1, nullptr) != 0) {
      found_point_ = x;
      corner_ = 1;
      return 1;
    }
  }
  return 0;
}

int ZRV2_pp_lpa_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr) return corner_;
  const Tolerances tl = tols(curve_);
  ZRV2_curve_ends ends(bound, curve_);
  V k, m;
  ends.end_points(&k, &m);
  const V o = add(k, d_);
  const double a = cross(sub(o, p_), w_);
  // How far the shifted corner must move towards the line to be |d1_| away from it; a negative
  // value moves it away. The rest of |d2_| is spent along the line. A distance of 7 with d1_ = 4
  // and d2_ = 5 gives delta = 3, b = 16 and h = 4, so the candidates are K + 3n + 4w and K + 3n -
  // 4w.
  const double delta = std::fabs(a) - std::fabs(d1_);
  // First-order change of d2^2 - delta^2 when both lengths move by tol. Within this band b counts
  // as zero and the two candidates coincide.
  const double c = 2.0 * tl.tol * (std::fabs(d2_) + std::fabs(delta));
  const double b = d2_ * d2_ - delta * delta;
  if (b < -c) return corner_;
  const double h = b < c ? 0.0 : std::sqrt(b);
  V n = perp(w_);
  if (dot(sub(p_, o), n) < 0.0) n = mul(-1.0, n);
  const V base = add(k, mul(delta, n));
  const V cands[2] = {add(base, mul(h, w_)), sub(base, mul(h, w_))};
  for (const V& x : cands) {
    if (dot(sub(x, k), mul(d2_, perp(m))) > 0.0 && ends.point_projects_inside(x, -1, nullptr) != 0) {
      found_point_ = x;
      corner_ = 1;
      return 1;
    }
  }
  // Rejection returns the stored flag and not 0, so the result stays 1 once an earlier corner was
  // found, and found_point_ still belongs to that corner.
  return corner_;
}

namespace {

// The point-distance problem on `solved` against the corner point of the held curve (q), then the
// found A1 position: the inner problem's corner point, or the offset point shifted by `shift`, accepted
// when it projects inside the held corner.
int solve_at_held_corner(ZRV2_geometry* solved, ZRV2_curve_ends& held, const V& q, const V& d, double d1, double d2,
                         const V& shift, double& t, V& found) {
  ZRV2_pp_ppa_data problem(solved, q, d, d1, d2);
  ZRV2_newtraph_1D engine(&problem);
  ZRV2_manager_globals* context = solved->context;
  double r = t;
  if (engine.solve(r, t, both_sides_forced(context), context, 0) == 0 || !std::isfinite(r)) {
    const double tp = engine.status().parameter_for(solved);
    if (zrv2_offset_point_check(solved, tp, 2, d2, q, d1) == 0) return 0;
    r = tp;
  }
  V point;
  // Set when the solved curve was itself met at a corner. No tangent exists there, so the point
  // stored by the inner problem is used and not one rebuilt from the curve.
  if (problem.found_at_corner(&point) != 0) {
    found = add(point, shift);
    t = r;
    return 1;
  }
  V c, c1;
  solved->evaluate(r, &c, &c1, nullptr, 1, 2);
  const V a1 = add(add(c, mul(d2, perp(unit_or_x(c1)))), shift);
  if (held.point_projects_inside(a1, -1, nullptr) == 0) return 0;
  found = a1;
  t = r;
  return 1;
}

}  // namespace

int ZRV2_pp_papa_data::root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  ZRV2_curve_ends held(bound, v_);
  V k;
  held.end_points(&k, nullptr);
  double t = u;
  V found;
  // A1 on the first curve's offset d1; A2 = A1 - D at distance d2 from the corner.
  if (solve_at_held_corner(u_, held, k, mul(-1.0, d_), d2_, d1_, V(0.0, 0.0), t, found) == 0) return 0;
  // u and the found point change only after the solve succeeds; on failure the caller's start
  // value is intact.
  u = t;
  found_point_ = found;
  corner_ = 1;
  return 1;
}

int ZRV2_pp_papa_data::root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) {
  if (bound == nullptr || u_ == nullptr || v_ == nullptr) return 0;
  ZRV2_curve_ends held(bound, u_);
  V k;
  held.end_points(&k, nullptr);
  double t = v;
  V found;
  // A2 on the second curve's offset d2; A1 = A2 + D at distance d1 from the corner.
  if (solve_at_held_corner(v_, held, k, d_, d1_, d2_, d_, t, found) == 0) return 0;
  v = t;
  found_point_ = found;
  corner_ = 1;
  return 1;
}

// ---- ZRV2_ll_ppa2_data ----

int ZRV2_ll_ppa2_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  const ZRV2_derivative_frame_values fr = zrv2_placement_frame(p);
  // The held offset dk_ is measured in the sense of w_, while T may run against it. With w = (1,
  // 0), T = (-1, 0) and dk = 2 the sign is -1, and the line is referred to K + (0, -2) instead of
  // K + (0, 2). The sign is treated as constant in the derivative, though f can jump where T turns
  // through the perpendicular of w_.
  const double sign = dot(fr.t, w_) >= 0.0 ? 1.0 : -1.0;
  const V s = mul(sign, fr.t);
  const V ds = mul(sign, fr.dt);
  const V o = add(p.point, mul(dc_, perp(fr.t)));
  const V r = sub(sub(o, k_), mul(dk_, perp(s)));
  f = cross(r, fr.t);
  df = cross(sub(add(p.d1, mul(dc_, perp(fr.dt))), mul(dk_, perp(ds))), fr.t) + cross(r, fr.dt);
  const double lin = tols(curve_).lin;
  const double c2 = norm(p.d2);
  const double threshold = c2 > kEps ? std::sqrt(2.0 * lin) / std::sqrt(c2) : std::sqrt(2.0 * lin);
  // The slope comes from the turning of T and fades as O - K becomes perpendicular to T. The
  // threshold follows the same rule as relax_threshold.
  if (std::fabs(dot(fr.t, unit(sub(o, k_)))) < threshold) {
    relax_ = 1;
    relax_parameter_ = p.parameter;
  }
  return 1;
}
int ZRV2_ll_ppa2_data::is_converged(double f) {
  if (relax_ != 0) return is_acceptable(f);
  return std::fabs(f) < tols(curve_).tol ? 1 : 0;
}
int ZRV2_ll_ppa2_data::is_acceptable(double f) { return std::fabs(f) < tols(curve_).lin ? 1 : 0; }

int ZRV2_ll_ppa2_data::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr) return 0;
  const Tolerances tl = tols(curve_);
  ZRV2_curve_ends ends(bound, curve_);
  V kc, wc;
  ends.end_points(&kc, &wc);
  const V along = sub(kc, k_);
  // Both offsets are re-expressed for a line running from K towards the corner Kc, and dc is
  // negated so that the two add up to the signed distance of Kc from a parallel line through K.
  // With both curves running that way, dk_ = 2 and dc_ = 1 give dk = 2 and dc = -1, so the circle
  // has radius 1, the difference of two offsets on the same side.
  const double dk = dot(mul(dk_, w_), along) >= 0.0 ? std::fabs(dk_) : -std::fabs(dk_);
  const double dc = dot(mul(dc_, wc), along) > 0.0 ? -std::fabs(dc_) : std::fabs(dc_);
  V z[2];
  const int n = zrv2_circle_tangent_points(kc, dc + dk, k_, z[0], z[1], kEps, tl.tol);
  for (int i = 0; i < n; ++i) {
    const V h = unit_or_x(sub(z[i], k_));
    // The direction is kept only with its point and the flag: a rejected candidate must not replace
    // what an earlier corner test found.
    if (std::fabs(cross(along, h) - dk - dc) < tl.tol && ends.tangents_straddle(h, kEps, nullptr) != 0) {
      found_direction_ = h;
      found_point_ = add(k_, mul(dk, perp(h)));
      corner_ = 1;
      return 1;
    }
  }
  return 0;
}

// ---- corner solves of the two-curve line problem ----

int zrv2_solve_line_at_corner(ZRV2_ll_papa_data& problem, ZRV2_geometry* solved, ZRV2_discontinuity* corner,
                              ZRV2_geometry* held, double dc, double dk, double& t) {
  if (solved == nullptr || corner == nullptr || held == nullptr) return 0;
  ZRV2_curve_ends ends(corner, held);
  V k, w;
  ends.end_points(&k, &w);
  ZRV2_ll_ppa2_data line(solved, k, w, dk, dc);
  ZRV2_newtraph_1D engine(&line);
  ZRV2_manager_globals* context = solved->context;
  double r = t;
  if (engine.solve(r, t, both_sides_forced(context), context, 0) == 0 || !std::isfinite(r)) return 0;
  V point, direction;
  // Both curves may be at corners; the inner problem then already holds the line. Otherwise the
  // line is rebuilt from the solved curve's tangent and offset, and it must still lie between the
  // held corner's tangents.
  int flag = line.found_at_corner(&point, &direction);
  if (flag == 0) {
    V c, c1;
    solved->evaluate(r, &c, &c1, nullptr, 1, 2);
    direction = unit_or_x(c1);
    point = add(c, mul(dc, perp(direction)));
    flag = ends.tangents_straddle(direction, kEps, nullptr) != 0 ? 1 : 0;
  }
  // Written even when flag is 0, so a line rejected here clears an earlier corner result in the
  // problem. The early returns above leave that result alone.
  problem.set_found(flag, point, direction);
  if (flag != 0) t = r;
  return flag;
}

int ZRV2_ll_papa_data::root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) {
  // The offset of the solved curve goes first and that of the held one second, so the two are
  // swapped in the sibling method below.
  return zrv2_solve_line_at_corner(*this, u_, bound, v_, d1_, d2_, u);
}

int ZRV2_ll_papa_data::root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) {
  return zrv2_solve_line_at_corner(*this, v_, bound, u_, d2_, d1_, v);
}

/*
 * Places a circle of free centre and radius at given distances from two points and a curve by
 * reducing the problem to one unknown, the curve parameter t. The context copies points, values
 * and signs out of the three records. A product-form search then yields a corner circle or a root;
 * depending on which radius coefficients vanish at the root, a second search refines it or goes to
 * the foot of a point on the curve. Radius and centre follow directly from the final t. All steps
 * share one sign convention, so the terms, the normal and the centre formula must change together.
 */
#include "resolve/circle_points_curve.h"

#include <cmath>

#include "foundation/newton/curve_ends.h"
#include "foundation/values/transform_2d.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "resolve/circle_three_points.h"
#include "resolve/curve_placement_support.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "resolve/size_tests.h"
#include "zrv/zrv_enums.h"

using zrv2_curves::add;
using zrv2_curves::dot;
using zrv2_curves::mul;
using zrv2_curves::norm;
using zrv2_curves::perp;
using zrv2_curves::sub;
using zrv2_curves::V;

namespace {

// A radius coefficient this small leaves the radius to the other point.
constexpr double kDegenerateCoefficient = 1e-10;

// With all three decoded signs 1, kappa is -1 when a_first is set and 1 otherwise, so the centre
// is held at d - R or at d + R.
void signs_of(const ZRV2_resolve_record& r, double& s3, double& kappa) {
  int s1 = 0, s2 = 0, s3i = 0;
  zrv2_decode_alignment_signs(static_cast<int>(r.help_point_flags), s1, s2, s3i);
  s3 = s3i;
  kappa = r.a_first != 0 ? -static_cast<double>(s3i * s1) : static_cast<double>(s3i * s2);
}

double sigma_of(const ZRV2_geometry* g) { return zrv2_resolve::tolerances_of(g).size; }
double lambda_of(const ZRV2_geometry* g) { return zrv2_resolve::tolerances_of(g).linear; }

}  // namespace

// Any half space other than LEFT takes -perp(T), as in at(). The two must agree, since t is solved
// with that normal and solve() lays the centre along this one.
V ZRV2_c_pppa_terms::normal(const ZRV2_curve_point& p) const {
  V t, dt;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  const double sign = half_space == ZRV_HALF_SPACE_LEFT ? 1.0 : -1.0;
  return mul(sign, perp(t));
}

// Squaring |P + (off + kappa_3 R) N - Q_i| = s3_i d_i + kappa_i R cancels the R^2 terms when both
// kappas are 1 or -1, which leaves E + W R = 0. With all distances 0, both kappas 1, P = (0, 0), N
// = (0, 1) and Q = (3, 1), E = 10 and W = -2, so R = 5; the centre (0, 5) is indeed 5 from Q.
void ZRV2_c_pppa_terms::at(const ZRV2_curve_point& p, int i, double& e, double& w, double& de, double& dw) const {
  V t, dt;
  zrv2_unit_tangent_and_derivative(p.d1, p.d2, t, dt);
  const double sign = half_space == ZRV_HALF_SPACE_LEFT ? 1.0 : -1.0;
  const V n = mul(sign, perp(t));
  const V dn = mul(sign, perp(dt));
  const V pq = sub(p.point, q[i]);
  const double off = s3[2] * d[2];
  const V u = add(pq, mul(off, n));
  e = dot(u, u) - d[i] * d[i];
  w = 2.0 * (kappa[2] * dot(pq, n) + s3[2] * kappa[2] * d[2] - s3[i] * kappa[i] * d[i]);
  // off does not depend on the parameter, so the derivatives run through P and N alone; dn is what
  // makes the second curve derivative necessary.
  de = 2.0 * dot(pq, add(p.d1, mul(off, dn))) + 2.0 * off * dot(p.d1, n);
  dw = 2.0 * kappa[2] * (dot(pq, dn) + dot(p.d1, n));
}

int ZRV2_c_pppa_data::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  double e1, w1, de1, dw1, e2, w2, de2, dw2;
  terms_.at(p, 0, e1, w1, de1, dw1);
  terms_.at(p, 1, e2, w2, de2, dw2);
  const double eps = zrv2_curves::kEps;
  if (std::fabs(w1) < eps) degenerate_1 = 1;
  if (std::fabs(w2) < eps) degenerate_2 = 1;
  // The quotient has a pole here, so the evaluation fails with f and df unset. The flags stay set
  // for the rest of the search, and the parameter is that of the latest such iterate, for
  // solve_quotient() to read after a failed solve.
  if (std::fabs(w1) < eps || std::fabs(w2) < eps) {
    degenerate_parameter = p.parameter;
    return 0;
  }
  f = e1 / w1 - e2 / w2;
  df = (de1 * w1 - e1 * dw1) / (w1 * w1) - (de2 * w2 - e2 * dw2) / (w2 * w2);
  return 1;
}

int ZRV2_c_pppa_data_prelim::evaluate_at(const ZRV2_curve_point& p, double& f, double& df) {
  double e1, w1, de1, dw1, e2, w2, de2, dw2;
  terms_.at(p, 0, e1, w1, de1, dw1);
  terms_.at(p, 1, e2, w2, de2, dw2);
  // This is the quotient form's f times W1 W2: the same roots without the poles. It also vanishes
  // where both coefficients do, or where E and W of one point do, which solve_prelim() has to tell
  // apart.
  f = w2 * e1 - w1 * e2;
  df = dw2 * e1 + w2 * de1 - dw1 * e2 - w1 * de2;
  return 1;
}

// The corner's circle: offsets from Q1, Q2 and the corner point by each record's own signs (the
// squared conditions |X - Q_i| = s3_i d_i + kappa_i R read as R + kappa_i s3_i d_i).
int ZRV2_c_pppa_data_prelim::bound_feasible(ZRV2_discontinuity* bound, int, int) {
  if (bound == nullptr || curve_ == nullptr || circle_ == nullptr) return 0;
  ZRV2_curve_ends ends(bound, curve_);
  V end;
  ends.end_points(&end, nullptr);
  double radius = 0.0;
  V centre;
  const double rho1 = terms_.kappa[0] * terms_.s3[0] * terms_.d[0];
  const double rho2 = terms_.kappa[1] * terms_.s3[1] * terms_.d[1];
  const double rho3 = terms_.kappa[2] * terms_.s3[2] * terms_.d[2];
  // Code 0 keeps the points in this order and prefers the first root; the second is taken when it
  // alone has a valid size.
  const int result = zrv2_circle_three_points(terms_.q[0], rho1, terms_.q[1], rho2, end, rho3, circle_, radius, centre,
                                              0, lambda_of(circle_), zrv2_curves::kEps, sigma_);
  if (result == 0) return 0;
  if (ends.point_projects_inside(centre, terms_.half_space, nullptr) == 0) return 0;
  // Written after both tests have passed, so a rejected corner leaves an earlier find in place,
  // while a later accepted one in the same phase replaces it.
  slot& s = slots[running];
  s.found = 1;
  s.centre = centre;
  s.radius = radius;
  s.result = result;
  return 1;
}

ZRV2_c_pppa_context::ZRV2_c_pppa_context(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3)
    : circle(r1.geometry_a), curve(r3.geometry_b) {
  terms.q[0] = r1.geometry_b != nullptr ? zrv2_resolve::reference_point_of(r1.geometry_b) : V();
  terms.q[1] = r2.geometry_b != nullptr ? zrv2_resolve::reference_point_of(r2.geometry_b) : V();
  ZRV2_resolve_record* records[3] = {&r1, &r2, &r3};
  for (int i = 0; i < 3; ++i) {
    terms.d[i] = records[i]->value;
    signs_of(*records[i], terms.s3[i], terms.kappa[i]);
  }
  terms.half_space = r3.data != nullptr ? r3.data->alignment_attribute(2) : 0;
}

int ZRV2_c_pppa_context::solve_prelim(double& t) {
  ZRV2_c_pppa_data_prelim problem(curve, circle, terms, sigma_of(circle), lambda_of(circle));
  ZRV2_newtraph_1D engine(&problem);
  double root = t;
  if (zrv2_curve_placement::solve_1d(engine, curve, root, t, 2) == 0) return 0;
  // A corner circle already has its radius and centre, so it takes precedence over classifying the
  // root.
  const ZRV2_c_pppa_data_prelim::slot& kept = problem.slots[problem.kept];
  if (kept.found != 0) {
    end_centre = kept.centre;
    end_radius = kept.radius;
    end_result = kept.result;
    t = root;
    return 5;
  }
  t = root;
  const ZRV2_curve_point p(curve, root, 1, 2);
  double e, w1, w2, de, dw;
  terms.at(p, 0, e, w1, de, dw);
  terms.at(p, 1, e, w2, de, dw);
  // If W1 vanishes at the root and W2 does not, W2 E1 = 0 forces E1 = 0: point 1 then accepts any
  // radius and point 2 has to fix it.
  const bool small1 = std::fabs(w1) < kDegenerateCoefficient;
  const bool small2 = std::fabs(w2) < kDegenerateCoefficient;
  if (small1 && small2) return 4;
  if (small1) return 2;
  if (small2) return 3;
  return 1;
}

int ZRV2_c_pppa_context::solve_quotient(double& t) {
  ZRV2_c_pppa_data problem(curve, terms, sigma_of(circle), lambda_of(circle));
  ZRV2_newtraph_1D engine(&problem);
  double root = t;
  if (zrv2_curve_placement::solve_1d(engine, curve, root, t, 0) != 0) {
    t = root;
    return 1;
  }
  if (problem.degenerate_1 == 0 && problem.degenerate_2 == 0) return 0;
  t = problem.degenerate_parameter;
  if (problem.degenerate_1 != 0 && problem.degenerate_2 != 0) return 4;
  return problem.degenerate_1 != 0 ? 2 : 3;
}

// The case number is handed back unchanged, because solve() uses it to choose the point whose
// equation still gives a radius.
int ZRV2_c_pppa_context::solve_point_foot(double& t, int which) {
  ZRV2_para_point_data problem(curve, which == 3 ? terms.q[1] : terms.q[0]);
  ZRV2_newtraph_1D engine(&problem);
  double root = t;
  if (zrv2_curve_placement::solve_1d(engine, curve, root, t, 2) == 0) return 0;
  t = root;
  return which;
}

int ZRV2_c_pppa_context::solve(double t0, double& radius, V& centre, double& t) {
  if (circle == nullptr || curve == nullptr || !std::isfinite(t0)) return 0;
  double x = t0;
  int c = solve_prelim(x);
  if (c == 5) {
    radius = end_radius;
    centre = end_centre;
    t = x;
    return end_result;
  }
  if (c == 0) return 0;
  // From here c is the outcome of the second search, which can turn a 1 into 2, 3 or 4 when the
  // quotient form meets a pole.
  c = c == 1 ? solve_quotient(x) : solve_point_foot(x, c);
  if (c == 0) return 0;
  const ZRV2_curve_point p(curve, x, 1, 2);
  double e1, w1, e2, w2, de, dw;
  terms.at(p, 0, e1, w1, de, dw);
  terms.at(p, 1, e2, w2, de, dw);
  const double sigma = sigma_of(circle);
  double r = 0.0;
  // Case 2 has lost the equation of point 1 and case 3 that of point 2, so the other point gives
  // the radius; in case 1 both agree at the root. The sigma tests guard the divisions.
  if (c == 1 || c == 3) {
    if (std::fabs(w1) < sigma) return 0;
    r = -e1 / w1;
  } else if (c == 2) {
    if (std::fabs(w2) < sigma) return 0;
    r = -e2 / w2;
  } else {
    // Neither point determines the radius, so the circle keeps its current one.
    r = circle->circle_radius(1);
  }
  if (!zrv2_is_positive_size(circle, r)) return 0;
  const V n = terms.normal(p);
  radius = r;
  centre = add(p.point, mul(terms.s3[2] * terms.d[2] + terms.kappa[2] * r, n));
  t = x;
  return 2;
}

int ZRV2_resolve_record::place_circle_by_points_and_curve(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2,
                                                          ZRV2_resolve_record& r3, ZRV2_transform_2d& x) {
  ZRV2_geometry* const circle = r1.geometry_a;
  ZRV2_geometry* const curve = r3.geometry_b;
  if (circle == nullptr || curve == nullptr || r1.geometry_b == nullptr || r2.geometry_b == nullptr ||
      r2.geometry_a != circle || r3.geometry_a != circle || r3.data == nullptr)
    return 0;
  if (!std::isfinite(r1.value) || !std::isfinite(r2.value) || !std::isfinite(r3.value)) return 0;
  double t0 = 0.0;
  if (zrv2_help_parameter_of(t0, curve, r3.data, circle) == 0 || !std::isfinite(t0)) return 0;
  ZRV2_c_pppa_context context(r1, r2, r3);
  double radius = 0.0, t = t0;
  V centre;
  const int result = context.solve(t0, radius, centre, t);
  if (result == 0) return 0;
  // The transform takes changes, not positions: a reference point at (1, 1) and a solved centre
  // (4, 5) give a shift of (3, 4). The parameter is written last, so no early return reaches that
  // write.
  x.translate(sub(centre, zrv2_resolve::reference_point_of(circle)));
  x.add_radius_change(radius - circle->circle_radius(1), zrv2_curves::kEps);
  zrv2_curve_placement::write_parameter(r3.data, curve, t);
  return result;
}

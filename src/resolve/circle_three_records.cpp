// A circle of free size placed at distances from three references: three points, two points and a
// line, a point and two lines, three lines. Each resolver builds the solution circle that the
// recorded code names, so that the circle keeps the configuration it was drawn in (an inscribed
// circle stays inscribed, a circle through three points keeps its root).

#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/measure.h"
#include "interface/tolerances.h"
#include "resolve/circle_codes.h"
#include "resolve/circle_point_line_centre.h"
#include "resolve/circle_three_points.h"
#include "resolve/circle_three_terms.h"
#include "resolve/configuration_queries.h"
#include "resolve/placement_access.h"
#include "resolve/polynomial_roots.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve/size_tests.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_config;

namespace {

using R = ZRV2_resolve_record;

using Tol = zrv2_placement::Tolerances;
using zrv2_placement::tolerances_of;

bool finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The three records share one circle A and each runs to a B of the reference class asked (0
// point-like, 1 line).
bool usable(ZRV2_geometry* a, const R& r, int reference_class) {
  return r.geometry_a == a && r.geometry_b != nullptr && r.geometry_b->reference_kind() == reference_class &&
         std::isfinite(r.value);
}

bool explicit_signs(const R& r) { return zrv2_dimension_signs_given(&r) != 0; }
bool aligned_or_bare(const R& r) { return r.data == nullptr || r.data->test_flag(R::kNegativeSide); }

// The signed offset of the value from B by the record's decoded alignment.
double plain_offset(const R& r, double value) {
  return zrv2_signed_circle_offset(r.geometry_b, value, static_cast<int>(r.help_point_flags), r.a_first);
}

// The same, read by the explicit signs where the dimension gives them: |s|, negated on the aligned
// side.
double explicit_offset(const R& r, double value) {
  const double s = plain_offset(r, value);
  if (!explicit_signs(r)) return s;
  return aligned_or_bare(r) ? -std::fabs(s) : std::fabs(s);
}

// A's current signed distance from B puts B on the far side of the circle.
bool far_side(ZRV2_geometry* a, const R& r) {
  return !explicit_signs(r) &&
         a->circle_signed_distance(r.geometry_b, static_cast<int>(r.help_point_flags), r.a_first) < -radius(a);
}

// The line's unit direction by the sign rule: reversed on the aligned side with explicit signs, else
// for the right half space.
V signed_direction(const R& r) {
  V w = unit(line_dir(r.geometry_b));
  bool reverse = false;
  if (explicit_signs(r)) reverse = aligned_or_bare(r);
  else reverse = r.data != nullptr && r.data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT;
  return reverse ? mul(w, -1.0) : w;
}

// The direction of a line a point-like reference shares the circle with: the sign rule, then turned
// round when the line lies on the far side.
V oriented_direction(ZRV2_geometry* a, const R& r) {
  const V w = signed_direction(r);
  return far_side(a, r) ? mul(w, -1.0) : w;
}

int move_circle(ZRV2_geometry* a, const V& centre_to, double radius_to, double eps, ZRV2_transform_2d& t) {
  t.translate(sub(centre_to, centre(a)));
  t.add_radius_change(radius_to - radius(a), eps);
  return 1;
}

// P off the line at h from its foot F, n towards P, and Q beside P's normal: the centre
// F + x w + y n lies on the parabola y = (x^2 + h^2) / (2 h) (as far from P as from the line) and
// |centre - Q| = d turns into the quartic
// x^4 + (6 h^2 - 4 h qn) x^2 - 8 h^2 qx x + h^4 - 4 h^3 qn + 4 h^2 (qn^2 + qx^2 - d^2) = 0,
// (qx, qn) the place of Q in that frame, solved in x / h. Of the real centres those on the sides the
// code names (right of Q's line along w, P ahead of the centre along w, each within lambda of the
// crossing) are kept and the one nearest the current centre placed: 2 when the quartic has two real
// centres or more, 1 with one, 0 when none keeps the code.
int place_off_normal(ZRV2_geometry* a, const V& p, const V& foot, const V& w, const V& n, double h, const V& q,
                     double d, bool right_of_q, bool p_ahead, const Tol& tol, ZRV2_transform_2d& t) {
  const double qx = dot(sub(q, foot), w) / h;
  const double qn = dot(sub(q, foot), n) / h;
  const double dd = d / h;
  double xs[4];
  const int count =
      zrv2_solve_quartic(xs, 0.0, 6.0 - 4.0 * qn, -8.0 * qx, 1.0 - 4.0 * qn + 4.0 * (qn * qn + qx * qx - dd * dd),
                         tol.relative, tol.relative);
  // f(x) = |(x, y(x)) - (qx, qn)|^2 - dd^2 and its slope, to polish each root.
  auto f = [&](double x, double& slope) {
    const double y = 0.5 * (x * x + 1.0);
    slope = 2.0 * (x - qx) + 2.0 * (y - qn) * x;
    return (x - qx) * (x - qx) + (y - qn) * (y - qn) - dd * dd;
  };
  const V o = centre(a);
  const V pa = p;
  int real = 0;
  int pick = -1;
  V at[4];
  double radii[4];
  for (int i = 0; i < count; ++i) {
    double x = xs[i];
    for (int k = 0; k < 3; ++k) {
      double slope = 0.0;
      const double v = f(x, slope);
      if (!(std::fabs(slope) > tol.relative)) break;
      x -= v / slope;
    }
    const double y = 0.5 * (x * x + 1.0);
    at[i] = add(foot, add(mul(w, x * h), mul(n, y * h)));
    radii[i] = y * h;
    if (!finite(at[i]) || !(std::fabs(dist(at[i], q) - d) < tol.linear) || !zrv2_is_positive_size(a, radii[i]))
      continue;
    bool repeated = false;
    for (int j = 0; j < i; ++j) repeated = repeated || dist(at[j], at[i]) < tol.linear;
    if (repeated) continue;
    ++real;
    const double across = side(at[i], q, w);
    const double along = dot(sub(pa, at[i]), w);
    if (right_of_q ? across < -tol.linear : across > tol.linear) continue;
    if (p_ahead ? along < -tol.linear : along > tol.linear) continue;
    if (pick < 0 || dist(at[i], o) < dist(at[pick], o)) pick = i;
  }
  if (pick < 0) return 0;
  move_circle(a, at[pick], radii[pick], tol.relative, t);
  return real >= 2 ? 2 : 1;
}

}  // namespace

int ZRV2_resolve_record::place_circle_ppp(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                          ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 0) || !usable(a, r2, 0) || !usable(a, r3, 0)) return 0;
  const Tol tol = tolerances_of(a);
  const R* const r[3] = {this, &r2, &r3};
  V p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = ref(r[i]->geometry_b);
    if (!finite(p[i])) return 0;
  }
  if (dist(p[0], p[1]) < tol.linear || dist(p[0], p[2]) < tol.linear || dist(p[1], p[2]) < tol.linear) return 0;
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = explicit_offset(*r[i], r[i]->value);
  if (std::fabs(cross(unit(sub(p[0], p[1])), unit(sub(p[0], p[2])))) < tol.angular) {
    // Collinear points fix no circle: the current one stands when it already holds every value.
    for (int i = 0; i < 3; ++i) {
      const double now =
          a->circle_signed_distance(r[i]->geometry_b, static_cast<int>(r[i]->help_point_flags), r[i]->a_first);
      if (!(std::fabs(now - s[i]) < tol.linear)) return 0;
    }
    return 1;
  }
  double new_radius = 0.0;
  V new_centre;
  const int result = zrv2_circle_three_points(p[0], s[0], p[1], s[1], p[2], s[2], a, new_radius, new_centre,
                                              code < 0 ? 0 : code, tol.linear, tol.relative, tol.size);
  if (result == 0) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return result;
}

int ZRV2_resolve_record::place_circle_ppl(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                          ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 0) || !usable(a, r2, 0) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const V p1 = ref(geometry_b);
  const V p2 = ref(r2.geometry_b);
  const V l = line_pt(r3.geometry_b);
  const double rho1 = explicit_offset(*this, value);
  const double rho2 = explicit_offset(r2, r2.value);
  const double g = plain_offset(r3, r3.value);
  const V w = oriented_direction(a, r3);
  if (!finite(p1) || !finite(p2) || !finite(l)) return 0;
  const V q = sub(p1, p2);
  const double h = dot(q, q);
  if (h < tol.linear * tol.linear) return 0;
  const zrv2_circle_terms::ppl_terms k = zrv2_circle_terms::make_ppl(p1, rho1, p2, rho2, l, w, g);
  if (std::fabs(k.F) < tol.linear) return 0;
  double e_delta = 0.0, e_mc = 0.0, e_lc = 0.0;
  zrv2_circle_terms::ppl_errors(p1, rho1, p2, rho2, l, w, g, tol.size, k, e_delta, e_mc, e_lc);
  if (k.delta < -e_delta) return 0;
  const double root = k.delta < e_delta ? 0.0 : std::sqrt(k.delta);
  double tau1 = 0.0, tau2 = 0.0;
  if (e_lc > std::fabs(k.Lc)) {
    // The quadratic fell to a linear equation: one root.
    if (e_mc > std::fabs(k.Mc)) return 0;
    tau1 = tau2 = -k.I / (2.0 * k.Mc);
  } else {
    tau1 = (-k.Mc - root) / k.Lc;
    tau2 = (root - k.Mc) / k.Lc;
  }
  if (k.F < 0.0) std::swap(tau1, tau2);
  if ((code & kCircleCodeLinearCase) != 0) {
    const double now = cross(sub(centre(a), p1), q) / h;
    if (std::fabs(tau1 - now) < std::fabs(tau2 - now)) std::swap(tau1, tau2);
  }
  // Code 1 is the root the classifier names first (the current centre nearer it), code 2 the other:
  // read as bit 1 naming tau2, a circle classified 1 would be placed on the other solution.
  const double tau = (code & 3) == 2 ? tau2 : tau1;
  const double half_sum = 0.5 * (rho1 + rho2);
  const double new_radius = (k.G + tau * k.c) / k.F - half_sum;
  if (!zrv2_is_positive_size(a, new_radius)) return 0;
  const double delta_rho = rho2 - rho1;
  const V new_centre = add(add(mid(p1, p2), mul(q, (new_radius + half_sum) * delta_rho / h)), mul(perp(q), tau));
  if (!finite(new_centre)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return 2;
}

int ZRV2_resolve_record::place_circle_pll(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                          ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 0) || !usable(a, r2, 1) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const V p = ref(geometry_b);
  if (!finite(p)) return 0;
  const double d = explicit_offset(*this, std::fabs(value));
  const bool on_positive = value >= -tol.linear;
  const double g = plain_offset(r2, r2.value);
  const double h = plain_offset(r3, r3.value);
  const V w2 = oriented_direction(a, r2);
  const V w3 = oriented_direction(a, r3);
  zrv2_circle_terms::pll_solution s;
  if (!zrv2_circle_terms::solve_pll(p, d, line_pt(r2.geometry_b), w2, g, line_pt(r3.geometry_b), w3, h, tol.angular,
                                    tol.linear, s))
    return 0;
  const int selector = on_positive ? code - 1 : 2 - code;
  const int pick = selector != 0 ? 0 : 1;
  if (!zrv2_is_positive_size(a, s.radius[pick])) return 0;
  move_circle(a, s.centre[pick], s.radius[pick], tol.relative, t);
  return s.replaced ? 1 : 2;
}

int ZRV2_resolve_record::place_circle_lll(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 1) || !usable(a, r2, 1) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const R* const r[3] = {this, &r2, &r3};
  V l[3], w[3];
  double k[3], e[3];
  V m(0.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    l[i] = line_pt(r[i]->geometry_b);
    w[i] = signed_direction(*r[i]);
    if (!finite(l[i]) || !finite(w[i])) return 0;
    k[i] = explicit_signs(*r[i]) || !far_side(a, *r[i]) ? 1.0 : -1.0;
    m = add(m, mul(l[i], 1.0 / 3.0));
  }
  const double big_m = cross(w[1], w[2]);
  const double big_p = cross(w[2], w[0]);
  const double big_n = cross(w[0], w[1]);
  const double det = k[0] * big_m + k[1] * big_p + k[2] * big_n;
  if (std::fabs(det) < tol.angular) return 0;
  for (int i = 0; i < 3; ++i) e[i] = cross(sub(l[i], m), w[i]) + k[i] * plain_offset(*r[i], r[i]->value);
  const double new_radius = -(e[0] * big_m + e[1] * big_p + e[2] * big_n) / det;
  if (!zrv2_is_positive_size(a, new_radius)) return 0;
  for (int i = 0; i < 3; ++i) e[i] += k[i] * new_radius;
  // The centre from the two lines that cross most steeply.
  int ia = 2;
  int ib = 0;
  if (std::fabs(big_n) > std::fabs(big_m) && std::fabs(big_n) > std::fabs(big_p)) {
    ia = 0;
    ib = 1;
  } else if (!(std::fabs(big_n) > std::fabs(big_m)) && std::fabs(big_m) > std::fabs(big_p)) {
    ia = 1;
    ib = 2;
  }
  const double den = cross(w[ia], w[ib]);
  const V x = mul(sub(mul(w[ia], e[ib]), mul(w[ib], e[ia])), 1.0 / den);
  const V new_centre = add(x, m);
  if (!finite(new_centre)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return 2;
}

int ZRV2_resolve_record::place_circle_pp_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                                ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 0) || !usable(a, r2, 0) || !usable(a, r3, 0)) return 0;
  const Tol tol = tolerances_of(a);
  // The circle passes through both points.
  if (!(std::fabs(explicit_offset(*this, value)) < tol.linear) ||
      !(std::fabs(explicit_offset(r2, r2.value)) < tol.linear))
    return 0;
  const V p1 = ref(geometry_b);
  const V p2 = ref(r2.geometry_b);
  const V q = ref(r3.geometry_b);
  const V o = centre(a);
  const double mu = std::fabs(r3.value);
  if (!finite(p1) || !finite(p2) || !finite(q)) return 0;
  const V chord = sub(p1, p2);
  V new_centre;
  int result = 2;
  if (len(chord) < tol.linear) {
    // One point: the centre on the line from Q through it, on the current centre's side of Q.
    V along = sub(mid(p1, p2), q);
    if (len(along) < tol.linear) along = sub(o, q);
    along = len(along) < tol.linear ? V(1.0, 0.0) : unit(along);
    const double sense = dot(sub(o, q), along) < 0.0 ? -1.0 : 1.0;
    new_centre = add(q, mul(along, sense * mu));
    result = 1;
  } else {
    // On the perpendicular bisector M + tau n at mu from Q.
    const V m = mid(p1, p2);
    const V n = unit(perp(chord));
    const double b = dot(sub(m, q), n);
    const double apart = std::fabs(dot(sub(m, q), unit(chord)));  // the bisector's distance from Q
    V at[2];
    if (std::fabs(mu - apart) <= tol.linear) {
      at[0] = at[1] = add(m, mul(n, -b));
      result = 1;
    } else if (mu > apart) {
      const double root = std::sqrt(std::fmax(mu * mu - apart * apart, 0.0));
      at[0] = add(m, mul(n, -b + root));
      at[1] = add(m, mul(n, -b - root));
    } else {
      return 0;
    }
    // The selector: 1 the position with cross(centre - Q, P1 - P2) < 0, 0 the other, -1 the current
    // centre's side.
    const int selector = code == 0 ? -1 : (r3.value < 0.0 ? 2 - code : code - 1);
    const bool want_negative = selector > 0 || (selector < 0 && cross(sub(o, q), chord) < 0.0);
    new_centre = (cross(sub(at[0], q), chord) < 0.0) == want_negative ? at[0] : at[1];
  }
  const double new_radius = dist(new_centre, p1);
  if (!finite(new_centre) || !zrv2_is_positive_size(a, new_radius)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return result;
}

int ZRV2_resolve_record::place_circle_ll_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                                ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 1) || !usable(a, r2, 1) || !usable(a, r3, 0)) return 0;
  const Tol tol = tolerances_of(a);
  const V l1 = line_pt(geometry_b);
  const V l2 = line_pt(r2.geometry_b);
  const V w1 = oriented_direction(a, *this);
  const V w2 = oriented_direction(a, r2);
  const double s1 = plain_offset(*this, value);
  const double s2 = plain_offset(r2, r2.value);
  const V q = ref(r3.geometry_b);
  const double mu = r3.value;
  if (!finite(l1) || !finite(l2) || !finite(q)) return 0;
  const int selector = mu >= 0.0 ? code - 1 : 2 - code;
  const double k = cross(w1, w2);
  V new_centre;
  double new_radius = 0.0;
  int result = 2;
  if (std::fabs(k) < tol.angular) {
    // Parallel lines hold the circle between them only when they face each other.
    if (dot(w1, w2) > 0.0) return 0;
    new_radius = (cross(sub(l2, l1), w1) - s1 - s2) / 2.0;
    if (!zrv2_is_positive_size(a, new_radius)) return 0;
    // The midline cross(X - L1, w1) = R + s1 and its foot F from Q.
    const V n = perp(w1);  // cross(v, w1) = v . perp(w1)
    const double off = new_radius + s1 - dot(sub(q, l1), n);
    const V foot = add(q, mul(n, off));
    const double along2 = mu * mu - off * off;
    const double lambda2 = tol.linear * tol.linear;
    if (along2 < -lambda2) return 0;
    const double along = along2 <= lambda2 ? 0.0 : std::sqrt(along2);
    // Selector 1: the position ahead of Q along the first line's direction.
    new_centre = add(foot, mul(w1, selector != 0 ? along : -along));
    result = std::fabs(k) > tol.relative ? 1 : 2;
  } else {
    // cross(X, w_i) = R + e_i gives X = X0 + R X1 on the bisector; |X - Q| = |mu| is quadratic in R.
    const double e1 = s1 + cross(l1, w1);
    const double e2 = s2 + cross(l2, w2);
    const V x0 = mul(sub(mul(w1, e2), mul(w2, e1)), 1.0 / k);
    const V x1 = mul(sub(w1, w2), 1.0 / k);
    const V d0 = sub(x0, q);
    const double qa = dot(x1, x1), qb = 2.0 * dot(d0, x1), qc = dot(d0, d0) - mu * mu;
    const double lambda2 = tol.linear * tol.linear;
    double roots[2] = {0.0, 0.0};
    int count = 0;
    if (std::fabs(qa) < lambda2) {
      if (std::fabs(qb) < tol.linear) return 0;
      roots[0] = roots[1] = -qc / qb;
      count = 1;
    } else {
      const double disc = qb * qb - 4.0 * qa * qc;
      if (std::fabs(disc) < lambda2) {
        roots[0] = roots[1] = -qb / (2.0 * qa);
        count = 1;
      } else if (disc < 0.0) {
        return 0;
      } else {
        const double root = std::sqrt(disc);
        roots[0] = (-qb - root) / (2.0 * qa);
        roots[1] = (-qb + root) / (2.0 * qa);
        if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
        count = 2;
      }
    }
    new_radius = roots[selector != 0 ? 1 : 0];
    if (!zrv2_is_positive_size(a, new_radius)) return 0;
    new_centre = add(x0, mul(x1, new_radius));
    result = count == 2 ? 2 : 1;
  }
  if (!finite(new_centre)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return result;
}

int ZRV2_resolve_record::place_circle_projected_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                                       ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = geometry_a;
  if (a == nullptr || !a_is_circle() || !usable(a, *this, 1) || !usable(a, r2, 1) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const V w1 = signed_direction(*this);
  const V w2 = signed_direction(r2);
  const double k1 = explicit_signs(*this) || !far_side(a, *this) ? 1.0 : -1.0;
  const double k2 = explicit_signs(r2) || !far_side(a, r2) ? 1.0 : -1.0;
  const double s1 = plain_offset(*this, value);
  const double s2 = plain_offset(r2, r2.value);
  V w3 = unit(line_dir(r3.geometry_b));
  if (r3.data != nullptr && r3.data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT) w3 = mul(w3, -1.0);
  const double d = r3.value;
  // Every position relative to the foot of the current centre on the centre record's line.
  const V l3 = line_pt(r3.geometry_b);
  const V o = centre(a);
  const V p0 = add(l3, mul(w3, dot(sub(o, l3), w3)));
  const V l1 = sub(line_pt(geometry_b), p0);
  const V l2 = sub(line_pt(r2.geometry_b), p0);
  if (!finite(l1) || !finite(l2) || !finite(p0)) return 0;
  const double big_g = cross(l1, w1) + k1 * s1;
  const double big_i = cross(l2, w2) + k2 * s2;
  const double big_k = cross(sub(l3, p0), w3) + d;
  const double kappa = k1 * k2;
  const V along = sub(w1, mul(w2, kappa));
  const double n = cross(w3, along);
  V x;
  double new_radius = 0.0;
  int result = 2;
  if (std::fabs(n) > tol.angular) {
    x = mul(sub(mul(w3, big_g - kappa * big_i), mul(along, big_k)), 1.0 / n);
    new_radius = k1 * (cross(x, w1) - big_g);
    if (!zrv2_is_positive_size(a, new_radius)) return 0;
  } else {
    // The centre's line runs along both lines' bisector: the radii the two lines ask must agree.
    x = mul(perp(w3), d);
    const double ra = k1 * cross(sub(x, l1), w1) - s1;
    const double rb = k2 * cross(sub(x, l2), w2) - s2;
    if (!zrv2_is_positive_size(a, ra) || !zrv2_is_positive_size(a, rb) || !(std::fabs(ra - rb) < tol.linear)) return 0;
    new_radius = 0.5 * (ra + rb);
    result = 1;
  }
  const V new_centre = add(p0, x);
  if (!finite(new_centre)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return result;
}

int zrv2_classify_circle_pl_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre) {
  return zrv2_circle_code_centre_point_line(&point, &line, &centre);
}

int zrv2_place_circle_pl_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (a == nullptr || !r1.a_is_circle() || !usable(a, r1, 0) || !usable(a, r2, 1) || !usable(a, r3, 0)) return 0;
  const Tol tol = tolerances_of(a);
  // The circle passes through P and touches the line.
  if (!(std::fabs(explicit_offset(r1, r1.value)) < tol.linear) ||
      !(std::fabs(explicit_offset(r2, r2.value)) < tol.linear))
    return 0;
  if (code <= 0) code = zrv2_classify_circle_pl_centre(r1, r2, r3);
  if (code <= 0) return 0;
  const V p = ref(r1.geometry_b);
  const V l = line_pt(r2.geometry_b);
  const V w = unit(line_dir(r2.geometry_b));
  const V q = ref(r3.geometry_b);
  const V o = centre(a);
  const double d = std::fabs(r3.value);
  if (!finite(p) || !finite(l) || !finite(w) || !finite(q) || !(len(w) > 0.5)) return 0;
  // Bit 0 of code - 1: the centre right of the line through Q along w; bit 1: P ahead of the centre along w.
  const bool right_of_q = ((code - 1) & 1) != 0;
  const bool p_ahead = ((code - 1) & 2) != 0;
  // The side of the line the half-space attribute asks (+1 right, -1 left, 0 either).
  const int attribute = r2.data != nullptr ? r2.data->alignment_attribute(2) : 0;
  const int line_side = attribute == ZRV_HALF_SPACE_RIGHT ? 1 : attribute == ZRV_HALF_SPACE_LEFT ? -1 : 0;
  // How far a centre lies on the wrong side of either rule (0 when it keeps both).
  auto wrong_by = [&](const V& x) {
    const double s = side(x, q, w);
    double off = right_of_q ? std::fmax(0.0, -s) : std::fmax(0.0, s);
    if (line_side != 0) off = std::fmax(off, std::fmax(0.0, -line_side * side(x, l, w)));
    return off;
  };
  const double lambda2 = tol.linear * tol.linear;
  const V foot = add(l, mul(w, dot(sub(p, l), w)));
  const double h = dist(p, foot);
  V new_centre;
  double new_radius = -1.0;
  int result = 1;
  if (h < tol.linear) {
    // P on the line: the centre on its normal through P at |d| from Q.
    const V n = unit(perp(w));
    const double b = dot(sub(p, q), n);
    const double disc = b * b - (dot(sub(p, q), sub(p, q)) - d * d);
    if (disc < -lambda2) return 0;
    const double root = std::fabs(disc) <= lambda2 ? 0.0 : std::sqrt(disc);
    const V first = add(p, mul(n, -b - root));
    const V second = add(p, mul(n, -b + root));
    new_centre = wrong_by(first) > 0.0 ? second : first;
    new_radius = wrong_by(new_centre) > tol.linear ? -1.0 : dist(new_centre, p);
  } else {
    // P off the line: only Q on the normal through P is solved. With F the foot of P, n towards P and
    // the centre F + x w + y n: x^2 = 2 h y - h^2 (as far from P as from the line) and
    // |centre - Q| = d give y^2 + 2 (h - q) y + q^2 - h^2 - d^2 = 0, q = (Q - F) . n.
    const V n = mul(sub(p, foot), 1.0 / h);
    // The circle lies on P's side of the line, which the attribute must allow.
    if (line_side != 0 && line_side * side(p, l, w) < 0.0) return 0;
    // Q beside P's normal is solved too, not refused: refused, the circle would go to the
    // nearest-circle fit, which does not read the code.
    if (!(std::fabs(dot(sub(p, q), w)) < tol.linear))
      return place_off_normal(a, p, foot, w, n, h, q, d, right_of_q, p_ahead, tol, t);
    const double qn = dot(sub(q, foot), n);
    const double disc = 2.0 * h * h - 2.0 * h * qn + d * d;
    if (disc < -lambda2) return 0;
    const double root = std::fabs(disc) <= lambda2 ? 0.0 : std::sqrt(disc);
    const double ys[2] = {qn - h - root, qn - h + root};
    V at[2];
    bool real[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      const double x2 = 2.0 * h * ys[i] - h * h;
      if (!(ys[i] > 0.0) || x2 < -lambda2) continue;
      const double x = std::sqrt(std::fmax(x2, 0.0));
      at[i] = add(foot, add(mul(w, p_ahead ? -x : x), mul(n, ys[i])));
      real[i] = finite(at[i]);
    }
    if (!real[0] && !real[1]) return 0;
    int pick = real[0] ? 0 : 1;
    if (real[0] && real[1] && root > 0.0) {
      result = 2;
      const bool keeps0 = wrong_by(at[0]) == 0.0, keeps1 = wrong_by(at[1]) == 0.0;
      if (keeps0 != keeps1) pick = keeps0 ? 0 : 1;
      else pick = dist(at[1], o) < dist(at[0], o) ? 1 : 0;
    }
    new_centre = at[pick];
    new_radius = ys[pick];
  }
  if (!finite(new_centre) || !zrv2_is_positive_size(a, new_radius)) return 0;
  move_circle(a, new_centre, new_radius, tol.relative, t);
  return result;
}

namespace {

// The line of centres of a centre record held at its value from a line: cross(X - L, u) = e, u the
// line's unit direction, on the side the code's bit 0 names (set: the negative side), at |value|.
// The code names the side the circle was drawn on, so the value's sign adds nothing. False when the
// line has no direction.
bool centre_line_of(const R& r, int code, V& base, V& u) {
  const V l = line_pt(r.geometry_b);
  u = unit(line_dir(r.geometry_b));
  if (!finite(l) || !finite(u) || !(len(u) > 0.5)) return false;
  const double e = ((code - 1) & 1) != 0 ? -std::fabs(r.value) : std::fabs(r.value);
  base = add(l, mul(perp(u), e));  // cross(perp(u), u) = 1
  return finite(base);
}

// Of the candidate centres `at[0..n)`, the ones whose position along u from `from` lies on the side
// bit 1 of code - 1 names (set: ahead), within lambda of the crossing; of two, the one nearer o.
// -1 when none does.
int pick_along(const V* at, const bool* ok, int n, const V& from, const V& u, int code, const V& o, double lambda) {
  const bool ahead = ((code - 1) & 2) != 0;
  int pick = -1;
  for (int i = 0; i < n; ++i) {
    if (!ok[i]) continue;
    const double along = dot(sub(at[i], from), u);
    if (ahead ? along < -lambda : along > lambda) continue;
    if (pick < 0 || dist(at[i], o) < dist(at[pick], o)) pick = i;
  }
  return pick;
}

}  // namespace

int zrv2_place_circle_ppl_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                 ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (a == nullptr || !r1.a_is_circle() || !usable(a, r1, 0) || !usable(a, r2, 0) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const V p1 = ref(r1.geometry_b);
  const V p2 = ref(r2.geometry_b);
  if (!finite(p1) || !finite(p2)) return 0;
  const double chord = dist(p1, p2);
  // One point on the circle and the centre on a line leave the circle free along that line.
  if (chord < tol.linear) return 0;
  if (code <= 0) code = zrv2_circle_code_centre_line_two_points(&r1, &r2, &r3);
  if (code <= 0) return 0;
  V base, u;
  if (!centre_line_of(r3, code, base, u)) return 0;
  const double rho1 = explicit_offset(r1, r1.value);
  const double rho2 = explicit_offset(r2, r2.value);
  // X = B + s u with |X - P1| - |X - P2| = delta. Squared once, |X - P1|^2 - |X - P2|^2 - delta^2 =
  // 2 delta |X - P2| is linear on its left; squared again, a quadratic in s (scaled by the chord so
  // that its coefficients are of one size).
  const double delta = rho1 - rho2;
  const V a1 = sub(base, p1), a2 = sub(base, p2);
  const double c0 = (dot(a1, a1) - dot(a2, a2) - delta * delta) / chord;
  const double c1 = 2.0 * dot(sub(p2, p1), u) / chord;
  double roots[2] = {0.0, 0.0};
  int n = 0;
  if (std::fabs(delta) < tol.linear) {
    // The centre on the points' perpendicular bisector: one crossing, none when it runs along the line.
    if (std::fabs(c1) < 2.0 * tol.angular) return 0;
    roots[0] = -c0 / c1;
    n = 1;
  } else {
    const double k = 2.0 * delta / chord;
    n = zrv2_solve_quadratic(roots, c1 * c1 - k * k, 2.0 * (c0 * c1 - k * k * dot(a2, u)),
                             c0 * c0 - k * k * dot(a2, a2), tol.relative);
  }
  V at[2];
  bool ok[2] = {false, false};
  double radii[2] = {0.0, 0.0};
  int real = 0;
  for (int i = 0; i < n; ++i) {
    at[i] = add(base, mul(u, roots[i]));
    radii[i] = dist(at[i], p1) - rho1;
    // Squaring let in the centres of the other branch; the radius must have a size.
    ok[i] = finite(at[i]) && std::fabs(dist(at[i], p2) - rho2 - radii[i]) < tol.linear &&
            zrv2_is_positive_size(a, radii[i]);
    real += ok[i] ? 1 : 0;
  }
  const int pick = pick_along(at, ok, n, mid(p1, p2), u, code, centre(a), tol.linear);
  if (pick < 0) return 0;
  move_circle(a, at[pick], radii[pick], tol.relative, t);
  // A circle through both points has one centre on the line, no degenerate case.
  return real == 2 || std::fabs(delta) < tol.linear ? 2 : 1;
}

int zrv2_place_circle_pll_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                 ZRV2_transform_2d& t) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (a == nullptr || !r1.a_is_circle() || !usable(a, r1, 0) || !usable(a, r2, 1) || !usable(a, r3, 1)) return 0;
  const Tol tol = tolerances_of(a);
  const V p = ref(r1.geometry_b);
  const V l = line_pt(r2.geometry_b);
  if (!finite(p) || !finite(l)) return 0;
  if (code <= 0) code = zrv2_circle_code_centre_line_point_line(&r1, &r2, &r3);
  if (code <= 0) return 0;
  V base, u;
  if (!centre_line_of(r3, code, base, u)) return 0;
  const double rho = explicit_offset(r1, r1.value);
  const double g = plain_offset(r2, r2.value);
  const V w = oriented_direction(a, r2);
  // X = B + s u with |X - P| - rho = cross(X - L, w) - g = R: |X - P| = a0 + b0 s, squared a quadratic
  // in s, its roots ordered as the code's bit 1 reads them (set: the larger).
  const double a0 = cross(sub(base, l), w) - g + rho;
  const double b0 = cross(u, w);
  const V bp = sub(base, p);
  double roots[2] = {0.0, 0.0};
  const int n =
      zrv2_solve_quadratic(roots, 1.0 - b0 * b0, 2.0 * (dot(bp, u) - a0 * b0), dot(bp, bp) - a0 * a0, tol.relative);
  if (n <= 0) return 0;
  const double s = n == 2 && ((code - 1) & 2) != 0 ? roots[1] : roots[0];
  const V x = add(base, mul(u, s));
  const double new_radius = cross(sub(x, l), w) - g;
  // A root of the squared equation with the circle on the other side of the line holds nothing.
  if (!finite(x) || !(std::fabs(dist(x, p) - rho - new_radius) < tol.linear) || !zrv2_is_positive_size(a, new_radius))
    return 0;
  move_circle(a, x, new_radius, tol.relative, t);
  return n == 2 ? 2 : 1;
}

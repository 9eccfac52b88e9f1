// Code leaves of curve placement problems that the solution codes route to: the codes of a circle
// placed by three records (contacts and centre records) and the equal-relative-transform codes.
//
// A triple code names the solution circle on which the current circle lies. The classifiers work
// from the current positions alone: each reference is taken at the distance it now has from the
// circle (for a point |O - P| - r, for a line the distance of the circle from it measured towards
// the centre), so the current circle is always one of the candidate solutions and the code says
// which. -1 answers a degenerate configuration (coincident points, parallel lines, no real
// candidate), which callers take as "no code".
#include <cmath>
#include <cstdint>

#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/circle_codes.h"
#include "resolve/circle_three_points.h"
#include "resolve/circle_three_terms.h"
#include "resolve/placement_access.h"
#include "resolve/polynomial_roots.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using R = ZRV2_resolve_record;
using namespace zrv2_placement;

namespace {

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::length;
using zrv2_vec::perp;

bool usable(const R* r) { return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr; }
bool finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The circle every record moves, with its current centre and radius.
struct Circle {
  ZRV2_geometry* g = nullptr;
  V centre;
  double radius = 0.0;
  Tolerances tol;
};

bool circle_of(const R* r, Circle& c) {
  if (!usable(r) || !r->a_is_circle()) return false;
  c.g = r->geometry_a;
  c.centre = ref_point(c.g);
  c.radius = c.g->circle_radius(1);
  c.tol = tolerances_of(c.g);
  return finite(c.centre) && std::isfinite(c.radius);
}

bool point_of(const R* r, V& p) {
  if (!usable(r) || r->geometry_b->reference_kind() != 0) return false;
  p = ref_point(r->geometry_b);
  return finite(p);
}

// A line reference oriented so that the circle's centre lies on its positive side
// (cross(O - L, w) >= 0), and the circle's current distance from it along that side.
struct Line {
  V point;
  V dir;
  double offset = 0.0;
};

bool line_of(const R* r, const Circle& c, Line& l) {
  if (!usable(r) || r->geometry_b->reference_kind() != 1) return false;
  l.point = line_point_of(r->geometry_b);
  l.dir = line_direction_of(r->geometry_b);
  if (!finite(l.point) || !finite(l.dir) || !(length(l.dir) > 0.5)) return false;
  double side = cross(minus(c.centre, l.point), l.dir);
  if (side < 0.0) {
    l.dir = times(-1.0, l.dir);
    side = -side;
  }
  l.offset = side - c.radius;
  return true;
}

// The target value of a centre record: the dimension's value when it has data, else the record's.
double centre_value(const R* r, const Circle& c) {
  if (r->data != nullptr) return r->data->value(c.g->context);
  return r->value;
}

// ---- Centre on a line ----

// The line of centres: the parallel to the centre record's line through the current centre (the
// centre's own distance from that line), as base point B (the centre) and unit direction u, plus the
// side bit (1 when the centre is on the negative side of the reference line as given).
bool centre_line(const R* centre, const Circle& c, V& base, V& u, int& side_bit) {
  if (!usable(centre) || centre->geometry_b->reference_kind() != 1) return false;
  const V l = line_point_of(centre->geometry_b);
  u = line_direction_of(centre->geometry_b);
  if (!finite(l) || !(length(u) > 0.5)) return false;
  const double s = cross(minus(c.centre, l), u);
  side_bit = s < 0.0 ? 1 : 0;
  base = c.centre;
  return true;
}

// Which of the roots of a x^2 + b x + c = 0 the value x0 is nearer to: 0 the smaller, 1 the larger;
// -1 without a real root.
int nearer_root(double a, double b, double c, double x0, double tol) {
  double roots[2] = {0.0, 0.0};
  const int n = zrv2_solve_quadratic(roots, a, b, c, tol);
  if (n <= 0) return -1;
  if (n == 1) return 0;
  return std::fabs(x0 - roots[1]) < std::fabs(x0 - roots[0]) ? 1 : 0;
}

}  // namespace

// Three points. The order code names the point whose equation the others are taken from (by the
// points' heights relative to the centre, so that the two linear equations stay well apart): 0 when
// |y2 - y3| >= |y3 - y1|, else 4 when |y1 - y2| > |y3 - y1|, else 2; bit 1 is added when the circle's
// radius is the second root of the quadratic formed in that order from its current signed distances,
// and that quadratic is trustworthy. -1 for coincident or collinear points.
int zrv2_classify_circle_ppp(R* r1, R* r2, R* r3) {
  Circle c;
  V p[3];
  R* const r[3] = {r1, r2, r3};
  if (!circle_of(r1, c)) return -1;
  for (int i = 0; i < 3; ++i)
    if (!point_of(r[i], p[i]) || r[i]->geometry_a != c.g) return -1;
  const double lambda = c.tol.linear;
  if (length(minus(p[0], p[1])) < lambda || length(minus(p[0], p[2])) < lambda || length(minus(p[1], p[2])) < lambda)
    return -1;
  if (std::fabs(cross(unit(minus(p[0], p[1])), unit(minus(p[0], p[2])))) < c.tol.angular) return -1;
  const double y1 = p[0].y - c.centre.y, y2 = p[1].y - c.centre.y, y3 = p[2].y - c.centre.y;
  int code = 0;
  if (!(std::fabs(y2 - y3) >= std::fabs(y3 - y1))) code = std::fabs(y1 - y2) > std::fabs(y3 - y1) ? 4 : 2;
  double rho[3];
  for (int i = 0; i < 3; ++i)
    rho[i] = c.g->circle_signed_distance(r[i]->geometry_b, static_cast<int>(r[i]->help_point_flags), r[i]->a_first);
  return code + zrv2_three_point_second_root(p[0], rho[0], p[1], rho[1], p[2], rho[2], code, c.radius, lambda,
                                             c.tol.relative, c.tol.size);
}

// Two points and a line. The candidate centres lie on the perpendicular bisector direction of the
// two points at the roots tau of a quadratic; the roots are ordered by the coincident-sense switch
// exclusive-or F < 0, and the code is 1 when the current centre is nearer the first, 2 otherwise;
// 512 is added when the quadratic fell to a linear equation (one root).
int zrv2_circle_code_two_points_line(R* r1, R* r2, R* line, int coincident_sense) {
  Circle c;
  V p1, p2;
  Line l;
  if (!circle_of(r1, c) || !point_of(r1, p1) || !point_of(r2, p2) || !line_of(line, c, l)) return -1;
  const double lambda = c.tol.linear;
  const V q = minus(p1, p2);
  const double h = dot(q, q);
  if (!(h >= lambda * lambda) || h == 0.0) return -1;
  const double rho1 = length(minus(c.centre, p1)) - c.radius;
  const double rho2 = length(minus(c.centre, p2)) - c.radius;
  const zrv2_circle_terms::ppl_terms t = zrv2_circle_terms::make_ppl(p1, rho1, p2, rho2, l.point, l.dir, l.offset);
  if (std::fabs(t.F) < lambda) return -1;
  double e_delta = 0.0, e_mc = 0.0, e_lc = 0.0;
  zrv2_circle_terms::ppl_errors(p1, rho1, p2, rho2, l.point, l.dir, l.offset, c.tol.size, t, e_delta, e_mc, e_lc);
  const double tau_now = cross(minus(c.centre, midpoint(p1, p2)), q) / t.h;
  if (e_lc > std::fabs(t.Lc) || t.Lc == 0.0) {
    if (e_mc > std::fabs(t.Mc) || t.Mc == 0.0) return -1;
    return 1 + kCircleCodeLinearCase;
  }
  if (t.delta < -e_delta) return -1;
  const double s = t.delta < e_delta ? 0.0 : std::sqrt(t.delta);
  double tau1 = (-t.Mc - s) / t.Lc;
  double tau2 = (s - t.Mc) / t.Lc;
  if ((coincident_sense != 0) != (t.F < 0.0)) std::swap(tau1, tau2);
  return std::fabs(tau_now - tau1) <= std::fabs(tau_now - tau2) ? 1 : 2;
}

// A point and two lines: 1 when the current centre is nearer the candidate built with -Mq, 2 when
// nearer the +Mq one or when the point lies on a line (J or K vanishing: both candidates meet).
int zrv2_circle_code_point_two_lines(R* point, R* line1, R* line2) {
  Circle c;
  V p;
  Line l2, l3;
  if (!circle_of(point, c) || !point_of(point, p) || !line_of(line1, c, l2) || !line_of(line2, c, l3)) return -1;
  const double d = length(minus(c.centre, p)) - c.radius;
  zrv2_circle_terms::pll_solution s;
  if (!zrv2_circle_terms::solve_pll(p, d, l2.point, l2.dir, l2.offset, l3.point, l3.dir, l3.offset, c.tol.angular, 0.0,
                                    s))
    return -1;
  const double small_limit = c.tol.size > 0.0 ? c.tol.size : c.tol.linear;
  if (std::fabs(s.J) < small_limit || std::fabs(s.K) < small_limit) return 2;
  return length(minus(c.centre, s.centre[1])) < length(minus(c.centre, s.centre[0])) ? 1 : 2;
}

// Two circle points and the centre at a distance from a point Q: the centre runs on the points'
// perpendicular bisector and meets the circle about Q twice; 2 when cross(O - Q, P1 - P2) < 0,
// else 1; 0 when the two points coincide (nothing tells the sides apart).
int zrv2_circle_code_centre_two_points(R* r1, R* r2, R* centre) {
  Circle c;
  V p1, p2, q;
  if (!circle_of(r1, c) || !point_of(r1, p1) || !point_of(r2, p2) || !point_of(centre, q)) return -1;
  const V chord = minus(p1, p2);
  if (length(chord) < c.tol.linear) return 0;
  return cross(minus(c.centre, q), chord) < 0.0 ? 2 : 1;
}

// A circle point P, a tangent line (direction w) and the centre at a distance from Q:
// 1 + [cross(O - Q, w) > 0] + 2 [(P - O) . w > 0].
int zrv2_circle_code_centre_point_line(R* point, R* line, R* centre) {
  Circle c;
  V p, q;
  if (!circle_of(point, c) || !point_of(point, p) || !point_of(centre, q)) return -1;
  if (!usable(line) || line->geometry_b->reference_kind() != 1) return -1;
  const V w = line_direction_of(line->geometry_b);
  if (!(length(w) > 0.5)) return -1;
  return 1 + (cross(minus(c.centre, q), w) > 0.0 ? 1 : 0) + 2 * (dot(minus(p, c.centre), w) > 0.0 ? 1 : 0);
}

// Two circle points and the centre at a distance from a line: the centre runs on the parallel at
// that distance (bit 0: the side of the line it is on) and meets the locus of centres equally
// placed from both points; bit 1 tells the two meeting points apart by the side of the points'
// midpoint along the centre line. 0 when the two points coincide.
int zrv2_circle_code_centre_line_two_points(R* r1, R* r2, R* centre) {
  Circle c;
  V p1, p2, base, u;
  int side = 0;
  if (!circle_of(r1, c) || !point_of(r1, p1) || !point_of(r2, p2) || !centre_line(centre, c, base, u, side)) return -1;
  if (length(minus(p1, p2)) < c.tol.linear) return 0;
  const double along = dot(minus(c.centre, midpoint(p1, p2)), u);
  return 1 + side + 2 * (along > 0.0 ? 1 : 0);
}

// A circle point, a tangent line and the centre at a distance from a further line. On the line of
// centres X = B + s u the contact conditions give |X - P| - rho = cross(X - L, w) - g, a quadratic
// in s; the code is 1 + [centre on the negative side of the centre line] + 2 [nearer the larger
// root]. -1 when no real centre exists.
int zrv2_circle_code_centre_line_point_line(R* point, R* line, R* centre) {
  Circle c;
  V p, base, u;
  Line l;
  int side = 0;
  if (!circle_of(point, c) || !point_of(point, p) || !line_of(line, c, l) || !centre_line(centre, c, base, u, side))
    return -1;
  const double rho = length(minus(c.centre, p)) - c.radius;
  const double a0 = cross(minus(base, l.point), l.dir) - l.offset + rho;
  const double b0 = cross(u, l.dir);
  const V bp = minus(base, p);
  const int root = nearer_root(1.0 - b0 * b0, 2.0 * (dot(bp, u) - a0 * b0), dot(bp, bp) - a0 * a0,
                               dot(minus(c.centre, base), u), c.tol.relative);
  if (root < 0) return -1;
  return 1 + side + 2 * root;
}

// Two tangent lines and the centre at a distance mu from a point Q. Crossing lines: the centre runs
// on their bisector as the radius R varies (X = X0 + R X1) and |X - Q| = |mu| is a quadratic in R;
// the selector names the root (0 the smaller, 1 the larger) and the code is selector + 1 for mu >= 0,
// 2 - selector otherwise. Parallel lines (opposite senses once oriented to the centre): the centre
// runs on the midline and the selector is the side of Q along it. -1 for lines parallel in one sense.
int zrv2_circle_code_centre_two_lines(R* line1, R* line2, R* centre) {
  Circle c;
  V q;
  Line l1, l2;
  if (!circle_of(line1, c) || !line_of(line1, c, l1) || !line_of(line2, c, l2) || !point_of(centre, q)) return -1;
  const double mu = centre_value(centre, c);
  const double k = cross(l1.dir, l2.dir);
  int selector = 0;
  if (std::fabs(k) < c.tol.angular) {
    if (dot(l1.dir, l2.dir) > 0.0) return -1;
    selector = dot(minus(c.centre, q), l1.dir) > 0.0 ? 1 : 0;
  } else {
    // cross(X - L_i, w_i) = R + g_i: X = X0 + R X1 from the two lines.
    const double e1 = cross(l1.point, l1.dir) + l1.offset;
    const double e2 = cross(l2.point, l2.dir) + l2.offset;
    // cross(X, w_i) = e_i + R, solved as X = ((e2 + R) w1 - (e1 + R) w2) / cross(w1, w2).
    const V x0 = times(1.0 / k, minus(times(e2, l1.dir), times(e1, l2.dir)));
    const V x1 = times(1.0 / k, minus(l1.dir, l2.dir));
    const V d0 = minus(x0, q);
    const double dist = length(minus(c.centre, q));
    const int root = nearer_root(dot(x1, x1), 2.0 * dot(d0, x1), dot(d0, d0) - dist * dist, c.radius, c.tol.relative);
    if (root < 0) return -1;
    selector = root;
  }
  return mu >= 0.0 ? selector + 1 : 2 - selector;
}

// A circle whose record x keeps a help point on a curve, bound by a parameter value, and a second
// record y. At the help parameter the centre lies on the curve's normal line, or, at an end of the
// curve, at the circle's radius from the end point; the code is the two-record code of that
// auxiliary record with y. -1 when the parameter or the curve's tangent cannot be had.
int zrv2_circle_code_parameter_value(R* x, R* y) {
  Circle c;
  if (!circle_of(x, c) || !usable(y)) return -1;
  ZRV2_geometry* const curve = x->geometry_b;
  if (curve->reference_kind() != 3) return -1;
  double t = 0.0;
  if (x->b_help_parameter(t) == 0 || !std::isfinite(t)) return -1;
  V at, tangent;
  zrv2_evaluate_derivative_frame(curve, t, &at, nullptr, nullptr, &tangent, nullptr, nullptr, 1);
  if (!finite(at)) return -1;
  double upper = 0.0, lower = 0.0;
  curve_limits(curve, upper, lower);
  bool at_end = false;
  V end_point;
  for (double e : {lower, upper}) {
    if (!std::isfinite(e)) continue;
    const V p = curve_point(curve, e);
    if (finite(p) && length(minus(p, at)) < c.tol.linear) {
      at_end = true;
      end_point = p;
    }
  }
  if (at_end) {
    ZRV2_point end(end_point, c.g->solve_state, c.g->context);
    R on_end(c.g, &end, nullptr, 1, 0.0, nullptr);
    return on_end.solution_code(y, 0, nullptr);
  }
  if (!finite(tangent) || length(tangent) < c.tol.relative) return -1;
  ZRV2_line normal(at, perp(unit(tangent)), c.g->solve_state, c.g->context);
  R on_normal(c.g, &normal, nullptr, 1, 0.0, nullptr);
  return on_normal.solution_code(y, 0, nullptr);
}

// Equal relative transforms. An end geometry is the image of its partner under the relative
// transform: one image whatever the partner's class, so the end codes have nothing to choose (0).
// The transform itself, placed from its two ends, is fixed only by ends that carry a direction and
// no symmetry: point-like ends leave the turn free and lines the slide along them, and an ellipse
// maps onto its partner by two turns half a revolution apart (-1, numerical solving); curves fix it
// (0).
int R::code_ert_end_point() { return usable(this) ? 0 : -1; }
int R::code_ert_end_line() { return usable(this) ? 0 : -1; }
int R::code_ert_end_ellipse() { return usable(this) ? 0 : -1; }
int R::code_ert_end_curve() { return usable(this) ? 0 : -1; }
int R::code_ert_centre_point(R*) { return -1; }
int R::code_ert_centre_line(R*) { return -1; }
int R::code_ert_centre_ellipse(R*) { return -1; }
int R::code_ert_centre_curve(R* second) { return usable(this) && usable(second) ? 0 : -1; }
// The symmetry codes are in resolve/symmetric_codes.cpp.

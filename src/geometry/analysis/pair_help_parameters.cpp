/*
 * Turns a pair of geometries into pairs of starting help points: places where their distance is
 * stationary, where both normals run along a given direction, or where they cross. Each of the
 * three dispatchers sorts the pair by key, carries the caller's output arrays along with the swap,
 * and calls the member written for that ordered pair. Those members either compute closed-form
 * candidates and store them through PairWriter, or hand the pair to a numerical scan of the curve.
 * Help points are heap objects that pass to the holder of the arrays, while temporary lines,
 * ellipses and their help points are freed here. The result is the number of pairs written, and 0
 * covers bad arguments and unsupported pairs alike.
 */
#include "geometry/analysis/pair_help_parameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/containers/intersection_list.h"
#include "geometry/analysis/curve_scans.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "resolve/polynomial_roots.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_numeric::kPi;
// The half-angle tangent root standing for a half turn (tan(pi / 2), unbounded).
constexpr double kHalfTurnRoot = 1e16;

bool is_curve_key(int k) { return zrv2_kinds::is_non_ellipse_curve_kind(k); }

double linear_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double angular_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }
double epsilon_of(ZRV2_geometry* g) { return zrv2_relative_tolerance(g->context); }

V point_of(ZRV2_geometry* g) {
  V p;
  return g->point_position(p, 1);
}
V centre_of(ZRV2_geometry* g) {
  V p;
  return g->circle_center(p, 1);
}
// Foot of x on a line or circle.
V foot_on(ZRV2_geometry* g, const V& x) {
  V f;
  return zrv2_project_point_to_geometry(f, x, g, nullptr);
}
// Reflects x through the centre, so a point on a circle lands at the other end of its diameter:
// centre (1, 0) and x (3, 0) give (-1, 0).
V opposite(const V& centre, const V& x) { return V(2.0 * centre.x - x.x, 2.0 * centre.y - x.y); }

// Semi-axis vectors A = a u and B = b n of an ellipse.
void axis_vectors(ZRV2_geometry* ellipse, V& a_vec, V& b_vec) {
  V u;
  ellipse->ellipse_direction(u, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  // b_vec is u turned a quarter turn counter-clockwise and scaled by b, so theta grows from the
  // major axis towards it. Both lengths are right only while u is a unit vector.
  a_vec = V(a * u.x, a * u.y);
  b_vec = V(-b * u.y, b * u.x);
}
// The theta at which the ellipse reaches furthest along w: the reach cos(theta) A.w + sin(theta)
// B.w peaks at atan2(B.w, A.w), and theta + pi is the furthest point the other way. The tangent at
// both is perpendicular to w. The length of w cancels out. With A = (2, 0), B = (0, 1) and w = (1,
// 1), theta is atan2(1, 2) = 0.4636.
double extreme_parameter(ZRV2_geometry* ellipse, const V& w) {
  V a, b;
  axis_vectors(ellipse, a, b);
  return std::atan2(V::dot(b, w), V::dot(a, w));
}

// The most pairs a normal-mode scan over stand-in ellipses is asked for.
constexpr int kStandInPairs = 4;

// A temporary ellipse standing for a circle: its centre, major direction (1, 0), both radii the
// circle's radius. Null when none can be made.
std::unique_ptr<ZRV2_parametric> stand_in_ellipse(ZRV2_geometry* circle) {
  const double r = circle->circle_radius(1);
  return ZRV2_ellipse::construct_with(nullptr, centre_of(circle), V(1.0, 0.0), r, r, circle->solve_state,
                                      circle->context);
}

// Writes one pair (help points made by each geometry) unless the arrays are full. Answers the new count.
class PairWriter {
 public:
  // The arrays are borrowed and there is no destructor, so pairs already stored outlive the writer
  // and belong to whoever holds the arrays.
  PairWriter(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_help_point** first, ZRV2_help_point** second, int count)
      : g1_(g1), g2_(g2), first_(first), second_(second), capacity_(count) {}

  // A missing array counts as full, which turns add into a no-op and leaves the count at 0, so
  // callers need no null test of their own.
  bool full() const { return n_ >= capacity_ || first_ == nullptr || second_ == nullptr; }
  int count() const { return n_; }

  // Each side is a position (help vector) or a parameter (help parameter) per the geometry's kind.
  void add(const V* p1, const double* t1, const V* p2, const double* t2) {
    // Candidates beyond the capacity are dropped silently, so the order in which a caller adds
    // them decides which ones survive a small count.
    if (full()) return;
    ZRV2_help_point* h1 = g1_->create_help_point_impl(0);
    ZRV2_help_point* h2 = g2_->create_help_point_impl(0);
    // A pair is stored whole or not at all. If just one help point could be made it is deleted
    // here, and the count stays as it was, so the two arrays keep matching indices.
    if (h1 == nullptr || h2 == nullptr) {
      delete h1;
      delete h2;
      return;
    }
    place(h1, g1_, p1, t1);
    place(h2, g2_, p2, t2);
    first_[n_] = h1;
    second_[n_] = h2;
    ++n_;
  }
  void add_points(const V& p1, const V& p2) { add(&p1, nullptr, &p2, nullptr); }
  ZRV2_help_point* last_first() const { return n_ > 0 ? first_[n_ - 1] : nullptr; }
  ZRV2_help_point* last_second() const { return n_ > 0 ? second_[n_ - 1] : nullptr; }
  // Deletes the last pair written and clears its slots.
  void drop_last() {
    // Undoes the latest add after a failed refinement. The count goes down first, so it indexes
    // the slot being freed and the next add reuses that slot; clearing the slots leaves no
    // dangling pointers in the caller's arrays.
    if (n_ == 0) return;
    --n_;
    delete first_[n_];
    delete second_[n_];
    first_[n_] = nullptr;
    second_[n_] = nullptr;
  }

 private:
  static void place(ZRV2_help_point* h, ZRV2_geometry* g, const V* p, const double* t) {
    // A parameter wins over a position when both are given. A position is set together with the
    // solve state of the geometry that made the help point, so each side of a pair uses its own.
    if (t != nullptr) {
      h->set_parameter(*t);
    } else if (p != nullptr) {
      h->set_position(*p, g->solve_state);
    }
  }

  ZRV2_geometry* g1_;
  ZRV2_geometry* g2_;
  ZRV2_help_point** first_;
  ZRV2_help_point** second_;
  int capacity_;
  int n_ = 0;
};

// Roots z = tan(theta / 2) of the ellipse normals through q (see help_point_ellipse and
// help_circle_ellipse); answers the count written into roots (at most 6).
int ellipse_normal_roots(ZRV2_geometry* ellipse, const V& q, bool point_form, double* roots) {
  V e, u;
  ellipse->ellipse_center(e, 1);
  ellipse->ellipse_direction(u, 1);
  const V n(-u.y, u.x);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  // With P(theta) = e + a cos(theta) u + b sin(theta) n, the normal at P passes through q when (P
  // - q) is perpendicular to the tangent. That reduces to v sin cos + h sin + t cos = 0, where g
  // and m are the offsets between q and the centre along the two axes. Note that m is taken from q
  // to the centre, opposite in sign to g.
  const double g = V::dot(V(q.x - e.x, q.y - e.y), u);
  const double m = V::dot(V(e.x - q.x, e.y - q.y), n);
  const double h = a * g;
  const double t = b * m;
  const double v = b * b - a * a;
  const double angular = angular_of(ellipse);
  const double eps = epsilon_of(ellipse);
  // The quartic below is divided by t, so it needs t away from 0. The point form tests the two
  // factors of t apart: q must be off the major axis and the ellipse must not be flat. The circle
  // form tests the product itself.
  const bool quartic = point_form ? (std::fabs(m) > linear_of(ellipse) && b > eps) : std::fabs(t) > angular;
  if (quartic) {
    // Substituting z = tan(theta / 2) and dividing by -t gives z^4 - 2 (h - v) / t z^3 - 2 (v + h)
    // / t z - 1 = 0. The coefficients are passed from the cube term down, with the leading 1 left
    // out.
    return zrv2_solve_quartic(roots, -2.0 * (h - v) / t, 0.0, -2.0 * (v + h) / t, -1.0, angular, eps);
  }
  if (!point_form) {
    // With q on the major axis or a flat ellipse, the circle form offers the four axis ends as
    // starting values: z = 0, 1, the half turn and -1 stand for theta = 0, pi / 2, pi and -pi / 2.
    // They need not be exact normals, since help_circle_ellipse refines each candidate.
    roots[0] = 0.0;
    roots[1] = 1.0;
    roots[2] = kHalfTurnRoot;
    roots[3] = -1.0;
    return 4;
  }
  int count = 0;
  // With t = 0 the condition factors into sin(theta) (v cos(theta) + h) = 0. The sine gives both
  // ends of the major axis for any q.
  roots[count++] = 0.0;
  roots[count++] = kHalfTurnRoot;
  // The other factor gives cos(theta) = -h / v, which has a solution only when |h / v| <= 1. Equal
  // radii make v = 0, and the first test then prevents the division. For a = 2, b = 1 and q at 0.5
  // along the major axis, h = 1 and v = -3, so cos(theta) = 1/3 and z = +-0.7071.
  if (std::fabs(v) > linear_of(ellipse) && std::fabs(h / v) <= 1.0) {
    const double z = std::tan(std::acos(-h / v) / 2.0);
    roots[count++] = z;
    roots[count++] = -z;
  }
  return count;
}

// Refines a candidate of this geometry and an ellipse by the tangency family (the ellipse member
// answers for the pair).
bool refine_tangent(ZRV2_geometry* g, ZRV2_geometry* ellipse, ZRV2_help_point* on_g, ZRV2_help_point* on_ellipse) {
  // The same two help points are passed in both argument pairs, so the candidate is the starting
  // value and also receives the result. An answer of false tells the caller to drop the pair.
  return g->locate_tangent_help_points(ellipse, on_g, on_ellipse, on_g, on_ellipse) != 0;
}

}  // namespace

// A fixed-radius circle keys as a circle in all three dispatchers, the directed one included: there it
// takes the circle rows against ellipses and curves instead of falling behind them.
int zrv2_help_pair_key(ZRV2_geometry* geometry) {
  const int kind = geometry->kind();
  // An extension at either end is enough to make the key PARAMETRIC; an ellipse without one keeps
  // its own kind.
  if (kind == ELLIPSE && (geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr)) {
    return PARAMETRIC;
  }
  if (kind == FIXED_RADIUS_CIRCLE) return CIRCLE;
  return kind;
}

// theta is the ellipse parameter, not the polar angle of the point: with radii 2 and 1 along the
// axes, theta = pi / 4 gives (1.414, 0.707), which lies at about 26.6 degrees. The two agree for
// all theta only when the radii are equal.
V& zrv2_ellipse_point_of(V& out, ZRV2_geometry* ellipse, double theta) {
  V e, a, b;
  ellipse->ellipse_center(e, 1);
  axis_vectors(ellipse, a, b);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  out = V(e.x + c * a.x + s * b.x, e.y + c * a.y + s * b.y);
  return out;
}

namespace {

// The ordered pair of a dispatcher: the geometry with the smaller key goes first, its arrays with it.
struct Ordered {
  ZRV2_geometry* g1;
  ZRV2_geometry* g2;
  ZRV2_help_point** first;
  ZRV2_help_point** second;
  int key1;
  int key2;
};

Ordered order_pair(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_help_point** first, ZRV2_help_point** second) {
  Ordered o{g1, g2, first, second, zrv2_help_pair_key(g1), zrv2_help_pair_key(g2)};
  // The dispatchers have a row for one order of each mixed pair, so the smaller key must come
  // first. Swapping the arrays with the geometries keeps each caller array on the geometry it was
  // passed for; without it the two sides of every swapped result would be exchanged. Equal keys
  // keep the caller's order.
  if (o.key1 > o.key2) {
    std::swap(o.g1, o.g2);
    std::swap(o.first, o.second);
    o.key1 = o.key2;
    o.key2 = o.g2->kind();  // an extended ellipse stays 3 and a fixed-radius circle 10 here
  }
  // The swap branch reads a raw kind, so a fixed-radius circle has to be mapped to CIRCLE again
  // before the rows compare key2.
  if (o.key2 == FIXED_RADIUS_CIRCLE) o.key2 = CIRCLE;
  return o;
}

bool bad_call(ZRV2_geometry* other, int count) { return other == nullptr || count <= 0; }

}  // namespace

// ---- Distance and tangency candidates ----

int ZRV2_geometry::compute_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first, ZRV2_help_point** second,
                                           int count, int normal_flag) {
  // Normal mode is chosen by a non-zero normal_flag; zero asks for places where the two tangents
  // are parallel.
  if (bad_call(other, count) || first == nullptr || second == nullptr) return 0;
  const Ordered o = order_pair(this, other, first, second);
  const int k2 = o.key2;
  switch (o.key1) {
    case POINT:
      // The point rows for circles and ellipses take no normal_flag, because their candidates are
      // the feet of the curve's normals through the point in either mode.
      if (k2 == CIRCLE) return o.g1->help_point_circle(o.g2, o.first, o.second, count);
      if (k2 == ELLIPSE) return o.g1->help_point_ellipse(o.g2, o.first, o.second, count);
      if (is_curve_key(k2)) return o.g1->help_scan_curve(o.g2, o.first, o.second, count, normal_flag);
      return 0;
    case LINE:
      if (k2 == CIRCLE) return o.g1->help_line_circle(o.g2, o.first, o.second, count, normal_flag);
      if (k2 == ELLIPSE) return o.g1->help_line_ellipse(o.g2, o.first, o.second, count, normal_flag);
      if (is_curve_key(k2)) return o.g1->help_scan_curve(o.g2, o.first, o.second, count, normal_flag);
      return 0;
    case CIRCLE:
      if (k2 == CIRCLE) return o.g1->help_circle_circle(o.g2, o.first, o.second, count, normal_flag);
      if (k2 == ELLIPSE) return o.g1->help_circle_ellipse(o.g2, o.first, o.second, count, normal_flag);
      if (is_curve_key(k2)) return o.g1->help_scan_curve(o.g2, o.first, o.second, count, normal_flag);
      return 0;
    default:
      if (o.key1 == ELLIPSE || is_curve_key(o.key1)) {
        // Patterns and relative transforms have no curve to scan and answer 0. Any other second
        // geometry goes to the pair scan, including a second ellipse, which has no closed form
        // here.
        if (k2 == LINEAR_PATTERN || k2 == CIRCULAR_PATTERN || k2 == PATT2D || k2 == RELATIVE_TRANSFORM) return 0;
        return zrv2_help_scan_curve_pair(o.g1, o.g2, o.first, o.second, count, normal_flag);
      }
      return 0;
  }
}

int ZRV2_geometry::help_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                     int count) {
  PairWriter out(this, circle, first, second, count);
  const V p = point_of(this);
  // The foot goes first, so it is the one kept when count is 1. For a circle of radius 2 about the
  // origin and p = (5, 0), the pairs end at (2, 0) and (-2, 0), distances 3 and 7.
  const V f = foot_on(circle, p);
  out.add_points(p, f);
  out.add_points(p, opposite(centre_of(circle), f));
  return out.count();
}

int ZRV2_geometry::help_point_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                      int count) {
  PairWriter out(this, ellipse, first, second, count);
  const V p = point_of(this);
  double roots[6];
  const int n = ellipse_normal_roots(ellipse, p, true, roots);
  for (int i = 0; i < n && !out.full(); ++i) {
    // Undoes the half-angle substitution. The large half-turn root comes back as pi to within
    // rounding, so it needs no special case.
    const double theta = 2.0 * std::atan(roots[i]);
    // add stores nothing when a help point cannot be made. Comparing counts then keeps the
    // refinement, and a possible drop_last, away from a pair stored for an earlier root.
    const int before = out.count();
    out.add(&p, nullptr, nullptr, &theta);
    if (out.count() > before && !refine_tangent(this, ellipse, out.last_first(), out.last_second())) out.drop_last();
  }
  return out.count();
}

int ZRV2_geometry::help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                                    int normal_flag) {
  PairWriter out(this, circle, first, second, count);
  const V m = centre_of(circle);
  if (normal_flag == 0) {
    V l, k;
    // The first output lies on the second geometry and the second output on the first, so k is on
    // the circle and l on this line. The circle-circle case passes its outputs in the same
    // reversed order.
    zrv2_closest_points(k, l, this, circle, nullptr);
    out.add_points(l, k);
    out.add_points(l, opposite(m, k));
    return out.count();
  }
  V d;
  line_direction(d, 1);
  const double r = circle->circle_radius(1);
  // Normal mode takes the ends of the diameter parallel to the line, where the circle's tangent is
  // perpendicular to it. For the x axis and a circle of radius 2 about (0, 5) these are (2, 5) and
  // (-2, 5), with feet (2, 0) and (-2, 0). The line direction must be a unit vector for the points
  // to lie on the circle.
  const V plus(m.x + r * d.x, m.y + r * d.y);
  const V minus(m.x - r * d.x, m.y - r * d.y);
  out.add_points(foot_on(this, plus), plus);
  out.add_points(foot_on(this, minus), minus);
  return out.count();
}

int ZRV2_geometry::help_line_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                     int count, int normal_flag) {
  PairWriter out(this, ellipse, first, second, count);
  V d;
  line_direction(d, 1);
  // In tangent mode w is the line's normal, so the extreme points have tangents parallel to the
  // line; in normal mode w runs along the line and the tangents there are perpendicular to it. The
  // sign of w affects just which of the two extremes is added first.
  const V w = normal_flag != 0 ? V(-d.x, -d.y) : V(d.y, -d.x);
  const double theta = extreme_parameter(ellipse, w);
  for (double t : {theta, theta + kPi}) {
    V q;
    zrv2_ellipse_point_of(q, ellipse, t);
    const V f = foot_on(this, q);
    out.add(&f, nullptr, nullptr, &t);
  }
  return out.count();
}

int ZRV2_geometry::help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                      int count, int normal_flag) {
  if (normal_flag != 0) {
    // Normal mode: the curve pair scan on two ellipses standing for the circles; each result becomes
    // a pair of help points on the circles at the result positions.
    std::unique_ptr<ZRV2_parametric> e1 = stand_in_ellipse(this);
    std::unique_ptr<ZRV2_parametric> e2 = stand_in_ellipse(circle);
    if (e1 == nullptr || e2 == nullptr) return 0;
    ZRV2_help_point* on_e1[kStandInPairs] = {};
    ZRV2_help_point* on_e2[kStandInPairs] = {};
    const int n =
        zrv2_help_scan_curve_pair(e1.get(), e2.get(), on_e1, on_e2, std::min(count, kStandInPairs), normal_flag);
    PairWriter out(this, circle, first, second, count);
    for (int i = 0; i < n; ++i) {
      V p1, p2;
      on_e1[i]->position(p1, e1->solve_state, 1);
      on_e2[i]->position(p2, e2->solve_state, 1);
      out.add_points(p1, p2);
      delete on_e1[i];
      delete on_e2[i];
    }
    return out.count();
  }
  PairWriter out(this, circle, first, second, count);
  const V c1 = centre_of(this);
  const V c2 = centre_of(circle);
  V k1, k2;
  // Each circle offers its near point and the opposite end of that diameter, which gives four
  // combinations. Radius 1 about (0, 0) and radius 2 about (10, 0) have near points (1, 0) and (8,
  // 0), and the four pairs are 7, 9, 11 and 13 apart in the order added.
  zrv2_closest_points(k2, k1, this, circle, nullptr);
  out.add_points(k1, k2);
  out.add_points(opposite(c1, k1), k2);
  out.add_points(k1, opposite(c2, k2));
  out.add_points(opposite(c1, k1), opposite(c2, k2));
  return out.count();
}

int ZRV2_geometry::help_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                       int count, int normal_flag) {
  if (normal_flag != 0) {
    // Normal mode: the curve pair scan of an ellipse standing for the circle against the ellipse. The
    // ellipse's results are handed over as they are; the circle gets help points at the stand-in's.
    std::unique_ptr<ZRV2_parametric> stand_in = stand_in_ellipse(this);
    if (stand_in == nullptr) return 0;
    ZRV2_help_point* on_stand_in[kStandInPairs] = {};
    ZRV2_help_point* on_ellipse[kStandInPairs] = {};
    const int n = zrv2_help_scan_curve_pair(stand_in.get(), ellipse, on_stand_in, on_ellipse,
                                            std::min(count, kStandInPairs), normal_flag);
    int written = 0;
    for (int i = 0; i < n; ++i) {
      // This branch stores into the arrays itself instead of using PairWriter, because the
      // ellipse's help point already exists and is moved, not made anew. Hence it repeats the room
      // and null tests.
      ZRV2_help_point* on_circle = written < count ? create_help_point_impl(0) : nullptr;
      if (on_circle == nullptr || first == nullptr || second == nullptr) {
        delete on_circle;
        // Until it is stored, the ellipse's help point is owned by this loop, so a skipped result
        // must free it. written advances only on success and may lag behind i, which leaves no
        // gaps in the arrays.
        delete on_ellipse[i];
      } else {
        V p;
        on_stand_in[i]->position(p, stand_in->solve_state, 1);
        on_circle->set_position(p, solve_state);
        first[written] = on_circle;
        second[written] = on_ellipse[i];
        ++written;
      }
      delete on_stand_in[i];
    }
    return written;
  }
  PairWriter out(this, ellipse, first, second, count);
  const V m = centre_of(this);
  double roots[6];
  // A common normal of a circle and another curve passes through the circle's centre, so the
  // ellipse normals through m give the tangent-mode candidates. Each root is then paired with both
  // ends of the circle's diameter through its foot, giving up to eight pairs from four roots.
  const int n = ellipse_normal_roots(ellipse, m, false, roots);
  for (int i = 0; i < n && !out.full(); ++i) {
    const double theta = 2.0 * std::atan(roots[i]);
    V q;
    zrv2_ellipse_point_of(q, ellipse, theta);
    const V foot = foot_on(this, q);
    for (const V& c : {foot, opposite(m, foot)}) {
      if (out.full()) break;
      out.add(&c, nullptr, nullptr, &theta);
      if (!refine_tangent(this, ellipse, out.last_first(), out.last_second())) out.drop_last();
    }
  }
  return out.count();
}

int ZRV2_geometry::help_scan_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                                   int normal_flag) {
  double hi = 0.0, lo = 0.0;
  // The limits are fetched only to learn whether the curve is bounded; their values are not used
  // here. A bounded curve needs the scan that respects its ends, a curve without limits the
  // periodic one.
  if (curve->limits(hi, lo)) return help_scan_bounded(curve, first, second, count, normal_flag);
  return zrv2_help_scan_periodic(this, curve, first, second, count, normal_flag);
}

// ---- Directed candidates ----

int ZRV2_geometry::compute_directed_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first,
                                                    ZRV2_help_point** second, const V& w, int count) {
  // w must have unit length: the circle members step r w from the centre, so a w of length 2 would
  // put their points two radii out.
  if (bad_call(other, count) || first == nullptr || second == nullptr) return 0;
  const Ordered o = order_pair(this, other, first, second);
  const int k2 = o.key2;
  switch (o.key1) {
    case POINT:
      if (k2 == CIRCLE) return o.g1->directed_point_circle(o.g2, o.first, o.second, w, count);
      if (k2 == ELLIPSE) return o.g1->directed_point_ellipse(o.g2, o.first, o.second, w, count);
      break;
    case CIRCLE:
      if (k2 == CIRCLE) return o.g1->directed_circle_circle(o.g2, o.first, o.second, w, count);
      if (k2 == ELLIPSE) return o.g1->directed_circle_ellipse(o.g2, o.first, o.second, w, count);
      break;
    case ELLIPSE:
      if (k2 == ELLIPSE) return o.g1->directed_ellipse_ellipse(o.g2, o.first, o.second, w, count);
      break;
    default:
      if (is_curve_key(o.key1)) return o.g1->directed_curve_curve(o.g2, o.first, o.second, w, count);
      return 0;
  }
  // Reached by the break statements above, so key1 is POINT, CIRCLE or ELLIPSE and the closed-form
  // rows did not match. What remains for these is a scan against a general curve.
  if (!is_curve_key(k2)) return 0;
  switch (o.key1) {
    case POINT:
      return o.g1->directed_point_curve(o.g2, o.first, o.second, w, count);
    case CIRCLE:
      return o.g1->directed_circle_curve(o.g2, o.first, o.second, w, count);
    case ELLIPSE:
      return o.g1->directed_ellipse_curve(o.g2, o.first, o.second, w, count);
    default:
      return 0;
  }
}

namespace {

// Scans a temporary line through p, perpendicular to w, against the curve in tangent mode: the curve
// points whose tangent is parallel to the line. The first array receives help points on the line.
int scan_with_line(ZRV2_geometry* curve, const V& p, const V& w, ZRV2_help_point** on_line, ZRV2_help_point** on_curve,
                   int count) {
  // Callers pass count / 2, which is 0 when they have room for a single pair; the scan is then
  // skipped and nothing is written.
  if (count <= 0) return 0;
  // The line belongs to this call and is destroyed on return, while the help points made on it
  // stay in on_line. The callers must therefore either move those onto their own geometry or
  // delete them.
  auto line = ZRV2_line::construct_from_point_direction(p, V(w.y, -w.x), curve->solve_state, curve->context);
  double hi = 0.0, lo = 0.0;
  if (curve->limits(hi, lo)) return line->help_scan_bounded(curve, on_line, on_curve, count, 0);
  return zrv2_help_scan_periodic(line.get(), curve, on_line, on_curve, count, 0);
}

ZRV2_help_point* copy_of(const ZRV2_help_point* h) { return h != nullptr ? h->clone() : nullptr; }

}  // namespace

int ZRV2_geometry::directed_point_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                        const V& w, int count) {
  const V p = point_of(this);
  const int n = scan_with_line(curve, p, w, first, second, count);
  // Every result shares the one point, so the help points made on the temporary line are kept and
  // moved to p with this geometry's own solve state.
  for (int i = 0; i < n; ++i) first[i]->set_position(p, solve_state);
  return n;
}

namespace {

// Result i of a line scan becomes pairs 2i and 2i + 1: two new help points on g (placed by the caller's
// function: near, far) with the curve's help point and a copy of it; the line's help points are freed.
// Filled from the back so that no result is overwritten before it is read.
template <class Place>
int pair_results_twice(ZRV2_geometry* g, ZRV2_help_point** first, ZRV2_help_point** second, int n, Place place) {
  // Both arrays need room for 2n entries. With n = 2, result 1 is read from slot 1 and written to
  // slots 2 and 3, then result 0 fills slots 0 and 1; going forwards, result 0 would overwrite
  // slot 1 before it was read.
  for (int i = n - 1; i >= 0; --i) {
    delete first[i];
    ZRV2_help_point* on_curve = second[i];
    ZRV2_help_point* near = g->create_help_point_impl(0);
    ZRV2_help_point* far = g->create_help_point_impl(0);
    place(near, far);
    first[2 * i] = near;
    second[2 * i] = on_curve;
    first[2 * i + 1] = far;
    // The second pair gets a clone because each slot owns its help point; sharing one pointer
    // would have it deleted twice.
    second[2 * i + 1] = copy_of(on_curve);
  }
  return 2 * n;
}

}  // namespace

int ZRV2_geometry::directed_circle_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                         const V& w, int count) {
  const V m = centre_of(this);
  const double r = circle_radius(1);
  // Halving the count leaves room for the doubling: count 5 allows 2 scan results and so at most 4
  // pairs.
  const int n = scan_with_line(curve, m, w, first, second, count / 2);
  return pair_results_twice(this, first, second, n, [&](ZRV2_help_point* near, ZRV2_help_point* far) {
    near->set_position(V(m.x + r * w.x, m.y + r * w.y), solve_state);
    far->set_position(V(m.x - r * w.x, m.y - r * w.y), solve_state);
  });
}

int ZRV2_geometry::directed_ellipse_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                          const V& w, int count) {
  // The line is placed through the ellipse point furthest along w, where the ellipse's tangent is
  // perpendicular to w. The far help point half a turn on has a parallel tangent, so both fit
  // every curve point the scan finds.
  const double theta = extreme_parameter(this, w);
  V q;
  zrv2_ellipse_point_of(q, this, theta);
  const int n = scan_with_line(curve, q, w, first, second, count / 2);
  return pair_results_twice(this, first, second, n, [&](ZRV2_help_point* near, ZRV2_help_point* far) {
    near->set_parameter(theta);
    far->set_parameter(theta + kPi);
  });
}

int ZRV2_geometry::directed_curve_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                        const V& w, int count) {
  // Every point found on one curve is combined with every point on the other, so each scan may
  // return at most the whole square root of count. Count 10 gives 3 per curve and at most 9 pairs,
  // which fits the arrays.
  const int each = static_cast<int>(std::floor(std::sqrt(static_cast<double>(count))));
  if (each <= 0) return 0;
  std::vector<ZRV2_help_point*> line1(static_cast<size_t>(each), nullptr), on1(static_cast<size_t>(each), nullptr);
  std::vector<ZRV2_help_point*> line2(static_cast<size_t>(each), nullptr), on2(static_cast<size_t>(each), nullptr);
  // Both lines pass through the origin because only their direction matters: the scan looks for
  // tangents parallel to the line, and the help points on the lines are thrown away below.
  const int n = scan_with_line(this, V(0.0, 0.0), w, line1.data(), on1.data(), each);
  const int m = scan_with_line(curve, V(0.0, 0.0), w, line2.data(), on2.data(), each);
  int written = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      // A scan result takes part in several pairs, so each pair gets its own clones, and the
      // originals are deleted once all the pairs are built.
      first[written] = copy_of(on1[static_cast<size_t>(i)]);
      second[written] = copy_of(on2[static_cast<size_t>(j)]);
      ++written;
    }
  }
  for (int i = 0; i < n; ++i) {
    delete line1[static_cast<size_t>(i)];
    delete on1[static_cast<size_t>(i)];
  }
  for (int j = 0; j < m; ++j) {
    delete line2[static_cast<size_t>(j)];
    delete on2[static_cast<size_t>(j)];
  }
  return written;
}

int ZRV2_geometry::directed_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                         const V& w, int count) {
  PairWriter out(this, circle, first, second, count);
  const V p = point_of(this);
  const V m = centre_of(circle);
  const double r = circle->circle_radius(1);
  // These are the two places where the circle's normal is parallel to w; the side that w points to
  // comes first.
  out.add_points(p, V(m.x + r * w.x, m.y + r * w.y));
  out.add_points(p, V(m.x - r * w.x, m.y - r * w.y));
  return out.count();
}

int ZRV2_geometry::directed_point_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                          const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const V p = point_of(this);
  const double theta = extreme_parameter(ellipse, w);
  const double back = theta + kPi;
  out.add(&p, nullptr, nullptr, &theta);
  out.add(&p, nullptr, nullptr, &back);
  return out.count();
}

int ZRV2_geometry::directed_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                          const V& w, int count) {
  PairWriter out(this, circle, first, second, count);
  const V m1 = centre_of(this);
  const V m2 = centre_of(circle);
  const double r1 = circle_radius(1);
  const double r2 = circle->circle_radius(1);
  // The signs run (+, +), (-, +), (+, -), (-, -) for this circle and the other one, so a count
  // below 4 keeps the leading combinations.
  for (int i = 0; i < 4; ++i) {
    const double s1 = (i % 2 == 0) ? r1 : -r1;
    const double s2 = (i < 2) ? r2 : -r2;
    out.add_points(V(m1.x + s1 * w.x, m1.y + s1 * w.y), V(m2.x + s2 * w.x, m2.y + s2 * w.y));
  }
  return out.count();
}

int ZRV2_geometry::directed_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                           const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const V m = centre_of(this);
  const double r = circle_radius(1);
  const double theta = extreme_parameter(ellipse, w);
  for (int i = 0; i < 4; ++i) {
    const double s = (i % 2 == 0) ? r : -r;
    // The circle's side changes on every step and the ellipse's after two, the same order as for
    // two circles. The ellipse is stored by parameter, the circle by position.
    const double t = i < 2 ? theta : theta + kPi;
    const V p(m.x + s * w.x, m.y + s * w.y);
    out.add(&p, nullptr, nullptr, &t);
  }
  return out.count();
}

int ZRV2_geometry::directed_ellipse_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                            const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const double t1 = extreme_parameter(this, w);
  const double t2 = extreme_parameter(ellipse, w);
  for (int i = 0; i < 4; ++i) {
    // Both sides are stored as parameters, and adding pi moves to the opposite extreme along w.
    // The combinations come in the same order as for two circles.
    const double a = (i % 2 == 1) ? t1 + kPi : t1;
    const double b = i > 1 ? t2 + kPi : t2;
    out.add(nullptr, &a, nullptr, &b);
  }
  return out.count();
}

// ---- Crossing candidates ----

int ZRV2_geometry::compute_intersection_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first,
                                                        ZRV2_help_point** second, int count) {
  if (bad_call(other, count) || first == nullptr || second == nullptr) return 0;
  const Ordered o = order_pair(this, other, first, second);
  const int k2 = o.key2;
  if (o.key1 == LINE) {
    if (k2 == CIRCLE) return o.g1->intersect_help_line_circle(o.g2, o.first, o.second, count);
    if (k2 == ELLIPSE) return o.g1->intersect_help_line_ellipse(o.g2, o.first, o.second, count);
    if (is_curve_key(k2)) return o.g1->intersect_help_scan_curve(o.g2, o.first, o.second, count);
  } else if (o.key1 == CIRCLE) {
    if (k2 == CIRCLE) return o.g1->intersect_help_circle_circle(o.g2, o.first, o.second, count);
    // A circle against an ellipse has no closed form here and is scanned like any other curve,
    // whereas a line against an ellipse is solved directly.
    if (k2 == ELLIPSE || is_curve_key(k2)) return o.g1->intersect_help_scan_curve(o.g2, o.first, o.second, count);
  } else if (o.key1 == ELLIPSE || is_curve_key(o.key1)) {
    return zrv2_intersect_help_scan_curve_pair(o.g1, o.g2, o.first, o.second, count);
  }
  return 0;
}

int ZRV2_geometry::intersect_help_scan_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                             int count) {
  double hi = 0.0, lo = 0.0;
  if (curve->limits(hi, lo)) return intersect_scan_bounded(curve, first, second, count);
  return intersect_scan_periodic(curve, first, second, count);
}

namespace {

// Lists the crossings of a circle with a line or another circle. The intersection routines list the
// two points of a crossing pair; a touching pair they only place, and that point is its one crossing.
void collect_crossings(ZRV2_geometry* circle, ZRV2_geometry* other, ZRV2_intersection_list& list) {
  ZRV2_help_vector on_circle;
  ZRV2_help_vector on_other;
  // The call is made on the circle in both cases, so the line-circle and circle-circle members
  // share this helper and on_circle is filled either way.
  const int placed = other->kind() == LINE
                         ? circle->intersect_circle_line(other, nullptr, &on_circle, &on_other, &list)
                         : circle->intersect_circle_circle(other, nullptr, &on_circle, &on_other, &list);
  // The empty-list test keeps a normal crossing pair from gaining an extra entry. At a touch both
  // geometries share the point, so the position on the circle is enough for both.
  if (placed != 0 && list.count() == 0) {
    V p;
    list.add_point(on_circle.position(p, circle->solve_state, 1));
  }
}

int pairs_from_list(ZRV2_geometry* g1, ZRV2_geometry* g2, const ZRV2_intersection_list& list, ZRV2_help_point** first,
                    ZRV2_help_point** second, int count) {
  PairWriter out(g1, g2, first, second, count);
  ZRV2_solve_state* state = g1->solve_state;
  for (int i = 0; i < list.count(); ++i) {
    V p1, p2;
    // The callers build the list with the same two geometries in the same order, so first points
    // belong to g1 and second points to g2. Both are read with the solve state of g1.
    list.first_point(i)->position(p1, state, 1);
    list.second_point(i)->position(p2, state, 1);
    out.add_points(p1, p2);
  }
  return out.count();
}

}  // namespace

int ZRV2_geometry::intersect_help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                              int count) {
  ZRV2_intersection_list list(this, circle);
  collect_crossings(circle, this, list);
  return pairs_from_list(this, circle, list, first, second, count);
}

int ZRV2_geometry::intersect_help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first,
                                                ZRV2_help_point** second, int count) {
  ZRV2_intersection_list list(this, circle);
  collect_crossings(this, circle, list);
  return pairs_from_list(this, circle, list, first, second, count);
}

int ZRV2_geometry::intersect_help_line_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first,
                                               ZRV2_help_point** second, int count) {
  // (g - e) t^2 + 2 f t + (g + e) = 0 for t = tan(theta / 2), e and f the semi-axes against the line
  // normal, g the centre's offset from the line.
  PairWriter out(this, ellipse, first, second, count);
  V p, u, centre, a, b;
  line_point(p, 1);
  line_direction(u, 1);
  const V n(u.y, -u.x);
  ellipse->ellipse_center(centre, 1);
  axis_vectors(ellipse, a, b);
  // The signed distance of P(theta) from the line is g + e cos(theta) + f sin(theta). Setting it
  // to 0 and multiplying by 1 + t^2 gives the quadratic above.
  const double e = V::dot(a, n);
  const double f = V::dot(b, n);
  const double g = V::dot(V(centre.x - p.x, centre.y - p.y), n);
  double thetas[2];
  int found = 0;
  // When g - e vanishes, the point at theta = pi lies on the line and its t is infinite, so the
  // quadratic formula would divide by almost 0. Half the linear resolution decides when the offset
  // counts as 0.
  if (std::fabs(g - e) < 0.5 * linear_of(this)) {
    // The half turn is a root; the other is the root of the remaining linear equation 2 f t + (g + e) = 0
    // (the parameter 0 would list a point that is on the line only when the ellipse is flat). A line
    // that touches at the half turn (f = 0) has no other.
    thetas[found++] = kPi;
    if (f != 0.0) thetas[found++] = 2.0 * std::atan(-(g + e) / (2.0 * f));
  } else {
    // This is a quarter of the usual discriminant, because the middle coefficient is 2 f. A
    // negative value means that the line misses the ellipse. For radii 2 and 1 about the origin
    // and the line x = 1 taken upwards, e = 2, f = 0 and g = -1, so disc = 3, t = +-0.577 and
    // theta = +-60 degrees, which puts both points at x = 1.
    const double disc = f * f - (g - e) * (g + e);
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    thetas[found++] = 2.0 * std::atan((-f - root) / (g - e));
    thetas[found++] = 2.0 * std::atan((-f + root) / (g - e));
  }
  for (int i = 0; i < found; ++i) {
    V q;
    zrv2_ellipse_point_of(q, ellipse, thetas[i]);
    // The computed point lies on the line as well, so it serves as the line's position without a
    // projection, while the ellipse keeps the angle itself.
    out.add(&q, nullptr, nullptr, &thetas[i]);
  }
  return out.count();
}

#include "geometry/analysis/pair_help_parameters.h"

#include <cmath>
#include <utility>

#include "foundation/containers/intersection_list.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/polynomial_roots.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

bool is_curve_key(int k) { return k == PARAMETRIC || k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE; }

double linear_of(ZRV2_geometry* g) { return g->context != nullptr ? g->context->linear_resolution : 0.0; }
double angular_of(ZRV2_geometry* g) { return g->context != nullptr ? g->context->angular_resolution : 0.0; }
double epsilon_of(ZRV2_geometry* g) {
  return g->context != nullptr ? g->context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
}

V point_of(ZRV2_geometry* g) {
  V p;
  return g->point_position(p, 1);
}
V centre_of(ZRV2_geometry* g) {
  V p;
  return g->circle_center(p, 1);
}
V foot_on_line(ZRV2_geometry* line, const V& x) {
  V p, u;
  line->line_point(p, 1);
  line->line_direction(u, 1);
  const V n(u.y, -u.x);
  const double e = V::dot(V(x.x - p.x, x.y - p.y), n);
  return V(x.x - e * n.x, x.y - e * n.y);
}
V foot_on_circle(ZRV2_geometry* circle, const V& x) {
  const V m = centre_of(circle);
  V d;
  V::unit(d, V(x.x - m.x, x.y - m.y));
  const double r = circle->circle_radius(1);
  return V(m.x + r * d.x, m.y + r * d.y);
}
V opposite(const V& centre, const V& x) { return V(2.0 * centre.x - x.x, 2.0 * centre.y - x.y); }

// Semi-axis vectors A = a u and B = b n of an ellipse.
void axis_vectors(ZRV2_geometry* ellipse, V& a_vec, V& b_vec) {
  V u;
  ellipse->ellipse_direction(u, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  a_vec = V(a * u.x, a * u.y);
  b_vec = V(-b * u.y, b * u.x);
}
double extreme_parameter(ZRV2_geometry* ellipse, const V& w) {
  V a, b;
  axis_vectors(ellipse, a, b);
  return std::atan2(V::dot(b, w), V::dot(a, w));
}

// Writes one pair (help points made by each geometry) unless the arrays are full. Answers the new count.
class PairWriter {
 public:
  PairWriter(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_help_point** first, ZRV2_help_point** second, int count)
      : g1_(g1), g2_(g2), first_(first), second_(second), capacity_(count) {}

  bool full() const { return n_ >= capacity_ || first_ == nullptr || second_ == nullptr; }
  int count() const { return n_; }

  // Each side is a position (help vector) or a parameter (help parameter) per the geometry's kind.
  void add(const V* p1, const double* t1, const V* p2, const double* t2) {
    if (full()) return;
    ZRV2_help_point* h1 = g1_->create_help_point_impl(0);
    ZRV2_help_point* h2 = g2_->create_help_point_impl(0);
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
    if (n_ == 0) return;
    --n_;
    delete first_[n_];
    delete second_[n_];
    first_[n_] = nullptr;
    second_[n_] = nullptr;
  }

 private:
  static void place(ZRV2_help_point* h, ZRV2_geometry* g, const V* p, const double* t) {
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
  const double g = V::dot(V(q.x - e.x, q.y - e.y), u);
  const double m = V::dot(V(e.x - q.x, e.y - q.y), n);
  const double h = a * g;
  const double t = b * m;
  const double v = b * b - a * a;
  const double angular = angular_of(ellipse);
  const double eps = epsilon_of(ellipse);
  const bool quartic = point_form ? (std::fabs(m) > linear_of(ellipse) && b > eps) : std::fabs(t) > angular;
  if (quartic) {
    return zrv2_solve_quartic(roots, -2.0 * (h - v) / t, 0.0, -2.0 * (v + h) / t, -1.0, angular, eps);
  }
  if (!point_form) {
    roots[0] = 0.0;
    roots[1] = 1.0;
    roots[2] = 1e16;
    roots[3] = -1.0;
    return 4;
  }
  int count = 0;
  roots[count++] = 0.0;
  roots[count++] = 1e16;
  if (std::fabs(v) > linear_of(ellipse) && std::fabs(h / v) <= 1.0) {
    const double z = std::tan(std::acos(-h / v) / 2.0);
    roots[count++] = z;
    roots[count++] = -z;
  }
  return count;
}

// PROVISIONAL: the tangency refinement of an ellipse pair (the ellipse member of the tangency family)
// belongs to the curves, which are not built; every candidate counts as not refined and is dropped.
bool refine_tangent(ZRV2_geometry*, ZRV2_geometry*, ZRV2_help_point*, ZRV2_help_point*) { return false; }

}  // namespace

int zrv2_help_pair_key(ZRV2_geometry* geometry) {
  const int kind = geometry->kind();
  if (kind == ELLIPSE && (geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr)) {
    return PARAMETRIC;
  }
  if (kind == FIXED_RADIUS_CIRCLE) return CIRCLE;
  return kind;
}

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
  if (o.key1 > o.key2) {
    std::swap(o.g1, o.g2);
    std::swap(o.first, o.second);
    o.key1 = o.key2;
    o.key2 = o.g2->kind();  // an extended ellipse stays 3 and a fixed-radius circle 10 here
  }
  if (o.key2 == FIXED_RADIUS_CIRCLE) o.key2 = CIRCLE;
  return o;
}

bool bad_call(ZRV2_geometry* other, int count) { return other == nullptr || count <= 0; }

}  // namespace

// ---- Distance and tangency candidates ----

int ZRV2_geometry::compute_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first, ZRV2_help_point** second,
                                           int count, int normal_flag) {
  if (bad_call(other, count) || first == nullptr || second == nullptr) return 0;
  const Ordered o = order_pair(this, other, first, second);
  const int k2 = o.key2;
  switch (o.key1) {
    case POINT:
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
        if (k2 == LINEAR_PATTERN || k2 == CIRCULAR_PATTERN || k2 == PATT2D || k2 == RELATIVE_TRANSFORM) return 0;
        // PROVISIONAL: the curve pair scan needs curve evaluation of the curves subsystem; no pairs yet.
        return 0;
      }
      return 0;
  }
}

int ZRV2_geometry::help_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                     int count) {
  PairWriter out(this, circle, first, second, count);
  const V p = point_of(this);
  const V f = foot_on_circle(circle, p);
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
    const double theta = 2.0 * std::atan(roots[i]);
    const int before = out.count();
    out.add(&p, nullptr, nullptr, &theta);
    if (out.count() > before && !refine_tangent(this, ellipse, out.last_first(), out.last_second())) out.drop_last();
  }
  return out.count();
}

int ZRV2_geometry::help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                    int count, int normal_flag) {
  PairWriter out(this, circle, first, second, count);
  const V m = centre_of(circle);
  if (normal_flag == 0) {
    // Closest points: the foot of the centre on the line and its foot on the circle.
    const V l = foot_on_line(this, m);
    V k;
    if (V::distance(l, m) <= linear_of(this)) {
      V u;
      line_direction(u, 1);
      const double r = circle->circle_radius(1);
      k = V(m.x + r * u.y, m.y - r * u.x);  // m + R n
    } else {
      k = foot_on_circle(circle, l);
    }
    out.add_points(l, k);
    out.add_points(l, opposite(m, k));
    return out.count();
  }
  V d;
  line_direction(d, 1);
  const double r = circle->circle_radius(1);
  const V plus(m.x + r * d.x, m.y + r * d.y);
  const V minus(m.x - r * d.x, m.y - r * d.y);
  out.add_points(foot_on_line(this, plus), plus);
  out.add_points(foot_on_line(this, minus), minus);
  return out.count();
}

int ZRV2_geometry::help_line_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                     int count, int normal_flag) {
  PairWriter out(this, ellipse, first, second, count);
  V d;
  line_direction(d, 1);
  const V w = normal_flag != 0 ? V(-d.x, -d.y) : V(d.y, -d.x);
  const double theta = extreme_parameter(ellipse, w);
  for (double t : {theta, theta + kPi}) {
    V q;
    zrv2_ellipse_point_of(q, ellipse, t);
    const V f = foot_on_line(this, q);
    out.add(&f, nullptr, nullptr, &t);
  }
  return out.count();
}

int ZRV2_geometry::help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                      int count, int normal_flag) {
  if (normal_flag != 0) {
    // PROVISIONAL: the normal mode scans two temporary ellipses with the curve pair scan, which needs
    // the ellipse class of the curves; no pairs until it exists.
    return 0;
  }
  PairWriter out(this, circle, first, second, count);
  const double r = linear_of(this);
  const V c1 = centre_of(this);
  const V c2 = centre_of(circle);
  const double r1 = circle_radius(1);
  const double r2 = circle->circle_radius(1);
  const bool c1_on_2 = std::fabs(V::distance(c1, c2) - r2) <= r;
  const bool c2_on_1 = std::fabs(V::distance(c2, c1) - r1) <= r;
  V k1, k2;
  if (c1_on_2 && c2_on_1) {
    k1 = c2;
    k2 = c1;
  } else if (c1_on_2 || r2 < r1) {
    V d;
    V::unit(d, V(c2.x - c1.x, c2.y - c1.y));
    k1 = V(c1.x + r1 * d.x, c1.y + r1 * d.y);
    k2 = foot_on_circle(circle, k1);
  } else {
    V d;
    V::unit(d, V(c1.x - c2.x, c1.y - c2.y));
    k2 = V(c2.x + r2 * d.x, c2.y + r2 * d.y);
    k1 = foot_on_circle(this, k2);
  }
  out.add_points(k1, k2);
  out.add_points(opposite(c1, k1), k2);
  out.add_points(k1, opposite(c2, k2));
  out.add_points(opposite(c1, k1), opposite(c2, k2));
  return out.count();
}

int ZRV2_geometry::help_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                                       int count, int normal_flag) {
  if (normal_flag != 0) {
    // PROVISIONAL: the normal mode scans a temporary ellipse against the ellipse (curve pair scan of
    // the curves); no pairs until it exists.
    return 0;
  }
  PairWriter out(this, ellipse, first, second, count);
  const V m = centre_of(this);
  double roots[6];
  const int n = ellipse_normal_roots(ellipse, m, false, roots);
  for (int i = 0; i < n && !out.full(); ++i) {
    const double theta = 2.0 * std::atan(roots[i]);
    V q;
    zrv2_ellipse_point_of(q, ellipse, theta);
    const V foot = foot_on_circle(this, q);
    for (const V& c : {foot, opposite(m, foot)}) {
      if (out.full()) break;
      out.add(&c, nullptr, nullptr, &theta);
      if (!refine_tangent(this, ellipse, out.last_first(), out.last_second())) out.drop_last();
    }
  }
  return out.count();
}

int ZRV2_geometry::help_scan_curve(ZRV2_geometry*, ZRV2_help_point**, ZRV2_help_point**, int, int) {
  // PROVISIONAL: the bounded and periodic curve scans refine candidates with the curve members of the
  // help-point families, which belong to the curves; no pairs until they exist.
  return 0;
}

// ---- Directed candidates ----

int ZRV2_geometry::compute_directed_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first,
                                                    ZRV2_help_point** second, const V& w, int count) {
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
      break;
  }
  // PROVISIONAL: pairs with a curve scan a temporary line against the curve (tangent mode), which
  // needs the curves; no pairs until they exist.
  return 0;
}

int ZRV2_geometry::directed_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                                         const V& w, int count) {
  PairWriter out(this, circle, first, second, count);
  const V p = point_of(this);
  const V m = centre_of(circle);
  const double r = circle->circle_radius(1);
  out.add_points(p, V(m.x + r * w.x, m.y + r * w.y));
  out.add_points(p, V(m.x - r * w.x, m.y - r * w.y));
  return out.count();
}

int ZRV2_geometry::directed_point_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first,
                                          ZRV2_help_point** second, const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const V p = point_of(this);
  const double theta = extreme_parameter(ellipse, w);
  const double back = theta + kPi;
  out.add(&p, nullptr, nullptr, &theta);
  out.add(&p, nullptr, nullptr, &back);
  return out.count();
}

int ZRV2_geometry::directed_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first,
                                          ZRV2_help_point** second, const V& w, int count) {
  PairWriter out(this, circle, first, second, count);
  const V m1 = centre_of(this);
  const V m2 = centre_of(circle);
  const double r1 = circle_radius(1);
  const double r2 = circle->circle_radius(1);
  for (int i = 0; i < 4; ++i) {
    const double s1 = (i % 2 == 0) ? r1 : -r1;
    const double s2 = (i < 2) ? r2 : -r2;
    out.add_points(V(m1.x + s1 * w.x, m1.y + s1 * w.y), V(m2.x + s2 * w.x, m2.y + s2 * w.y));
  }
  return out.count();
}

int ZRV2_geometry::directed_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first,
                                           ZRV2_help_point** second, const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const V m = centre_of(this);
  const double r = circle_radius(1);
  const double theta = extreme_parameter(ellipse, w);
  for (int i = 0; i < 4; ++i) {
    const double s = (i % 2 == 0) ? r : -r;
    const double t = i < 2 ? theta : theta + kPi;
    const V p(m.x + s * w.x, m.y + s * w.y);
    out.add(&p, nullptr, nullptr, &t);
  }
  return out.count();
}

int ZRV2_geometry::directed_ellipse_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first,
                                            ZRV2_help_point** second, const V& w, int count) {
  PairWriter out(this, ellipse, first, second, count);
  const double t1 = extreme_parameter(this, w);
  const double t2 = extreme_parameter(ellipse, w);
  for (int i = 0; i < 4; ++i) {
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
  } else if (o.key1 == CIRCLE && k2 == CIRCLE) {
    return o.g1->intersect_help_circle_circle(o.g2, o.first, o.second, count);
  }
  // PROVISIONAL: crossings with curves (and circles with ellipses) come from the crossing scans, which
  // refine with the curve members of the intersection family; no pairs until the curves exist.
  return 0;
}

namespace {

// Crossing points of a line and a circle (both read transformed) into the list.
void collect_line_circle(ZRV2_geometry* line, ZRV2_geometry* circle, ZRV2_intersection_list& list) {
  V p, u;
  line->line_point(p, 1);
  line->line_direction(u, 1);
  const V n(u.y, -u.x);
  const V m = centre_of(circle);
  const double big_r = circle->circle_radius(1);
  const double r = linear_of(line);
  const double e = V::cross(V(m.x - p.x, m.y - p.y), u);
  if (std::fabs(e) > big_r + r) return;
  const V f(m.x - e * n.x, m.y - e * n.y);
  if (std::fabs(e) > big_r - r) {
    list.add_point(f);
    return;
  }
  const double h = std::sqrt(big_r * big_r - e * e);
  list.add_point(V(f.x + h * u.x, f.y + h * u.y));
  list.add_point(V(f.x - h * u.x, f.y - h * u.y));
}

void collect_circle_circle(ZRV2_geometry* c1, ZRV2_geometry* c2, ZRV2_intersection_list& list) {
  const V m = centre_of(c1);
  const V c = centre_of(c2);
  const double big_r = c1->circle_radius(1);
  const double r2 = c2->circle_radius(1);
  const double r = linear_of(c1);
  const double d = V::distance(m, c);
  if (d > big_r + r2 + r || d < std::fabs(big_r - r2) - r || d < r) return;
  const double h = (d * d - (big_r * big_r - r2 * r2)) / (2.0 * d * d);
  const V base(h * m.x + (1.0 - h) * c.x, h * m.y + (1.0 - h) * c.y);
  if (d > big_r + r2 - r || d < std::fabs(big_r - r2) + r) {
    list.add_point(base);
    return;
  }
  const double product = (big_r - r2 + d) * (big_r + r2 - d) * (d + r2 - big_r) * (d + big_r + r2);
  const double k = std::sqrt(std::fmax(0.0, 0.25 * product / (d * d))) / d;
  const V perp(m.y - c.y, -(m.x - c.x));
  list.add_point(V(base.x + k * perp.x, base.y + k * perp.y));
  list.add_point(V(base.x - k * perp.x, base.y - k * perp.y));
}

int pairs_from_list(ZRV2_geometry* g1, ZRV2_geometry* g2, const ZRV2_intersection_list& list,
                    ZRV2_help_point** first, ZRV2_help_point** second, int count) {
  PairWriter out(g1, g2, first, second, count);
  ZRV2_solve_state* state = g1->solve_state;
  for (int i = 0; i < list.count(); ++i) {
    V p1, p2;
    list.first_point(i)->position(p1, state, 1);
    list.second_point(i)->position(p2, state, 1);
    out.add_points(p1, p2);
  }
  return out.count();
}

}  // namespace

int ZRV2_geometry::intersect_help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first,
                                              ZRV2_help_point** second, int count) {
  ZRV2_intersection_list list(this, circle);
  collect_line_circle(this, circle, list);
  return pairs_from_list(this, circle, list, first, second, count);
}

int ZRV2_geometry::intersect_help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first,
                                                ZRV2_help_point** second, int count) {
  ZRV2_intersection_list list(this, circle);
  collect_circle_circle(this, circle, list);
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
  const double e = V::dot(a, n);
  const double f = V::dot(b, n);
  const double g = V::dot(V(centre.x - p.x, centre.y - p.y), n);
  double thetas[2];
  int found = 0;
  if (std::fabs(g - e) < 0.5 * linear_of(this)) {
    thetas[found++] = kPi;
    thetas[found++] = 0.0;
  } else {
    const double disc = f * f - (g - e) * (g + e);
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    thetas[found++] = 2.0 * std::atan((-f - root) / (g - e));
    thetas[found++] = 2.0 * std::atan((-f + root) / (g - e));
  }
  for (int i = 0; i < found; ++i) {
    V q;
    zrv2_ellipse_point_of(q, ellipse, thetas[i]);
    out.add(&q, nullptr, nullptr, &thetas[i]);
  }
  return out.count();
}

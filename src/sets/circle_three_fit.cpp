// Circles fitted to three points or three lines.

#include "sets/circle_three_fit.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The linear resolution of the geometry's system (1e-6 without a context).
double linear_resolution_of(const ZRV2_geometry* g) {
  return g->context != nullptr ? g->context->linear_resolution : 1e-6;
}

bool finite(const ZRV2_vector_2d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Writes the move of circle `a` to (centre, radius) into out.
int write_circle_move(ZRV2_geometry* a, const ZRV2_vector_2d& centre, double radius, ZRV2_transform_2d& out) {
  ZRV2_vector_2d old_centre;
  a->circle_center(old_centre, 1);
  const double old_radius = a->circle_radius(1);
  out.translate(ZRV2_vector_2d(centre.x - old_centre.x, centre.y - old_centre.y));
  out.add_radius_change(radius - old_radius, linear_resolution_of(a));
  return 2;
}

bool is_circle(ZRV2_geometry* g) { return g != nullptr && (g->kind() == CIRCLE || g->kind() == FIXED_RADIUS_CIRCLE); }

// Current side of the circle's centre c0 from the line of record r, and the line's point and unit
// normal; false for a record whose B is not a usable line.
bool line_of(ZRV2_resolve_record& r, const ZRV2_vector_2d& c0, ZRV2_vector_2d& q, ZRV2_vector_2d& n, double& side) {
  ZRV2_geometry* const b = r.geometry_b;
  if (b == nullptr || b->reference_kind() != 1 || !std::isfinite(r.value)) return false;
  ZRV2_vector_2d u;
  b->line_point(q, 1);
  b->line_direction(u, 1);
  const double len = std::hypot(u.x, u.y);
  if (!(len > 0.0) || !std::isfinite(len) || !finite(q)) return false;
  n = ZRV2_vector_2d(-u.y / len, u.x / len);
  side = n.x * (c0.x - q.x) + n.y * (c0.y - q.y) >= 0.0 ? 1.0 : -1.0;
  return true;
}

// The point of record r and its offset e (|c - p| = r + e, outside points positive).
bool point_of(ZRV2_resolve_record& r, const ZRV2_vector_2d& c0, double r0, ZRV2_vector_2d& p, double& e) {
  ZRV2_geometry* const b = r.geometry_b;
  if (b == nullptr || b->kind() != POINT || !std::isfinite(r.value)) return false;
  b->point_position(p, 1);
  if (!finite(p)) return false;
  e = std::hypot(p.x - c0.x, p.y - c0.y) >= r0 ? std::fabs(r.value) : -std::fabs(r.value);
  return true;
}

// Roots of a t^2 + b t + c = 0 (a linear equation when a vanishes against b); the count.
int quadratic_roots(double a, double b, double c, double lin, double t[2], bool& double_root) {
  double_root = false;
  const double scale = std::fmax(std::fabs(b), 1.0);
  if (std::fabs(a) <= 1e-12 * scale) {
    if (std::fabs(b) <= 1e-15) return 0;
    t[0] = -c / b;
    return 1;
  }
  double disc = b * b - 4.0 * a * c;
  const double tol = lin * std::fmax(std::fabs(b), 1.0);
  if (disc < 0.0) {
    if (disc < -tol) return 0;
    disc = 0.0;
  }
  if (disc <= tol) double_root = true;
  const double root = std::sqrt(disc);
  t[0] = (-b - root) / (2.0 * a);
  t[1] = (-b + root) / (2.0 * a);
  return 2;
}

}  // namespace

int zrv2_circle_through_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3,
                               double eps, ZRV2_vector_2d& centre, double& radius) {
  if (!finite(p1) || !finite(p2) || !finite(p3)) return 0;
  const double ax = p2.x - p1.x, ay = p2.y - p1.y;
  const double bx = p3.x - p1.x, by = p3.y - p1.y;
  const double d = 2.0 * (ax * by - ay * bx);
  const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
  // Twice the triangle area against the squared sides: nearly collinear points have no circle.
  if (std::fabs(d) <= eps * std::fmax(la, lb) || la == 0.0 || lb == 0.0) return 0;
  const double ux = (by * la - ay * lb) / d;
  const double uy = (ax * lb - bx * la) / d;
  centre = ZRV2_vector_2d(p1.x + ux, p1.y + uy);
  radius = std::sqrt(ux * ux + uy * uy);
  return 2;
}

int zrv2_circle_touching_lines(const ZRV2_vector_2d q[3], const ZRV2_vector_2d u[3], const double side[3],
                               const double offset[3], double eps, ZRV2_vector_2d& centre, double& radius) {
  double m[3][3];
  double rhs[3];
  for (int i = 0; i < 3; ++i) {
    if (!finite(q[i]) || !finite(u[i]) || !std::isfinite(offset[i])) return 0;
    const double nx = -u[i].y, ny = u[i].x;
    m[i][0] = side[i] * nx;
    m[i][1] = side[i] * ny;
    m[i][2] = -1.0;
    rhs[i] = offset[i] + side[i] * (nx * q[i].x + ny * q[i].y);
  }
  const double d = det3(m);
  if (std::fabs(d) <= eps) return 0;
  double s[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? rhs[i] : m[i][j];
    s[k] = det3(mk) / d;
  }
  if (!(s[2] > 0.0) || !std::isfinite(s[0]) || !std::isfinite(s[1])) return 0;
  centre = ZRV2_vector_2d(s[0], s[1]);
  radius = s[2];
  return 2;
}

int zrv2_circle_fit_ppp(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  ZRV2_resolve_record* r[3] = {&r1, &r2, &r3};
  ZRV2_geometry* const a = r1.geometry_a;
  if (!is_circle(a) || r2.geometry_a != a || r3.geometry_a != a) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  const double r0 = a->circle_radius(1);
  ZRV2_vector_2d p[3];
  double e[3];
  for (int i = 0; i < 3; ++i) {
    ZRV2_geometry* const b = r[i]->geometry_b;
    if (b == nullptr || b->kind() != POINT || !std::isfinite(r[i]->value)) return 0;
    b->point_position(p[i], 1);
    const double dist = std::hypot(p[i].x - c0.x, p[i].y - c0.y);
    // |c - p| = r + e: outside points add the distance, inside points take it off.
    e[i] = dist >= r0 ? std::fabs(r[i]->value) : -std::fabs(r[i]->value);
  }
  const double lin = linear_resolution_of(a);
  // PROVISIONAL: three different offsets (the general three-circle tangency) are not fitted.
  if (std::fabs(e[0] - e[1]) > lin || std::fabs(e[0] - e[2]) > lin) return 0;
  ZRV2_vector_2d centre;
  double radius = 0.0;
  if (zrv2_circle_through_points(p[0], p[1], p[2], 1e-12, centre, radius) == 0) return 0;
  radius -= e[0];
  if (!(radius > lin)) return 0;
  return write_circle_move(a, centre, radius, out);
}

int zrv2_circle_fit_lll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  ZRV2_resolve_record* r[3] = {&r1, &r2, &r3};
  ZRV2_geometry* const a = r1.geometry_a;
  if (!is_circle(a) || r2.geometry_a != a || r3.geometry_a != a) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  ZRV2_vector_2d q[3], u[3];
  double side[3], offset[3];
  for (int i = 0; i < 3; ++i) {
    ZRV2_geometry* const b = r[i]->geometry_b;
    if (b == nullptr || b->reference_kind() != 1 || !std::isfinite(r[i]->value)) return 0;
    b->line_point(q[i], 1);
    b->line_direction(u[i], 1);
    const double len = std::hypot(u[i].x, u[i].y);
    if (!(len > 0.0) || !std::isfinite(len)) return 0;
    u[i] = ZRV2_vector_2d(u[i].x / len, u[i].y / len);
    const double h = -u[i].y * (c0.x - q[i].x) + u[i].x * (c0.y - q[i].y);
    side[i] = h >= 0.0 ? 1.0 : -1.0;
    offset[i] = std::fabs(r[i]->value);
  }
  ZRV2_vector_2d centre;
  double radius = 0.0;
  if (zrv2_circle_touching_lines(q, u, side, offset, 1e-12, centre, radius) == 0) return 0;
  return write_circle_move(a, centre, radius, out);
}

int zrv2_circle_fit_ppl(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (!is_circle(a) || r2.geometry_a != a || r3.geometry_a != a) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  const double r0 = a->circle_radius(1);
  const double lin = linear_resolution_of(a);
  ZRV2_vector_2d p1, p2, q, n;
  double e1 = 0.0, e2 = 0.0, side = 1.0;
  if (!point_of(r1, c0, r0, p1, e1) || !point_of(r2, c0, r0, p2, e2) || !line_of(r3, c0, q, n, side)) return 0;
  // PROVISIONAL: points at different distances from the circle (a hyperbolic centre locus) are not
  // fitted.
  if (std::fabs(e1 - e2) > lin) return 0;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double chord = std::hypot(dx, dy);
  if (!(chord > lin)) return 0;
  // Centre c = m + t w on the perpendicular bisector; |c - p1|^2 = h^2 + t^2, and the line condition
  // side n.(c - q) = radius + d with radius = |c - p1| - e: (k + g t)^2 = h^2 + t^2.
  const ZRV2_vector_2d m(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y));
  const ZRV2_vector_2d w(-dy / chord, dx / chord);
  const double h = 0.5 * chord;
  const double k = side * (n.x * (m.x - q.x) + n.y * (m.y - q.y)) - std::fabs(r3.value) + e1;
  const double g = side * (n.x * w.x + n.y * w.y);
  double t[2];
  bool double_root = false;
  const int count = quadratic_roots(g * g - 1.0, 2.0 * k * g, k * k - h * h, lin, t, double_root);
  int best = -1;
  double best_distance = 0.0;
  for (int i = 0; i < count; ++i) {
    const ZRV2_vector_2d c(m.x + t[i] * w.x, m.y + t[i] * w.y);
    const double radius = std::hypot(c.x - p1.x, c.y - p1.y) - e1;
    if (!(k + g * t[i] >= -lin) || !(radius > lin)) continue;
    const double dist = std::hypot(c.x - c0.x, c.y - c0.y);
    if (best < 0 || dist < best_distance) {
      best = i;
      best_distance = dist;
    }
  }
  if (best < 0) return 0;
  const ZRV2_vector_2d c(m.x + t[best] * w.x, m.y + t[best] * w.y);
  write_circle_move(a, c, std::hypot(c.x - p1.x, c.y - p1.y) - e1, out);
  return double_root ? 1 : 2;
}

int zrv2_circle_fit_pll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (!is_circle(a) || r2.geometry_a != a || r3.geometry_a != a) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  const double r0 = a->circle_radius(1);
  const double lin = linear_resolution_of(a);
  ZRV2_vector_2d p, q1, n1, q2, n2;
  double e = 0.0, s1 = 1.0, s2 = 1.0;
  if (!point_of(r1, c0, r0, p, e) || !line_of(r2, c0, q1, n1, s1) || !line_of(r3, c0, q2, n2, s2)) return 0;
  // s_i n_i . c = radius + d_i + s_i n_i . q_i: c = u + radius v from the 2 x 2 system.
  const double det = s1 * n1.x * s2 * n2.y - s1 * n1.y * s2 * n2.x;
  if (!(std::fabs(det) > 1e-12)) return 0;  // PROVISIONAL: parallel lines (centre on the mid-line) not fitted
  const double b1 = std::fabs(r2.value) + s1 * (n1.x * q1.x + n1.y * q1.y);
  const double b2 = std::fabs(r3.value) + s2 * (n2.x * q2.x + n2.y * q2.y);
  const ZRV2_vector_2d u((b1 * s2 * n2.y - b2 * s1 * n1.y) / det, (s1 * n1.x * b2 - s2 * n2.x * b1) / det);
  const ZRV2_vector_2d v((s2 * n2.y - s1 * n1.y) / det, (s1 * n1.x - s2 * n2.x) / det);
  // |u + radius v - p| = radius + e.
  const ZRV2_vector_2d f(u.x - p.x, u.y - p.y);
  double t[2];
  bool double_root = false;
  const int count = quadratic_roots(v.x * v.x + v.y * v.y - 1.0, 2.0 * (f.x * v.x + f.y * v.y) - 2.0 * e,
                                    f.x * f.x + f.y * f.y - e * e, lin, t, double_root);
  int best = -1;
  double best_distance = 0.0;
  for (int i = 0; i < count; ++i) {
    if (!(t[i] > lin) || !(t[i] + e >= -lin)) continue;
    const double dist = std::hypot(u.x + t[i] * v.x - c0.x, u.y + t[i] * v.y - c0.y);
    if (best < 0 || dist < best_distance) {
      best = i;
      best_distance = dist;
    }
  }
  if (best < 0) return 0;
  write_circle_move(a, ZRV2_vector_2d(u.x + t[best] * v.x, u.y + t[best] * v.y), t[best], out);
  return double_root ? 1 : 2;
}

int zrv2_circle_fit_pp_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                              ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = r1.geometry_a;
  if (!is_circle(a) || r2.geometry_a != a || r3.geometry_a != a || r3.geometry_b == nullptr) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  const double r0 = a->circle_radius(1);
  const double lin = linear_resolution_of(a);
  ZRV2_vector_2d p1, p2;
  double e1 = 0.0, e2 = 0.0;
  if (!point_of(r1, c0, r0, p1, e1) || !point_of(r2, c0, r0, p2, e2) || !std::isfinite(r3.value)) return 0;
  // PROVISIONAL: points at different distances from the circle are not fitted.
  if (std::fabs(e1 - e2) > lin) return 0;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double chord = std::hypot(dx, dy);
  if (!(chord > lin)) return 0;
  const ZRV2_vector_2d m(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y));
  const ZRV2_vector_2d w(-dy / chord, dx / chord);
  const double value = std::fabs(r3.value);
  double t[2];
  int count = 0;
  bool double_root = false;
  ZRV2_vector_2d q, n;
  double side = 1.0;
  if (r3.geometry_b->reference_kind() == 1) {
    // side n.(m + t w - q) = value.
    if (!line_of(r3, c0, q, n, side)) return 0;
    const double g = side * (n.x * w.x + n.y * w.y);
    if (!(std::fabs(g) > 1e-12)) return 0;  // bisector parallel to the line
    t[0] = (value - side * (n.x * (m.x - q.x) + n.y * (m.y - q.y))) / g;
    count = 1;
  } else if (r3.geometry_b->kind() == POINT) {
    r3.geometry_b->point_position(q, 1);
    // |m + t w - q| = value.
    const ZRV2_vector_2d f(m.x - q.x, m.y - q.y);
    count = quadratic_roots(1.0, 2.0 * (f.x * w.x + f.y * w.y), f.x * f.x + f.y * f.y - value * value, lin, t,
                            double_root);
  } else {
    return 0;
  }
  int best = -1;
  double best_distance = 0.0;
  for (int i = 0; i < count; ++i) {
    const ZRV2_vector_2d c(m.x + t[i] * w.x, m.y + t[i] * w.y);
    if (!finite(c) || !(std::hypot(c.x - p1.x, c.y - p1.y) - e1 > lin)) continue;
    const double dist = std::hypot(c.x - c0.x, c.y - c0.y);
    if (best < 0 || dist < best_distance) {
      best = i;
      best_distance = dist;
    }
  }
  if (best < 0) return 0;
  const ZRV2_vector_2d c(m.x + t[best] * w.x, m.y + t[best] * w.y);
  write_circle_move(a, c, std::hypot(c.x - p1.x, c.y - p1.y) - e1, out);
  return double_root ? 1 : 2;
}

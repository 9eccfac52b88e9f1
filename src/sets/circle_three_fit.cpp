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

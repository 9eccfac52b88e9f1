// NORMAL help points by kind. Two geometries are normal where they meet and their tangents are
// perpendicular there:
// - a line is normal to a circle at the circle's points c +- r q (q the line direction): the tangent
//   there is perpendicular to q, and the line passes through the point exactly when it passes through
//   the centre. The circle's help point takes the one of the two on the side of its current position;
//   the line's help point is its foot, so the gap between the two is the line's distance to the centre;
// - two lines are normal at their intersection (parallel lines have no such point: they are paired by
//   their common normal);
// - two circles are normal at an intersection (the circle nearest the current help point), and are
//   paired on the line of centres when they do not meet;
// - a point is normal to anything it lies on: the other help point goes to its foot.
// Ellipses and parametric-type curves have their own members, which in turn place the simple kinds.

#include "geometry/objects/normal_help_points.h"

#include <cmath>

#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using HP = ZRV2_help_point;

bool is_parametric_curve(int k) { return zrv2_kinds::is_non_ellipse_curve_kind(k); }

V current(const HP* h, ZRV2_geometry* g) {
  V p;
  return h->position(p, g->solve_state, 1);
}
void put(HP* h, const V& p, ZRV2_geometry* g) { h->set_position(p, g->solve_state); }
V foot_on(ZRV2_geometry* g, const V& p) {
  V f;
  return zrv2_project_point_to_geometry(f, p, g, nullptr);
}
V unit_direction(ZRV2_geometry* line) {
  V u;
  line->line_direction(u, 1);
  const double n = std::hypot(u.x, u.y);
  return n > 0.0 ? V(u.x / n, u.y / n) : V(1.0, 0.0);
}

// The members of ellipses and curves, with `g` always their own geometry.
int curve_member(ZRV2_geometry* g, ZRV2_geometry* other, HP* on_g, HP* on_other) {
  if (g->kind() == ELLIPSE)
    return zrv2_ellipse_locate_normal_help_points(g, on_g, other, on_other, on_g, on_other) ? 1 : 0;
  return zrv2_curve_normal_help_points(g, on_g, other, on_other, on_g, on_other, nullptr) ? 1 : 0;
}

int point_member(ZRV2_geometry* point, ZRV2_geometry* other, HP* on_point, HP* on_other) {
  V p;
  point->point_position(p, 1);
  const int k = other->kind();
  if (k != POINT && k != LINE && !zrv2_is_circle_kind(k)) return 0;
  put(on_point, p, point);
  V on;
  if (k == POINT) other->point_position(on, 1);
  else on = foot_on(other, p);
  put(on_other, on, other);
  return 1;
}

int line_line(ZRV2_geometry* a, ZRV2_geometry* b, HP* on_a, HP* on_b) {
  V pa, pb;
  a->line_point(pa, 1);
  b->line_point(pb, 1);
  const V ua = unit_direction(a);
  const V ub = unit_direction(b);
  const double angular = zrv2_angular_resolution(a->context);
  const double c = V::cross(ua, ub);
  if (std::fabs(c) <= angular) {
    // Parallel: the common normal through a's line point.
    put(on_a, pa, a);
    put(on_b, foot_on(b, pa), b);
    return 1;
  }
  const double s = V::cross(V(pb.x - pa.x, pb.y - pa.y), ub) / c;
  const V x(pa.x + s * ua.x, pa.y + s * ua.y);
  put(on_a, x, a);
  put(on_b, x, b);
  return 1;
}

// The circle point whose tangent is perpendicular to the line, on the side of the circle's current
// help point; the line's help point at its foot.
int line_circle(ZRV2_geometry* line, ZRV2_geometry* circle, HP* on_line, HP* on_circle) {
  V m;
  circle->circle_center(m, 1);
  const double r = circle->circle_radius(1);
  const V q = unit_direction(line);
  const V h = current(on_circle, circle);
  const double side = (h.x - m.x) * q.x + (h.y - m.y) * q.y >= 0.0 ? 1.0 : -1.0;
  const V p(m.x + side * r * q.x, m.y + side * r * q.y);
  put(on_circle, p, circle);
  put(on_line, foot_on(line, p), line);
  return 1;
}

int circle_circle(ZRV2_geometry* a, ZRV2_geometry* b, HP* on_a, HP* on_b) {
  if (a->intersect_circle_circle(b, on_a, on_a, on_b, nullptr) != 0) return 1;
  int unsupported = 0;
  V q, p;
  zrv2_closest_points(q, p, a, b, &unsupported);
  if (unsupported != 0) return 0;
  put(on_a, p, a);
  put(on_b, q, b);
  return 1;
}

}  // namespace

int zrv2_locate_normal_help_points(ZRV2_geometry* g, ZRV2_geometry* other, HP* on_g, HP* on_other) {
  if (g == nullptr || other == nullptr || on_g == nullptr || on_other == nullptr) return 0;
  const int k = g->kind();
  const int ko = other->kind();
  if (k == ELLIPSE || is_parametric_curve(k)) return curve_member(g, other, on_g, on_other);
  if (ko == ELLIPSE || is_parametric_curve(ko)) return curve_member(other, g, on_other, on_g);
  if (k == POINT) return point_member(g, other, on_g, on_other);
  if (ko == POINT) return point_member(other, g, on_other, on_g);
  if (k == LINE && ko == LINE) return line_line(g, other, on_g, on_other);
  if (k == LINE && zrv2_is_circle_kind(ko)) return line_circle(g, other, on_g, on_other);
  if (zrv2_is_circle_kind(k) && ko == LINE) return line_circle(other, g, on_other, on_g);
  if (zrv2_is_circle_kind(k) && zrv2_is_circle_kind(ko)) return circle_circle(g, other, on_g, on_other);
  return 0;
}

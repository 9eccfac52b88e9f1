// Ellipse movement by comparable points: vertices, and extremes across a chord.

#include "auto/ellipse_movement.h"
#include "foundation/values/vector_values.h"

#include <algorithm>
#include <cmath>

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::distance;
V along(const V& c, const V& d, double s) { return V(c.x + d.x * s, c.y + d.y * s); }
V normal_of(const V& d) { return V(-d.y, d.x); }
bool usable(const ZRV2_ellipse_shape& e) {
  const double n = std::hypot(e.major.x, e.major.y);
  return std::isfinite(e.centre.x) && std::isfinite(e.centre.y) && n > 0.0 && std::isfinite(n) &&
         e.major_radius > 0.0 && e.minor_radius > 0.0 && std::isfinite(e.major_radius) && std::isfinite(e.minor_radius);
}
V unit(const V& d) {
  const double n = std::hypot(d.x, d.y);
  return V(d.x / n, d.y / n);
}

// The larger of the two distances of a pair of points to the nearer point of another pair.
double pair_moved(const V& p, const V& q, const V& p2, const V& q2) {
  const double straight = std::max(distance(p, p2), distance(q, q2));
  const double crossed = std::max(distance(p, q2), distance(q, p2));
  return std::min(straight, crossed);
}

}  // namespace

bool zrv2_ellipse_vertices_moved(const ZRV2_ellipse_shape& before, const ZRV2_ellipse_shape& after, double limit) {
  if (!usable(before) || !usable(after)) return true;
  if (distance(before.centre, after.centre) > limit) return true;
  // A round ellipse has no axis of its own to follow: only its radii are compared.
  if (std::fabs(before.major_radius - before.minor_radius) <= limit &&
      std::fabs(after.major_radius - after.minor_radius) <= limit)
    return std::fabs(before.major_radius - after.major_radius) > limit ||
           std::fabs(before.minor_radius - after.minor_radius) > limit;
  const V d0 = unit(before.major);
  const V d1 = unit(after.major);
  const V n0 = normal_of(d0);
  const V n1 = normal_of(d1);
  const double major =
      pair_moved(along(before.centre, d0, before.major_radius), along(before.centre, d0, -before.major_radius),
                 along(after.centre, d1, after.major_radius), along(after.centre, d1, -after.major_radius));
  const double minor =
      pair_moved(along(before.centre, n0, before.minor_radius), along(before.centre, n0, -before.minor_radius),
                 along(after.centre, n1, after.minor_radius), along(after.centre, n1, -after.minor_radius));
  return major > limit || minor > limit;
}

bool zrv2_ellipse_extremes_across(const ZRV2_ellipse_shape& e, const V& a, const V& b, V& first, V& second) {
  if (!usable(e)) return false;
  const double chord = distance(a, b);
  if (!(chord > 0.0) || !std::isfinite(chord)) return false;
  const V u((b.x - a.x) / chord, (b.y - a.y) / chord);
  const V d = unit(e.major);
  const V n = normal_of(d);
  // In the ellipse's frame the point at angle t has tangent (-A sin t, B cos t); it runs along u
  // where A sin t u_n + B cos t u_d = 0.
  const double ud = u.x * d.x + u.y * d.y;
  const double un = u.x * n.x + u.y * n.y;
  const double t = std::atan2(-e.minor_radius * ud, e.major_radius * un);
  const double x = e.major_radius * std::cos(t);
  const double y = e.minor_radius * std::sin(t);
  first = V(e.centre.x + d.x * x + n.x * y, e.centre.y + d.y * x + n.y * y);
  second = V(2.0 * e.centre.x - first.x, 2.0 * e.centre.y - first.y);
  return true;
}

bool zrv2_ellipse_extremes_moved(const ZRV2_ellipse_shape& before, const ZRV2_ellipse_shape& after, const V& a,
                                 const V& b, double limit) {
  V p0, q0, p1, q1;
  const bool found_before = zrv2_ellipse_extremes_across(before, a, b, p0, q0);
  const bool found_after = zrv2_ellipse_extremes_across(after, a, b, p1, q1);
  if (found_before != found_after) return true;
  if (!found_before) return false;
  // Both extremes moved: each of them is farther than the limit from either extreme after.
  const auto nearest = [&](const V& p) { return std::min(distance(p, p1), distance(p, q1)); };
  return nearest(p0) > limit && nearest(q0) > limit;
}

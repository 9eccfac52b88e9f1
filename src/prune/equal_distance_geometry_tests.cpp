// Position tests of the equal-distance rules.

#include <cmath>

#include "prune/equal_distance_common.h"
#include "prune/equal_distance_geometry_tests.h"

using namespace zrv2_eqd;

namespace {

V reference_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// v normalised into out; false when it is too short to give a direction.
bool unit_of(const V& v, V& out) {
  // The test is a negated greater-than so that a NaN length is rejected along with a short one,
  // before the divisions.
  const double length = V::length(v);
  if (!(length > zrv2_zero_length())) return false;
  out = V(v.x / length, v.y / length);
  return true;
}

}  // namespace

bool zrv2_same_ray_from_point(ZRV2_g_node* d, ZRV2_g_node* x, ZRV2_g_node* c) {
  if (d == nullptr || x == nullptr || c == nullptr) return false;
  const double linear = linear_of(d);
  const V origin = reference_of(d);
  const V u = minus(reference_of(x), origin);
  const V v = minus(reference_of(c), origin);
  // So near to d, a small shift in position could turn the direction completely. With a linear
  // resolution of 0.001, a point 0.0015 from d is refused.
  if (V::length(u) < 2.0 * linear || V::length(v) < 2.0 * linear) return false;
  V uu, vu;
  if (!unit_of(u, uu) || !unit_of(v, vu)) return false;
  // For unit vectors the cross product is the sine of the angle between them. It is also near zero
  // for opposite rays, so the sign of the dot product has to settle the side.
  if (std::fabs(cross(uu, vu)) > angular_of(d)) return false;
  return dot(uu, vu) > 0.0;
}

bool zrv2_on_opposite_sides_of_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* line) {
  if (a == nullptr || b == nullptr || line == nullptr) return false;
  return !strictly_one_side_beyond(point_of(a), point_of(b), line_point_of(line), line_direction_of(line),
                                   linear_of(line));
}

bool zrv2_intersection_separates_pair(ZRV2_g_node* g1, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g2, ZRV2_g_node* c,
                                      ZRV2_g_node* d) {
  ZRV2_geometry* const first = g1 != nullptr ? g1->geometry_object() : nullptr;
  ZRV2_geometry* const second = g2 != nullptr ? g2->geometry_object() : nullptr;
  if (first == nullptr || second == nullptr || a == nullptr || b == nullptr || c == nullptr || d == nullptr)
    return false;
  V x;
  if (!first->intersect_reference_lines(second, &x)) return false;
  // On a line through X, the two offsets have a negative product just when X lies between the
  // points. With a at 0 and b at 10, X at 4 gives -4 * 6 = -24, while X at 12 gives -12 * -2 = 24.
  // X exactly on an end gives 0 and does not count.
  return dot(minus(reference_of(a), x), minus(reference_of(b), x)) < 0.0 ||
         dot(minus(reference_of(c), x), minus(reference_of(d), x)) < 0.0;
}

bool zrv2_directions_straddle_normal(ZRV2_g_node* l, ZRV2_g_node* /*t*/, ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l == nullptr || l1 == nullptr || l2 == nullptr) return false;
  const double angular = angular_of(l);
  V n;
  V::perpendicular(line_direction_of(l), n);
  V d1 = line_direction_of(l1);
  V d2 = line_direction_of(l2);
  if (std::fabs(cross(d1, d2)) < angular) return false;
  // A line's direction may run either way along it, so both are turned to the normal's side first;
  // otherwise the signs below would depend on that choice.
  if (dot(d1, n) < 0.0) d1 = V(-d1.x, -d1.y);
  if (dot(d2, n) < 0.0) d2 = V(-d2.x, -d2.y);
  // Taking n as (0, 1), directions (0.6, 0.8) and (-0.6, 0.8) give 0.6 and -0.6, so they straddle
  // it.
  const double s1 = cross(d1, n);
  const double s2 = cross(d2, n);
  if (std::fabs(s1) < angular || std::fabs(s2) < angular) return false;
  return (s1 < 0.0) != (s2 < 0.0);
}

bool zrv2_radius_is_dimensioned(ZRV2_g_node* circle) {
  if (circle == nullptr) return false;
  if (circle->radius_dimension_value(nullptr) != 0) return true;
  for (const Link& k : links_of(circle, DISTANCE)) {
    if (is_member(k.d) || k.d->as_renormalise() != nullptr || k.d->has_variable_link() != 0) continue;
    // The other circle is asked for its own dimension directly, so a chain of two distances is not
    // followed.
    if (is_circle(k.far) && concentric(circle, k.far) && k.far->radius_dimension_value(nullptr) != 0) return true;
  }
  return false;
}

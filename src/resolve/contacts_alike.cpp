// Sides of contacts with pattern instances.

#include "resolve/contacts_alike.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"
#include "resolve/resolve_record.h"

namespace {

using V = ZRV2_vector_2d;

enum class instance_shape { point, round, other };

instance_shape shape_of(const ZRV2_geometry* g) {
  // A missing instance is classed as other, which makes both public tests answer 0 before its
  // geometry is read.
  if (g == nullptr) return instance_shape::other;
  switch (g->kind()) {
    case kGKindPoint:
      return instance_shape::point;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindEllipse:
      return instance_shape::round;
    default:
      return instance_shape::other;
  }
}

V centre_of(ZRV2_geometry* g) {
  V c;
  // The caller must pass a non-null circle or ellipse: every kind other than ellipse is read
  // through the circle accessor.
  if (g->kind() == kGKindEllipse) return g->ellipse_center(c, 1);
  return g->circle_center(c, 1);
}

using zrv2_kinds::is_circle;

// +1 or -1 for the side of the line the instance's centre lies on; 0 on the line (or no line).
int side_of_line(const ZRV2_resolve_record& r, double tolerance) {
  ZRV2_geometry* const line = r.geometry_a;
  if (line == nullptr || line->kind() != kGKindLine || r.geometry_b == nullptr) return 0;
  V p, d;
  line->line_point(p, 1);
  line->line_direction(d, 1);
  const double length = V::length(d);
  // Written as a negated comparison so that a NaN length is rejected together with zero, before
  // the division below.
  if (!(length > 0.0)) return 0;
  const V c = centre_of(r.geometry_b);
  // Dividing by the length turns the cross product into a signed distance, so the direction need
  // not be a unit vector. With p = (0,0), d = (2,0) and centre (1,3) the cross product is 6 and
  // the distance 3, answer 1 if the tolerance is below 3.
  const double s = V::cross(d, V(c.x - p.x, c.y - p.y)) / length;
  if (!std::isfinite(s) || std::fabs(s) <= tolerance) return 0;
  return s > 0.0 ? 1 : -1;
}

// +1 when the instance circle touches the outside circle from outside, -1 from inside, 0 undecided.
int touching_side(const ZRV2_resolve_record& r) {
  ZRV2_geometry* const o = r.geometry_a;
  ZRV2_geometry* const i = r.geometry_b;
  if (!is_circle(o) || !is_circle(i)) return 0;
  V co, ci;
  o->circle_center(co, 1);
  i->circle_center(ci, 1);
  const double d = V::length(V(co.x - ci.x, co.y - ci.y));
  const double ro = std::fabs(o->circle_radius(1));
  const double ri = std::fabs(i->circle_radius(1));
  // The two gaps measure how far the centre distance is from outer and from inner touching, and
  // the smaller one decides; exact contact is not required. Radii 5 and 2 at distance 6.9 give
  // gaps 0.1 and 3.9, answer 1. Distance 3.2 gives 3.8 and 0.2, answer -1. Distance 5 gives 2 and
  // 2, undecided.
  const double outer = std::fabs(d - (ro + ri));
  const double inner = std::fabs(d - std::fabs(ro - ri));
  if (!std::isfinite(outer) || !std::isfinite(inner) || outer == inner) return 0;
  return outer < inner ? 1 : -1;
}

}  // namespace

int zrv2_contacts_alike_2(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second,
                          ZRV2_geometry* /*pattern_geometry*/, double linear_resolution) {
  const instance_shape a = shape_of(first.geometry_b);
  const instance_shape b = shape_of(second.geometry_b);
  // Points are accepted before the outside geometry is looked at. A mix of point and round
  // instances fails the next check.
  if (a == instance_shape::point && b == instance_shape::point) return 1;
  if (a != instance_shape::round || b != instance_shape::round) return 0;
  const int s1 = side_of_line(first, linear_resolution);
  const int s2 = side_of_line(second, linear_resolution);
  // The test against zero is needed because two undecided sides would otherwise compare as equal.
  return s1 != 0 && s1 == s2 ? 1 : 0;
}

int zrv2_contacts_alike_3(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second,
                          const ZRV2_resolve_record& third, ZRV2_geometry* /*pattern_geometry*/,
                          double /*linear_resolution*/) {
  const instance_shape a = shape_of(first.geometry_b);
  const instance_shape b = shape_of(second.geometry_b);
  const instance_shape c = shape_of(third.geometry_b);
  if (a == instance_shape::point && b == instance_shape::point && c == instance_shape::point) return 1;
  if (a != instance_shape::round || b != instance_shape::round || c != instance_shape::round) return 0;
  const int s1 = touching_side(first);
  // An undecided first contact ends the test at once; an undecided later one cannot equal a
  // nonzero s1, so it also gives 0.
  return s1 != 0 && s1 == touching_side(second) && s1 == touching_side(third) ? 1 : 0;
}

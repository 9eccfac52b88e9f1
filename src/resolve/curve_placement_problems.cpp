// Curve placement problems: placements of curves, and of points and ellipses by dimensions of many
// equations, through resolve records. The motion goes into the caller's transform only on success;
// the real geometry is never moved here (the caller applies the transform).

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_curve_kind;

void compose(const ZRV2_transform_2d& motion, ZRV2_transform_2d& out, const ZRV2_geometry* g) {
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(g);
  motion.compose_into(out, tl.angular, tl.relative);
}

}  // namespace

// A curve held by a dimension of several equations to another curve (made identical): A is turned
// to B's reference direction and moved onto B's reference point. The motion is checked on A's own
// curve points carried by it (at the four parameters that divide A's range into thirds) rather than
// by moving A; 2 when they then lie on B's points within the linear resolution, 0 otherwise (out
// unchanged).
int ZRV2_resolve_record::place_curve_by_record(ZRV2_transform_2d& out) {
  if (geometry_a == nullptr || geometry_b == nullptr) return 0;
  if (!is_curve_kind(geometry_a->kind()) || geometry_b->reference_kind() != 3) return 0;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(geometry_a);
  ZRV2_transform_2d motion;
  geometry_a->rotate_to_direction_of(geometry_b, 1, motion);
  ZRV2_vector_2d pa = zrv2_resolve::reference_point_of(geometry_a);
  motion.apply_to_point(pa, tl.relative);
  const ZRV2_vector_2d pb = zrv2_resolve::reference_point_of(geometry_b);
  motion.translate(ZRV2_vector_2d(pb.x - pa.x, pb.y - pa.y));
  double hi = 0.0, lo = 0.0;
  geometry_a->limits(hi, lo);
  if (!std::isfinite(hi) || !std::isfinite(lo)) return 0;
  for (int i = 0; i <= 3; ++i) {
    const double t = i == 3 ? hi : lo + (hi - lo) * i / 3.0;
    ZRV2_vector_2d on_a, on_b;
    geometry_a->evaluate(t, &on_a, nullptr, nullptr, 1, 2);
    geometry_b->evaluate(t, &on_b, nullptr, nullptr, 1, 2);
    motion.apply_to_point(on_a, tl.relative);
    if (!(std::hypot(on_a.x - on_b.x, on_a.y - on_b.y) <= tl.linear)) return 0;
  }
  compose(motion, out, geometry_a);
  return 2;
}

// Point-like geometry made one with another of its kind by three equations: two circles (centre and
// radius), or two circular patterns (centre and step). A is translated onto B and takes B's size. A
// fixed-radius A only moves; it cannot become a circle of another radius, so it is not placed when
// the radii differ by more than the linear resolution.
int ZRV2_resolve_record::place_point_three_equations(ZRV2_transform_2d& out) {
  if (geometry_a == nullptr || geometry_b == nullptr) return 0;
  if (a_is_circle() && b_is_circle()) {
    if (geometry_a->kind() == FIXED_RADIUS_CIRCLE &&
        std::fabs(geometry_a->circle_radius(1) - geometry_b->circle_radius(1)) >
            zrv2_resolve::tolerances_of(geometry_a).linear)
      return 0;
    geometry_a->transform_onto(geometry_b, out);
    return 2;
  }
  if (geometry_a->kind() == CIRCULAR_PATTERN && geometry_b->kind() == CIRCULAR_PATTERN) {
    geometry_a->transform_onto(geometry_b, out);
    return 2;
  }
  return 0;
}

// An ellipse made one with another ellipse by five equations (centre, direction, both radii): the
// turn onto B's major direction (the nearer sense), the translation onto B's centre and the two
// radius changes. Any other reference: 0.
int ZRV2_resolve_record::place_ellipse_five_equations(ZRV2_transform_2d& out) {
  if (geometry_a == nullptr || geometry_b == nullptr) return 0;
  if (geometry_a->kind() != ELLIPSE || geometry_b->kind() != ELLIPSE) return 0;
  ZRV2_transform_2d motion;
  geometry_a->transform_onto(geometry_b, motion);
  compose(motion, out, geometry_a);
  return 2;
}

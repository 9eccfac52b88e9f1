// Geometry services of closed-form resolution: symmetry axes, sensed moves onto another geometry,
// the concentric resize for a distance, and the pure-translation test of a transform.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "resolve/resolve_record.h"

namespace {

bool point_like(ZRV2_geometry* g) { return g->reference_kind() == 0; }

}  // namespace

int ZRV2_geometry::symmetry_axis_with(ZRV2_geometry* other, int mode, ZRV2_geometry* line) {
  if (other == nullptr || line == nullptr) return 0;
  if (point_like(this) && point_like(other)) {
    ZRV2_vector_2d a;
    ZRV2_vector_2d b;
    reference_point(a, 1);
    other->reference_point(b, 1);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double n = std::sqrt(dx * dx + dy * dy);
    if (!(n > 0.0)) return 0;
    // Through the midpoint, perpendicular to a -> b.
    line->set_line_data(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), -dy / n, dx / n);
    return 1;
  }
  if (reference_kind() != 1 || other->reference_kind() != 1) return 0;
  ZRV2_vector_2d meet;
  if (!intersect_reference_lines(other, &meet)) return 0;
  ZRV2_vector_2d u;
  ZRV2_vector_2d v;
  line_direction(u, 1);
  other->line_direction(v, 1);
  const double sx = mode == 2 ? u.x - v.x : u.x + v.x;
  const double sy = mode == 2 ? u.y - v.y : u.y + v.y;
  const double n = std::sqrt(sx * sx + sy * sy);
  if (!(n > 0.0)) return 0;
  line->set_line_data(meet.x, meet.y, sx / n, sy / n);
  return 1;
}

void ZRV2_geometry::transform_onto_with_sense(ZRV2_geometry* g, int sense, ZRV2_transform_2d& t) {
  // PROVISIONAL: the pattern geometries' sensed alignment is not built; the sense is not applied and
  // the geometry is moved onto `g` as it comes.
  (void)sense;
  transform_onto(g, t);
}

int ZRV2_geometry::resize_for_distance_checked(ZRV2_resolve_record*) {
  // PROVISIONAL: the distance resize of a concentric circle belongs to the one-record placements,
  // not built; no radius is found.
  return 0;
}

bool ZRV2_transform_2d::is_pure_translation(double tolerance) const {
  return std::fabs(s) < tolerance && scale_is_identity_within(tolerance);
}

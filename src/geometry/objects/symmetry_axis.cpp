// The symmetry axis of two geometries, written into a line.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"

// Two geometries of reference kind 0 give the perpendicular bisector of their reference points,
// two of kind 1 the bisector that mode (1 or 2) selects; mixed kinds fail. The axis is written
// only after every check has passed.
bool ZRV2_geometry::symmetry_axis_with(ZRV2_geometry* other, int mode, ZRV2_geometry* axis) {
  if (other == nullptr || axis == nullptr) return false;
  const int ka = reference_kind();
  const int kb = other->reference_kind();
  ZRV2_vector_2d point;
  ZRV2_vector_2d direction;
  if (ka == 0 && kb == 0) {
    ZRV2_vector_2d a, b;
    reference_point(a, 1);
    other->reference_point(b, 1);
    ZRV2_vector_2d d(b.x - a.x, b.y - a.y);
    const double length = ZRV2_vector_2d::length(d);
    // Written as a negated comparison so that a NaN length fails too.
    if (!(length > linear_resolution())) return false;
    point.assign(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
    // The connecting vector turned a quarter turn left and made unit: (0,0) and (4,0) give the
    // midpoint (2,0) and the direction (0,1).
    direction.assign(-d.y / length, d.x / length);
  } else if (ka == 1 && kb == 1) {
    if (mode != 1 && mode != 2) return false;
    if (!bisector_of_reference_lines(other, mode, point, &direction)) return false;
  } else {
    return false;
  }
  axis->set_line_data(point.x, point.y, direction.x, direction.y);
  return true;
}

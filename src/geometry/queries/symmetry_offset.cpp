/*
 * Measures a geometry against an axis line from their reference points and directions, choosing a
 * cross product or an intersection coordinate by the kind of geometry.
 */
#include "geometry/queries/symmetry_offset.h"

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

double zrv2_symmetry_offset(ZRV2_geometry* geometry, ZRV2_geometry* axis) {
  if (geometry == nullptr || axis == nullptr || axis->kind() != LINE) return 0.0;
  ZRV2_vector_2d axis_point;
  ZRV2_vector_2d axis_direction;
  axis->reference_point_plain(axis_point);
  axis->reference_direction(axis_direction, 0);
  ZRV2_vector_2d point;
  geometry->reference_point_plain(point);
  const ZRV2_vector_2d offset(point.x - axis_point.x, point.y - axis_point.y);
  switch (geometry->kind()) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return ZRV2_vector_2d::cross(offset, axis_direction);
    case LINE: {
      ZRV2_vector_2d direction;
      geometry->reference_direction(direction, 0);
      const double denominator = ZRV2_vector_2d::cross(axis_direction, direction);
      if (denominator == 0.0) return ZRV2_vector_2d::cross(offset, axis_direction);
      // axis_point + t * axis_direction lies on the line: cross(axis_point + t d - p, e) = 0.
      const double t = ZRV2_vector_2d::cross(offset, direction) / denominator;
      return t;
    }
    default:
      return 0.0;
  }
}

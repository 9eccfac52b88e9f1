/*
 * Subtracts the reference geometry's point from the geometry's own, zeroing the output first so
 * refused calls leave it defined.
 */
#include "geometry/queries/directed_point.h"

#include "geometry/objects/geometry.h"

int zrv2_directed_point(ZRV2_vector_2d& out, ZRV2_geometry* geometry, ZRV2_geometry* reference) {
  out.assign(0.0, 0.0);
  if (geometry == nullptr || reference == nullptr) return 0;
  ZRV2_vector_2d at, from;
  geometry->reference_point(at, 1);
  reference->reference_point(from, 1);
  out.assign(at.x - from.x, at.y - from.y);
  return 1;
}

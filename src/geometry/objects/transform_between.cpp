/*
 * Relates two transforms by undoing the first and then applying the second, so a point already
 * placed by G's transform moves to where H's would place it.
 */
#include "geometry/objects/transform_between.h"

#include "foundation/values/transform_2d.h"

ZRV2_transform_2d& zrv2_transform_between(ZRV2_transform_2d& out, const ZRV2_transform_2d& g_transform,
                                          const ZRV2_transform_2d& h_transform, double angular_resolution,
                                          double relative_tolerance) {
  ZRV2_transform_2d inverse;
  g_transform.inverse(inverse, relative_tolerance);
  return ZRV2_transform_2d::compose(h_transform, out, inverse, angular_resolution, relative_tolerance);
}

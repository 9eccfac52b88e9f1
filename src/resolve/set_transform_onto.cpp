#include "resolve/set_transform_onto.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"

bool zrv2_set_transform_onto(ZRV2_transform_2d& out, int force, int scale, double relative_tolerance,
                             double angular_resolution, double linear_resolution, ZRV2_geometry* g, ZRV2_geometry* h) {
  if (g == nullptr || h == nullptr) return false;
  ZRV2_transform_2d tg;
  ZRV2_transform_2d th;
  g->current_transform(tg);
  h->current_transform(th);
  // The rotation that carries G's onto H's: H's rotation after the inverse of G's.
  const double c = th.c * tg.c + th.s * tg.s;
  const double s = th.s * tg.c - th.c * tg.s;
  // A set carries its size in the scale part of its transform, not in a radius change (0 for every
  // set), so the size step is the ratio of the two scales where a difference of radius changes would
  // leave every scalable set matched at the wrong size.
  const double fg = zrv2_scale_first_factor(tg);
  const double k = scale != 0 && fg != 0.0 ? zrv2_scale_first_factor(th) / fg : 1.0;
  // The angle, not its sine: a half turn has a zero sine but is as far from matching as can be.
  const double turn = std::atan2(s, c);
  if (force == 0 && (std::fabs(turn) > angular_resolution || std::fabs(k - 1.0) > angular_resolution)) return false;
  out.rotate_about(ZRV2_vector_2d(0.0, 0.0), s, c, linear_resolution, angular_resolution, relative_tolerance);
  if (scale != 0) out.scale_about_origin(k);
  // G's current origin, as out now carries it, goes onto H's.
  ZRV2_vector_2d origin(tg.tx, tg.ty);
  out.apply_exact(origin);
  out.translate(ZRV2_vector_2d(th.tx - origin.x, th.ty - origin.y));
  return true;
}

/*
 * Builds plane motions from positions seen before and after: a rotation read straight from two
 * directions, then the translation still needed to bring p1 onto p2. The line and point-pair forms
 * only prepare directions and pass them on, so the rotation convention lives in the rigid and the
 * similarity point-direction forms, which must agree. Cosine and sine come from a dot and a cross
 * product without any angle, which is why the directions must have unit length.
 */
#include "geometry/analysis/point_pair_transforms.h"

#include <cmath>

#include "foundation/values/scale_trf_base.h"

namespace {

// R(p) = (c x + s y, c y - s x).
ZRV2_vector_2d rotated(const ZRV2_vector_2d& p, double c, double s) {
  // The sign of s fits cross(d2, d1), not cross(d1, d2): for d1 = (1, 0) and d2 = (0, 1), c = 0
  // and s = -1, and d1 goes to (0, 1).
  return ZRV2_vector_2d(c * p.x + s * p.y, c * p.y - s * p.x);
}

}  // namespace

ZRV2_transform_2d& zrv2_rigid_transform_from_point_directions(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                              const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                              const ZRV2_vector_2d& d2) {
  const double c = ZRV2_vector_2d::dot(d2, d1);
  const double s = ZRV2_vector_2d::cross(d2, d1);
  // The translation is what rotating p1 about the origin leaves over: with that quarter turn p1 =
  // (2, 0) goes to r = (0, 2), so p2 = (5, 5) needs (5, 3).
  const ZRV2_vector_2d r = rotated(p1, c, s);
  out = ZRV2_transform_2d(0.0, 0.0, c, s, ZRV2_vector_2d(p2.x - r.x, p2.y - r.y));
  return out;
}

ZRV2_transform_2d& zrv2_rigid_transform_from_lines(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                   const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                   const ZRV2_vector_2d& d2) {
  ZRV2_vector_2d matched = d2;
  // Flipping d2 keeps the rotation within a quarter turn either way; perpendicular directions,
  // with dot 0, stay as given.
  if (ZRV2_vector_2d::dot(d2, d1) < 0.0) ZRV2_vector_2d::negated(matched, d2);
  return zrv2_rigid_transform_from_point_directions(out, p1, d1, p2, matched);
}

ZRV2_transform_2d& zrv2_rigid_transform_from_point_pairs(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                         const ZRV2_vector_2d& q1, const ZRV2_vector_2d& p2,
                                                         const ZRV2_vector_2d& q2) {
  ZRV2_vector_2d d1;
  ZRV2_vector_2d d2;
  ZRV2_vector_2d::unit(d1, ZRV2_vector_2d(p1.x - q1.x, p1.y - q1.y));
  ZRV2_vector_2d::unit(d2, ZRV2_vector_2d(p2.x - q2.x, p2.y - q2.y));
  return zrv2_rigid_transform_from_point_directions(out, p1, d1, p2, d2);
}

ZRV2_transform_2d& zrv2_iso_transform_from_point_directions(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                            const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                            const ZRV2_vector_2d& d2, double k) {
  const double c = ZRV2_vector_2d::dot(d2, d1);
  const double s = ZRV2_vector_2d::cross(d2, d1);
  const ZRV2_vector_2d r = rotated(p1, c, s);
  // The rotated point is scaled before the translation is added, so k belongs in the difference
  // too: k r + (p2 - k r) = p2.
  return zrv2_make_iso_transform(out, ZRV2_vector_2d(p2.x - k * r.x, p2.y - k * r.y), c, s, k);
}

ZRV2_transform_2d& zrv2_iso_transform_from_point_pairs(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                       const ZRV2_vector_2d& q1, const ZRV2_vector_2d& p2,
                                                       const ZRV2_vector_2d& q2) {
  const ZRV2_vector_2d before(p1.x - q1.x, p1.y - q1.y);
  const ZRV2_vector_2d after(p2.x - q2.x, p2.y - q2.y);
  // Coincident p1 and q1 leave no ratio to take; the motion then keeps sizes rather than scaling by
  // an infinite or undefined factor.
  const double before_squared = before.length_squared();
  // One square root of the ratio serves for both lengths: (3, 4) before and (0, 10) after give
  // sqrt(100 / 25) = 2.
  const double k = before_squared > 0.0 ? std::sqrt(after.length_squared() / before_squared) : 1.0;
  ZRV2_vector_2d d1;
  ZRV2_vector_2d d2;
  ZRV2_vector_2d::unit(d1, before);
  ZRV2_vector_2d::unit(d2, after);
  return zrv2_iso_transform_from_point_directions(out, p1, d1, p2, d2, k);
}

ZRV2_transform_2d& zrv2_make_iso_transform(ZRV2_transform_2d& out, const ZRV2_vector_2d& translation, double cosine,
                                           double sine, double k) {
  out = ZRV2_transform_2d(0.0, 0.0, new ZRV2_iso_scale_transform_2d(k), cosine, sine, translation);
  return out;
}

ZRV2_transform_2d& zrv2_relative_transform(ZRV2_transform_2d& out, const ZRV2_transform_2d& a,
                                           const ZRV2_transform_2d& b, double angular_tolerance,
                                           double relative_tolerance) {
  ZRV2_transform_2d inverse;
  // Undoing A before applying B gives the motion from where A puts a point to where B puts the
  // same point.
  a.inverse(inverse, relative_tolerance);
  ZRV2_transform_2d::compose(b, out, inverse, angular_tolerance, relative_tolerance);
  return out;
}

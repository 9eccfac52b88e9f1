#pragma once
// The maps held by the affine-set and scalable-set search records: an affine map of the plane and a
// uniform scaling about a centre. Plain values; the search records that carry them own nothing else
// the geometry moves need.

#include "foundation/values/vector_2d.h"

// p -> A p + b with A = [a11 a12 / a21 a22] acting on column vectors.
struct ZRV2_affine_data {
  double a11 = 1.0;
  double a12 = 0.0;
  double a21 = 0.0;
  double a22 = 1.0;
  ZRV2_vector_2d offset;

  ZRV2_vector_2d map(const ZRV2_vector_2d& p) const {
    return ZRV2_vector_2d(a11 * p.x + a12 * p.y + offset.x, a21 * p.x + a22 * p.y + offset.y);
  }
};

// p -> m + k (p - m).
struct ZRV2_scale_data {
  double factor = 1.0;
  ZRV2_vector_2d centre;

  ZRV2_vector_2d map(const ZRV2_vector_2d& p) const {
    return ZRV2_vector_2d(centre.x + factor * (p.x - centre.x), centre.y + factor * (p.y - centre.y));
  }
};

#pragma once
// The maps that the affine and scalable compound nodes hand to their search visitors: an affine map
// of the plane and a uniform scaling about a centre. Plain values.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry_moves.h"

class ZRV2_geometry;
class ZRV2_v_node;

// p -> A p + b with A = [a11 a12 / a21 a22] acting on column vectors.
struct ZRV2_affine_map {
  double a11 = 1.0;
  double a12 = 0.0;
  double a21 = 0.0;
  double a22 = 1.0;
  ZRV2_vector_2d offset;

  ZRV2_vector_2d map(const ZRV2_vector_2d& p) const {
    return ZRV2_vector_2d(a11 * p.x + a12 * p.y + offset.x, a21 * p.x + a22 * p.y + offset.y);
  }
  // Exactly the identity (no tolerance: a map built as identity stays one).
  bool is_identity() const {
    return a11 == 1.0 && a12 == 0.0 && a21 == 0.0 && a22 == 1.0 && offset.x == 0.0 && offset.y == 0.0;
  }
  // Moves a POINT or LINE geometry's record `record` by the map; other kinds stay.
  void apply_to_geometry(ZRV2_geometry* geometry, int record) const { zrv2_apply_affine_map(*this, geometry, record); }
};

// p -> m + k (p - m).
struct ZRV2_scale_record {
  double factor = 1.0;
  ZRV2_vector_2d centre;
  ZRV2_v_node* constraint = nullptr;  // the dimension or radius node that sets the scale; not owned

  ZRV2_vector_2d map(const ZRV2_vector_2d& p) const {
    return ZRV2_vector_2d(centre.x + factor * (p.x - centre.x), centre.y + factor * (p.y - centre.y));
  }
  // The factor differs from 1 by less than the tolerance.
  bool is_unit(double tolerance) const { return std::fabs(factor - 1.0) < tolerance; }
  // Scales a geometry's record `record` about the centre (points, lines and circular patterns move;
  // circles also scale their radius; ellipses scale; linear patterns scale their spacing).
  void scale_geometry(ZRV2_geometry* geometry, int record) const { zrv2_apply_scaling_map(*this, geometry, record); }
};

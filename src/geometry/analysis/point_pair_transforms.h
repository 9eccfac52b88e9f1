#pragma once
// Transforms built from matched positions seen before and after a motion: a point with a direction,
// or two points. Each writes into the caller's transform and returns it; each sets both radius
// changes to 0. The rigid forms leave the shared identity as scale part; the similarity forms give
// the transform a new uniform scale part that it owns. Directions passed as "unit" are used as given.

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"

// The rigid motion taking p1 to p2 and the unit direction d1 to the unit direction d2.
ZRV2_transform_2d& zrv2_rigid_transform_from_point_directions(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                              const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                              const ZRV2_vector_2d& d2);
// As above, with d2 negated first when it points against d1 (line directions match without sense).
ZRV2_transform_2d& zrv2_rigid_transform_from_lines(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                   const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                   const ZRV2_vector_2d& d2);
// The rigid motion taking p1 to p2 and the direction of p1 - q1 to that of p2 - q2. Only p1 is
// matched exactly; q1 lands on q2 only when the two distances are equal.
ZRV2_transform_2d& zrv2_rigid_transform_from_point_pairs(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                         const ZRV2_vector_2d& q1, const ZRV2_vector_2d& p2,
                                                         const ZRV2_vector_2d& q2);
// Rotation taking d1 to d2, uniform scale k, p1 taken to p2.
ZRV2_transform_2d& zrv2_iso_transform_from_point_directions(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                            const ZRV2_vector_2d& d1, const ZRV2_vector_2d& p2,
                                                            const ZRV2_vector_2d& d2, double k);
// The similarity taking p1 to p2 and q1 to q2. Coincident p1 and q1 give scale 1 (p1 still goes
// to p2, the direction is read from the zero vector as (1, 0)).
ZRV2_transform_2d& zrv2_iso_transform_from_point_pairs(ZRV2_transform_2d& out, const ZRV2_vector_2d& p1,
                                                       const ZRV2_vector_2d& q1, const ZRV2_vector_2d& p2,
                                                       const ZRV2_vector_2d& q2);
// The transform with exactly these parts and a new uniform scale part of factor k.
ZRV2_transform_2d& zrv2_make_iso_transform(ZRV2_transform_2d& out, const ZRV2_vector_2d& translation, double cosine,
                                           double sine, double k);
// B applied after the inverse of A (the inverse is the identity when A's scale part is degenerate).
// The tolerances are the angular and relative tolerances of the composition.
ZRV2_transform_2d& zrv2_relative_transform(ZRV2_transform_2d& out, const ZRV2_transform_2d& a,
                                           const ZRV2_transform_2d& b, double angular_tolerance,
                                           double relative_tolerance);

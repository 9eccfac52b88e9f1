#pragma once
// Relation tests between geometries in their current positions (identity, parallelism, coincidence,
// symmetry, pattern images), the kind classes that they and their callers use, and the ordering of
// geometries. The ZRV2_geometry members are declared with the class; these are the free functions.
// Every test reads reference points and directions transformed; "within l" means strictly below l.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

bool zrv2_is_circle_kind(int kind);      // 2, 10
bool zrv2_has_direction_kind(int kind);  // 1, 3-6, 14
bool zrv2_is_offset_kind(int kind);      // 16, 17

// |cross(v, dir(g))| < a (v not normalised; a the angular resolution of g's context).
bool zrv2_is_parallel_to_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g);
// |v . dir(g)| < a.
bool zrv2_is_perpendicular_to_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g);
// unit(v) . dir(g) > a.
bool zrv2_same_sense_as_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g);
// 0 when either vector is shorter than l (or zero) or their unit vectors are not parallel within w;
// else 1 when they point the same way (dot > -w), 2 when opposite.
int zrv2_parallel_sense(const ZRV2_vector_2d& u, const ZRV2_vector_2d& v, double l, double w);
// The closest points of the two geometries are closer than l (false when no member handles the pair).
bool zrv2_geometries_touch(ZRV2_geometry* g, ZRV2_geometry* other, double l);

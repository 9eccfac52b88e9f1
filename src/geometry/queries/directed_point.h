#pragma once
// The directed point of a geometry relative to a reference geometry: where the geometry's reference
// point lies as seen from the reference's, both read transformed in the current solve phase. A
// directed distance holds when this offset is the one its node keeps.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// out := reference point of `geometry` minus reference point of `reference`; 1 when written. With a
// null geometry or reference, out is the zero vector and the answer 0.
int zrv2_directed_point(ZRV2_vector_2d& out, ZRV2_geometry* geometry, ZRV2_geometry* reference);

#pragma once
// Signed offset of a point from an ellipse.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// Distance of p from the ellipse along the normal at its nearest point, positive outside and negative
// inside; 0 for a null or non-ellipse geometry.
double zrv2_ellipse_signed_offset(const ZRV2_vector_2d& p, ZRV2_geometry* ellipse);

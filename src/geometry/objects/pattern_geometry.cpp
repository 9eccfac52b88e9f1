// Pattern geometries: linear and circular patterns, the two-dimensional pattern and the uni-scalable set.

#include "geometry/objects/geometry.h"

// ---- Base answers of the tolerance forms ----

bool ZRV2_geometry::is_pattern_image(ZRV2_geometry*, ZRV2_geometry*, int, double, double) { return false; }
bool ZRV2_geometry::pattern_distance_check(ZRV2_geometry*, ZRV2_geometry*, int, double, double) { return false; }
double ZRV2_geometry::normalise_pattern_angle(double, int) { return 0.0; }

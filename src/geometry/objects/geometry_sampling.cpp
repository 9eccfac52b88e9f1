// Sampling tests of curves, discontinuity and parameter-window lookups, and the symmetry axis of two
// geometries, used by closed-form resolution.
#include "geometry/objects/geometry.h"

// PROVISIONAL: not built yet
bool ZRV2_geometry::is_singular_at(double) { return false; }
// PROVISIONAL: not built yet
bool ZRV2_geometry::is_straight_between(double, double) { return false; }
// PROVISIONAL: not built yet
bool ZRV2_geometry::coincides_along(ZRV2_geometry*, double, double, double) { return false; }
// PROVISIONAL: not built yet
int ZRV2_geometry::find_discontinuity_at(double) { return 0; }

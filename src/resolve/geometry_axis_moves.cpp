// Geometry services of closed-form resolution: symmetry axes, sensed moves onto another geometry,
// the concentric resize for a distance, and the pure-translation test of a transform.

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet.
bool ZRV2_transform_2d::is_pure_translation(double) const { return false; }

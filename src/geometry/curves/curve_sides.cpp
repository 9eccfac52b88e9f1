#include "geometry/curves/curve_sides.h"

int zrv2_curve_pair_side(ZRV2_geometry*, ZRV2_geometry*, ZRV2_dimension_data*, int&) {
  // PROVISIONAL: the side routines of the curve resolution (curve against point, line, circle or
  // curve) are not built; no pair is worked out, so callers keep the half space they have.
  return 0;
}

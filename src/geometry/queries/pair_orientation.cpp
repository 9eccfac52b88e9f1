#include "geometry/queries/pair_orientation.h"

#include "geometry/objects/geometry.h"

int zrv2_pair_orientation(ZRV2_geometry* a, ZRV2_geometry* b) {
  if (a == nullptr || b == nullptr) return 0;
  // The quadrant of b's reference direction seen from a's is odd when the two run the same way
  // (within the angular resolution) and even when they run opposite ways.
  return a->direction_quadrant(b) % 2 == 1 ? 1 : 2;
}

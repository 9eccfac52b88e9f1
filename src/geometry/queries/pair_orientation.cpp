#include "geometry/queries/pair_orientation.h"

int zrv2_pair_orientation(ZRV2_geometry*, ZRV2_geometry*) {
  // PROVISIONAL: the geometry model has no orientation code for a pair of geometries yet; every pair
  // answers 0 (no orientation), which the equal-derivative members store as a sense of 0.
  return 0;
}

#include "geometry/queries/pair_orientation.h"

// PROVISIONAL: the geometry model's orientation codes of geometry pairs are not built; every pair
// answers 0 (no orientation), which the members store as a sense of 0.
int zrv2_pair_orientation(ZRV2_geometry*, ZRV2_geometry*) { return 0; }

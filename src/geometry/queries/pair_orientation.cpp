#include "geometry/queries/pair_orientation.h"

// PROVISIONAL: the rule by which the geometry model codes the orientation of a geometry pair is not
// written down for this system yet; until it is, every pair answers 0 (no orientation), which the
// equal-derivative members store as a sense of 0.
int zrv2_pair_orientation(ZRV2_geometry*, ZRV2_geometry*) { return 0; }

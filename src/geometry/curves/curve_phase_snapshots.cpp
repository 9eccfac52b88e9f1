// Per-phase snapshots of spline and conic data, restored by the candidate checks when they switch
// between the solved and the alternative configurations.

#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"

// PROVISIONAL: splines keep no per-phase snapshots yet; nothing is restored.
bool ZRV2_spline::restore_phase_snapshot() { return false; }

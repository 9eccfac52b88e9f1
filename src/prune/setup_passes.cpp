#include "prune/setup_passes.h"

#include "evaluate/dimension_system.h"
#include "prune/midpoint_star.h"

void zrv2_direction_pair_passes(ZRV2_idimension_system* system, int /*pass*/) {
  if (system == nullptr) return;
  // PROVISIONAL: the direction passes belong to the over-definition rule library, which is not
  // built; no direction pair or condition is recorded.
}

void zrv2_midpoint_setup(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  zrv2_build_midpoint_stars(system);
}

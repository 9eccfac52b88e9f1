#include "prune/setup_passes.h"

#include "evaluate/dimension_system.h"
#include "prune/direction_constraint_manager.h"
#include "prune/directed_distance_lines.h"
#include "prune/midpoint_star.h"

void zrv2_direction_pair_passes(ZRV2_idimension_system* system, int pass) {
  if (system == nullptr) return;
  // The condition pass, last in the set-up: directed relations become internal PARALLEL and
  // PERPENDICULAR constraints that the direction classes start from.
  if (pass == kDirectionConditionPass) {
    zrv2_prepare_direction_constraints(system);
    return;
  }
  zrv2_prepare_dir_dist_lines(system);
}

void zrv2_midpoint_setup(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  zrv2_build_midpoint_stars(system);
}

#include "prune/setup_passes.h"

#include "evaluate/dimension_system.h"
#include "prune/direction_constraint_manager.h"
#include "prune/midpoint_star.h"

void zrv2_direction_pair_passes(ZRV2_idimension_system* system, int pass) {
  if (system == nullptr) return;
  // The condition pass, last in the set-up: directed relations become internal PARALLEL and
  // PERPENDICULAR constraints that the direction classes start from.
  if (pass == kDirectionConditionPass) {
    zrv2_prepare_direction_constraints(system);
    return;
  }
  // PROVISIONAL: the pair pass rebuilds every DISTANCE the application declares directed from two
  // helper lines (zrv2_prepare_dir_dist_lines, prune/directed_distance_lines.cpp, built for unsigned
  // distances). Run here, a point held on a fixed line at a distance along a fixed direction from a
  // fixed point is neither moved nor solved (the distance reports NOT_CONSISTENT_UNKNOWN and the
  // over-definition pass is never entered): the resolution of the helper lines, whose internal
  // geometry follows the end it measures, is missing. Until then nothing is rebuilt and a directed
  // distance is solved as a plain one.
}

void zrv2_midpoint_setup(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  zrv2_build_midpoint_stars(system);
}

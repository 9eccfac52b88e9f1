#include "nodes/constraints/analysis_setup_passes.h"

#include "evaluate/dimension_system.h"

void zrv2_analysis_setup_passes(ZRV2_idimension_system* system, int pass) {
  if (system == nullptr) return;
  // ---- node kinds (terms): curve-length counts and arc-length structures ----
  if (pass == kSetupCurveLengths) {
    system->refresh_curve_length_counts();
    return;
  }
  if (pass == kSetupArcLengths) {
    system->expand_arc_lengths();
    return;
  }
  // ---- end node kinds (terms) ----
  switch (pass) {
    case kSetupHelpParameterNumbering:
    case kSetupEqualParameters:
    case kSetupEqualDerivatives:
    case kSetupCurveLengths:
    case kSetupProfileLevelDimensions:
    case kSetupEqualSizes:
    case kSetupArcLengths:
    case kSetupEqualParameterRecords:
      // PROVISIONAL: these set-up passes belong to the constraint node kinds (equal-value,
      // equal-parameter, equal-derivative, curve-length, profile-level, equal-size and arc-length
      // constraints), which are not built; the constraints stay as prepared.
      return;
    default:
      return;
  }
}

int zrv2_orient_equal_distance_groups(ZRV2_g_node_list* /*unknown*/) {
  // PROVISIONAL: equal-distance group nodes belong to the constraint node kinds, which are not
  // built; no group is oriented.
  return 0;
}

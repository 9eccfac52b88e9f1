#include "nodes/constraints/analysis_setup_passes.h"

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_derivative_d_node.h"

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
    case kSetupEqualParameters:
      system->group_equal_parameters_if_any();
      return;
    case kSetupEqualDerivatives:
      zrv2_expand_equal_derivatives(system, &system->d_list);
      return;
    case kSetupHelpParameterNumbering:
    case kSetupCurveLengths:
    case kSetupProfileLevelDimensions:
    case kSetupEqualSizes:
    case kSetupArcLengths:
    case kSetupEqualParameterRecords:
      // PROVISIONAL: these set-up passes belong to the constraint node kinds (equal-value,
      // curve-length, profile-level, equal-size and arc-length constraints), which are not built;
      // the constraints stay as prepared.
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

#include "nodes/constraints/analysis_setup_passes.h"

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_size.h"

namespace {

// The equal-distance constraints become groups with one member per distance (the group counter
// starts again at 1); then every group of the unknown list checks its fixed members.
void expand_equal_sizes(ZRV2_idimension_system* system) {
  system->equal_group_counter = 1;
  zrv2_expand_all_equal_distances(system);
  ZRV2_stack<ZRV2_equal_size> groups;
  system->unknown_list.for_each_deep([&](ZRV2_g_node* g) {
    if (ZRV2_g_node* const group = g->as_equal_size()) groups.push(static_cast<ZRV2_equal_size*>(group));
  });
  for (std::size_t i = groups.count(); i-- > 0;) groups.at(i)->check_consistency();
}

}  // namespace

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
    case kSetupArcLengths:
    case kSetupEqualParameterRecords:
      // PROVISIONAL: these set-up passes belong to the constraint node kinds (equal-value,
      // equal-parameter, equal-derivative, curve-length, profile-level and arc-length constraints),
      // which are not built; the constraints stay as prepared.
      return;
    case kSetupEqualSizes:
      expand_equal_sizes(system);
      return;
    default:
      return;
  }
}

int zrv2_orient_equal_distance_groups(ZRV2_g_node_list* unknown) {
  return zrv2_align_equal_distance_half_spaces(unknown) ? 1 : 0;
}

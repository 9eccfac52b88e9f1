#include "nodes/constraints/analysis_setup_passes.h"

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_derivative_d_node.h"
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
  // Curve-length counts and arc-length structures.
  if (pass == kSetupCurveLengths) {
    system->refresh_curve_length_counts();
    return;
  }
  if (pass == kSetupArcLengths) {
    system->expand_arc_lengths();
    return;
  }
  switch (pass) {
    case kSetupEqualParameters:
      system->group_equal_parameters_if_any();
      return;
    case kSetupEqualDerivatives:
      zrv2_expand_equal_derivatives(system, &system->d_list);
      return;
    case kSetupEqualSizes:
      expand_equal_sizes(system);
      return;
    case kSetupHelpParameterNumbering:
    case kSetupProfileLevelDimensions:
    case kSetupEqualParameterRecords:
      // PROVISIONAL: three passes are not built: the numbering of the help parameters of the
      // equal-value constraints from help_parameter_counter() (which help parameters take numbers,
      // and in what order, is not decided yet), the profile-level dimension set-up (the loop hubs are made
      // by the profile component's hub operation, set_up_loop_hubs, whose spokes the cache drop
      // erases), and the refresh of the equal-parameter records of the unknown nodes (no g_node
      // keeps such a record); the constraints stay as prepared.
      return;
    default:
      return;
  }
}

int zrv2_orient_equal_distance_groups(ZRV2_g_node_list* unknown) {
  return zrv2_align_equal_distance_half_spaces(unknown) ? 1 : 0;
}

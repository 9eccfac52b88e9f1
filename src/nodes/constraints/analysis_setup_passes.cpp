#include "nodes/constraints/analysis_setup_passes.h"

#include <algorithm>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/help_parameter_numbers.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"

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

// The profile-level dimensions: every loop dimension gets its hub and the hub its spokes. A loop
// set up before keeps its hub, but dropping the cached results erases the kit's constraints, the
// spokes among them: a hub left without spokes would take no part in the analysis, so its spokes are
// made again from the loop's geometry.
void set_up_profile_level_dimensions(ZRV2_idimension_system* system) {
  ZRV2_node* const head = system->hxb_d_list.head;
  if (head == nullptr) return;
  std::vector<ZRV2_g_node*> spoked;  // hubs that still have a spoke
  system->internal_d_list.for_each_flat([&spoked](ZRV2_v_node* v) {
    if (v->is_loop_spoke() == 0) return;
    if (ZRV2_g_node* const hub = static_cast<ZRV2_hxb_loop_spoke_d_node*>(v)->hub()) spoked.push_back(hub);
  });
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    ZRV2_d_node* const d = node->as_d_node();
    if (d != nullptr && d->is_hxb_loop() != 0) {
      auto* const loop = static_cast<ZRV2_hxb_loop_d_node*>(d);
      if (loop->hub == nullptr) {
        zrv2_set_up_loop_hub(system, loop);
      } else if (std::find(spoked.begin(), spoked.end(), loop->hub) == spoked.end()) {
        std::vector<ZRV2_g_node*> nodes;
        loop->collect_geometry(nodes);
        for (ZRV2_g_node* g : nodes) new ZRV2_hxb_loop_spoke_d_node(loop->hub, g, &system->internal_d_list);
      }
    }
    node = next;
  } while (node != nullptr && node != head);
}

// Every equal-parameter group of the unknown list refreshes its record: when a member's help point
// has a change pending (its constraint's data was changed since it was placed), every member's help
// point is placed again, so the group starts the solve from one consistent set of parameters.
void refresh_equal_parameter_records(ZRV2_idimension_system* system) {
  ZRV2_stack<ZRV2_equal_para> groups;
  system->unknown_list.for_each_deep([&groups](ZRV2_g_node* g) {
    if (ZRV2_g_node* const group = g->as_equal_para()) groups.push(static_cast<ZRV2_equal_para*>(group));
  });
  for (std::size_t i = 0; i < groups.count(); ++i) groups.at(i)->refresh_help_points();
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
    case kSetupProfileLevelDimensions:
      set_up_profile_level_dimensions(system);
      return;
    case kSetupEqualParameterRecords:
      refresh_equal_parameter_records(system);
      return;
    case kSetupHelpParameterNumbering:
      zrv2_number_equal_value_help_parameters(system);
      return;
    default:
      return;
  }
}

int zrv2_orient_equal_distance_groups(ZRV2_g_node_list* unknown) {
  return zrv2_align_equal_distance_half_spaces(unknown) ? 1 : 0;
}

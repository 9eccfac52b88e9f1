// The one-system passes of the pre-evaluation and output steps (run by the manager over a stack of
// systems, each pass over all systems before the next).

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/circle_inversion.h"

namespace {

// Whether the representative reloads for the kind: kind 0 always, internal kinds always, kind 1 when
// its geometry needs no regeneration, kind 2 when it needs it.
bool reload_qualifies(ZRV2_g_node* representative, int kind) {
  if (kind == 0 || zrv2_is_internal_kind(representative->kind())) return true;
  ZRV2_geometry* geometry = representative->geometry_object();
  const bool needs = geometry != nullptr && geometry->needs_regeneration();
  return (kind == 2 && needs) || (kind == 1 && !needs);
}

}  // namespace

int ZRV2_idimension_system::reload_geometry_of_lists(ZRV2_auto_reset_flag* seen, int kind) {
  // A node whose shared representative was met already is skipped with its members.
  const auto skip = [seen](ZRV2_g_node* g) {
    if (g->is_offset_g_node() != 0 || g->is_copy_g_node() != 0) return false;
    ZRV2_g_node* representative = g->get_representative();
    return seen != nullptr && representative != nullptr && seen->is_marked(representative);
  };
  const auto reload = [seen, kind](ZRV2_g_node* g) {
    if (g->is_offset_g_node() != 0 || g->is_copy_g_node() != 0) return;
    ZRV2_g_node* representative = g->get_representative();
    if (representative == nullptr) return;
    if (seen != nullptr && representative->partition_copy_count() > 0) seen->mark(representative);
    if (reload_qualifies(representative, kind)) representative->reload_geometry(1, 1);
  };
  zrv2_for_each_deep_unless(&unknown_list, skip, reload);
  zrv2_for_each_deep_unless(&resolved_list, skip, reload);
  zrv2_for_each_deep_unless(&unresolved_list, skip, reload);
  return 1;
}

void ZRV2_idimension_system::discard_geometry_caches() {
  const auto discard = [](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->forget_inversion_answer();
  };
  unknown_list.for_each_deep(discard);
  unresolved_list.for_each_deep(discard);
  resolved_list.for_each_deep(discard);
}

int ZRV2_idimension_system::value_refresh_flag(int call_kind) const {
  if (evaluation_kind == kEvaluationNone) return 1;
  switch (call_kind) {
    case 1:
    case 5:
      return evaluation_kind == kEvaluationEvaluate || evaluation_kind == kEvaluationReEvaluate ||
                     evaluation_kind == kEvaluationReEvaluateAfterMove
                 ? 0
                 : 1;
    case 2:
    case 4:
      return cache_state == 1 || cache_state == 2 || cache_state == 3 ? 0 : 1;
    case 6:
      return 0;
    default:
      return 1;
  }
}

void ZRV2_idimension_system::refresh_value_nodes(int call_kind) {
  const int flag = value_refresh_flag(call_kind);
  d_list.for_each_flat([flag](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) d->refresh_dimension_data(flag);
  });
  r_list.for_each_flat([](ZRV2_v_node* v) { v->refresh_dimension_data(); });
  // A profile-level node re-reads its own value (a loop asks the profile component for its required
  // length or area); the data refresh of a plain d_node would leave a loop's value as it was first read.
  hxb_d_list.for_each_flat([](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d != nullptr && d->is_profile_level() == 0) d->refresh_dimension_data(0);
    else v->refresh_dimension_data();
  });
}

void ZRV2_idimension_system::output_circles() {
  // A settled circle tells its owners that it came out inverted; any other circle goes back to its
  // committed sense, and the constraints on it take their alignment codes from it again.
  resolved_list.for_each_deep([](ZRV2_g_node* g) { zrv2_circle_inversion_step(g, 0, 0); });
}

void ZRV2_idimension_system::output_dimension_data() {
  // Every constraint's data places its help points unless they are frozen (bit 8), then the frozen
  // bit goes for the next evaluation.
  d_list.place_help_points_all();
  internal_d_list.place_help_points_all();
  d_list.clear_help_points_reported_all();
  internal_d_list.clear_help_points_reported_all();
}

void ZRV2_idimension_system::output_geometry() {
  unknown_list.update_copy_all();
  resolved_list.update_copy_all();
  unresolved_list.update_copy_all();
  unknown_list.propagate_transforms();
  resolved_list.propagate_transforms();
  unresolved_list.propagate_transforms();
  unknown_list.take_transforms_from_source_all();
  resolved_list.take_transforms_from_source_all();
  unresolved_list.take_transforms_from_source_all();
  set_phase_idle();
}

void ZRV2_idimension_system::output_g_statuses() {
  unknown_list.report_status_changes(output_flag);
  resolved_list.report_status_changes(output_flag);
  unresolved_list.report_status_changes(output_flag);
}

void ZRV2_idimension_system::output_v_statuses() {
  ZRV2_manager_globals* const kit = context();
  const int status_option = zrv2_option(kit, ZRV2_option_table::STATUS);
  d_list.report_status_changes(status_option, kit, output_flag);
  r_list.report_status_changes(status_option, kit, output_flag);
  e_list.report_status_changes(status_option, kit, output_flag);
}

void ZRV2_idimension_system::output_pattern_values() {
  unknown_list.output_pattern_values();
  resolved_list.output_pattern_values();
  unresolved_list.output_pattern_values();
}

void ZRV2_idimension_system::output_arc_lengths() { d_list.update_arc_length_all(); }

void ZRV2_idimension_system::output_hxb_values() {
  ZRV2_manager_globals* const kit = context();
  const int status_option = zrv2_option(kit, ZRV2_option_table::STATUS);
  hxb_d_list.report_status_changes(status_option, kit, output_flag);
}

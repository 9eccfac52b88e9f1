// System-wide node refreshes: passes that apply one node operation to the nodes of some of the
// system's lists, usually right before a measurement or an evaluation phase reads them.

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

constexpr int kEndLinksOfARechoosableCircle = 3;

// A SPLINE or CONIC node that stands for itself owns the curve data that a refresh rebuilds.
bool is_self_standing_curve(ZRV2_g_node* g) {
  return (g->is_spline() != 0 || g->is_conic() != 0) && g->get_original() == g;
}

bool is_circle_kind(int kind) { return kind == kGKindCircle || kind == kGKindFixedRadiusCircle; }

}  // namespace

bool ZRV2_idimension_system::load_copy_geometry() {
  unknown_list.reload_copies_from_owner();
  resolved_list.reload_copies_from_owner();
  unresolved_list.reload_copies_from_owner();
  return true;
}

void ZRV2_idimension_system::refresh_curve_nodes() {
  const auto refresh = [](ZRV2_g_node* g) {
    if (!is_self_standing_curve(g)) return;
    // PROVISIONAL: the spline and conic node kinds, whose curve-data refresh from their control
    // nodes this is, are not built; a self-standing curve keeps its cached data.
  };
  unresolved_list.for_each_deep(refresh);
  resolved_list.for_each_deep(refresh);
}

void ZRV2_idimension_system::refresh_circle_choices() {
  if (statistics.circles == 0) return;
  resolved_list.for_each_deep([](ZRV2_g_node* g) {
    if (!is_circle_kind(g->kind())) return;
    if (g->end_links == nullptr || g->end_links->count() != kEndLinksOfARechoosableCircle) return;
    if (g->cf_links != nullptr && g->cf_links->head != nullptr) return;
    const std::int32_t old_choice = g->solution_choice;
    if (old_choice <= 0 || (old_choice & kRechooseChoiceBit) == 0) return;
    const int new_choice = g->choose_solution();
    // A choice that again needs re-choosing is no better than the one held.
    g->solution_choice = (new_choice & kRechooseChoiceBit) == 0 ? new_choice : old_choice;
  });
}

void ZRV2_idimension_system::refresh_splines() {
  if (statistics.splines == 0) return;
  const auto refresh = [](ZRV2_g_node* g) {
    if (g->is_spline() == 0 || g->get_original() != g) return;
    // PROVISIONAL: the spline node kind (ZRV2_spline_g_node::refresh_spline_data) is not built; a
    // self-standing spline keeps its spline data.
  };
  unknown_list.for_each_deep(refresh);
  resolved_list.for_each_deep(refresh);
  unresolved_list.for_each_deep(refresh);
}

void ZRV2_idimension_system::count_flagged_nodes() {
  resolved_list.for_each_deep([](ZRV2_g_node* g) { g->add_flagged_statistic(0); });
}

void ZRV2_idimension_system::update_unresolved_sets(ZRV2_g_node_list* list) {
  if (list == nullptr) return;
  list->for_each_deep([](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet)
      g->set_member_hook_c(kind - kGKindScalableSet);
  });
}

// Records of the seed-only subdiagram stand-in and the services the group nodes ask of it.

#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/v_node.h"
#include "numeric/subdiagram.h"

int ZRV2_subdiagram::primary_count() { return seed != nullptr ? 1 : 0; }

ZRV2_g_node* ZRV2_subdiagram::primary_node(int index) { return index == 0 ? seed : nullptr; }

// PROVISIONAL: the solver's compute step is not built; the group is reported as not solved.
int ZRV2_subdiagram::compute(int, int, int, int) { return 0; }

void ZRV2_subdiagram::set_member_statuses(int status) {
  for (int i = 0, n = primary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->set_status(status, 0);
  for (int i = 0, n = secondary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = secondary_node(i)) g->set_status(status, 0);
  for (int i = 0, n = constraint_count(); i < n; ++i)
    if (ZRV2_v_node* const v = constraint_node(i)) v->set_status(status, 0);
}

void ZRV2_subdiagram::mark_members_not_changed() { set_member_statuses(NOT_CHANGED); }

void ZRV2_subdiagram::retire_members(ZRV2_node_list* list) {
  mark_members_not_changed();
  if (list == nullptr) return;
  for (int i = 0, n = primary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->move_to_list(list, nullptr);
  for (int i = 0, n = secondary_count(); i < n; ++i) {
    ZRV2_g_node* const g = secondary_node(i);
    if (g != nullptr && g->is_fixed_or_frozen() == 0) g->move_to_list(list, nullptr);
  }
}

// PROVISIONAL: the solver keeps no solution yet.
int ZRV2_subdiagram::has_solution() { return 0; }

// PROVISIONAL: the solver keeps no variable data yet; there is nothing to release.
void ZRV2_subdiagram::release_variable_data() {}

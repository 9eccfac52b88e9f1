// Record queries of a subdiagram and the status services the group nodes ask of it.

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

ZRV2_g_node* ZRV2_subdiagram::primary_node(int index) {
  if (index < 0 || index >= static_cast<int>(primary_records.size())) return nullptr;
  const auto& r = primary_records[static_cast<std::size_t>(index)];
  return r != nullptr ? r->g_node : nullptr;
}

ZRV2_g_node* ZRV2_subdiagram::secondary_node(int index) {
  if (index < 0 || index >= static_cast<int>(secondary_records.size())) return nullptr;
  const auto& r = secondary_records[static_cast<std::size_t>(index)];
  return r != nullptr ? r->g_node : nullptr;
}

ZRV2_v_node* ZRV2_subdiagram::constraint_node(int index) {
  if (index < 0 || index >= static_cast<int>(constraint_records.size())) return nullptr;
  const auto& c = constraint_records[static_cast<std::size_t>(index)];
  return c != nullptr ? c->node : nullptr;
}

int ZRV2_subdiagram::contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) {
  if (g == nullptr) return 0;
  if (search_primary != 0)
    for (const auto& r : primary_records)
      if (r != nullptr && r->g_node == g) return 1;
  if (search_secondary != 0)
    for (const auto& r : secondary_records)
      if (r != nullptr && r->g_node == g) return 1;
  return 0;
}

int ZRV2_subdiagram::contains_d_node(ZRV2_d_node* node) {
  if (node == nullptr) return 0;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (v == static_cast<ZRV2_v_node*>(node)) return 1;
    ZRV2_d_node* const d = v->is_d_node() ? v->to_d_node() : nullptr;
    ZRV2_d_node* const equal = d != nullptr ? d->as_equal_der_d_node() : nullptr;
    if (equal != nullptr && equal->equal_derivative_partner() == static_cast<ZRV2_v_node*>(node)) return 1;
  }
  return 0;
}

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

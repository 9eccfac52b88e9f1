#include "splines/spline_node_counts.h"

#include "nodes/geometry_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"

int zrv2_spline_record_cp_count(ZRV2_g_node* spline, const ZRV_spline_data* record) {
  if (record != nullptr && (record->mask & ZRV_BS_CP_N) != 0) return record->cp_n > 0 ? record->cp_n : 0;
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  if (node == nullptr) return spline != nullptr ? spline->control_point_total() : 0;
  // The spline counts under a guard of its own; the record's mask is left as it was.
  zrv2_spline_data_mask_guard guard(const_cast<ZRV_spline_data*>(record));
  const int count = node->record_cp_count(&guard);
  return count > 0 ? count : 0;
}

int zrv2_spline_application_condition_count(ZRV2_g_node* spline) {
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  return node != nullptr ? node->application_condition_count() : 0;
}

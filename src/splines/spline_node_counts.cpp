#include "splines/spline_node_counts.h"

#include "nodes/geometry_node.h"

int zrv2_spline_record_cp_count(ZRV2_g_node* spline, const ZRV_spline_data* record) {
  if (record != nullptr && (record->mask & ZRV_BS_CP_N) != 0) return record->cp_n > 0 ? record->cp_n : 0;
  // PROVISIONAL: the spline node kind is not built; its own count for a record (derived under a mask
  // guard of its own) is stood in for by its current control-point total.
  return spline != nullptr ? spline->control_point_total() : 0;
}

int zrv2_spline_application_condition_count(ZRV2_g_node* spline) {
  // PROVISIONAL: the spline node kind is not built; conditions the spline added itself cannot be told
  // apart yet, so every condition counts.
  return spline != nullptr ? spline->interp_condition_count() : 0;
}

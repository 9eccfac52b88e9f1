#include "splines/spline_definition.h"

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"

namespace {

// Interpolated splines compared with an interpolated partner (or alone) count their conditions.
bool by_conditions(ZRV2_g_node* spline, ZRV2_g_node* other) {
  return spline->is_interpolated_spline() != 0 && (other == nullptr || other->is_interpolated_spline() != 0);
}

}  // namespace

int zrv2_spline_defining_point_count(ZRV2_g_node* spline, ZRV2_g_node* other) {
  if (spline == nullptr || spline->as_spline_g_node() == nullptr) return 0;
  const int count = by_conditions(spline, other) ? spline->interp_condition_count() : spline->control_point_total();
  return count > 0 ? count : 0;
}

ZRV2_g_node* zrv2_spline_defining_point(ZRV2_g_node* spline, int index, ZRV2_g_node* other) {
  if (index < 0 || index >= zrv2_spline_defining_point_count(spline, other)) return nullptr;
  if (!by_conditions(spline, other)) return spline->get_control_point_node(index);
  ZRV2_ic_node* const condition = spline->get_interp_condition(index, 1);
  return condition != nullptr ? condition->spline_g_node_link() : nullptr;
}

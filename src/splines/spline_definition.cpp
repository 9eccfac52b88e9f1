/*
 * Answers how many points define a spline node, which node stands at an index and where that point
 * lies. The three queries share by_conditions, so an index means the same thing in all of them for
 * a given spline and partner. The two indexed queries check the count first, which also turns away
 * null and non-spline nodes before anything is read from them.
 */
#include "splines/spline_definition.h"

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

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

// With 4 conditions and 6 control points, index 5 is null beside an interpolated partner but names
// control point 5 beside one that is not.
ZRV2_g_node* zrv2_spline_defining_point(ZRV2_g_node* spline, int index, ZRV2_g_node* other) {
  if (index < 0 || index >= zrv2_spline_defining_point_count(spline, other)) return nullptr;
  if (!by_conditions(spline, other)) return spline->get_control_point_node(index);
  ZRV2_ic_node* const condition = spline->get_interp_condition(index, 1);
  return condition != nullptr ? condition->spline_g_node_link() : nullptr;
}

bool zrv2_spline_defining_position(ZRV2_g_node* spline, int index, ZRV2_g_node* other, ZRV2_vector_2d& out) {
  if (index < 0 || index >= zrv2_spline_defining_point_count(spline, other)) return false;
  if (by_conditions(spline, other)) {
    ZRV2_ic_node* const condition = spline->get_interp_condition(index, 1);
    // A derivative or curvature condition holds a vector, not a place.
    if (condition == nullptr || (condition->type() != ZRV_BS_ITYPE_COI && condition->type() != ZRV_BS_ITYPE_G_COI))
      return false;
    condition->position(out, spline->solve_state());
    return true;
  }
  ZRV2_geometry* const curve =
      spline->get_spline_geometry() != nullptr ? spline->get_spline_geometry() : spline->geometry_object();
  // The count came from the node, so the index is checked again against the curve that is read.
  if (curve == nullptr || index >= curve->spline_control_point_count()) return false;
  curve->spline_control_point(out, index, 1);
  return true;
}

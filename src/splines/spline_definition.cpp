#include "splines/spline_definition.h"

#include <cmath>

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

int zrv2_spline_same_definition(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a->as_spline_g_node() == nullptr || b->as_spline_g_node() == nullptr) return 0;
  if (a == b) return 1;
  if (zrv2_spline_defining_point_count(a, b) != zrv2_spline_defining_point_count(b, a)) return 0;
  if (a->control_point_total() != b->control_point_total()) return 0;
  ZRV2_geometry* const ga = a->get_spline_geometry() != nullptr ? a->get_spline_geometry() : a->geometry_object();
  ZRV2_geometry* const gb = b->get_spline_geometry() != nullptr ? b->get_spline_geometry() : b->geometry_object();
  if (ga == nullptr || gb == nullptr) return 1;  // only the structure can be compared
  if (ga->spline_order() != gb->spline_order()) return 0;
  const int count = ga->spline_control_point_count();
  if (count != gb->spline_control_point_count()) return 0;
  const double tolerance = ga->parameter_tolerance();
  const int knots = count + ga->spline_order();
  for (int i = 0; i < knots; ++i)
    if (!(std::fabs(ga->spline_knot(i) - gb->spline_knot(i)) < tolerance)) return 0;
  return 1;
}

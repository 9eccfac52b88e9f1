/*
 * Rules out one by one the cases in which a spline keeps its shape, then asks the spline node
 * itself.
 */
#include "splines/spline_shape.h"

#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"

bool zrv2_spline_shape_is_solved(ZRV2_g_node* spline) {
  if (spline == nullptr || spline->is_spline() == 0) return false;
  if (spline->is_spline_rigid() != 0) return false;
  if (!spline->is_internal() && spline->fixity == kFixityFixed) return false;
  if (zrv2_has_fixed_offset(spline) != 0) return false;
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  // A spline for which zrv2_as_spline_node gives null counts as solved.
  return node == nullptr || node->can_regenerate();
}

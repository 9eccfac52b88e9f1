#include "splines/spline_shape.h"

#include "nodes/geometry_node.h"

bool zrv2_spline_shape_is_solved(ZRV2_g_node* spline) {
  if (spline == nullptr || spline->is_spline() == 0) return false;
  if (spline->is_spline_rigid() != 0) return false;
  if (!spline->is_internal() && spline->fixity == kFixityFixed) return false;
  // PROVISIONAL: the fixed-offset test and the spline's own further test belong to the spline node
  // kind, which is not built; a non-rigid, movable spline counts as solved.
  return true;
}

// T62: help parameters that the geometry around a curve already determines. A tangency and a
// coincidence that share one curve point (one equal-parameter group) are settled when the point
// also lies on a line square to the tangent line that is held in place; such pairs get
// parameter_determined, which the numerical rows treat like a fixed help parameter. Nothing is
// released here, so the rule reports no change.

#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"

int zrv2_prune_curve_help_parameters(ZRV2_idimension_system* system, ZRV2_g_node_list* unknown) {
  // The marking walks every curve of the list, set members included.
  zrv2_mark_determined_help_parameters(system, unknown);
  return 0;
}

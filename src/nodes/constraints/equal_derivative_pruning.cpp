// The over-definition rule of equal-derivative constraints and the internal tangent points.

#include "nodes/constraints/equal_derivative_d_node.h"
#include "prune/over_definition_rules.h"

// PROVISIONAL: not built yet; nothing is pruned.
int zrv2_prune_equal_derivatives(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_model_statistics*) { return 0; }

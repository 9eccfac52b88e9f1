// Resolution of star (method 6) and support (methods 7 and 8) nodes through the compound nodes of the
// sets subsystem.

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "resolve/star_classification.h"
#include "sets/symmetric_resolved_sets.h"

// PROVISIONAL: not built yet (both bodies).
int ZRV2_g_node::resolve_as_symmetric_pair(ZRV2_node_list*, ZRV2_node_list*) { return 0; }
int ZRV2_g_node::resolve_as_support_set(ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*) { return 0; }

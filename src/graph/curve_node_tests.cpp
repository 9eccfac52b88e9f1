// Geometry-graph predicates on curve nodes.
#include "graph/curve_node_tests.h"

#include "manager/stack.h"
#include "nodes/geometry_node.h"

int zrv2_is_curve_node(ZRV2_g_node* node) {
  if (node == nullptr || node->is_internal()) return 0;
  ZRV2_geometry* const g = node->geometry_object();
  return g != nullptr && g->reference_kind() == 3 ? 1 : 0;
}

// Fixed nodes and nodes with value state 2 are settled at once. Otherwise the answer rests on the
// collected dependents: each one other than this node must be a directly fixed public node or have
// state 2.
int ZRV2_g_node::is_value_settled() {
  if (is_fixed_or_frozen() != 0) return 1;
  const zrv2_value_state* const own = value_state_record();
  if (own != nullptr && own->state == 2) return 1;
  ZRV2_stack<ZRV2_g_node> dependents;
  collect_dependent_nodes(dependents, 0);
  bool any = false;
  while (ZRV2_g_node* g = dependents.pop()) {
    if (g == this) continue;
    // Without a dependent besides the node itself nothing vouches for it, so the result is 0.
    any = true;
    if (g->is_fixed_direct() && !g->is_internal()) continue;
    const zrv2_value_state* const state = g->value_state_record();
    if (state == nullptr || state->state != 2) return 0;
  }
  return any ? 1 : 0;
}

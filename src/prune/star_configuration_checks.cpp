#include "prune/star_configuration_checks.h"

#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

bool zrv2_symmetry_parallel_degenerate(ZRV2_stack<ZRV2_h_node>&, ZRV2_g_node*) {
  // PROVISIONAL: the parallel-degenerate symmetry test of the over-definition pruning is not built;
  // no configuration is refused by it.
  return false;
}

bool zrv2_constraints_between_clusters(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*,
                                       ZRV2_stack<ZRV2_d_node>&) {
  // PROVISIONAL: the rigid-cluster constraint collection of the over-definition pruning is not
  // built; no constraint is found and the clusters count as not anchored.
  return false;
}

// Rigid-motion test of a group of geometry nodes.

#include "graph/rigid_motion.h"

#include "manager/stack.h"

int zrv2_rigid_motion_kept(ZRV2_stack<ZRV2_g_node>& nodes) {
  if (nodes.count() == 0) return 1;
  // PROVISIONAL: the pairwise record comparison of the graph analysis is not built; a non-empty
  // group is not proved rigid.
  return 0;
}

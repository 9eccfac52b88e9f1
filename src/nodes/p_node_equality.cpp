// Help-parameter services read by the equality groups.

#include "nodes/p_node.h"

int ZRV2_p_node::compute_parameter(ZRV2_p_node*, double*) {
  // PROVISIONAL: the node model's computation of a help parameter from its constraint's current
  // geometry is not built; nothing is computed, so callers keep the parameter they have.
  return 0;
}

int ZRV2_p_node::refresh_pending(ZRV2_p_node*) {
  // PROVISIONAL: the help points' pending-change record of the node model is not built; no change is
  // ever pending.
  return 0;
}

// Tests of the release by solving class that belong to the constraint node kinds.

#include "nodes/d_node.h"

int ZRV2_d_node::allows_fixed_parallel() {
  // PROVISIONAL: the constraint kinds that may stand as an internal PARALLEL between fixed geometry
  // are named by none of the constraint node kinds' operations yet; none is replaced.
  return 0;
}

int ZRV2_d_node::exempt_from_release() {
  // PROVISIONAL: the EQUAL_RADIUS constraint's own exemption test is named by none of the constraint
  // node kinds' operations yet; none is exempt.
  return 0;
}

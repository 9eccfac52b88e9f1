// Tests of the release by solving class that belong to the constraint node kinds.

#include "nodes/d_node.h"

int ZRV2_d_node::allows_fixed_parallel() {
  // PROVISIONAL: which constraint kinds may stand as an internal PARALLEL between fixed geometry is
  // decided by the constraint node kinds, which are not built; none is replaced.
  return 0;
}

int ZRV2_d_node::exempt_from_release() {
  // PROVISIONAL: the exemption test of EQUAL_RADIUS constraints belongs to the constraint node kinds,
  // which are not built; none is exempt.
  return 0;
}

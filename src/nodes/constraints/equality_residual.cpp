#include "nodes/constraints/equality_residual.h"

#include <limits>

double zrv2_equality_residual(ZRV2_d_node* node) {
  (void)node;
  // PROVISIONAL: equality groups and their members belong to the constraint node kinds, not built;
  // there is no common value to compare with.
  return std::numeric_limits<double>::quiet_NaN();
}

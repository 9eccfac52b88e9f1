#include "nodes/constraints/equality_residual.h"

#include <limits>

#include "nodes/constraints/equal_dimension_d_node.h"

double zrv2_equality_residual(ZRV2_d_node* node) {
  // A node of an equality kind that is no equal-dimension constraint has nothing to compare.
  if (dynamic_cast<ZRV2_equal_dimension_d_node*>(node) == nullptr) return std::numeric_limits<double>::quiet_NaN();
  return zrv2_equal_dimension_residual(node);
}

#include "splines/ic_node.h"

ZRV2_vector_2d& ZRV2_ic_node::position(ZRV2_vector_2d& out, const void*) const {
  out = target_;
  return out;
}

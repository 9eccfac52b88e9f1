#include "nodes/alignment_sign.h"

#include "nodes/d_node.h"

namespace {
constexpr int kExplicitSignBits = 0x40;
}  // namespace

int zrv2_d_node_alignment_open(ZRV2_d_node* d) {
  if (d == nullptr) return 1;
  return (zrv2_d_node_sense(d, 2) & kExplicitSignBits) == 0 ? 1 : 0;
}

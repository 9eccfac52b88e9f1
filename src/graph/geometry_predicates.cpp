#include "graph/geometry_predicates.h"

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

namespace {
constexpr int kFrameLikeReference = 3;
}  // namespace

int zrv2_is_curve_node(ZRV2_g_node* node) {
  if (node == nullptr || node->is_internal()) return 0;
  ZRV2_geometry* const g = node->geometry_object();
  return g != nullptr && g->reference_kind() == kFrameLikeReference ? 1 : 0;
}

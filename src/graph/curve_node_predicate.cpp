/*
 * Tests for a public node whose geometry has reference kind 3; null, internal and geometry-less
 * nodes give 0.
 */
#include "graph/curve_node_predicate.h"

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

int zrv2_is_curve_node(ZRV2_g_node* node) {
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  ZRV2_geometry* const g = node->geometry_object();
  return g != nullptr && g->reference_kind() == 3 ? 1 : 0;
}

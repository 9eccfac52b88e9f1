#include "sets/scaling_centre.h"

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

// PROVISIONAL: how a pattern reference leads to a centre node (the pattern of a node, its reference
// chain and the chain's centre node) is not designed yet; no pattern centre is found and the callers
// take their own centre.
int zrv2_find_scaling_centre(ZRV2_g_node*, ZRV2_v_node*, ZRV2_g_node** centre) {
  if (centre != nullptr) *centre = nullptr;
  return 0;
}

int zrv2_scaling_centre_point(ZRV2_g_node* centre, ZRV2_vector_2d* out) {
  ZRV2_geometry* const g = centre != nullptr ? centre->geometry_object() : nullptr;
  if (g == nullptr || out == nullptr) return 0;
  g->reference_point(*out, 1);
  return 1;
}

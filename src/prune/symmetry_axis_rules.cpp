/*
 * Decides whether two geometries may become one, from their fixed state first and, when both are
 * fixed, from a comparison of their geometry objects.
 */
#include "prune/symmetry_axis_rules.h"

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

bool zrv2_may_become_one(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a->all_fixed_or_any_movable(b) == 0) return false;
  if (!a->is_fixed() || !b->is_fixed()) return true;
  // Two fixed geometries are one only where they already lie together.
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  // The resolutions come from a alone, so a fixed pair lacking a's context or either geometry
  // object answers false.
  return ga != nullptr && gb != nullptr && a->context != nullptr &&
         ga->is_identical_to(gb, a->context->linear_resolution, a->context->angular_resolution);
}

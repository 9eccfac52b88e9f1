// The closed-form placement routines of the set resolvers are not built yet; each answers "not
// possible" (0) and leaves the transform alone, which every caller copes with.

#include "sets/closed_form_placement.h"

// PROVISIONAL: the one-link placement of the set resolvers is not built.
int zrv2_resolve_by_one_link(ZRV2_h_node*, int, int, int, ZRV2_transform_2d&, ZRV2_g_node*) { return 0; }
// PROVISIONAL: the two-link placement of the set resolvers is not built.
int zrv2_resolve_by_two_links(ZRV2_h_node*, ZRV2_h_node*, int, int, int, ZRV2_transform_2d&, ZRV2_g_node*) {
  return 0;
}
// PROVISIONAL: the ellipse two-link placement is not built.
int zrv2_resolve_ellipse_by_two_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: the free-circle two-link placement is not built.
int zrv2_resolve_free_circle_by_two_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, int, int, ZRV2_transform_2d&,
                                          ZRV2_g_node*) {
  return 0;
}
// PROVISIONAL: the resolved-set placements of the set resolvers are not built.
int zrv2_resolved_set_place_one(int, ZRV2_h_node*, int, int, int, ZRV2_g_node*, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: the resolved-set placements of the set resolvers are not built.
int zrv2_resolved_set_place_two(int, ZRV2_h_node*, ZRV2_h_node*, int, int, int, ZRV2_g_node*, ZRV2_transform_2d&) {
  return 0;
}

// Closed-form placement by three constraints and by midpoint stars.

#include "sets/closed_form_placement.h"

// PROVISIONAL: the point three-link placement is not built.
int zrv2_resolve_point_by_three_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, ZRV2_transform_2d&,
                                      ZRV2_idimension_system*, ZRV2_manager_globals*) {
  return 0;
}
// PROVISIONAL: the circle three-link placement is not built.
int zrv2_resolve_circle_by_three_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, int,
                                       ZRV2_transform_2d&, ZRV2_g_node*) {
  return 0;
}
// PROVISIONAL: the ellipse three-link placement is not built.
int zrv2_resolve_ellipse_by_three_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_transform_2d&) {
  return 0;
}
// PROVISIONAL: the midpoint-star point placement is not built.
int zrv2_resolve_point_by_two_midpoint_stars(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*,
                                             ZRV2_transform_2d&) {
  return 0;
}
// PROVISIONAL: the resolved-set placements of the set resolvers are not built.
int zrv2_resolved_set_place_three(int, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, int, ZRV2_g_node*,
                                  ZRV2_transform_2d&) {
  return 0;
}

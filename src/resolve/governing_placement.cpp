// Placement entries by one to four governing links, and the concentric radius of a free circle.

#include "resolve/governing_placement.h"

#include "foundation/values/transform_2d.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "sets/closed_form_placement.h"

// PROVISIONAL: not built yet.
int zrv2_place_by_one_link(ZRV2_h_node*, int) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_place_by_two_links(ZRV2_h_node*, ZRV2_h_node*, int, int) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_place_by_three_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_place_by_four_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 2; }
// PROVISIONAL: not built yet.
int zrv2_concentric_radius_from(ZRV2_h_node*, ZRV2_h_node*) { return 0; }

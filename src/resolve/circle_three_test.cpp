#include "resolve/circle_three_test.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet (every configuration blocked).
int ZRV2_g_node::three_constraint_circle_blocked(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_midstar_end_triple_blocked(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_midstar_centre_triple_blocked(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_tangent_to_star_end_lines(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_contact_at_star_end(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_coincident_with_star_ends(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_tangent_pair_through_point_degenerate(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_contact_across_opposite_lines(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_coincident_pair_degenerate(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }

// Temporary bodies of the transfer rules that the position propagation calls, until those rules
// are merged: each answers that nothing was learned or done.

#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_transfer_rules.h"

// PROVISIONAL: built by the constraint transfer rules
int zrv2_apply_constraint(ZRV2_h_node*, ZRV2_stack<ZRV2_g_node>&, ZRV2_known_record*) { return ZRV2_TRANSFER_NOTHING; }
// PROVISIONAL: built by the deferred-placement rules
int zrv2_place_from_deferred(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>&, ZRV2_stack<ZRV2_g_node>&, ZRV2_stack<ZRV2_d_node>&, ZRV2_stack<ZRV2_d_node>&, ZRV2_stack<ZRV2_d_node>&, ZRV2_stack<ZRV2_d_node>&, ZRV2_stack<ZRV2_g_node>&, ZRV2_known_record*) { return 0; }
// PROVISIONAL: built by the constraint transfer rules
bool zrv2_is_rigid_dimension(ZRV2_d_node*) { return false; }

// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_direction(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_location(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
void zrv2_flood_known_geometry(ZRV2_g_node* /*n*/, ZRV2_known_record* /*record*/, ZRV2_stack<ZRV2_g_node>* /*learned*/) {}
// PROVISIONAL: built by the position transfer rules
bool zrv2_star_on_dependent_curve(ZRV2_d_node* /*spoke*/) { return true; }

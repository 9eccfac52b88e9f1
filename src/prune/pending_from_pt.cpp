// Temporary bodies of the position transfer names that the pattern-centre and dependent-curve
// passes call, until the transfer rules' own definitions are merged.

#include "prune/position_transfer_rules.h"

// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_direction(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_location(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
void zrv2_flood_known_geometry(ZRV2_g_node* /*n*/, ZRV2_known_record* /*record*/, ZRV2_stack<ZRV2_g_node>* /*learned*/) {}

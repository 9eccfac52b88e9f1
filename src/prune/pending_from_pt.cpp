// Temporary bodies of the transfer rules' operations that the set rules call, until the transfer
// rules are merged: stars are never marked and nothing floods.

#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_transfer_rules.h"

// PROVISIONAL: built by the position transfer rules
bool zrv2_is_rigid_dimension(ZRV2_d_node* d) { ZRV2_manager_globals* const c = d != nullptr ? d->kit_context() : nullptr; return c != nullptr && c->preprocess_rigid_dimensions != 0 && d->test_flag(ZRV2_d_node::kRigidDimension); }
// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_direction(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
void zrv2_mark_star_location(ZRV2_d_node* /*spoke*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position transfer rules
bool zrv2_star_on_dependent_curve(ZRV2_d_node* /*spoke*/) { return true; }
// PROVISIONAL: built by the position transfer rules
void zrv2_flood_known_geometry(ZRV2_g_node* /*n*/, ZRV2_known_record* /*record*/, ZRV2_stack<ZRV2_g_node>* /*learned*/) {}

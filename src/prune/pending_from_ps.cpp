// Temporary bodies of the set rules that the position propagation calls, until those rules are
// merged: no set is placed or moved.

#include "prune/position_set_rules.h"

// PROVISIONAL: built by the set propagation rules
void zrv2_propagate_set(ZRV2_g_node*, ZRV2_stack<ZRV2_g_node>&, ZRV2_stack<ZRV2_d_node>&, ZRV2_g_node*, ZRV2_g_node*, ZRV2_known_record*) {}
// PROVISIONAL: built by the set propagation rules
void zrv2_jiggle_set(ZRV2_g_node*, double, int, int) {}

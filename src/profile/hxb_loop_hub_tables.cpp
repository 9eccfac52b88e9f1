#include "profile/hxb_loop_hub_tables.h"

// PROVISIONAL: the loop hub node kind (ZRV2_hxb_loop_hub_g_node) with its edge tables is not built;
// a hub holds no tables yet, so both operations have nothing to do and answer true as their contract
// gives.
bool zrv2_rebuild_loop_hub_edge_tables(ZRV2_g_node*) { return true; }
bool zrv2_clear_loop_hub_edge_tables(ZRV2_g_node*) { return true; }

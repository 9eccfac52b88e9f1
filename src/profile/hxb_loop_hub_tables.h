#pragma once
// Edge-table upkeep of a profile loop hub (a g_node of kind HXB_LOOP_HUB_NODE), as the dimension
// system's loop-hub passes ask for it.

class ZRV2_g_node;

// Rebuilds the hub's edge tables from its loop; false when they cannot be built.
bool zrv2_rebuild_loop_hub_edge_tables(ZRV2_g_node* hub);
// Clears the hub's edge tables and its valid flag; true.
bool zrv2_clear_loop_hub_edge_tables(ZRV2_g_node* hub);

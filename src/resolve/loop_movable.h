#pragma once
// Whether a loop hub may move a node of its loop.

class ZRV2_g_node;

// True when the node belongs to one loop only, is neither fixed nor frozen, is no set member,
// carries no r_node, and its constraints other than loop spokes and a DEPENDENCE on itself end at
// nodes of the same loop.
bool zrv2_is_loop_movable(ZRV2_g_node* node);

#pragma once
// The neighbourhood of a geometry node for the closed-form resolution: the nodes the resolution can
// treat together with it.

class ZRV2_g_node;
class ZRV2_flag;
template <class T>
class ZRV2_stack;

// Marks and pushes the nodes of the neighbourhood of `node` (itself first, then the nodes reached
// through identity constraints not inactive at both ends and through linked nodes; nodes already
// marked are not entered). 1 when collected; 0 for a null node or a mark holding no bit. Every mode
// collects the same neighbourhood.
int zrv2_collect_neighbourhood(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int mode);

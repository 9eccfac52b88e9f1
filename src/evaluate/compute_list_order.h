#pragma once
// The order of a dimension system's geometry lists before a compute pass. The compute pass walks the
// resolved list from its head and each node is placed from geometry placed before it, so the list
// must run in the order of the nodes' resolution numbers: resolution takes the nodes off the graph
// from its loose ends inwards and files each as the new head of the resolved list, so the node
// numbered last is placed first and the numbers fall from the head to the tail.

class ZRV2_g_node_list;

// True when the numbered members of `list` (resolution number 1 or more) fall from the head to the
// tail; members without a number are not looked at. An empty list is in order.
bool zrv2_compute_order_holds(const ZRV2_g_node_list* list);

// Re-initialises a list for a compute pass. The full way puts the numbered members back into falling
// resolution order, stably, in the places numbered members hold, so a member without a number keeps
// its place; nothing moves (and nothing is allocated) when the order holds already. The cheaper way
// keeps the order the previous pass ran on. Answers the number of members that changed place.
int zrv2_reinitialise_compute_list(ZRV2_g_node_list* list, int cheaper);

// Finishes a list for a compute pass: the scratch order words of its members, set members
// included, are back at 0.
void zrv2_finish_compute_list(ZRV2_g_node_list* list);

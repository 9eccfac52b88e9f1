#pragma once
// The dimension system a node list belongs to.

class ZRV2_idimension_system;
class ZRV2_node_list;

// The dimension system that owns the list (a value-node or geometry list of a system); null for a
// null list and for lists outside any system.
ZRV2_idimension_system* zrv2_system_of_list(const ZRV2_node_list* list);

#pragma once
// The whole-model d_node and g_node lists of one dimension system with the choice of what they
// include: with `include_all` 1 they also list what belongs to the profile component (its geometry,
// and constraints whose dimension data carries the profile-owned flag); any other value leaves that
// out, as the system's own list_d_nodes and list_g_nodes do. Counting and capacity as there: the
// first `capacity` entries are written into the arrays given (each may be null), the total returned.

class ZRV2_idimension_system;
class ZRV2_d_node;
class ZRV2_g_node;

int zrv2_list_system_d_nodes(ZRV2_idimension_system* system, int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables,
                             void** pointers, int include_all);
int zrv2_list_system_g_nodes(ZRV2_idimension_system* system, int capacity, ZRV2_g_node** nodes, void** pointers,
                             int include_all);

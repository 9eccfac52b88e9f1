#pragma once
// Offset-family enquiries of a geometry node: the offset nodes based on it.

class ZRV2_g_node;

// The number of offset g_nodes based on the node.
int zrv2_offset_count(ZRV2_g_node* node);
// One of the node's offset g_nodes, or recursively one of theirs, is fixed or frozen.
int zrv2_has_fixed_offset(ZRV2_g_node* node);

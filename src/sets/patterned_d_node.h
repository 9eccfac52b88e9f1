#pragma once
// Creation of PATTERNED constraints between pattern instances.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node_list;

// A PATTERNED constraint from `a` to `b` with `third` as third node and the pattern step `value`
// between them, in `list`; null when it cannot be made.
ZRV2_d_node* zrv2_add_patterned_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* third, double value,
                                       ZRV2_node_list* list);

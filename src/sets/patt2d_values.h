#pragma once
// The two values of a two-dimensional pattern: value r_nodes made from distances between instances,
// the statuses of the value r_nodes when the pattern node is pre-resolved, and estimates from the
// current positions of the instances.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_node_list;
class ZRV2_patt2d_g_node;

// For each PATT2D node of `unknown` without active value r_nodes of kind PATT2D_VALUE_1 or _2: value
// r_nodes in `r_list` made from distances between its instances.
void zrv2_patt2d_values_from_distances(ZRV2_node_list* unknown, ZRV2_node_list* r_list);
// The usable instance distances of the pattern (0, 1 or 2) with the multipliers they span.
int zrv2_patt2d_find_instance_distances(ZRV2_g_node* pattern, int* ma, int* na, int* mb, int* nb, ZRV2_d_node** first,
                                        ZRV2_d_node** second);
// One value r_node from one distance spanning (m, n); nothing unless exactly one of m, n is 0.
void zrv2_patt2d_add_int_value(ZRV2_g_node* pattern, ZRV2_node_list* r_list, int m, int n, ZRV2_d_node* distance);
// Two value r_nodes from two distances (perpendicular directions assumed).
void zrv2_patt2d_add_paired_values(ZRV2_g_node* pattern, ZRV2_node_list* r_list, int ma, int na, int mb, int nb,
                                   ZRV2_d_node* first, ZRV2_d_node* second);
// The reference directions are perpendicular by class, or by the fixed geometry behind them.
bool zrv2_patt2d_directions_perpendicular(ZRV2_g_node* pattern);
// Pre-resolves the node, then gives its value r_nodes their statuses.
void zrv2_patt2d_pre_resolve_node(ZRV2_g_node* pattern);
// Among rigid value r_nodes of one kind that all agree within the linear resolution, all but the
// first are PRUNED.
void zrv2_patt2d_prune_duplicate_values(ZRV2_g_node* pattern);

// Estimates of both values from the current positions (the node's refresh_derived_values).
void zrv2_patt2d_estimate_values(ZRV2_patt2d_g_node* pattern);

#pragma once
// The triconnected split of a stuck dimension system: splits the graph of the unresolved geometry
// into reducible pieces joined by one- and two-point split markers, so that constructive
// resolution can go on piece by piece.

class ZRV2_node_list;
class ZRV2_manager_globals;

// Splits the stuck graph; 1 when a split marker was accepted (its nodes are then back on `unknown`),
// 0 when none was (also on abort, with the lists restored).
int ZRV2_split_reducible(ZRV2_node_list* internal_d, ZRV2_node_list* internal_r, ZRV2_node_list* unresolved,
                         ZRV2_node_list* unknown, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable,
                         int final_flag, ZRV2_manager_globals* context);

#pragma once
// The tail rule that prunes by current positions: the position propagation runs from the fixed
// geometry and again from each set that is neither placed by it nor peelable, releasing what the
// positions show implied; then the per-geometry position rules look for implied constraints among
// fixed geometry. Every move is temporary and undone before the rule returns.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node_list;
class ZRV2_h_node;
class ZRV2_flag;

// The tail entry: always 0. Every order word of the three lists is 0 again on return, every
// current transform the propagation changed is reset and the pass switch word is 0.
int zrv2_prune_by_positions(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);

// Undoes a propagation run made without a known record: masks and used words cleared, current
// transforms reset (of every public node that is not fixed, or of every one when `reference_set` is
// given), the help points of used application constraints reset.
void zrv2_reset_propagation(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                            ZRV2_g_node* reference_set);

// Marks every set node of the list whose mask has KNOWN_ALL or is exactly direction and location.
void zrv2_mark_placed_sets(ZRV2_g_node_list* list, ZRV2_flag& mark);

// Runs the propagation once from each set of the list that carries neither `placed` nor the peel mark.
void zrv2_propagate_from_sets(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                              ZRV2_flag& placed);

// ---- Peelable geometry ----
// Marks every POINT, LINE and rigid SET of the list that can be placed last from its neighbours.
// List order, link order and the open counts of the link lists are as before the call.
void zrv2_mark_peelable_geometry(ZRV2_g_node_list* list, ZRV2_flag& peel);
// 1 when the node's outside constraints carry no more equations than its freedoms and the
// resolution-method test accepts it; `links` then holds the end links of those constraints.
int zrv2_is_peelable(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links);

#pragma once
// Rigid distances of equal value tied together for the over-definition pass. Inside the rule loop
// (linking mode) each rigid distance whose value lies within the linear resolution of a group's
// first, smallest value is joined to that reference through a new equal-distance group; the pair of
// dimensions and the pair of members are kept on two stacks of the pass. In the tail (pruning mode)
// the joined rigid distances are released, their equality carried by the group; near the end of the
// pass the stacks give each joined dimension its place back and the member that stood in for it goes.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_heap;
class ZRV2_heap_object;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Linking mode when `internal` is given (both stacks are then needed; without them nothing is
// linked), pruning mode when it is null. 1 when a link was made, else 0 (pruning mode always 0).
int zrv2_prune_equal_rigid_distances(ZRV2_manager_globals* context, ZRV2_model_statistics* counts,
                                     ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_stack<ZRV2_d_node>* first,
                                     ZRV2_stack<ZRV2_d_node>* second);
// Undoes the links last first: where neither member nor the reference dimension was released since,
// the joined dimension is open again and its member released. Empties both stacks; answers 0.
int zrv2_prune_equal_distance_stacks(ZRV2_stack<ZRV2_d_node>* first, ZRV2_stack<ZRV2_d_node>* second);
// Heap order of rigid distances: 1 when x stays below y. Ascending value; within the linear
// resolution, entries with help-parameter data come first.
bool zrv2_compare_rigid_distances(ZRV2_heap_object* x, ZRV2_heap_object* y, ZRV2_heap_object* y_again, ZRV2_heap* heap);

#pragma once
// A symmetry carried on through the other symmetries at its geometries: the images of a mirrored
// pair about further axes are mirrored pairs too.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
template <class T>
class ZRV2_stack;

// From the pair (p, q) mirrored about `axis`. The visited stacks are parallel and grow along the
// recursion; `results` (may be null) receives the constraints the run marked with `mark`. A null list
// selects prune mode, a list add mode (internal constraints go there). Sets *done (when given) to
// stop the caller. 1 when anything was pruned or added at this level or below.
int zrv2_propagate_symmetry(ZRV2_g_node* axis, ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_stack<ZRV2_g_node>& firsts,
                            ZRV2_stack<ZRV2_g_node>& seconds, ZRV2_stack<ZRV2_g_node>& axes,
                            ZRV2_stack<ZRV2_d_node>* results, ZRV2_flag& mark, int* done, ZRV2_d_node_list* list);

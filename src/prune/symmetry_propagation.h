#pragma once
// Propagating a symmetry through other symmetries. When P and Q are mirror images about A and
// another symmetry maps P (and Q) elsewhere, the images are again mirror images about a known axis:
// both reflected about one axis X, their images are symmetric about A's image under X; P reflected
// about X and Q about X's image under A, their images are symmetric about A itself. Prune mode
// (no list) marks PRUNED the symmetries between images that this implies; add mode adds the
// implied internal constraints to the list.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
struct ZRV2_vector_2d;

// Budget units one level of the propagation takes from the dimension system's recursion budget.
inline constexpr int kSymmetryPropagationBudget = 1200;
// Least |cos| between a line's mirrored direction and the axis of a symmetry that may stand for it.
inline constexpr double kAxisTowardsCosine = 0.707;

// One level from the mirrored pair (p, q) about `axis`. The visited stacks are parallel and never
// popped during a run; `results` receives the stars the run marked (prune mode; the caller clears
// the marks). `done`, when given, is set when an IDENTICAL was added, which ends the run. 1 when
// anything was pruned or added at this level or below.
int zrv2_propagate_symmetry(ZRV2_g_node* axis, ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_stack<ZRV2_g_node>& visited_firsts,
                            ZRV2_stack<ZRV2_g_node>& visited_seconds, ZRV2_stack<ZRV2_g_node>& visited_axes,
                            ZRV2_stack<ZRV2_g_node>* results, ZRV2_flag& mark, int* done, ZRV2_d_node_list* list);
// The active (or, for the second, deactivated) SYMMETRY spoke at m1's cluster whose axis lies in
// v's class and whose partner lies in m2's class or shares its location class and reference kind.
ZRV2_d_node* zrv2_find_symmetry_between(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v);
ZRV2_d_node* zrv2_find_inactive_symmetry_between(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v);
int zrv2_symmetry_triple_unvisited(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v,
                                   ZRV2_stack<ZRV2_g_node>& visited_firsts, ZRV2_stack<ZRV2_g_node>& visited_seconds,
                                   ZRV2_stack<ZRV2_g_node>& visited_axes);
// The axis of the first symmetry at m1's cluster towards m2 (for a line, with an axis within 45
// degrees of direction d); its spoke to *spoke. Null when none.
ZRV2_g_node* zrv2_find_symmetry_axis_towards(ZRV2_g_node* m1, ZRV2_g_node* m2, const ZRV2_vector_2d& d,
                                             ZRV2_d_node** spoke);

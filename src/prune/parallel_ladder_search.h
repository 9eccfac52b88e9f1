#pragma once
// The ladder search of the parallel-segment pass: from a point X towards a point T it steps along
// pairs of parallel lines (a line M through X, a parallel line N through T), to a point Y on M and a
// point W on N, recording each step whose segments X-Y and T-W are members of one equality group,
// until both ends of a step lie in the target set. Topology only.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// Among the links `links` of X's cluster (index order): an equal-distance member from X to Y's class
// whose group holds another member between the classes of T and W (either order). Pushes the first
// member, then the other, onto `out` and answers 1; 0 when none.
int zrv2_find_step_pair(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* t, ZRV2_g_node* y, ZRV2_g_node* w,
                        ZRV2_stack<ZRV2_d_node>& out);

// Depth-first from x towards t. Every line and point entered is marked with `visited` (its identity
// group) and pushed on `visited_stack`, from which the caller clears the mark; marks are not undone
// on backtracking, so each geometry is entered once per search. Geometries marked with `target` form
// the target set. Each step with a pair pushes its two members on `pairs` (moving end first); a
// failed step takes them off again, so a failed search leaves `pairs` as it found it. `free_steps`
// counts the steps of the path without a pair (a second one is refused). `steps`, when given, is
// raised for every step tried and lowered when an entered step fails or a free step is refused.
// The depth is bounded by the system's recursion budget: an exhausted budget answers false.
// False too when either mark holds no bit.
bool zrv2_find_parallel_ladder(ZRV2_g_node* x, ZRV2_g_node* t, ZRV2_flag& visited, const ZRV2_flag& target,
                               ZRV2_stack<ZRV2_d_node>& pairs, int free_steps, ZRV2_stack<ZRV2_g_node>& visited_stack,
                               int* steps);
